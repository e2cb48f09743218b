/*
 * Produces the JPK_ST file of one year from a data directory. exportJpk checks the year and
 * purpose first, then reads the taxpayer from the settings file before any table is opened. It
 * then opens st, st_rok and st_rok_p shared, loads the whole side table, and builds the rows
 * through collectRows. The XML goes through an OutFile that is committed only when writeJpk and
 * every write succeed; otherwise it is abandoned. The report is built only after a successful
 * commit. The local helpers cover path joining, case-insensitive table lookup and column padding
 * for the report.
 */
#include "jpk/export.h"

#include <cctype>
#include <filesystem>
#include <memory>

#include "base/text.h"
#include "engine/depreciation.h"
#include "engine/jpk_side.h"
#include "jpk/xml.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "platform/outfile.h"
#include "store/table.h"
#include "text/codepage.h"
#include "util/config.h"
#include "util/ini.h"

namespace st::jpk {

namespace {

// An empty or "." directory yields the name alone. For example, join(".", "JPK/JPK_ST_2023.xml")
// gives "JPK/JPK_ST_2023.xml".
std::string join(const std::string& dir, std::string_view name) {
    if (dir.empty() || dir == ".") return std::string(name);
    return dir + "/" + std::string(name);
}

// A table of the data directory, opened shared (found in any letter case).
Status openTable(const std::string& dir, std::string_view name, std::unique_ptr<Table>* out) {
    // An empty directory is searched as the current one. NotFound is returned when no file of that
    // name exists.
    std::string path = fs::findFileIn(dir.empty() ? "." : dir, name);
    if (path.empty()) return Status::NotFound("Brak pliku " + std::string(name) + " w katalogu danych");
    return Table::open(path, OpenMode::Shared, out);
}

// The company's name from FIRMA.DBF, in UTF-8; empty when there is none.
std::string companyName(const std::string& dir, const CodePage& cp) {
    std::unique_ptr<Table> firma;
    // A missing FIRMA.DBF, a missing NODB field or an empty table gives an empty name, not an
    // error. The name only serves as the fallback for PelnaNazwa.
    if (!openTable(dir, "FIRMA.DBF", &firma).ok() || !firma->hasField("NODB")) return {};
    if (!firma->goTop().ok() || firma->eof()) return {};
    return cp.toUtf8(rtrim(firma->str("NODB")));
}

// The directory of the file (JPK/ in the data directory by default).
Status ensureDir(const std::string& file) {
    const std::filesystem::path dir = std::filesystem::path(file).parent_path();
    // A bare file name has no directory to create. An already existing directory makes
    // create_directories report no error.
    if (dir.empty()) return Status::Ok();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    if (ec) return Status::Io("Nie można utworzyć katalogu " + dir.string() + ": " + ec.message());
    return Status::Ok();
}

// Counts UTF-8 lead bytes, skipping continuation bytes of the form 10xxxxxx, so a Polish letter
// counts once. "Ścieżka" is 9 bytes but 7 characters, so padding it to 14 appends 7 spaces. Longer
// text is returned whole, never cut.
std::string pad(std::string s, size_t width) {
    // Width in characters of UTF-8 text.
    size_t chars = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++chars;
    if (chars < width) s.append(width - chars, ' ');
    return s;
}

// Counts bytes, not characters. Text at or above the width is returned unchanged.
std::string leftPad(const std::string& s, size_t width) {
    return s.size() < width ? std::string(width - s.size(), ' ') + s : s;
}

}  // namespace

std::string defaultFileName(int year) { return "JPK/JPK_ST_" + std::to_string(year) + ".xml"; }

bool parseVariant(std::string_view text, Variant* out) {
    // Lowered first, so "KR" and "Pkpir" are accepted. On false, *out is left untouched.
    const std::string t = lowerAscii(text);
    if (t == "kr") *out = Variant::Kr;
    else if (t == "pkpir") *out = Variant::Pkpir;
    else if (t == "ewp") *out = Variant::Ewp;
    else return false;
    return true;
}

const char* variantName(Variant v) {
    switch (v) {
        case Variant::Kr: return "JPK_ST_KR";
        case Variant::Pkpir: return "JPK_ST (PKPIR)";
        case Variant::Ewp: return "JPK_ST (EWP)";
    }
    // Reached only for a value outside the enumeration.
    return "";
}

std::vector<std::string> reportLines(const ExportOptions& opt, const std::string& file, const RowSet& rows) {
    std::vector<std::string> out;
    out.push_back("Eksport JPK środków trwałych za rok " + std::to_string(rows.year));
    out.push_back("Wariant: " + std::string(variantName(opt.variant)) +
                  (opt.purpose == 2 ? ", korekta" : ", złożenie po raz pierwszy"));
    out.push_back("Plik: " + file);
    out.push_back("Wierszy: " + std::to_string(rows.rows.size()));
    // Only the KR variant carries the accounting track, so only it gets the accounting column and
    // totals line.
    const bool both = opt.variant == Variant::Kr;
    // The rows, as the file has them.
    out.push_back("");
    out.push_back(leftPad("Lp", 6) + "  " + pad("Indeks", 9) + pad("Nazwa", 31) + leftPad("Amort.pod.", 14) +
                  (both ? leftPad("Amort.rach.", 14) : std::string()) + "  Wykreśl.");
    int lp = 0;
    for (const Row& r : rows.rows) {
        out.push_back(leftPad(std::to_string(++lp), 6) + "  " + pad(r.indeks, 9) + pad(r.name, 31) +
                      leftPad(amount(r.tax.depreciation), 14) +
                      (both ? leftPad(amount(r.book.depreciation), 14) : std::string()) +
                      (r.disposed.empty() ? std::string() : "  " + r.disposed.dmy()));
    }
    out.push_back("");
    out.push_back(pad("Ścieżka", 14) + leftPad("Wart.początk.", 16) + leftPad("Zmiany wart.", 16) +
                  leftPad("Amort. roku", 16) + leftPad("Umorz.narast.", 16));
    // The tax line is always written. Without the accounting track, the loop breaks before the
    // second pass.
    for (bool tax : {true, false}) {
        if (!tax && !both) break;
        const TrackTotals t = totals(rows.rows, tax);
        out.push_back(pad(tax ? "podatkowa" : "rachunkowa", 14) + leftPad(amount(t.initial), 16) +
                      leftPad(amount(t.change), 16) + leftPad(amount(t.depreciation), 16) +
                      leftPad(amount(t.accumulated), 16));
    }
    out.push_back("");
    if (rows.warnings.empty()) {
        out.push_back("Ostrzeżeń: 0");
    } else {
        out.push_back("Ostrzeżeń: " + std::to_string(rows.warnings.size()));
        for (const Warning& w : rows.warnings) out.push_back("  " + pad(w.indeks, 9) + w.text);
    }
    return out;
}

ExportResult exportJpk(const ExportOptions& opt) {
    ExportResult res;
    // An empty dataDir means the current directory.
    const std::string dir = opt.dataDir.empty() ? "." : opt.dataDir;
    // Both checks run before any file is opened, so bad options never touch the data directory.
    if (opt.year < 1990 || opt.year > 2999) {
        res.status = Status::Invalid("Rok JPK spoza zakresu: " + std::to_string(opt.year));
        return res;
    }
    if (opt.purpose != 1 && opt.purpose != 2) {
        res.status = Status::Invalid("Cel złożenia JPK to 1 (pierwsze) albo 2 (korekta)");
        return res;
    }
    // One code page per directory is used for the company name and every text of the rows.
    const CodePage& cp = CodePage::forDirectory(dir);

    // The taxpayer first: a missing setting stops the export before anything is read.
    std::string cfgPath = opt.configFile;
    // Without an explicit file, the settings file is looked up in the data directory in any letter
    // case. When absent, the expected path is still given to Config, whose status then decides.
    if (cfgPath.empty()) {
        cfgPath = fs::findFileIn(dir, Config::kFileName);
        if (cfgPath.empty()) cfgPath = join(dir, Config::kFileName);
    }
    Config cfg(cfgPath);
    if (!cfg.status().ok()) {
        res.status = cfg.status();
        return res;
    }
    Taxpayer tp;
    if (Status s = readTaxpayer(*cfg.ini(), opt.variant, companyName(dir, cp), &tp); !s.ok()) {
        res.status = s;
        return res;
    }

    // The three tables are opened in turn, and the first failure is returned as is.
    std::unique_ptr<Table> st, rok, rokP;
    for (auto [name, table] : {std::pair<const char*, std::unique_ptr<Table>*>{"st.dbf", &st},
                               {"st_rok.dbf", &rok},
                               {"st_rok_p.dbf", &rokP}}) {
        if (Status s = openTable(dir, name, table); !s.ok()) {
            res.status = s;
            return res;
        }
    }
    std::map<std::string, JpkData> side;
    {
        std::unique_ptr<JpkSide> jpkSide;
        if (Status s = JpkSide::open(dir, &jpkSide); !s.ok()) {
            res.status = s;
            return res;
        }
        if (Status s = jpkSide->loadAll(&side); !s.ok()) {
            res.status = s;
            return res;
        }
    }
    // The marker test captures `dir` by reference, so it may only be called while exportJpk runs,
    // which holds for collectRows.
    Sources src{*st, *rok, *rokP, side, cp, [&dir](std::string_view n) { return markerFileExists(dir, n); }};
    if (Status s = collectRows(src, opt.year, opt.variant, &res.rows); !s.ok()) {
        res.status = s;
        return res;
    }

    // The default name is relative to the data directory, e.g. year 2023 gives
    // "<dir>/JPK/JPK_ST_2023.xml".
    res.file = opt.out.empty() ? join(dir, defaultFileName(opt.year)) : opt.out;
    if (Status s = ensureDir(res.file); !s.ok()) {
        res.status = s;
        return res;
    }
    Header h{opt.variant, opt.purpose, opt.year, clock::now()};
    OutFile out;
    if (Status s = out.open(res.file); !s.ok()) {
        res.status = s;
        return res;
    }
    // The sink returns false as soon as the OutFile reports an error, letting writeJpk stop early.
    Status written = writeJpk(h, tp, res.rows.rows, [&out](std::string_view b) {
        out.write(b);
        return out.status().ok();
    });
    if (!written.ok()) {
        out.abandon();
        // The OutFile's own error is preferred because it explains the failed write. Abandoning
        // discards the partial output.
        res.status = out.status().ok() ? written : out.status();
        return res;
    }
    // Only a successful commit makes the file appear under its name. A failed commit is returned
    // as the status.
    if (Status s = out.commit(); !s.ok()) {
        res.status = s;
        return res;
    }
    // The report is built only for a file that was written.
    res.report = reportLines(opt, res.file, res.rows);
    return res;
}

}  // namespace st::jpk

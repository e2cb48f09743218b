/*
 * Shared pieces of the printed statements: helpers that format numbers, rates and fixed-width
 * text, month-end arithmetic on date texts, lookups of group names and of the company record, and
 * the parts of the report frame. A statement calls frameHead, writes its title, then calls
 * selectionAndFilter or its parts. It builds its body with the note line helpers and closes with
 * endMarker, all through one PrintSink. Tables not open in their work area are opened for the
 * moment: NAZWA_GR puts the selected area back, and readCompany puts back the company table's
 * record position. FILTR_WAR tests records against the copies made by takeFilterCopies, while
 * FILTR_DRUK prints the live filter buffers.
 */
#include "reports/frame.h"

#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "context/app.h"
#include "context/state.h"
#include "platform/fs.h"
#include "print/channel.h"
#include "print/sink.h"
#include "text/picture.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/table.h"

namespace st::reports {

// Each distinct picture text is parsed once and kept in this function-local map for the rest of
// the run. std::less<> lets find take the string_view directly, so a string key is built only on
// first use.
std::string T(Decimal value, std::string_view picture) {
    static std::map<std::string, Picture, std::less<>> parsed;
    auto it = parsed.find(picture);
    if (it == parsed.end()) it = parsed.emplace(std::string(picture), Picture::parse(picture)).first;
    return it->second.format(value);
}

// Sign and digits together must fit: STR(7, 3) gives "  7", STR(-5, 3) gives " -5", and STR(1234,
// 3) gives "***".
std::string STR(long n, int width) {
    std::string s = std::to_string(n);
    if (static_cast<int>(s.size()) > width) return std::string(static_cast<std::size_t>(width), '*');
    return std::string(static_cast<std::size_t>(width) - s.size(), ' ') + s;
}

std::string fit(std::string_view text, std::size_t width) {
    std::string s(text.substr(0, width));
    s.resize(width, ' ');
    return s;
}

std::string rtrim(std::string_view text) {
    const auto e = text.find_last_not_of(' ');
    return e == std::string_view::npos ? std::string() : std::string(text.substr(0, e + 1));
}

bool isBlank(std::string_view text) { return text.find_first_not_of(' ') == std::string_view::npos; }

// A whole rate goes through STR: 20 gives two blanks, " 20" and "%", six characters in all. A rate
// of 2.5 is not whole and takes the picture.
std::string rateOfTable(Decimal rate) {
    if (rate == Decimal::fromInt(rate.wholePart())) return "  " + STR(rate.wholePart(), 3) + "%";
    return T(rate, "99.99") + "%";
}

// With hundredths 255 (rate 2.55) the remainder is 5, and "999.99" prints it without a percent
// sign. A rate of 2.50 gives 250, remainder 0, and prints with "999.9" and "%".
std::string rateOfNote(Decimal rate) {
    // The second decimal: hundredths of the rate rounded to 2 places.
    if (rate.cents() % 10 != 0) return T(rate, "999.99");
    return T(rate, "999.9") + "%";
}

Date monthEnd(int y, int m) { return Date::of(y, m, Date::daysInMonth(y, m)); }

namespace {

int number(std::string_view digits) {
    int n = 0;
    for (char c : digits)
        if (c >= '0' && c <= '9') n = n * 10 + (c - '0');
    return n;
}

// A century year is leap only when it divides by 400. Year 0, which number gives for a blank year,
// counts as leap.
bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::string KK_MIES_FK(std::string_view text) {
    std::string s(text);
    s.resize(10, ' ');
    std::string mm = s.substr(3, 2);
    if (mm == "13") mm = "12";
    std::string yyyy;
    if (s.find('\\') != std::string::npos)
        yyyy = (s[0] == '9' ? "19" : "20") + s.substr(0, 2);
    else
        yyyy = s.substr(6, 4);
    // Months in neither list, a blank month included, take February's rule: "02" gives 29 in a
    // leap year and 28 otherwise. "13" is read as "12" and gives 31.
    const char* dd = "28";
    if (mm == "01" || mm == "03" || mm == "05" || mm == "07" || mm == "08" || mm == "10" || mm == "12")
        dd = "31";
    else if (mm == "04" || mm == "06" || mm == "09" || mm == "11")
        dd = "30";
    else if (leap(number(yyyy)))
        dd = "29";
    return std::string(dd) + "." + mm + "." + yyyy;

}

int yearOf(const ReportParams& p) { return number(p.MM_ROK); }
int monthOf(const ReportParams& p) { return number(p.MM_MM); }

Date statementMonthEnd(const ReportParams& p) {
    const std::string text = KK_MIES_FK("15." + p.MM_MM + "." + p.MM_ROK);
    return Date::fromDmy(text).value_or(Date{});
}

std::string NAZWA_GR(App& app, std::string_view group, int width) {
    WorkAreas& areas = app.areas;
    Table* t = areas.at(area::GRUPY);
    // The group table is opened into its own area, which must be selected for NET_USE and the
    // index attach. The caller's selection is restored whether or not the open worked; with no
    // table the result is width blanks.
    if (!t) {
        const int selected = areas.selected();
        areas.select(area::GRUPY);
        if (fs::FILE_X("st_grupy.dbf") && NET_USE(areas, app.ui, "st_grupy", "st_grupy", false, 1)) {
            t = areas.at(area::GRUPY);
            if (fs::FILE_X("st_grupy.ntx") && t->attachIndex(fs::resolve("st_grupy.ntx")).ok())
                ignore(t->setOrder(1), "nothing pending");
        }
        areas.select(selected);
        if (!t) return std::string(static_cast<std::size_t>(width), ' ');
    }
    // The group is padded or cut to 8 so it compares equal to the stored GRUPA key in both the
    // seek and the scan.
    const std::string key = fit(group, 8);
    // The name is a label of the statement: a group that cannot be read is
    // printed without one, as a missing group is.
    bool found = false;
    // A seek needs an attached index and an active order; otherwise records are compared from the
    // top. Either way the table's record pointer stays on the match or where the search stopped.
    if (t->indexCount() > 0 && t->order() > 0) {
        found = t->seek(key).found();
    } else {
        for (Status s = t->goTop(); s.ok() && !t->eof(); s = t->skip(1))
            if (t->str("GRUPA") == key) {
                found = true;
                break;
            }
    }
    return fit(found ? t->str("NAZWA") : std::string(), static_cast<std::size_t>(width));
}


namespace {

// The maker's letterhead: five lines of 17 characters.
constexpr const char* kMaker[5] = {
    "ST-SOFT Rejestry ",
    "-----------------",
    "00-001 Warszawa  ",
    "ul. Zielna 1     ",
    "NIP 000-000-00-00",
};

std::string readWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string trim(std::string_view s) {
    const auto b = s.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(s.substr(b, s.find_last_not_of(' ') - b + 1));
}

// The company letterhead from the first record of the company table.
void companyLetterhead(App& app, const std::string& date, PrintSink& out) {
    readCompany(app, [&](const Table& firma) {
        std::string line = trim(firma.str("NODB")) + ",  " + firma.str("KODB") + "  " + trim(firma.str("MODB")) +
                           ",  ul." + trim(firma.str("UODB"));
        // Padding to 77 puts "DATA" in column 78, as in the other letterheads. A longer line is
        // not cut, so the date moves right.
        if (line.size() < 77) line.resize(77, ' ');
        out.newLine(line + "DATA " + date);
        for (const char* name : {"NODB1", "NODB2"})
            if (firma.hasField(name) && !isBlank(firma.str(name))) out.newLine(trim(firma.str(name)));
    });
}

}  // namespace

bool readCompany(App& app, const std::function<void(const Table& firma)>& read) {
    std::unique_ptr<Table> own;
    Table* firma = app.areas.at(area::FIRMA);
    if (!firma) {
        if (!fs::FILE_X("FIRMA.DBF") || !Table::open(fs::resolve("FIRMA.DBF"), OpenMode::Shared, &own).ok())
            return false;
        firma = own.get();
    }
    const uint32_t rec = firma->recno();
    if (!firma->goTop().ok()) return false;
    read(*firma);
    if (!own) ignore(firma->go(rec), "restoring");
    return true;

}

void frameHead(App& app, const ReportParams& p, PrintSink& out, int blanks) {
    writeStatementSetup(out, app.state.M_DRUKARKA);
    const std::string date = p.MM_DATA.dmy();
    if (fs::FILE_X("STFOLDER.TXT")) {
        out.newLine(std::string(77, ' ') + "DATA " + date);
        out.newLine(readWhole(fs::resolve("STFOLDER.TXT")));
    } else if (fs::FILE_X("ST.TXT") && fs::FILE_X("FIRMA.DBF")) {
        companyLetterhead(app, date, out);
    } else {
        // kMaker[0] is 17 characters, so 60 blanks put "DATA" in column 78, matching the other
        // letterheads, and 50 blanks put it in column 68.
        out.newLine(std::string(kMaker[0]) + std::string(static_cast<std::size_t>(blanks), ' ') + "DATA " + date);
        for (int i = 1; i < 5; ++i) out.newLine(kMaker[i]);
    }
}

void selectionLines(const ReportParams& p, PrintSink& out) {
    // The index selection is printed trimmed with "*" appended; group and department are printed
    // as stored.
    if (!isBlank(p.MM_INDEKS)) out.newLine("INDEKS: " + rtrim(p.MM_INDEKS) + "*");
    if (!isBlank(p.MM_GRUPA)) out.newLine("GRUPA : " + p.MM_GRUPA);
    if (!isBlank(p.MM_DZIAL)) out.newLine("DZIAL : " + p.MM_DZIAL);
}

void FILTR_DRUK(App& app, PrintSink& out) {
    const Table* st = app.areas.at(area::ST);
    if (!st || !st->hasField("WN_000")) return;
    const AssetBuffers& b = app.state.asset;
    const std::pair<const char*, const std::string*> lines[] = {
        {"   Srodki Trw.: ", &b.M_WN_000}, {"   Umorzenie  : ", &b.M_MA_000}, {"   Amortyz.pod: ", &b.M_WN_400P},
        {"   Amortyz.ks.: ", &b.M_WN_400}, {"   Amort.5_1  : ", &b.M_WN_5_1}, {"   Amort.5_2  : ", &b.M_WN_5_2},
        {"   Amort.5_3  : ", &b.M_WN_5_3},
    };
    // The first pass only finds out whether any filter is filled, so the two heading lines never
    // stand without a filter line below them.
    bool any = false;
    for (const auto& [label, value] : lines) any = any || !isBlank(*value);
    if (!any) return;
    out.newLine("FILTR:");
    out.newLine("======");
    for (const auto& [label, value] : lines)
        if (!isBlank(*value)) out.newLine(label + *value);
}

void summaryLine(const ReportParams& p, PrintSink& out) {
    if (p.groupSummary) out.newLine("ZESTAWIENIE ZBIORCZE");
}

void selectionAndFilter(App& app, const ReportParams& p, PrintSink& out) {
    selectionLines(p, out);
    FILTR_DRUK(app, out);
    summaryLine(p, out);
}

void endMarkerLine(PrintSink& out) { out.newLine("PROGRAM SRODKI TRWAL\x08/E  \xaf ST.BAT \xae"); }

void formFeed(PrintSink& out) {
    out.newLine("\f");
    out.newLine("");
}

void endMarker(PrintSink& out) {
    endMarkerLine(out);
    formFeed(out);
}

namespace {

// Sums are joined by one blank and end in two: two sums give "a b  ", and an empty list gives just
// "  ".
std::string sumsText(std::initializer_list<Decimal> sums, std::string_view picture) {
    std::string out;
    for (const Decimal& d : sums) out += (out.empty() ? "" : " ") + T(d, picture);
    return out + "  ";
}

}  // namespace

std::string noteAssetLine(long lp, const Table& st, Decimal rate, std::initializer_list<Decimal> amounts,
                          std::string_view picture) {
    std::string line = STR(lp, 3) + "|" + st.str("GRUPA") + "|" + st.str("INDEKS") + "|" + st.date("DATA").dmy() + "|" +
                       st.str("NAZWA") + "|" + rateOfNote(rate) + "|";
    for (const Decimal& d : amounts) line += T(d, picture) + " |";
    return line;
}

std::string noteGroupLine(App& app, const std::string& group, std::initializer_list<Decimal> sums,
                          std::string_view picture) {
    // With an 8-character group, 4 + 8 + 1 + 57 gives the 70-character head that noteTotalLine
    // pads to, so group sums and total sums line up.
    return "    " + group + " " + NAZWA_GR(app, group, 57) + sumsText(sums, picture);
}

std::string noteTotalLine(std::initializer_list<Decimal> sums, std::string_view picture) {
    return fit("    RAZEM", 70) + sumsText(sums, picture);
}

void takeFilterCopies(ProgramState& s) {
    const AssetBuffers& b = s.asset;
    // Aggregate initialisation fills AccountCopies by member order, so this list must follow that
    // order. restoreFilterFromCopies assigns by name instead.
    s.accountCopies =
        AccountCopies{b.M_WN_000, b.M_MA_000, b.M_WN_400, b.M_WN_400P, b.M_WN_5_1, b.M_WN_5_2, b.M_WN_5_3};
}

void restoreFilterFromCopies(ProgramState& s) {
    AssetBuffers& b = s.asset;
    const AccountCopies& c = s.accountCopies;
    b.M_WN_000 = c.LM_WN_000;
    b.M_MA_000 = c.LM_MA_000;
    b.M_WN_400P = c.LM_WN_400P;
    b.M_WN_400 = c.LM_WN_400;
    b.M_WN_5_1 = c.LM_WN_5_1;
    b.M_WN_5_2 = c.LM_WN_5_2;
    b.M_WN_5_3 = c.LM_WN_5_3;
}

bool FILTR_WAR(const ProgramState& s, const Table& st) {
    if (!st.hasField("WN_000")) return true;
    const AccountCopies& c = s.accountCopies;
    // The copy, trimmed of trailing blanks, must be a prefix of the field: copy "402  " passes
    // "40211" and fails "401". A field shorter than the copy fails.
    auto begins = [&](const char* field, const std::string& copy) {
        const std::string want = rtrim(copy);
        return st.str(field).compare(0, want.size(), want) == 0;
    };
    const std::pair<const char*, const std::string*> single[] = {
        {"WN_000", &c.LM_WN_000}, {"MA_000", &c.LM_MA_000}, {"WN_400_P", &c.LM_WN_400P}, {"WN_400", &c.LM_WN_400}};
    for (const auto& [field, copy] : single)
        if (!isBlank(*copy) && !begins(field, *copy)) return false;
    // A filled 5_x copy passes when it is a prefix of any of the three 5_x fields, so the account
    // may sit in any of them.
    for (const std::string* copy : {&c.LM_WN_5_1, &c.LM_WN_5_2, &c.LM_WN_5_3}) {
        if (isBlank(*copy)) continue;
        if (!begins("WN_5_1", *copy) && !begins("WN_5_2", *copy) && !begins("WN_5_3", *copy)) return false;
    }
    return true;
}

}  // namespace st::reports

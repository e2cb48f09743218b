/*
 * Builds the descriptor text for each table layout of the register, parses a descriptor into field
 * definitions, and creates tables from descriptors. The layout functions concatenate fixed field
 * lists with `join`, adding optional blocks only when their flags are set, and `parseDescriptor`
 * applies the per-type width rules to the result. `TWORZ` first claims a numbered "strukt" scratch
 * file in a free STRUKT work area to show the directory is writable. It then parses the
 * descriptor, creates the table and removes the scratch file, and on every exit it restores the
 * work area that was selected on entry.
 */
#include "store/layouts.h"

#include "base/text.h"

#include <cstdio>

#include "platform/clock.h"
#include "platform/fs.h"
#include "store/netuse.h"

namespace st {

namespace {

// Descriptor texts may hold tabs between their parts.
std::string trimPart(std::string_view s) { return trim(s, " \t"); }

// Accepts only 1 to 6 decimal digits after trimming, so the value stays at most 999999 and cannot
// overflow; a sign, a blank-only part or an embedded space gives false. For example, "  12" gives
// 12.
bool readNumber(std::string_view text, int* out) {
    std::string t = trimPart(text);
    if (t.empty() || t.size() > 6) return false;
    int v = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    *out = v;
    return true;
}

// Keeps empty parts: "a,,b" gives "a", "", "b", a trailing comma adds an empty last part, and an
// empty text gives one empty part, so the caller can always read element 0.
std::vector<std::string_view> splitCommas(std::string_view text) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

// Skips empty parts without adding a comma, so an optional block passed as "" leaves no ",,"
// behind. For example, {"st", base, "", "", last} gives "st," + base + "," + last.
std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += ',';
        out += p;
    }
    return out;
}

}  // namespace

std::string twoDigits(int n) {
    // Numbers outside 1..99 give "00", so a caller counting past 99 must check for "00" itself.
    if (n <= 0 || n > 99) return "00";
    char buf[4];
    std::snprintf(buf, sizeof buf, "%02d", n);
    return buf;
}

std::string descriptorEntry(std::string_view name, char type, int width, int decimals) {
    char buf[64];
    // The precision prints the whole name, and "-10" left-pads it to 10. For example,
    // ("ROK",'C',4,0) gives "ROK       ,C,  4,  0"; a name longer than 10 is written in full.
    std::snprintf(buf, sizeof buf, "%-10.*s,%c,%3d,%3d", int(name.size()), name.data(), type, width, decimals);
    return buf;
}

Status parseDescriptor(std::string_view text, Descriptor* out) {
    std::vector<std::string_view> parts = splitCommas(text);
    Descriptor d;
    // Reading element 0 without a size check holds because splitCommas always returns at least one
    // part.
    d.table = trimPart(parts[0]);
    if (d.table.empty()) return Status::Invalid("table descriptor without a table name");
    // The name plus four parts per field. For example, "t,A,C,1,0" has 5 parts and is accepted,
    // while "t,A,C,1" (4) or "t,A,C,1,0,B" (6) is refused.
    if (parts.size() < 5 || (parts.size() - 1) % 4 != 0)
        return Status::Invalid("table descriptor of " + d.table + ": every field needs name, type, width, decimals");
    for (size_t i = 1; i < parts.size(); i += 4) {
        FieldDef f;
        f.name = upperAscii(trimPart(parts[i]));
        std::string type = upperAscii(trimPart(parts[i + 1]));
        int width = 0, decimals = 0;
        if (f.name.empty()) return Status::Invalid("table descriptor of " + d.table + ": field without a name");
        if (type.size() != 1) return Status::Invalid(d.table + "." + f.name + ": bad field type '" + type + "'");
        if (!readNumber(parts[i + 2], &width) || !readNumber(parts[i + 3], &decimals))
            return Status::Invalid(d.table + "." + f.name + ": width and decimals must be numbers");
        f.type = type[0];
        // The width and decimals read from the text are used only where the type allows. For
        // example, BLOKADA's "C, 1, 2" is stored with 0 decimals, and a D field given width 12
        // still gets 8.
        switch (f.type) {
        case 'C':
            f.width = width;
            f.decimals = 0;
            break;
        case 'N':
            if (width > 255) return Status::Invalid(d.table + "." + f.name + ": numeric field wider than 255");
            f.width = width;
            f.decimals = decimals;
            break;
        case 'D': f.width = 8; break;
        case 'L': f.width = 1; break;
        case 'M': f.width = 10; break;
        default:
            return Status::Invalid(d.table + "." + f.name + ": unknown field type '" + type + "'");
        }
        d.fields.push_back(std::move(f));
    }
    *out = std::move(d);
    return Status::Ok();
}

// Station 3 gives "rob\nk03", and the totals table "rob\nk03_"; station 0 or above 99 gives
// "rob\nk00".
std::string noteTableName(int station) { return "rob\\nk" + twoDigits(station); }
std::string noteTotalsTableName(int station) { return "rob\\nk" + twoDigits(station) + "_"; }

// ---- the layouts ---------------------------------------------------------

std::string stDescriptor(std::string_view name, bool withAccounts, bool withTrace) {
    const std::string base =
        "INDEKS    ,C,  8,  0,DATA      ,D,  8,  0,NAZWA     ,C, 30,  0,WARTOSC_IN,N, 12,  2,"
        "WARTOSC_KS,N, 12,  2,U         ,C,  1,  0,WARTOSC_UM,N, 12,  2,DATA_PZ   ,D,  8,  0,"
        "RD_NRD    ,C, 12,  0,CENA      ,N, 12,  2,GRUPA     ,C,  8,  0,DZIAL     ,C,  8,  0,"
        "METODA    ,C,  1,  0,AMO       ,N,  6,  2,PODSTAWA  ,N, 12,  2,DATA_OD   ,D,  8,  0,"
        "METODA_P  ,C,  1,  0,AMO_P     ,N,  6,  2,PODSTAWA_P,N, 12,  2,UWAGI1    ,C, 65,  0,"
        "UWAGI2    ,C, 65,  0,UWAGI3    ,C, 65,  0,ROK_UM    ,C,  4,  0,MIE_UM    ,C,  2,  0,"
        "DATA_LT   ,D,  8,  0";
    const std::string accounts =
        "WN_000    ,C, 16,  0,MA_000    ,C, 16,  0,WN_400_P  ,C, 16,  0,WN_400    ,C, 16,  0,"
        "WN_5_1    ,C, 16,  0,WN_5_2    ,C, 16,  0,WN_5_3    ,C, 16,  0,WN_1PP    ,N,  3,  0,"
        "WN_2PP    ,N,  3,  0,WN_3PP    ,N,  3,  0";
    const std::string trace = "XX_XX     ,C, 12,  0";
    const std::string last = "X_X       ,C,  1,  0";
    // The name comes first, then the optional account and trace blocks between the base fields and
    // X_X, which is always the last field.
    return join({std::string(name), base, withAccounts ? accounts : "", withTrace ? trace : "", last});
}

std::string yearDescriptor(std::string_view name, bool withTrace) {
    const std::string values =
        "INDEKS    ,C,  8,  0,ROK       ,C,  4,  0,AMO       ,N,  6,  2,WI_BO     ,N, 12,  2,"
        "WI_ZW     ,N, 12,  2,WI_ZW_DATA,D,  8,  0,WI_ZW_NRD ,C, 12,  0,WI_ZW2    ,N, 12,  2,"
        "WI_ZW2_DAT,D,  8,  0,WI_ZW2_NRD,C, 12,  0,WI_ZM     ,N, 12,  2,WI_ZM_DATA,D,  8,  0,"
        "WI_ZM_NRD ,C, 12,  0,WI_BZ     ,N, 12,  2";
    const std::string trace = "XX_XX     ,C, 12,  0";
    const std::string depreciation =
        "UM_BO     ,N, 12,  2,UM_ZW     ,N, 12,  2,UM_ZW_DATA,D,  8,  0,UM_ZW_NRD ,C, 12,  0,"
        "UM_ZM     ,N, 12,  2,UM_ZM_DATA,D,  8,  0,UM_ZM_NRD ,C, 12,  0,UM_RO     ,N, 12,  2,"
        "UM_BZ     ,N, 12,  2,UM_01     ,N, 12,  2,UM_02     ,N, 12,  2,UM_03     ,N, 12,  2,"
        "UM_04     ,N, 12,  2,UM_05     ,N, 12,  2,UM_06     ,N, 12,  2,UM_07     ,N, 12,  2,"
        "UM_08     ,N, 12,  2,UM_09     ,N, 12,  2,UM_10     ,N, 12,  2,UM_11     ,N, 12,  2,"
        "UM_12     ,N, 12,  2,BLOKADA   ,C,  1,  2";
    return join({std::string(name), values, withTrace ? trace : "", depreciation});
}

std::string groupsDescriptor() { return "st_grupy,GRUPA     ,C,  8,  0,NAZWA     ,C, 51,  0"; }

std::string pagesDescriptor() {
    return "strony,NODB      ,C, 30,  0,NODB1     ,C, 30,  0,DRUKARKA  ,C,  8,  0,PROCEDURA ,C, 30,  0,"
           "PROGRAM   ,C, 10,  0,WIERSZY   ,N,  3,  0";
}

std::string noteDescriptor(int station, bool withP5) {
    const std::string head =
        "RD        ,C,  2,  0,NRD       ,C,  6,  0,LP        ,C,  3,  0,DATA      ,D,  8,  0,"
        "TRESC     ,C, 50,  0,TRESC1    ,C, 50,  0,ODBWN     ,C,  8,  0,WN        ,C, 16,  0,"
        "NAZ_WN    ,C, 32,  0,KWOTA     ,N, 14,  2,MA        ,C, 16,  0,NAZ_MA    ,C, 32,  0,"
        "ODBMA     ,C,  8,  0,DATA_FA   ,D,  8,  0,TERMIN_ZA ,D,  8,  0,DATA_ZA   ,D,  8,  0,"
        "PP        ,N,  2,  0,BNV       ,C,  3,  0,RR        ,C,  3,  0,SPR       ,C,  1,  0,"
        "P_1       ,C,  3,  0,P_2       ,C,  3,  0,P_3       ,C,  3,  0,P_4       ,C,  3,  0";
    const std::string p5 = "P_5       ,C, 16,  0";
    const std::string tail =
        "OPERATOR  ,C,  1,  0,NIP_KRAJ  ,C,  2,  0,REGON     ,C, 13,  0,DOLAR     ,N, 14,  2,"
        "KURS      ,N, 12,  6,WALUTA    ,C,  3,  0";
    return join({noteTableName(station), head, withP5 ? p5 : "", tail});
}

std::string noteTotalsDescriptor(int station) {
    return noteTotalsTableName(station) +
           ",WN_MA     ,C,  1,  0,NRKON     ,C, 16,  0,KWOTA     ,N, 14,  2,MA_490    ,C,  1,  0,"
           "X_X       ,C,  1,  0";
}

std::string bookDescriptor() {
    return "ksiega,LP        ,C,  4,  0,INDEKS    ,C,  8,  0,NAZWA     ,C, 30,  0,DATA      ,D,  8,  0,"
           "CENA      ,N, 12,  2,ZWIEKSZ_ZM,N, 12,  2,WARTOSC_IN,N, 12,  2,UMORZENIA ,N, 12,  2,"
           "WARTOSC_KS,N, 12,  2";
}

std::string jpkDescriptor() {
    return std::string(kTableJpk) +
           ",INDEKS    ,C,  8,  0,KST       ,C, 12,  0,NABYCIE   ,C,  1,  0,DOK_PRZ   ,C, 40,  0,"
           "WNIP      ,C,  1,  0,WYKRESL   ,C,  1,  0,DOK_WYK   ,C, 40,  0";
}

// ---- TWORZ ---------------------------------------------------------------

namespace {

const char* const kScratchBusy = "Plik strukt.dbf niedostepny";

// Another station holds the file open (so it must not be removed or replaced).
bool heldElsewhere(const std::string& path) {
    std::unique_ptr<Table> t;
    Status s = Table::open(path, OpenMode::Exclusive, &t);
    if (t) t->close();
    return s.busy();
}

}  // namespace

bool TWORZ(WorkAreas& areas, Ui& ui, std::string_view descriptor, bool /*overwrite*/, int station) {
    const int remembered = areas.selected();
    auto fail = [&](const std::string& message) {
        areas.select(remembered);
        ui.brief(message);
        return false;
    };

    // The scratch file's number: the station's, else the clock's seconds.
    int digits = station != 0 ? station : clock::secondsOfMinute();
    std::string stem;
    bool freeStem = false;
    // A hundred tries are enough to visit every two-digit number once, starting from the chosen
    // one and wrapping.
    for (int tries = 0; tries < 100; ++tries, ++digits) {
        // twoDigits gives "00" past 99; from there the numbers start again at 01.
        if (digits > 99 && twoDigits(digits) == "00") digits = 0;
        stem = "strukt" + twoDigits(digits);
        std::string scratch = stem + ".dbf";
        if (!fs::FILE_X(scratch)) {
            freeStem = true;
            break;
        }
        // The selected area is closed before the check, because it may itself hold this scratch
        // file open and would then make it look busy.
        areas.close(areas.selected());
        if (heldElsewhere(fs::resolve(scratch))) continue;
        ignore(fs::remove(scratch), "checked below");
        // Checks again after the removal, since the remove result is ignored and the file may
        // still be there.
        if (!fs::FILE_X(scratch)) {
            freeStem = true;
            break;
        }
    }
    if (!freeStem) return fail(kScratchBusy);

    // The table name is everything before the first comma, trimmed, exactly as parseDescriptor
    // will read it.
    std::string tableName = trimPart(descriptor.substr(0, descriptor.find(',')));
    std::string tablePath = tableName + ".dbf";
    if (tableName.empty()) return fail("Brak nazwy pliku w opisie struktury");
    if (fs::FILE_X(tablePath)) {
        // The old table stays on disk until the new one is complete; it is
        // only closed here.  A table another station works in is not replaced.
        areas.close(areas.selected());
        if (heldElsewhere(fs::resolve(tablePath))) return fail("Plik " + tableName + ".dbf zajety");
    }

    // Zero means "none found", which holds only while area::STRUKT_FIRST is above 0.
    int scratchArea = 0;
    for (int a = area::STRUKT_FIRST; a <= area::STRUKT_LAST; ++a) {
        if (!areas.at(a)) {
            scratchArea = a;
            break;
        }
    }
    if (scratchArea == 0) return fail(kScratchBusy);
    areas.select(scratchArea);

    const std::vector<FieldDef> listFields = {
        {"FIELD_NAME", 'C', 10, 0}, {"FIELD_TYPE", 'C', 1, 0}, {"FIELD_LEN", 'N', 3, 0}, {"FIELD_DEC", 'N', 3, 0}};
    std::string scratchPath = fs::resolve(stem + ".dbf");
    // The scratch file gets the four-column field-list layout and is opened exclusively with 5
    // attempts; if either step fails, the area is closed and the file removed before reporting.
    if (!Table::create(scratchPath, listFields).ok() || !NET_USE(areas, ui, stem, "strukt", true, 5)) {
        areas.close(scratchArea);
        ignore(fs::remove(scratchPath), "scratch file");
        return fail(kScratchBusy);
    }

    Descriptor parsed;
    // The descriptor is parsed only after the scratch file is open, so a malformed descriptor also
    // reaches the generic "cannot create" message below, with the scratch file already removed.
    Status s = parseDescriptor(descriptor, &parsed);
    areas.close(scratchArea);
    if (s.ok()) s = Table::create(fs::resolve(tablePath), parsed.fields);
    ignore(fs::remove(scratchPath), "scratch file");

    if (!s.ok()) return fail("Nie mozna utworzyc pliku " + tableName + ".dbf");
    areas.select(remembered);
    return true;
}

bool TWORZ_ST(WorkAreas& areas, Ui& ui, std::string_view name) {
    // No station is passed, so the scratch number comes from the clock, and the marker files are
    // checked at the moment of each call.
    return TWORZ(areas, ui, stDescriptor(name, fs::FILE_X(kMarkerAccounts), fs::FILE_X(kMarkerTrace)));
}

bool TWORZ_ROK(WorkAreas& areas, Ui& ui, std::string_view name) {
    return TWORZ(areas, ui, yearDescriptor(name, fs::FILE_X(kMarkerTrace)));
}

}  // namespace st

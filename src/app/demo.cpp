/*
 * Builds a demonstration register in a new or empty directory, moving into it for the duration of
 * the build. It first writes a one-record company table, then creates or opens the three register
 * tables. It then appends a fixed catalogue of assets, followed by opt.extraAssets assets
 * generated from a seeded random sequence. All dates are worked out from today's date, so the
 * register looks current on any day it is made. When opt.computeYears is set, each asset's years
 * are computed right after its record is written, and liquidated ones are then closed. The first
 * failure ends the build and is returned; records already written stay.
 */
#include "app/demo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <vector>

#include "context/app.h"
#include "app/startup.h"
#include "context/state.h"
#include "engine/depreciation.h"
#include "base/ui.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "text/codepage.h"
#include "store/areas.h"
#include "store/field_writer.h"
#include "store/netuse.h"
#include "store/opening.h"
#include "store/table.h"

namespace st {

namespace {

// One asset of the catalogue.  Dates are relative to today: `yearsAgo` whole
// years before this year, in month `month` (clamped to today for this year).
struct DemoAsset {
    const char* index;
    const char* name;  // UTF-8, stored in code page 852
    const char* group;
    // Whole years before this year, then the month and day; dateOf clamps both, and a date after
    // today becomes today.
    int yearsAgo, month, day;
    // Decimal text, read by Decimal::of.
    const char* price;
    char method;        // 'L' or 'D'
    const char* rate;   // book rate, percent
    // When null, the book rate is used for tax.
    const char* taxRate = nullptr;  // differing tax rate (separate tax schedule)
    // When null, the price is used as the tax base.
    const char* taxBase = nullptr;  // differing tax base (separate tax schedule)
    // -1 for an asset that stays in use.
    int liqYearsAgo = -1;           // liquidated that many years before this year
    // Month of the liquidation year; the day is always the 15th.
    int liqMonth = 0;
    const char* remark = "";
};

// A small manufacturing and trading company's register.
const DemoAsset kCatalogue[] = {
    {"GR-001", "DZIAŁKA PRZEMYSŁOWA UL. POLNA", "0", 12, 3, 10, "250000.00", 'L', "0", nullptr, nullptr, -1, 0,
     "Grunt nie podlega amortyzacji"},
    {"BUD-001", "HALA MAGAZYNOWA", "1", 12, 6, 28, "1180000.00", 'L', "2.5"},
    {"BUD-002", "BUDYNEK BIUROWY", "1", 9, 9, 1, "860000.00", 'L', "2.5"},
    {"BUD-003", "LOKAL UŻYTKOWY NR 4", "1", 4, 2, 14, "325000.00", 'L', "2.5", "10", nullptr, -1, 0,
     "Lokal używany: indywidualna stawka podatkowa"},
    {"OB-001", "PARKING UTWARDZONY", "2", 8, 5, 20, "96500.00", 'L', "4.5"},
    {"OB-002", "OGRODZENIE TERENU", "2", 7, 10, 5, "38400.00", 'L', "4.5"},
    {"KOT-001", "KOCIOŁ GAZOWY KONDENSACYJNY", "3", 5, 11, 18, "42800.00", 'L', "7"},
    {"MASZ-01", "TOKARKA UNIWERSALNA", "4", 6, 4, 7, "118000.00", 'D', "10"},
    {"MASZ-02", "FREZARKA STEROWANA NUMERYCZNIE", "4", 3, 8, 22, "265000.00", 'L', "10"},
    {"MASZ-03", "SPRĘŻARKA ŚRUBOWA", "4", 8, 3, 3, "36500.00", 'L', "10", nullptr, nullptr, 2, 9,
     "Sprzedana"},
    {"KOMP-01", "ZESTAW KOMPUTEROWY KSIĘGOWOŚĆ", "4", 6, 2, 1, "5400.00", 'L', "30"},
    {"KOMP-02", "SERWER PLIKÓW", "4", 4, 1, 12, "16800.00", 'L', "30"},
    {"KOMP-03", "LAPTOP KIEROWNIKA", "4", 1, 10, 9, "6200.00", 'L', "30"},
    {"KOMP-04", "DRUKARKA LASEROWA A3", "4", 2, 5, 16, "4300.00", 'L', "30"},
    {"KOMP-05", "LAPTOP HANDLOWCA", "4", 0, 1, 20, "4900.00", 'L', "30"},
    {"KOMP-06", "MONITOR 27 CALI", "4", 3, 6, 2, "1900.00", 'L', "100", nullptr, nullptr, 0, 1,
     "Uszkodzony, zezłomowany"},
    {"SPEC-01", "PRASA HYDRAULICZNA", "5", 5, 7, 11, "74000.00", 'D', "14"},
    {"SPEC-02", "LINIA PAKUJĄCA", "5", 2, 3, 30, "189000.00", 'L', "14", "28"},
    {"URZ-01", "KLIMATYZACJA BIURA", "6", 3, 6, 15, "23500.00", 'L', "10"},
    {"URZ-02", "WINDA TOWAROWA", "6", 11, 4, 2, "88000.00", 'L', "10"},
    {"URZ-03", "KASA FISKALNA", "6", 1, 2, 25, "3600.00", 'L', "20"},
    {"SAM-01", "SAMOCHÓD OSOBOWY", "7", 3, 4, 19, "168000.00", 'L', "20", nullptr, "150000.00", -1, 0,
     "Podstawa podatkowa ograniczona limitem"},
    {"SAM-02", "SAMOCHÓD DOSTAWCZY", "7", 5, 9, 8, "124000.00", 'L', "20"},
    {"SAM-03", "SAMOCHÓD OSOBOWY KOMBI", "7", 6, 1, 30, "92000.00", 'L', "20", nullptr, nullptr, 1, 6,
     "Sprzedany"},
    {"SAM-04", "WÓZEK WIDŁOWY ELEKTRYCZNY", "7", 4, 3, 6, "67000.00", 'L', "14"},
    {"SAM-05", "PRZYCZEPA CIĘŻAROWA", "7", 2, 10, 13, "31000.00", 'L', "14"},
    {"NARZ-01", "ZESTAW NARZĘDZI WARSZTATOWYCH", "8", 4, 5, 27, "12400.00", 'L', "20"},
    {"NARZ-02", "MEBLE BIUROWE SEKRETARIAT", "8", 7, 2, 17, "18900.00", 'L', "20"},
    {"NARZ-03", "REGAŁY MAGAZYNOWE", "8", 3, 11, 4, "27600.00", 'L', "14"},
    {"NARZ-04", "KRZESŁA KONFERENCYJNE 12 SZT.", "8", 0, 1, 8, "9800.00", 'L', "20"},
    {"NARZ-05", "EKSPRES DO KAWY", "8", 2, 12, 1, "3900.00", 'L', "100"},
    {"NARZ-06", "TELEWIZOR SALA SZKOLEŃ", "8", 1, 7, 21, "4200.00", 'L', "100"},
    {"INW-01", "KOŃ POCIĄGOWY", "9", 3, 5, 5, "14000.00", 'L', "20"},
    {"WNIP-01", "LICENCJA PROGRAMU KSIĘGOWEGO", "X", 2, 1, 3, "24000.00", 'L', "50"},
    {"WNIP-02", "ZNAK TOWAROWY", "X", 4, 8, 29, "15000.00", 'L', "20"},
    {"WNIP-03", "SKLEP INTERNETOWY", "X", 1, 3, 16, "18500.00", 'L', "50", "20"},
};

// Names of the generated assets (benchmarks): a kind and a running number.
const char* kKinds[][2] = {
    {"1", "BUDYNEK MAGAZYNOWY"},  {"2", "PLAC MANEWROWY"},     {"3", "AGREGAT PRĄDOTWÓRCZY"},
    {"4", "ZESTAW KOMPUTEROWY"},  {"4", "DRUKARKA"},           {"5", "MASZYNA PAKUJĄCA"},
    {"6", "KLIMATYZATOR"},        {"7", "SAMOCHÓD DOSTAWCZY"}, {"8", "BIURKO Z KONTENEREM"},
    {"8", "SZAFA AKTOWA"},        {"X", "LICENCJA"},           {"4", "SKANER"},
};
// Parallel to kKinds by position: kind k uses kKindRates[k] as both its book and its tax rate, so
// the two arrays must keep the same length and order.
const char* kKindRates[] = {"2.5", "4.5", "7", "30", "30", "14", "10", "20", "20", "20", "50", "30"};

Date clampToToday(Date d, Date today) { return d > today ? today : d; }

// Pulls an out-of-range month into 1..12 and the day into 1..the month's length, so month 0
// becomes January and month 13 becomes December.
Date dateOf(int year, int month, int day) {
    month = std::clamp(month, 1, 12);
    day = std::clamp(day, 1, Date::daysInMonth(year, month));
    return Date::of(year, month, day);
}

// The number and the year are both taken modulo 10000 and padded to four digits, so n = 54 in 2021
// gives "FV 0054/2021"; the text fits the 16-byte buffer.
std::string invoiceNumber(int n, const Date& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "FV %04d/%04d", n % 10000, d.y % 10000);
    return buf;
}

// Creates FIRMA.DBF with eight character fields, opens it exclusively and fills its single record.
// BMR is month.yy, so March 2024 gives "03.24". Text is converted from UTF-8 to code page 852, and
// SMTP is left empty.
Status writeCompany(const Date& today) {
    std::vector<FieldDef> fields = {
        {"BMR", 'C', 5, 0},   {"NODB", 'C', 30, 0}, {"NODB1", 'C', 30, 0}, {"NODB2", 'C', 30, 0},
        {"UODB", 'C', 30, 0}, {"KODB", 'C', 6, 0},  {"MODB", 'C', 20, 0},  {"SMTP", 'C', 30, 0},
    };
    const std::string path = fs::resolve("FIRMA.DBF");
    if (Status s = Table::create(path, fields); !s.ok()) return s;
    std::unique_ptr<Table> t;
    if (Status s = Table::open(path, OpenMode::Exclusive, &t); !s.ok()) return s;
    if (!t->appendBlank()) return Status::Busy("FIRMA.DBF: no record could be added");
    const CodePage& cp = CodePage::cp852();
    std::string bmr = today.month2() + "." + today.year4().substr(2, 2);
    FieldWriter w(*t);
    w.put("BMR", bmr);
    w.put("NODB", cp.fromUtf8("ZAKŁADY PRZYKŁADOWE"));
    w.put("NODB1", cp.fromUtf8("SPÓŁKA Z O.O."));
    w.put("NODB2", std::string_view(""));
    w.put("UODB", cp.fromUtf8("UL. LIPOWA 12"));
    w.put("KODB", "00-950");
    w.put("MODB", cp.fromUtf8("ŁÓDŹ"));
    w.put("SMTP", std::string_view(""));
    // The record's write is checked at unlock; a failed close is reported through lastError.
    if (Status u = w.unlock(); !u) return u;
    t->close();
    return t->lastError();
}

struct NewAsset {
    std::string index, name, group, remark;
    Date data, dataPz;
    std::string invoice;
    Decimal price, rate, taxRate, taxBase;
    char method = 'L';
    Date liquidation;
};

// Appends one asset and computes its years; a liquidated one is then closed
// at its liquidation date.
Status addAsset(EngineContext& ctx, WorkAreas& areas, const NewAsset& a, bool compute) {
    areas.select(area::ST);
    Table* t = areas.at(area::ST);
    if (!ADD_REC(*t, 5)) return Status::Busy("st.dbf: no record could be added");
    FieldWriter w(*t);
    w.put("INDEKS", a.index);
    w.put("DATA", a.data);
    w.put("NAZWA", a.name);
    w.put("DATA_PZ", a.dataPz);
    w.put("RD_NRD", a.invoice);
    w.put("CENA", a.price);
    w.put("GRUPA", a.group);
    w.put("METODA", std::string(1, a.method));
    w.put("AMO", a.rate);
    w.put("PODSTAWA", a.price);
    w.put("METODA_P", std::string(1, a.method));
    w.put("AMO_P", a.taxRate);
    w.put("PODSTAWA_P", a.taxBase);
    w.put("UWAGI1", a.remark);
    if (Status u = w.unlock(); !u) return u;
    if (!compute) return Status::Ok();
    JEDEN_ST(ctx);
    JEDEN_ST_P(ctx);
    // Liquidation is applied only if computing the years did not fail: the record is locked again,
    // marked U = "L" with DATA_LT, and then ST_LIKWIDACJA runs.
    if (!a.liquidation.empty() && ctx.failure.ok()) {
        if (!REC_LOCK(*t, 5)) return Status::Busy("st.dbf: the asset could not be locked");
        FieldWriter l(*t);
        l.put("U", "L");
        l.put("DATA_LT", a.liquidation);
        if (Status u = l.unlock(); !u) return u;
        ST_LIKWIDACJA(ctx);
    }
    // Carries any failure the engine calls recorded in the context.
    return ctx.failure;
}

// A missing directory is created (with its parents); an existing path must be a directory with no
// entries. why is set only when false is returned.
bool directoryUsable(const std::string& dir, std::string* why) {
    namespace sfs = std::filesystem;
    std::error_code ec;
    if (!sfs::exists(dir, ec)) {
        if (!sfs::create_directories(dir, ec)) {
            *why = dir + ": " + ec.message();
            return false;
        }
        return true;
    }
    if (!sfs::is_directory(dir, ec)) {
        *why = dir + " exists and is not a directory";
        return false;
    }
    if (sfs::directory_iterator(dir, ec) != sfs::directory_iterator()) {
        *why = dir + " is not empty; a demonstration register is made only in a new or empty directory";
        return false;
    }
    return true;
}

// Goes into a directory for the scope and back to where it was.
class DirScope {
public:
    // Remembers the current directory before moving; the destructor goes back only when the move
    // succeeded.
    explicit DirScope(const std::string& dir) {
        std::error_code ec;
        old_ = std::filesystem::current_path(ec);
        ok_ = ::chdir(dir.c_str()) == 0;
    }
    ~DirScope() {
        if (ok_) (void)::chdir(old_.c_str());
    }
    bool ok() const { return ok_; }

private:
    std::filesystem::path old_;
    bool ok_ = false;
};

}  // namespace

std::string utf8ToCp852(std::string_view utf8) { return CodePage::cp852().fromUtf8(utf8); }

Status makeDemoDirectory(const std::string& dir, const DemoOptions& opt, Ui& ui) {
    std::string why;
    if (!directoryUsable(dir, &why)) return Status::Invalid(why);
    // Held until the function returns, so every return path, including failures, goes back to the
    // starting directory.
    DirScope in(dir);
    if (!in.ok()) return Status::Io(dir + ": " + std::strerror(errno));
    std::error_code ec;
    const std::string here = std::filesystem::current_path(ec).string();

    const Date today = clock::today();
    // Other commands here pick station 1 rather than 11 when FIRMA.DBF exists.
    if (Status s = writeCompany(today); !s.ok()) return s;

    ProgramState state;
    WorkAreas areas;
    App app{state, areas, ui, nullptr, nullptr, here};
    state.INDEKSOWAC = true;
    if (Status s = fs::makeDir("ROB"); !s) return s;
    // Opened in the order ROK, ROK_P, then ST, the same order the start-up uses; each table and
    // its alias share the position i.
    const std::pair<int, const char*> tables[] = {
        {area::ROK, "st_ROK"}, {area::ROK_P, "st_ROK_p"}, {area::ST, "st"}};
    const char* aliases[] = {"rok", "rok_p", "st"};
    for (int i = 0; i < 3; ++i) {
        areas.select(tables[i].first);
        OpenContext ctx = openContext(app, tables[i].first);
        if (!OTWARCIEBAZY(ctx, tables[i].second, aliases[i]))
            return Status::Io(std::string(tables[i].second) + ".dbf could not be created or opened in " + dir);
    }

    EngineContext ectx = makeEngineContext(areas, here);
    const CodePage& cp = CodePage::cp852();
    // Increased by 37 before each use, so the catalogue's invoices are numbered 54, 91, 128 and so
    // on.
    int invoice = 17;
    for (const DemoAsset& d : kCatalogue) {
        NewAsset a;
        a.index = d.index;
        // Cut to 30 bytes after conversion; code page 852 uses one byte per character, so 30 bytes
        // are 30 letters.
        a.name = cp.fromUtf8(d.name).substr(0, 30);
        a.group = d.group;
        a.remark = cp.fromUtf8(d.remark);
        // With today 10 May 2024, yearsAgo 0, month 1 and day 20 give 20 Jan 2024, while month 11
        // of this year would become today.
        a.data = clampToToday(dateOf(today.y - d.yearsAgo, d.month, d.day), today);
        // The receipt date lies day % 5 days earlier, so day 28 gives three days before.
        a.dataPz = a.data.addDays(-(d.day % 5));
        a.invoice = invoiceNumber(invoice += 37, a.dataPz);
        a.price = Decimal::of(d.price);
        a.method = d.method;
        a.rate = Decimal::of(d.rate);
        a.taxRate = Decimal::of(d.taxRate ? d.taxRate : d.rate);
        a.taxBase = d.taxBase ? Decimal::of(d.taxBase) : a.price;
        if (d.liqYearsAgo >= 0) {
            // Liquidation falls on the 15th of liqMonth, is clamped to today, and is never earlier
            // than the acquisition date.
            Date liq = dateOf(today.y - d.liqYearsAgo, d.liqMonth, 15);
            a.liquidation = std::max(clampToToday(liq, today), a.data);
        }
        if (Status s = addAsset(ectx, areas, a, opt.computeYears); !s.ok()) return s;
    }

    // A fixed seed gives the same generated assets on every run.
    std::mt19937 rng(opt.seed);
    const int kinds = static_cast<int>(sizeof kKinds / sizeof kKinds[0]);
    for (int i = 0; i < opt.extraAssets; ++i) {
        int k = static_cast<int>(rng() % kinds);
        NewAsset a;
        char idx[16];
        // Indexes run G0000001, G0000002 and so on, apart from the catalogue's.
        std::snprintf(idx, sizeof idx, "G%07d", i + 1);
        a.index = idx;
        a.name = cp.fromUtf8(std::string(kKinds[k][1]) + " " + std::to_string(i + 1)).substr(0, 30);
        a.group = kKinds[k][0];
        // Acquisition lies 0 to 14 years back, in month 1..12 and on day 1..28, so dateOf never
        // has to shorten the day.
        int yearsAgo = static_cast<int>(rng() % 15);
        a.data = clampToToday(dateOf(today.y - yearsAgo, 1 + static_cast<int>(rng() % 12),
                                     1 + static_cast<int>(rng() % 28)),
                              today);
        a.dataPz = a.data;
        a.invoice = invoiceNumber(i + 1, a.data);
        // From 100000 cents (1000.00) up to 50099999 cents (500999.99).
        a.price = Decimal::fromCents(100000 + static_cast<long long>(rng() % 50000000));
        a.rate = Decimal::of(kKindRates[k]);
        a.taxRate = a.rate;
        a.taxBase = a.price;
        if (Status s = addAsset(ectx, areas, a, opt.computeYears); !s.ok()) return s;
    }
    // Reached only when every asset was added; failures return earlier.
    areas.closeAll();
    return Status::Ok();
}

}  // namespace st

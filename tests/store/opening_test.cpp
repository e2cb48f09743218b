/*
 * Checks how OTWARCIEBAZY opens a table: it creates missing tables and their index files, upgrades
 * an old layout only when the station has the table alone, checks or rebuilds indexes, and reports
 * a damaged table without replacing it. Each test runs in a DataDirTest data directory. The
 * fixture builds an OpenContext over its own WorkAreas and HookUi, and wraps the opening so that a
 * lone opening of the st area counts as one start-up recalculation. Assertions then read back
 * files, field lists, columns, index orders and the UI messages HookUi recorded. A second station
 * is played by an extra table handle, a UI hook or a forked process.
 */
#include "store/opening.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include "platform/fs.h"
#include "store/layouts.h"
#include "common/tables.h"

namespace st::testkit {
namespace {

// Holds the work areas and recorded UI that every opening in a test shares. The last* fields keep
// what openSt's context received, because that context is local to the call.
class OpeningTest : public DataDirTest {
protected:
    // Context for work area sss with no forced-upgrade code, indexing off and empty outputs.
    // Designated initializers must follow OpenContext's member order.
    OpenContext open(int sss) {
        return OpenContext{.areas = areas,
                           .ui = ui,
                           .sss = sss,
                           .www = {},
                           .indeksowac = false,
                           .amorPod = false,
                           .cbaza1 = {},
                           .cbaza2 = {}};
    }
    // The opening as the start-up calls it: the start-up pass (counted here)
    // follows a lone opening of `st`.
    OpenResult OTWARCIEBAZY(OpenContext& c, const std::string& name, const std::string& alias) {
        // Qualified call to the real opening, because this wrapper has the same name.
        OpenResult r = st::OTWARCIEBAZY(c, name, alias);
        // Counts only a successful, lone opening of area ST, which is when the start-up runs its
        // pass. So openings of other areas, and of a station that is not alone, leave initRokCalls
        // unchanged.
        if (r && c.sss == area::ST && r.alone) ++initRokCalls;
        return r;
    }
    // Opens `st`; the context's results land in lastSt.
    bool openSt() {
        OpenContext c = open(area::ST);
        bool ok = bool(OTWARCIEBAZY(c, "st", "st"));
        // The opening writes amorPod and the two index base names back into the context, so they
        // are copied before c goes out of scope.
        lastAmorPod = c.amorPod;
        lastCbaza1 = c.cbaza1;
        lastCbaza2 = c.cbaza2;
        return ok;
    }
    bool lastAmorPod = false;
    std::string lastCbaza1, lastCbaza2;
    HookUi ui;
    WorkAreas areas;
    int initRokCalls = 0;
};

// Modification time in nanoseconds, or -1 when stat fails. Tests compare it before and after to
// prove an index file was not rewritten.
long mtimeNs(const char* path) {
    struct stat sb;
    if (::stat(path, &sb) != 0) return -1;
    return sb.st_mtim.tv_sec * 1000000000L + sb.st_mtim.tv_nsec;
}

// In an empty directory, the three openings create st, st_rok and st_rok_p with their index files
// and leave no upgrade copies behind.
TEST_F(OpeningTest, CreatesMissingTablesAndOpensThemShared) {
    OpenContext rokCtx = open(area::ROK);
    ASSERT_TRUE(OTWARCIEBAZY(rokCtx, "st_ROK", "rok"));
    OpenContext rokPCtx = open(area::ROK_P);
    ASSERT_TRUE(OTWARCIEBAZY(rokPCtx, "st_ROK_p", "rok_p"));
    ASSERT_TRUE(openSt());
    // cbaza1 and cbaza2 come back as the base names of st's second and third index files.
    EXPECT_EQ(lastCbaza1, "st1");
    EXPECT_EQ(lastCbaza2, "st2");

    for (const char* f : {"st.dbf", "st_rok.dbf", "st_rok_p.dbf", "st.ntx", "st1.ntx", "st2.ntx", "st_rok.ntx",
                          "st_rok_p.ntx"})
        EXPECT_TRUE(fs::FILE_X(f)) << f;
    EXPECT_FALSE(fs::FILE_X("st_old.dbf"));
    EXPECT_FALSE(fs::FILE_X("xxx_.dbf"));

    Table* st = areas.at(area::ST);
    ASSERT_NE(st, nullptr);
    // After the start-up work the table is held shared, with three indexes and order 1 selected.
    EXPECT_FALSE(st->exclusive());
    EXPECT_EQ(areas.alias(area::ST), "st");
    EXPECT_EQ(st->indexCount(), 3);
    EXPECT_EQ(st->order(), 1);
    EXPECT_EQ(st->indexExpr(1), kKeyStByDate);
    EXPECT_EQ(st->indexExpr(2), kKeyStByIndex);
    EXPECT_EQ(st->indexExpr(3), kKeyStByGroup);
    EXPECT_EQ(areas.at(area::ROK)->indexExpr(1), kKeyYear);
    EXPECT_EQ(areas.at(area::ROK_P)->indexCount(), 1);
    EXPECT_EQ(areas.selected(), area::ST);
    // Of the three openings, only the st one is a lone opening of ST, so it is counted exactly
    // once.
    EXPECT_EQ(initRokCalls, 1);
    EXPECT_TRUE(ui.saw("standing:Otwieram plik st.dbf"));
    EXPECT_TRUE(ui.saw("standing:Indeksuje ST"));

    // Opening again while the area holds the table only resets the relation
    // and the position: no second recalculation.
    ui.said.clear();
    ASSERT_TRUE(st->go(1).ok());
    ASSERT_TRUE(openSt());
    EXPECT_EQ(initRokCalls, 1);
    // Not even the "Otwieram plik" note appears on the second call, so no file was opened again.
    EXPECT_TRUE(ui.said.empty());
}

TEST_F(OpeningTest, EqualDatesKeepPhysicalOrderInOrdersOneAndThree) {
    makeTable("st.dbf", stFieldsWithout({}),
              {{{"INDEKS", "D"}, {"DATA", "20200101"}, {"GRUPA", "2"}},
               {{"INDEKS", "C"}, {"DATA", "20200101"}, {"GRUPA", "1"}},
               {{"INDEKS", "B"}, {"DATA", "20200101"}, {"GRUPA", "2"}},
               {{"INDEKS", "A"}, {"DATA", "20200101"}, {"GRUPA", "1"}},
               {{"INDEKS", "E"}, {"GRUPA", "2"}}});
    ASSERT_TRUE(openSt());
    Table* st = areas.at(area::ST);
    // Sets the order, then walks from goTop to eof with skip(1), joining the trimmed INDEKS
    // values. A failed move ends the walk early, so the failure shows up as a short string.
    auto walk = [&](int order) {
        EXPECT_TRUE(st->setOrder(order).ok());

        std::string seen;
        for (Status m = st->goTop(); m.ok() && !st->eof(); m = st->skip(1)) seen += st->trimmed("INDEKS");
        return seen;
    };
    EXPECT_EQ(walk(1), "EDCBA");  // the undated one first, then record order
    EXPECT_EQ(walk(2), "ABCDE");
    // Group 1 holds C (record 2) and A (record 4). Group 2 holds E without a date, then D (record
    // 1) and B (record 3), which gives "CAEDB".
    EXPECT_EQ(walk(3), "CAEDB");  // group 1 by record, then group 2 undated first
}

// An empty name and a path in a missing directory both fail with the same usage alert, and neither
// counts a recalculation.
TEST_F(OpeningTest, NoNameOrUncreatableTableGivesTheAlert) {
    OpenContext c = open(area::ST);
    EXPECT_FALSE(OTWARCIEBAZY(c, "", "st"));
    EXPECT_TRUE(ui.saw("alert:Należy podać nazwę bazy danych !!!;;Wywołanie programu:  RW330 <NazwaBazy>"));
    ui.said.clear();
    // A table in a directory that does not exist cannot be created.
    EXPECT_FALSE(OTWARCIEBAZY(c, "brak/st", "st"));
    EXPECT_TRUE(ui.saw("alert:Należy podać nazwę bazy danych !!!;;Wywołanie programu:  RW330 <NazwaBazy>"));
    EXPECT_EQ(initRokCalls, 0);
}

// An st without DZIAL is upgraded. The old table is kept as st_old.dbf and xxx_.dbf, and the new
// one has the current fields in the current order. Records are copied field by field, and the new
// DZIAL stays blank.
TEST_F(OpeningTest, UpgradeOfStWithoutDzial) {
    makeTable("st.dbf", stFieldsWithout({"DZIAL"}),
              {{{"INDEKS", "A1"}, {"NAZWA", "Komputer"}, {"CENA", "3000.00"}, {"PODSTAWA", "3000.00"},
                {"METODA", "L"}, {"AMO", "30.00"}, {"DATA", "20200110"}},
               {{"INDEKS", "B2"}, {"NAZWA", "Biurko"}, {"CENA", "1234.56"}, {"PODSTAWA", "1000.00"},
                {"METODA", "D"}, {"DATA", "20190501"}},
               {{"INDEKS", "C3"}, {"NAZWA", "Auto"}, {"CENA", "99999.99"}, {"METODA", "L"}}});
    // A broken index file must not stop the opening, because the upgrade builds every index again.
    writeFile("st1.ntx", "stale and broken");  // every index is rebuilt
    ASSERT_TRUE(openSt());

    auto old = openTable("st_old.dbf");
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->hasField("DZIAL"));
    EXPECT_EQ(column(*old, "INDEKS"), (std::vector<std::string>{"A1", "B2", "C3"}));
    EXPECT_TRUE(fs::FILE_X("xxx_.dbf"));

    Table* st = areas.at(area::ST);
    ASSERT_NE(st, nullptr);
    std::vector<std::string> current;
    for (const FieldDef& f : stFieldsWithout({})) current.push_back(f.name);
    EXPECT_EQ(fieldNames(*st), current);
    EXPECT_EQ(st->recCount(), 3u);
    EXPECT_EQ(column(*st, "INDEKS"), (std::vector<std::string>{"A1", "B2", "C3"}));
    EXPECT_EQ(column(*st, "DZIAL"), (std::vector<std::string>{"", "", ""}));
    EXPECT_EQ(column(*st, "NAZWA"), (std::vector<std::string>{"Komputer", "Biurko", "Auto"}));
    EXPECT_EQ(column(*st, "CENA"), (std::vector<std::string>{"3000.00", "1234.56", "99999.99"}));
    EXPECT_EQ(column(*st, "PODSTAWA"), (std::vector<std::string>{"3000.00", "1000.00", ""}));  // not refilled
    EXPECT_EQ(column(*st, "DATA"), (std::vector<std::string>{"20200110", "20190501", ""}));

    // All three indexes rebuilt and in use.
    ASSERT_EQ(st->indexCount(), 3);
    // Order 2 is keyed on INDEKS, so seeking "B2" lands on record 2. Order 1 is by date and puts
    // C3, which has no date, first.
    ASSERT_TRUE(st->setOrder(2).ok());
    EXPECT_TRUE(st->seek("B2").found());
    EXPECT_EQ(st->recno(), 2u);
    ASSERT_TRUE(st->setOrder(1).ok());
    ASSERT_TRUE(st->goTop().ok());
    EXPECT_EQ(st->trimmed("INDEKS"), "C3");  // empty date first
    EXPECT_EQ(initRokCalls, 1);
}

// The marker file is written here with an upper-case name; the next test writes it in lower case,
// and both are found. Upgrading st to add WN_400_P sets amorPod. WN_400's old value moves to
// WN_400_P, or "400/01" if it was blank, and WN_400 becomes "400/02" everywhere. Blank WN_000
// becomes "010" and blank MA_000 becomes "071". For example, record A keeps "401-1" in WN_400_P
// and "072" in MA_000, and gets "010" in WN_000.
TEST_F(OpeningTest, UpgradeAddsTheTaxAccountWithStFk) {
    writeFile("ST_FK.TXT", "");
    makeTable("st.dbf", stFieldsWithout({"WN_400_P"}, true),
              {{{"INDEKS", "A"}, {"WN_400", "401-1"}, {"MA_000", "072"}},
               {{"INDEKS", "B"}, {"WN_000", "011"}},
               {{"INDEKS", "C"}, {"WN_400", "402"}}});
    ASSERT_TRUE(openSt());
    EXPECT_TRUE(lastAmorPod);
    EXPECT_FALSE(fs::FILE_X("st_old.dbf"));  // DZIAL and WN_000 were there: no safety copy
    Table* st = areas.at(area::ST);
    ASSERT_NE(st, nullptr);
    ASSERT_TRUE(st->hasField("WN_400_P"));
    EXPECT_EQ(column(*st, "WN_400"), (std::vector<std::string>{"400/02", "400/02", "400/02"}));
    EXPECT_EQ(column(*st, "WN_400_P"), (std::vector<std::string>{"401-1", "400/01", "402"}));
    EXPECT_EQ(column(*st, "WN_000"), (std::vector<std::string>{"010", "011", "010"}));
    EXPECT_EQ(column(*st, "MA_000"), (std::vector<std::string>{"072", "071", "071"}));
}

// The first opening, without the marker, adds no accounts and makes no upgrade copy. The second,
// with the marker, adds the account fields (36 fields in all) and keeps st_old.dbf, unlike an
// upgrade that only adds WN_400_P.
TEST_F(OpeningTest, StFkOnAnStWithoutAccountsAddsThemAndKeepsASafetyCopy) {
    makeTable("st.dbf", stFieldsWithout({}), {{{"INDEKS", "A"}}, {{"INDEKS", "B"}}});
    // Without the marker file nothing is due.
    ASSERT_TRUE(openSt());
    EXPECT_FALSE(areas.at(area::ST)->hasField("WN_000"));
    EXPECT_FALSE(fs::FILE_X("xxx_.dbf"));
    areas.closeAll();

    writeFile("st_fk.txt", "");
    ASSERT_TRUE(openSt());
    EXPECT_TRUE(lastAmorPod);
    EXPECT_TRUE(fs::FILE_X("st_old.dbf"));
    Table* st = areas.at(area::ST);
    EXPECT_EQ(st->fields().size(), 36u);
    EXPECT_EQ(column(*st, "WN_400_P"), (std::vector<std::string>{"400/01", "400/01"}));
    EXPECT_EQ(column(*st, "WN_400"), (std::vector<std::string>{"400/02", "400/02"}));
}

// When an st lacks PODSTAWA and MIE_UM, the upgrade copies CENA into PODSTAWA for every record.
TEST_F(OpeningTest, UpgradeFillsMethodAndBase) {
    makeTable("st.dbf", stFieldsWithout({"PODSTAWA", "MIE_UM"}),
              {{{"INDEKS", "A"}, {"CENA", "100.10"}, {"METODA_P", "D"}},
               {{"INDEKS", "B"}, {"CENA", "2500.00"}, {"METODA", "D"}},
               {{"INDEKS", "C"}, {"CENA", "0.01"}}});
    ASSERT_TRUE(openSt());
    Table* st = areas.at(area::ST);
    EXPECT_EQ(column(*st, "PODSTAWA"), (std::vector<std::string>{"100.10", "2500.00", "0.01"}));
    // METODA: the first record's is blank, so every blank one becomes "L".
    EXPECT_EQ(column(*st, "METODA"), (std::vector<std::string>{"L", "D", "L"}));
    // METODA_P: the first record's is set, so blanks stay blank.
    EXPECT_EQ(column(*st, "METODA_P"), (std::vector<std::string>{"D", "", ""}));
    // This upgrade keeps xxx_.dbf but makes no st_old.dbf.
    EXPECT_FALSE(fs::FILE_X("st_old.dbf"));
    EXPECT_TRUE(fs::FILE_X("xxx_.dbf"));
}

// Each case builds t.dbf with one record and opens it in area sss. An xxx_.dbf afterwards shows an
// upgrade ran. www "3" forces one on a current table. A missing WI_ZW2 upgrades the book-year
// table but not the tax-year one, yet a 5-wide AMO upgrades the tax-year table. A missing WN_400_P
// without the marker file upgrades nothing.
TEST_F(OpeningTest, WhichTablesAreUpgraded) {
    struct Case {
        const char* what;
        int sss;
        std::vector<FieldDef> fields;
        std::string www;
        bool upgraded;
    };
    std::vector<FieldDef> narrowValue = stFieldsWithout({});
    for (FieldDef& f : narrowValue)
        if (f.name == "WARTOSC_IN") f.width = 10;
    std::vector<FieldDef> narrowRate = yearFieldsWithout({});
    for (FieldDef& f : narrowRate)
        if (f.name == "AMO") f.width = 5;
    std::vector<Case> cases = {
        {"current st", area::ST, stFieldsWithout({}), "", false},
        {"current st, forced", area::ST, stFieldsWithout({}), "3", true},
        {"st without DATA_OD", area::ST, stFieldsWithout({"DATA_OD"}), "", true},
        {"st without PODSTAWA_P", area::ST, stFieldsWithout({"PODSTAWA_P"}), "", true},
        {"st with WARTOSC_IN 10 wide", area::ST, narrowValue, "", true},
        {"st without WN_400_P, no marker", area::ST, stFieldsWithout({"WN_400_P"}, true), "", false},
        {"book year without WI_ZW2", area::ROK, yearFieldsWithout({"WI_ZW2"}), "", true},
        {"tax year without WI_ZW2", area::ROK_P, yearFieldsWithout({"WI_ZW2"}), "", false},
        {"tax year with AMO 5 wide", area::ROK_P, narrowRate, "", true},
        {"current book year", area::ROK, yearFieldsWithout({}), "", false},
        {"current tax year, forced", area::ROK_P, yearFieldsWithout({}), "3", true},
    };
    for (const Case& c : cases) {
        areas.closeAll();
        // Removes the previous case's files and ignores any that are absent, so each xxx_.dbf
        // check sees only its own opening.
        for (const char* f : {"t.dbf", "xxx_.dbf", "st_old.dbf", "t.ntx", "t1.ntx", "t2.ntx"}) std::filesystem::remove(f);
        makeTable("t.dbf", c.fields, {{{"INDEKS", "X1"}}});
        OpenContext ctx = open(c.sss);
        ctx.www = c.www;
        ASSERT_TRUE(OTWARCIEBAZY(ctx, "t", "t")) << c.what;
        EXPECT_EQ(fs::FILE_X("xxx_.dbf"), c.upgraded) << c.what;
        Table* t = areas.at(c.sss);
        ASSERT_NE(t, nullptr) << c.what;
        EXPECT_EQ(column(*t, "INDEKS"), std::vector<std::string>{"X1"}) << c.what;
        // Every upgraded table gets a 6-wide AMO. st also gets a 12-wide WARTOSC_IN, and a year
        // table gets WI_ZW2.
        if (c.upgraded) {
            EXPECT_EQ(t->field("AMO")->width, 6) << c.what;
            if (c.sss == area::ST) {
                EXPECT_EQ(t->field("WARTOSC_IN")->width, 12) << c.what;
            } else {
                EXPECT_TRUE(t->hasField("WI_ZW2")) << c.what;
            }
        }
    }
}

// The first lone opening builds the three indexes. Later openings are compared against those
// files.
TEST_F(OpeningTest, ALoneOpeningKeepsIntactIndexesAndRebuildsStaleOnes) {
    makeTable("st.dbf", stFieldsWithout({}),
              {{{"INDEKS", "B"}, {"DATA", "20200101"}}, {{"INDEKS", "A"}, {"DATA", "20190101"}}});
    ASSERT_TRUE(openSt());
    areas.closeAll();
    // A file built anew is written beside and renamed over the old one.
    auto inode = [](const char* path) {
        struct stat sb;
        return ::stat(path, &sb) == 0 ? long(sb.st_ino) : -1L;
    };
    const char* files[] = {"st.ntx", "st1.ntx", "st2.ntx"};
    std::vector<long> before;
    std::vector<std::string> bytes;
    for (const char* f : files) {
        before.push_back(inode(f));
        bytes.push_back(readFile(f));
    }

    // Alone again, nothing changed: the files are checked and kept.
    ui.said.clear();
    {
        OpenContext c = open(area::ST);
        const OpenResult r = OTWARCIEBAZY(c, "st", "st");
        ASSERT_TRUE(r);
        EXPECT_TRUE(r.indexesChecked);
    }
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(inode(files[i]), before[i]) << files[i];
        EXPECT_EQ(readFile(files[i]), bytes[i]) << files[i];
    }
    EXPECT_TRUE(ui.saw("standing:Indeksuje ST"));  // the note of a lone start, checked or built
    EXPECT_EQ(areas.at(area::ST)->indexCount(), 3);
    // Two lone openings of st so far, so two recalculations.
    EXPECT_EQ(initRokCalls, 2);
    areas.closeAll();

    // A key changed behind the indexes' back (another program with the
    // table open without them): all three are built anew, and right.
    {
        // A bare exclusive open changes record 2's key from A to C without updating the indexes,
        // leaving them stale.
        auto t = openTable("st.dbf", OpenMode::Exclusive);
        ASSERT_TRUE(t);
        ASSERT_TRUE(t->go(2).ok());
        ASSERT_TRUE(t->put("INDEKS", "C").ok());
    }
    {
        OpenContext c = open(area::ST);
        const OpenResult r = OTWARCIEBAZY(c, "st", "st");
        ASSERT_TRUE(r);
        EXPECT_TRUE(r.indexesChecked);  // built anew
    }
    EXPECT_TRUE(ui.saw("standing:Indeksuje ST"));
    EXPECT_EQ(ui.alerts(), "");
    // st1.ntx was replaced, which shows the rebuild wrote a new file rather than patching the old
    // one.
    EXPECT_NE(inode("st1.ntx"), before[1]);
    Table* st = areas.at(area::ST);
    ASSERT_EQ(st->indexCount(), 3);
    ASSERT_TRUE(st->setOrder(2).ok());
    EXPECT_TRUE(st->seek("C").found());
    EXPECT_EQ(st->recno(), 2u);
    // No record has key A any more, so the rebuilt index no longer holds it.
    EXPECT_TRUE(st->seek("A").notFound());
    for (int n = 1; n <= 3; ++n) EXPECT_TRUE(st->checkIndexKeys(n).ok()) << n;

    // Not alone: nothing is checked.
    areas.closeAll();
    // A shared handle held open here keeps the next opening from being alone.
    auto other = openTable("st.dbf", OpenMode::Shared);
    OpenContext c = open(area::ST);
    const OpenResult r = OTWARCIEBAZY(c, "st", "st");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r.alone);
    EXPECT_FALSE(r.indexesChecked);
}

TEST_F(OpeningTest, SecondStationGetsNoUpgradeNoIndexingNoRecalculation) {
    // First station: builds the current indexes.
    makeTable("st.dbf", stFieldsWithout({}), {{{"INDEKS", "A"}}, {{"INDEKS", "B"}}});
    ASSERT_TRUE(openSt());
    areas.closeAll();
    // Now the layout is old (as if an older program had replaced it) and a
    // station is working in it.
    std::filesystem::remove("st.dbf");
    makeTable("st.dbf", stFieldsWithout({"DZIAL"}), {{{"INDEKS", "A"}}, {{"INDEKS", "B"}}});
    auto other = openTable("st.dbf", OpenMode::Shared);
    ASSERT_TRUE(other);
    // Taken before the opening, to show afterwards that st.ntx was not rewritten.
    long ntxBefore = mtimeNs("st.ntx");
    initRokCalls = 0;
    ui.said.clear();

    ASSERT_TRUE(openSt());
    Table* st = areas.at(area::ST);
    ASSERT_NE(st, nullptr);
    EXPECT_FALSE(st->exclusive());
    EXPECT_FALSE(st->hasField("DZIAL"));       // no upgrade
    EXPECT_FALSE(fs::FILE_X("xxx_.dbf"));
    EXPECT_FALSE(fs::FILE_X("st_old.dbf"));
    EXPECT_EQ(mtimeNs("st.ntx"), ntxBefore);   // no re-indexing
    EXPECT_FALSE(ui.saw("standing:Indeksuje ST"));
    EXPECT_EQ(st->indexCount(), 3);            // the existing files are used
    EXPECT_EQ(initRokCalls, 0);                // no recalculation
    EXPECT_TRUE(ui.saw("standing:Otwieram plik st.dbf"));  // the one exclusive try
    // The single exclusive try that fails records exactly one pause before the shared open.
    EXPECT_EQ(ui.pauses, 1);
}

// The first opening upgrades st_rok and keeps it open shared. A forked child then opens it as a
// second station. The child reports on one pipe and waits on the other, so it holds the table open
// while the parent tries again.
TEST_F(OpeningTest, SecondStationInAnotherProcess) {
    makeTable("st_rok.dbf", yearFieldsWithout({"WI_ZW2"}), {{{"INDEKS", "A"}}});
    OpenContext first = open(area::ROK);
    ASSERT_TRUE(OTWARCIEBAZY(first, "st_ROK", "rok"));  // upgrades, then holds it shared
    ASSERT_TRUE(areas.at(area::ROK)->hasField("WI_ZW2"));
    // Removed so that a later xxx_.dbf could only come from a new upgrade.
    std::filesystem::remove("xxx_.dbf");
    long ntxBefore = mtimeNs("st_rok.ntx");

    int toChild[2], fromChild[2];
    ASSERT_EQ(::pipe(toChild), 0);
    ASSERT_EQ(::pipe(fromChild), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // The other station: opens the same table and reports what it got.
        HookUi childUi;
        WorkAreas childAreas;
        OpenContext c{.areas = childAreas, .ui = childUi, .sss = area::ROK, .www = "3",  // "3" would force an upgrade if it were alone
                      .indeksowac = true, .amorPod = false, .cbaza1 = {}, .cbaza2 = {}};
        bool ok = bool(OTWARCIEBAZY(c, "st_ROK", "rok"));
        Table* t = childAreas.at(area::ROK);
        // 'Y' only when the child opened shared, with the one year index, and made no upgrade copy
        // despite www "3".
        char report = ok && t && !t->exclusive() && t->indexCount() == 1 && !fs::FILE_X("xxx_.dbf") ? 'Y' : 'N';
        (void)!::write(fromChild[1], &report, 1);
        char done;
        (void)!::read(toChild[0], &done, 1);
        ::_exit(0);
    }
    char report = 0;
    ASSERT_EQ(::read(fromChild[0], &report, 1), 1);
    EXPECT_EQ(report, 'Y');
    EXPECT_EQ(mtimeNs("st_rok.ntx"), ntxBefore);
    // While the other station has it open, this one cannot take it alone.
    areas.closeAll();
    OpenContext again = open(area::ROK);
    again.www = "3";
    // With the child still holding the table, even www "3" gives no upgrade.
    ASSERT_TRUE(OTWARCIEBAZY(again, "st_ROK", "rok"));
    EXPECT_FALSE(fs::FILE_X("xxx_.dbf"));
    (void)!::write(toChild[1], "x", 1);
    // Once the child is released, waitpid reaps it and confirms it ended normally.
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status));
}

TEST_F(OpeningTest, UpgradeWhoseReopeningAnotherStationTakesKeepsTheNewTable) {
    makeTable("st.dbf", stFieldsWithout({"DZIAL"}), {{{"INDEKS", "A"}, {"CENA", "10.00"}}, {{"INDEKS", "B"}}});
    std::unique_ptr<Table> intruder;
    // Counts "Otwieram plik st.dbf" notes. The intruder opened at the second note stays open for
    // the rest of the opening.
    int notes = 0;
    ui.onStanding = [&](const std::string& text) {
        // The second "Otwieram plik" is the reopening of the new table: another
        // station gets in first.
        if (text == "Otwieram plik st.dbf" && ++notes == 2) intruder = openTable("st.dbf", OpenMode::Shared);
    };
    ASSERT_TRUE(openSt());
    ASSERT_TRUE(intruder);
    // The new table was complete before it took the old one's name: it stays,
    // and this station, no longer alone, neither indexes nor recalculates.
    Table* st = areas.at(area::ST);
    ASSERT_NE(st, nullptr);
    EXPECT_TRUE(st->hasField("DZIAL"));
    EXPECT_EQ(column(*st, "INDEKS"), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(column(*st, "CENA"), (std::vector<std::string>{"10.00", ""}));
    // The upgrade had already put the new table in place before the intruder arrived, so xxx_.dbf
    // is its copy of the old table.
    EXPECT_TRUE(fs::FILE_X("xxx_.dbf"));  // the table as it was
    EXPECT_FALSE(fs::FILE_X("st.upg"));
    // The opening ended up not alone, so the wrapper counted no recalculation.
    EXPECT_EQ(initRokCalls, 0);
}

TEST_F(OpeningTest, DamagedTableIsReportedAndLeftAlone) {
    // Bytes that cannot be read as a table, used for both the st and the year-table cases.
    const std::string junk = std::string("\x03\x7e\x01\x01", 4) + std::string(40, '\xff');
    writeFile("st.dbf", junk);
    EXPECT_FALSE(openSt());
    EXPECT_NE(ui.alerts().find("st.dbf"), std::string::npos) << ui.alerts();
    // The alert names the damaged file. It is not the usage alert given for a missing name.
    EXPECT_EQ(ui.count("alert:Należy"), 0);
    EXPECT_EQ(readFile("st.dbf"), junk);  // never replaced by an empty table
    EXPECT_EQ(initRokCalls, 0);
    // A failed opening leaves nothing open in the area.
    EXPECT_EQ(areas.at(area::ST), nullptr);

    // A damaged year table likewise.
    ui.said.clear();
    OpenContext c = open(area::ROK);
    writeFile("st_rok.dbf", junk);
    EXPECT_FALSE(OTWARCIEBAZY(c, "st_ROK", "rok"));
    EXPECT_NE(ui.alerts().find("st_rok.dbf"), std::string::npos);
    EXPECT_EQ(readFile("st_rok.dbf"), junk);
}

TEST_F(OpeningTest, DamagedIndexOnASharedOpenIsLeftOutAndReported) {
    makeTable("st.dbf", stFieldsWithout({}), {{{"INDEKS", "A"}}, {{"INDEKS", "B"}}});
    ASSERT_TRUE(openSt());
    areas.closeAll();
    writeFile("st1.ntx", std::string(2048, '\xee'));
    // The shared holder keeps this opening from being alone, so the damaged index is left out
    // rather than rebuilt.
    auto other = openTable("st.dbf", OpenMode::Shared);
    ASSERT_TRUE(openSt());
    Table* st = areas.at(area::ST);
    ASSERT_NE(st, nullptr);
    EXPECT_EQ(st->indexCount(), 1);  // st.ntx only: the orders after the damaged one would be misnumbered
    EXPECT_EQ(st->order(), 1);
    EXPECT_NE(ui.alerts().find("Uszkodzony plik indeksu st1.ntx"), std::string::npos) << ui.alerts();
    EXPECT_EQ(column(*st, "INDEKS"), (std::vector<std::string>{"A", "B"}));

    // The next station alone rebuilds it.
    areas.closeAll();
    // Releasing the holder lets the next opening be alone, and it rebuilds all three indexes
    // without an alert.
    other.reset();
    ui.said.clear();
    ASSERT_TRUE(openSt());
    EXPECT_EQ(areas.at(area::ST)->indexCount(), 3);
    EXPECT_EQ(ui.alerts(), "");
}

// Called directly on a table already open exclusively in the selected area, INDEKSOWANIE rebuilds
// a damaged st2.ntx and names it in an alert.
TEST_F(OpeningTest, IndexingRebuildsADamagedIndexOnlyWhenAlone) {
    makeTable("st.dbf", stFieldsWithout({}), {{{"INDEKS", "B"}}, {{"INDEKS", "A"}}});
    ASSERT_TRUE(openSt());
    areas.closeAll();
    writeFile("st2.ntx", "garbage");

    areas.select(area::ST);
    // INDEKSOWANIE works on the table already in the selected area, so the exclusive open must
    // come first.
    ASSERT_TRUE(areas.open("st.dbf", "st", OpenMode::Exclusive).ok());
    OpenContext c = open(area::ST);
    EXPECT_TRUE(INDEKSOWANIE(c, "st"));
    Table* st = areas.at(area::ST);
    EXPECT_EQ(st->indexCount(), 3);
    EXPECT_NE(ui.alerts().find("st2.ntx"), std::string::npos) << ui.alerts();
    ASSERT_TRUE(st->setOrder(2).ok());
    ASSERT_TRUE(st->goTop().ok());
    // Order 2 is keyed on INDEKS and puts A first, although A is record 2.
    EXPECT_EQ(st->trimmed("INDEKS"), "A");
    EXPECT_EQ(readFile("st.dbf").size() > 0, true);
    // Reading the column in record order shows the rebuild changed only the indexes, not the
    // records.
    EXPECT_EQ(column(*st, "INDEKS"), (std::vector<std::string>{"B", "A"}));  // records untouched
}

}  // namespace
}  // namespace st::testkit

// The report menu on a headless screen: both layouts, the runs of a choice
// and what each run wrote, the forms' checks, Esc, the account filter, the
// page settings and what stands restored afterwards.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/headless_terminal.h"
#include "platform/terminal.h"
#include "report_fixture.h"
#include "reports/pages.h"
#include "reports/ui/pages_bar.h"
#include "reports/ui/report_menu.h"
#include "text/codepage.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "store/netuse.h"

namespace st::reporttest {
namespace {

// This fixture runs the report menu on a headless terminal with a code page 852 screen. Keys are
// fed in advance, and each print job is kept instead of being previewed.
class Menu : public ReportRegister {
protected:
    void SetUp() override {
        ReportRegister::SetUp();
        // The lock-wait sleep is replaced with a no-op so lock retries do not slow the tests.
        setLockSleep([](int) {});
        // ST_TODAY fixes "today" at 20.07.2024, which the menu's own parameters print as the date.
        scr = std::make_unique<Screen>(term, CodePage::cp852());
        ::setenv("ST_TODAY", "2024-07-20", 1);
    }
    void TearDown() override {
        ::unsetenv("ST_TODAY");
        // The screen app is dropped first, before the base fixture tears down the register it was
        // built on.
        screenApp.reset();
        setLockSleep({});
        ReportRegister::TearDown();
    }

    App& withScreen() {
        // The app is built once and reused, so state left by one menu call is seen by the next.
        if (!screenApp) screenApp = std::make_unique<App>(App{state, areas, said, scr.get(), &scr->keyboard(), dir()});
        return *screenApp;
    }

    // Runs the menu with the keys typed one after the other; every run of a
    // statement is kept with the procedure's name.
    void menu(std::initializer_list<int> keys) {
        // The keys are queued before the menu starts, and the menu reads them as if typed.
        term.feedTyped(keys);
        ReportMenuDeps deps;
        // Each job is written into memory and kept under the statement's name, in run order.
        deps.preview = [this](const std::string& name, const PrintJob& job) {
            MemorySink sink;
            job(sink);
            runs.emplace_back(name, sink.bytes);
        };
        DRUK_MENU(withScreen(), deps);
    }

    HeadlessTerminal term;
    std::unique_ptr<Screen> scr;
    RecordingUi said;
    std::unique_ptr<App> screenApp;
    std::vector<std::pair<std::string, std::string>> runs;
};

using namespace key;

// The menu's screen, taken by a hot key while it waits.
TEST_F(Menu, BothLayouts) {
    // The accounts flag changes the layout. The items start on row 2 instead of row 8, the frame
    // corner moves to row 1 instead of row 6, and the author line appears only without accounts.
    for (bool accounts : {false, true}) {
        fresh();
        buildMain(accounts);
        const int first = accounts ? 2 : 8;
        std::string item1, item6, corner, author;
        // The hot key reads the screen while the menu waits for a key. It is not taken as a
        // choice, so the following Esc leaves with nothing run.
        scr->keyboard().setHotKey(F12, [&] {
            item1 = scr->text(first, 12, 57);
            item6 = scr->text(first + 5, 12, 57);
            corner = scr->text(accounts ? 1 : 6, 11, 2);
            author = scr->text(15, 12, 57);
        });
        menu({F12, Esc});
        // The hot key is cleared so the lambda does not outlive the locals it captures.
        scr->keyboard().setHotKey(F12, nullptr);
        EXPECT_EQ(item1, " 1. Tabela amortyzacyjna srodkow trwalych za rok   [ROK] ");
        EXPECT_EQ(item6, " 6. --||--   --||--   --||--   --||--  (2) [miesiac.ROK] ");
        EXPECT_EQ(corner, "╔═");
        EXPECT_EQ(author.find("ST-SOFT Rejestry") != std::string::npos, !accounts) << "the author line";
        EXPECT_TRUE(runs.empty());
    }
}

TEST_F(Menu, ChoiceThreeRunsTheGroupSummaryThenTheFullRun) {
    buildMain();
    gotoAsset("M4");
    areas.select(area::ROK);
    // The whole screen, the selected area and the record are captured to check that the menu
    // restores them.
    const Region before = scr->saveAll();
    // Statement 3; month 05; Enter through the form; the page-settings bar.
    menu({Down, Down, Enter, CtrlY, ch('0'), ch('5'), Enter, Enter, Enter, Enter, Enter, Enter, Enter, Enter});
    // Choice 3 gives two jobs: the group summary first, then the full statement without the
    // summary heading.
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, "STAN_UMORZEN");
    EXPECT_NE(runs[0].second.find("\r\nZESTAWIENIE ZBIORCZE\r\n"), std::string::npos);
    EXPECT_EQ(runs[1].second.find("ZESTAWIENIE ZBIORCZE"), std::string::npos);
    EXPECT_NE(runs[1].second.find("STAN UMORZEN  05.2024"), std::string::npos);
    // The date is ST_TODAY's 20.07.2024, not the 15.01.2025 used by the fixture's own parameters.
    EXPECT_NE(runs[1].second.find("DATA 20.07.2024"), std::string::npos) << "printed today by default";
    // Everything stands as before.
    EXPECT_EQ(scr->saveAll().cells, before.cells);
    EXPECT_FALSE(scr->cursorShown());
    EXPECT_EQ(areas.selected(), area::ROK);
    EXPECT_EQ(st->trimmed("INDEKS"), "M4");
    // The pages table is closed again after the statement.
    EXPECT_EQ(areas.at(area::STRONY), nullptr) << "strony is closed after the statement";
}

TEST_F(Menu, EscInTheParameterFormPrintsNothing) {
    buildMain();
    const Region before = scr->saveAll();
    // Esc in the parameter form leaves the menu without a job, and the screen is restored. A
    // second call with Esc at the menu itself also runs nothing.
    menu({Enter, Enter, Esc});
    EXPECT_TRUE(runs.empty());
    EXPECT_EQ(scr->saveAll().cells, before.cells);
    menu({Esc});
    EXPECT_TRUE(runs.empty());
}

TEST_F(Menu, MonthOutsideOneToTwelveIsRefused) {
    buildMain();
    // 13 and 00 keep the cursor in the field; 12 is taken.
    menu({Down, Down, Down, Down, Enter, CtrlY, ch('1'), ch('3'), Enter, CtrlY, ch('0'), ch('0'), Enter, CtrlY,
          ch('1'), ch('2'), Enter, Enter, Enter, Enter, Enter, Enter, Enter, Enter});
    ASSERT_EQ(runs.size(), 2u);
    // Only the accepted month 12 reaches the statement; the refused 13 and 00 leave no trace in
    // either job.
    EXPECT_NE(runs[1].second.find("NA KONIEC 12.2024     (1)"), std::string::npos);
}

TEST_F(Menu, AccountFilterFormAndItsCopies) {
    buildMain(/*accounts=*/true);
    gotoAsset("B1");
    ASSERT_TRUE(st->lockRecord());
    ASSERT_TRUE(st->put("WN_000", "011-1").ok());
    ASSERT_TRUE(st->unlock().ok());
    // Statement 5: the filter form first (011 in the first field, PgDn ends
    // it), then the parameter form with month 12, then the bar.
    menu({Down, Down, Down, Down, Enter, ch('0'), ch('1'), ch('1'), PgDn, CtrlY, ch('1'), ch('2'), Enter, Enter,
          Enter, Enter, Enter, Enter, Enter, Enter});
    ASSERT_EQ(runs.size(), 2u);
    // The full run prints the filter block with the typed account padded to 16. B1 (WN_000
    // "011-1") is listed; G40 is not.
    EXPECT_NE(runs[1].second.find("\r\nFILTR:\r\n======\r\n   Srodki Trw.: 011             \r\n"), std::string::npos);
    EXPECT_NE(runs[1].second.find(" B1 "), std::string::npos);
    EXPECT_EQ(runs[1].second.find(" G40 "), std::string::npos);
    // The filter outlives the menu call.
    EXPECT_EQ(state.asset.M_WN_000, "011             ");
    EXPECT_EQ(state.accountCopies.LM_WN_000, "011             ");
}

TEST_F(Menu, InventoryBookEndsWithItsMessage) {
    buildMain();
    // Statement 7: month 03, "U" in the field under MIE_UM, the bar.
    menu({Down, Down, Down, Down, Down, Down, Enter, CtrlY, ch('0'), ch('3'), Enter, Enter, Enter, Enter, Enter,
          Enter, ch('u'), Enter, Enter, Enter});
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, "KSIEGAINWENTARZOWA");
    EXPECT_NE(runs[1].second.find("umorzonych przed koncem 03.2024"), std::string::npos);
    EXPECT_TRUE(exists("ksiega.dbf"));
    // The book also writes ksiega.dbf and reports it with a standing message.
    EXPECT_TRUE(said.saw("standing:Powstal dla EXCELA plik ksiega.dbf"));
    // The lowercase "u" typed in the form is stored uppercased.
    EXPECT_EQ(state.TYLKO_AU, "U");
}

TEST_F(Menu, HistoryOfTheHighlightedAssetOrNieMa) {
    buildMain();
    gotoAsset("M4");
    // Statement 4 starts on the highlighted asset: Enter through the form.
    menu({Down, Down, Down, Enter, Enter, Enter, Enter, Enter, Enter, Enter, Enter});
    // The history gives a single job with no group summary. Without a typed month, it runs to
    // 12.2024.
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, "HISTORIA_AMO");
    EXPECT_NE(runs[0].second.find("     Indeks        : M4      \r\n     Nazwa         : SPREZARKA"), std::string::npos);
    EXPECT_NE(runs[0].second.find("do 12.2024"), std::string::npos);
    // The history leaves the highlighted record where it was.
    EXPECT_EQ(st->trimmed("INDEKS"), "M4");
    // An index that is not in the register.
    runs.clear();
    menu({Down, Down, Down, Enter, Enter, Enter, CtrlY, ch('Z'), ch('Z'), Enter, Enter, Enter, Enter, Enter});
    EXPECT_TRUE(runs.empty());
    // An unknown index runs nothing and gives a brief message with the index padded to eight.
    EXPECT_TRUE(said.saw("brief:Nie ma ZZ      "));
}

TEST_F(Menu, TheBarStoresLinesPerPage) {
    buildMain();
    // After the form, the bar's field takes 66. This one statement gives a single job.
    menu({Enter, Enter, Enter, Enter, Enter, Enter, Enter, CtrlY, ch('6'), ch('6'), Enter});
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, "TABELA_AMO");
    std::unique_ptr<Table> t;
    // The bar's setting is read back from strony.dbf through a separate handle.
    ASSERT_TRUE(Table::open("strony.dbf", OpenMode::Shared, &t).ok());
    ASSERT_TRUE(t->goTop().ok());
    EXPECT_EQ(t->trimmed("DRUKARKA"), "PACKARD");
    EXPECT_EQ(t->trimmed("PROCEDURA"), "TABELA AMORTYZACYJNA");
    EXPECT_EQ(t->trimmed("PROGRAM"), "ST");
    // The record keeps the printer, the procedure's name, the program and the 66 lines typed in
    // the bar.
    EXPECT_EQ(t->num("WIERSZY"), Decimal::fromInt(66));
}

// Page settings without the screen.
class Pages : public ReportRegister {
protected:
    void SetUp() override {
        ReportRegister::SetUp();
        setLockSleep([](int) {});
    }
    void TearDown() override {
        setLockSleep({});
        ReportRegister::TearDown();
    }
    // This app has no screen or keyboard; its messages go to the recording UI.
    App& recordingApp() {
        if (!a) a = std::make_unique<App>(App{state, areas, said, nullptr, nullptr, dir()});
        return *a;
    }
    RecordingUi said;
    std::unique_ptr<App> a;
};

TEST_F(Pages, TemplateTakenOverElseAppended) {
    buildMain();
    makeTable("strony.dbf", enginetest::fieldsOf(pagesDescriptor()),
              {{{"PROCEDURA", "STAN UMORZEN"}, {"WIERSZY", "72"}}});
    // The state's printer name is ten wide, but the stored field is eight, so it comes back cut to
    // "EPSON   ".
    state.M_DRUKARKA = "EPSON     ";
    ASSERT_TRUE(reports::openPagesRecord(recordingApp(), "STAN UMORZEN"));
    EXPECT_EQ(reports::pagesLines(recordingApp()), 72);
    // Storing 0 is accepted and stored like any other count.
    EXPECT_TRUE(reports::storePagesLines(recordingApp(), 0));
    // The record for "STAN UMORZEN" is reused and filled with the printer name. "Wartosc ST" has
    // no record, so a second one is appended, giving two in all.
    ASSERT_TRUE(reports::openPagesRecord(recordingApp(), "Wartosc ST"));
    reports::closePages(recordingApp());
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open("strony.dbf", OpenMode::Shared, &t).ok());
    ASSERT_EQ(t->recCount(), 2u);
    ASSERT_TRUE(t->go(1).ok());
    EXPECT_EQ(t->str("DRUKARKA"), "EPSON   ");
    EXPECT_EQ(t->num("WIERSZY"), Decimal()) << "0 is stored like any other value";
    ASSERT_TRUE(t->go(2).ok());
    EXPECT_EQ(t->trimmed("PROCEDURA"), "Wartosc ST");
}

TEST_F(Pages, OldLayoutConvertedRecordsKept) {
    buildMain();
    // This is the older layout, with a 20-wide PROCEDURA and no NODB field.
    makeTable("strony.dbf",
              {{"DRUKARKA", 'C', 8, 0}, {"PROCEDURA", 'C', 20, 0}, {"WIERSZY", 'N', 3, 0}},
              {{{"DRUKARKA", "OKI"}, {"PROCEDURA", "TABELA AMORTYZACYJN"}, {"WIERSZY", "60"}}});
    ASSERT_TRUE(reports::openPagesRecord(recordingApp(), "STAN UMORZEN"));
    reports::closePages(recordingApp());
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open("strony.dbf", OpenMode::Shared, &t).ok());
    EXPECT_TRUE(t->hasField("NODB"));
    // Opening converts the table to the current layout, adding NODB and widening PROCEDURA to 30,
    // and keeps the existing record.
    EXPECT_EQ(t->field("PROCEDURA")->width, 30);
    ASSERT_TRUE(t->go(1).ok());
    EXPECT_EQ(t->trimmed("DRUKARKA"), "OKI");
    EXPECT_EQ(t->num("WIERSZY"), Decimal::fromInt(60));
    // No work file named xxx.dbf is left after the conversion.
    EXPECT_FALSE(exists("xxx.dbf"));
}

TEST_F(Pages, TableHeldElsewhereGivesTheMessageOnly) {
    buildMain();
    makeTable("strony.dbf", enginetest::fieldsOf(pagesDescriptor()), {});
    std::unique_ptr<Table> other;
    // Another handle holds the table exclusively, so the pages record cannot be opened.
    ASSERT_TRUE(Table::open("strony.dbf", OpenMode::Exclusive, &other).ok());
    EXPECT_FALSE(reports::openPagesRecord(recordingApp(), "STAN UMORZEN"));
    EXPECT_EQ(areas.at(area::STRONY), nullptr);
    // STRONY_ST still returns true when strony.dbf cannot be opened; the failure shows only as the
    // brief message.
    EXPECT_TRUE(STRONY_ST(recordingApp(), "STAN UMORZEN"));
    EXPECT_TRUE(said.saw("brief:Problem z strony.dbf"));
}

}  // namespace
}  // namespace st::reporttest

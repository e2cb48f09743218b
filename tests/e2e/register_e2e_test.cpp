// The register as a user meets it: the real binary in tmux.
#include <memory>

#include "e2e_fixture.h"
#include "store/table.h"

namespace st::e2e {
namespace {

TEST_F(E2eTest, EmptyDirectoryStartsTheRegisterAndF10EndsWithTheArchive) {
    sfs::path dir = newDir("empty");
    start("a", dir);
    ASSERT_TRUE(ready("a"));
    for (const char* f : {"st.dbf", "st.ntx", "st1.ntx", "st2.ntx", "st_rok.dbf", "st_rok.ntx", "st_rok_p.dbf",
                          "st_rok_p.ntx", "rob"})
        EXPECT_TRUE(sfs::exists(dir / f)) << f;
    EXPECT_EQ(line("a", 15).substr(0, 24), "INDEKS   DATA       NAZW");
    EXPECT_NE(line("a", 16).find("┬"), std::string::npos);
    EXPECT_EQ(line("a", 24), "            1) Data_zakupu      F5-Przyjecie  F8-Likwidacja  F9-Druk  F10-Koniec");
    // Esc cycles the views: seven-year view, asset card, year card.
    keys("a", {"Escape"});
    ASSERT_TRUE(waitFor("a", "B:"));
    keys("a", {"Escape"});
    ASSERT_TRUE(waitFor("a", "Indeks     :"));
    keys("a", {"Escape"});
    ASSERT_TRUE(waitFor("a", "SRODKI TRWALE ROK: 2020"));
    keys("a", {"F10"});
    ASSERT_TRUE(waitFor("a", "Koniec ST"));
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
    EXPECT_TRUE(sfs::exists(dir / "zip_st" / "20200315.zip"));
}

// F5 with every field of a new asset, its year record in the views, a hand
// correction of the year card, the recomputation asked for by clearing the
// months, the lock, and the tax view.
TEST_F(E2eTest, NewAssetYearCardAndTaxView) {
    sfs::path dir = newDir("one");
    touch(dir / "WRZOS.TXT");  // lets the lock field be typed in a year with amounts
    start("a", dir);
    ASSERT_TRUE(ready("a"));
    keys("a", {"F5"});
    ASSERT_TRUE(waitFor("a", "Nazwa ST   :"));
    text("a", "kom1");
    keys("a", {"Enter"});
    text("a", "01032020");
    keys("a", {"Enter", "Enter"});  // acceptance date, no separate depreciation start
    text("a", "01032020");
    keys("a", {"Enter"});
    text("a", "FV 12");
    keys("a", {"Enter"});
    text("a", "12000");
    keys("a", {"Enter"});
    text("a", "komputer");
    keys("a", {"Enter"});
    text("a", "4");
    keys("a", {"Enter"});  // leaving the group opens the picker on group 4
    ASSERT_TRUE(waitFor("a", "Maszyny, urzadzenia i aparaty ogolnego"));
    keys("a", {"Enter"});  // group 4 chosen
    keys("a", {"Enter"});  // book method L
    text("a", "30");
    keys("a", {"Enter", "Enter", "Enter"});  // rate, base (the price), tax method
    text("a", "30");
    keys("a", {"Enter", "Enter", "PageDown"});  // tax rate, tax base, save
    // The year card of 2020: April to December at 300.00.
    ASSERT_TRUE(waitFor("a", "KOM1    │01.03.2020│KOMPUTER"));
    ASSERT_TRUE(waitFor("a", "Roczne      :       2 700.00"));
    EXPECT_NE(screen("a").find("Wartosc ks.      9 300.00"), std::string::npos);
    EXPECT_NE(line("a", 17).find("12000.00│     9300.00"), std::string::npos);

    // Correct April by hand: the hand amount stays.
    auto toMonth = [&](int month) {
        keys("a", {"F4"});
        ASSERT_TRUE(waitFor("a", "SRODKI TRWALE ROK: 2020"));
        keys("a", {"Enter"});                                          // the year stays
        for (int i = 0; i < 17 + month; ++i) keys("a", {"Down"});      // down to the month
    };
    toMonth(4);
    text("a", "500");
    keys("a", {"PageDown"});
    ASSERT_TRUE(waitFor("a", "Roczne      :       2 900.00"));

    // Clear every month: the year is computed again.
    toMonth(1);
    for (int m = 1; m <= 12; ++m) {
        text("a", "0");
        keys("a", {"Enter"});
    }
    keys("a", {"Escape"});  // past December: leave without the lock field
    ASSERT_TRUE(waitFor("a", "Roczne      :       2 900.00"));  // Esc saved nothing
    toMonth(1);
    for (int m = 1; m <= 12; ++m) {
        text("a", "0");
        keys("a", {"Down"});
    }
    keys("a", {"PageDown"});
    ASSERT_TRUE(waitFor("a", "Roczne      :       2 700.00"));

    // Lock the year with "B".
    toMonth(12);
    keys("a", {"Enter"});
    text("a", "B");
    keys("a", {"Enter"});
    ASSERT_TRUE(waitFor("a", "Blokada: B"));
    {
        auto rok = openShared(dir / "st_rok.dbf");
        ASSERT_TRUE(rok);
        bool locked = false;
        for (Status m = rok->goTop(); m.ok() && !rok->eof(); m = rok->skip(1))
            if (rok->trimmed("INDEKS") == "KOM1" && rok->str("ROK") == "2020") locked = rok->str("BLOKADA") == "B";
        EXPECT_TRUE(locked);
    }

    // The tax view: the title says so.
    keys("a", {"F1"});
    ASSERT_TRUE(waitFor("a", "2. Amortyzacja podatkowa"));
    keys("a", {"Down", "Enter"});
    ASSERT_TRUE(waitFor("a", "Amortyzacja podatkowa"));
    keys("a", {"F10"});
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
}

TEST_F(E2eTest, IncrementalSearchInEachOrder) {
    sfs::path dir = root_ / "demo";
    ASSERT_EQ(runBinary("demo " + dir.string()), 0);
    start("a", dir, "2020-03-15");
    ASSERT_TRUE(ready("a"));
    keys("a", {"Escape", "Escape"});  // the asset card names the highlighted asset
    ASSERT_TRUE(waitFor("a", "Indeks     : GR-001"));
    // Order 1 (date key yyyymmdd): BUD-002 was taken into use on 01.09.2011.
    text("a", "201109");
    ASSERT_TRUE(waitFor("a", "Indeks     : BUD-002"));
    EXPECT_EQ(line("a", 24).substr(0, 11), "201109     ");
    // Order 2 (index).
    keys("a", {"Tab"});
    ASSERT_TRUE(waitFor("a", "2) Indeks"));
    EXPECT_EQ(line("a", 24).substr(0, 11), std::string(11, ' '));
    text("a", "sam-0");
    ASSERT_TRUE(waitFor("a", "Indeks     : SAM-01"));
    EXPECT_EQ(line("a", 24).substr(0, 11), "SAM-0      ");
    text("a", "z");  // nothing continues SAM-0 with Z: no move, no change
    text("a", "5");
    ASSERT_TRUE(waitFor("a", "Indeks     : SAM-05"));
    EXPECT_EQ(line("a", 24).substr(0, 11), "SAM-05     ");
    for (int i = 0; i < 6; ++i) keys("a", {"BSpace"});
    ASSERT_TRUE(waitFor("a", "Indeks     : BUD-001"));  // the first by index
    EXPECT_EQ(line("a", 24).substr(0, 11), std::string(11, ' '));
    // Order 3 (group + date): the oldest asset of group X.
    keys("a", {"Tab"});
    ASSERT_TRUE(waitFor("a", "3) Grupa+Data_zakupu"));
    text("a", "x");
    ASSERT_TRUE(waitFor("a", "Indeks     : WNIP-02"));
    keys("a", {"F10"});
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
}

// Two stations on one directory: the second one neither rebuilds the index
// files nor recomputes; each changes its own asset and sees the other's
// change at its next key.
TEST_F(E2eTest, TwoStationsOnOneDirectory) {
    sfs::path dir = root_ / "shared";
    ASSERT_EQ(runBinary("demo " + dir.string()), 0);
    start("a", dir);
    ASSERT_TRUE(ready("a"));
    auto indexTime = sfs::last_write_time(dir / "st.ntx");
    auto yearsBefore = openShared(dir / "st_rok.dbf")->recCount();
    start("b", dir);
    ASSERT_TRUE(ready("b"));
    EXPECT_EQ(sfs::last_write_time(dir / "st.ntx"), indexTime);
    EXPECT_EQ(openShared(dir / "st_rok.dbf")->recCount(), yearsBefore);
    EXPECT_FALSE(sfs::exists(dir / "st_old.dbf"));
    // Both stations have their own number (1 and 2: the company file exists).
    auto lock = dir / "rob" / "stacje.lck";
    EXPECT_TRUE(sfs::exists(lock));

    // Station a renames the first asset (GR-001), b the second (BUD-001).
    auto rename = [&](const std::string& w, int downs, const std::string& name) {
        for (int i = 0; i < downs; ++i) keys(w, {"Down"});
        keys(w, {"Escape", "Escape"});  // the asset card
        ASSERT_TRUE(waitFor(w, "Nazwa ST   :"));
        keys(w, {"F4"});
        // Edit mode starts past the index and the dates: purchase date,
        // invoice, price, then the name.
        keys(w, {"Enter", "Enter", "Enter"});
        keys(w, {"C-y"});
        text(w, name);
        keys(w, {"PageDown"});
        ASSERT_TRUE(waitFor(w, name));
    };
    rename("a", 0, "PLAC A");
    rename("b", 1, "HALA B");
    keys("a", {"Right"});
    ASSERT_TRUE(waitFor("a", "HALA B"));
    keys("b", {"Left"});
    ASSERT_TRUE(waitFor("b", "PLAC A"));
    keys("a", {"F10"});
    keys("b", {"F10"});
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
    ASSERT_TRUE(waitFor("b", "PROGRAM-ENDED"));
}

}  // namespace
}  // namespace st::e2e

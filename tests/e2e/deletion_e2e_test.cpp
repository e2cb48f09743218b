// The deletion menu (F8) and the calculator (Alt+K) as a user meets them: the
// real binary in tmux on a demo register, the files read back afterwards.
#include <algorithm>
#include <memory>
#include <vector>

#include "e2e_fixture.h"
#include "store/table.h"

namespace st::e2e {
namespace {

// If the file cannot be opened, the stream yields nothing and the result is empty.
std::string bytesOf(const sfs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The live records of a table as an independent reader (python3-dbfread)
// sees them: "INDEKS|second field" per record.
std::vector<std::string> liveRecords(const sfs::path& table) {
    // The script's error output is merged into the captured text, so a failing reader gives lines
    // that match no asset.
    std::string out = runCapture("/usr/bin/python3 " + shellQuote(std::string(ST_SOURCE_DIR) +
                                                                  "/tests/store/readers/read_dbfread.py") +
                                 " " + shellQuote(table.string()) + " 2>&1");
    std::vector<std::string> rows;
    std::stringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        // The reader prints records marked deleted with this prefix, and they do not count as
        // live.
        if (line.rfind("deleted:", 0) == 0) continue;
        // Only the text up to the second '|' is kept, so "BUD-001|X|Y" becomes "BUD-001|X". With
        // fewer than two bars, find returns npos and substr keeps the whole line.
        size_t second = line.find('|', line.find('|') + 1);
        rows.push_back(line.substr(0, second));
    }
    return rows;
}

// The screen column (0-based) at which `needle` starts in a UTF-8 line, or
// -1 when it is not there.
int columnOf(const std::string& line, const std::string& needle) {
    size_t at = line.find(needle);
    if (at == std::string::npos) return -1;
    int col = 0;
    for (size_t i = 0; i < at; ++i)
        if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++col;
    return col;
}

size_t countOf(const std::vector<std::string>& rows, const std::string& indeks) {
    // The "|" after the index makes this a whole-index match, so "BUD-001" does not also count
    // "BUD-0010".
    return std::count_if(rows.begin(), rows.end(), [&](const std::string& r) { return r.rfind(indeks + "|", 0) == 0; });
}

class DeletionE2e : public E2eTest {
protected:
    void SetUp() override {
        E2eTest::SetUp();
        // If the base fixture has already skipped (for example, no tmux), the demo register is not
        // built.
        if (IsSkipped()) return;
        if (std::system("/usr/bin/python3 -c 'import dbfread' 2>/dev/null") != 0)
            GTEST_SKIP() << "python3-dbfread is not installed";
        // The binary's demo command builds a register in this directory, and each test starts its
        // stations there.
        dir = root_ / "demo";
        ASSERT_EQ(runBinary("demo " + dir.string()), 0);
    }

    // The register's three tables, byte for byte.
    std::string registerBytes() {
        return bytesOf(dir / "st.dbf") + bytesOf(dir / "st_rok.dbf") + bytesOf(dir / "st_rok_p.dbf");
    }

    // Index order, incremental search to the asset, the asset card above.
    void toAsset(const std::string& w, const std::string& indeks) {
        // Order 2 sorts by index, and the typed text moves the highlight by incremental search.
        // The two Escapes move the view on to the one that shows the asset card checked below.
        keys(w, {"Tab"});
        ASSERT_TRUE(waitFor(w, "2) Indeks"));
        text(w, indeks);
        keys(w, {"Escape", "Escape"});
        ASSERT_TRUE(waitFor(w, "Indeks     : " + indeks));
    }

    // F8, entry 3, "T", the password typed and Enter.
    void deleteHighlighted(const std::string& w, const std::string& password) {
        keys(w, {"F8"});
        // Waiting for the menu before typing "3" keeps the keystroke from reaching the browser
        // instead.
        ASSERT_TRUE(waitFor(w, "3. Skasowanie kartoteki"));
        text(w, "3");
        ASSERT_TRUE(waitFor(w, "Skasowac ?"));
        text(w, "T");
        ASSERT_TRUE(waitFor(w, "PODAJ  HASŁO"));
        text(w, password);
        keys(w, {"Enter"});
    }

    // The first asset after `indeks` in index order, as stored.
    std::string nextAfter(const std::string& indeks) {
        std::vector<std::string> all;
        // Each live line is cut at its first '|' to get the bare index. Sorting gives index order,
        // and upper_bound takes the first index strictly greater. The result is empty when
        // `indeks` is the last one.
        for (const std::string& r : liveRecords(dir / "st.dbf")) all.push_back(r.substr(0, r.find('|')));
        std::sort(all.begin(), all.end());
        auto it = std::upper_bound(all.begin(), all.end(), indeks);
        return it == all.end() ? std::string() : *it;
    }

    sfs::path dir;
};

TEST_F(DeletionE2e, MenuLiquidationAndRestoration) {
    start("a", dir);
    ASSERT_TRUE(ready("a"));
    keys("a", {"F8"});
    ASSERT_TRUE(waitFor("a", "1. Likwidacja srodka trwalego (kartoteka nie znika)"));
    // The menu box starts at screen column 11, so the row is compared from there on.
    EXPECT_EQ(line("a", 9).substr(11), "│ 1. Likwidacja srodka trwalego (kartoteka nie znika)     │");
    EXPECT_EQ(line("a", 10).substr(11), "│ 2. Przywrocenie zlikwidowanego srodka trwalego          │");
    // The separator is 57 "─" characters, the inner width of the box, between items 2 and 3.
    EXPECT_EQ(line("a", 11).substr(11), "│" + [] { std::string s; for (int i = 0; i < 57; ++i) s += "─"; return s; }() + "│");
    EXPECT_EQ(line("a", 12).substr(11), "│ 3. Skasowanie kartoteki       (kartoteka znika)         │");
    EXPECT_EQ(line("a", 13).substr(11), "│ 4. Skasowanie całości (wszystkich kartotek, zerowanie)  │");
    keys("a", {"Escape"});
    ASSERT_TRUE(waitGone("a", "1. Likwidacja srodka trwalego"));

    // Liquidate BUD-001 today (15.03.2020): the answer, the prefilled date.
    toAsset("a", "BUD-001");
    keys("a", {"F8"});
    ASSERT_TRUE(waitFor("a", "1. Likwidacja srodka trwalego"));
    keys("a", {"Enter"});
    ASSERT_TRUE(waitFor("a", "Zlikwidowac BUD-001  ?"));
    text("a", "T");
    // The fixture fixes the program's date to 15.03.2020, and the prompt offers it as the
    // liquidation date.
    ASSERT_TRUE(waitFor("a", "Data likwidacji: 15.03.2020"));
    EXPECT_EQ(columnOf(line("a", 17), "Data likwidacji: 15.03.2020"), 35);
    keys("a", {"Enter"});
    ASSERT_TRUE(waitGone("a", "Data likwidacji:"));
    keys("a", {"Escape"});  // the year card
    ASSERT_TRUE(waitFor("a", "Zlikwidowano  15.03.2020"));
    // The search starts from a newline, so a match must begin a screen line, and the blank after
    // the index keeps a longer index from matching. The result is empty when the asset is not on
    // the screen.
    auto rowOf = [&](const std::string& indeks) {
        std::string s = screen("a");
        size_t at = s.find("\n" + indeks + " ");
        return at == std::string::npos ? std::string() : s.substr(at + 1, s.find('\n', at + 1) - at - 1);
    };
    auto endsWith = [](const std::string& s, const std::string& tail) {
        return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
    };
    EXPECT_TRUE(endsWith(rowOf("BUD-001"), "│L")) << rowOf("BUD-001");
    {
        auto st = openShared(dir / "st.dbf");
        auto rok = openShared(dir / "st_rok.dbf");
        ASSERT_TRUE(st && rok);
        bool seen = false;
        for (Status m = st->goTop(); m.ok() && !st->eof(); m = st->skip(1)) {
            if (st->trimmed("INDEKS") != "BUD-001") continue;
            seen = true;
            EXPECT_EQ(st->str("U"), "L");
            EXPECT_EQ(st->date("DATA_LT").dtos(), "20200315");
            EXPECT_TRUE(st->num("WARTOSC_UM").isZero());
            EXPECT_TRUE(st->num("WARTOSC_KS").isZero());
        }
        EXPECT_TRUE(seen);
        seen = false;
        for (Status m = rok->goTop(); m.ok() && !rok->eof(); m = rok->skip(1)) {
            // Only the book-year record for 2020, the year of the liquidation date, is checked.
            if (rok->trimmed("INDEKS") != "BUD-001" || rok->str("ROK") != "2020") continue;
            seen = true;
            EXPECT_TRUE(rok->num("UM_BZ").isZero());
            EXPECT_TRUE(rok->num("WI_BZ").isZero());
            EXPECT_FALSE(rok->num("UM_ZM").isZero());
            // After liquidation, the amounts at the liquidation date must equal the sum of the
            // opening, change and yearly parts, and the monthly amounts are zero.
            EXPECT_EQ(rok->num("UM_ZM"), rok->num("UM_BO") + rok->num("UM_ZW") + rok->num("UM_RO"));
            EXPECT_EQ(rok->num("WI_ZM"), rok->num("WI_BO") + rok->num("WI_ZW") + rok->num("WI_ZW2"));
            EXPECT_EQ(rok->date("WI_ZM_DATA").dtos(), "20200315");
            for (const char* m : {"UM_04", "UM_08", "UM_12"}) EXPECT_TRUE(rok->num(m).isZero()) << m;
        }
        EXPECT_TRUE(seen);
    }

    // Restore it: active again.
    keys("a", {"F8"});
    ASSERT_TRUE(waitFor("a", "2. Przywrocenie"));
    text("a", "2");
    ASSERT_TRUE(waitFor("a", "Przywrocic BUD-001  ?"));
    text("a", "T");
    ASSERT_TRUE(waitGone("a", "Przywrocic BUD-001"));
    keys("a", {"Right"});  // one more round of the key loop
    ASSERT_TRUE(waitGone("a", "Zlikwidowano"));
    EXPECT_TRUE(endsWith(rowOf("BUD-001"), "│")) << rowOf("BUD-001");
    {
        auto st = openShared(dir / "st.dbf");
        for (Status m = st->goTop(); m.ok() && !st->eof(); m = st->skip(1))
            if (st->trimmed("INDEKS") == "BUD-001") {
                EXPECT_EQ(st->str("U"), " ");
                EXPECT_TRUE(st->date("DATA_LT").empty());
            }
    }
    keys("a", {"F10"});
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
}

TEST_F(DeletionE2e, DeletingOneAssetWithThePasswordAndAWrongOne) {
    start("a", dir);
    ASSERT_TRUE(ready("a"));
    toAsset("a", "BUD-003");
    const std::string next = nextAfter("BUD-003");
    ASSERT_FALSE(next.empty());
    ASSERT_GT(countOf(liveRecords(dir / "st_rok.dbf"), "BUD-003"), 0u);
    ASSERT_GT(countOf(liveRecords(dir / "st_rok_p.dbf"), "BUD-003"), 0u);

    // A wrong password twice changes nothing.
    const std::string before = registerBytes();
    // Two wrong tries, "lis" and then "lisy", must leave all three tables byte for byte as they
    // were.
    deleteHighlighted("a", "lis");
    ASSERT_TRUE(waitFor("a", "ZŁE  HASŁO !"));
    text("a", "lisy");
    keys("a", {"Enter"});
    ASSERT_TRUE(waitGone("a", "HASŁO"));
    ASSERT_TRUE(waitFor("a", "Indeks     : BUD-003"));
    EXPECT_EQ(registerBytes(), before);

    // The right one (any case): the asset and its years are gone, the grid
    // stands on the next asset.
    deleteHighlighted("a", "Kret");
    // After the deletion the card shows the next index in order, which nextAfter read from the
    // file before anything was deleted.
    ASSERT_TRUE(waitFor("a", "Indeks     : " + next));
    EXPECT_EQ(countOf(liveRecords(dir / "st.dbf"), "BUD-003"), 0u);
    EXPECT_EQ(countOf(liveRecords(dir / "st_rok.dbf"), "BUD-003"), 0u);
    EXPECT_EQ(countOf(liveRecords(dir / "st_rok_p.dbf"), "BUD-003"), 0u);
    EXPECT_GT(countOf(liveRecords(dir / "st_rok.dbf"), next), 0u);
    keys("a", {"F10"});
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
}

// This test process holds the lock of one of the asset's tax year records,
// as another station would.
TEST_F(DeletionE2e, ABusyYearRecordStopsTheWholeDeletion) {
    start("a", dir);
    ASSERT_TRUE(ready("a"));
    toAsset("a", "SAM-01");
    auto rokP = openShared(dir / "st_rok_p.dbf");
    ASSERT_TRUE(rokP);
    bool locked = false;
    for (Status m = rokP->goTop(); m.ok() && !rokP->eof() && !locked; m = rokP->skip(1))
        if (rokP->trimmed("INDEKS") == "SAM-01" && rokP->str("ROK") == "2020") locked = rokP->lockRecord().ok();
    ASSERT_TRUE(locked);
    // The counts taken before the deletion show that the refused deletion removed nothing from
    // either year table.
    const size_t books = countOf(liveRecords(dir / "st_rok.dbf"), "SAM-01");
    const size_t taxes = countOf(liveRecords(dir / "st_rok_p.dbf"), "SAM-01");

    deleteHighlighted("a", "kret");
    ASSERT_TRUE(waitFor("a", "Rekord zajety przez inne stanowisko:", 30000));
    // The message names the busy record's year, kind and index.
    EXPECT_NE(screen("a").find("rok 2020 (podatkowy) SAM-01"), std::string::npos);
    EXPECT_NE(screen("a").find("Nic nie skasowano"), std::string::npos);
    EXPECT_EQ(countOf(liveRecords(dir / "st.dbf"), "SAM-01"), 1u);
    EXPECT_EQ(countOf(liveRecords(dir / "st_rok.dbf"), "SAM-01"), books);
    EXPECT_EQ(countOf(liveRecords(dir / "st_rok_p.dbf"), "SAM-01"), taxes);
    keys("a", {"Enter"});
    ASSERT_TRUE(waitGone("a", "Rekord zajety"));

    // The lock is gone: the same deletion now takes everything.
    ASSERT_TRUE(rokP->unlock().ok());
    // Resetting the pointer closes the test's own open before the second deletion.
    rokP.reset();
    deleteHighlighted("a", "kret");
    ASSERT_TRUE(waitGone("a", "Indeks     : SAM-01"));
    EXPECT_EQ(countOf(liveRecords(dir / "st.dbf"), "SAM-01"), 0u);
    EXPECT_EQ(countOf(liveRecords(dir / "st_rok.dbf"), "SAM-01"), 0u);
    EXPECT_EQ(countOf(liveRecords(dir / "st_rok_p.dbf"), "SAM-01"), 0u);
    keys("a", {"F10"});
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
}

TEST_F(DeletionE2e, TotalDeletionRefusedBesideAnotherStationThenDoneAlone) {
    start("a", dir);
    ASSERT_TRUE(ready("a"));
    // Station "b" keeps the register open, so the total deletion from "a" must be refused.
    start("b", dir);
    ASSERT_TRUE(ready("b"));
    const std::string before = registerBytes();
    const std::string assets = bytesOf(dir / "st.dbf");
    auto wipe = [&] {
        keys("a", {"F8"});
        ASSERT_TRUE(waitFor("a", "4. Skasowanie całości"));
        text("a", "4");
        ASSERT_TRUE(waitFor("a", "PODAJ  HASŁO"));
        // The total-deletion password is entered without Enter, because the tenth letter ends the
        // entry.
        text("a", "wymiatanie");  // the tenth letter ends the entry
    };
    wipe();
    ASSERT_TRUE(waitFor("a", "Rejestr jest otwarty na innym stanowisku."));
    EXPECT_EQ(registerBytes(), before);
    // A refusal must leave none of the renamed copies (".db_") behind.
    for (const char* aside : {"st.db_", "st_rok.db_", "st_rok_p.db_"}) EXPECT_FALSE(sfs::exists(dir / aside)) << aside;
    keys("a", {"Enter"});
    ASSERT_TRUE(waitGone("a", "Rejestr jest otwarty"));
    // After the refusal "a" reopens the register, and the grid shows the demo assets again.
    ASSERT_TRUE(waitFor("a", "GR-001"));  // the register is open again
    // Only once "b" has ended can the second try take the register alone.
    keys("b", {"F10"});
    ASSERT_TRUE(waitFor("b", "PROGRAM-ENDED"));

    wipe();
    ASSERT_TRUE(waitFor("a", "Skasowane wszystko"));
    ASSERT_TRUE(waitFor("a", "Uruchom program ponownie"));
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
    // After the wipe, the tables and the index files listed are gone.
    for (const char* gone : {"st.dbf", "st_rok.dbf", "st_rok_p.dbf", "st.ntx", "st_rok.ntx"})
        EXPECT_FALSE(sfs::exists(dir / gone)) << gone;
    // The old asset table survives, unchanged, under the ".db_" name.
    EXPECT_EQ(bytesOf(dir / "st.db_"), assets);  // kept whole under its new name

    // The next start: an empty register.
    start("c", dir);
    ASSERT_TRUE(ready("c"));
    EXPECT_EQ(screen("c").find("GR-001"), std::string::npos);
    // The next start creates an empty asset table, as the start-up opens the register creating
    // missing tables.
    EXPECT_EQ(openShared(dir / "st.dbf")->recCount(), 0u);
    keys("c", {"F10"});
    ASSERT_TRUE(waitFor("c", "PROGRAM-ENDED"));
}

TEST_F(DeletionE2e, CalculatorInTheBrowserAndPastedIntoAField) {
    start("a", dir);
    ASSERT_TRUE(ready("a"));
    keys("a", {"M-k"});
    ASSERT_TRUE(waitFor("a", "+ - * /  KALKULATOR"));
    text("a", "12+30=");
    // The result is right-aligned in 19 columns.
    ASSERT_TRUE(waitFor("a", "                 42"));
    // The display starts at column 60 and is 19 wide, so the two-character "42" starts at 60 + 19
    // − 2 = 77.
    EXPECT_EQ(columnOf(line("a", 23), "42"), 60 + 17);  // right-aligned in 19 columns from 60
    keys("a", {"Escape"});
    ASSERT_TRUE(waitGone("a", "KALKULATOR"));

    // In the asset form: the price field gets the result.
    keys("a", {"F5"});
    ASSERT_TRUE(waitFor("a", "Nazwa ST   :"));
    // The new asset's form fields are filled in turn, from the name to the price field, which
    // receives "1234.5".
    text("a", "kalk1");
    keys("a", {"Enter"});
    text("a", "01032020");
    keys("a", {"Enter", "Enter"});
    text("a", "01032020");
    keys("a", {"Enter"});
    text("a", "FV 1");
    keys("a", {"Enter"});
    text("a", "1234.5");
    keys("a", {"M-k"});
    // The calculator opens with the field's value, formatted with a thousands blank and two
    // decimals. "*2=" makes 2469, which Escape pastes back into the price field.
    ASSERT_TRUE(waitFor("a", "1 234.50"));
    text("a", "*2=");
    keys("a", {"Escape"});
    ASSERT_TRUE(waitFor("a", "Cena zakupu      :       2 469.00"));
    // The second Escape leaves the form for the year card, whose title is awaited before the
    // program is ended.
    keys("a", {"Escape"});
    ASSERT_TRUE(waitFor("a", "SRODKI TRWALE ROK"));
    keys("a", {"F10"});
    ASSERT_TRUE(waitFor("a", "PROGRAM-ENDED"));
}

}  // namespace
}  // namespace st::e2e

/*
 * Checks the work-area registry against two real tables: an asset table st and a year table rok,
 * both opened through OTWARCIEBAZY. The tests expect that opening to link rok to st, so each move
 * of st puts rok on that asset's earliest year record, or at rok's end when the asset has none.
 * They cover alias lookup and selection, the relation across every kind of move, and what clearing
 * it or closing st does to it. They also cover AreaGuard, which must put back the selected area,
 * both tables' order and record, and an end-of-file position.
 */
#include "store/areas.h"

#include "store/layouts.h"
#include "store/opening.h"
#include "common/tables.h"

namespace st::testkit {
namespace {

class AreasTest : public DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // Assets A (two years, written out of order), B (none), C (one).
        makeTable("st.dbf", stFieldsWithout({}),
                  {{{"INDEKS", "A"}, {"DATA", "20200105"}},
                   {{"INDEKS", "B"}, {"DATA", "20190105"}},
                   {{"INDEKS", "C"}, {"DATA", "20210105"}}});
        // Year records in file order: 1 A/2021, 2 C/2021, 3 A/2020, 4 AB/2020. A's earliest year
        // therefore sits behind a later one, and AB shares A's first letter.
        makeTable("st_rok.dbf", yearFieldsWithout({}),
                  {{{"INDEKS", "A"}, {"ROK", "2021"}},
                   {{"INDEKS", "C"}, {"ROK", "2021"}},
                   {{"INDEKS", "A"}, {"ROK", "2020"}},
                   {{"INDEKS", "AB"}, {"ROK", "2020"}}});
        ctx.indeksowac = true;
        ctx.sss = area::ROK;
        // rok is opened before st; every test below relies on st's opening leaving rok following
        // st's moves.
        ASSERT_TRUE(OTWARCIEBAZY(ctx, "st_ROK", "rok"));
        ctx.sss = area::ST;
        ASSERT_TRUE(OTWARCIEBAZY(ctx, "st", "st"));
        st = areas.at(area::ST);
        rok = areas.at(area::ROK);
        ASSERT_TRUE(st && rok);
    }
    HookUi ui;
    WorkAreas areas;
    OpenContext ctx{.areas = areas, .ui = ui, .sss = 0, .www = {}, .indeksowac = true,
                    .amorPod = false, .cbaza1 = {}, .cbaza2 = {}};
    Table* st = nullptr;
    Table* rok = nullptr;
};

TEST_F(AreasTest, AliasesAndSelection) {
    EXPECT_EQ(areas.alias(area::ST), "st");
    EXPECT_EQ(areas.alias(area::ROK), "rok");
    EXPECT_EQ(areas.areaOf("ROK"), area::ROK);
    EXPECT_EQ(areas.areaOf("rok_p"), 0);
    EXPECT_TRUE(areas.select("Rok"));
    EXPECT_EQ(areas.selected(), area::ROK);
    EXPECT_EQ(areas.cur(), rok);
    EXPECT_FALSE(areas.select("nothing"));
    EXPECT_EQ(areas.selected(), area::ROK);
}

// Traced: the opening order starts on B (earliest DATA, 20190105), which has no year record, so
// rok is at its end. For A the relation passes record 1 (2021) and lands on record 3 (2020). Order
// 2 runs by INDEKS, giving A, B, C.
TEST_F(AreasTest, RelationPutsRokOnTheEarliestYearOrAtItsEnd) {
    struct Step {
        const char* what;
        std::function<void()> move;
        const char* indeks;  // nullptr: rok at eof
        const char* year;
    };
    std::vector<Step> steps = {
        {"after opening (first record by date: B)", [] {}, nullptr, nullptr},
        {"go A", [&] { ASSERT_TRUE(st->go(1).ok()); }, "A", "2020"},
        {"go B", [&] { ASSERT_TRUE(st->go(2).ok()); }, nullptr, nullptr},
        {"go C", [&] { ASSERT_TRUE(st->go(3).ok()); }, "C", "2021"},
        {"top by index: A", [&] { ASSERT_TRUE(st->setOrder(2).ok() && st->goTop().ok()); }, "A", "2020"},
        {"skip: B", [&] { ASSERT_TRUE(st->skip(1).ok()); }, nullptr, nullptr},
        {"seek C", [&] { ASSERT_TRUE(st->seek("C").found()); }, "C", "2021"},
        {"past the end", [&] { ASSERT_TRUE(st->goBottom().ok() && st->skip(1).ok()); }, nullptr, nullptr},

    };
    for (const Step& s : steps) {
        s.move();
        if (s.indeks) {
            ASSERT_FALSE(rok->eof()) << s.what;
            EXPECT_EQ(rok->trimmed("INDEKS"), s.indeks) << s.what;
            EXPECT_EQ(rok->trimmed("ROK"), s.year) << s.what;
        } else {
            EXPECT_TRUE(rok->eof()) << s.what;
        }
    }
    // "A" must not match the year record of "AB": the key is the padded field.
    ASSERT_TRUE(st->setOrder(2).ok());
    // The found() result is discarded; only where rok lands matters, and that must be record 3,
    // not AB's record 4.
    st->seek("A").found();
    EXPECT_EQ(rok->trimmed("INDEKS"), "A");

    // Once cleared, moving st to A leaves rok on record 2 (C/2021), which belongs to a different
    // asset.
    areas.clearRelations(area::ST);
    ASSERT_TRUE(rok->go(2).ok());
    ASSERT_TRUE(st->go(1).ok());
    EXPECT_EQ(rok->recno(), 2u);  // no relation: rok stays put
}

TEST_F(AreasTest, ClosingTheParentEndsTheRelation) {
    areas.close(area::ST);
    ASSERT_TRUE(rok->go(2).ok());
    EXPECT_EQ(rok->recno(), 2u);
    // Reopening without setting it again leaves rok alone.
    areas.select(area::ST);
    // A plain areas.open sets no relation, so rok keeps record 2 while the new st moves.
    ASSERT_TRUE(areas.open("st.dbf", "st", OpenMode::Shared).ok());
    ASSERT_TRUE(areas.at(area::ST)->go(1).ok());
    EXPECT_EQ(rok->recno(), 2u);
}

// Before the guard, st is on C under order 2 and rok is on C's record 2 under order 1. Inside,
// both tables are reordered and moved and the selection changes twice; leaving the scope must undo
// all of it.
TEST_F(AreasTest, GuardPutsBackAreaOrderAndRecord) {
    areas.select(area::ST);
    ASSERT_TRUE(st->setOrder(2).ok());
    ASSERT_TRUE(st->go(3).ok());  // C; rok follows to record 2
    ASSERT_EQ(rok->recno(), 2u);
    {
        AreaGuard guard(areas);
        areas.select(area::ROK);
        ASSERT_TRUE(rok->setOrder(0).ok());
        ASSERT_TRUE(rok->go(4).ok());
        ASSERT_TRUE(st->setOrder(3).ok());
        ASSERT_TRUE(st->goTop().ok());
        areas.select(area::ST);
        ASSERT_TRUE(st->goBottom().ok());
        ASSERT_TRUE(st->skip(1).ok());
        ASSERT_TRUE(st->eof());
    }
    EXPECT_EQ(areas.selected(), area::ST);
    EXPECT_EQ(st->order(), 2);
    EXPECT_EQ(st->recno(), 3u);
    EXPECT_EQ(rok->order(), 1);
    EXPECT_EQ(rok->recno(), 2u);

    // A guard taken while st is at its end restores the end.
    ASSERT_TRUE(st->goBottom().ok());
    ASSERT_TRUE(st->skip(1).ok());
    ASSERT_TRUE(st->eof());
    {
        AreaGuard guard(areas);
        ASSERT_TRUE(st->go(1).ok());
        ASSERT_TRUE(rok->go(4).ok());
    }
    EXPECT_TRUE(st->eof());
    EXPECT_TRUE(rok->eof());

    // ... also when records were appended inside the guard's scope.
    ASSERT_TRUE(rok->goBottom().ok());
    ASSERT_TRUE(rok->skip(1).ok());
    ASSERT_TRUE(rok->eof());
    {
        AreaGuard guard(areas);
        ASSERT_TRUE(rok->appendBlank());
        ASSERT_TRUE(rok->unlock().ok());
    }
    EXPECT_TRUE(rok->eof());
}

TEST_F(AreasTest, GuardRestoresAChildMovedAfterItsParent) {
    // rok stands off the relation's place (a routine moved it on purpose);
    // restoring st must not leave rok where the relation puts it.
    ASSERT_TRUE(st->go(1).ok());
    ASSERT_TRUE(rok->setOrder(0).ok());
    ASSERT_TRUE(rok->go(4).ok());
    {
        // The guard is taken with st on A and rok, under order 0, on AB's record 4. On restore,
        // rok must come back to 4 and not to A's year record 3.
        AreaGuard guard(areas);
        ASSERT_TRUE(st->go(3).ok());
    }
    EXPECT_EQ(st->recno(), 1u);
    EXPECT_EQ(rok->recno(), 4u);
    EXPECT_EQ(rok->order(), 0);
}

}  // namespace
}  // namespace st::testkit

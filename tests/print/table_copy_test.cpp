// Alt+B: the current table copied into a new table file.
#include <gtest/gtest.h>

#include "common/tables.h"
#include "print/table_copy.h"
#include "store/areas.h"

namespace st {
namespace {

// Record A2 is deleted before copying, so the copy has only the two live records A1 and A3.
TEST(TableCopy, CopiesLiveRecordsAndKeepsThePlace) {
    testkit::TempDataDir dir("tablecopy");
    ASSERT_TRUE(Table::create("st.dbf", {{"INDEKS", 'C', 8, 0}, {"CENA", 'N', 12, 2}}).ok());
    WorkAreas areas;
    areas.select(11);
    ASSERT_TRUE(areas.open("st.dbf", "st", OpenMode::Shared).ok());
    Table& t = *areas.cur();
    for (const char* idx : {"A1", "A2", "A3"}) {
        ASSERT_TRUE(t.appendBlank());
        testkit::fillRow(t, {{"INDEKS", idx}, {"CENA", "12.50"}});
        ASSERT_TRUE(t.unlock().ok());
    }
    ASSERT_TRUE(t.goTop().ok());
    ASSERT_TRUE(t.skip(1).ok());
    ASSERT_TRUE(t.lockRecord());
    ASSERT_TRUE(t.deleteRecord().ok());
    ASSERT_TRUE(t.unlock().ok());
    ASSERT_TRUE(t.goTop().ok());
    const std::uint32_t at = t.recno();
    areas.select(3);  // another area selected: nothing there
    // Area 3 holds no table, so nothing is copied and NotFound is returned.
    EXPECT_EQ(copyCurrentTable(areas, "KOPIA").code(), Code::NotFound);

    areas.select(11);
    ASSERT_TRUE(copyCurrentTable(areas, "KOPIA").ok());
    EXPECT_EQ(areas.selected(), 11);
    // The copy leaves area 11 selected and the source table on the record it was on before.
    EXPECT_EQ(t.recno(), at);
    std::unique_ptr<Table> copy;
    ASSERT_TRUE(Table::open("kopia.dbf", OpenMode::Shared, &copy).ok());
    EXPECT_EQ(copy->fields().size(), 2u);
    EXPECT_EQ(copy->recCount(), 2u);
    ASSERT_TRUE(copy->goTop().ok());
    // The name KOPIA yields kopia.dbf, and the 8-character field keeps its padding blanks.
    EXPECT_EQ(copy->str("INDEKS"), "A1      ");
    ASSERT_TRUE(copy->skip(1).ok());
    EXPECT_EQ(copy->str("INDEKS"), "A3      ");

    // The open table itself is never replaced.
    const Status s = copyCurrentTable(areas, "ST");
    // A target named like the open table's own file is refused with Invalid, and the source still
    // has all three records, the deleted one included.
    EXPECT_EQ(s.code(), Code::Invalid);
    EXPECT_EQ(t.recCount(), 3u);
}

}  // namespace
}  // namespace st

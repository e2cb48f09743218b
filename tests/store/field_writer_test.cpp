// A run of field puts keeps the first refusal and still writes the record.
#include "store/field_writer.h"

#include <gtest/gtest.h>

#include "common/tables.h"
#include "common/temp_dir.h"

namespace st::testkit {
namespace {

// CENA is N(6,2), so 123456.00 is refused, and the later put to a missing field is a second
// refusal. The status from unlock() names only the first one, CENA, while NAZWA and AMO still
// reach the file and the lock is released.
TEST(FieldWriter, TheFirstRefusalIsKeptAndTheOtherFieldsAreWritten) {
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(path, {{"NAZWA", 'C', 10, 0}, {"CENA", 'N', 6, 2}, {"AMO", 'N', 5, 2}}).ok());
    {
        auto t = openTable(path, OpenMode::Shared);
        ASSERT_TRUE(t->appendBlank().ok());
        FieldWriter w(*t);
        w.put("NAZWA", "BIURKO");
        EXPECT_TRUE(w.status().ok());
        w.put("CENA", Decimal::of("123456.00"));  // does not fit N(6,2)
        w.put("BRAK", "X");                        // a field the table lacks
        w.put("AMO", Decimal::of("12.50"));
        const Status s = w.unlock();
        EXPECT_EQ(s.code(), Code::Invalid);
        EXPECT_NE(s.message().find("CENA"), std::string::npos) << s.message();
        EXPECT_FALSE(t->isLocked());
    }
    // The table is reopened so the checks read what reached the file.
    auto t = openTable(path, OpenMode::Shared);
    ASSERT_TRUE(t->goTop().ok());
    EXPECT_EQ(t->trimmed("NAZWA"), "BIURKO");
    EXPECT_TRUE(t->num("CENA").isZero());
    EXPECT_EQ(t->num("AMO"), Decimal::of("12.50"));
}

// The record is already unlocked when the put is made, so flush() refuses it with Invalid.
// refresh() rereads the record, which must still hold a blank NAZWA.
TEST(FieldWriter, AWriteToARecordNotLockedIsRefused) {
    TempDir dir;
    const std::string path = dir.file("t.dbf");
    ASSERT_TRUE(Table::create(path, {{"NAZWA", 'C', 10, 0}}).ok());
    {
        auto t = openTable(path);
        ASSERT_TRUE(t->appendBlank().ok());
        ASSERT_TRUE(t->unlock().ok());
    }
    auto t = openTable(path, OpenMode::Shared);
    ASSERT_TRUE(t->goTop().ok());
    FieldWriter w(*t);
    w.put("NAZWA", "X");
    EXPECT_EQ(w.flush().code(), Code::Invalid);
    ASSERT_TRUE(t->refresh().ok());
    EXPECT_EQ(t->trimmed("NAZWA"), "");
}

}  // namespace
}  // namespace st::testkit

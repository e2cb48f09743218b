// STOLPL over a real table: every record converted under its lock, locked
// records skipped, the table left on the record it stood on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/files.h"
#include "common/recording_ui.h"
#include "common/temp_dir.h"
#include "text/polish.h"
#include "assets/stolpl.h"
#include "base/ui.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/table.h"

namespace {

using namespace st;
namespace stdfs = std::filesystem;

using testkit::bytes;

const std::string kLodzMaz = bytes({0x9C, 0xA3, 'D', 0xA0});            // ŁÓDŹ, Mazovia
const std::string kLodzLat = bytes({0x9D, 0xE0, 'D', 0x8D});            // ŁÓDŹ, Latin-2
const std::string kKoloMaz = "Ko" + bytes({0x92, 0x86, 'c', 0x92});     // Kołąc..., Mazovia

class StolplTable : public testing::Test {
protected:
    void SetUp() override {
        file = tmp.file("st.dbf");
        ASSERT_TRUE(Table::create(file, {{"INDEKS", 'C', 8, 0}, {"NAZWA", 'C', 30, 0}}).ok());
        std::unique_ptr<Table> t;
        ASSERT_TRUE(Table::open(file, OpenMode::Shared, &t).ok());
        const std::vector<std::string> names = {kLodzMaz, "Biurko", kKoloMaz, "Regal " + kLodzMaz, ""};
        for (size_t i = 0; i < names.size(); ++i) {
            ASSERT_TRUE(t->appendBlank());
            ASSERT_TRUE(t->put("INDEKS", "A" + std::to_string(i + 1)).ok());
            ASSERT_TRUE(t->put("NAZWA", names[i]).ok());
            ASSERT_TRUE(t->unlock().ok());
        }
        areas.put(area::ST, std::move(t), "st");
        areas.select(area::ST);
        setLockSleep([this](int ms) { sleptMs += ms; });
    }
    void TearDown() override {
        setLockSleep({});
        areas.closeAll();
    }
    std::vector<std::string> names() {
        std::unique_ptr<Table> t;
        EXPECT_TRUE(Table::open(file, OpenMode::Shared, &t).ok());
        std::vector<std::string> out;
        for (Status m = t->goTop(); m.ok() && !t->eof(); m = t->skip()) out.push_back(t->trimmed("NAZWA"));
        return out;
    }

    testkit::TempDir tmp{"stolpl"};
    std::string file;
    WorkAreas areas;
    int sleptMs = 0;
};

TEST_F(StolplTable, ConvertsEveryNameAndReturnsToTheRecord) {
    Table* t = areas.cur();
    ASSERT_TRUE(t->go(3).ok());
    RecordingUi ui;
    StolplResult r;
    ASSERT_TRUE(STOLPL(areas, ui, 3, &r).ok());
    EXPECT_EQ(names(), (std::vector<std::string>{kLodzLat, "Biurko", stolplConvert(kKoloMaz, 3),
                                                 "Regal " + kLodzLat, ""}));
    EXPECT_EQ(r.changed, 3u);
    EXPECT_EQ(r.skipped, 0u);
    EXPECT_EQ(t->recno(), 3u);
    EXPECT_FALSE(t->isLocked());
    EXPECT_EQ(ui.said, (std::vector<std::string>{"standing:Prosze czekac ... "}));

    // Item 2 on what is now Latin-2 text strips the letters.
    ASSERT_TRUE(STOLPL(areas, ui, 2, &r).ok());
    EXPECT_EQ(names()[0], "LODZ");
    EXPECT_EQ(names()[3], "Regal LODZ");
}

TEST_F(StolplTable, EscOrAnEmptyTableChangesNothing) {
    RecordingUi ui;
    ASSERT_TRUE(STOLPL(areas, ui, 0).ok());
    EXPECT_TRUE(ui.said.empty());
    EXPECT_EQ(names()[0], kLodzMaz);

    const std::string empty = tmp.file("pusta.dbf");
    ASSERT_TRUE(Table::create(empty, {{"NAZWA", 'C', 30, 0}}).ok());
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(empty, OpenMode::Shared, &t).ok());
    areas.put(50, std::move(t), "pusta");
    areas.select(50);
    ASSERT_TRUE(STOLPL(areas, ui, 1).ok());
    EXPECT_TRUE(ui.said.empty());

    areas.select(60);  // nothing open there
    EXPECT_EQ(STOLPL(areas, ui, 1).code(), Code::Invalid);
}

// Another station holds record 1: it keeps its name after 20 seconds of
// tries; every other record is converted.
TEST_F(StolplTable, ARecordLockedElsewhereKeepsItsName) {
    std::unique_ptr<Table> other;
    ASSERT_TRUE(Table::open(file, OpenMode::Shared, &other).ok());
    ASSERT_TRUE(other->go(1).ok());
    ASSERT_TRUE(other->lockRecord());

    RecordingUi ui;
    StolplResult r;
    ASSERT_TRUE(STOLPL(areas, ui, 1, &r).ok());
    EXPECT_EQ(r.skipped, 1u);
    EXPECT_EQ(r.changed, 2u);
    EXPECT_EQ(sleptMs, kStolplLockSeconds * 1000);
    EXPECT_EQ(names(), (std::vector<std::string>{kLodzMaz, "Biurko", stolplConvert(kKoloMaz, 1), "Regal LODZ", ""}));
    ASSERT_TRUE(other->unlock().ok());
}

// The name is read again once the record is locked, so a name another
// station wrote after the scan reached the record is the one converted.
TEST_F(StolplTable, ConvertsTheNameAsItStandsWhenLocked) {
    std::unique_ptr<Table> other;
    ASSERT_TRUE(Table::open(file, OpenMode::Shared, &other).ok());
    ASSERT_TRUE(other->go(1).ok());
    ASSERT_TRUE(other->lockRecord());
    // The other station changes the name and lets go while we wait.
    bool released = false;
    setLockSleep([&](int ms) {
        sleptMs += ms;
        if (!released) {
            ASSERT_TRUE(other->put("NAZWA", "Nowa " + kLodzMaz).ok());
            ASSERT_TRUE(other->unlock().ok());
            released = true;
        }
    });
    RecordingUi ui;
    ASSERT_TRUE(STOLPL(areas, ui, 1).ok());
    EXPECT_EQ(names()[0], "Nowa LODZ");
}

}  // namespace

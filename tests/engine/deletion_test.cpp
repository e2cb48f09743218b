// Deleting one asset with its year records, all or nothing; setting the
// whole register aside.
#include "engine/deletion.h"

#include "engine/engine_fixture.h"
#include "store/netuse.h"

namespace st::enginetest {
namespace {

class Deletion : public Register {
protected:
    // A, B and C with book years 2020-2022; A and C with tax years as well.
    void SetUp() override {
        Register::SetUp();
        setLockSleep([this](int) { ++pauses; });
        build({asset("A", "20200315", "12000.00", "10", "L", {{"AMO_P", "20"}}),
               asset("B", "20200101", "100.00", "10"),
               asset("C", "20200201", "5000.00", "10", "L", {{"AMO_P", "20"}})});
        setToday("2022-06-30");
        for (const char* a : {"A", "B", "C"}) compute(a);
        ASSERT_EQ(yearCount(*rok, "A"), 3);
        ASSERT_EQ(yearCount(*rokP, "A"), 3);
        ASSERT_TRUE(st->setOrder(2).ok());  // by index: A, B, C
    }
    void TearDown() override {
        setLockSleep({});
        Register::TearDown();
    }

    // Another station on the same files: OFD locks make a second open in this
    // process a separate holder, as another station's would be.
    std::unique_ptr<Table> otherStation(const std::string& file) {
        std::unique_ptr<Table> t;
        EXPECT_TRUE(Table::open(file, OpenMode::Shared, &t).ok());
        return t;
    }
    static bool goToRecord(Table& t, const std::string& indeks, const std::string& rok) {
        for (Status m = t.goTop(); m.ok() && !t.eof(); m = t.skip(1))
            if (t.trimmed("INDEKS") == indeks && (rok.empty() || t.str("ROK") == rok)) return true;
        return false;
    }

    int pauses = 0;
};

TEST_F(Deletion, DeletesTheAssetAndItsYearsAndStandsOnTheNext) {
    gotoAsset("A");
    areas.select(area::ROK_P);
    AssetDeletion d = deleteAsset(areas, 10);
    EXPECT_TRUE(d.deleted);
    EXPECT_FALSE(d.busy);
    EXPECT_EQ(areas.selected(), area::ROK_P);  // the caller's area
    EXPECT_EQ(st->trimmed("INDEKS"), "B");      // the next asset in the order
    EXPECT_EQ(yearCount(*rok, "A"), 0);
    EXPECT_EQ(yearCount(*rokP, "A"), 0);
    EXPECT_EQ(yearCount(*rok, "B"), 3);
    EXPECT_EQ(yearCount(*rokP, "C"), 3);
    // Marked as dBASE marks them, every lock given back, indexes intact.
    for (Table* t : {st, rok, rokP}) {
        uint32_t marked = 0;
        ASSERT_TRUE(t->setOrder(0).ok());
        for (uint32_t r = 1; r <= t->recCount(); ++r) {
            ASSERT_TRUE(t->go(r).ok());
            if (t->deleted()) ++marked;
        }
        EXPECT_EQ(marked, t == st ? 1u : 3u) << t->path();
        for (int n = 1; n <= t->indexCount(); ++n) EXPECT_TRUE(t->verifyIndex(n).ok()) << t->path() << n;
        auto other = otherStation(t->path());
        for (Status m = other->goTop(); m.ok() && !other->eof(); m = other->skip(1)) EXPECT_TRUE(other->lockRecord()) << t->path();
    }
    EXPECT_EQ(pauses, 0);
}

TEST_F(Deletion, TheLastAssetLeavesTheTableAtItsEnd) {
    gotoAsset("C");
    EXPECT_TRUE(deleteAsset(areas, 10).deleted);
    EXPECT_TRUE(st->eof());
}

TEST_F(Deletion, ABusyRecordDeletesNothingUntilItIsFree) {
    struct Case {
        const char* file;
        int area;
        const char* rok;  // "" = the asset
    } cases[] = {{"st_rok_p.dbf", area::ROK_P, "2022"}, {"st_rok.dbf", area::ROK, "2021"}, {"st.dbf", area::ST, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        auto other = otherStation(c.file);
        ASSERT_TRUE(goToRecord(*other, "A", c.rok));
        ASSERT_TRUE(other->lockRecord());
        pauses = 0;
        gotoAsset("A");
        AssetDeletion d = deleteAsset(areas, 1);
        EXPECT_FALSE(d.deleted);
        ASSERT_TRUE(d.busy.has_value());
        EXPECT_EQ(d.busy->area, c.area);
        EXPECT_EQ(d.busy->indeks, "A");
        EXPECT_EQ(d.busy->rok, c.rok);
        EXPECT_EQ(pauses, 2);  // one second: three tries
        EXPECT_EQ(st->trimmed("INDEKS"), "A");
        EXPECT_EQ(yearCount(*rok, "A"), 3);
        EXPECT_EQ(yearCount(*rokP, "A"), 3);
        // The records locked before the busy one were given back.
        ASSERT_TRUE(other->unlock().ok());
        for (Table* t : {st, rok, rokP}) {
            auto probe = otherStation(t->path());
            ASSERT_TRUE(goToRecord(*probe, "A", t == st ? "" : "2020"));
            EXPECT_TRUE(probe->lockRecord()) << t->path();
        }
    }
    gotoAsset("A");
    EXPECT_TRUE(deleteAsset(areas, 1).deleted);
    EXPECT_EQ(yearCount(*rok, "A"), 0);
    EXPECT_EQ(yearCount(*rokP, "A"), 0);
}

class RegisterAside : public Register {
protected:
    void SetUp() override {
        Register::SetUp();
        build({asset("A", "20200315", "12000.00", "10", "L", {{"AMO_P", "20"}})});
        compute("A");
    }
};

TEST_F(RegisterAside, RefusedWhileAnotherStationHasATableOpen) {
    areas.closeAll();
    std::unique_ptr<Table> other;
    ASSERT_TRUE(Table::open("st_rok_p.dbf", OpenMode::Shared, &other).ok());
    const std::string before = readFile("st.dbf");
    Status s = setRegisterAside(dir());
    EXPECT_TRUE(s.busy()) << s.message();
    EXPECT_EQ(readFile("st.dbf"), before);
    for (const AsideFile& f : kRegisterFiles) {
        EXPECT_TRUE(exists(f.from)) << f.from;
        EXPECT_FALSE(exists(f.to)) << f.to;
    }
}

TEST_F(RegisterAside, SetsEverythingAsideAndReplacesAnEarlierCopyOnlyThen) {
    areas.closeAll();
    const std::string first = readFile("st_rok_p.dbf");
    ASSERT_TRUE(setRegisterAside(dir()).ok());
    for (const AsideFile& f : kRegisterFiles) {
        EXPECT_FALSE(exists(f.from)) << f.from;
        EXPECT_TRUE(exists(f.to)) << f.to;
        EXPECT_FALSE(exists(std::string(f.to) + "~")) << f.to;
    }
    EXPECT_EQ(readFile("st_rok_p.db_"), first);

    // A new register, then a second total deletion replaces the copies.
    build({asset("N", "20210101", "10.00", "10")});
    areas.closeAll();
    const std::string second = readFile("st.dbf");
    ASSERT_TRUE(setRegisterAside(dir()).ok());
    EXPECT_EQ(readFile("st.db_"), second);

    // A rename that cannot be made (a directory in the way of one staging
    // name) moves everything back and leaves the earlier copies.
    build({asset("M", "20210101", "10.00", "10")});
    areas.closeAll();
    std::filesystem::create_directory(dir() + "/st_rok.db_~");
    std::ofstream(dir() + "/st_rok.db_~/x") << "x";
    const std::string third = readFile("st.dbf");
    EXPECT_FALSE(setRegisterAside(dir()).ok());
    EXPECT_EQ(readFile("st.dbf"), third);
    EXPECT_EQ(readFile("st.db_"), second);
    EXPECT_TRUE(exists("st_rok.dbf"));
    EXPECT_FALSE(exists("st.db_~"));
}

}  // namespace
}  // namespace st::enginetest

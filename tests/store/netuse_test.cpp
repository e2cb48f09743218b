/*
 * Checks NET_USE, which opens a table into the selected work area under an alias, shared or
 * exclusive. It retries a busy file a given number of times with a one-second pause after each
 * failed try, or without limit when given zero. It also checks REC_LOCK and ADD_REC, which lock
 * the current record or append a locked one within an allowance in seconds, pausing half a second
 * between tries. Pauses go through HookUi and the setLockSleep hook, so the tests count them
 * instead of waiting and can free a table at a chosen pause.
 */
#include "store/netuse.h"

#include "platform/lock.h"
#include "store/layouts.h"
#include "common/tables.h"

namespace st::testkit {
namespace {

class NetUseTest : public DataDirTest {
protected:
    void SetUp() override {
        DataDirTest::SetUp();
        // Three records, so the lock tests work on middle record 2 and appends start at record 4.
        makeTable("st_rok.dbf", {{"INDEKS", 'C', 8, 0}, {"ROK", 'C', 4, 0}},
                  {{{"INDEKS", "A"}}, {{"INDEKS", "B"}}, {{"INDEKS", "C"}}});
        areas.select(area::ROK);
    }
    HookUi ui;
    WorkAreas areas;
};

TEST_F(NetUseTest, OpensSharedOrExclusiveUnderTheAlias) {
    ASSERT_TRUE(NET_USE(areas, ui, "st_ROK", "rok", false, 1));
    EXPECT_EQ(areas.alias(area::ROK), "rok");
    ASSERT_NE(areas.cur(), nullptr);
    EXPECT_FALSE(areas.cur()->exclusive());
    EXPECT_EQ(ui.pauses, 0);

    areas.select(area::ROK_P);
    // A second shared open of the same file is fine; an exclusive one is not.
    EXPECT_TRUE(NET_USE(areas, ui, "ST_ROK", "rok2", false, 1));
    areas.close(area::ROK_P);
    // This fails only because ROK still has the file open; once ROK is closed, the same call
    // succeeds.
    EXPECT_FALSE(NET_USE(areas, ui, "st_rok.dbf", "rok2", true, 1));
    areas.close(area::ROK);
    EXPECT_TRUE(NET_USE(areas, ui, "st_rok.dbf", "rok2", true, 1));
    EXPECT_TRUE(areas.cur()->exclusive());
}

// A pause follows every failed try, the last one included: one try gives one 1000 ms pause and ten
// give ten. The failed area is left empty.
TEST_F(NetUseTest, OneAttemptTriesOncePausesOneSecondAndFails) {
    auto other = openTable("st_rok.dbf", OpenMode::Exclusive);
    Status why;
    EXPECT_FALSE(NET_USE(areas, ui, "st_ROK", "rok", false, 1, &why));
    EXPECT_TRUE(why.busy());
    EXPECT_EQ(ui.pauses, 1);
    EXPECT_EQ(ui.pausedMs, 1000);
    EXPECT_EQ(areas.cur(), nullptr);

    ui.pauses = ui.pausedMs = 0;
    EXPECT_FALSE(NET_USE(areas, ui, "st_ROK", "rok", true, 10));
    EXPECT_EQ(ui.pauses, 10);
    EXPECT_EQ(ui.pausedMs, 10000);
}

TEST_F(NetUseTest, ZeroAttemptsTriesUntilTheTableIsFree) {
    auto other = openTable("st_rok.dbf", OpenMode::Shared);
    ui.onPause = [&](int n) {
        if (n == 37) other.reset();  // the other station leaves after 37 tries
    };
    // The 37th pause frees the file, so the 38th try succeeds after exactly 37 pauses.
    EXPECT_TRUE(NET_USE(areas, ui, "st_ROK", "rok", true, 0));
    EXPECT_EQ(ui.pauses, 37);
    EXPECT_TRUE(areas.cur()->exclusive());
}

TEST_F(NetUseTest, AKeyEndsThePauseButNotTheAttempts) {
    auto other = openTable("st_rok.dbf", OpenMode::Exclusive);
    // keyEndsPause cuts each pause short, yet all three tries and their pauses still happen.
    ui.keyEndsPause = true;
    EXPECT_FALSE(NET_USE(areas, ui, "st_ROK", "rok", false, 3));
    EXPECT_EQ(ui.pauses, 3);
}

// NotFound and Corrupt are final: they fail at once even with unlimited tries, without pausing,
// and the damaged file is left untouched.
TEST_F(NetUseTest, MissingOrDamagedFilesAreNotRetried) {
    Status why;
    EXPECT_FALSE(NET_USE(areas, ui, "nothing", "x", false, 0, &why));  // 0 attempts must not hang
    EXPECT_EQ(why.code(), Code::NotFound);
    writeFile("broken.dbf", "this is no table");
    EXPECT_FALSE(NET_USE(areas, ui, "broken", "x", true, 0, &why));
    EXPECT_EQ(why.code(), Code::Corrupt);
    EXPECT_EQ(ui.pauses, 0);
    EXPECT_EQ(readFile("broken.dbf"), "this is no table");
}

// The standing note appears only for the exclusive open of st_ROK. The rob/nk01 spellings, with
// any case or separator, and the strukt file open quietly, as does a shared st_ROK. Each log entry
// is save:coordinates:payload or restore:payload, and the restored payload must equal the saved
// one.
TEST_F(NetUseTest, OpeningNoteAndSavedBlock) {
    ::mkdir("rob", 0777);
    makeTable("rob/nk01.dbf", {{"LP", 'C', 3, 0}}, {});
    makeTable("strukt05.dbf", {{"FIELD_NAME", 'C', 10, 0}}, {});
    struct Case {
        const char* file;
        bool exclusive;
        bool note;
    } cases[] = {
        {"st_ROK", true, true},   {"st_ROK", false, false},  {"rob\\nk01", true, false},
        {"ROB\\NK01", true, false}, {"rob/nk01", true, false}, {"strukt05", true, false},
        {"STRUKT05", true, false},
    };
    for (const Case& c : cases) {
        ui.said.clear();
        ui.blocks.clear();
        areas.close(area::ROK);
        ASSERT_TRUE(NET_USE(areas, ui, c.file, "x", c.exclusive, 1)) << c.file;
        EXPECT_EQ(ui.saw("standing:Otwieram plik " + std::string(c.file) + ".dbf"), c.note) << c.file;
        EXPECT_EQ(ui.count("standing:"), c.note ? 1 : 0) << c.file;
        // The block under the message window is saved first and put back at the end.
        ASSERT_EQ(ui.blocks.size(), 2u) << c.file;
        EXPECT_EQ(ui.blocks[0].substr(0, ui.blocks[0].rfind(':')), "save:15,30,20,72");
        EXPECT_EQ(ui.blocks[1], "restore:" + ui.blocks[0].substr(ui.blocks[0].rfind(':') + 1));
    }
    // Failing opens put the block back too.
    ui.blocks.clear();
    areas.close(area::ROK);
    auto other = openTable("st_rok.dbf", OpenMode::Exclusive);
    EXPECT_FALSE(NET_USE(areas, ui, "st_ROK", "rok", true, 2));
    ASSERT_EQ(ui.blocks.size(), 2u);
    EXPECT_EQ(ui.blocks[1].rfind("restore:", 0), 0u);
}

// ---- record locks and appends --------------------------------------------

class LockTest : public NetUseTest {
protected:
    void SetUp() override {
        NetUseTest::SetUp();
        // Lock pauses are counted rather than slept, and onSleep can act at a given pause number.
        // TearDown removes the hook because it captures this fixture.
        setLockSleep([this](int ms) {
            ++sleeps;
            sleptMs += ms;
            if (onSleep) onSleep(sleeps);
        });
        // Two shared handles on one file stand for two stations, both on record 2, so theirs can
        // hold what mine tries to lock.
        mine = openTable("st_rok.dbf", OpenMode::Shared);
        theirs = openTable("st_rok.dbf", OpenMode::Shared);
        ASSERT_TRUE(mine && theirs);
        ASSERT_TRUE(mine->go(2).ok());
        ASSERT_TRUE(theirs->go(2).ok());
    }
    void TearDown() override {
        setLockSleep(nullptr);
        NetUseTest::TearDown();
    }
    int sleeps = 0;
    int sleptMs = 0;
    std::function<void(int)> onSleep;
    std::unique_ptr<Table> mine, theirs;
};

TEST_F(LockTest, FreeRecordIsLockedAtOnce) {
    EXPECT_TRUE(REC_LOCK(*mine, 10));
    EXPECT_TRUE(mine->isLocked());
    EXPECT_EQ(sleeps, 0);
}

TEST_F(LockTest, AllowanceGivesTheDocumentedNumberOfTries) {
    // With the record held throughout, the pauses tell the tries: one try
    // before the loop and one before every pause.
    struct Case {
        int seconds, pauses;
    } cases[] = {{10, 20}, {1, 2}, {5, 10}, {20, 40}};
    ASSERT_TRUE(theirs->lockRecord());
    for (const Case& c : cases) {
        sleeps = sleptMs = 0;
        EXPECT_FALSE(REC_LOCK(*mine, c.seconds)) << c.seconds;
        EXPECT_EQ(sleeps, c.pauses) << c.seconds;
        EXPECT_EQ(sleptMs, c.pauses * 500) << c.seconds;
    }
}

TEST_F(LockTest, ReleasedDuringThePausesIsTakenByTheNextTry) {
    // REC_LOCK(1) makes 3 tries: one before the loop, then try-pause twice.
    // Freed in the first pause: the third try gets it.  Freed in the second
    // pause: no try is left.
    ASSERT_TRUE(theirs->lockRecord());
    onSleep = [&](int n) {
        if (n == 1) { ASSERT_TRUE(theirs->unlock().ok()); }
    };
    EXPECT_TRUE(REC_LOCK(*mine, 1));
    EXPECT_EQ(sleeps, 1);
    ASSERT_TRUE(mine->unlock().ok());

    ASSERT_TRUE(theirs->lockRecord());
    sleeps = 0;
    onSleep = [&](int n) {
        if (n == 2) { ASSERT_TRUE(theirs->unlock().ok()); }
    };
    EXPECT_FALSE(REC_LOCK(*mine, 1));
    EXPECT_EQ(sleeps, 2);
}

TEST_F(LockTest, ZeroWaitsUntilTheLockIsHad) {
    ASSERT_TRUE(theirs->lockRecord());
    // Zero sets no limit: the record is freed in the 150th pause and the next try takes it.
    onSleep = [&](int n) {
        if (n == 150) { ASSERT_TRUE(theirs->unlock().ok()); }
    };
    EXPECT_TRUE(REC_LOCK(*mine, 0));
    EXPECT_EQ(sleeps, 150);
}

TEST_F(LockTest, NothingToLockAtTheEnd) {
    ASSERT_TRUE(mine->goBottom().ok());
    ASSERT_TRUE(mine->skip(1).ok());
    ASSERT_TRUE(mine->eof());
    // With no record to lock, even zero fails at once; the WorkAreas overloads fail when there is
    // no current table.
    EXPECT_FALSE(REC_LOCK(*mine, 0));  // must not wait forever
    WorkAreas empty;
    EXPECT_FALSE(REC_LOCK(empty, 1));
    EXPECT_FALSE(ADD_REC(empty, 1));
}

TEST_F(LockTest, AddRecAppendsALockedRecordOrGivesUpInTime) {
    ASSERT_TRUE(ADD_REC(*mine, 1));
    EXPECT_EQ(mine->recCount(), 4u);
    EXPECT_EQ(mine->recno(), 4u);
    EXPECT_TRUE(mine->isLocked());
    ASSERT_TRUE(mine->unlock().ok());

    // Another station in the middle of its own append holds the append lock.
    LockedFile other;
    ASSERT_TRUE(other.open("st_rok.dbf", false).ok());
    ASSERT_TRUE(other.tryLock(lockoff::kAppend, 1, LockKind::Exclusive).ok());
    sleeps = 0;
    EXPECT_FALSE(ADD_REC(*mine, 1));
    EXPECT_EQ(sleeps, 2);
    EXPECT_EQ(mine->recCount(), 4u);
    onSleep = [&](int n) {
        if (n == 3) other.unlock(lockoff::kAppend, 1);
    };
    sleeps = 0;
    EXPECT_TRUE(ADD_REC(*mine, 10));
    EXPECT_EQ(sleeps, 3);
    EXPECT_EQ(mine->recCount(), 5u);
    EXPECT_TRUE(mine->isLocked());
}

}  // namespace
}  // namespace st::testkit

// Two processes on one table: exclusive against shared opens, record locks,
// concurrent appends with index upkeep, and a process killed mid-append.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/mman.h>
#include <sys/stat.h>

#include <chrono>
#include <random>
#include <set>

#include "text/bytes.h"
#include "store/table.h"
#include "store_test_util.h"

namespace st {
namespace {

using testkit::TempDir;

// A child process that runs `fn` and exits with its result (0 = success).
// Pipes let parent and child wait for each other without sleeping.
class Child {
public:
    template <class F>
    explicit Child(F fn) {
        if (pipe(toChild_) != 0 || pipe(toParent_) != 0) std::abort();
        pid_ = fork();
        if (pid_ == 0) {
            ::close(toChild_[1]);
            ::close(toParent_[0]);
            int rc = fn(*this);
            _exit(rc);
        }
        ::close(toChild_[0]);
        ::close(toParent_[1]);
    }
    ~Child() {
        if (pid_ > 0 && !waited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        ::close(toChild_[1]);
        ::close(toParent_[0]);
    }
    // In the child.
    void tellParent() {
        char c = 1;
        (void)!write(toParent_[1], &c, 1);
    }
    void waitParent() {
        char c;
        (void)!read(toChild_[0], &c, 1);
    }
    // In the parent.
    bool waitChild() {
        char c;
        return read(toParent_[0], &c, 1) == 1;
    }
    void tellChild() {
        char c = 1;
        (void)!write(toChild_[1], &c, 1);
    }
    int join() {
        int status = 0;
        waitpid(pid_, &status, 0);
        waited_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    }
    pid_t pid() const { return pid_; }
    void killed() {
        kill(pid_, SIGKILL);
        join();
    }

private:
    pid_t pid_ = -1;
    int toChild_[2] = {-1, -1}, toParent_[2] = {-1, -1};
    bool waited_ = false;
};

class Processes : public ::testing::Test {
protected:
    void SetUp() override {
        path = dir.file("st_rok.dbf");
        ntxPath = dir.file("st_rok.ntx");
        ASSERT_TRUE(Table::create(path, {{"INDEKS", 'C', 8, 0}, {"ROK", 'C', 4, 0}, {"UM_RO", 'N', 12, 2}}).ok());
        std::unique_ptr<Table> t;
        ASSERT_TRUE(Table::open(path, OpenMode::Exclusive, &t).ok());
        ASSERT_TRUE(t->appendBlank());
        ASSERT_TRUE(t->put("INDEKS", "FIRST").ok());
        ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    }

    TempDir dir;
    std::string path, ntxPath;
};

TEST_F(Processes, ExclusiveOpenFailsWhileAnotherProcessHasTheTable) {
    Child c([&](Child& me) {
        std::unique_ptr<Table> t;
        if (!Table::open(path, OpenMode::Shared, &t)) return 1;
        if (!t->attachIndex(ntxPath)) return 2;
        me.tellParent();
        me.waitParent();
        return 0;
    });
    ASSERT_TRUE(c.waitChild());
    std::unique_ptr<Table> t;
    EXPECT_EQ(Table::open(path, OpenMode::Exclusive, &t).code(), Code::Busy);
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &t).ok());
    // The index is held shared by the other process too.
    std::unique_ptr<Table> ex;
    EXPECT_EQ(Table::create(path, {{"A", 'C', 1, 0}}).code(), Code::Busy);
    EXPECT_EQ(t->createIndex(ntxPath, "indeks").code(), Code::Busy);
    t.reset();
    c.tellChild();
    EXPECT_EQ(c.join(), 0);
    // The other process is gone: its locks went with it.
    EXPECT_TRUE(Table::open(path, OpenMode::Exclusive, &ex).ok());
}

TEST_F(Processes, ARecordLockedByOneProcessWaitsForItsUnlock) {
    Child c([&](Child& me) {
        std::unique_ptr<Table> t;
        if (!Table::open(path, OpenMode::Shared, &t)) return 1;
        if (!t->go(1) || !t->lockRecord()) return 2;
        if (!t->put("ROK", "1999")) return 3;
        me.tellParent();
        me.waitParent();
        if (!t->unlock()) return 4;
        me.tellParent();
        me.waitParent();
        return 0;
    });
    ASSERT_TRUE(c.waitChild());
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &t).ok());
    ASSERT_TRUE(t->go(1).ok());
    EXPECT_TRUE(t->lockRecord().busy());
    EXPECT_EQ(t->str("ROK"), "    ");  // not yet written
    c.tellChild();
    ASSERT_TRUE(c.waitChild());
    ASSERT_TRUE(t->lockRecord());
    EXPECT_EQ(t->str("ROK"), "1999");  // re-read under the lock
    ASSERT_TRUE(t->unlock().ok());
    c.tellChild();
    EXPECT_EQ(c.join(), 0);
}

// Appends `n` records with INDEKS "<tag>nnnnn" to the shared table, retrying
// while the other process holds the append lock.
int appendMany(const std::string& path, const std::string& ntxPath, char tag, int n, Child* me) {
    std::unique_ptr<Table> t;
    if (!Table::open(path, OpenMode::Shared, &t)) return 1;
    if (!t->attachIndex(ntxPath)) return 2;
    if (me) {
        me->tellParent();
        me->waitParent();
    }
    char key[16];
    for (int i = 0; i < n; ++i) {
        int tries = 0;
        for (Status a = t->appendBlank(); !a; a = t->appendBlank()) {
            if (!a.busy() || ++tries > 1000000) return 3;
            usleep(tries < 100 ? 0 : 100);
        }
        std::snprintf(key, sizeof key, "%c%05d", tag, i);
        if (!t->put("INDEKS", key)) return 4;
        if (!t->put("ROK", "2026")) return 5;
        if (!t->unlock().ok()) return 6;
    }
    return 0;
}

TEST_F(Processes, TwoProcessesAppendingAtOnceLoseNothing) {
    const int n = 10000;
    Child a([&](Child& me) { return appendMany(path, ntxPath, 'A', n, &me); });
    Child b([&](Child& me) { return appendMany(path, ntxPath, 'B', n, &me); });
    ASSERT_TRUE(a.waitChild());
    ASSERT_TRUE(b.waitChild());
    a.tellChild();
    b.tellChild();
    EXPECT_EQ(a.join(), 0);
    EXPECT_EQ(b.join(), 0);

    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(path, OpenMode::Exclusive, &t).ok());
    EXPECT_EQ(t->recCount(), uint32_t(2 * n + 1));
    // Every record once, physically.
    std::set<std::string> seen;
    ASSERT_TRUE(t->goTop().ok());
    while (!t->eof()) {
        EXPECT_TRUE(seen.insert(t->trimmed("INDEKS")).second) << t->trimmed("INDEKS");
        ASSERT_TRUE(t->skip().ok());
    }
    EXPECT_EQ(seen.size(), size_t(2 * n + 1));
    // And in the index, in key order.
    ASSERT_TRUE(t->attachIndex(ntxPath).ok());
    ASSERT_TRUE(t->verifyIndex(1).ok());
    std::vector<std::string> inOrder;
    ASSERT_TRUE(t->goTop().ok());
    while (!t->eof()) {
        inOrder.push_back(t->trimmed("INDEKS"));
        ASSERT_TRUE(t->skip().ok());
    }
    std::vector<std::string> want(seen.begin(), seen.end());
    EXPECT_EQ(inOrder, want);
}

TEST_F(Processes, AProcessKilledWhileAppendingLeavesAReadableTable) {
    Child c([&](Child&) { return appendMany(path, ntxPath, 'K', 1000000, nullptr); });
    // Wait until it has appended a good number of records.
    for (int i = 0; i < 20000; ++i) {
        std::string head = testkit::readFile(path).substr(0, 8);
        if (head.size() == 8 && bytes::get32(head.data() + 4) > 3000) break;
        usleep(1000);
    }
    c.killed();

    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(path, OpenMode::Exclusive, &t).ok());
    uint32_t count = t->recCount();
    EXPECT_GT(count, 3000u);
    uint32_t visible = 0;
    ASSERT_TRUE(t->goTop().ok());
    while (!t->eof()) {
        ++visible;
        ASSERT_TRUE(t->skip().ok());
    }
    EXPECT_EQ(visible, count);
    // Appending goes on where the count says.
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->put("INDEKS", "AFTER").ok());
    ASSERT_TRUE(t->unlock().ok());
    t->close();
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &t).ok());
    EXPECT_EQ(t->recCount(), count + 1);
    ASSERT_TRUE(t->go(count + 1).ok());
    EXPECT_EQ(t->trimmed("INDEKS"), "AFTER");
    // The index may lack the last key; it is either sound or reported, and
    // a rebuild always works.
    Status st = t->attachIndex(ntxPath);
    if (st) st = t->verifyIndex(1);
    EXPECT_TRUE(st.ok() || st.code() == Code::Corrupt) << st.message();
    t->closeIndexes();
    t->close();
    ASSERT_TRUE(Table::open(path, OpenMode::Exclusive, &t).ok());
    ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
    ASSERT_TRUE(t->verifyIndex(1).ok());
}

// Fills the table with `n` records "K<nnnnn>0" / 2000 (besides FIRST) and
// rebuilds its index.
void fillPermanent(const std::string& path, const std::string& ntxPath, int n) {
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(path, OpenMode::Exclusive, &t).ok());
    char key[16];
    for (int i = 0; i < n; ++i) {
        ASSERT_TRUE(t->appendBlank());
        std::snprintf(key, sizeof key, "K%05d0", i);
        ASSERT_TRUE(t->put("INDEKS", key).ok());
        ASSERT_TRUE(t->put("ROK", "2000").ok());
    }
    ASSERT_TRUE(t->createIndex(ntxPath, "indeks+rok").ok());
}

// The sharing tests run twice: on this (local) disk, with reads through
// mapped views and lock-free index look-ups, and as on a network drive
// (ST_STORE_NO_MAP), with pread and the index lock for every look-up.
class Sharing : public Processes, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        Processes::SetUp();
        if (GetParam()) setenv("ST_STORE_NO_MAP", "1", 1);
    }
    void TearDown() override { unsetenv("ST_STORE_NO_MAP"); }
};

INSTANTIATE_TEST_SUITE_P(Disks, Sharing, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Network" : "Local"; });

// Index look-ups on a shared table first run without the index lock on
// cached pages: a key another process changed must still be seen by the very
// next seek, every time (and the record read must be the changed one).
TEST_P(Sharing, AKeyChangedByAnotherProcessIsSeenByTheNextSeek) {
    const int n = 300, rounds = 200;
    fillPermanent(path, ntxPath, n);
    Child c([&](Child& me) {
        std::unique_ptr<Table> t;
        if (!Table::open(path, OpenMode::Shared, &t) || !t->attachIndex(ntxPath)) return 1;
        char from[16], to[16];
        for (int i = 0; i < rounds; ++i) {
            me.waitParent();
            std::snprintf(from, sizeof from, "K%05d0", i);
            std::snprintf(to, sizeof to, "K%05d5", n - 1 - i);  // moves it to another leaf
            if (!t->seek(from).found() || !t->lockRecord()) return 2;
            if (!t->put("INDEKS", to)) return 3;
            if (!t->unlock().ok()) return 4;
            me.tellParent();
        }
        return 0;
    });
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &t).ok());
    ASSERT_TRUE(t->attachIndex(ntxPath).ok());
    char from[16], to[16];
    for (int i = 0; i < rounds; ++i) {
        std::snprintf(from, sizeof from, "K%05d0", i);
        std::snprintf(to, sizeof to, "K%05d5", n - 1 - i);
        // Both pages are in this process's cache before the change.
        ASSERT_TRUE(t->seek(from).found()) << i;
        EXPECT_FALSE(t->seek(to).found()) << i;
        const uint32_t rec = uint32_t(i + 2);
        c.tellChild();
        ASSERT_TRUE(c.waitChild());
        EXPECT_FALSE(t->seek(from).found()) << i;
        ASSERT_TRUE(t->seek(to).found()) << i;
        EXPECT_EQ(t->recno(), rec);
        EXPECT_EQ(t->trimmed("INDEKS"), to);
    }
    EXPECT_EQ(c.join(), 0);
    ASSERT_TRUE(t->verifyIndex(1).ok());
}

// One process keeps adding, changing and deleting keys (page splits,
// merges, a moving root) while another seeks and walks the index without
// pause: every key that never changes is found on every seek, and every walk
// in key order meets all of them, in order.  A torn page or a stale root
// would lose or misplace some.
TEST_P(Sharing, AReaderNeverSeesATornIndexWhileAnotherProcessChangesIt) {
    const int n = 1500;
    fillPermanent(path, ntxPath, n);
    auto* done = static_cast<volatile int*>(
        mmap(nullptr, sizeof(int), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(done, MAP_FAILED);
    *done = 0;
    Child w([&](Child& me) {
        std::unique_ptr<Table> t;
        if (!Table::open(path, OpenMode::Shared, &t) || !t->attachIndex(ntxPath)) return 1;
        me.tellParent();
        me.waitParent();
        char key[16];
        int rc = 0;
        for (int round = 0; round < 3 && rc == 0; ++round) {
            for (int i = 0; i < n && rc == 0; i += 2) {
                if (!t->appendBlank()) rc = 2;
                std::snprintf(key, sizeof key, "K%05d5", (i * 7 + round) % n);
                if (rc == 0 && (!t->put("INDEKS", key) || !t->put("ROK", "2001"))) rc = 3;
                if (!t->unlock() && rc == 0) rc = 6;
            }
            // Move and delete what this round added.
            for (uint32_t r = t->recCount(); rc == 0 && r > uint32_t(n + 1); --r) {
                if (!t->go(r) || t->deleted() || !t->lockRecord()) continue;
                std::snprintf(key, sizeof key, "K%05d7", int(r) % n);
                if (!t->put("INDEKS", key)) rc = 4;
                if (r % 2 == 0 && rc == 0 && !t->deleteRecord()) rc = 5;
                if (!t->unlock() && rc == 0) rc = 7;
            }
        }
        *done = 1;
        return rc;
    });
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &t).ok());
    ASSERT_TRUE(t->attachIndex(ntxPath).ok());
    ASSERT_TRUE(w.waitChild());
    w.tellChild();
    long seeks = 0, walks = 0;
    char key[16];
    std::mt19937 rng(7);
    bool bad = false;
    // (The time limit only keeps a writer that died from hanging the test.)
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!bad && (*done == 0 || walks == 0) && std::chrono::steady_clock::now() < until) {
        for (int k = 0; k < 200 && !bad; ++k, ++seeks) {
            int i = int(rng() % uint32_t(n));
            std::snprintf(key, sizeof key, "K%05d0", i);
            if (!t->seek(key).found() || t->trimmed("INDEKS") != key || t->recno() != uint32_t(i + 2)) {
                ADD_FAILURE() << "seek " << key << ": found " << t->found() << " record " << t->recno();
                bad = true;
            }
        }
        int next = 0;
        ASSERT_TRUE(t->goTop().ok());
        while (!t->eof() && !bad) {
            if (t->str("ROK") == "2000") {
                std::snprintf(key, sizeof key, "K%05d0", next);
                if (t->trimmed("INDEKS") != key) {
                    ADD_FAILURE() << "walk met " << t->trimmed("INDEKS") << " where " << key << " belongs";
                    bad = true;
                }
                ++next;
            }
            const Status moved = t->skip();
            ASSERT_TRUE(moved.ok()) << moved.message();

        }
        if (!bad && next != n) {
            ADD_FAILURE() << "walk met " << next << " of " << n << " unchanging keys";
            bad = true;
        }
        ++walks;
    }
    EXPECT_EQ(*done, 1);
    EXPECT_EQ(w.join(), 0);
    EXPECT_GT(seeks, 0);
    munmap(const_cast<int*>(done), sizeof(int));
    t->close();
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &t).ok());
    ASSERT_TRUE(t->attachIndex(ntxPath).ok());
    EXPECT_TRUE(t->verifyIndex(1).ok());
}

void foreignBusHandler(int) { _exit(99); }

// Files cut short behind a shared open's back (as a foreign program might):
// the reads through the views report it instead of ending the process, also
// when some other part of the program had put its own SIGBUS handler in
// place (as the terminal does for its clean-up).
TEST_P(Sharing, FilesCutShortByAnotherProgramAreReportedNotACrash) {
    fillPermanent(path, ntxPath, 2000);
    {
        std::unique_ptr<Table> first;  // the store's handler goes in place
        ASSERT_TRUE(Table::open(path, OpenMode::Shared, &first).ok());
    }
    struct sigaction foreign{}, before{};
    foreign.sa_handler = foreignBusHandler;
    sigemptyset(&foreign.sa_mask);
    ASSERT_EQ(sigaction(SIGBUS, &foreign, &before), 0);
    struct Restore {
        struct sigaction* sa;
        ~Restore() { sigaction(SIGBUS, sa, nullptr); }
    } restore{&before};
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(path, OpenMode::Shared, &t).ok());
    ASSERT_TRUE(t->attachIndex(ntxPath).ok());
    ASSERT_TRUE(t->seek("K019990").found());  // the views reach the end of both files
    ASSERT_TRUE(t->go(1500).ok());
    ASSERT_EQ(::truncate(path.c_str(), 4096), 0);
    EXPECT_FALSE(t->go(1800).ok());
    EXPECT_FALSE(t->refresh().ok());
    ASSERT_EQ(::truncate(ntxPath.c_str(), 0), 0);
    EXPECT_TRUE(t->seek("K000010").failed());
    EXPECT_TRUE(t->seek("K019990").failed());
}

// A full disk (here: a file-size limit) in the middle of appending: every
// append reported as done is in the table, nothing else is counted except the
// one that failed, and the table opens cleanly.
class DiskFull : public Processes, public ::testing::WithParamInterface<std::tuple<OpenMode, bool>> {};

TEST_P(DiskFull, FailedWritesLoseNothingAndLeaveATableThatOpens) {
    const OpenMode mode = std::get<0>(GetParam());
    const bool withIndex = std::get<1>(GetParam());
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    Child c([&](Child&) {
        ::close(report[0]);
        std::unique_ptr<Table> t;
        if (!Table::open(path, mode, &t)) return 1;
        if (withIndex && !t->attachIndex(ntxPath)) return 2;
        signal(SIGXFSZ, SIG_IGN);
        struct stat sb;
        stat(path.c_str(), &sb);
        rlimit rl{rlim_t(sb.st_size + 20000), rlim_t(sb.st_size + 20000)};
        setrlimit(RLIMIT_FSIZE, &rl);
        int done = 0;
        for (int i = 0; i < 100000; ++i) {
            if (!t->appendBlank()) break;
            char key[16];
            std::snprintf(key, sizeof key, "D%05d", i);
            if (!t->put("INDEKS", key) || !t->put("ROK", "2026")) return 3;
            if (!t->flush()) break;
            if (!t->unlock()) break;
            ++done;

        }
        (void)!write(report[1], &done, sizeof done);
        t.reset();  // closing may fail to write too; nothing may be lost
        return 0;
    });
    ::close(report[1]);
    int done = -1;
    ASSERT_EQ(read(report[0], &done, sizeof done), ssize_t(sizeof done));
    ::close(report[0]);
    EXPECT_EQ(c.join(), 0);
    EXPECT_GT(done, 100);
    EXPECT_LT(done, 100000);
    // Without the index the table itself met the limit (a mapped one after
    // its reserved room).

    std::unique_ptr<Table> t;
    Status st = Table::open(path, OpenMode::Shared, &t);
    ASSERT_TRUE(st.ok()) << st.message();
    ASSERT_GE(t->recCount(), uint32_t(done + 1));
    ASSERT_LE(t->recCount(), uint32_t(done + 2));
    for (int i = 0; i < done; ++i) {
        ASSERT_TRUE(t->go(uint32_t(i + 2)).ok());
        char key[16];
        std::snprintf(key, sizeof key, "D%05d", i);
        ASSERT_EQ(t->trimmed("INDEKS"), key);
    }
    if (t->recCount() == uint32_t(done + 2)) {
        // The append that failed: counted either blank or with its values
        // (when only the index could not be written).
        ASSERT_TRUE(t->go(uint32_t(done + 2)).ok());
        char key[16];
        std::snprintf(key, sizeof key, "D%05d", done);
        EXPECT_TRUE(t->trimmed("INDEKS").empty() || t->trimmed("INDEKS") == key) << t->trimmed("INDEKS");
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, DiskFull,
                         ::testing::Combine(::testing::Values(OpenMode::Shared, OpenMode::Exclusive),
                                            ::testing::Bool()));

}  // namespace
}  // namespace st

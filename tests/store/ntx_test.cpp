// NTX B-tree: random inserts and removals checked against a sorted model and
// the tree invariants, bulk builds, sharing one index between two handles,
// and the legacy sample file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <set>

#include "text/bytes.h"
#include "store/ntx.h"
#include "store_test_util.h"

namespace st {
namespace {

using testkit::TempDir;
using Model = std::set<std::pair<std::string, uint32_t>>;

std::vector<std::pair<std::string, uint32_t>> contents(Ntx& x) {
    std::vector<std::pair<std::string, uint32_t>> out;
    Status st = x.walk([&](const char* k, uint32_t r) {
        out.emplace_back(std::string(k, size_t(x.keySize())), r);
        return true;
    });
    EXPECT_TRUE(st.ok()) << st.message();
    return out;
}

void expectMatches(Ntx& x, const Model& model) {
    Ntx::CheckResult cr;
    Status st = x.check(&cr);
    ASSERT_TRUE(st.ok()) << st.message();
    EXPECT_EQ(cr.keys, model.size());
    auto got = contents(x);
    ASSERT_EQ(got.size(), model.size());
    EXPECT_TRUE(std::equal(got.begin(), got.end(), model.begin()));
}

std::unique_ptr<Ntx> emptyIndex(const std::string& path, int keySize, OpenMode mode = OpenMode::Exclusive) {
    std::vector<char> none;
    Status st = Ntx::build(path, "KLUCZ", keySize, false, none, 0);
    EXPECT_TRUE(st.ok()) << st.message();
    std::unique_ptr<Ntx> x;
    st = Ntx::open(path, mode, &x);
    EXPECT_TRUE(st.ok()) << st.message();
    return x;
}

std::string randomKey(std::mt19937& rng, int size, int alphabet) {
    std::string k(size_t(size), ' ');
    int len = 1 + int(rng() % 3);
    for (int i = 0; i < len && i < size; ++i) k[size_t(i)] = char('A' + rng() % unsigned(alphabet));
    return k;
}

TEST(NtxFormat, CapacityFollowsTheKeySize) {
    EXPECT_EQ(ntx::maxKeysFor(8), 55);
    EXPECT_EQ(ntx::maxKeysFor(12), 45);
    EXPECT_EQ(ntx::maxKeysFor(13), 43);
    EXPECT_EQ(ntx::maxKeysFor(78), 10);
}

TEST(NtxFormat, EmptyIndexIsHeaderPlusOneLeaf) {
    TempDir dir;
    std::string b;
    {
        auto x = emptyIndex(dir.file("e.ntx"), 8);
        b = testkit::readFile(dir.file("e.ntx"));
        EXPECT_GE(b.size(), 2048u);  // room reserved while open exclusively
    }
    b = testkit::readFile(dir.file("e.ntx"));  // cut back on close
    auto x = emptyIndex(dir.file("e.ntx"), 8);
    ASSERT_EQ(b.size(), 2048u);
    EXPECT_EQ(bytes::get16(b.data() + ntx::kSignature), 6);
    EXPECT_EQ(bytes::get32(b.data() + ntx::kRoot), 1024u);
    EXPECT_EQ(bytes::get16(b.data() + ntx::kItemSize), 16);
    EXPECT_EQ(bytes::get16(b.data() + ntx::kMaxKeys), 55);
    EXPECT_EQ(bytes::get16(b.data() + ntx::kHalf), 27);
    EXPECT_EQ(b.substr(ntx::kExpr, 6), std::string("KLUCZ\0", 6));
    EXPECT_EQ(bytes::get16(b.data() + 1024), 0);
    Ntx::Pos p;
    ASSERT_TRUE(x->beginRead().ok());
    ASSERT_TRUE(x->first(&p).ok());
    EXPECT_FALSE(p.valid);
    ASSERT_TRUE(x->end().ok());
}

// Random inserts and removals against a sorted model.  Small pages (a long
// key) give a deep tree, so splits, borrows and merges happen on every level.
class NtxRandom : public ::testing::TestWithParam<int> {};

TEST_P(NtxRandom, MatchesASortedModel) {
    const int keySize = GetParam();
    const unsigned seed = 12345u + unsigned(keySize);
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    TempDir dir;
    auto x = emptyIndex(dir.file("r.ntx"), keySize);
    Model model;
    uint32_t nextRec = 1;
    for (int round = 0; round < 6; ++round) {
        // Grow, then shrink, with a mix of both in each phase.
        bool growing = round % 2 == 0;
        for (int op = 0; op < 1500; ++op) {
            bool ins = model.empty() || (rng() % 100) < (growing ? 75u : 25u);
            ASSERT_TRUE(x->beginWrite().ok());
            if (ins) {
                std::string k = randomKey(rng, keySize, 6);
                uint32_t r = nextRec++;
                ASSERT_TRUE(x->insert(k.data(), r).ok());
                model.emplace(k, r);
            } else {
                auto it = model.begin();
                std::advance(it, long(rng() % model.size()));
                bool removed = false;
                ASSERT_TRUE(x->remove(it->first.data(), it->second, &removed).ok());
                EXPECT_TRUE(removed);
                model.erase(it);
            }
            ASSERT_TRUE(x->end().ok());
            if (op % 500 == 0) expectMatches(*x, model);
        }
        expectMatches(*x, model);
    }
    // Empty it completely: the root becomes an empty leaf, pages go free.
    while (!model.empty()) {
        ASSERT_TRUE(x->beginWrite().ok());
        ASSERT_TRUE(x->remove(model.begin()->first.data(), model.begin()->second).ok());
        ASSERT_TRUE(x->end().ok());
        model.erase(model.begin());
    }
    expectMatches(*x, model);
    Ntx::CheckResult cr;
    ASSERT_TRUE(x->check(&cr).ok());
    EXPECT_EQ(cr.pages, 1u);
    EXPECT_GT(cr.freePages, 0u);
    // Freed pages are reused before the file grows.
    size_t size = testkit::readFile(dir.file("r.ntx")).size();
    ASSERT_TRUE(x->beginWrite().ok());
    for (uint32_t r = 1; r <= 200; ++r) {
        std::string k = randomKey(rng, keySize, 20);
        ASSERT_TRUE(x->insert(k.data(), r).ok());
        model.emplace(k, r);
    }
    ASSERT_TRUE(x->end().ok());
    expectMatches(*x, model);
    EXPECT_EQ(testkit::readFile(dir.file("r.ntx")).size(), size);
}

INSTANTIATE_TEST_SUITE_P(KeySizes, NtxRandom, ::testing::Values(8, 40, 150));

TEST(NtxBuild, BulkBuildGivesAValidTreeForEveryCount) {
    TempDir dir;
    for (int keySize : {8, 100}) {
        for (size_t n : {0u, 1u, 5u, 10u, 11u, 12u, 55u, 56u, 57u, 200u, 3000u, 20000u}) {
            SCOPED_TRACE("key " + std::to_string(keySize) + " n " + std::to_string(n));
            std::mt19937 rng{static_cast<unsigned>(n)};
            std::vector<char> entries;
            Model model;
            for (uint32_t r = 1; r <= n; ++r) {
                std::string k = randomKey(rng, keySize, 4);
                entries.insert(entries.end(), k.begin(), k.end());
                entries.insert(entries.end(), reinterpret_cast<char*>(&r), reinterpret_cast<char*>(&r) + 4);
                model.emplace(k, r);
            }
            std::string path = dir.file("b.ntx");
            ASSERT_TRUE(Ntx::build(path, "K", keySize, false, entries, n).ok());
            std::unique_ptr<Ntx> x;
            ASSERT_TRUE(Ntx::open(path, OpenMode::Exclusive, &x).ok());
            expectMatches(*x, model);
            // And it stays valid under changes.
            ASSERT_TRUE(x->beginWrite().ok());
            for (uint32_t r = uint32_t(n) + 1; r <= n + 50; ++r) {
                std::string k = randomKey(rng, keySize, 4);
                ASSERT_TRUE(x->insert(k.data(), r).ok());
                model.emplace(k, r);
            }
            for (int i = 0; i < 30 && !model.empty(); ++i) {
                auto it = model.begin();
                std::advance(it, long(rng() % model.size()));
                ASSERT_TRUE(x->remove(it->first.data(), it->second).ok());
                model.erase(it);
            }
            ASSERT_TRUE(x->end().ok());
            expectMatches(*x, model);
        }
    }
}

TEST(NtxSeek, BoundsFollowKeyThenRecordOrder) {
    TempDir dir;
    auto x = emptyIndex(dir.file("s.ntx"), 4);
    Model model;
    ASSERT_TRUE(x->beginWrite().ok());
    // Many duplicates spread over several pages.
    for (uint32_t r = 1; r <= 600; ++r) {
        std::string k = std::string(1, char('A' + r % 5)) + "   ";
        ASSERT_TRUE(x->insert(k.data(), r).ok());
        model.emplace(k, r);
    }
    ASSERT_TRUE(x->end().ok());
    ASSERT_TRUE(x->beginRead().ok());
    Ntx::Pos p;
    for (uint32_t probe : {0u, 1u, 7u, 300u, 599u, 601u}) {
        for (char c : std::string("@ABCDEF")) {
            std::string k = std::string(1, c) + "   ";
            ASSERT_TRUE(x->lowerBound(k.data(), probe, &p).ok());
            auto it = model.lower_bound({k, probe});
            ASSERT_EQ(p.valid, it != model.end());
            if (p.valid) {
                EXPECT_EQ(p.key, it->first);
                EXPECT_EQ(p.rec, it->second);
            }
            ASSERT_TRUE(x->before(k.data(), probe, &p).ok());
            ASSERT_EQ(p.valid, it != model.begin());
            if (p.valid) {
                auto prev = std::prev(it);
                EXPECT_EQ(p.key, prev->first);
                EXPECT_EQ(p.rec, prev->second);
            }
        }
    }
    ASSERT_TRUE(x->last(&p).ok());
    EXPECT_EQ(p.rec, model.rbegin()->second);
    ASSERT_TRUE(x->end().ok());
}

TEST(NtxSharing, TwoHandlesSeeEachOthersChanges) {
    TempDir dir;
    std::string path = dir.file("sh.ntx");
    auto a = emptyIndex(path, 8, OpenMode::Shared);
    std::unique_ptr<Ntx> b;
    ASSERT_TRUE(Ntx::open(path, OpenMode::Shared, &b).ok());
    std::unique_ptr<Ntx> c;
    EXPECT_EQ(Ntx::open(path, OpenMode::Exclusive, &c).code(), Code::Busy);
    std::mt19937 rng(7);
    Model model;
    for (uint32_t r = 1; r <= 3000; ++r) {
        Ntx& w = (rng() % 2) ? *a : *b;
        ASSERT_TRUE(w.beginWrite().ok());
        std::string k = randomKey(rng, 8, 8);
        ASSERT_TRUE(w.insert(k.data(), r).ok());
        model.emplace(k, r);
        if (r % 3 == 0) {
            auto it = model.begin();
            std::advance(it, long(rng() % model.size()));
            ASSERT_TRUE(w.remove(it->first.data(), it->second).ok());
            model.erase(it);
        }
        ASSERT_TRUE(w.end().ok());
        if (r % 1000 == 0) {
            expectMatches(*a, model);
            expectMatches(*b, model);
        }
    }
    uint16_t v = a->version();
    ASSERT_TRUE(b->beginWrite().ok());
    ASSERT_TRUE(b->insert("ZZZZZZZZ", 9999).ok());
    ASSERT_TRUE(b->end().ok());
    ASSERT_TRUE(a->beginRead().ok());
    // A shared commit makes the counter odd, then the next even value.
    EXPECT_EQ(v % 2, 0);
    EXPECT_EQ(a->version(), uint16_t(v + 2));
    Ntx::Pos p;
    ASSERT_TRUE(a->last(&p).ok());
    EXPECT_EQ(p.rec, 9999u);
    ASSERT_TRUE(a->end().ok());
}

// The version counter as a sequence lock between two handles (two
// stations): a lock-free read is good only when no commit began or ended
// during it, and an odd counter (a change in progress, or a writer killed
// half-way) sends readers to the locked path, which still reads correctly.
TEST(NtxSharing, LockFreeReadsAreCheckedAgainstTheVersionCounter) {
    TempDir dir;
    std::string path = dir.file("sq.ntx");
    auto a = emptyIndex(path, 8, OpenMode::Shared);
    std::unique_ptr<Ntx> b;
    ASSERT_TRUE(Ntx::open(path, OpenMode::Shared, &b).ok());
    for (uint32_t r = 1; r <= 200; ++r) {
        char k[16];
        std::snprintf(k, sizeof k, "K%07u", r * 10);
        ASSERT_TRUE(b->beginWrite().ok());
        ASSERT_TRUE(b->insert(k, r).ok());
        ASSERT_TRUE(b->end().ok());
    }
    Ntx::Pos p;
    // Undisturbed: valid, and the result is right.
    ASSERT_TRUE(a->beginRead(true).ok());
    if (!a->lockFreeBracket()) GTEST_SKIP() << "no lock-free reads on this file system";
    ASSERT_TRUE(a->lowerBound("K0000500", 0, &p).ok());
    ASSERT_TRUE(a->end().ok());
    EXPECT_FALSE(a->disturbed());
    EXPECT_EQ(p.rec, 50u);
    // A commit by the other handle in the middle of the read: disturbed.
    ASSERT_TRUE(a->beginRead(true).ok());
    ASSERT_TRUE(a->lockFreeBracket());
    ASSERT_TRUE(a->lowerBound("K0000500", 0, &p).ok());
    ASSERT_TRUE(b->beginWrite().ok());
    ASSERT_TRUE(b->remove("K0000500", 50).ok());
    ASSERT_TRUE(b->end().ok());
    ASSERT_TRUE(a->end().ok());
    EXPECT_TRUE(a->disturbed());
    // Done again it sees the change, lock-free and undisturbed.
    ASSERT_TRUE(a->beginRead(true).ok());
    EXPECT_TRUE(a->lockFreeBracket());
    ASSERT_TRUE(a->lowerBound("K0000500", 0, &p).ok());
    ASSERT_TRUE(a->end().ok());
    EXPECT_FALSE(a->disturbed());
    EXPECT_EQ(p.rec, 51u);
    // The counter left odd (a writer killed between its pages and the final
    // count): readers take the lock, and see what is in the file.
    uint16_t v = b->version();
    EXPECT_EQ(v % 2, 0);
    {
        int fd = ::open(path.c_str(), O_RDWR);
        ASSERT_GE(fd, 0);
        uint8_t odd[2] = {uint8_t((v + 1) & 0xFF), uint8_t((v + 1) >> 8)};
        ASSERT_EQ(::pwrite(fd, odd, 2, 2), 2);
        ::close(fd);
    }
    ASSERT_TRUE(a->beginRead(true).ok());
    EXPECT_FALSE(a->lockFreeBracket());
    EXPECT_EQ(a->version(), uint16_t(v + 1));
    ASSERT_TRUE(a->lowerBound("K0000500", 0, &p).ok());
    ASSERT_TRUE(a->end().ok());
    EXPECT_FALSE(a->disturbed());
    EXPECT_EQ(p.rec, 51u);
    // The next commit makes it even again (and larger).  The handle that
    // met the odd value under the lock (a writer outside the protocol)
    // stays with the lock; a handle opened afterwards reads lock-free.
    ASSERT_TRUE(b->beginWrite().ok());
    ASSERT_TRUE(b->insert("K0000500", 50).ok());
    ASSERT_TRUE(b->end().ok());
    EXPECT_EQ(b->version(), uint16_t(v + 2));
    ASSERT_TRUE(a->beginRead(true).ok());
    EXPECT_FALSE(a->lockFreeBracket());
    ASSERT_TRUE(a->lowerBound("K0000500", 0, &p).ok());
    ASSERT_TRUE(a->end().ok());
    EXPECT_EQ(p.rec, 50u);
    std::unique_ptr<Ntx> c;
    ASSERT_TRUE(Ntx::open(path, OpenMode::Shared, &c).ok());
    ASSERT_TRUE(c->beginRead(true).ok());
    EXPECT_TRUE(c->lockFreeBracket());
    ASSERT_TRUE(c->lowerBound("K0000500", 0, &p).ok());
    ASSERT_TRUE(c->end().ok());
    EXPECT_FALSE(c->disturbed());
    EXPECT_EQ(p.rec, 50u);
    Ntx::CheckResult cr;
    ASSERT_TRUE(a->check(&cr).ok());
    EXPECT_EQ(cr.keys, 200u);
}

TEST(NtxLegacy, SampleFileReadsInTheExpectedOrder) {
    TempDir dir;
    std::string path = dir.file("ntx-char.ntx");
    testkit::writeFile(path, testkit::readFile(testkit::fixture("ntx-char.ntx")));
    std::unique_ptr<Ntx> x;
    ASSERT_TRUE(Ntx::open(path, OpenMode::Shared, &x).ok());
    EXPECT_EQ(x->expr(), "ntx_char->v1");
    EXPECT_EQ(x->keySize(), 78);
    EXPECT_EQ(x->maxKeys(), 10);
    EXPECT_EQ(x->half(), 5);
    EXPECT_EQ(x->version(), 25);
    Ntx::CheckResult cr;
    ASSERT_TRUE(x->check(&cr).ok());
    EXPECT_EQ(cr.keys, 68u);
    EXPECT_EQ(cr.depth, 2);
    auto got = contents(*x);
    ASSERT_EQ(got.size(), 68u);
    std::vector<uint32_t> firstRecs;
    for (int i = 0; i < 5; ++i) firstRecs.push_back(got[size_t(i)].second);
    EXPECT_EQ(firstRecs, (std::vector<uint32_t>{4, 20, 32, 48, 1}));
    EXPECT_EQ(got[0].first.substr(0, 2), "1 ");
    EXPECT_EQ(got[4].first.substr(0, 3), "10 ");
}

}  // namespace
}  // namespace st

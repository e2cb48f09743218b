// Station numbers claimed through byte locks in rob/stacje.lck.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/station.h"
#include "common/temp_dir.h"

namespace fs = std::filesystem;

namespace {

class StationTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The rob directory must exist before any claim; without it a claim returns its base
        // number and holds nothing.
        fs::create_directories(dir / "rob");
        lock = st::stationLockFile(dir.string());
    }
    st::testkit::TempDir tmp{"station"};
    // dir is initialised from tmp, so it must stay declared after tmp.
    fs::path dir = tmp.path();
    std::string lock;
};

TEST_F(StationTest, LoneStationKeepsItsBaseNumber) {
    for (int base : {1, 11}) {
        st::StationClaim c;
        EXPECT_EQ(c.claim(lock, base), base);
        EXPECT_TRUE(c.held());
        EXPECT_TRUE(st::StationClaim::taken(lock, base));
    }
}

TEST_F(StationTest, SecondAndThirdStationsTakeTheNextFreeNumbers) {
    st::StationClaim a, b, c;
    EXPECT_EQ(a.claim(lock, 1), 1);
    EXPECT_EQ(b.claim(lock, 1), 2);
    EXPECT_EQ(c.claim(lock, 1), 3);
    // The first one ends: its number is free again for the next run.
    a.release();
    EXPECT_FALSE(st::StationClaim::taken(lock, 1));
    st::StationClaim d;
    // The number freed by a is the lowest free one, while b and c still hold 2 and 3.
    EXPECT_EQ(d.claim(lock, 1), 1);
    // Stations without the company file count from 11, apart from those with it.
    st::StationClaim e;
    // Claims from base 1 only reached 3 here, so 11 is still free.
    EXPECT_EQ(e.claim(lock, 11), 11);
}

TEST_F(StationTest, AllNumbersTakenFallsBackToTheBaseWithoutAClaim) {
    // Holds one claim per number from 90 up to kMaxStation, so every one of them ends up taken.
    std::vector<st::StationClaim> held(st::kMaxStation - 90 + 1);
    for (int i = 0; i < static_cast<int>(held.size()); ++i) EXPECT_EQ(held[i].claim(lock, 90), 90 + i);
    st::StationClaim late;
    // With every number taken, the claim returns its base 90 and held() reports false.
    EXPECT_EQ(late.claim(lock, 90), 90);
    EXPECT_FALSE(late.held());
}

TEST_F(StationTest, MissingRobDirectoryGivesTheBaseNumber) {
    fs::remove_all(dir / "rob");
    st::StationClaim c;
    EXPECT_EQ(c.claim(lock, 11), 11);
    EXPECT_FALSE(c.held());
}

TEST_F(StationTest, ClaimMovesWithItsOwner) {
    st::StationClaim a;
    a.claim(lock, 1);
    st::StationClaim b(std::move(a));
    // After the move only b holds the claim, and its number stays taken.
    EXPECT_FALSE(a.held());
    EXPECT_TRUE(b.held());
    EXPECT_EQ(b.number(), 1);
    EXPECT_TRUE(st::StationClaim::taken(lock, 1));
}

}  // namespace

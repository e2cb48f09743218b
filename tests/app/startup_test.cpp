// The start-up and end of a run (MAIN_ST, SRODKI_TRWALE) over a headless
// screen: what the run says, which station number and period it takes, the
// tables it opens, the archive it leaves, and what a second station skips.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include "common/app_fixture.h"
#include "context/app.h"
#include "app/startup.h"
#include "app/station.h"
#include "context/state.h"
#include "platform/headless_terminal.h"
#include "text/codepage.h"
#include "screen/keyboard.h"
#include "platform/keys.h"
#include "screen/screen.h"
#include "store/areas.h"
#include "store/netuse.h"
#include "store/table.h"

namespace st {
namespace {

namespace sfs = std::filesystem;

class StartupTest : public testkit::HeadlessAppTest {
protected:
    StartupTest() : HeadlessAppTest("startup") {}

    void companyFile(const std::string& bmr, bool withSmtp) {
        std::vector<FieldDef> f = {{"BMR", 'C', 5, 0}, {"NODB", 'C', 30, 0}};
        if (withSmtp) f.push_back({"SMTP", 'C', 30, 0});
        ASSERT_TRUE(Table::create("firma.dbf", f).ok());
        std::unique_ptr<Table> t;
        ASSERT_TRUE(Table::open("firma.dbf", OpenMode::Exclusive, &t).ok());
        ASSERT_TRUE(t->appendBlank());
        ASSERT_TRUE(t->put("BMR", bmr).ok());
        ASSERT_TRUE(t->put("NODB", "FIRMA TESTOWA").ok());
        if (withSmtp) { ASSERT_TRUE(t->put("SMTP", "  poczta.example  ").ok()); }
        ASSERT_TRUE(t->unlock().ok());
    }

    // Runs MAIN_ST with F10 typed for the browser.
    RunEnd run(const std::string& arg = "") {
        term_.feed(key::F10);
        return MAIN_ST(*app_, arg, claim_);
    }

    bool exists(const std::string& p) const { return sfs::exists(dir_ / p); }

    StationClaim claim_;
};

TEST_F(StartupTest, WithoutCompanyFileStation11AndThePeriodOfToday) {
    EXPECT_EQ(run(), RunEnd::Normal);
    EXPECT_EQ(state_.STACJA, 11);
    EXPECT_EQ(state_.PLIK, "rob\\wydruk11.prn");
    EXPECT_EQ(state_.HH, "20\\03");
    EXPECT_EQ(state_.M_ROK, "2020");
    EXPECT_FALSE(state_.INDEKSOWAC);
    EXPECT_TRUE(sfs::is_directory(dir_ / "rob"));
    for (const char* f : {"st.dbf", "st.ntx", "st1.ntx", "st2.ntx", "st_rok.dbf", "st_rok.ntx", "st_rok_p.dbf"})
        EXPECT_TRUE(exists(f)) << f;
    // The order of what the run says: start, (the browser), end, backup.
    std::vector<std::string> said;
    for (const std::string& s : ui_.said)
        if (s == "standing:Start programu ST ..." || s == "timed:1:Koniec ST" || s == "brief:Zipuje...")
            said.push_back(s);
    EXPECT_EQ(said, (std::vector<std::string>{"standing:Start programu ST ...", "timed:1:Koniec ST",
                                              "brief:Zipuje..."}));
    // Tables closed, the day's archive written even though nothing changed.
    EXPECT_EQ(areas_.at(area::ST), nullptr);
    EXPECT_EQ(areas_.at(area::ROK), nullptr);
    EXPECT_EQ(areas_.at(area::ROK_P), nullptr);
    EXPECT_TRUE(exists("zip_st/20200315.zip"));
}

TEST_F(StartupTest, CompanyFileGivesStation1AndItsPeriod) {
    companyFile("02.20", true);
    EXPECT_EQ(run(), RunEnd::Normal);
    EXPECT_EQ(state_.STACJA, 1);
    EXPECT_EQ(state_.PLIK, "rob\\wydruk01.prn");
    EXPECT_EQ(state_.HH, "20\\02");
    EXPECT_EQ(state_.M_SMTP, "poczta.example");
    // The company file stays open in area 1 until the process ends.
    ASSERT_NE(areas_.at(area::FIRMA), nullptr);
    EXPECT_EQ(areas_.selected(), area::FIRMA);
}

TEST_F(StartupTest, ASecondStationTakesTheNextNumber) {
    companyFile("02.20", false);
    sfs::create_directories(dir_ / "rob");
    StationClaim other;
    ASSERT_EQ(other.claim(stationLockFile("."), 1), 1);
    EXPECT_EQ(run(), RunEnd::Normal);
    EXPECT_EQ(state_.STACJA, 2);
    EXPECT_EQ(state_.PLIK, "rob\\wydruk02.prn");
    EXPECT_TRUE(StationClaim::taken(stationLockFile("."), 2));
}

TEST_F(StartupTest, EscBeforeTheTablesEndsAtOnce) {
    scr_->keyboard().setLastKey(key::Esc);
    EXPECT_EQ(MAIN_ST(*app_, "", claim_), RunEnd::EscAtStart);
    EXPECT_FALSE(exists("st.dbf"));
    EXPECT_FALSE(exists("zip_st"));
    EXPECT_FALSE(ui_.saw("timed:1:Koniec ST"));
}

// An asset without year records: the station that has the register alone
// computes it at start-up; a station that finds it in use does not.
TEST_F(StartupTest, OnlyTheStationAloneRecalculates) {
    EXPECT_EQ(run(), RunEnd::Normal);  // creates the tables
    {
        std::unique_ptr<Table> t;
        ASSERT_TRUE(Table::open("st.dbf", OpenMode::Shared, &t).ok());
        ASSERT_TRUE(t->appendBlank());
        ASSERT_TRUE(t->put("INDEKS", "NEW1").ok());
        ASSERT_TRUE(t->put("DATA", Date::of(2019, 5, 10)).ok());
        ASSERT_TRUE(t->put("CENA", Decimal::of("1200")).ok());
        ASSERT_TRUE(t->put("PODSTAWA", Decimal::of("1200")).ok());
        ASSERT_TRUE(t->put("METODA", "L").ok());
        ASSERT_TRUE(t->put("AMO", Decimal::of("10")).ok());
        ASSERT_TRUE(t->unlock().ok());
    }
    auto yearRecords = [] {
        std::unique_ptr<Table> y;
        EXPECT_TRUE(Table::open("st_rok.dbf", OpenMode::Shared, &y).ok());
        return y ? y->recCount() : 0u;
    };
    {
        // Another station has the asset table open: no recalculation here.
        std::unique_ptr<Table> held;
        ASSERT_TRUE(Table::open("st.dbf", OpenMode::Shared, &held).ok());
        ui_.said.clear();
        EXPECT_EQ(run(), RunEnd::Normal);
        EXPECT_EQ(yearRecords(), 0u);
        EXPECT_FALSE(ui_.saw("standing:Indeksuje ST"));
    }
    // Alone again: the start-up pass makes the years 2019 and 2020.
    EXPECT_EQ(run(), RunEnd::Normal);
    EXPECT_EQ(yearRecords(), 2u);
}

TEST_F(StartupTest, Argument3ForcesTheUpgradeOfTheRegisterTables) {
    EXPECT_EQ(run(), RunEnd::Normal);
    EXPECT_FALSE(exists("xxx_.dbf"));
    EXPECT_EQ(run("3"), RunEnd::Normal);
    EXPECT_EQ(state_.WWW, "3");
    EXPECT_TRUE(exists("xxx_.dbf"));  // the last table rebuilt leaves its old file
}

TEST(PeriodTest, FromDateAndFromCompanyRecord) {
    EXPECT_EQ(periodFromDate(Date::of(2020, 3, 15)), "20\\03");
    EXPECT_EQ(periodFromBmr("02.20"), "20\\02");
    EXPECT_EQ(periodFromBmr("12.09"), "09\\12");
}

}  // namespace
}  // namespace st

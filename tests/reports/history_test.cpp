// The depreciation history of one asset: year blocks up to the statement's
// month, a duplicate year record deleted, a liquidation settled by the engine
// and noted, an asset without year records; in the menu and in `st report`.
#include <gtest/gtest.h>

#include "report_fixture.h"
#include "reports/runs.h"

namespace st::reporttest {
namespace {

// This fixture builds a small register for the depreciation history. It positions one asset and
// runs the history statement into memory.
class History : public ReportRegister {
protected:
    // The register holds four assets. H1 has three years, with an increase in 2019. H2 has two
    // 2019 records. H3 was liquidated on 15.03.2019 but still has a 2020 record. H4 has no year
    // records. None has a tax record.
    void buildHistory() {
        using enginetest::asset;
        std::vector<Row> assets = {
            asset("H1", "20180110", "12000", "20", "L",
                  {{"NAZWA", "SAMOCHOD DOSTAWCZY"}, {"UWAGI1", "NR REJ. WX 12345"}, {"UWAGI3", "LEASING ZAKONCZONY"},
                   {"RD_NRD", "FV 7/2018"}, {"WARTOSC_IN", "12000"}, {"WN_400", "401-1"}, {"WN_5_1", "501"}}),
            asset("H2", "20190301", "6000", "10", "L", {{"NAZWA", "SZAFA"}, {"WARTOSC_IN", "6000"}}),
            asset("H3", "20180601", "2400", "25", "L",
                  {{"NAZWA", "DRUKARKA"}, {"DATA_LT", "20190315"}, {"WARTOSC_IN", "2400"}}),
            asset("H4", "20200101", "999.5", "100", "L", {{"NAZWA", "BEZ LAT"}, {"WARTOSC_IN", "999.5"}}),
        };
        std::vector<Row> book = {
            year("H1", "2018", "20", {{"WI_ZW", "12000"}, {"WI_ZW_DATA", "20180110"}, {"WI_BZ", "12000"},
                                      {"UM_RO", "2200"}, {"UM_BZ", "2200"}},
                 "-,200*11"),
            year("H1", "2019", "20", {{"WI_BO", "12000"}, {"WI_ZW", "1000"}, {"WI_ZW_DATA", "20190910"},
                                      {"WI_BZ", "13000"}, {"UM_BO", "2200"}, {"UM_RO", "2450"}, {"UM_BZ", "4650"}},
                 "200*9,216.67*2,216.66"),
            year("H1", "2020", "20", {{"WI_BO", "13000"}, {"WI_BZ", "13000"}, {"UM_BO", "4650"}, {"UM_RO", "2600"},
                                      {"UM_BZ", "7250"}},
                 "216.67*12"),
            year("H2", "2019", "10", {{"WI_ZW", "6000"}, {"WI_BZ", "6000"}, {"UM_RO", "450"}, {"UM_BZ", "450"}},
                 "-*3,50*9"),
            year("H2", "2019", "10", {{"WI_ZW", "6000"}, {"WI_BZ", "6000"}, {"UM_RO", "999"}, {"UM_BZ", "999"}},
                 "-*3,111*9"),
            year("H2", "2020", "10", {{"WI_BO", "6000"}, {"WI_BZ", "6000"}, {"UM_BO", "450"}, {"UM_RO", "600"},
                                      {"UM_BZ", "1050"}},
                 "50*12"),
            year("H3", "2018", "25", {{"WI_ZW", "2400"}, {"WI_BZ", "2400"}, {"UM_RO", "350"}, {"UM_BZ", "350"}},
                 "-*5,50*7"),
            year("H3", "2019", "25", {{"WI_BO", "2400"}, {"WI_BZ", "2400"}, {"UM_BO", "350"}, {"UM_RO", "600"},
                                      {"UM_BZ", "950"}},
                 "50*12"),
            year("H3", "2020", "25", {{"WI_BO", "2400"}, {"WI_BZ", "2400"}, {"UM_BO", "950"}, {"UM_RO", "600"},
                                      {"UM_BZ", "1550"}},
                 "50*12"),
        };
        build(assets, book, {}, /*accounts=*/true);
    }

    // The index is padded as the register stores it. A failed positioning is reported, but the
    // statement still runs, so its output shows what that leads to.
    std::string history(const std::string& indeks, const std::string& month, const std::string& year) {
        ReportParams p = params(month);
        p.MM_ROK = year;
        p.MM_INDEKS = enginetest::Register::padded(indeks);
        EXPECT_TRUE(positionHistoryAsset(app(), p)) << indeks;
        return run(&HISTORIA_AMO, p);
    }
};

TEST_F(History, GoldenFiles) {
    buildHistory();
    const std::string h1 = history("H1", "06", "2019");
    expectGolden(h1, "historia_h1_06_2019.prn");
    EXPECT_NE(h1.find("    ...   |    ...   |    ...   |    ...   |    ...   |    ...   |\r\n"), std::string::npos);
    EXPECT_EQ(h1.find("  3 2020"), std::string::npos) << "years after the statement's are not printed";
    // The accumulated figure is the 2018 closing 2200 plus January to June 2019 at 200 each: 2200
    // + 1200 = 3400.
    EXPECT_NE(h1.find("Dotychczasowe umorz.  :   3400.00"), std::string::npos) << "2200 + six months of 200";

    expectGolden(history("H2", "12", "2020"), "historia_h2_duplicate.prn");
    // Running the history has a side effect on the year table. It leaves two H2 year records, so
    // the extra 2019 record is gone.
    EXPECT_EQ(yearCount(*rok, "H2"), 2) << "the second 2019 record is deleted";

    const std::string h3 = history("H3", "12", "2020");
    // The liquidation date comes from DATA_LT and is followed by a line of equals signs. The 2020
    // record is not printed, although the statement runs to 12.2020.
    expectGolden(h3, "historia_h3_liquidated.prn");
    EXPECT_NE(h3.find("\r\nSrodek zlikwidowany    15.03.2019\r\n=================================\r\n"),
              std::string::npos);
    EXPECT_EQ(h3.find("  3 2020"), std::string::npos) << "the history stops with the liquidation";

    const std::string h4 = history("H4", "12", "2020");
    expectGolden(h4, "historia_h4_no_years.prn");
    EXPECT_NE(h4.find("Dotychczasowe umorz.  :      0.00"), std::string::npos);
    // An asset with no year records still gets its header, with 0.00 accumulated and its price of
    // 999.5 printed as 999.50.
    EXPECT_NE(h4.find("CENA zakupu: 999.50 PLN"), std::string::npos);
}

TEST_F(History, StReportFindsTheAssetByItsExactIndex) {
    buildHistory();
    const std::string want = history("H1", "06", "2019");
    // All areas are closed so the separate `st` process can open the tables.
    areas.closeAll();
    const std::string cmd = std::string(ST_BINARY_DIR) +
                            "/st report 4 --index h1 --year 2019 --month 06 --date 15.01.2025 --out out.prn";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The command-line output must equal the in-process run byte for byte, even though the index
    // was given in lowercase.
    EXPECT_EQ(testkit::readFile("out.prn"), want);
    // The error output is discarded; only the nonzero exit status is checked.
    EXPECT_NE(std::system((std::string(ST_BINARY_DIR) + "/st report 4 --index H --out out.prn 2>/dev/null").c_str()), 0)
        << "a prefix is not an index";
}

}  // namespace
}  // namespace st::reporttest

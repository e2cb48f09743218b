// The accounting note and its posting export: the book/tax split of the
// month, the cost split on account "490", the tables exported to "NK" read
// back by python3-dbfread, and the posting order printed from them.
#include <gtest/gtest.h>

#include <cstdio>

#include "report_fixture.h"
#include "reports/runs.h"

namespace st::reporttest {
namespace {


// The records of an exported table as "WN|MA|KWOTA|TRESC1" lines.
std::string exported(const std::string& file) {
    // The script uses only double quotes, because python() wraps it in single quotes. Records are
    // read as latin-1, KWOTA is printed with two decimals, and the text fields are stripped.
    return python("from dbfread import DBF\n"
                  "for r in DBF(\"" + file + "\", encoding=\"latin-1\"):\n"
                  "    print(\"%s|%s|%.2f|%s\" % (r[\"WN\"].strip(), r[\"MA\"].strip(), r[\"KWOTA\"], r[\"TRESC1\"].strip()))\n");
}

class Note : public ReportRegister {
protected:
    void SetUp() override {
        ReportRegister::SetUp();
        // Every Note test runs with the ST_FK.TXT marker in place.
        marker("ST_FK.TXT");
    }

    // This adds group 4 and the fixed-asset, redemption, tax and book depreciation accounts shared
    // by all the assets here.
    static Row withAccounts(Row r) {
        r.insert(r.end(), {{"GRUPA", "4"}, {"WN_000", "011"}, {"MA_000", "071"}, {"WN_400_P", "402"}, {"WN_400", "401"}});
        return r;
    }

    // In May, A1 has 100 in the books and 80 for tax, and A2 has 80 and 100. A3 splits costs
    // 33/33/50 over three accounts, and A4 splits 60/60 over two. A5 has depreciation only before
    // May, and A6 none at all. Only A1 and A2 have tax records.
    void buildSplits() {
        using enginetest::asset;
        groups({{"4", "Maszyny"}});
        std::vector<Row> assets = {
            withAccounts(asset("A1", "20200101", "10000", "12", "L", {{"NAZWA", "BOOK 100 TAX 80"}, {"AMO_P", "10"}})),
            withAccounts(asset("A2", "20200201", "10000", "10", "L",
                               {{"NAZWA", "BOOK 80 TAX 100"}, {"AMO_P", "12"}, {"WN_5_1", "501"}, {"WN_1PP", "100"}})),
            withAccounts(asset("A3", "20200301", "1000", "12", "L",
                               {{"NAZWA", "SHARES 33 33 50"}, {"WN_5_1", "501"}, {"WN_5_2", "502"}, {"WN_5_3", "503"},
                                {"WN_1PP", "33"}, {"WN_2PP", "33"}, {"WN_3PP", "50"}})),
            withAccounts(asset("A4", "20200401", "1000", "12", "L",
                               {{"NAZWA", "SHARES 60 60"}, {"WN_5_1", "501"}, {"WN_5_2", "502"}, {"WN_1PP", "60"},
                                {"WN_2PP", "60"}})),
            withAccounts(asset("A5", "20200501", "1000", "10", "L", {{"NAZWA", "NOTHING IN MAY"}})),
            withAccounts(asset("A6", "20200601", "1000", "2.55", "L", {{"NAZWA", "NOTHING AT ALL"}})),
        };
        std::vector<Row> book = {
            year("A1", "2024", "12", {}, "100*5,-*7"), year("A2", "2024", "10", {}, "80*5,-*7"),
            year("A3", "2024", "12", {}, "10*5,-*7"),  year("A4", "2024", "12", {}, "10*5,-*7"),
            year("A5", "2024", "10", {}, "10*4,-*8"),  year("A6", "2024", "2.55", {}),
        };
        std::vector<Row> tax = {year("A1", "2024", "10", {}, "80*5,-*7"), year("A2", "2024", "12", {}, "100*5,-*7")};
        build(assets, book, tax, /*accounts=*/true);
    }

    std::string note(bool summary = false) {
        ReportParams p = params("05");
        p.groupSummary = summary;
        return run(&NOTA_KS, p);
    }
};

TEST_F(Note, SplitsAndTheirExport) {
    buildSplits();
    expectGolden(note(true), "nota_ks_05_summary.prn");
    // The group-summary run comes first and creates no "nk" folder.
    EXPECT_FALSE(exists("nk")) << "the group summary posts nothing";
    const std::string full = note();
    expectGolden(full, "nota_ks_05.prn");
    EXPECT_NE(cells(full, "|A5 "), "") << "no depreciation this month, some before: listed";
    // A5 prints 0.00 for the month and 40.00 accumulated, from four months at 10.
    EXPECT_NE(cells(full, "|A5 ").find("|0.00|40.00|"), std::string::npos);
    EXPECT_EQ(cells(full, "|A6 "), "") << "no depreciation at all: left out";
    // The note ends by naming both export files, in backslash form, before a form feed.
    EXPECT_NE(full.find("\r\nnota ksiegowa w plikach: NK\\R2024_05\r\n" + std::string(25, ' ') + "NK\\R2024Z05\r\n\f\r\n"),
              std::string::npos);

    // The tax amount is debited to 402 at the tax rate, and any excess of the book amount goes to
    // 401 at the book rate. For A1, that is 80 to 402 and 20 to 401. Cost lines take the book
    // amount, and the last share takes whatever is left of 100%. For A3, 33+33 leaves 34%, giving
    // 3.30, 3.30 and 3.40. For A4, 60 leaves 40%, giving 6.00 and 4.00.
    EXPECT_EQ(exported("nk/r2024_05.dbf"),
              "402|071|80.00|GR.4 01.01.2020  10.00%\n"
              "401|071|20.00|GR.4 01.01.2020  12.00%\n"
              "402|071|100.00|GR.4 01.02.2020  12.00%\n"
              "501|490|80.00|GR.4 01.02.2020  10.00% / 100.00%\n"
              "402|071|10.00|GR.4 01.03.2020  12.00%\n"
              "501|490|3.30|GR.4 01.03.2020  12.00% /  33.00%\n"
              "502|490|3.30|GR.4 01.03.2020  12.00% /  33.00%\n"
              "503|490|3.40|GR.4 01.03.2020  12.00% /  34.00%\n"
              "402|071|10.00|GR.4 01.04.2020  12.00%\n"
              "501|490|6.00|GR.4 01.04.2020  12.00% /  60.00%\n"
              "502|490|4.00|GR.4 01.04.2020  12.00% /  40.00%\n");
    // The summary file totals by account. The 071 credit is 80+20+100+10+10 = 220, the 402 debit
    // is 80+100+10+10 = 200, and the 501 debit is 80+3.30+6 = 89.30.
    EXPECT_EQ(exported("nk/r2024z05.dbf"),
              "|071|220.00|\n"
              "401||20.00|\n"
              "402||200.00|\n"
              "501|490|89.30|\n"
              "502|490|7.30|\n"
              "503|490|3.40|\n");
    EXPECT_FALSE(exists("nk/rob")) << "no work file left behind";

    ReportParams p = params("05");
    // The posting order is printed from the files the full note has just written.
    EXPECT_TRUE(postingOrderExists(p));
    expectGolden(run(&NK_ZBIORCZO, p), "nk_zbiorczo_05.prn");
}

TEST_F(Note, TaxViewAndGroupSummaryNeverPost) {
    buildSplits();
    state.AMOR_KP = "P";
    const std::string tax = note();
    EXPECT_NE(tax.find("\r\nAmortyzacja podatkowa\r\n"), std::string::npos);
    // The tax view shows A1's tax months: 80 in May and 400 accumulated, from five months at 80.
    EXPECT_NE(cells(tax, "|A1 ").find("|80.00|400.00|"), std::string::npos) << "the tax record's months";
    // Like the group summary, the tax view prints no file names and writes no export.
    EXPECT_EQ(tax.find("nota ksiegowa w plikach"), std::string::npos);
    EXPECT_FALSE(exists("nk/r2024_05.dbf"));
}

TEST_F(Note, CollectiveDebitEqualsTheNotesTotal) {
    using enginetest::asset;
    groups({{"4", "Maszyny"}});
    std::vector<Row> assets;
    std::vector<Row> book;
    const char* amounts[] = {"10", "20", "30"};
    for (int i = 0; i < 3; ++i) {
        const std::string idx = "S" + std::to_string(i + 1);
        assets.push_back(withAccounts(asset(idx, "20200101", "1000", "12", "L", {{"NAZWA", "SUM"}, {"AMO_P", "20"}})));
        // Each asset depreciates only in May, by 10, 20 and 30.
        book.push_back(year(idx, "2024", "12", {}, std::string("-*4,") + amounts[i] + ",-*7"));
    }
    build(assets, book, {}, /*accounts=*/true);
    const std::string full = note();
    const std::string total = lineStarting(full, "    RAZEM");
    ASSERT_EQ(total.size(), 99u);
    // The total line is 99 characters; from column 70, the month and accumulated columns both show
    // 60.00.
    EXPECT_EQ(total.substr(70), "        60.00         60.00  ");
    // All 60 is debited to 401 and credited to 071, so the summary has just these two records.
    EXPECT_EQ(exported("nk/r2024z05.dbf"), "|071|60.00|\n401||60.00|\n");
    const std::string order = run(&NK_ZBIORCZO, params("05"));
    // The posting order shows the same 60.00 in both its debit and credit columns.
    EXPECT_NE(order.find(std::string(27, ' ') + std::string(40, ' ') + " " + "               60.00" +
                         std::string(14, ' ') + "               60.00"),
              std::string::npos);
}

TEST_F(Note, MenuShowsThreePreviewsAndStReportWritesTheSameFiles) {
    buildSplits();
    ReportParams p = params("05");
    std::vector<std::pair<std::string, std::string>> runs;
    // Choice 2 gives three jobs in order: the group summary, the full note, and the posting order.
    const Status s = runChoice(app(), *statementInfo(2), p, [&](const std::string& name, const PrintJob& job) {
        MemorySink sink;
        job(sink);
        runs.emplace_back(name, sink.bytes);
    });
    ASSERT_TRUE(s.ok()) << s.message();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].first, "NOTA_KS");
    EXPECT_EQ(runs[2].first, "NK_ZBIORCZO");
    EXPECT_NE(runs[2].second.find("POLECENIE KSIEGOWANIA"), std::string::npos);
    // This keeps the in-process export, to compare with what the command line writes.
    const std::string detail = testkit::readFile("nk/r2024_05.dbf");

    areas.closeAll();
    // The areas are closed and the export folder removed, so the `st` process opens the tables
    // itself and writes its files anew.
    std::filesystem::remove_all("nk");
    const std::string st = std::string(ST_BINARY_DIR) + "/st report 2 --year 2024 --month 05 --date 15.01.2025 ";
    ASSERT_EQ(std::system((st + "--out note.prn").c_str()), 0);
    EXPECT_EQ(testkit::readFile("note.prn"), runs[1].second);
    // The first 32 bytes, the dBASE header with its last-update date, are skipped; the records
    // must match exactly.
    EXPECT_EQ(testkit::readFile("nk/r2024_05.dbf").substr(32), detail.substr(32)) << "the same records";
    ASSERT_EQ(std::system((st + "--posting-order --out order.prn").c_str()), 0);
    // The posting order from the command line must also equal the third job.
    EXPECT_EQ(testkit::readFile("order.prn"), runs[2].second);
}

}  // namespace
}  // namespace st::reporttest

// `st report` on a register: the bytes of the statement run, its options and
// exit statuses; and the grand totals of statements 1 and 5 against the same
// sums computed from the tables by an independent reader (python3-dbfread).
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "report_fixture.h"

namespace st::reporttest {
namespace {


// The built command-line program, run through the shell.
std::string stBinary() { return std::string(ST_BINARY_DIR) + "/st"; }

class Batch : public ReportRegister {};

TEST_F(Batch, WritesTheStatementRunByteForByte) {
    buildMain();
    // The fixture's areas are closed because the command opens the register itself.
    areas.closeAll();  // the command opens the register itself
    struct Case {
        const char* args;
        const char* golden;
    } cases[] = {
        {"1 --year 2024 --date 15.01.2025", "tabela_amo_book.prn"},
        {"1 --year 2024 --date 15.01.2025 --tax --printer epson", "tabela_amo_tax_epson.prn"},
        {"3 --year 2024 --month 05 --date 15.01.2025 --summary", "stan_umorzen_05_summary.prn"},
        {"5 --year 2024 --month 6 --date 15.01.2025", "wartosc_st_06.prn"},
        {"6 --year 2024 --month 12 --date 15.01.2025 --index m --group 4", "wartoscst2_12_selected.prn"},
    };
    for (const Case& c : cases) {
        int rc = -1;
        // Standard error is merged into the captured output, and each run writes out.prn over the
        // previous one.
        shell(stBinary() + " report " + c.args + " --out out.prn 2>&1", &rc);
        EXPECT_EQ(rc, 0) << c.args;
        // Each run's bytes must match its golden file byte for byte.
        EXPECT_EQ(testkit::readFile("out.prn"), testkit::readFile(golden(c.golden))) << c.args;
    }
}

TEST_F(Batch, DefaultsAreTheMenusInitialValues) {
    buildMain();
    areas.closeAll();
    int rc = -1;
    // ST_TODAY fixes the date the defaults rely on, so DATA shows 09.03.2024.
    shell("ST_TODAY=2024-03-09 " + stBinary() + " report 5 --out out.prn", &rc);
    ASSERT_EQ(rc, 0);
    const std::string out = testkit::readFile("out.prn");
    // The output opens with the PCL set-up line, which is the PACKARD printer's.
    EXPECT_EQ(out.substr(0, 5), "\x1b&l0O") << "the default printer is PACKARD";
    EXPECT_NE(out.find("DATA 09.03.2024"), std::string::npos);
    EXPECT_NE(out.find("NA KONIEC 01.2024     (1)"), std::string::npos);
}

TEST_F(Batch, RefusalsAndStatuses) {
    buildMain();
    areas.closeAll();
    const std::pair<const char*, int> cases[] = {
        {"4 --out out.prn", 1},  {"4 --index B9 --out out.prn", 1}, {"7 --only X --out out.prn", 1},
        {"1 --out", 1},                   {"8 --out out.prn", 1},            {"5 --month 13 --out out.prn", 1},
        {"5 --year 24 --out out.prn", 1}, {"1 --summary --out out.prn", 1},  {"3 --date 31.02.2024 --out out.prn", 1},
        {"3 --posting-order --out out.prn", 1}, {"3 --out /nonexistent/dir/out.prn", 1},
    };
    // Every refused run must exit with 1 and explain itself on its output.
    for (const auto& [args, want] : cases) {
        int rc = -1;
        const std::string err = shell(stBinary() + " report " + args + " 2>&1", &rc);
        EXPECT_EQ(rc, want) << args << ": " << err;
        EXPECT_FALSE(err.empty()) << args;
    }
    // None of the refused runs may leave an out.prn behind.
    EXPECT_FALSE(exists("out.prn")) << "nothing written by a refused run";
    std::filesystem::remove("st.dbf");
    int rc = -1;
    shell(stBinary() + " report 1 --out out.prn 2>&1", &rc);
    EXPECT_EQ(rc, 1);
    // With the register file removed the report fails with 1 instead of creating it.
    EXPECT_FALSE(exists("st.dbf")) << "no register is created by a report";
}

TEST_F(Batch, InventoryBookWritesItsTableInTheFullRunOnly) {
    buildMain();
    areas.closeAll();
    int rc = -1;
    shell(stBinary() + " report 7 --year 2024 --month 03 --only u --summary --out out.prn 2>&1", &rc);
    EXPECT_EQ(rc, 0);
    // The summary run exits 0 yet writes no ksiega.dbf; only the full run creates it and matches
    // the golden bytes.
    EXPECT_FALSE(exists("ksiega.dbf"));
    shell(stBinary() + " report 7 --year 2024 --month 03 --only u --date 15.01.2025 --out out.prn 2>&1", &rc);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(testkit::readFile("out.prn"), testkit::readFile(golden("ksiega_03_depreciated.prn")));
    EXPECT_TRUE(exists("ksiega.dbf"));
}

// The RAZEM line of a statement: its amounts as numbers text.
std::string totalsOf(const std::string& bytes, const std::string& tag) {
    std::string line;
    for (const std::string& l : lines(bytes))
        if (l.rfind("    RAZEM    ", 0) == 0) line = l;
    std::string out = tag;
    // Blank columns are zero: read the fixed 11-character cells.
    const std::string amounts = line.substr(line.size() - 99);
    for (std::size_t i = 0; i < 9; ++i) {
        std::string cell = amounts.substr(i * 11, 11);
        const auto b = cell.find_first_not_of(' ');
        // A cell of "    1234.50" gives "1234.50", and an all-blank cell is written as 0.00, so
        // both readers print nine numbers.
        out += " " + (b == std::string::npos ? std::string("0.00") : cell.substr(b));
    }
    return out;
}

TEST_F(Batch, GrandTotalsAgreeWithAnIndependentReader) {
    int rc = -1;
    // The check needs Python's dbfread module and stops the test at once when it cannot be
    // imported.
    shell("/usr/bin/python3 -c 'import dbfread' 2>&1", &rc);
    ASSERT_EQ(rc, 0) << "python3-dbfread is installed by scripts/deps.sh";
    buildMain();
    for (const char* month : {"04", "05", "06", "12"}) {
        const std::string table = totalsOf(run(&TABELA_AMO, params(month)), "table");
        const std::string value = totalsOf(run(&WARTOSC_ST, params(month)), "value");
        const std::string reader = shell("/usr/bin/python3 " + std::string(ST_SOURCE_DIR) +
                                             "/tests/reports/totals.py " + dir() + " 2024 " + month,
                                         &rc);
        ASSERT_EQ(rc, 0) << reader;
        // For each month the RAZEM amounts of statements 1 and 5, tagged table and value, must
        // equal the two lines totals.py prints from the tables.
        EXPECT_EQ(reader, table + "\n" + value + "\n") << month;
    }
}

}  // namespace
}  // namespace st::reporttest

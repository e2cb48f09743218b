// The statements on small registers: golden files byte for byte (printer
// set-up, CR LF, form feed included) and the rules behind them, each shown
// where it shows best.
#include <gtest/gtest.h>

#include "report_fixture.h"
#include "reports/frame.h"

namespace st::reporttest {
namespace {

class Statements : public ReportRegister {};

// Ten golden cases, each checked byte for byte. Every case sets both the view and the printer name
// on the shared state before its run, so nothing carries over from the case before. The printer
// name is padded to ten characters, and the golden file then holds that printer's set-up codes.
// SCOPED_TRACE names the failing file.
TEST_F(Statements, GoldenFiles) {
    buildMain();
    // file is the golden name; month is two digits; summary sets groupSummary; view goes into
    // AMOR_KP ("K" or "P"); printer goes into M_DRUKARKA.
    struct Case {
        const char* file;
        StatementFn fn;
        const char* month;
        bool summary;
        const char* view;
        const char* printer;
    } cases[] = {
        {"tabela_amo_book.prn", &TABELA_AMO, "01", false, "K", "PACKARD   "},
        {"tabela_amo_tax_epson.prn", &TABELA_AMO, "01", false, "P", "EPSON     "},
        {"stan_umorzen_05.prn", &STAN_UMORZEN, "05", false, "K", "PACKARD   "},
        {"stan_umorzen_05_summary.prn", &STAN_UMORZEN, "05", true, "K", "PACKARD   "},
        {"stan_umorzen_06_tax.prn", &STAN_UMORZEN, "06", false, "P", "PACKARD 4L"},
        {"wartosc_st_06.prn", &WARTOSC_ST, "06", false, "K", "PACKARD   "},
        {"wartosc_st_06_summary.prn", &WARTOSC_ST, "06", true, "K", "PACKARD   "},
        {"wartosc_st_05_tax.prn", &WARTOSC_ST, "05", false, "P", "OKI       "},
        {"wartoscst2_06.prn", &WARTOSCST2, "06", false, "K", "PACKARD   "},
        {"wartoscst2_06_summary.prn", &WARTOSCST2, "06", true, "K", "PACKARD   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        state.AMOR_KP = c.view;
        state.M_DRUKARKA = c.printer;
        // params(month) builds the shared defaults for that month, and only groupSummary is
        // overridden per case.
        ReportParams p = params(c.month);
        p.groupSummary = c.summary;
        expectGolden(run(c.fn, p), c.file);
    }
}

// The index and group selections are both padded to eight characters.
TEST_F(Statements, SelectionsGolden) {
    buildMain();
    ReportParams p = params("12");
    p.MM_INDEKS = "M       ";
    p.MM_GRUPA = "4       ";
    const std::string out = run(&WARTOSCST2, p);
    expectGolden(out, "wartoscst2_12_selected.prn");
    // The selections block echoes the index filter with a trailing "*" and the group filter as
    // stored, padding kept, each line ending in CR LF.
    EXPECT_NE(out.find("\r\nINDEKS: M*\r\nGRUPA : 4       \r\n"), std::string::npos);
    EXPECT_EQ(out.find("T1 "), std::string::npos);   // index prefix M
    // G40 is dropped even though "4" is its first character, so the group is matched as a whole
    // value rather than by prefix.
    EXPECT_EQ(out.find("G40"), std::string::npos);   // group 40 is not group 4
    EXPECT_NE(out.find("  1 M4 "), std::string::npos) << "M5 has no 2024 record, so M4 is first";
}

// With only the department MAG selected, G40 becomes row 1 and B1 is left out.
TEST_F(Statements, DepartmentSelection) {
    buildMain();
    ReportParams p = params("12");
    p.MM_DZIAL = "MAG     ";
    const std::string out = run(&WARTOSCST2, p);
    EXPECT_NE(out.find("\r\nDZIAL : MAG     \r\n"), std::string::npos);
    EXPECT_NE(out.find("  1 G40 "), std::string::npos);
    EXPECT_EQ(out.find("B1 "), std::string::npos);
}

// Every line of a statement's body has the width of its heading.
TEST_F(Statements, LineWidths) {
    // The body starts at the first line beginning with "===" and ends at the footer line beginning
    // with "PROGRAM SRODKI". Blank lines are skipped.
    buildMain();
    struct Case {
        StatementFn fn;
        std::size_t width, groupWidth;
    } cases[] = {{&TABELA_AMO, 155, 154}, {&STAN_UMORZEN, 113, 113}, {&WARTOSC_ST, 152, 151}, {&WARTOSCST2, 122, 120}};
    for (const Case& c : cases) {
        const std::string out = run(c.fn, params("06"));
        bool body = false;
        int checked = 0;
        for (const std::string& l : lines(out)) {
            // rfind(prefix, 0) == 0 is a starts-with test.
            if (l.rfind("===", 0) == 0) body = true;
            if (l.rfind("PROGRAM SRODKI", 0) == 0) break;
            if (!body || l.empty()) continue;
            // Group and total lines (the table's month sums too) have no closing bar.
            const bool group = l.rfind("    ", 0) == 0 && l.back() != '|';
            EXPECT_EQ(l.size(), group ? c.groupWidth : c.width) << l;
            ++checked;
        }
        // Requiring more than ten checked lines keeps the test from passing when the body markers
        // are never found.
        EXPECT_GT(checked, 10);
    }
}

// params() with no month gives the year-wide table.
TEST_F(Statements, DepreciationTableYearRules) {
    buildMain();
    const std::string out = run(&TABELA_AMO, params());
    // Liquidated 10.05.2024: the closing balances go out as decreases.
    EXPECT_EQ(cells(out, " B2 "), "2 B2        WIATA STALOWA                         20%|12000.00||12000.00||4600.00||5600.00|1000.00||");
    EXPECT_EQ(cells(out, " B1 "), "1 B1        BUDYNEK BIUROWY                     2.50%|100000.00|||100000.00|10416.65|||2500.00|12916.65|");
    // M4 worked: gross 8000 + 1500 - 300 = 9200; depreciation 2500 + 100 - 50 + 1200 = 3750.
    EXPECT_EQ(cells(out, " M4 "), "4 M4        SPREZARKA                          12.50%|8000.00|1500.00|300.00|9200.00|2500.00|100.00|50.00|1200.00|3750.00|");
    EXPECT_NE(out.find("M1        TOKARKA CNC"), std::string::npos) << "accepted in December";
    EXPECT_EQ(out.find("M2        "), std::string::npos) << "accepted after the year";
    EXPECT_EQ(out.find("M3        "), std::string::npos) << "liquidated in an earlier year";
    EXPECT_EQ(out.find("M5        "), std::string::npos) << "no year record";
    // Group 3 has only zeros: no subtotal; its line runs on into group 4's.
    EXPECT_EQ(out.find("RAZEM gr.3"), std::string::npos);
    EXPECT_NE(out.find("RAZEM gr.4  Maszyny, urzadzenia i aparaty ogolnego"), std::string::npos);
    // Group 40 gets its own subtotal after group 4's. Its name part is blank padding.
    EXPECT_NE(out.find("RAZEM gr.40                                       "), std::string::npos);
}

// In May, B2 still has its row but shows 0.00 in the last column.
TEST_F(Statements, AccumulatedDepreciationMonthRules) {
    buildMain();
    const std::string may = run(&STAN_UMORZEN, params("05"));
    // Liquidated in the statement's month: listed, with nothing left.
    EXPECT_EQ(cells(may, "|B2 "), "2|1|B2|10.01.2022|WIATA STALOWA|20.0%|200.00|1000.00|0.00|");
    // No year record: the accumulated depreciation of the asset card.
    EXPECT_EQ(cells(may, "|M5 "), "4|4|M5|01.01.2019|WIERTARKA|20.0%|0.00|0.00|5000.00|");
    // STAN_UMORZEN prints rates with one decimal, right-aligned, as in " 12.5%".
    EXPECT_NE(may.find("| 12.5%|"), std::string::npos);
    const std::string june = run(&STAN_UMORZEN, params("06"));
    EXPECT_EQ(june.find("|B2      |"), std::string::npos) << "liquidated in a month before June";
    const std::string november = run(&STAN_UMORZEN, params("11"));
    EXPECT_EQ(november.find("|M1      |"), std::string::npos) << "accepted after November";
    // M1, accepted in December, appears in the December statement.
    EXPECT_NE(run(&STAN_UMORZEN, params("12")).find("|M1      |"), std::string::npos);
}

TEST_F(Statements, ValueStatementsCountMovementsByDate) {
    buildMain();
    // M4: increase 1000 on 05.06, decrease 300 on 01.03, depreciation
    // increase 100 on 05.06 and decrease 50 on 01.07.
    const std::string may = run(&WARTOSC_ST, params("05"));
    // Drops everything before the first '|', so only the amount columns are compared.
    auto amounts = [](const std::string& row) { return row.substr(row.find('|')); };
    // May counts only the 01.03 decrease: 8000 - 300 = 7700. Depreciation is 2500 plus five months
    // of 100, giving 3000.
    EXPECT_EQ(amounts(cells(may, " M4 ")), "|8000.00||300.00|7700.00|2500.00|||500.00|3000.00|");
    const std::string june = run(&WARTOSC_ST, params("06"));
    // June adds the 05.06 movements: 8000 + 1000 - 300 = 8700, and depreciation 2500 + 100 + 600 =
    // 3200.
    EXPECT_EQ(amounts(cells(june, " M4 ")), "|8000.00|1000.00|300.00|8700.00|2500.00|100.00||600.00|3200.00|");
    // September: 8000 + 1500 - 300 = 9200, and 2500 + 100 - 50 + 900 = 3450, with 100 a month for
    // nine months.
    EXPECT_EQ(amounts(cells(run(&WARTOSC_ST, params("09")), " M4 ")),
              "|8000.00|1500.00|300.00|9200.00|2500.00|100.00|50.00|900.00|3450.00|");
    // Liquidated 10.05: (1) settles it from May on, (2) shows it unadjusted.
    EXPECT_EQ(amounts(cells(may, " B2 ")), "|12000.00||12000.00||4600.00||5600.00|1000.00||");
    // In April, B2 is still held: 12000 closing, and 4600 + 4 × 200 = 5400.
    EXPECT_EQ(amounts(cells(run(&WARTOSC_ST, params("04")), " B2 ")),
              "|12000.00|||12000.00|4600.00|||800.00|5400.00|");
    // WARTOSCST2 shows B2 unadjusted: 12000 - 5600 = 6400.
    EXPECT_EQ(amounts(cells(run(&WARTOSCST2, params("05")), " B2 ")), "|12000.00|5600.00|6400.00|");
    EXPECT_EQ(may.find("RAZEM gr.3"), std::string::npos);
}

TEST_F(Statements, TaxViewReadsTheTaxScheduleOnlyWhereThereIsOne) {
    buildMain();
    // View "P" switches the statement to the tax heading.
    state.AMOR_KP = "P";
    const std::string out = run(&WARTOSC_ST, params("12"));
    EXPECT_NE(out.find("\r\nAmortyzacja podatkowa\r\n"), std::string::npos);
    auto amounts = [](const std::string& row) { return row.substr(row.find('|')); };
    // T1's tax record: 10000 at 20% is 2000 for the year, and 3500 + 2000 = 5500.
    EXPECT_EQ(amounts(cells(out, " T1 ")), "|10000.00|||10000.00|3500.00|||2000.00|5500.00|");
    EXPECT_NE(cells(out, " T1 ").find("20%"), std::string::npos) << "the tax record's rate";
    // G40 is checked against 1200 + 300 = 1500 in the same tax-view run.
    EXPECT_EQ(amounts(cells(out, " G40 ")), "|3000.00|||3000.00|1200.00|||300.00|1500.00|");
}

TEST_F(Statements, AccountFilterAndItsBlock) {
    // buildMain(true) builds the register with the account fields. Each put below is made between
    // lockRecord and unlock.
    buildMain(/*accounts=*/true);
    gotoAsset("B1");
    ASSERT_TRUE(st->lockRecord());
    ASSERT_TRUE(st->put("WN_000", "011-1").ok());
    ASSERT_TRUE(st->unlock().ok());
    gotoAsset("G40");
    ASSERT_TRUE(st->lockRecord());
    ASSERT_TRUE(st->put("WN_000", "013").ok());
    ASSERT_TRUE(st->put("WN_5_2", "501-02").ok());
    ASSERT_TRUE(st->unlock().ok());

    const std::string none = run(&WARTOSC_ST, params("12"));
    EXPECT_EQ(none.find("FILTR:"), std::string::npos) << "no filter set, no block";

    // The asset field and its account copy get the same 16-character value: "01" padded, then
    // eight more spaces.
    state.asset.M_WN_000 = state.accountCopies.LM_WN_000 = enginetest::Register::padded("01") + "        ";
    const std::string f = run(&WARTOSC_ST, params("12"));
    expectGolden(f, "wartosc_st_12_filter.prn");
    EXPECT_NE(f.find("\r\nFILTR:\r\n======\r\n   Srodki Trw.: 01              \r\n"), std::string::npos);
    // The filter "01" keeps B1 ("011-1") and G40 ("013"), and it drops T1.
    EXPECT_NE(f.find("B1 "), std::string::npos);
    EXPECT_NE(f.find("G40"), std::string::npos);
    EXPECT_EQ(f.find("T1 "), std::string::npos);

    // The first filter is cleared to 16 spaces before the cost account is set, so only the 5_1
    // filter is active.
    state.asset.M_WN_000 = state.accountCopies.LM_WN_000 = std::string(16, ' ');
    state.asset.M_WN_5_1 = state.accountCopies.LM_WN_5_1 = "501             ";
    const std::string cost = run(&WARTOSC_ST, params("12"));
    EXPECT_NE(cost.find("   Amort.5_1  : 501"), std::string::npos);
    // G40 is kept through its WN_5_2 "501-02", although the filter was set on 5_1.
    EXPECT_NE(cost.find("G40"), std::string::npos) << "any of the three cost accounts matches";
    EXPECT_EQ(cost.find("B1 "), std::string::npos);
}

// A statement run must leave things as it found them: the selected work area, st's order 2 and its
// record number.
TEST_F(Statements, AreasOrderRecordAndRelationStandAsBefore) {
    buildMain();
    gotoAsset("M4");
    ASSERT_TRUE(st->setOrder(2).ok());
    const uint32_t rec = st->recno();
    areas.select(area::ROK_P);
    run(&TABELA_AMO, params());
    EXPECT_EQ(areas.selected(), area::ROK_P);
    EXPECT_EQ(st->order(), 2);
    EXPECT_EQ(st->recno(), rec);
    // The relation st -> rok follows st again.
    gotoAsset("B1");
    // After the run, moving st to B1 moves rok to B1's record.
    EXPECT_EQ(rok->trimmed("INDEKS"), "B1");
}

}  // namespace
}  // namespace st::reporttest

namespace st::reporttest {
namespace {


class InventoryBook : public ReportRegister {};

// TYLKO_AU chooses the rows: " " for all, "A" for active, "U" for depreciated. The table is
// requested only in the runs without a summary.
TEST_F(InventoryBook, GoldenFilesAndSelections) {
    buildMain();
    struct Case {
        const char* file;
        const char* month;
        bool summary;
        const char* only;
    } cases[] = {
        {"ksiega_05.prn", "05", false, " "},
        {"ksiega_05_summary.prn", "05", true, " "},
        {"ksiega_02_active.prn", "02", false, "A"},
        {"ksiega_03_active.prn", "03", false, "A"},
        {"ksiega_03_depreciated.prn", "03", false, "U"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        state.TYLKO_AU = c.only;
        ReportParams p = params(c.month);
        p.groupSummary = c.summary;
        p.ZROB_DBF = !c.summary;
        expectGolden(run(&KSIEGAINWENTARZOWA, p), c.file);
    }
    state.TYLKO_AU = "A";
    // G40 is active in February but not by March.
    EXPECT_NE(run(&KSIEGAINWENTARZOWA, params("02")).find(" G40 "), std::string::npos);
    EXPECT_EQ(run(&KSIEGAINWENTARZOWA, params("03")).find(" G40 "), std::string::npos);
    state.TYLKO_AU = "U";
    const std::string u = run(&KSIEGAINWENTARZOWA, params("03"));
    // The "U" selection gets its own heading naming the month.
    EXPECT_NE(u.find("Zestawienie srodkow trwalych umorzonych przed koncem 03.2024"), std::string::npos);
    EXPECT_NE(u.find("  1 G40 "), std::string::npos);
    EXPECT_EQ(u.find(" B1 "), std::string::npos);
    state.TYLKO_AU = " ";
    // The increase of 05.06 is not counted in May; a price above the gross
    // value prints its negative difference.
    const std::string m4 = cells(run(&KSIEGAINWENTARZOWA, params("05")), " M4 ");
    // M4 in May: price 8000, change -300, value 7700, depreciation 3000, and 7700 - 3000 = 4700.
    EXPECT_EQ(m4.substr(m4.find('|')), "|8000.00|-300.00|7700.00|3000.00|4700.00|");
    EXPECT_NE(cells(run(&KSIEGAINWENTARZOWA, params("05")), " G40 ").find("|3500.00|-500.00|3000.00|"),
              std::string::npos);
}

// A May run with ZROB_DBF writes ksiega.dbf, which is read back with dbfread using latin-1.
TEST_F(InventoryBook, SpreadsheetTableReadBack) {
    buildMain();
    ReportParams p = params("05");
    p.ZROB_DBF = true;
    const std::string printed = run(&KSIEGAINWENTARZOWA, p);
    // A successful table run leaves ZROB_DBF set.
    EXPECT_TRUE(p.ZROB_DBF);
    ASSERT_TRUE(exists("ksiega.dbf"));
    EXPECT_FALSE(exists("rob/ksiega01.dbf")) << "the work file took its place";
    const std::string rows = python(
        "from dbfread import DBF\n"
        "for r in DBF(\"ksiega.dbf\", encoding=\"latin-1\"):\n"
        "    print(\"%s|%s|%s|%s|%.2f|%.2f|%.2f|%.2f|%.2f\" % (r[\"LP\"], r[\"INDEKS\"], r[\"NAZWA\"], r[\"DATA\"],"
        " r[\"CENA\"], r[\"ZWIEKSZ_ZM\"], r[\"WARTOSC_IN\"], r[\"UMORZENIA\"], r[\"WARTOSC_KS\"]))\n");
    // Group rows have an empty LP and no DATA. TOTAL worked: 112000 + 18000 + 3500 = 133500; -300
    // - 500 = -800; 17058.30 + 5166.65 + 1325.00 = 23549.95; 132700 - 23549.95 = 109150.05.
    EXPECT_EQ(rows,
              "   1|B1|BUDYNEK BIUROWY|2020-03-15|100000.00|0.00|100000.00|11458.30|88541.70\n"
              "   2|B2|WIATA STALOWA|2022-01-10|12000.00|0.00|12000.00|5600.00|6400.00\n"
              "|RAZEMgr1||None|112000.00|0.00|112000.00|17058.30|94941.70\n"
              "   3|Z1|KOCIOL (DAROWIZNA)|2023-01-01|0.00|0.00|0.00|0.00|0.00\n"
              "   4|M4|SPREZARKA|2021-04-01|8000.00|-300.00|7700.00|3000.00|4700.00\n"
              "   5|T1|KOPARKA|2022-03-01|10000.00|0.00|10000.00|2166.65|7833.35\n"
              "|RAZEMgr4||None|18000.00|-300.00|17700.00|5166.65|12533.35\n"
              "   6|G40|REGAL|2020-01-01|3500.00|-500.00|3000.00|1325.00|1675.00\n"
              "|RAZEMgr4||None|3500.00|-500.00|3000.00|1325.00|1675.00\n"
              "|TOTAL||None|133500.00|-800.00|132700.00|23549.95|109150.05\n");
    // The printed total line carries the same five sums as the table.
    EXPECT_NE(printed.find("|   133500.00|     -800.00|   132700.00|    23549.95|   109150.05|"), std::string::npos);

    // A table another program holds open: the book is printed, no table.
    std::unique_ptr<Table> held;
    // Holding ksiega.dbf open in shared mode stands in for the other program.
    ASSERT_TRUE(Table::open("ksiega.dbf", OpenMode::Shared, &held).ok());
    ReportParams q = params("06");
    q.ZROB_DBF = true;
    const std::string again = run(&KSIEGAINWENTARZOWA, q);
    // The run clears the caller's ZROB_DBF when the table cannot be written.
    EXPECT_FALSE(q.ZROB_DBF);
    EXPECT_NE(again.find("KSIEGA INWENTARZOWA SRODKOW TRWALYCH NA KONIEC 06.2024"), std::string::npos);
    held.reset();
    // Ten rows remain from the May table: six assets, three group rows and TOTAL.
    EXPECT_EQ(python("from dbfread import DBF\nprint(len(DBF(\"ksiega.dbf\")))\n"), "10\n") << "the old table stays";
}

}  // namespace
}  // namespace st::reporttest

// The pieces every statement shares: month ends, rates, the formatter, the
// letterheads, the printer set-up and the account-filter test.
#include <gtest/gtest.h>

#include <fstream>

#include "report_fixture.h"
#include "reports/frame.h"

namespace st::reporttest {
namespace {

using namespace reports;

// Each case is a date text and the last day of its month. February follows the leap-year rule:
// 2024 and 2000 have a 29th, while 2100 and 2023 do not. Month 13 is held to December. The short
// "YY\MM" form takes 24 as 2024, and 98 and 96 as the 1900s.
TEST(MonthEnd, OfDateTexts) {
    const std::pair<const char*, const char*> cases[] = {
        {"15.02.2024", "29.02.2024"}, {"15.02.2100", "28.02.2100"}, {"15.02.2000", "29.02.2000"},
        {"15.02.2023", "28.02.2023"}, {"15.01.2024", "31.01.2024"}, {"01.04.2024", "30.04.2024"},
        {"15.12.2024", "31.12.2024"}, {"15.13.2024", "31.12.2024"}, {"24\\09", "30.09.2024"},
        {"98\\02", "28.02.1998"},     {"96\\02", "29.02.1996"},
    };
    // Streaming the input names the failing case in the assertion message.
    for (const auto& [in, want] : cases) EXPECT_EQ(KK_MIES_FK(in), want) << in;
}

TEST(Rates, BothPrintedForms) {
    // Both forms are six characters wide. The table form shows whole rates with no decimals ("
    // 20%") and fractions with two ("12.50%"). The note form shows one decimal ("100.0%"), but a
    // rate needing two decimals, such as 2.55, fills the field and loses its percent sign.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        // rate, tables and value statements, note and accumulated depreciation
        {"20", "   20%", " 20.0%"},  {"2.5", " 2.50%", "  2.5%"}, {"2.55", " 2.55%", "  2.55"},
        {"100", "  100%", "100.0%"}, {"0", "    0%", "  0.0%"},   {"12.5", "12.50%", " 12.5%"},
    };
    for (const auto& [rate, table, note] : cases) {
        EXPECT_EQ(rateOfTable(Decimal::of(rate)), table) << rate;
        EXPECT_EQ(rateOfNote(Decimal::of(rate)), note) << rate;
    }
}

TEST(Formatter, StatementPictures) {
    // The width follows the picture: "9999999.99" gives ten characters. "@Z" prints zero as
    // blanks, while a plain picture prints "0.00". A value too wide for the picture comes out as
    // stars in the picture's shape. Halves round away from zero, so 0.005 gives 0.01 and -0.005
    // gives -0.01.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"0", "@Z 9999999.99", "          "},          {"1234.5", "@Z 9999999.99", "   1234.50"},
        {"-50", "@Z 9999999.99", "    -50.00"},         {"0", "999999999.99", "        0.00"},
        {"12345678.9", "@Z 99999999.99", "12345678.90"}, {"123456789", "@Z 9999999.99", "*******.**"},
        {"0.005", "9999999999.99", "         0.01"},    {"-0.005", "9999999999.99", "        -0.01"},
    };
    for (const auto& [v, pic, want] : cases) EXPECT_EQ(T(Decimal::of(v), pic), want) << v << " " << pic;
    // STR right-aligns in the given width; 1000 needs four places, so three gives stars.
    EXPECT_EQ(STR(7, 3), "  7");
    EXPECT_EQ(STR(1000, 3), "***");
}

class Frame : public ReportRegister {};


// A letterhead has three sources, checked here from weakest to strongest. A later source is
// created only after the earlier one has been shown.
TEST_F(Frame, Letterheads) {
    buildMain();
    ReportParams p = params();
    // The maker's letterhead, 50 or 60 blanks before the date.
    MemorySink maker;
    // The fourth argument is the number of blanks between the letterhead text and the printing
    // date, which comes from the parameters (15.01.2025).
    frameHead(app(), p, maker, 50);
    EXPECT_EQ(lines(maker.bytes)[1], "ST-SOFT Rejestry " + std::string(50, ' ') + "DATA 15.01.2025");
    EXPECT_EQ(lines(maker.bytes).size(), 6u);

    // The company letterhead needs ST.TXT and FIRMA.DBF.
    makeTable("firma.dbf",
              {{"NODB", 'C', 40, 0}, {"NODB1", 'C', 40, 0}, {"NODB2", 'C', 40, 0}, {"UODB", 'C', 30, 0},
               {"KODB", 'C', 6, 0}, {"MODB", 'C', 20, 0}, {"BMR", 'C', 5, 0}},
              {{{"NODB", "FIRMA TESTOWA SP. Z O.O."}, {"NODB1", "ZAKLAD NR 2"}, {"UODB", "Polna 5"},
                {"KODB", "00-950"}, {"MODB", "Warszawa"}}});
    MemorySink noMarker;
    frameHead(app(), p, noMarker, 60);
    // Without the ST.TXT marker, a filled FIRMA.DBF still leaves the program's own letterhead in
    // place.
    EXPECT_EQ(lines(noMarker.bytes)[1].substr(0, 17), "ST-SOFT Rejestry ") << "FIRMA.DBF alone is not enough";
    marker("ST.TXT");
    MemorySink company;
    frameHead(app(), p, company, 60);
    const std::string first = "FIRMA TESTOWA SP. Z O.O.,  00-950  Warszawa,  ul.Polna 5";
    // Here the company line is padded to column 77 whatever gap was passed (60). Name, postal
    // code, city and "ul."-prefixed street are joined with a comma and two blanks.
    EXPECT_EQ(lines(company.bytes)[1], first + std::string(77 - first.size(), ' ') + "DATA 15.01.2025");
    EXPECT_EQ(lines(company.bytes)[2], "ZAKLAD NR 2");
    // NODB1 gets a line of its own; the empty NODB2 adds none, so three lines remain.
    EXPECT_EQ(lines(company.bytes).size(), 3u) << "a blank NODB2 gives no line";

    // STFOLDER.TXT wins over both.
    std::ofstream("STFOLDER.TXT", std::ios::binary) << "Biuro Rachunkowe\r\nul. Krotka 1";
    MemorySink folder;
    frameHead(app(), p, folder, 60);
    // With STFOLDER.TXT, the date line becomes 77 blanks and the date. The file's own lines follow
    // as the letterhead text.
    EXPECT_EQ(folder.bytes.substr(folder.bytes.find("\r\n")),
              "\r\n" + std::string(77, ' ') + "DATA 15.01.2025\r\nBiuro Rachunkowe\r\nul. Krotka 1");
}

TEST_F(Frame, EndMarker) {
    MemorySink out;
    endMarker(out);
    // The expected end marker is compared byte for byte: a text line between CR LF pairs, then a
    // form feed and a last CR LF.
    EXPECT_EQ(out.bytes, std::string("\r\nPROGRAM SRODKI TRWAL\x08/E  \xaf ST.BAT \xae\r\n\f\r\n"));
}

TEST_F(Frame, AccountFilterTest) {
    buildMain(/*accounts=*/true);
    gotoAsset("B1");
    // The record is locked for the edits and unlocked after. It is then positioned again so the
    // filter reads the stored values.
    ASSERT_TRUE(st->lockRecord());
    for (auto [f, v] : {std::pair{"WN_000", "011-01"}, {"MA_000", "071-01"}, {"WN_400_P", "402"}, {"WN_400", "401"},
                        {"WN_5_1", "501"}, {"WN_5_2", "502-1"}, {"WN_5_3", "   "}})
        ASSERT_TRUE(st->put(f, v).ok());
    ASSERT_TRUE(st->unlock().ok());
    gotoAsset("B1");
    AccountCopies& c = state.accountCopies;
    // With every copy empty, any asset passes.
    EXPECT_TRUE(FILTR_WAR(state, *st)) << "no filter";
    // Each case fills one copy. The cases show that a copy matches when the asset's account begins
    // with it: "011" matches "011-01", but "0111" does not. The three cost copies (5_1, 5_2, 5_3)
    // match against any of the asset's three cost accounts, so "502" in copy 5_1 matches WN_5_2.
    struct Case {
        // This pointer to member picks which copy a case fills.
        std::string AccountCopies::*copy;
        const char* value;
        bool want;
    } cases[] = {
        {&AccountCopies::LM_WN_000, "011", true},   {&AccountCopies::LM_WN_000, "0111", false},
        {&AccountCopies::LM_MA_000, "071-01", true}, {&AccountCopies::LM_WN_400P, "401", false},
        {&AccountCopies::LM_WN_400, "40", true},     {&AccountCopies::LM_WN_5_1, "502", true},
        {&AccountCopies::LM_WN_5_3, "501", true},    {&AccountCopies::LM_WN_5_2, "503", false},
    };
    for (const Case& k : cases) {
        // Resetting keeps copies from earlier cases out of this one.
        c = AccountCopies{};
        // Copies are held padded to 16 characters, as the menu stores them.
        c.*k.copy = fit(k.value, 16);
        EXPECT_EQ(FILTR_WAR(state, *st), k.want) << k.value;
    }
    c = AccountCopies{};
    c.LM_WN_000 = fit("011", 16);
    c.LM_WN_400 = fit("409", 16);
    // "011" matches, but "409" is not the start of "401". The filter fails because all filled
    // copies must match.
    EXPECT_FALSE(FILTR_WAR(state, *st)) << "every filled copy must match";
}

TEST_F(Frame, GroupNames) {
    buildMain();
    // Group keys are eight wide. The name is padded or cut to the asked width, and a group missing
    // from the dictionary ("40") gives blanks of that width.
    EXPECT_EQ(NAZWA_GR(app(), "1       ", 20), "Budynki i lokale    ");
    EXPECT_EQ(NAZWA_GR(app(), "4       ", 10), "Maszyny, u");
    EXPECT_EQ(NAZWA_GR(app(), "40      ", 5), "     ");
    // The area is closed first so the file can be removed while the test keeps running.
    areas.close(area::GRUPY);
    std::filesystem::remove("st_grupy.dbf");
    EXPECT_EQ(NAZWA_GR(app(), "1       ", 4), "    ") << "no dictionary, no name, nothing created";
    EXPECT_FALSE(exists("st_grupy.dbf"));
}

}  // namespace
}  // namespace st::reporttest

// The JPK export: NIP check, taxpayer settings, a golden register in all
// three variants, the side table following index changes and deletions,
// and large generated registers checked against the schemas and against
// totals read from the tables by an independent reader.
#include <sys/stat.h>

#include <cstdlib>
#include <regex>

#include "app/demo.h"
#include "engine/engine_fixture.h"
#include "engine/deletion.h"
#include "engine/index_change.h"
#include "engine/jpk_side.h"
#include "jpk/export.h"
#include "jpk/nip.h"
#include "jpk/taxpayer.h"
#include "jpk/jpk_fixture.h"
#include "text/codepage.h"
#include "util/ini.h"

namespace st {
namespace {

using enginetest::asset;
using jpk::Variant;
using namespace jpktest;

// Under the standard NIP weights 6,5,7,2,3,4,5,6,7, the first nine digits of 5260250274 sum to
// 169, and 169 mod 11 = 4, the last digit. Changing that digit to 5 breaks the check.
TEST(JpkNip, CheckDigitAndForm) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"5260250274", true},     {"526-025-02-74", true},  {"PL5260250274", true}, {"526 025 02 74", true},
        {"5260250275", false},    // wrong check digit
        {"1234567890", false},    // the weighted sum gives 10: no NIP has it
        {"0260250274", false},    // leading zero
        {"526025027", false},     {"52602502741", false},   {"526O250274", false},  {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(jpk::nipValid(c.text), c.valid) << c.text;
    // The PL prefix, spaces and dashes are dropped, leaving the ten digits that were checked.
    EXPECT_EQ(jpk::nipDigits("PL 526-025-02-74"), "5260250274");
}

class JpkSettings : public ::testing::Test {
protected:
    // Each test gets its own temporary directory, which holds only vat.ini and is removed in
    // TearDown.
    void SetUp() override {
        char tmpl[] = "/tmp/st-jpkcfg-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    // Rewrites vat.ini with a [JPK] section from the given lines, reopens it and reads the
    // taxpayer for the variant. The company argument is the name used when PelnaNazwa is not set.
    Status read(const std::string& lines, Variant v, jpk::Taxpayer* tp, const char* company = "FIRMA Z REJESTRU") {
        writeSettings(dir_, lines);
        auto ini = TIniFile::New((dir_ / "vat.ini").string());
        return jpk::readTaxpayer(*ini, v, company, tp);
    }
    std::filesystem::path dir_;
};

// Every required item that is missing or malformed stops the export with a
// message naming the setting.
TEST_F(JpkSettings, MissingOrWrongItemNamesTheSetting) {
    // A natural person with a given name and surname but no birth date; the person cases below
    // leave it out or write it in a wrong form.
    const std::string person = "NIP=5260250274\nKodUrzedu=1471\nImiePierwsze=Jan\nNazwisko=Kowalski\n";
    const struct {
        const char* what;
        std::string lines;
        Variant variant;
        const char* message;
    } cases[] = {
        {"no NIP", "KodUrzedu=1471", Variant::Pkpir, "uzupełnij ustawienie NIP w sekcji [JPK] pliku vat.ini"},
        {"bad check digit", "NIP=5260250275\nKodUrzedu=1471", Variant::Pkpir, "Błędne ustawienie NIP"},
        {"no office", "NIP=5260250274", Variant::Ewp, "ustawienie KodUrzedu"},
        {"office not 4 digits", "NIP=5260250274\nKodUrzedu=14A1", Variant::Ewp, "Błędne ustawienie KodUrzedu"},
        {"full books need the address", "NIP=5260250274\nKodUrzedu=1471", Variant::Kr, "ustawienie Wojewodztwo"},
        {"postal code", std::regex_replace(kCompany, std::regex("00-950"), "00950"), Variant::Kr, "Błędne ustawienie KodPocztowy"},
        {"person without birth date", person, Variant::Pkpir, "ustawienie DataUrodzenia"},
        {"birth date form", person + "DataUrodzenia=1970.01.02", Variant::Ewp, "Błędne ustawienie DataUrodzenia"},
        {"e-mail", "NIP=5260250274\nKodUrzedu=1471\nEmail=biuro", Variant::Ewp, "Błędne ustawienie Email"},
    };
    // Each case must fail, with a message containing the text that names the setting. The Kr case
    // shows that full books require address items that Pkpir and Ewp do not.
    for (const auto& c : cases) {
        jpk::Taxpayer tp;
        Status s = read(c.lines, c.variant, &tp);
        EXPECT_FALSE(s.ok()) << c.what;
        EXPECT_NE(s.message().find(c.message), std::string::npos) << c.what << ": " << s.message();
    }
}

TEST_F(JpkSettings, NameDefaultsToTheCompanyRecord) {
    jpk::Taxpayer tp;
    // The NIP is normalised and the company name's double space becomes one. With no given name or
    // surname, the taxpayer is not a person.
    ASSERT_TRUE(read("NIP=PL 526-025-02-74\nKodUrzedu=1471", Variant::Pkpir, &tp, "ZAKŁADY  PRÓBNE").ok());
    EXPECT_EQ(tp.nip, "5260250274");
    EXPECT_EQ(tp.pelnaNazwa, "ZAKŁADY PRÓBNE");
    EXPECT_FALSE(tp.person());
    // An explicit PelnaNazwa takes the place of the company record's name.
    ASSERT_TRUE(read("NIP=5260250274\nKodUrzedu=1471\nPelnaNazwa=Inna", Variant::Pkpir, &tp).ok());
    EXPECT_EQ(tp.pelnaNazwa, "Inna");
}

// ---- the golden register --------------------------------------------------

class JpkRegister : public enginetest::Register {
protected:
    void SetUp() override {
        // ST_NOW stays set for every test of this fixture. The golden comparison is byte for byte,
        // so any time written into the file must not vary.
        Register::SetUp();
        ::setenv("ST_NOW", "2027-01-15T10:20:30+01:00", 1);
    }
    void TearDown() override {
        ::unsetenv("ST_NOW");
        Register::TearDown();
    }

    // Names are stored as CP852 bytes, so the UTF-8 literals are converted before they go into the
    // tables.
    static std::string cp(const char* utf8) { return CodePage::cp852().fromUtf8(utf8); }

    // Linear, degressive, one-off (an intangible), a separate tax schedule,
    // an increase in 2026, liquidated in 2026 and liquidated in 2025.
    void buildGolden() {
        // Seven assets, plus a stored 2026 book year for ZWI-1 that carries a 5000 increase with
        // its date and document number.
        build(
            {
                asset("LIN-1", "20240315", "12000.00", "10", "L",
                      {{"NAZWA", cp("PIŁA & WIERTARKA <ŻÓŁTA>")}, {"DATA_PZ", "20240310"}, {"RD_NRD", "FV 1/2024"}}),
                asset("DEG-1", "20250110", "50000.00", "20", "D", {{"NAZWA", cp("KOPARKA GĄSIENICOWA")}}),
                asset("JED-1", "20260205", "3500.00", "100", "L", {{"NAZWA", cp("LICENCJA \"BIURO\" 'ŹDŹBŁO'")}}),
                asset("POD-1", "20230601", "80000.00", "20", "L",
                      {{"NAZWA", cp("SAMOCHÓD CIĘŻAROWY")}, {"AMO_P", "14"}, {"METODA_P", "L"}}),
                asset("ZWI-1", "20220501", "20000.00", "10", "L", {{"NAZWA", cp("HALA ŚLUSARNI")}}),
                asset("LIK-1", "20210401", "9000.00", "20", "L", {{"NAZWA", cp("WÓZEK WIDŁOWY")}}),
                asset("LIK-0", "20200110", "4000.00", "20", "L", {{"NAZWA", cp("STARY KOMPUTER")}}),
            },
            {{{"INDEKS", "ZWI-1"}, {"ROK", "2026"}, {"WI_ZW", "5000.00"}, {"WI_ZW_DATA", "20260520"},
              {"WI_ZW_NRD", "FV 77/2026"}}});
        // All years up to 2026 are computed before the two liquidations, which then act on
        // computed years.
        setToday("2026-12-31");
        for (const char* idx : {"LIN-1", "DEG-1", "JED-1", "POD-1", "ZWI-1", "LIK-1", "LIK-0"}) compute(idx);
        liquidate("LIK-1", "20260831");
        liquidate("LIK-0", "20250630");

        std::unique_ptr<JpkSide> side;
        ASSERT_TRUE(JpkSide::open(dir(), &side).ok());
        // Side records go to three assets only, so DEG-1 reaches the export without one; the
        // report test relies on this. The first value is the KŚT symbol (read back as kst below),
        // and LIK-1's document number carries &, < and CP852 letters.
        ASSERT_TRUE(side->save("LIN-1", {"491", "S", "OT 1/2024", false, "", ""}).ok());
        ASSERT_TRUE(side->save("JED-1", {"", "F", "OT 2/2026", true, "", ""}).ok());
        ASSERT_TRUE(side->save("LIK-1", {"743", "F", cp("OT 3/2021 & <ŁÓDŹ>"), false, "S", "FS 12/2026"}).ok());
        // Destroys the side table object before the tests export or reopen it.
        side.reset();
    }

    void liquidate(const std::string& indeks, const std::string& date) {
        // Writes the liquidation date and the U=L mark under a record lock, then moves to the
        // asset again and runs ST_LIKWIDACJA on it.
        gotoAsset(indeks);
        ASSERT_TRUE(st->lockRecord());
        enginetest::fillRow(*st, {{"DATA_LT", date}, {"U", "L"}});
        ASSERT_TRUE(st->unlock().ok());
        gotoAsset(indeks);
        ST_LIKWIDACJA(ctx());
    }

    jpk::ExportResult exportTo(Variant v, const std::string& name, int year = 2026) {
        // The fixture's open tables are closed first, and the output file is placed in the data
        // directory under the given name.
        areas.closeAll();
        jpk::ExportOptions opt;
        opt.dataDir = dir();
        opt.year = year;
        opt.variant = v;
        opt.out = dir() + "/" + name;
        return jpk::exportJpk(opt);
    }
};

TEST_F(JpkRegister, GoldenFilesOfAllVariants) {
    buildGolden();
    writeSettings(dir(), kCompany);
    const struct {
        Variant variant;
        const char* golden;
    } cases[] = {{Variant::Kr, "golden_kr.xml"}, {Variant::Pkpir, "golden_pkpir.xml"}, {Variant::Ewp, "golden_ewp.xml"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        jpk::ExportResult r = exportTo(c.variant, c.golden);
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_EQ(r.rows.rows.size(), 6u);  // LIK-0 left the register in 2025
        EXPECT_TRUE(validates(r.file, c.variant == Variant::Kr));
        const std::string golden = std::string(ST_SOURCE_DIR) + "/tests/jpk/golden/" + c.golden;
        // With ST_UPDATE_GOLDEN set, the fresh output is copied over the golden file before the
        // comparison.
        if (std::getenv("ST_UPDATE_GOLDEN")) std::filesystem::copy_file(r.file, golden, std::filesystem::copy_options::overwrite_existing);
        EXPECT_EQ(readFile(r.file), readFile(golden));
        // No temporary file is left beside it.
        for (const auto& e : std::filesystem::directory_iterator(dir()))
            EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
    }
}

TEST_F(JpkRegister, ReportListsRowsTotalsAndWarnings) {
    buildGolden();
    writeSettings(dir(), kCompany);
    jpk::ExportResult r = exportTo(Variant::Kr, "kr.xml");
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    std::string text;
    for (const std::string& l : r.report) text += l + "\n";
    // Six rows means the seven assets less LIK-0.
    EXPECT_NE(text.find("Wierszy: 6\n"), std::string::npos) << text;
    // Missing side data takes the documented defaults, each with a warning.
    EXPECT_NE(text.find("DEG-1    brak symbolu KŚT: pominięty"), std::string::npos) << text;
    EXPECT_NE(text.find("DEG-1    brak sposobu nabycia: przyjęto I"), std::string::npos) << text;
    EXPECT_NE(text.find("DEG-1    brak numeru dokumentu OT: przyjęto OT/DEG-1"), std::string::npos) << text;
    EXPECT_EQ(text.find("LIK-1    brak"), std::string::npos) << text;  // complete side record
    EXPECT_EQ(text.find("LIK-0"), std::string::npos) << text;
    EXPECT_EQ(text.find("JED-1    brak symbolu KŚT"), std::string::npos) << "an intangible has no KŚT\n" << text;
}

// The totals of the report equal those an independent reader computes from
// the tables (python3-dbfread).
void expectTotalsAgree(const std::string& dir, int year, const std::vector<std::string>& report) {
    // Skips when python3 cannot import dbfread. Otherwise the script's output is compared with the
    // report lines that are "podatkowa" or "rachunkowa" followed by four numbers. Those lines are
    // rebuilt with single spaces, so the report's column spacing does not matter.
    int rc = 0;
    const std::string script = std::string(ST_SOURCE_DIR) + "/tests/jpk/year_totals.py";
    if (run("/usr/bin/python3 -c 'import dbfread' 2>&1", &rc); rc != 0) GTEST_SKIP() << "python3-dbfread missing";
    const std::string want = run("/usr/bin/python3 " + script + " '" + dir + "' " + std::to_string(year) + " 2>&1", &rc);
    ASSERT_EQ(rc, 0) << want;
    std::string got;
    const std::regex line(R"(^(podatkowa|rachunkowa)\s+(-?[0-9.]+)\s+(-?[0-9.]+)\s+(-?[0-9.]+)\s+(-?[0-9.]+)$)");
    for (const std::string& l : report) {
        std::smatch m;
        if (std::regex_match(l, m, line)) got += m[1].str() + " " + m[2].str() + " " + m[3].str() + " " + m[4].str() + " " + m[5].str() + "\n";
    }
    EXPECT_EQ(got, want);
}

TEST_F(JpkRegister, TotalsAgreeWithAnIndependentReader) {
    buildGolden();
    writeSettings(dir(), kCompany);
    jpk::ExportResult r = exportTo(Variant::Kr, "kr.xml");
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    expectTotalsAgree(dir(), 2026, r.report);
}

TEST_F(JpkRegister, MissingNipIsRefusedAndNothingWritten) {
    buildGolden();
    writeSettings(dir(), "KodUrzedu=1471\nPelnaNazwa=X");
    jpk::ExportResult r = exportTo(Variant::Pkpir, "none.xml");
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(r.status.message(), "Brak danych JPK: uzupełnij ustawienie NIP w sekcji [JPK] pliku vat.ini");
    EXPECT_FALSE(std::filesystem::exists(dir() + "/none.xml"));
}

TEST_F(JpkRegister, FullBooksWithoutAssetsInTheYearAreRefused) {
    buildGolden();
    writeSettings(dir(), kCompany);
    // No asset of the golden register exists in 2019, since the earliest is acquired in 2020. The
    // full-books variant refuses, while PKPIR writes an empty book that still validates.
    jpk::ExportResult r = exportTo(Variant::Kr, "empty.xml", 2019);
    EXPECT_FALSE(r.status.ok());
    EXPECT_NE(r.status.message().find("co najmniej jednego"), std::string::npos) << r.status.message();
    EXPECT_FALSE(std::filesystem::exists(dir() + "/empty.xml"));
    // The book of PKPIR may be empty.
    r = exportTo(Variant::Pkpir, "empty.xml", 2019);
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_TRUE(validates(r.file, false));
}

TEST_F(JpkRegister, UnwritableTargetFailsWithoutLeavingAFile) {
    buildGolden();
    writeSettings(dir(), kCompany);
    // Counting directory entries before and after shows that no partial or temporary file is left.
    const auto before = std::distance(std::filesystem::directory_iterator(dir()), {});
    // A file where the directory should be: the target cannot be made.
    jpk::ExportResult r = exportTo(Variant::Kr, "vat.ini/kr.xml");
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir()), {}), before);
}

// The side table follows the asset through an index change and a deletion.
TEST_F(JpkRegister, SideTableFollowsIndexChangeAndDeletion) {
    buildGolden();
    EngineContext& c = ctx();
    // LIN-1 is renamed to LIN-9, and its side record must then be found only under the new index.
    ZMIEN_INDEKS(c, "LIN-1", "LIN-9");
    {
        std::unique_ptr<JpkSide> side;
        ASSERT_TRUE(JpkSide::open(dir(), &side).ok());
        std::optional<JpkData> d;
        ASSERT_TRUE(side->find("LIN-1", &d).ok());
        EXPECT_FALSE(d);
        ASSERT_TRUE(side->find("LIN-9", &d).ok());
        ASSERT_TRUE(d);
        EXPECT_EQ(d->kst, "491");
    }
    gotoAsset("LIK-1");
    // Deleting LIK-1 also removes its side record and reports that outcome separately in jpkSide.
    // LIN-9 and JED-1 remain, hence two records.
    AssetDeletion del = deleteAsset(areas, 1);
    ASSERT_TRUE(del.deleted);
    EXPECT_TRUE(del.jpkSide.ok()) << del.jpkSide.message();
    std::unique_ptr<JpkSide> side;
    ASSERT_TRUE(JpkSide::open(dir(), &side).ok());
    std::optional<JpkData> d;
    ASSERT_TRUE(side->find("LIK-1", &d).ok());
    EXPECT_FALSE(d);
    std::map<std::string, JpkData> all;
    ASSERT_TRUE(side->loadAll(&all).ok());
    EXPECT_EQ(all.size(), 2u);

    // The total deletion sets it aside with the register.
    side.reset();
    // The side table and every area are closed first. Setting the register aside renames the side
    // table's files to the .db_ and .nt_ endings, so JpkSide::exists then finds none.
    areas.closeAll();
    ASSERT_TRUE(setRegisterAside(dir()).ok());
    EXPECT_FALSE(JpkSide::exists(dir()));
    EXPECT_TRUE(std::filesystem::exists(dir() + "/st_jpk.db_"));
    EXPECT_TRUE(std::filesystem::exists(dir() + "/st_jpk.nt_"));
}

// A natural person keeping the PKPIR or EWP: name, surname and birth date
// instead of the full name.
TEST_F(JpkRegister, NaturalPersonTaxpayerValidates) {
    // Only ImiePierwsze, Nazwisko and DataUrodzenia name the taxpayer here, so the file must carry
    // the surname and no PelnaNazwa in both person variants.
    buildGolden();
    writeSettings(dir(), "NIP=5260250274\nKodUrzedu=1471\nImiePierwsze=Józef\nNazwisko=Żółć-Kowalski\n"
                         "DataUrodzenia=1970-02-28\nEmail=jozef@example.pl");
    for (Variant v : {Variant::Pkpir, Variant::Ewp}) {
        jpk::ExportResult r = exportTo(v, "person.xml");
        ASSERT_TRUE(r.status.ok()) << r.status.message();
        EXPECT_TRUE(validates(r.file, false));
        const std::string xml = readFile(r.file);
        EXPECT_NE(xml.find("<etd:Nazwisko>Żółć-Kowalski</etd:Nazwisko>"), std::string::npos) << xml.substr(0, 1200);
        EXPECT_EQ(xml.find("PelnaNazwa"), std::string::npos);
    }
}

// A rate the file cannot carry (written by another program) refuses the
// export, naming the asset, instead of a file the office would reject.
TEST_F(JpkRegister, RateOutsideThePercentRangeIsRefused) {
    // B's rate of 150.5 is outside 0 to 100 and is written directly, without compute. The export
    // names the asset and the side (podatkowa) and writes no file.
    build({asset("A", "20260105", "1000.00", "20"), asset("B", "20260105", "1000.00", "150.5")});
    setToday("2026-12-31");
    writeSettings(dir(), kCompany);
    jpk::ExportResult r = exportTo(Variant::Pkpir, "p.xml");
    EXPECT_FALSE(r.status.ok());
    EXPECT_EQ(r.status.message(), "Stawka 150.50 spoza 0-100 w kartotece B (podatkowa)");
    EXPECT_FALSE(std::filesystem::exists(dir() + "/p.xml"));
}

// A data directory without the side table gets it, with its index, at the
// first export; its layout is the store's descriptor.
TEST_F(JpkRegister, SideTableIsCreatedWhenMissing) {
    // The side table is absent until the first export makes both its table and its index file.
    build({asset("A", "20260105", "1000.00", "20")});
    setToday("2026-12-31");
    compute("A");
    writeSettings(dir(), kCompany);
    ASSERT_FALSE(JpkSide::exists(dir()));
    jpk::ExportResult r = exportTo(Variant::Kr, "kr.xml");
    ASSERT_TRUE(r.status.ok()) << r.status.message();
    EXPECT_TRUE(std::filesystem::exists(dir() + "/st_jpk.dbf"));
    EXPECT_TRUE(std::filesystem::exists(dir() + "/st_jpk.ntx"));
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open(dir() + "/st_jpk.dbf", OpenMode::Shared, &t).ok());
    // The created table has exactly as many fields as jpkDescriptor lists.
    EXPECT_EQ(t->fields().size(), enginetest::fieldsOf(jpkDescriptor()).size());
}

// ---- generated registers ---------------------------------------------------

class JpkDemo : public ::testing::Test {
protected:
    // The temporary directory is a parent. Each run uses dir_ with a suffix, so it sits beside the
    // others, and TearDown removes the parent with all of them. ST_TODAY fixes the demo's date.
    void SetUp() override {
        char tmpl[] = "/tmp/st-jpkdemo-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir_ = std::string(tmpl) + "/data";
        ::setenv("ST_TODAY", "2026-11-30", 1);
    }
    void TearDown() override {
        ::unsetenv("ST_TODAY");
        std::filesystem::remove_all(std::filesystem::path(dir_).parent_path());
    }
    std::string dir_;
};

TEST_F(JpkDemo, DemoAndGeneratedRegistersValidateInEveryVariant) {
    // Runs the demo alone and then with 3000 generated assets, each in its own directory. No
    // output path is set, so every variant goes to the default JPK/JPK_ST_2026.xml and must report
    // more rows than the generated assets plus 30. Only the KR totals are compared with the
    // independent reader.
    for (int extra : {0, 3000}) {
        SCOPED_TRACE("generated assets: " + std::to_string(extra));
        const std::string dir = dir_ + std::to_string(extra);
        QuietUi ui;
        DemoOptions opt;
        opt.extraAssets = extra;
        ASSERT_TRUE(makeDemoDirectory(dir, opt, ui).ok());
        writeSettings(dir, kCompany);
        for (Variant v : {Variant::Kr, Variant::Pkpir, Variant::Ewp}) {
            SCOPED_TRACE(jpk::variantName(v));
            jpk::ExportOptions eo;
            eo.dataDir = dir;
            eo.year = 2026;
            eo.variant = v;
            jpk::ExportResult r = jpk::exportJpk(eo);
            ASSERT_TRUE(r.status.ok()) << r.status.message();
            EXPECT_EQ(r.file, dir + "/JPK/JPK_ST_2026.xml");
            EXPECT_GT(r.rows.rows.size(), static_cast<size_t>(extra) + 30);
            EXPECT_TRUE(validates(r.file, v == Variant::Kr));
            if (v == Variant::Kr) expectTotalsAgree(dir, 2026, r.report);
        }
    }
}

}  // namespace
}  // namespace st

namespace st {
namespace {

// `st jpk` as a batch command: arguments, refusal, the default file.
TEST(JpkCommand, ExitStatusesMessagesAndTheDefaultFile) {
    char tmpl[] = "/tmp/st-jpkcmd-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    const std::string root = tmpl, dir = root + "/data", st = std::string(ST_BINARY_DIR) + "/st";
    auto inDir = [&](const std::string& args, int* rc) {
        // Runs the built st binary inside the data directory with ST_TODAY fixed, folding stderr
        // into the output.
        return jpktest::run("cd '" + dir + "' && ST_TODAY=2026-11-30 '" + st + "' " + args + " 2>&1", rc);
    };
    int rc = 0;
    // The demo command makes the data directory, which has no [JPK] settings yet.
    jpktest::run("ST_TODAY=2026-11-30 '" + st + "' demo '" + dir + "' 2>&1", &rc);
    ASSERT_EQ(rc, 0);
    const struct {
        const char* args;
        int status;
        const char* says;
    } cases[] = {
        {"jpk", 2, "usage: st jpk --year YYYY"},
        {"jpk --year 26", 2, "--year takes a year"},
        {"jpk --year 2026 --variant full", 2, "--variant is kr, pkpir or ewp"},
        {"jpk --year 2026 --purpose 0", 2, "--purpose is 1"},
        {"jpk --year 2026", 1, "st jpk: Brak danych JPK: uzupełnij ustawienie NIP w sekcji [JPK] pliku vat.ini"},
    };
    // Argument errors exit with status 2 and the refusal for a missing NIP exits with 1.
    // WEXITSTATUS reads the code from the wait status that pclose returns.
    for (const auto& c : cases) {
        const std::string out = inDir(c.args, &rc);
        EXPECT_EQ(WEXITSTATUS(rc), c.status) << c.args << "\n" << out;
        EXPECT_NE(out.find(c.says), std::string::npos) << c.args << "\n" << out;
    }
    // None of the refused runs may have written the default file.
    EXPECT_FALSE(std::filesystem::exists(dir + "/JPK/JPK_ST_2026.xml"));
    jpktest::writeSettings(dir, jpktest::kCompany);
    // With settings in place, purpose 2 makes a correction: the summary says korekta and
    // CelZlozenia is 2.
    const std::string out = inDir("jpk --year 2026 --variant ewp --purpose 2", &rc);
    EXPECT_EQ(WEXITSTATUS(rc), 0) << out;
    EXPECT_NE(out.find("Wariant: JPK_ST (EWP), korekta"), std::string::npos) << out;
    EXPECT_TRUE(jpktest::validates(dir + "/JPK/JPK_ST_2026.xml", false));
    EXPECT_NE(jpktest::readFile(dir + "/JPK/JPK_ST_2026.xml").find("<CelZlozenia>2</CelZlozenia>"), std::string::npos);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace st

// The settings file: parsing rules, lookups with fallback, rewriting.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "util/config.h"
#include "common/files.h"
#include "common/temp_dir.h"
#include "util/ini.h"

namespace {

using namespace st;
namespace stdfs = std::filesystem;

using testkit::readFile;
using testkit::TempDir;
using testkit::writeFile;

// Every reading rule of the file and of the computer/System lookup, one case
// a row: the file as bytes, the computer asking, the setting, what it reads.
TEST(Config, ReadsSettingsAsTheFileSays) {
    struct Case {
        const char* what;
        const char* file;
        const char* computer;
        const char* name;
        const char* expected;
    } cases[] = {
        {"blanks around = make them part of key and value: not found", "[System]\r\nPrinterType = WIN32\r\n",
         "KOMP1", "PRINTERTYPE", ""},
        {"a trailing blank stays in the value", "[System]\r\nPrinterType=WIN32 \r\n", "KOMP1", "PRINTERTYPE",
         "WIN32 "},
        {"the computer's own section wins",
         "[System]\r\nPrinterName=DEFAULT\r\n\r\n[KOMP1]\r\nPrinterName=LPT2\r\n", "KOMP1", "PRINTERNAME", "LPT2"},
        {"other computers read System", "[System]\r\nPrinterName=DEFAULT\r\n\r\n[KOMP1]\r\nPrinterName=LPT2\r\n",
         "KOMP2", "PRINTERNAME", "DEFAULT"},
        {"an empty value in the computer's section falls back to System",
         "[KOMP1]\r\nPrinterName=\r\n[System]\r\nPrinterName=DEFAULT\r\n", "KOMP1", "PRINTERNAME", "DEFAULT"},
        {"a line without = is a key with an empty value, so System answers",
         "[KOMP1]\r\nPrinterName\r\n[System]\r\nPrinterName=LPT3\r\n", "KOMP1", "PRINTERNAME", "LPT3"},
        {"a last line without a line end is ignored", "[System]\r\nPrinterName=DEFAULT", "KOMP1", "PRINTERNAME",
         ""},
        {"a last line with CR alone counts", "[System]\rPrinterName=DEFAULT\r", "KOMP1", "PRINTERNAME",
         "DEFAULT"},
        {"section names and keys in any case", "[system]\r\nprintertype=WIN32\r\n", "KOMP1", "PRINTERTYPE",
         "WIN32"},
        {"the computer's section in another case", "[komp1]\r\nPRINTERNAME=LPT2\r\n", "KOMP1", "PRINTERNAME",
         "LPT2"},
        {"LF is dropped wherever it stands", "\n[Sys\ntem]\n\r\nPrinter\nName=LP\nT1\n\r", "KOMP1",
         "PRINTERNAME", "LPT1"},
        {"a comment is not an entry", "[System]\r\n;PrinterName=LPT9\r\nPrinterType=RAW\r\n", "KOMP1",
         "PRINTERNAME", ""},
        {"blank lines are skipped", "   \r\n[System]\r\n \t \r\nPrinterType=WIN32\r\n", "KOMP1", "PRINTERTYPE",
         "WIN32"},
        {"a section without ] takes the rest of the line", "[System\r\nPrinterName=DEFAULT\r\n", "KOMP1",
         "PRINTERNAME", "DEFAULT"},
        {"the value is everything after the first =", "[System]\r\nPrinterName=\\\\srv\\kolejka=2\r\n", "KOMP1",
         "PRINTERNAME", "\\\\srv\\kolejka=2"},
        {"the first of two sections of one name is read",
         "[System]\r\nPrinterType=A\r\n[SYSTEM]\r\nPrinterType=B\r\n", "KOMP1", "PRINTERTYPE", "A"},
        {"top-level entries are not in any section", "PrinterName=TOP\r\n[System]\r\n", "KOMP1", "PRINTERNAME",
         ""},
        {"a System-only setting ignores the computer's section",
         "[KOMP1]\r\nMode=LOCAL\r\n[System]\r\nMode=TERM\r\n", "KOMP1", "TERMINAL_MODE", "TERM"},
        {"other printer names share the keys", "[System]\r\nPrinterName=ZEBRA\r\n", "KOMP1", "ELTRONNAME",
         "ZEBRA"},
        {"logical names in any case", "[System]\r\nDF_IpAddr=10.0.0.5\r\n", "KOMP1", "df_ipaddr", "10.0.0.5"},
        {"an empty file reads empty", "", "KOMP1", "PRINTERNAME", ""},
    };
    // One temporary file serves every row: each row overwrites it with its own bytes and builds a
    // fresh Config from it, so nothing read for one row can carry into the next.
    TempDir dir;
    const std::string path = dir.file("vat.ini");
    for (const Case& c : cases) {
        writeFile(path, c.file);
        // Each row gets a new Config, so the only thing it can have read is that row's own file.
        Config cfg(path);
        // Rows that read an empty value, such as the unterminated last line or the top-level
        // entry, still expect an ok status: they are not treated as errors.
        EXPECT_TRUE(cfg.status().ok()) << c.what;
        // ReadValue takes the computer first and the logical name second. GETCFGVALUE and
        // SETCFGVALUE, used further down, take them in the other order.
        EXPECT_EQ(cfg.ReadValue(c.computer, c.name).text, c.expected) << c.what;
    }
}

TEST(Config, NumberSettingsGiveTheirNumber) {
    TempDir dir;
    const std::string path = dir.file("vat.ini");
    // Com1IpPort exists only in System, so every computer falls back to it. Com2IpPort is empty in
    // System and set in [KOMP1], so KOMP1 and KOMP9 read different numbers.
    writeFile(path, "[System]\r\nCom1IpPort= 8080x\r\nCom2IpPort=\r\n[KOMP1]\r\nCom2IpPort=-12.5\r\n");
    Config cfg(path);
    // COM1_PORT is a Number setting whose key is Com1IpPort. Its text keeps the raw value, leading
    // blank and trailing letter included. Its number is taken from the start of that text, so "
    // 8080x" gives 8080, the same rule valueOfText follows further down.
    CfgValue p1 = cfg.ReadValue("KOMP9", "COM1_PORT");
    EXPECT_EQ(p1.type, CfgType::Number);
    EXPECT_EQ(p1.text, " 8080x");
    EXPECT_EQ(p1.number, Decimal::of("8080"));
    // KOMP1 has its own non-empty Com2IpPort, so it wins over System's empty one, and the sign and
    // fraction survive into the number.
    EXPECT_EQ(cfg.ReadValue("KOMP1", "COM2_PORT").number, Decimal::of("-12.5"));
    // KOMP9 has no section of its own and System's value is empty, so the number is the
    // default-constructed Decimal.
    EXPECT_EQ(cfg.ReadValue("KOMP9", "COM2_PORT").number, Decimal{});
    // The type comes from the logical name, not from the file: COM1_ADDR has no entry at all here
    // and is still Text.
    EXPECT_EQ(cfg.ReadValue("KOMP1", "COM1_ADDR").type, CfgType::Text);
}

// What a logical name reads: its key, where it looks first, and its type.
TEST(Config, LogicalNamesReadTheirKeys) {
    TempDir dir;
    const std::string path = dir.file("vat.ini");
    // One file serves all rows. [KOMP1] overrides Mode, SerProxy and DeletePassword, so each row
    // shows whether its logical name honours the computer's own section or reads System only.
    writeFile(path,
              "[System]\r\nMode=TERM\r\nSerProxy=ON\r\nDF_IpPort=9100\r\nPrinterType=RAW\r\n"
              "MailFrom=biuro@example.pl\r\nDeletePassword=TAJNE\r\n"
              "[KOMP1]\r\nMode=LOCAL\r\nSerProxy=OFF\r\nDeletePassword=LOKALNE\r\n");
    Config cfg(path);
    // A row gives the computer asking, the logical name, and the text and type it must read.
    struct Case {
        const char* what;
        const char* computer;
        const char* name;
        const char* text;
        CfgType type;
    } cases[] = {
        {"the computer's section first", "KOMP1", "SERPROXY_MODE", "OFF", CfgType::Text},
        {"then System", "KOMP2", "SERPROXY_MODE", "ON", CfgType::Text},
        {"the terminal mode only in System", "KOMP1", "TERMINAL_MODE", "TERM", CfgType::Text},
        {"a port number kept as text", "KOMP1", "DF_IPPORT", "9100", CfgType::Text},
        {"the label printer shares the printer's keys", "KOMP1", "ELTRONTYPE", "RAW", CfgType::Text},
        {"the sender of mailed statements", "KOMP1", "MAIL_FROM", "biuro@example.pl", CfgType::Text},
        {"a password only in System", "KOMP1", "DELPASSWORD", "TAJNE", CfgType::Text},
    };
    for (const Case& c : cases) {
        CfgValue v = cfg.ReadValue(c.computer, c.name);
        EXPECT_EQ(v.text, c.text) << c.what;
        EXPECT_EQ(v.type, c.type) << c.what;
    }
    // PRINTER is not a logical name by itself, even though PRINTERNAME and PRINTERTYPE begin with
    // it.
    EXPECT_FALSE(Config::CheckName("PRINTER"));
}

TEST(ConfigDeathTest, UnknownSettingEndsTheProgramWithTheTesterMessage) {
    TempDir dir;
    // setConfigFileName sets the file that the GETCFGVALUE and SETCFGVALUE macros work on. This
    // setting is process-wide, so every test that changes it puts Config::kFileName back at its
    // end.
    setConfigFileName(dir.file("vat.ini"));
    // With no handler installed, an unknown logical name ends the process with status 3. Before
    // that it prints a line of '=' and then a message that names the setting. The file in the
    // temporary directory does not exist here.
    EXPECT_EXIT(GETCFGVALUE("PRINTERNAMEX", "KOMP1"), testing::ExitedWithCode(3),
                "==============================\nTesterze sprawdz parametr PRINTERNAMEX");
    // An installed handler runs first (the program restores the screen there).
    EXPECT_EXIT(
        {
            setConfigFatalHandler([](std::string_view n) {
                // The name arrives as a string_view, which need not end in a NUL, so it is printed
                // with an explicit length through %.*s.
                std::fprintf(stderr, "handler:%.*s\n", int(n.size()), n.data());
                // Status 7 differs from the default 3, so the expectation can only pass if the
                // handler really ran.
                std::exit(7);
            });
            SETCFGVALUE("NOPE", "x", "KOMP1");
        },
        testing::ExitedWithCode(7), "handler:NOPE");
    // This puts back the process-wide file name for the tests that follow.
    setConfigFileName(Config::kFileName);
}

// SETCFGVALUE rewrites the whole file with CR LF, one empty line after each
// section, comments where they were; an LF-only or unterminated line is
// gone as it was never read.
TEST(Config, SetRewritesTheFileKeepingCommentsInPlace) {
    TempDir dir;
    const std::string path = dir.file("vat.ini");
    // The file has a comment and a top-level entry before the first section, and a comment inside
    // each section. The rewrite must keep all of them in place.
    writeFile(path,
               "; ustawienia stanowisk\r\n"
               "Wersja=2\r\n"
               "[System]\r\n"
               "; drukarka wspolna\r\n"
               "PrinterType=WIN32\r\n"
               "PrinterName=DEFAULT\r\n"
               "[KOMP1]\r\n"
               "PrinterName=LPT2\r\n"
               "; koniec\r\n");
    setConfigFileName(path);
    // One Status collects the outcome of each call in turn.
    Status problem;
    // SETCFGVALUE returns what the computer read before the change. The lower-case "komp1" still
    // finds [KOMP1], and LPT2 is replaced where it stood.
    CfgValue before = SETCFGVALUE("PRINTERNAME", "\\\\serwer\\hp", "komp1", &problem);
    EXPECT_TRUE(problem.ok()) << problem.message();
    EXPECT_EQ(before.text, "LPT2");
    // KOMP2 has no section yet, so the value it read before is System's WIN32. The new entry opens
    // a [KOMP2] section at the end of the file; System is left unchanged.
    before = SETCFGVALUE("PRINTERTYPE", "RAW", "KOMP2", &problem);
    EXPECT_TRUE(problem.ok()) << problem.message();
    EXPECT_EQ(before.text, "WIN32");  // what KOMP2 read before: System's value
    // TERMINAL_MODE is a System-only setting. Even when asked for KOMP2, its key Mode is added to
    // [System], after that section's last entry. Nothing was there before, so the returned text is
    // empty.
    before = SETCFGVALUE("TERMINAL_MODE", "TERM", "KOMP2", &problem);
    EXPECT_EQ(before.text, "");
    // COM1_PORT is a Number setting, so it is stored as the number read from the text: " 0812abc"
    // is written as 812. The value returned is the default Decimal, because neither KOMP1 nor
    // System had Com1IpPort.
    before = SETCFGVALUE("COM1_PORT", " 0812abc", "KOMP1", &problem);
    EXPECT_EQ(before.number, Decimal{});
    // Com1IpPort lands after the "; koniec" comment, because a comment at the end of a section
    // stays inside it. Each section, the new [KOMP2] included, ends with one blank CR LF line.
    EXPECT_EQ(readFile(path),
              "; ustawienia stanowisk\r\n"
              "Wersja=2\r\n"
              "[System]\r\n"
              "; drukarka wspolna\r\n"
              "PrinterType=WIN32\r\n"
              "PrinterName=DEFAULT\r\n"
              "Mode=TERM\r\n"
              "\r\n"
              "[KOMP1]\r\n"
              "PrinterName=\\\\serwer\\hp\r\n"
              "; koniec\r\n"
              "Com1IpPort=812\r\n"
              "\r\n"
              "[KOMP2]\r\n"
              "PrinterType=RAW\r\n"
              "\r\n");
    // Reading through the macro after the rewrite sees the new values, the stored number 812
    // included.
    EXPECT_EQ(GETCFGVALUE("PRINTERNAME", "KOMP1").text, "\\\\serwer\\hp");
    EXPECT_EQ(GETCFGVALUE("COM1_PORT", "KOMP1").number, Decimal::of("812"));
    setConfigFileName(Config::kFileName);
}

TEST(Config, DefaultSectionIsTheComputerName) {
    TempDir dir;
    const std::string path = dir.file("vat.ini");
    // The buffer is zeroed and gethostname is given one byte less than its size, so the name stays
    // NUL-terminated even if it is cut short.
    char host[256] = {};
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    writeFile(path, std::string("[System]\r\nPrinterName=DEFAULT\r\n[KASA7]\r\nPrinterName=LPT2\r\n[") + host +
                         "]\r\nPrinterName=HOSTQ\r\n");
    setConfigFileName(path);
    // The environment is process-wide, so the old COMPUTERNAME is kept here and put back at the
    // end.
    const char* old = std::getenv("COMPUTERNAME");
    std::string saved = old ? old : "";
    ::setenv("COMPUTERNAME", "kasa7", 1);
    // computerName returns COMPUTERNAME exactly as set, lower case included. [KASA7] is still
    // found, because section names match in any case.
    EXPECT_EQ(computerName(), "kasa7");
    // With no computer given, GETCFGVALUE asks for the section named computerName().
    EXPECT_EQ(GETCFGVALUE("PRINTERNAME").text, "LPT2");
    ::unsetenv("COMPUTERNAME");
    // Once COMPUTERNAME is unset, computerName falls back to the host name, which selects the
    // third section of the file.
    EXPECT_EQ(computerName(), host);
    EXPECT_EQ(GETCFGVALUE("PRINTERNAME").text, "HOSTQ");
    // The variable is put back only if it was set before; otherwise it stays unset.
    if (old) ::setenv("COMPUTERNAME", saved.c_str(), 1);
    setConfigFileName(Config::kFileName);
}

// Bad files are reported and read as empty; they are never rewritten over.
TEST(Config, UnreadableOrMalformedFilesAreReportedNotRewritten) {
    TempDir dir;
    const std::string path = dir.file("vat.ini");
    setConfigFileName(path);

    // Missing: created empty, everything empty, no problem.
    Status problem = Status::Io("x");
    EXPECT_EQ(GETCFGVALUE("PRINTERNAME", "KOMP1", &problem).text, "");
    EXPECT_TRUE(problem.ok());
    // A missing file is created, zero bytes long, as a side effect of the read.
    EXPECT_TRUE(stdfs::exists(path));
    EXPECT_EQ(stdfs::file_size(path), 0u);

    // Line ends of LF only: one unterminated line, nothing read.
    const std::string lfOnly = "[System]\nPrinterName=DEFAULT\n";
    // Lines here end in LF only. LF is dropped wherever it stands, so the whole file becomes one
    // unterminated line and nothing in it is read.
    writeFile(path, lfOnly);
    EXPECT_EQ(GETCFGVALUE("PRINTERNAME", "KOMP1", &problem).text, "");
    // Unlike a single unterminated last line, which is ignored quietly, a file ending in LF only
    // is reported as Corrupt, with a message that mentions LF only.
    EXPECT_EQ(problem.code(), Code::Corrupt);
    EXPECT_NE(problem.message().find("LF only"), std::string::npos) << problem.message();
    // A write to a Corrupt file fails and leaves its bytes exactly as they were.
    SETCFGVALUE("PRINTERNAME", "LPT1", "KOMP1", &problem);
    EXPECT_FALSE(problem.ok());
    EXPECT_EQ(readFile(path), lfOnly);

    // Too big to be a settings file.
    writeFile(path, std::string(2 << 20, 'x') + "\r\n");
    // The file holds 2 << 20 = 2,097,152 'x' bytes plus CR LF. It is reported as Corrupt and reads
    // as empty.
    EXPECT_EQ(GETCFGVALUE("PRINTERNAME", "KOMP1", &problem).text, "");
    EXPECT_EQ(problem.code(), Code::Corrupt);

    // Not a file at all.
    stdfs::remove(path);
    // A directory at the file's path gives an Io error whose message names vat.ini.
    stdfs::create_directory(path);
    EXPECT_EQ(GETCFGVALUE("PRINTERNAME", "KOMP1", &problem).text, "");
    EXPECT_EQ(problem.code(), Code::Io);
    EXPECT_NE(problem.message().find("vat.ini"), std::string::npos);
    // The write fails as well, and the directory is still there afterwards.
    SETCFGVALUE("PRINTERNAME", "LPT1", "KOMP1", &problem);
    EXPECT_FALSE(problem.ok());
    EXPECT_TRUE(stdfs::is_directory(path));

    setConfigFileName(Config::kFileName);
}

TEST(Config, FileInAnotherCaseIsUsed) {
    TempDir dir;
    writeFile(dir.file("VAT.INI"), "[System]\r\nPrinterName=DEFAULT\r\n");
    // Only VAT.INI exists, yet asking for vat.ini reads it, and no second file in lower case is
    // created.
    Config cfg(dir.file("vat.ini"));
    EXPECT_EQ(cfg.ReadValue("KOMP1", "PRINTERNAME").text, "DEFAULT");
    EXPECT_FALSE(stdfs::exists(dir.file("vat.ini")));
}

TEST(ConfigDeathTest, FullDiskLeavesTheOldFile) {
    TempDir dir;
    const std::string path = dir.file("vat.ini");
    // The old file ends with the blank line a rewrite would write, so any change to it would show.
    const std::string old = "[System]\r\nPrinterName=DEFAULT\r\n\r\n";
    writeFile(path, old);
    // The child may write only 150 bytes into any file (its error output
    // included); the rewrite needs more and fails.
    EXPECT_EXIT(
        {
            ::signal(SIGXFSZ, SIG_IGN);
            struct rlimit lim;
            lim.rlim_cur = lim.rlim_max = 150;
            ::setrlimit(RLIMIT_FSIZE, &lim);
            setConfigFileName(path);
            Status problem;
            SETCFGVALUE("PRINTERNAME", std::string(300, 'Q'), "KOMP1", &problem);
            std::fprintf(stderr, "%s\n", problem.message().c_str());
            std::exit(problem.ok() ? 0 : 1);
        },
        testing::ExitedWithCode(1), "left as it was");
    // The file-size limit was set in the child process only. The parent therefore reads the file
    // freely and must find the old bytes, while the child's message said the file was "left as it
    // was".
    EXPECT_EQ(readFile(path), old);
    int files = 0;
    // This counts only regular files in the directory; the one expected is vat.ini.
    for (auto& e : stdfs::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1) << "no temporary file is left behind";
}

// The image operations one after another, checked on the text they write.
TEST(TIniFile, EditingTheImage) {
    TempDir dir;
    const std::string path = dir.file("test.ini");
    // The file has a top-level comment and entry, two sections and a comment between two keys, so
    // each operation below can be checked against its neighbours.
    writeFile(path, ";naglowek\r\nA=1\r\n[Sekcja]\r\nK1=v1\r\n;uwaga\r\nK2=v2\r\n[Inna]\r\nX=y\r\n");
    // New returns a null pointer when it cannot make an image; RefusesEmptyNamesWithTheirMessages
    // below shows the empty-name case.
    auto ini = TIniFile::New(path);
    ASSERT_TRUE(ini);
    // The sections come in file order and only named ones are listed; the top-level part is not
    // among them.
    EXPECT_EQ(ini->ReadSections(), (std::vector<std::string>{"Sekcja", "Inna"}));
    // Section names match in any case. Keys are listed in file order, and the comment between them
    // is left out.
    EXPECT_EQ(ini->ReadSection("sekcja"), (std::vector<std::string>{"K1", "K2"}));
    // The empty name stands for the entries before the first section.
    EXPECT_EQ(ini->ReadSection(""), (std::vector<std::string>{"A"}));
    EXPECT_EQ(ini->ReadString("", "a"), "1");
    // A missing key gives the default passed in.
    EXPECT_EQ(ini->ReadString("Sekcja", "brak", "domyslny"), "domyslny");
    // A missing section gives an empty string when no default is passed.
    EXPECT_EQ(ini->ReadString("Brak", "K1"), "");

    ini->WriteString("", "B", "2");           // new top-level entry: at the very beginning
    ini->WriteString("", "a", "11");          // existing one: replaced in place
    ini->WriteString("SEKCJA", "k1", "w1");   // replaced, the key keeps its spelling
    ini->WriteString("Sekcja", "K3", "v3");   // appended at the section's end
    ini->WriteString("Nowa", "N", "n");       // a new section at the end
    // Trailing zeros are dropped when the number is written: -15.50 is stored as -15.5.
    ini->WriteNumber("Nowa", "Liczba", Decimal::of("-15.50"));
    // A date is written as year, month and day with no separators: 2020-03-15 becomes 20200315.
    ini->WriteDate("Nowa", "Data", Date::of(2020, 3, 15));
    // true and false are written as .t. and .f.
    ini->WriteBool("Nowa", "Tak", true);
    ini->WriteBool("Nowa", "Nie", false);
    ini->DeleteKey("Sekcja", "K2");
    ini->EraseSection("inna");
    // Everything is written with CR LF, and each section ends in a blank line. The new top-level B
    // goes before the header comment, and the erased [Inna] is gone entirely.
    EXPECT_EQ(ini->render(),
              "B=2\r\n;naglowek\r\nA=11\r\n"
              "[Sekcja]\r\nK1=w1\r\n;uwaga\r\nK3=v3\r\n\r\n"
              "[Nowa]\r\nN=n\r\nLiczba=-15.5\r\nData=20200315\r\nTak=.t.\r\nNie=.f.\r\n\r\n");
    EXPECT_EQ(ini->ReadNumber("Nowa", "Liczba"), Decimal::of("-15.5"));
    EXPECT_EQ(ini->ReadNumber("Nowa", "Brak", Decimal::of("7")), Decimal::of("7"));
    // "n" is not a number, so with no default given the result is the default Decimal.
    EXPECT_EQ(ini->ReadNumber("Nowa", "N"), Decimal{});
    EXPECT_EQ(ini->ReadDate("Nowa", "Data"), Date::of(2020, 3, 15));
    // An unreadable date gives back the default passed in.
    EXPECT_EQ(ini->ReadDate("Nowa", "N", Date::of(2000, 1, 1)), Date::of(2000, 1, 1));
    EXPECT_TRUE(ini->ReadBool("Nowa", "Tak"));
    // A stored .f. reads as false even when the default is true.
    EXPECT_FALSE(ini->ReadBool("Nowa", "Nie", true));
    // A value other than .t. or .f. gives the default.
    EXPECT_TRUE(ini->ReadBool("Nowa", "N", true));

    ini->EraseSection("");  // top-level entries go, the comment stays
    // ";naglowek\r\n" is 11 bytes and "[Sekcja]\r\n" is 10, so the first 21 bytes show the comment
    // followed directly by the first section.
    EXPECT_EQ(ini->render().substr(0, 21), ";naglowek\r\n[Sekcja]\r\n");

    // UpdateFile writes the image to its file, and the file then holds exactly what render gives.
    ASSERT_TRUE(ini->UpdateFile().ok());
    EXPECT_EQ(readFile(path), ini->render());
}

TEST(TIniFile, RefusesEmptyNamesWithTheirMessages) {
    // The complaints go to stderr, so it is captured to compare the exact text.
    testing::internal::CaptureStderr();
    // An empty file name gives a null pointer, not an image.
    EXPECT_EQ(TIniFile::New(""), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No filename passed to TIniFILE_X():New()\n");

    TempDir dir;
    auto ini = TIniFile::New(dir.file("a.ini"));
    ASSERT_TRUE(ini);
    testing::internal::CaptureStderr();
    // An empty key is refused with a message, and nothing is added to the image.
    ini->WriteString("S", "", "v");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Must specify an identifier\n");
    EXPECT_TRUE(ini->Contents().empty());
}

TEST(TIniFile, NotesAnUnterminatedLastLine) {
    TempDir dir;
    writeFile(dir.file("a.ini"), "[S]\r\nK=v\r\nZ=ostatnia");
    auto ini = TIniFile::New(dir.file("a.ini"));
    ASSERT_TRUE(ini);
    // An unterminated last line is not a load error; it only leaves one note.
    EXPECT_TRUE(ini->loadStatus().ok());
    ASSERT_EQ(ini->notes().size(), 1u);
    // The unterminated line "Z=ostatnia" is not part of the image, while the line before it is
    // read.
    EXPECT_EQ(ini->ReadString("S", "Z"), "");
    EXPECT_EQ(ini->ReadString("S", "K"), "v");
}

// Whatever the bytes, reading never fails and what is written reads back the
// same: writing the image of its own output gives the same text.
TEST(TIniFile, AnyBytesParseAndRoundTrip) {
    // The seed is random for each run and printed with any failure, so a failing round can be
    // reproduced.
    const unsigned seed = std::random_device{}();
    std::mt19937 rng(seed);
    // The alphabet has 15 bytes, an embedded NUL among them; sizeof minus 1 leaves out only the
    // terminator, so rng() % 15 can pick each one.
    const char alphabet[] = "ab=;[] \r\n\t\x8f\x00xyz";
    for (int round = 0; round < 500; ++round) {
        std::string bytes;
        // Inputs are 0 to 199 bytes long, so the empty file is covered too.
        int len = int(rng() % 200);
        for (int i = 0; i < len; ++i) bytes += alphabet[rng() % (sizeof alphabet - 1)];
        // parse on the raw bytes gives the item count that the re-read image must keep, checked at
        // the end of the round.
        auto items = TIniFile::parse(bytes);
        TempDir dir;
        writeFile(dir.file("r.ini"), bytes);
        auto ini = TIniFile::New(dir.file("r.ini"));
        ASSERT_TRUE(ini);
        // The first render turns arbitrary bytes into the written form. Reading that back and
        // rendering again must give the same text.
        std::string first = ini->render();
        writeFile(dir.file("r.ini"), first);
        auto again = TIniFile::New(dir.file("r.ini"));
        ASSERT_EQ(again->render(), first) << "seed " << seed << " round " << round;
        EXPECT_EQ(again->Contents().size(), items.size()) << "seed " << seed;
    }
}

TEST(TIniFile, ValueOfText) {
    struct Case {
        const char* text;
        const char* value;
    } cases[] = {{"", "0"}, {"  42", "42"}, {"42abc", "42"}, {"-3.25", "-3.25"}, {"+7", "7"},
                 {"1.2.3", "1.2"}, {"abc", "0"}, {"-", "0"}, {"12.", "12"}};
    for (auto& c : cases) EXPECT_EQ(valueOfText(c.text), Decimal::of(c.value)) << c.text;
    EXPECT_EQ(textOfValue(Decimal::of("8080")), "8080");
    // Trailing zeros are dropped: -0.50 is written as -0.5.
    EXPECT_EQ(textOfValue(Decimal::of("-0.50")), "-0.5");
}

}  // namespace

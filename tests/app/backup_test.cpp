// The ZIP writer and the daily backup archive, checked with independent
// readers (unzip -t, zipinfo, Python's zipfile).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/backup.h"
#include "common/files.h"
#include "common/recording_ui.h"
#include "common/temp_dir.h"
#include "app/commands.h"
#include "app/zipwriter.h"
#include "base/ui.h"

namespace {

using namespace st;
namespace stdfs = std::filesystem;

using testkit::readFile;
using testkit::writeFile;

// Standard zlib CRC-32 of the whole string: the seed from crc32(0, Z_NULL, 0) is the initial
// value, and the result is the CRC a ZIP member records for the same bytes.
uint32_t crcOf(const std::string& bytes) {
    return uint32_t(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

// Deterministic noise: the same seed always gives the same bytes. Each byte keeps only the low 8
// bits of one 32-bit draw, so the data hardly compresses.
std::string randomBytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = char(rng());
    return s;
}

// A table-like file: fixed-width records of mostly repeated text.
std::string tableBytes(size_t records, int salt) {
    std::string s;
    char rec[512];
    for (size_t i = 0; i < records; ++i) {
        // The format yields 132 characters: 72 of fixed fields and text, then 60 blanks from
        // "%-60s" of an empty string. The fields stay fixed-width for the sizes used here, since i
        // % 9 needs one digit.
        std::snprintf(rec, sizeof rec, " %08zu Srodek trwaly nr %-10zu grupa %03d %12zu.50 20200315%-60s", i,
                      i * 7 + size_t(salt), int(i % 9), i * 13, "");
        // Only the first 128 of the 132 formatted characters are kept, which cuts the blank
        // padding and gives every record the same length.
        s.append(rec, 128);
    }
    return s;
}

// `code` is the shell's exit status, or -1 when popen failed or the command did not exit normally.
// `out` holds stdout and stderr together.
struct CmdResult {
    int code;
    std::string out;
};

CmdResult run(const std::string& cmd) {
    CmdResult r{-1, {}};
    // "2>&1" folds stderr into the pipe, so a tool's error text shows up in the assertion
    // messages.
    FILE* p = ::popen((cmd + " 2>&1").c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    int status = ::pclose(p);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The shell's `command -v` exits with 0 only when the name resolves to a command.
bool haveTool(const char* name) { return run(std::string("command -v ") + name).code == 0; }

// Python's zipfile reads the archive, tests every member's CRC, compares the
// content with the file of the same name in `dataDir`, and prints
// "name size crc date-time same" a line per member.
std::string pythonListing(const std::string& zip, const std::string& dataDir) {
    // zipfile.testzip() returns the name of the first member whose CRC does not match. `same`
    // prints as True or False, which later tests search for.
    const char* script =
        "import sys, zipfile, os\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "bad = z.testzip()\n"
        "if bad: print('BAD', bad)\n"
        "for i in z.infolist():\n"
        "    data = z.read(i)\n"
        "    src = os.path.join(sys.argv[2], i.filename)\n"
        "    same = os.path.exists(src) and open(src, 'rb').read() == data\n"
        "    print(i.filename, i.file_size, '%08x' % i.CRC, '%04d%02d%02d-%02d%02d%02d' % i.date_time, same)\n";
    // The process id in the script name keeps test processes that run at once from overwriting
    // each other's script.
    std::string py = "/tmp/st_zip_check_" + std::to_string(::getpid()) + ".py";
    writeFile(py, script);
    CmdResult r = run("/usr/bin/python3 " + py + " '" + zip + "' '" + dataDir + "'");
    stdfs::remove(py);
    // A failure gives text that matches no expected line, so the comparing test fails and shows
    // Python's output.
    return r.code == 0 ? r.out : "python failed: " + r.out;
}

// Eight lower-case hex digits, the same as Python's '%08x'. This lets CRCs from both sides be
// compared as text.
std::string hex8(uint32_t v) {
    char b[9];
    std::snprintf(b, sizeof b, "%08x", v);
    return b;
}

// Each test gets a new temporary directory and a fixed day of 2020-03-15, which names the daily
// archive 20200315.zip.
class Backup : public testing::Test {
protected:
    void SetUp() override {
        tmp = std::make_unique<testkit::TempDir>("zip");
        dir = tmp->path();
        today = std::make_unique<testkit::FixedToday>("2020-03-15");
    }
    // Released in the reverse order of SetUp: the fixed day first, then the directory.
    void TearDown() override {
        today.reset();
        tmp.reset();
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    void put(const std::string& name, const std::string& bytes) { writeFile(path(name), bytes); }
    // The register's files as they stand in a data directory, plus others
    // that are not backed up.
    void registerFiles() {
        // Nine files match ST*.DBF or ST*.NTX without regard to case. firma.dbf, st.txt and
        // st.dbf.bak do not match. stary.dbf matches but is a directory, so it is refused by name.
        put("st.dbf", tableBytes(3000, 1));
        put("st_rok.dbf", tableBytes(9000, 2));
        put("ST_ROK_P.DBF", tableBytes(500, 3));
        put("st_grupy.dbf", tableBytes(20, 4));
        put("strony.dbf", tableBytes(2, 5));
        put("st.ntx", randomBytes(4096, 6));
        put("st1.ntx", randomBytes(300000, 7));  // more than one read chunk, incompressible
        // 5 << 20 is 5 MiB of zero bytes, plus "end", for 5 242 883 bytes in all.
        put("st2.ntx", std::string(5 << 20, '\0') + "end");  // several chunks, very compressible
        put("st_rok.ntx", "");                   // an empty file
        put("firma.dbf", "x");
        put("st.txt", "x");
        put("st.dbf.bak", "x");
        stdfs::create_directory(path("stary.dbf"));  // a directory, not a file
    }
    // Names beginning with '.' are taken as the archive writer's temporary files; several tests
    // require none to be left behind.
    std::vector<std::string> tempFilesIn(const std::string& d) const {
        std::vector<std::string> out;
        for (auto& e : stdfs::directory_iterator(d))
            if (e.path().filename().string()[0] == '.') out.push_back(e.path().filename());
        return out;
    }

    std::unique_ptr<testkit::TempDir> tmp;
    std::unique_ptr<testkit::FixedToday> today;
    std::string dir;
};

// The expected member order: the .dbf files, then the .ntx files, each group sorted without regard
// to case ('.' < '1' < '2' < '_' < 'r').
const std::vector<std::string> kMembers = {"st.dbf",  "st_grupy.dbf", "st_rok.dbf", "ST_ROK_P.DBF",
                                           "strony.dbf", "st.ntx",    "st1.ntx",    "st2.ntx", "st_rok.ntx"};

TEST_F(Backup, DailyArchiveIsReadByIndependentTools) {
    registerFiles();
    // A known modification time gives a known DOS date and time.
    std::tm tm{};
    // tm_mon counts from 0, so 2 is March. The time is 2020-03-14 17:45:31 local time.
    tm.tm_year = 2020 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 14;
    tm.tm_hour = 17;
    tm.tm_min = 45;
    tm.tm_sec = 31;
    // -1 lets mktime decide whether daylight saving applies, so the local time is kept in either
    // season.
    tm.tm_isdst = -1;
    // Both the access and the modification time are set to the same instant.
    struct timeval tv[2] = {{std::mktime(&tm), 0}, {std::mktime(&tm), 0}};
    ::utimes(path("st.dbf").c_str(), tv);

    RecordingUi ui;
    BackupReport report;
    Status st = ZIP_ST(ui, dir, &report);
    ASSERT_TRUE(st.ok()) << st.message();
    const std::string zip = path("zip_st/20200315.zip");
    EXPECT_EQ(report.archive, zip);
    ASSERT_TRUE(stdfs::is_regular_file(zip));
    EXPECT_EQ(report.archiveBytes, stdfs::file_size(zip));

    // The messages: the brief note, then each name on its own line; the
    // directory that matches the mask is named as left out.
    std::vector<std::string> expectSaid = {"brief:Zipuje..."};
    for (auto& m : kMembers) expectSaid.push_back("line:" + m);
    // stary.dbf is the only refusal because the other non-matching names are never listed at all.
    expectSaid.push_back("alert:Plik pominięty w kopii ZIP_ST\\20200315.ZIP:;stary.dbf: to nie jest zwykły plik");
    EXPECT_EQ(ui.said, expectSaid);
    EXPECT_EQ(report.refused, std::vector<std::string>{"stary.dbf: to nie jest zwykły plik"});

    // The checks above still count when the tools are missing; only the outside readers are
    // skipped.
    if (!haveTool("unzip") || !haveTool("zipinfo")) GTEST_SKIP() << "unzip/zipinfo not installed";
    CmdResult t = run("unzip -t '" + zip + "'");
    EXPECT_EQ(t.code, 0) << t.out;
    EXPECT_NE(t.out.find("No errors detected"), std::string::npos) << t.out;

    std::string names;
    for (auto& m : kMembers) names += m + "\n";
    // "zipinfo -1" prints bare member names in archive order, so this also checks the order.
    EXPECT_EQ(run("zipinfo -1 '" + zip + "'").out, names);

    std::string expect;
    for (auto& m : kMembers) {
        std::string data = readFile(path(m));
        // An empty date means the date is not compared. Only st.dbf had its time set.
        std::string when = "";
        // A DOS time stores seconds divided by two, so 31 s is read back as 30 s.
        if (m == "st.dbf") when = "20200314-174530";  // DOS time keeps even seconds
        expect += m + " " + std::to_string(data.size()) + " " + hex8(crcOf(data)) + " " + when;
        expect += "\n";
    }
    std::string got = pythonListing(zip, dir);
    // Compare name, size and CRC everywhere; the date only where it was set.
    std::istringstream gl(got), el(expect);
    std::string g, e;
    while (std::getline(el, e)) {
        ASSERT_TRUE(std::getline(gl, g)) << got;
        std::istringstream gs(g), es(e);
        std::string gn, gsz, gcrc, gdate, gsame, en, esz, ecrc, edate;
        // Python prints a sixth field, `same`. The expected line has no such field, and edate
        // stays empty where no date was given.
        gs >> gn >> gsz >> gcrc >> gdate >> gsame;
        es >> en >> esz >> ecrc >> edate;
        EXPECT_EQ(gn, en);
        EXPECT_EQ(gsz, esz) << en;
        EXPECT_EQ(gcrc, ecrc) << en;
        EXPECT_EQ(gsame, "True") << en;
        if (!edate.empty()) {
            EXPECT_EQ(gdate, edate) << en;
        }
    }
    // Python must list no member beyond the nine expected.
    EXPECT_FALSE(std::getline(gl, g)) << got;
    // What the report says agrees with the files.
    ASSERT_EQ(report.members.size(), kMembers.size());
    for (size_t i = 0; i < kMembers.size(); ++i) {
        EXPECT_EQ(report.members[i].name, kMembers[i]);
        EXPECT_EQ(report.members[i].crc, crcOf(readFile(path(kMembers[i]))));
    }
    EXPECT_TRUE(tempFilesIn(path("zip_st")).empty());
}

TEST_F(Backup, SecondRunOfTheDayReplacesTheArchive) {
    registerFiles();
    RecordingUi first;
    ASSERT_TRUE(ZIP_ST(first, dir).ok());
    // The first run found no archive, so nothing was announced as deleted.
    EXPECT_FALSE(first.saw("brief:Kasuje ZIP_ST\\20200315.ZIP"));

    // 10 records × 128 bytes = 1280 bytes, the size looked for below.
    put("st.dbf", tableBytes(10, 99));  // the tables as the second run leaves them
    stdfs::remove(path("st2.ntx"));
    RecordingUi second;
    BackupReport report;
    ASSERT_TRUE(ZIP_ST(second, dir, &report).ok());
    EXPECT_EQ(second.said[0], "brief:Zipuje...");
    EXPECT_EQ(second.said[1], "brief:Kasuje ZIP_ST\\20200315.ZIP");

    int archives = 0;
    for (auto& e : stdfs::directory_iterator(path("zip_st"))) {
        ++archives;
        EXPECT_EQ(e.path().filename(), "20200315.zip");
    }
    EXPECT_EQ(archives, 1);
    std::string got = pythonListing(path("zip_st/20200315.zip"), dir);
    EXPECT_NE(got.find("st.dbf 1280 " + hex8(crcOf(tableBytes(10, 99)))), std::string::npos) << got;
    EXPECT_EQ(got.find("st2.ntx"), std::string::npos) << got;
    // "False" would mean some member differs from the file of the same name in the data directory.
    EXPECT_EQ(got.find("False"), std::string::npos) << got;

    // Another day: a second archive beside the first, which stays.
    ::setenv("ST_TODAY", "2020-03-16", 1);
    // With ST_TODAY set to the next day, this run writes 20200316.zip, and the earlier archive is
    // left alone.
    ASSERT_TRUE(ZIP_ST(second, dir).ok());
    EXPECT_TRUE(stdfs::exists(path("zip_st/20200315.zip")));
    EXPECT_TRUE(stdfs::exists(path("zip_st/20200316.zip")));
}

TEST_F(Backup, ExistingDirectoryAndArchiveInUpperCaseAreUsed) {
    registerFiles();
    // An existing upper-case directory and archive are reused as they are: no lower-case zip_st
    // appears, and the old contents are replaced.
    stdfs::create_directory(path("ZIP_ST"));
    put("ZIP_ST/20200315.ZIP", "old");
    RecordingUi ui;
    BackupReport report;
    ASSERT_TRUE(ZIP_ST(ui, dir, &report).ok());
    EXPECT_TRUE(ui.saw("brief:Kasuje ZIP_ST\\20200315.ZIP"));
    EXPECT_EQ(report.archive, path("ZIP_ST/20200315.ZIP"));
    EXPECT_FALSE(stdfs::exists(path("zip_st")));
    EXPECT_NE(readFile(path("ZIP_ST/20200315.ZIP")), "old");
}

// A file that cannot be read fails the backup; the day's earlier archive stays.
TEST_F(Backup, FailedBackupKeepsThePreviousArchive) {
    registerFiles();
    RecordingUi ui;
    ASSERT_TRUE(ZIP_ST(ui, dir).ok());
    const std::string zip = path("zip_st/20200315.zip");
    const std::string before = readFile(zip);

    put("st.dbf", "changed");
    // The dangling link is listed by the directory scan but cannot be opened, which makes the
    // whole backup fail.
    stdfs::create_symlink(path("gone.dbf"), path("st_zly.dbf"));  // listed, cannot be opened
    RecordingUi failing;
    Status st = ZIP_ST(failing, dir);
    EXPECT_EQ(st.code(), Code::Io);
    EXPECT_NE(st.message().find("st_zly.dbf"), std::string::npos) << st.message();
    ASSERT_FALSE(failing.said.empty());
    // rfind(prefix, 0) == 0 checks that the last message starts with the failure alert.
    EXPECT_EQ(failing.said.back().rfind("alert:Kopia ZIP_ST\\20200315.ZIP nie powstala;", 0), 0u)
        << failing.said.back();
    EXPECT_EQ(readFile(zip), before);
    EXPECT_TRUE(tempFilesIn(path("zip_st")).empty());
}

TEST_F(Backup, FullDiskKeepsThePreviousArchive) {
    registerFiles();
    RecordingUi ui;
    ASSERT_TRUE(ZIP_ST(ui, dir).ok());
    const std::string zip = path("zip_st/20200315.zip");
    const std::string before = readFile(zip);
    // The earlier archive is already larger than the child's 200 000-byte file limit, so the new
    // one, with 1 MiB more, cannot fit.
    ASSERT_GT(before.size(), 200000u);
    put("st_duzy.dbf", randomBytes(1 << 20, 11));

    // A child process that may write no file beyond 200 000 bytes: the new
    // archive does not fit.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // With SIGXFSZ ignored, a write past RLIMIT_FSIZE fails with an error instead of killing the
    // child. _exit skips the test framework's exit handlers in the forked process.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim;
        lim.rlim_cur = lim.rlim_max = 200000;
        ::setrlimit(RLIMIT_FSIZE, &lim);
        QuietUi quiet;
        // Exit code 42 marks only the case where the failure came back as Code::NoSpace.
        Status st = ZIP_ST(quiet, dir);
        ::_exit(st.code() == Code::NoSpace ? 42 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42) << "the failure is reported as a full disk";
    EXPECT_EQ(readFile(zip), before);
    EXPECT_TRUE(tempFilesIn(path("zip_st")).empty());
}

// A backup killed halfway leaves its temporary file, never a broken archive;
// a later backup clears such leftovers once they are a day old.
TEST_F(Backup, InterruptedBackupNeverReplacesTheArchive) {
    registerFiles();
    RecordingUi ui;
    ASSERT_TRUE(ZIP_ST(ui, dir).ok());
    const std::string zip = path("zip_st/20200315.zip");
    const std::string before = readFile(zip);

    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ZipWriter w;
        // The child adds one member and then exits without finishing or cleaning up. This leaves
        // the writer's temporary file exactly as a killed backup would.
        if (!w.create(zip).ok() || !w.addFile(path("st1.ntx"), "st1.ntx").ok()) ::_exit(1);
        ::_exit(0);  // killed before finishing: nothing cleans up
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(readFile(zip), before);
    auto left = tempFilesIn(path("zip_st"));
    // Exactly one temporary file remains, and the archive is unchanged.
    ASSERT_EQ(left.size(), 1u);

    // A recent leftover may be another station's backup in progress: kept.
    ASSERT_TRUE(ZIP_ST(ui, dir).ok());
    EXPECT_EQ(tempFilesIn(path("zip_st")).size(), 1u);
    // Two days old: removed.
    struct timeval old[2] = {{std::time(nullptr) - 2 * 86400, 0}, {std::time(nullptr) - 2 * 86400, 0}};
    ::utimes((path("zip_st/") + left[0]).c_str(), old);
    // The leftover's times were set two days back, so this run treats it as stale and removes it.
    ASSERT_TRUE(ZIP_ST(ui, dir).ok());
    EXPECT_TRUE(tempFilesIn(path("zip_st")).empty());
}

TEST_F(Backup, FilesOf4GiBAreRefused) {
    registerFiles();
    RecordingUi ui;
    ASSERT_TRUE(ZIP_ST(ui, dir).ok());
    const std::string before = readFile(path("zip_st/20200315.zip"));
    // A sparse file: no disk space used.
    put("st_wielki.dbf", "");
    // A sparse file of 4 GiB + 10 bytes takes no disk space but is too big to be accepted. The
    // earlier archive stays.
    ASSERT_EQ(::truncate(path("st_wielki.dbf").c_str(), (off_t(4) << 30) + 10), 0);
    Status st = ZIP_ST(ui, dir);
    EXPECT_EQ(st.code(), Code::Invalid);
    EXPECT_NE(st.message().find("4 GiB"), std::string::npos) << st.message();
    EXPECT_EQ(readFile(path("zip_st/20200315.zip")), before);
}

TEST_F(Backup, ZipPmStartsOrAddsToAnArchive) {
    registerFiles();
    stdfs::create_directory(path("rob"));
    put("rob/wydruk01.prn", "wydruk");
    RecordingUi ui;
    // Mode 0 with a directory of its own, then mode 1 with the data directory.
    ASSERT_TRUE(ZIP_PM("ARCH\\KOPIA", "ROB", "*.PRN", 0, ui, dir).code() == Code::Io)
        << "the archive's directory is not created by ZIP_PM";
    // Without the "arch" directory the first call fails with Code::Io, because ZIP_PM does not
    // create it. "ARCH\\KOPIA" names arch/kopia.zip.
    stdfs::create_directory(path("arch"));
    ASSERT_TRUE(ZIP_PM("ARCH\\KOPIA", "ROB", "*.PRN", 0, ui, dir).ok());
    // Mode 1 adds to the existing archive: rob/wydruk01.prn stays, and the four ST*.NTX indexes
    // follow it.
    ASSERT_TRUE(ZIP_PM("ARCH\\KOPIA", "", "ST*.NTX", 1, ui, dir).ok());
    put("st.ntx", "nowy indeks");
    BackupReport report;
    ASSERT_TRUE(ZIP_PM("arch\\kopia", "", "st.ntx", 1, ui, dir, &report).ok());
    // st.ntx added again in mode 1 is found last: its newer content is stored at the end rather
    // than in its old place, and the name appears only once.
    const std::vector<std::string> names = {"rob/wydruk01.prn", "st1.ntx", "st2.ntx", "st_rok.ntx", "st.ntx"};
    ASSERT_EQ(report.members.size(), names.size());
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(report.members[i].name, names[i]);
    // The name is matched without regard to case ("arch\\kopia"). Mode 1 never announces a
    // deletion.
    EXPECT_FALSE(ui.saw("brief:Kasuje ARCH\\KOPIA.ZIP"));

    std::string got = pythonListing(path("arch/kopia.zip"), dir);
    EXPECT_NE(got.find("st.ntx 11 " + hex8(crcOf("nowy indeks"))), std::string::npos) << got;
    EXPECT_EQ(got.find("False"), std::string::npos) << got;
    if (haveTool("unzip")) {
        EXPECT_EQ(run("unzip -tq '" + path("arch/kopia.zip") + "'").code, 0);
    }

    // Mode 0 again: a new archive in place of the old one.
    ui.said.clear();
    ASSERT_TRUE(ZIP_PM("ARCH\\KOPIA", "", "ST.DBF", 0, ui, dir, &report).ok());
    // Mode 0 on an existing archive announces the deletion and starts the archive over with the
    // single matching file.
    EXPECT_EQ(ui.said, (std::vector<std::string>{"brief:Kasuje ARCH\\KOPIA.ZIP", "line:st.dbf"}));
    EXPECT_EQ(report.members.size(), 1u);
    // Nothing matches: the archive stays as it is.
    EXPECT_EQ(ZIP_PM("ARCH\\KOPIA", "", "*.XYZ", 0, ui, dir).code(), Code::NotFound);
    // With nothing matching, the result is Code::NotFound and the archive is kept.
    EXPECT_TRUE(stdfs::exists(path("arch/kopia.zip")));
}

TEST(BackupMask, MatchesLikeTheDirectoryListing) {
    // Masks are matched without regard to case and must cover the whole name, so "st.dbf.bak"
    // fails. "*" matches any run of characters, even an empty one, and "?" matches exactly one.
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"ST*.DBF", "st.dbf", true},        {"ST*.DBF", "st_rok_p.dbf", true}, {"ST*.DBF", "ST_OLD.DBF", true},
        {"ST*.DBF", "strony.dbf", true},    {"ST*.DBF", "firma.dbf", false},   {"ST*.DBF", "st.dbf.bak", false},
        {"ST*.DBF", "xst.dbf", false},      {"ST*.NTX", "st1.ntx", true},      {"ST*.NTX", "st.dbf", false},
        {"ST?.NTX", "st1.ntx", true},       {"ST?.NTX", "st.ntx", false},      {"*", "", true},
        {"*.*", "st.dbf", true},            {"*A*B", "xxAyyAzzB", true},       {"*A*B", "xxAyyBzz", false},
    };
    // "*A*B" against "xxAyyAzzB" needs the first '*' to be retried at the second 'A'.
    for (auto& c : cases) EXPECT_EQ(maskMatches(c.mask, c.name), c.match) << c.mask << " " << c.name;
}

// `st backup` in the current directory.
TEST_F(Backup, BatchCommandWritesAndReports) {
    // The command works in the current directory, so the test moves into the data directory and
    // changes back at the end.
    const stdfs::path cwd = stdfs::current_path();
    stdfs::current_path(dir);
    char name[] = "backup";
    char* argv[] = {name, nullptr};

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    int rc = cmdBackup(1, argv);
    // The output of the empty run is discarded; only stderr is checked.
    testing::internal::GetCapturedStdout();
    std::string err = testing::internal::GetCapturedStderr();
    // An empty directory gives exit code 1.
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("nothing to back up"), std::string::npos) << err;

    registerFiles();
    stdfs::remove(path("stary.dbf"));
    testing::internal::CaptureStdout();
    rc = cmdBackup(1, argv);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(rc, 0);
    // The nine matching files are archived; stary.dbf was removed first, so nothing is refused.
    EXPECT_NE(out.find("zip_st/20200315.zip: 9 files"), std::string::npos) << out;
    EXPECT_NE(out.find("st_grupy.dbf"), std::string::npos) << out;

    // The relative target "brak.dbf" does not exist in the current directory, so the link cannot
    // be opened.
    stdfs::create_symlink("brak.dbf", "st_zly.dbf");
    testing::internal::CaptureStderr();
    rc = cmdBackup(1, argv);
    err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, 1);
    EXPECT_NE(err.find("st_zly.dbf"), std::string::npos) << err;

    char extra[] = "--zle";
    char* argv2[] = {name, extra, nullptr};
    testing::internal::CaptureStderr();
    // An unknown argument gives exit code 2, which is kept apart from a failed backup (1).
    EXPECT_EQ(cmdBackup(2, argv2), 2);
    testing::internal::GetCapturedStderr();
    // The captures above were all read back, so no capture is still active when the directory is
    // restored.
    stdfs::current_path(cwd);
}

}  // namespace

// Printing through a real CUPS scheduler: the test starts a private cupsd
// (its own configuration, socket, spool and logs in a temporary directory;
// the machine's own print service is not touched) with queues whose device
// is a small test backend writing each job into a file, and prints with the
// `st print` command as a user would.  A daemon that cannot start fails the
// test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "print_fixture.h"

namespace st {
namespace {

using printtest::readFile;
using printtest::run;
using printtest::writeFile;

class PrivateCups : public ::testing::Test {
protected:
    // Everything a test needs is built here once per suite, in this order: directories and
    // configuration, the backend script, the forked daemon, a wait for its socket, and only then
    // the queues, because lpadmin needs a running scheduler. A failed ASSERT returns from this
    // function early, so every later step is skipped.
    static void SetUpTestSuite() {
        // mkdtemp rewrites the XXXXXX in tmpl in place and returns null on failure, so root_ is
        // taken from tmpl only after the check.
        char tmpl[] = "/tmp/st-cups-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root_ = tmpl;
        // The directories that cups-files.conf names must exist before cupsd starts; bin/backend
        // is where the stfile backend lives.
        for (const char* d : {"spool", "tmp", "cache", "state", "log", "out", "bin/backend"})
            std::filesystem::create_directories(root_ + "/" + d);
        // out and tmp are opened to every user, so processes the scheduler starts under another
        // user can still write job files and temporary files there.
        std::filesystem::permissions(root_ + "/out", std::filesystem::perms::all);
        std::filesystem::permissions(root_ + "/tmp", std::filesystem::perms::all);
        // The scheduler's helpers and filters stay the system's; only the
        // backend directory is ours.
        for (const char* d : {"filter", "daemon"})
            if (std::filesystem::exists(std::string("/usr/lib/cups/") + d))
                std::filesystem::create_directory_symlink(std::string("/usr/lib/cups/") + d, root_ + "/bin/" + d);
        // The daemon listens only on a Unix socket inside root_, with the web interface and
        // browsing off. Neither the location block nor the policy block asks for authentication,
        // so lpadmin and the print command need no credentials.
        writeFile(root_ + "/cupsd.conf",
                  "Listen " + root_ + "/cups.sock\n"
                  "LogLevel info\nWebInterface No\nBrowsing Off\nDefaultAuthType None\n"
                  "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                  "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
        // Every spool, cache, state, log and binary path points under root_. Only DataDir stays
        // the system's shared data.
        writeFile(root_ + "/cups-files.conf",
                  "ServerRoot " + root_ + "\nRequestRoot " + root_ + "/spool\nTempDir " + root_ +
                      "/tmp\nCacheDir " + root_ + "/cache\nStateDir " + root_ + "/state\nAccessLog " + root_ +
                      "/log/access_log\nErrorLog " + root_ + "/log/error_log\nPageLog " + root_ +
                      "/log/page_log\nPrintcap " + root_ + "/printcap\nServerBin " + root_ +
                      "/bin\nDataDir /usr/share/cups\n");
        // The device: the job's bytes into the file the device URI names.
        const std::string backend = root_ + "/bin/backend/stfile";
        // Called with no arguments, the backend prints one device line and exits. Otherwise it
        // strips "stfile:" from DEVICE_URI to get the output path. It copies argument 6, or stdin
        // when that is empty, into a .part file, then renames it. Because of the rename, the final
        // path appears only once the job is complete.
        writeFile(backend,
                  "#!/bin/sh\n"
                  "if [ $# -eq 0 ]; then echo 'direct stfile \"Unknown\" \"Test file\"'; exit 0; fi\n"
                  "out=\"${DEVICE_URI#stfile:}\"\n"
                  "if [ -n \"$6\" ]; then cat \"$6\" > \"$out.part\"; else cat > \"$out.part\"; fi\n"
                  "mv \"$out.part\" \"$out\"\n");
        // The scheduler runs the backend as a program, so the script needs execute bits.
        std::filesystem::permissions(backend, std::filesystem::perms(0755));

        pid_ = ::fork();
        // In the child, the death signal makes the daemon end with the test process. -f keeps
        // cupsd in the foreground, so pid_ is the daemon itself and waitpid can see it exit.
        // _exit(127) ends a child whose exec failed.
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // the daemon goes with the test process
            const std::string conf = root_ + "/cupsd.conf", files = root_ + "/cups-files.conf";
            ::execlp("cupsd", "cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // fork returns -1 on failure, and the loop below must not poll that.
        ASSERT_GT(pid_, 0);
        const std::string sock = root_ + "/cups.sock";
        bool up = false;
        // The loop makes at most 150 tries, 100 ms apart, which is about 15 seconds. If waitpid
        // reaps the child first, the daemon has died: pid_ becomes -1 so TearDownTestSuite does
        // not kill a reaped pid, and up stays false.
        for (int i = 0; i < 150 && !up; ++i) {
            int status;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            // Each try uses a new socket that is closed at once; only whether connect succeeds
            // matters.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un a{};
            a.sun_family = AF_UNIX;
            // snprintf cuts a path longer than sun_path to fit it.
            std::snprintf(a.sun_path, sizeof a.sun_path, "%s", sock.c_str());
            up = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            ::close(fd);
            if (!up) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_TRUE(up) << "the private CUPS daemon did not start; its log:\n"
                        << readFile(root_ + "/log/error_log");
        ::setenv("CUPS_SERVER", sock.c_str(), 1);
        for (const char* q : {"rawq", "pdfq", "paused"}) {
            int rc = -1;
            // Queue q writes to out/q.bin, which is the path arrived() waits for. -E enables the
            // queue and makes it accept jobs.
            run("lpadmin -p " + std::string(q) + " -v stfile:" + root_ + "/out/" + q + ".bin -E 2>&1", &rc);
            ASSERT_EQ(rc, 0) << "lpadmin " << q;
        }
        int rc = -1;
        // paused still exists but is disabled; FailuresSayWhyAndSendNothing expects "stopped" from
        // it.
        run("cupsdisable paused 2>&1", &rc);
        ASSERT_EQ(rc, 0);
        // rawq becomes the default, which is where PrinterName=DEFAULT sends jobs in
        // RawPrintArrivesByteForByte.
        run("lpadmin -d rawq 2>&1", &rc);
        ASSERT_EQ(rc, 0);
    }

    // The daemon is killed and reaped only when pid_ > 0, that is, when it was started and has not
    // died. The error_code overload keeps remove_all from throwing here.
    static void TearDownTestSuite() {
        ::unsetenv("CUPS_SERVER");
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }

    // The job file a queue's device received, waited for.
    static std::string arrived(const std::string& queue) {
        const std::string path = root_ + "/out/" + queue + ".bin";
        // This polls for up to about 15 seconds. Thanks to the backend's rename, an existing file
        // is a finished job.
        for (int i = 0; i < 150 && !std::filesystem::exists(path); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!std::filesystem::exists(path)) {
            ADD_FAILURE() << "nothing arrived at " << queue << "; the daemon's log:\n"
                          << readFile(root_ + "/log/error_log");
            // An empty string is returned after a non-fatal failure, so the caller's comparison
            // fails as well.
            return {};
        }
        std::string bytes = readFile(path);
        // The file is removed so a second job to the same queue is waited for afresh, as in
        // RawPrintArrivesByteForByte.
        std::filesystem::remove(path);
        return bytes;
    }

    std::string stPrint(const std::string& args, int* rc) {
        // stderr is merged into the returned text so tests can search for error messages; *rc
        // receives the exit status.
        return run(std::string(ST_BINARY_DIR) + "/st print " + args + " 2>&1", rc);
    }

    static inline std::string root_;
    static inline pid_t pid_ = -1;
    testkit::TempDataDir dir{"cupsprint"};
};

// The job is a first line from printtest::kPcl, then two pages ended by form feeds. The first page
// overstrikes a letter with a backspace and a mark.
const std::string kJob = printtest::kPcl + "\r\nStrona 1 ZakL\b/ad\r\n\f\r\nStrona 2\r\n\f\r\n";

TEST_F(PrivateCups, RawPrintArrivesByteForByte) {
    writeFile("wydruk01.prn", kJob);
    writeFile("vat.ini", "[System]\r\nPrinterName=rawq\r\nPrinterType=\r\n");
    int rc = -1;
    const std::string out = stPrint("wydruk01.prn", &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("CUPS queue rawq"), std::string::npos) << out;
    // The raw path sends the file unchanged, with one CR LF in front.
    EXPECT_EQ(arrived("rawq"), "\r\n" + kJob);

    // A range and a margin, on the default queue.
    writeFile("vat.ini", "[System]\r\nPrinterName=DEFAULT\r\n");
    // The comma operator runs stPrint first, then compares the rc it set.
    ASSERT_EQ((stPrint("wydruk01.prn --from 2 --to 3 --margin 2", &rc), rc), 0);
    EXPECT_EQ(arrived("rawq"), "\r\n  Strona 1 ZakL\b/ad\r\n  \f\r\n");
}

TEST_F(PrivateCups, RenderedPrintArrivesAsAPdfWithItsPages) {
    writeFile("wydruk01.prn", kJob);
    // PrinterType=WIN32 picks the rendering back-end, so the queue receives a PDF instead of the
    // raw bytes.
    writeFile("vat.ini", "[System]\r\nPrinterName=pdfq\r\nPrinterType=WIN32\r\n");
    int rc = -1;
    const std::string out = stPrint("wydruk01.prn", &rc);
    ASSERT_EQ(rc, 0) << out;
    EXPECT_NE(out.find("2 pages"), std::string::npos) << out;
    writeFile("got.pdf", arrived("pdfq"));
    EXPECT_NE(run("pdfinfo got.pdf").find("Pages:           2"), std::string::npos);
    const std::string text = run("pdftotext -layout got.pdf -");
    // In the extracted text, the backspace overstrike appears as a single accented letter.
    EXPECT_NE(text.find("Strona 1 ZakŁad"), std::string::npos) << text;
    EXPECT_NE(text.find("Strona 2"), std::string::npos) << text;
}

// Each bad setting must end with exit code 1 and a message saying why. The last step also checks
// that rawq received nothing.
TEST_F(PrivateCups, FailuresSayWhyAndSendNothing) {
    writeFile("wydruk01.prn", kJob);
    struct Case {
        const char* ini;
        const char* why;
    } cases[] = {
        {"[System]\r\nPrinterName=paused\r\n", "stopped"},
        {"[System]\r\nPrinterName=Nowhere\r\n", "no CUPS printer queue named Nowhere"},
        {"[System]\r\nPrinterName=LPT2\r\nPrinterType=WIN32\r\n", "no parallel port"},
    };
    for (const Case& c : cases) {
        writeFile("vat.ini", c.ini);
        int rc = -1;
        const std::string out = stPrint("wydruk01.prn", &rc);
        EXPECT_EQ(rc, 1) << c.ini;
        EXPECT_NE(out.find(c.why), std::string::npos) << out;
    }
    int rc = -1;
    std::string out = stPrint("missing.prn", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("Brak pliku missing.prn"), std::string::npos);

    // The print server gone: said so.
    writeFile("vat.ini", "[System]\r\nPrinterName=rawq\r\n");
    // CUPS_SERVER is overridden for this one command with a socket where nothing listens.
    out = run("CUPS_SERVER=" + root_ + "/nothing.sock " + ST_BINARY_DIR + "/st print wydruk01.prn 2>&1", &rc);
    EXPECT_EQ(rc, 1);
    EXPECT_NE(out.find("not running"), std::string::npos) << out;
    EXPECT_FALSE(std::filesystem::exists(root_ + "/out/rawq.bin"));
}

}  // namespace
}  // namespace st

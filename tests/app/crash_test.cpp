// The real program killed (SIGKILL) at random moments of `st recalc`, on a
// register whose year records are all still to be created and on one whose
// asset table has an older layout (the upgrade runs first).  After every
// kill the next run must restore or finish what was interrupted and give
// exactly what an uninterrupted run gives.  The seed is printed; ST_CRASH_SEED
// repeats a run.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "common/tables.h"
#include "store/layouts.h"

namespace st {
namespace {

namespace stdfs = std::filesystem;

using Snapshot = std::map<std::string, std::multiset<std::string>>;

Snapshot snapshot() {
    Snapshot s;
    for (const char* f : {"st.dbf", "st_rok.dbf", "st_rok_p.dbf"}) s[f] = testkit::tableLines(f);
    return s;
}

// Starts `st recalc` in the working directory; returns its pid.
pid_t startRecalc() {
    pid_t pid = fork();
    if (pid == 0) {
        int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        const std::string st = std::string(ST_BINARY_DIR) + "/st";
        execl(st.c_str(), st.c_str(), "recalc", static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

int waitExit(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int runRecalc() { return waitExit(startRecalc()); }

class Crash : public ::testing::Test {
protected:
    testkit::TempDataDir tmp{"crash", "2025-06-30"};
    std::mt19937 rng;
    unsigned seed = 0;

    void SetUp() override {
        const char* fixed = std::getenv("ST_CRASH_SEED");
        seed = fixed ? unsigned(std::strtoul(fixed, nullptr, 10)) : unsigned(std::random_device{}());
        rng.seed(seed);
        std::printf("crash test seed %u (ST_CRASH_SEED=%u repeats it)\n", seed, seed);
        RecordProperty("seed", std::to_string(seed));
    }

    // A register of `n` assets with no year record yet; `dropDzial` gives the
    // asset table the older layout without DZIAL.
    void makeRegister(int n, bool dropDzial) {
        Descriptor d;
        ASSERT_TRUE(parseDescriptor(stDescriptor("st", false, false), &d).ok());
        std::vector<FieldDef> fields;
        for (const FieldDef& f : d.fields)
            if (!(dropDzial && f.name == "DZIAL")) fields.push_back(f);
        ASSERT_TRUE(Table::create("st.dbf", fields).ok());
        std::unique_ptr<Table> t;
        ASSERT_TRUE(Table::open("st.dbf", OpenMode::Exclusive, &t).ok());
        std::mt19937 data(seed);
        const char* rates[] = {"10", "20", "30", "14", "100"};
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(t->appendBlank().ok());
            char indeks[16], date[16];
            std::snprintf(indeks, sizeof indeks, "S%05d", i);
            std::snprintf(date, sizeof date, "%04u%02u%02u", 2012 + unsigned(data() % 14), 1 + unsigned(data() % 12),
                          1 + unsigned(data() % 28));
            const Decimal cena = Decimal::of(std::to_string(100 + data() % 50000) + ".00");
            testkit::fillRow(*t, {{"INDEKS", indeks},
                                  {"DATA", date},
                                  {"DATA_PZ", date},
                                  {"NAZWA", std::string("Srodek ") + indeks},
                                  {"METODA", data() % 4 ? "L" : "D"},
                                  {"AMO", rates[data() % 5]}});
            ASSERT_TRUE(t->put("CENA", cena).ok());
            ASSERT_TRUE(t->put("PODSTAWA", cena).ok());
            if (data() % 3 == 0) {
                ASSERT_TRUE(t->put("AMO_P", Decimal::of(rates[data() % 4])).ok());
                ASSERT_TRUE(t->put("PODSTAWA_P", cena).ok());
            }
        }
        ASSERT_TRUE(t->unlock().ok());
        t->close();
    }

    void saveAs(const std::string& dir) {
        stdfs::create_directory(dir);
        for (auto& e : stdfs::directory_iterator("."))
            if (e.is_regular_file()) stdfs::copy_file(e.path(), stdfs::path(dir) / e.path().filename());
    }
    void restore(const std::string& dir) {
        for (auto& e : stdfs::directory_iterator("."))
            if (e.is_regular_file()) stdfs::remove(e.path());
        for (auto& e : stdfs::directory_iterator(dir)) stdfs::copy_file(e.path(), e.path().filename());
    }

    // Kills `st recalc` at random moments within the time a clean run takes,
    // `trials` times; after each the next run finishes the job.
    void killAndRecover(int trials) {
        saveAs("../pristine-" + std::to_string(seed));
        const std::string pristine = "../pristine-" + std::to_string(seed);
        const auto t0 = std::chrono::steady_clock::now();
        ASSERT_EQ(runRecalc(), 0);
        const double cleanSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const Snapshot clean = snapshot();
        ASSERT_GT(clean.at("st_rok.dbf").size(), 100u);
        int killed = 0;
        for (int i = 0; i < trials; ++i) {
            restore(pristine);
            const auto delay = std::chrono::microseconds(long(cleanSeconds * 1e6 * double(rng() % 1000) / 1000.0));
            SCOPED_TRACE("trial " + std::to_string(i) + ", kill after " + std::to_string(delay.count()) + " us");
            pid_t pid = startRecalc();
            std::this_thread::sleep_for(delay);
            ::kill(pid, SIGKILL);
            if (waitExit(pid) == 128 + SIGKILL) ++killed;
            // The next run restores or finishes; a second one changes nothing.
            ASSERT_EQ(runRecalc(), 0);
            EXPECT_EQ(snapshot(), clean);
            EXPECT_FALSE(stdfs::exists("st.upg"));
            if (HasFailure()) break;
        }
        stdfs::remove_all(pristine);
        EXPECT_GT(killed, 0) << "no run was killed before it ended";
    }
};

TEST_F(Crash, RecalcKilledAtRandomMomentsIsFinishedByTheNextRun) {
    makeRegister(300, false);
    killAndRecover(10);
}

TEST_F(Crash, UpgradeKilledAtRandomMomentsIsRestoredOrFinished) {
    makeRegister(300, true);
    killAndRecover(10);
}

}  // namespace
}  // namespace st

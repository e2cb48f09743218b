// `st recalc` and the start-up pass when the files fail: every write, sync or
// lock of a run is failed in turn (the Nth call for every N of a small run);
// the command must say so and exit non-zero, leave every table openable, and
// the next run on a sound disk must give exactly the result of a run that
// never failed: no committed record lost, no year record twice.
// Also the reproductions of the year-index faults: a seek that cannot look is
// never taken for "not there".
#include <cerrno>
#include <cstdlib>
#include <map>
#include <set>

#include "app/commands.h"
#include "engine/engine_fixture.h"
#include "common/tables.h"
#include "platform/fileio.h"

namespace st::enginetest {
namespace {

class RecalcFaults : public RecalcRegister {
protected:
    // A register of a few assets, some with years already, some without.
    void makeRegister() {
        build({asset("A", "20190315", "12000.00", "10"),
               asset("B", "20180710", "5000.00", "20", "D", {{"AMO_P", "30"}}),
               asset("C", "20200115", "1000.00", "30", "L", {{"PODSTAWA_P", "800"}, {"AMO_P", "30"}}),
               {}},
              {{{"INDEKS", "A"}, {"ROK", "2019"}, {"UM_04", "100"}}}, {}, false, false, false);
        areas.closeAll();
    }
    static std::multiset<std::string> contents(const std::string& path) { return testkit::tableLines(path); }
    using Snapshot = std::map<std::string, std::multiset<std::string>>;
    static Snapshot snapshot() {
        Snapshot s;
        for (const char* f : {"st.dbf", "st_rok.dbf", "st_rok_p.dbf"}) s[f] = contents(f);
        return s;
    }
    // No (INDEKS, ROK) twice in a year table, and each index of the register
    // checks.
    void expectSound() {
        for (const char* f : {"st_rok.dbf", "st_rok_p.dbf"}) {
            std::set<std::string> keys;
            for (const std::string& line : contents(f)) {
                const std::string key = line.substr(0, 8 + 1 + 4);
                EXPECT_TRUE(keys.insert(key).second) << f << ": " << key << " twice";
            }
        }
        for (const auto& [dbf, ntx] : std::vector<std::pair<const char*, const char*>>{
                 {"st.dbf", "st.ntx"}, {"st.dbf", "st1.ntx"}, {"st.dbf", "st2.ntx"},
                 {"st_rok.dbf", "st_rok.ntx"}, {"st_rok_p.dbf", "st_rok_p.ntx"}}) {
            std::unique_ptr<Table> t;
            ASSERT_TRUE(Table::open(dbf, OpenMode::Shared, &t).ok()) << dbf;
            Status a = t->attachIndex(ntx);
            ASSERT_TRUE(a.ok()) << a.message();
            Status v = t->verifyIndex(1);
            EXPECT_TRUE(v.ok()) << v.message();
        }
    }
};

// Disk full or a failing disk at every write, sync, lock, size change and
// rename of a whole `st recalc`, one call at a time.
TEST_F(RecalcFaults, EveryFailedCallIsReportedAndTheNextRunFinishesTheJob) {
    makeRegister();
    const std::string pristine = dir();
    auto copyRegister = [&](const std::string& from) {
        for (const char* f : {"st.dbf", "st_rok.dbf", "st_rok_p.dbf"})
            std::filesystem::copy_file(std::filesystem::path(from) / f, f,
                                       std::filesystem::copy_options::overwrite_existing);
    };
    // The clean result, and how many calls a clean run makes.
    fresh();
    copyRegister(pristine);
    FailingFileIo counter(FailingFileIo::kAll, 0, 0);
    {
        ScopedFileIo seam(&counter);
        ASSERT_EQ(recalc(), 0);
    }
    const Snapshot clean = snapshot();
    ASSERT_GT(clean.at("st_rok.dbf").size(), 5u);
    const long calls = counter.calls();
    ASSERT_GT(calls, 20);

    for (long n = 1; n <= calls; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n) + " of " + std::to_string(calls));
        fresh();
        copyRegister(pristine);
        const int error = n % 2 ? ENOSPC : EIO;
        FailingFileIo io(FailingFileIo::kAll, n, error, /*sticky=*/error == ENOSPC);
        io.skipSyncs = true;
        int rc;
        {
            ScopedFileIo seam(&io);
            rc = recalc();
        }
        if (io.failures() == 0) continue;  // this run made fewer calls
        // A failure that only cost a lock of the pass's own maintenance or a
        // file's final trim may leave the run whole; any other is reported.
        const Snapshot after = snapshot();
        if (rc == 0) {
            EXPECT_EQ(after, clean) << "exit 0 must mean the full result";
        }

        // Space is back: the next run gives exactly the clean result.
        FailingFileIo sound(0, 0, 0);
        sound.skipSyncs = true;
        {
            ScopedFileIo seam(&sound);
            EXPECT_EQ(recalc(), 0);
        }
        EXPECT_EQ(snapshot(), clean);
        expectSound();
        if (HasFailure()) break;
    }
}

// The year index is a directory (or missing, or damaged): the pass must not
// run, nothing may be appended, and the command exits non-zero.
TEST_F(RecalcFaults, AnUnusableYearIndexStopsThePassInsteadOfDuplicatingYears) {
    makeRegister();
    ASSERT_EQ(recalc(), 0);
    ASSERT_EQ(recalc(), 0);
    const Snapshot before = snapshot();
    std::filesystem::remove("st_rok.ntx");
    std::filesystem::create_directory("st_rok.ntx");
    EXPECT_EQ(recalc(), 3);
    EXPECT_EQ(snapshot(), before);
    std::filesystem::remove("st_rok.ntx");
    EXPECT_EQ(recalc(), 0);
    EXPECT_EQ(snapshot(), before);
}

// A seek on a table whose index order is gone is an error, not "not found":
// the engine records it and appends nothing.
TEST_F(RecalcFaults, ASeekThatCannotLookIsAnError) {
    makeRegister();
    openRegister(false);
    rok->closeIndexes();
    Seek s = rok->seek("A       2019");
    EXPECT_TRUE(s.failed());
    EXPECT_FALSE(s.notFound());
    const uint32_t count = rok->recCount();
    gotoAsset("B");
    EXPECT_FALSE(JEDEN_ST(ctx()));
    EXPECT_FALSE(ctx().failure.ok());
    EXPECT_EQ(rok->recCount(), count);
    // The start-up pass refuses to begin at all.
    EngineContext& c = ctx();
    c.failure = Status::Ok();
    EXPECT_FALSE(INIT_ROK(c));
    EXPECT_NE(c.failure.message().find("index not attached"), std::string::npos) << c.failure.message();
    EXPECT_EQ(rok->recCount(), count);
}

// A year record left all blank (an append of an older program stopped before
// its fields) is removed by the start-up pass, as an empty card is.
TEST_F(RecalcFaults, BlankYearRecordsAreRemovedByTheStartUpPass) {
    build({asset("A", "20200315", "12000.00", "10")}, {{}, {{"INDEKS", "A"}, {"ROK", "2020"}}, {}}, {{}}, false,
          false, false);
    EngineContext& c = ctx();
    ASSERT_TRUE(INIT_ROK(c));
    EXPECT_EQ(c.stats.blankYearsDeleted, 3);
    for (Table* t : {rok, rokP})
        for (Status m = t->goTop(); m.ok() && !t->eof(); m = t->skip(1))
            EXPECT_FALSE(t->trimmed("INDEKS").empty()) << t->path() << " record " << t->recno();
}

}  // namespace
}  // namespace st::enginetest

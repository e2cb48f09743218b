// The backup takes a consistent snapshot and archives only the data
// directory's own files: links out of it are refused and named, and a file
// being written by another station is read only once its writer is done.
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/backup.h"
#include "common/tables.h"
#include "platform/fileio.h"
#include "platform/lock.h"

namespace st {
namespace {

namespace stdfs = std::filesystem;

void put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

uint32_t crcOf(const std::string& bytes) {
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

const ZipMember* member(const BackupReport& r, const std::string& name) {
    for (const ZipMember& m : r.members)
        if (m.name == name) return &m;
    return nullptr;
}

class BackupSafety : public ::testing::Test {
protected:
    testkit::TempDataDir tmp{"backupsafety", "2020-03-15"};
    std::string dir = tmp.path().string();
    std::string path(const std::string& name) const { return dir + "/" + name; }
};

TEST_F(BackupSafety, LinksOutOfTheDataDirectoryAreRefusedAndNamed) {
    put(path("st.dbf"), "asset table");
    put(path("inside.bin"), "inside the directory");
    stdfs::create_symlink("/etc/passwd", path("st_x.dbf"));      // out of the directory
    stdfs::create_symlink(path("inside.bin"), path("st_in.dbf"));  // a link to a file of its own
    stdfs::create_directory(path("st_dir.ntx"));                  // not a file at all
    RecordingUi ui;
    BackupReport report;
    ASSERT_TRUE(ZIP_ST(ui, dir, &report).ok());
    EXPECT_EQ(member(report, "st_x.dbf"), nullptr);
    ASSERT_NE(member(report, "st_in.dbf"), nullptr);
    EXPECT_EQ(member(report, "st_in.dbf")->crc, crcOf("inside the directory"));
    ASSERT_NE(member(report, "st.dbf"), nullptr);
    EXPECT_EQ(report.refused, (std::vector<std::string>{"st_x.dbf: dowiązanie poza katalog danych",
                                                        "st_dir.ntx: to nie jest zwykły plik"}));
    EXPECT_TRUE(ui.saw("alert:Plik pominięty w kopii ZIP_ST\\20200315.ZIP:;st_x.dbf: dowiązanie poza katalog danych"));
}

// Another station is in the middle of changing an index (it holds the index
// lock): the backup reads the index only once the change is complete, and a
// table only while nobody is appending to it.
TEST_F(BackupSafety, FilesAreReadOnlyBetweenTheirWritersChanges) {
    const std::string torn(2048, 'T'), whole(2048, 'W');
    put(path("st.dbf"), "old table");
    put(path("st.ntx"), torn);
    LockedFile index, table;
    ASSERT_TRUE(index.open(path("st.ntx"), false).ok());
    ASSERT_TRUE(index.tryLock(lockoff::kIndex, 1, LockKind::Exclusive).ok());
    ASSERT_TRUE(table.open(path("st.dbf"), false).ok());
    ASSERT_TRUE(table.tryLock(lockoff::kAppend, 1, LockKind::Exclusive).ok());
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ASSERT_TRUE(table.write(0, "new table", 9).ok());
        table.unlock(lockoff::kAppend, 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(index.write(0, whole.data(), whole.size()).ok());
        index.unlock(lockoff::kIndex, 1);
    });
    RecordingUi ui;
    BackupReport report;
    Status st = ZIP_ST(ui, dir, &report);
    writer.join();
    ASSERT_TRUE(st.ok()) << st.message();
    ASSERT_NE(member(report, "st.ntx"), nullptr);
    EXPECT_EQ(member(report, "st.ntx")->crc, crcOf(whole));
    ASSERT_NE(member(report, "st.dbf"), nullptr);
    EXPECT_EQ(member(report, "st.dbf")->crc, crcOf("new table"));
}

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every write, sync, lock and rename of a backup failed in turn: the backup
// says so and the day's earlier archive stays as it was, or the backup
// succeeded whole.
TEST_F(BackupSafety, AFailedCallAnywhereKeepsTheEarlierArchive) {
    put(path("st.dbf"), std::string(70000, 'a'));
    put(path("st_rok.dbf"), "year table");
    put(path("st.ntx"), std::string(3000, 'n'));
    RecordingUi ui;
    BackupReport first;
    ASSERT_TRUE(ZIP_ST(ui, dir, &first).ok());
    const std::string zip = path("zip_st/20200315.zip");
    const std::string before = readAll(zip);
    put(path("st.dbf"), std::string(70000, 'b'));

    FailingFileIo counter(FailingFileIo::kAll, 0, 0);
    counter.skipSyncs = true;
    {
        ScopedFileIo seam(&counter);
        RecordingUi quiet;
        ASSERT_TRUE(ZIP_ST(quiet, dir).ok());
    }
    ASSERT_GT(counter.calls(), 3);
    const std::string after = readAll(zip);
    ASSERT_NE(after, before);
    for (long n = 1; n <= counter.calls(); ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        // The earlier archive back in place.
        put(zip, before);
        FailingFileIo io(FailingFileIo::kAll, n, n % 2 ? ENOSPC : EIO);
        io.skipSyncs = true;
        RecordingUi told;
        Status st;
        {
            ScopedFileIo seam(&io);
            st = ZIP_ST(told, dir);
        }
        if (st.ok()) {
            EXPECT_EQ(readAll(zip), after);
        } else {
            EXPECT_EQ(readAll(zip), before);
            ASSERT_FALSE(told.said.empty());
            EXPECT_EQ(told.said.back().rfind("alert:Kopia ZIP_ST\\20200315.ZIP nie powstala;", 0), 0u);
        }
        for (auto& e : stdfs::directory_iterator(path("zip_st")))
            EXPECT_NE(e.path().filename().string()[0], '.') << "temporary file left: " << e.path();
    }
}

}  // namespace
}  // namespace st

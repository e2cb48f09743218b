/*
 * Tests the file-system layer that maps names as the program writes them (any case, backslashes,
 * blanks) onto files on disk. It covers normalize, the FILE_X existence check, resolve and find,
 * and makeDir, remove, rename and copy, which report through Status codes. FsTest runs inside the
 * data directory of DataDirTest, so every relative name lands there.
 */
#include "platform/fs.h"

#include <sys/stat.h>

#include <filesystem>

#include "common/tables.h"

namespace st::testkit {
namespace {

// normalize trims the outer blanks, lowers the case and turns backslashes into slashes. An
// all-blank name becomes empty.
TEST(FsNormalize, TrimsLowersAndTurnsBackslashes) {
    EXPECT_EQ(fs::normalize("  ROB\\Wydruk01.PRN  "), "rob/wydruk01.prn");
    EXPECT_EQ(fs::normalize("st_ROK"), "st_rok");
    EXPECT_EQ(fs::normalize("NK\\R2020_03.DBF"), "nk/r2020_03.dbf");
    EXPECT_EQ(fs::normalize("   "), "");
}

class FsTest : public DataDirTest {};

// The directory is created as "ROB" and the file as "Wydruk01.prn", so the backslash cases must
// match both parts without regard to case. Inner blanks are ignored, and an empty name or a
// directory counts as no file.
TEST_F(FsTest, FileXFindsFilesWhateverTheirCaseAndBlanks) {
    writeFile("ST_FK.TXT", "");
    writeFile("st_rok.dbf", "x");
    writeFile("Mixed.Dbf", "x");
    ASSERT_EQ(::mkdir("ROB", 0777), 0);
    writeFile("ROB/Wydruk01.prn", "x");
    struct Case {
        const char* name;
        bool expected;
    } cases[] = {
        {"ST_FK.TXT", true},        {"st_fk.txt", true},       {"St_Fk.Txt", true},
        {"ST _FK.TXT", true},        // blanks inside: the same name without them
        {" ST_FK .TXT ", true},      {"st_ROK.DBF", true},      {"ST_ROK.dbf", true},
        {"mixed.dbf", true},         {"MIXED.DBF", true},       {"rob\\wydruk01.prn", true},
        {"ROB\\WYDRUK01.PRN", true}, {"rob/wydruk01.prn", true}, {"st_rok_p.dbf", false},
        {"ST_AAA.DBF", false},       {"", false},              {"ROB", false},  // a directory is no file
    };
    for (const Case& c : cases) EXPECT_EQ(fs::FILE_X(c.name), c.expected) << '"' << c.name << '"';
}

// A file that exists comes back with its name as stored on disk. A missing one comes back
// normalised. With only the directory "Rob" present, that part keeps its disk case while the
// missing file part is lowered.
TEST_F(FsTest, ResolveGivesTheNameOnDiskOrTheNormalisedOne) {
    writeFile("ST.DBF", "x");
    EXPECT_EQ(fs::resolve("st.dbf"), "ST.DBF");
    EXPECT_EQ(fs::resolve(" St.Dbf"), "ST.DBF");
    EXPECT_EQ(fs::resolve("ST1.NTX"), "st1.ntx");
    EXPECT_EQ(fs::find("st1.ntx"), "");
    ASSERT_EQ(::mkdir("Rob", 0777), 0);
    EXPECT_EQ(fs::resolve("ROB\\NK01.DBF"), "Rob/nk01.dbf");  // directory found, file not yet there
}

// makeDir accepts a directory that already exists in any case, but fails where a plain file has
// the name. remove of a missing file is still ok. rename finds its source regardless of case and
// overwrites the target.
TEST_F(FsTest, MakeDirRemoveRenameCopy) {
    EXPECT_TRUE(fs::makeDir("ROB").ok());
    EXPECT_TRUE(fs::makeDir("rob").ok());  // exists: fine
    EXPECT_TRUE(std::filesystem::is_directory("rob"));
    writeFile("plain", "x");
    EXPECT_FALSE(fs::makeDir("PLAIN").ok());  // a file stands there

    writeFile("XXX_.DBF", "old");
    EXPECT_TRUE(fs::remove("xxx_.dbf").ok());
    EXPECT_FALSE(std::filesystem::exists("XXX_.DBF"));
    EXPECT_TRUE(fs::remove("xxx_.dbf").ok());  // already gone: fine

    writeFile("ST.DBF", "table");
    writeFile("xxx_.dbf", "older");
    EXPECT_TRUE(fs::rename("st.dbf", "XXX_.DBF").ok());  // replaces the existing target
    EXPECT_FALSE(std::filesystem::exists("ST.DBF"));
    EXPECT_EQ(readFile("xxx_.dbf"), "table");
    EXPECT_EQ(fs::rename("nothing.dbf", "x.dbf").code(), Code::NotFound);

    // The single 'b' deep inside 200000 bytes shows the whole content was copied, not just a
    // leading part.
    std::string big(200000, 'a');
    big[123456] = 'b';
    writeFile("src.bin", big);
    writeFile("dst.bin", "to be replaced");
    EXPECT_TRUE(fs::copy("SRC.BIN", "dst.bin").ok());
    EXPECT_EQ(readFile("dst.bin"), big);
    // A copy from a missing source fails with NotFound and leaves the earlier copy in place.
    EXPECT_EQ(fs::copy("missing", "dst.bin").code(), Code::NotFound);
    EXPECT_EQ(readFile("dst.bin"), big);
}

TEST_F(FsTest, FailedCopyLeavesTheTargetAlone) {
    writeFile("target", "keep me");
    ASSERT_EQ(::mkdir("adir", 0777), 0);
    // Reading a directory fails half-way; the target must be untouched and no
    // temporary file left behind.
    EXPECT_FALSE(fs::copy("adir", "target").ok());
    EXPECT_EQ(readFile("target"), "keep me");
    int entries = 0;
    // Counts every entry except the source directory; only the target may be there.
    for (const auto& e : std::filesystem::directory_iterator(".")) entries += e.path().filename() != "adir";
    EXPECT_EQ(entries, 1) << "only the target; no temporary file is left behind";
}

}  // namespace
}  // namespace st::testkit

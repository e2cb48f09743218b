// The print-job file's name, its fallback names, the set-up strings and the
// copies the viewer makes of it.
#include <gtest/gtest.h>

#include "platform/fs.h"
#include "print/channel.h"
#include "print/copies.h"
#include "print/statements.h"
#include "print_fixture.h"

namespace st {
namespace {

using printtest::readFile;
using printtest::writeFile;

// Station numbers 0 and 120 both give 00; only two-digit stations keep their number. The fallback
// name keeps the rest of the name and puts the given number in place of the station.
TEST(JobFileName, StationAsTwoDigits) {
    EXPECT_EQ(jobFileName(1), "rob\\wydruk01.prn");
    EXPECT_EQ(jobFileName(7), "rob\\wydruk07.prn");
    EXPECT_EQ(jobFileName(11), "rob\\wydruk11.prn");
    EXPECT_EQ(jobFileName(0), "rob\\wydruk00.prn");
    EXPECT_EQ(jobFileName(120), "rob\\wydruk00.prn");
    EXPECT_EQ(fallbackJobFileName("rob\\wydruk01.prn", 51), "rob\\wydruk51.prn");
}

TEST(JobFileName, FallsBackWhenTheFileCannotBeRemoved) {
    testkit::TempDataDir dir("claim");
    writeFile("rob/wydruk01.prn", "old");
    // An old job file at the name is removed and the name is returned.
    EXPECT_EQ(claimJobFile("rob\\wydruk01.prn"), "rob\\wydruk01.prn");
    EXPECT_FALSE(printtest::exists("rob/wydruk01.prn"));

    // A name that cannot be removed (held by another program) sends the job
    // to the first fallback that is free or can be removed.
    auto held = [](const std::string& name) {
        return name.find("01") != std::string::npos || name.find("51") != std::string::npos
                   ? Status::Busy(name + " is in use")
                   : fs::remove(name);
    };
    for (const char* f : {"rob/wydruk01.prn", "rob/wydruk51.prn", "rob/wydruk52.prn"}) writeFile(f, "held");
    EXPECT_EQ(claimJobFile("rob\\wydruk01.prn", held), "rob\\wydruk52.prn");
    EXPECT_FALSE(printtest::exists("rob/wydruk52.prn"));
    std::filesystem::remove("rob/wydruk52.prn");
    // With 52 already gone it is still chosen, because removing a missing file counts as success.
    EXPECT_EQ(claimJobFile("rob\\wydruk01.prn", held), "rob\\wydruk52.prn");
    // None usable: the first name stays.
    auto none = [](const std::string& name) { return Status::Busy(name); };
    // Files 51 to 99 all exist and each is refused.
    for (int n = 51; n <= 99; ++n) writeFile("rob/wydruk" + std::to_string(n) + ".prn", "held");
    EXPECT_EQ(claimJobFile("rob\\wydruk01.prn", none), "rob\\wydruk01.prn");
}

TEST(PrinterSetup, PackardPrefixChoosesPcl) {
    // Only a name that starts with PACKARD at its first character counts; a leading blank fails. A
    // Packard name chooses the PCL setup, and any other name the ESC/P one.
    EXPECT_TRUE(isPackard("PACKARD   "));
    EXPECT_TRUE(isPackard("PACKARDXYZ"));
    EXPECT_FALSE(isPackard(" PACKARD"));
    EXPECT_FALSE(isPackard("EPSON     "));
    EXPECT_EQ(printerSetup("PACKARD 5L"), printtest::kPcl);
    EXPECT_EQ(printerSetup("EPSON"), std::string("\x1b" "3 \x1b!\x05"));

    MemorySink pcl, escp;
    writeStatementSetup(pcl, "PACKARD   ");
    writeStatementSetup(escp, "OKI");
    EXPECT_EQ(pcl.bytes, printtest::kPcl);
    // The statement setup for ESC/P carries the same bytes, with a CRLF after the first three.
    EXPECT_EQ(escp.bytes, std::string("\x1b" "3 \r\n\x1b!\x05"));
}

TEST(JobFileSink, WritesBothKindsAndReportsFailure) {
    testkit::TempDataDir dir("sink");
    JobFileSink s;
    ASSERT_TRUE(s.open("out.prn").ok());
    s.sameLine("SETUP");
    s.newLine("line 2");
    s.newLine("");
    ASSERT_TRUE(s.close().ok());
    EXPECT_EQ(readFile("out.prn"), "SETUP\r\nline 2\r\n");

    JobFileSink bad;
    // A failed open keeps its error in status(), and the later newLine is expected to do nothing
    // harmful.
    EXPECT_FALSE(bad.open("no/such/dir/x.prn").ok());
    EXPECT_FALSE(bad.status().ok());
    bad.newLine("ignored");

    JobFileSink full;
    ASSERT_TRUE(full.open("/dev/full").ok());
    full.newLine(std::string(200000, 'x'));
    // The write to /dev/full is reported at the latest at close, as NoSpace.
    EXPECT_EQ(full.close().code(), Code::NoSpace);
}

const std::string kStatement =
    "SETUP\r\n"
    "  TABELA AMORTYZACJI\r\n"
    "  0001 Komputer\r\n"
    "  0002 Drukarka\r\n"
    "  0003 Biurko\r\n"
    "  RAZEM\r\n"
    "\f\r\n";

// COPY_TXT writes the ESC/P setup, then the source from the first line holding the start text to
// the first later line holding the end text, then a closing CRLF. The source's own setup line is
// not copied. An unknown start leaves only the CRLF.
TEST(CopyTxt, RangeCopyGolden) {
    testkit::TempDataDir dir("copy");
    writeFile("s.prn", kStatement);
    struct Case {
        const char* from;
        const char* to;
        std::string expected;
    } cases[] = {
        {"0002", "0003", "\x1b" "3 \x1b!\x05  0002 Drukarka\r\n  0003 Biurko\r\n\r\n"},
        // An empty end copies to the end of the file.
        {"0003", "", "\x1b" "3 \x1b!\x05  0003 Biurko\r\n  RAZEM\r\n\f\r\n\r\n"},
        // The start line itself does not end the copy.
        {"0001", "0001", "\x1b" "3 \x1b!\x05  0001 Komputer\r\n  0002 Drukarka\r\n  0003 Biurko\r\n  RAZEM\r\n\f\r\n\r\n"},
        // Lower-case answers match; no start found copies nothing but the end.
        {"  razem", "x", "\x1b" "3 \x1b!\x05  RAZEM\r\n\f\r\n\r\n"},
        {"9999", "", "\r\n"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(COPY_TXT("s.prn", "t.pr", c.from, c.to).ok());
        EXPECT_EQ(readFile("t.pr"), c.expected) << c.from << ".." << c.to;
    }
}

TEST(CopyTxt, BlankLineCopyGolden) {
    testkit::TempDataDir dir("copyblank");
    writeFile("s.prn", "A\r\nB\r\n");
    // A number selects the blank-line form. A 2 with a Packard name gives PCL, two CRLFs, the
    // whole file and a closing CRLF; a 0 gives no blank lines.
    ASSERT_TRUE(COPY_TXT("s.prn", "t.pr", 2, "PACKARD   ").ok());
    EXPECT_EQ(readFile("t.pr"), printtest::kPcl + "\r\n\r\nA\r\nB\r\n\r\n");
    ASSERT_TRUE(COPY_TXT("s.prn", "t.pr", 0, "EPSON").ok());
    EXPECT_EQ(readFile("t.pr"), std::string("\x1b" "3 \x1b!\x05") + "A\r\nB\r\n\r\n");
}

TEST(CopyTxt, PlainCopyAndOneLineFile) {
    testkit::TempDataDir dir("kop");
    writeFile("s.prn", "one\r\ntwo");
    writeFile("t.txt", "something longer that must go");
    // The target is overwritten, not appended to, and a last line without a line end gets a CRLF.
    ASSERT_TRUE(KOP_TXT("s.prn", "t.txt").ok());
    EXPECT_EQ(readFile("t.txt"), "one\r\ntwo\r\n");
    ASSERT_TRUE(TWORZ_TXT("Pozdrawiam", "text.txt").ok());
    EXPECT_EQ(readFile("text.txt"), "Pozdrawiam\r\n");
}

TEST(CopyTxt, MissingSourceLeavesAnEmptyTarget) {
    testkit::TempDataDir dir("kopmiss");
    writeFile("t.txt", "old");
    // The copy fails, but the target has already been emptied.
    EXPECT_FALSE(KOP_TXT("none.prn", "t.txt").ok());
    EXPECT_EQ(readFile("t.txt"), "");
    writeFile("t.pr", "old");
    EXPECT_FALSE(COPY_TXT("none.prn", "t.pr", "A", "B").ok());
    EXPECT_EQ(readFile("t.pr"), "");
}

TEST(CzytTxt, LineRangeSearch) {
    testkit::TempDataDir dir("czyt");
    writeFile("s.prn", kStatement);
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
    } cases[] = {
        {"0001", "0003", "     3     5"},
        {"0002", "", "     4999999"},
        {"", "RAZEM", "     1     6"},
        {"9999", "RAZEM", "     1999999"},  // no start: the whole file
        {"0003", "0001", "     5999999"},  // no end after the start
        {"0002", "0002", "     4     4"},  // the start line also ends the range
        {"tabela", "razem", "     2     6"},
    };
    for (const Case& c : cases) EXPECT_EQ(CZYT_TXT_("s.prn", c.from, c.to), c.expected) << c.from << ".." << c.to;
    // A missing file gives the same result as an unknown start.
    EXPECT_EQ(CZYT_TXT_("missing.prn", "A", "B"), "     1999999");
}

TEST(StatementTable, LooksNamesUpInAnyCase) {
    StatementTable t;
    int calls = 0;
    // Handlers are stored under their name and found regardless of case, and an unknown name gives
    // nullptr. Both handler kinds are called the same way, with a sink and arguments. The one
    // without arguments ignores them, so the sink holds "\r\nx" followed by the argument.
    t.add("TABELA_AMO", [&](PrintSink& out) {
        ++calls;
        out.newLine("x");
    });
    t.add("Historia", [&](PrintSink& out, StatementArgs& args) { out.sameLine(args.empty() ? "-" : args[0]); });
    MemorySink sink;
    StatementArgs args{"tylko_GRUPY"};
    ASSERT_NE(t.find("tabela_amo"), nullptr);
    (*t.find("tabela_amo"))(sink, args);
    (*t.find("HISTORIA"))(sink, args);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(sink.bytes, "\r\nxtylko_GRUPY");
    EXPECT_EQ(t.find("NOTA"), nullptr);
}

}  // namespace
}  // namespace st

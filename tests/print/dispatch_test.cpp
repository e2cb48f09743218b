// The printer dispatch: names to targets, back-end choice, the label
// printer, refused jobs and the settings read afresh.
#include <gtest/gtest.h>

#include "print/dispatch.h"
#include "print_fixture.h"
#include "text/codepage.h"
#include "util/config.h"

namespace st {
namespace {

using printtest::readFile;
using printtest::writeFile;

// The fixture gives the dispatcher a fake spooler with queues Laser and LPT2 (Laser is the
// default), and a dev directory whose lp0 file stands for the first parallel port. pf is declared
// after dir and spooler because it is built from both.
class Dispatch : public ::testing::Test {
protected:
    Dispatch() {
        // The two flags decide readiness in ReadyTest: a true first flag (Paused) or a false
        // second flag (Closed) makes printerReady fail.
        spooler.addQueue({"Laser", false, true});
        spooler.addQueue({"LPT2", false, true});
        spooler.setDefault("Laser");
        std::filesystem::create_directories("dev");
        // An existing lp0 is what lets an empty name or LPT1 resolve to the port;
        // UnresolvableNamesSayWhy deletes it to get "no parallel port".
        writeFile("dev/lp0", "");
        writeFile("job.prn", printtest::kPcl + "\r\nA\r\nB\r\nC\r\n\f\r\n");
    }
    PrintOutcome print(const std::string& name, const std::string& type, std::string_view from = {},
                       std::string_view to = {}, int margin = 0, const std::string& file = "job.prn") {
        // By default the whole job.prn is printed with no margin, under the given printer name and
        // type, using code page 852.
        return printFile(pf, file, from, to, margin, PrintSettings{name, type}, CodePage::cp852());
    }
    testkit::TempDataDir dir{"dispatch"};
    FakeSpooler spooler;
    PrinterPlatform pf{spooler, (dir.path() / "dev").string()};
};

// Names are trimmed. DEFAULT, alone or followed by more words, means the default queue. A queue
// named LPT2 takes precedence over a port of that name. An empty name and lpt1 (in any case)
// become the device lp0, and anything path-like becomes a File target.
TEST_F(Dispatch, PrinterNamesBecomeTargets) {
    struct Case {
        const char* name;
        PrinterTarget::Kind kind;
        std::string where;
    } cases[] = {
        {"Laser", PrinterTarget::Kind::Queue, "Laser"},
        {"  Laser ", PrinterTarget::Kind::Queue, "Laser"},
        {"DEFAULT", PrinterTarget::Kind::Queue, "Laser"},
        {"DEFAULT printer", PrinterTarget::Kind::Queue, "Laser"},
        {"LPT2", PrinterTarget::Kind::Queue, "LPT2"},                       // a queue of that name
        {"", PrinterTarget::Kind::Device, pf.deviceDir + "/lp0"},          // LPT1: no queue, the port
        {"lpt1", PrinterTarget::Kind::Device, pf.deviceDir + "/lp0"},
        {"out/x.prn", PrinterTarget::Kind::File, "out/x.prn"},
    };
    for (const Case& c : cases) {
        PrinterTarget t;
        ASSERT_TRUE(resolvePrinter(c.name, pf, t).ok()) << c.name;
        EXPECT_EQ(t.kind, c.kind) << c.name;
        EXPECT_EQ(t.name, c.where) << c.name;
    }
}

TEST_F(Dispatch, UnresolvableNamesSayWhy) {
    PrinterTarget t;
    Status s = resolvePrinter("Nowhere", pf, t);
    EXPECT_EQ(s.code(), Code::NotFound);
    // rfind with position 0 below is a starts-with test; the alert messages begin with a fixed
    // prefix and ";;".
    EXPECT_NE(s.message().find("no CUPS printer queue named Nowhere"), std::string::npos);
    std::filesystem::remove("dev/lp0");
    s = resolvePrinter("LPT1", pf, t);
    EXPECT_NE(s.message().find("no parallel port"), std::string::npos);
    spooler.setDefault("");
    EXPECT_NE(resolvePrinter("DEFAULT", pf, t).message().find("no default printer"), std::string::npos);
    // When the spooler is unreachable, resolvePrinter returns an Io code, and printFile turns it
    // into an alert starting with "Cannot Create Printer;;".
    spooler.setServerDown(true);
    s = resolvePrinter("Laser", pf, t);
    EXPECT_EQ(s.code(), Code::Io);
    EXPECT_NE(s.message().find("not running"), std::string::npos);

    PrintOutcome o = print("Laser", "");
    EXPECT_FALSE(o.sent);
    EXPECT_TRUE(o.alert);
    EXPECT_EQ(o.message.rfind("Cannot Create Printer;;", 0), 0u);
}

TEST_F(Dispatch, ReadyTest) {
    spooler.addQueue({"Paused", true, true});
    spooler.addQueue({"Closed", false, false});
    struct Case {
        PrinterTarget t;
        bool ready;
    } cases[] = {
        {{PrinterTarget::Kind::Queue, "Laser"}, true},
        {{PrinterTarget::Kind::Queue, "Paused"}, false},
        {{PrinterTarget::Kind::Queue, "Closed"}, false},
        {{PrinterTarget::Kind::Queue, "Gone"}, false},
        {{PrinterTarget::Kind::Device, pf.deviceDir + "/lp0"}, true},
        {{PrinterTarget::Kind::Device, pf.deviceDir + "/lp1"}, false},
        {{PrinterTarget::Kind::File, "new.prn"}, true},
        {{PrinterTarget::Kind::File, "no/such/dir/new.prn"}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(printerReady(c.t, pf).ok(), c.ready) << c.t.name;
}

TEST_F(Dispatch, RawJobToAQueueAndRangesToAFile) {
    PrintOutcome o = print("Laser", "");
    ASSERT_TRUE(o.sent) << o.message;
    ASSERT_EQ(spooler.jobs.size(), 1u);
    EXPECT_EQ(spooler.jobs[0].format, JobFormat::Raw);
    EXPECT_TRUE(spooler.jobs[0].finished);
    EXPECT_EQ(spooler.jobs[0].bytes, "\r\n" + readFile("job.prn"));

    o = print("./out.prn", "win32", "     2", "     3", 2);  // lower case: the raw back-end
    ASSERT_TRUE(o.sent) << o.message;
    EXPECT_EQ(o.where, "file ./out.prn");
    EXPECT_EQ(o.lines, 2);
    EXPECT_EQ(readFile("out.prn"), "\r\n  A\r\n  B\r\n");
}

TEST_F(Dispatch, EmptyRangeSendsNothing) {
    // A range with from equal to to, or with from above to, is treated as empty: nothing is sent
    // and no alert is raised.
    for (auto [from, to] : {std::pair{"5", "5"}, {"9", "3"}}) {
        PrintOutcome o = print("Laser", "", from, to);
        EXPECT_FALSE(o.sent);
        EXPECT_FALSE(o.alert);
    }
    EXPECT_TRUE(spooler.jobs.empty());
}

TEST_F(Dispatch, LabelPrinterFilesGoUnchangedToEltron) {
    writeFile("etykiety_zebra.prn", "^XA^FO50,50^FDTEST^FS^XZ");
    // With no ELTRON queue, the label job is refused, and the message names ELTRON.
    PrintOutcome o = print("Laser", "WIN32", {}, {}, 0, "etykiety_zebra.prn");
    EXPECT_FALSE(o.sent);  // no ELTRON queue
    EXPECT_NE(o.message.find("ELTRON"), std::string::npos);
    spooler.addQueue({"ELTRON", false, true});
    // Once the ELTRON queue exists, the label file goes there instead of to the named printer,
    // byte for byte. The range and margin are ignored.
    o = print("Laser", "WIN32", "3", "4", 5, "etykiety_zebra.prn");
    ASSERT_TRUE(o.sent) << o.message;
    ASSERT_EQ(spooler.jobs.size(), 1u);
    EXPECT_EQ(spooler.jobs[0].queue, "ELTRON");
    EXPECT_EQ(spooler.jobs[0].bytes, "^XA^FO50,50^FDTEST^FS^XZ");
    // The cases show ELTRON matched only in all upper or all lower case, and zebra matched in any
    // case.
    EXPECT_TRUE(isLabelPrinterFile("ELTRON.prn"));
    EXPECT_TRUE(isLabelPrinterFile("a/eltron1.prn"));
    EXPECT_FALSE(isLabelPrinterFile("Eltron.prn"));
    EXPECT_TRUE(isLabelPrinterFile("Zebra.prn"));
}

TEST_F(Dispatch, RenderedJobIsAPdfAndRefusalsAreReported) {
    PrintOutcome o = print("DEFAULT", "WIN32");
    ASSERT_TRUE(o.sent) << o.message;
    ASSERT_EQ(spooler.jobs.size(), 1u);
    EXPECT_EQ(spooler.jobs[0].format, JobFormat::Pdf);
    EXPECT_EQ(spooler.jobs[0].bytes.substr(0, 5), "%PDF-");
    EXPECT_EQ(o.pages, 1);

    // A refusing spooler gives the same "StartDoc() failed;;" alert for both the rendered and the
    // raw back-end.
    spooler.setRefuseJobs(true);
    for (const char* type : {"WIN32", ""}) {
        o = print("Laser", type);
        EXPECT_FALSE(o.sent) << type;
        EXPECT_TRUE(o.alert);
        EXPECT_EQ(o.message.rfind("StartDoc() failed;;", 0), 0u) << o.message;
    }

    // Nothing in the range: nothing is sent.
    spooler.setRefuseJobs(false);
    o = print("Laser", "WIN32", "40", "50");
    EXPECT_FALSE(o.sent);
    EXPECT_EQ(spooler.jobs.size(), 1u);
}

TEST_F(Dispatch, UnreadablePrintFileSendsNothing) {
    for (const char* type : {"", "WIN32"}) {
        PrintOutcome o = print("Laser", type, {}, {}, 0, "none.prn");
        EXPECT_FALSE(o.sent);
        EXPECT_TRUE(o.alert);
        EXPECT_EQ(o.message.rfind("Open Error: none.prn;;", 0), 0u) << o.message;
    }
    EXPECT_TRUE(spooler.jobs.empty());
}

TEST_F(Dispatch, UnwritableFileIsReported) {
    PrintOutcome o = print("no/such/dir/out.prn", "");
    EXPECT_FALSE(o.sent);
    EXPECT_TRUE(o.alert);
    EXPECT_NE(o.message.find("no/such/dir/out.prn"), std::string::npos);
}

// readPrintSettings reads the file again on every call, since it is rewritten between calls. A
// section named after COMPUTERNAME overrides [System]'s PrinterName, while PrinterType still comes
// from [System].
TEST_F(Dispatch, SettingsAreReadAfreshEveryTime) {
    setConfigFileName("vat.ini");
    ::setenv("COMPUTERNAME", "BIURO2", 1);
    writeFile("vat.ini", "[System]\r\nPrinterName=DEFAULT\r\nPrinterType=WIN32\r\n[BIURO2]\r\nPrinterName=LPT2\r\n");
    PrintSettings s = readPrintSettings();
    EXPECT_EQ(s.printerName, "LPT2");
    EXPECT_EQ(s.printerType, "WIN32");
    // With spaces around "=", the key is not recognised, and both fields come back empty.
    writeFile("vat.ini", "[System]\r\nPrinterType = WIN32\r\n");
    s = readPrintSettings();
    EXPECT_EQ(s.printerName, "");
    EXPECT_EQ(s.printerType, "");
    ::unsetenv("COMPUTERNAME");
}

}  // namespace
}  // namespace st

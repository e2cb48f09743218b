// The viewer in a real terminal (tmux, `st view`): Alt+E with its questions
// and the PDF's name, the message arriving at a local SMTP server started
// here; Alt+P and the PDF made when the viewer closes.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/tables.h"
#include "../e2e/tmux_driver.h"
#include "pdf_check.h"
#include "smtp_server.h"
#include "store/table.h"

namespace st {
namespace {

namespace sfs = std::filesystem;
using pdftest::readFile;
using pdftest::writeFile;

// Creates firma.dbf with one record whose SMTP field holds the given server address; an empty
// string leaves the viewer without a mail server. The record is unlocked and the table closed so
// the viewer started later can open it.
void writeCompany(const std::string& smtp) {
    std::vector<FieldDef> fields = {{"BMR", 'C', 5, 0}, {"NODB", 'C', 30, 0}, {"SMTP", 'C', 30, 0}};
    ASSERT_TRUE(Table::create("firma.dbf", fields).ok());
    std::unique_ptr<Table> t;
    ASSERT_TRUE(Table::open("firma.dbf", OpenMode::Exclusive, &t).ok());
    ASSERT_TRUE(t->appendBlank());
    ASSERT_TRUE(t->put("BMR", "03.26").ok());
    ASSERT_TRUE(t->put("SMTP", smtp).ok());
    ASSERT_TRUE(t->unlock().ok());
    t->close();
}

// Each test runs the real st binary in a tmux session inside a temporary data directory, with a
// print-job file in rob, the E_POCZTA.TXT marker, the sender address in vat.ini and ST_NOW fixing
// the clock.
class MailE2e : public ::testing::Test {
protected:
    void SetUp() override {
        // Fails at once when tmux is missing instead of timing out later.
        ASSERT_EQ(std::system("command -v tmux >/dev/null 2>&1"), 0) << "tmux is needed (scripts/deps.sh installs it)";
        ASSERT_TRUE(server.start(dir.path().string() + "/smtp")) << "the local SMTP server did not start";
        sfs::create_directory("rob");
        writeFile("rob/wydruk01.prn", pdftest::statement({"NOTA KSIEGOWA NK\\R2026_03", "\x9d\xa2" "d\xab"}, true));
        writeFile("E_POCZTA.TXT", "");
        writeFile("vat.ini", "[System]\r\nMailFrom=ksiegowa@firma.pl\r\n");
        env = {{"ST_NOW", "2026-03-13T12:30:05+01:00"}};
    }
    testkit::TempDataDir dir{"maile2e"};
    pdftest::SmtpServer server;
    e2e::TmuxSession t;
    std::map<std::string, std::string> env;
    const std::string st = std::string(ST_BINARY_DIR) + "/st";
};

// Alt+E asks for the addresses, then offers the preset text starting with Pozdrawiam; End moves to
// the end of that text before more is typed. The name typed at the last question becomes both the
// file saved under pdf and the attachment's name.
TEST_F(MailE2e, AltEQuestionsSendThePdf) {
    writeCompany(server.address());
    ASSERT_TRUE(t.start(st + " view rob/wydruk01.prn", dir.path().string(), env));
    ASSERT_TRUE(t.waitFor("Esc-Wyjscie", 10000)) << t.capture();
    t.keys({"M-e"});
    ASSERT_TRUE(t.waitFor("tekst: Pozdrawiam", 10000)) << t.capture();
    EXPECT_NE(t.capture().find("e_mail:"), std::string::npos);
    t.text("jan@biuro.pl, ewa@biuro.pl");
    t.keys({"Enter", "End"});
    t.text(" - nota za marzec");
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitFor("nazwa pliku PDF:", 10000)) << t.capture();
    t.text("nota_03");
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitEnded(20000)) << t.capture();
    // The envelope lists the sender first, then one line per typed recipient, so the
    // comma-separated answer was split into two addresses.
    EXPECT_EQ(server.message(1, "envelope"), "ksiegowa@firma.pl\njan@biuro.pl\newa@biuro.pl\n");
    EXPECT_EQ(server.message(1, "to"), "jan@biuro.pl, ewa@biuro.pl");
    EXPECT_EQ(server.message(1, "subject"), "Dowod ...");
    EXPECT_EQ(server.message(1, "body.txt"), "Pozdrawiam - nota za marzec");
    EXPECT_EQ(server.message(1, "attachment_name"), "nota_03.pdf");
    ASSERT_TRUE(sfs::exists("pdf/nota_03.pdf"));
    // The attachment must be byte for byte the PDF written to disk.
    EXPECT_EQ(server.message(1, "attachment"), readFile("pdf/nota_03.pdf"));
    writeFile("got.pdf", server.message(1, "attachment"));
    pdftest::expectValidPdf("got.pdf", 1);
    EXPECT_NE(pdftest::pdfText("got.pdf").find("NOTA KSIEGOWA NK\\R2026_03"), std::string::npos);
}

// The local server refuses this address. Escape at the name question still makes the PDF under the
// default name, and the viewer shows the refusal with the server's 550 reply until Enter is
// pressed.
TEST_F(MailE2e, ARefusedAddressIsShown) {
    writeCompany(server.address());
    ASSERT_TRUE(t.start(st + " view rob/wydruk01.prn", dir.path().string(), env));
    ASSERT_TRUE(t.waitFor("Esc-Wyjscie", 10000)) << t.capture();
    t.keys({"M-e"});
    ASSERT_TRUE(t.waitFor("tekst: Pozdrawiam", 10000)) << t.capture();
    t.text("odmowa@biuro.pl");
    t.keys({"Enter", "Enter"});
    ASSERT_TRUE(t.waitFor("nazwa pliku PDF:", 10000)) << t.capture();
    t.keys({"Escape"});
    ASSERT_TRUE(t.waitFor("Nie wyslano poczty do odmowa@biuro.pl", 15000)) << t.capture();
    EXPECT_NE(t.capture().find("550"), std::string::npos) << t.capture();
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitEnded(10000)) << t.capture();
    EXPECT_EQ(server.messages(), 0);
    EXPECT_TRUE(sfs::exists("pdf/wydruk01.pdf"));  // Esc at the name: the default name
}

// With an empty SMTP field Alt+E must open no dialog; the short sleep gives the viewer time to
// draw one if it would.
TEST_F(MailE2e, WithoutAMailServerAltEDoesNothing) {
    writeCompany("");
    ASSERT_TRUE(t.start(st + " view rob/wydruk01.prn", dir.path().string(), env));
    ASSERT_TRUE(t.waitFor("Esc-Wyjscie", 10000)) << t.capture();
    t.keys({"M-e"});
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(t.capture().find("e_mail:"), std::string::npos) << t.capture();
    t.keys({"Escape"});
    ASSERT_TRUE(t.waitEnded(10000)) << t.capture();
    EXPECT_EQ(server.messages(), 0);
}

// PDF.TXT enables the export. Alt+P asks for the name at once, but the PDF exists only after the
// viewer closes, and by then the request file pdf01.txt is gone.
TEST_F(MailE2e, AltPMakesThePdfWhenTheViewerCloses) {
    writeCompany("");
    writeFile("PDF.TXT", "");
    ASSERT_TRUE(t.start(st + " view rob/wydruk01.prn", dir.path().string(), env));
    ASSERT_TRUE(t.waitFor("Esc-Wyjscie", 10000)) << t.capture();
    t.keys({"M-p"});
    ASSERT_TRUE(t.waitFor("nazwa pliku PDF:", 10000)) << t.capture();
    t.text("marzec");
    t.keys({"Enter"});
    ASSERT_TRUE(t.waitEnded(10000)) << t.capture();
    EXPECT_FALSE(sfs::exists("pdf01.txt"));
    ASSERT_TRUE(sfs::exists("pdf/marzec.pdf"));
    pdftest::expectValidPdf("pdf/marzec.pdf", 1);
}

}  // namespace
}  // namespace st

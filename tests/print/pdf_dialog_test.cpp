// The screen side of the export: the name question, the PDF request of
// Alt+P and the PDF made after the viewer closes, and the e-mail dialog of
// Alt+E against a local SMTP server, on a headless screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/tables.h"
#include "context/app.h"
#include "context/state.h"
#include "pdf_check.h"
#include "platform/keys.h"
#include "platform/headless_terminal.h"
#include "print/ui/mail_dialog.h"
#include "print/ui/pdf_morwa.h"
#include "text/codepage.h"
#include "screen/screen.h"
#include "screen/screen_ui.h"
#include "smtp_server.h"
#include "store/areas.h"

namespace st {
namespace {

namespace sfs = std::filesystem;
using pdftest::readFile;
using pdftest::writeFile;

// Each test runs in a temporary data directory with ST_NOW fixed, a print-job file at
// rob/wydruk01.prn and text on row 0 of a headless screen, so the tests can see that the screen is
// put back after a dialog. Keys are queued on the terminal before the call under test runs;
// running out of keys throws std::runtime_error, which some tests use to stop at a prompt.
class Dialogs : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ST_NOW", "2026-03-13T12:30:05+01:00", 1);
        sfs::create_directory("rob");
        writeFile("rob/wydruk01.prn", pdftest::statement({"ZESTAWIENIE", "\x9d\xa2" "d\xab"}, true));
        // PLIK holds a backslash path; the tests check that the export leaves it unchanged.
        state.PLIK = "rob\\wydruk01.prn";
        scr.say(0, 0, "EKRAN PRZEGLADARKI");
    }
    void TearDown() override { ::unsetenv("ST_NOW"); }

    testkit::TempDataDir dir{"pdfdlg"};
    HeadlessTerminal term;
    Screen scr{term, CodePage::cp852()};
    ScreenUi ui{scr};
    WorkAreas areas;
    ProgramState state;
    App app{state, areas, ui, &scr, &scr.keyboard(), dir.path().string()};
};

// Both Esc and Enter on an empty answer give the name taken from the print file, placed under pdf,
// and write that file.
TEST_F(Dialogs, NameQuestionDefaultsOnEscAndEmptyAnswer) {
    term.feed(key::Esc);
    EXPECT_EQ(PDF_MORWA(app, "rob\\wydruk01.prn"), "pdf/wydruk01.pdf");
    EXPECT_EQ(std::string(scr.text(0)).substr(0, 18), "EKRAN PRZEGLADARKI");  // screen put back
    EXPECT_EQ(state.PLIK, "rob\\wydruk01.prn");
    EXPECT_TRUE(sfs::exists("pdf/wydruk01.pdf"));

    // The first PDF is removed so the second answer has to write it again.
    sfs::remove("pdf/wydruk01.pdf");
    term.feed(key::Enter);
    EXPECT_EQ(PDF_MORWA(app, "rob\\wydruk01.prn"), "pdf/wydruk01.pdf");
    EXPECT_TRUE(sfs::exists("pdf/wydruk01.pdf"));
}

// Leading spaces are trimmed and the name is lower-cased, as pdf/faktura 7.pdf shows; the inner
// space stays.
TEST_F(Dialogs, NameQuestionTakesTheTypedNameTrimmed) {
    term.type("  Faktura 7");
    term.feed(key::Enter);
    EXPECT_EQ(PDF_MORWA(app, "rob\\wydruk01.prn"), "pdf/faktura 7.pdf");
    EXPECT_TRUE(sfs::exists("pdf/faktura 7.pdf"));
    pdftest::expectValidPdf("pdf/faktura 7.pdf", 1);
}

TEST_F(Dialogs, NameQuestionLooksAsItShould) {
    // Stop at the question: the queue runs dry there and the headless
    // terminal reports it, after the question has been drawn.
    EXPECT_THROW(PDF_MORWA(app, "rob\\wydruk01.prn"), std::runtime_error);
    // row reads n cells of the last frame and converts them from cp852, so box-drawing characters
    // compare as UTF-8.
    const Frame& f = term.lastFrame();
    auto row = [&](int r, int c, int n) {
        std::string b;
        for (int i = c; i < c + n; ++i) b += static_cast<char>(f.at(r, i).ch);
        return CodePage::cp852().toUtf8(b);
    };
    // The box spans rows 9 to 11 from column 8 to column 70, with the label on row 10 and the
    // input field starting at column 27.
    EXPECT_EQ(row(9, 8, 3), "╔══");
    EXPECT_EQ(row(10, 10, 16), "nazwa pliku PDF:");
    EXPECT_EQ(row(11, 68, 3), "══╝");
    EXPECT_EQ(f.at(9, 8).attr, makeAttr(12, 0));   // R+/N
    EXPECT_EQ(f.at(10, 27).attr, makeAttr(0, 7));  // the field
    EXPECT_EQ(row(0, 0, 5), "     ");              // the screen was cleared
}

// A print file that does not exist gives an empty name, asks nothing and creates no pdf directory.
TEST_F(Dialogs, MissingFileGivesNothingAndAsksNothing) {
    EXPECT_EQ(PDF_MORWA(app, "rob\\wydruk99.prn"), "");
    EXPECT_FALSE(sfs::exists("pdf"));
}

// Each case leaves one marker file or none. requestPdf copies the print file to pdf01.txt whatever
// the marker; makeRequestedPdf then asks the name and makes the PDF only when export is enabled,
// and only then removes the request file.
TEST_F(Dialogs, AltPRequestAndThePdfAfterTheViewer) {
    const struct {
        const char* marker;  // file that enables the export, or nullptr
        bool made;
    } cases[] = {{nullptr, false}, {"PDF.TXT", true}, {"FK", true}, {"faktury", true}, {"kpr", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.marker ? k.marker : "(none)");
        for (const char* m : {"PDF.TXT", "FK", "faktury", "kpr"}) sfs::remove(m);
        sfs::remove_all("pdf");
        if (k.marker) writeFile(k.marker, "");
        // pdfExportEnabled must match the case: any one of the four markers turns the export on.
        EXPECT_FALSE(pdfExportEnabled() != k.made);
        ASSERT_TRUE(requestPdf(state).ok());
        EXPECT_EQ(readFile("pdf01.txt"), readFile("rob/wydruk01.prn"));
        term.feed(key::Enter);
        const std::string pdf = makeRequestedPdf(app, "rob/wydruk01.prn");
        EXPECT_EQ(pdf.empty(), !k.made);
        EXPECT_EQ(sfs::exists("pdf01.txt"), !k.made) << "the flag stays only without export";
        EXPECT_EQ(sfs::exists("pdf/wydruk01.pdf"), k.made);
        if (!k.made) term.feed(key::Esc);  // the unused key
        sfs::remove("pdf01.txt");
    }
    // No flag, no PDF, no question.
    writeFile("PDF.TXT", "");
    // With the marker present but no pdf01.txt left, nothing is asked and no PDF is made.
    EXPECT_EQ(makeRequestedPdf(app, "rob/wydruk01.prn"), "");
    // The file actually written (a fallback name) is the one exported.
    writeFile("rob/wydruk51.prn", "ZAPASOWY\r\n");
    ASSERT_TRUE(requestPdf(state).ok());
    term.feed(key::Enter);
    // The PDF takes its name from the path passed to makeRequestedPdf, and PLIK keeps its earlier
    // value.
    EXPECT_EQ(makeRequestedPdf(app, "rob\\wydruk51.prn"), "pdf/wydruk51.pdf");
    EXPECT_EQ(state.PLIK, "rob\\wydruk01.prn");
}

// Adds a running SMTP server in M_SMTP, the E_POCZTA.TXT marker and the sender address in vat.ini.
class MailDialog : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        ASSERT_TRUE(server.start(dir.path().string() + "/smtp")) << "the local SMTP server did not start";
        state.M_SMTP = server.address();
        writeFile("E_POCZTA.TXT", "");
        writeFile("vat.ini", "[System]\r\nMailFrom=ksiegowa@firma.pl\r\n");
    }
    pdftest::SmtpServer server;
    SmtpMailSender sender;
};

// The queued keys answer, in order: the address; End, then words appended to the preset text; and
// Enter at the PDF name to keep the default.
TEST_F(MailDialog, SendsThePdfOfTheFile) {
    EXPECT_TRUE(mailAvailable(state));
    term.type("jan@biuro.pl");
    term.feed(key::Enter);
    term.feed({key::End});
    term.type(" i do zobaczenia");
    term.feed(key::Enter);
    term.feed(key::Enter);  // the PDF's name: the default
    // Sent is returned only after the server accepted the message, and the attachment must equal
    // the PDF left under pdf.
    EXPECT_EQ(mailPrintFile(app, "rob/wydruk01.prn", sender), MailOutcome::Sent);
    EXPECT_EQ(server.message(1, "envelope"), "ksiegowa@firma.pl\njan@biuro.pl\n");
    EXPECT_EQ(server.message(1, "subject"), "Dowod ...");
    EXPECT_EQ(server.message(1, "body.txt"), "Pozdrawiam i do zobaczenia");
    EXPECT_EQ(server.message(1, "attachment_name"), "wydruk01.pdf");
    EXPECT_EQ(server.message(1, "attachment"), readFile("pdf/wydruk01.pdf"));
    EXPECT_EQ(std::string(scr.text(0)).substr(0, 18), "EKRAN PRZEGLADARKI");
}

TEST_F(MailDialog, QuestionRowAndPresets) {
    // With no keys queued the dialog stops at its first question with the question row drawn: the
    // address prompt at column 0 and the preset text at column 40 of row 24.
    EXPECT_THROW(mailPrintFile(app, "rob/wydruk01.prn", sender), std::runtime_error);
    EXPECT_EQ(scr.text(24, 0, 8), "e_mail: ");
    EXPECT_EQ(scr.text(24, 40, 18), "tekst: Pozdrawiam ");
}

// An empty address and one without @ give NotSent, Esc at the address gives Cancelled, and without
// E_POCZTA.TXT even a good address gives NotSent. None of these runs makes a PDF or sends
// anything, and an SMTP setting of only spaces makes mail unavailable.
TEST_F(MailDialog, NothingIsSentWithoutAnAddressTheMarkerOrAfterEsc) {
    term.feed({key::Enter, key::Enter});
    EXPECT_EQ(mailPrintFile(app, "rob/wydruk01.prn", sender), MailOutcome::NotSent);
    term.type("jan.biuro.pl");
    term.feed({key::Enter, key::Enter});
    EXPECT_EQ(mailPrintFile(app, "rob/wydruk01.prn", sender), MailOutcome::NotSent);
    term.type("jan@biuro.pl");
    term.feed(key::Esc);
    EXPECT_EQ(mailPrintFile(app, "rob/wydruk01.prn", sender), MailOutcome::Cancelled);
    sfs::remove("E_POCZTA.TXT");
    term.type("jan@biuro.pl");
    term.feed({key::Enter, key::Enter});
    EXPECT_EQ(mailPrintFile(app, "rob/wydruk01.prn", sender), MailOutcome::NotSent);
    EXPECT_FALSE(sfs::exists("pdf"));
    EXPECT_EQ(server.messages(), 0);
    state.M_SMTP = "   ";
    EXPECT_FALSE(mailAvailable(state));
}

TEST_F(MailDialog, ARefusedAddressIsReported) {
    // Three Enters answer the address, text and name questions; all 25 rows are then searched for
    // the refusal and the 550 reply.
    term.type("odmowa@biuro.pl");
    term.feed({key::Enter, key::Enter, key::Enter});
    // The keys run out at the alert: it is on the screen, waiting.
    EXPECT_THROW(mailPrintFile(app, "rob/wydruk01.prn", sender), std::runtime_error);
    std::string seen;
    for (int r = 0; r < 25; ++r) seen += scr.text(r) + "\n";
    EXPECT_NE(seen.find("Nie wyslano poczty do odmowa@biuro.pl"), std::string::npos) << seen;
    EXPECT_NE(seen.find("550"), std::string::npos) << seen;
    EXPECT_EQ(server.messages(), 0);
}

}  // namespace
}  // namespace st

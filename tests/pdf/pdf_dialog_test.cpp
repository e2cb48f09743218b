// The screen side of the export and the mail, on a headless screen: the
// name question, Alt+P in the viewer with the PDF made after it closes, and
// Alt+E sending to a local SMTP server.
#include <gtest/gtest.h>

#include <filesystem>

#include "common/tables.h"
#include "context/app.h"
#include "context/state.h"
#include "pdf_check.h"
#include "platform/headless_terminal.h"
#include "platform/keys.h"
#include "platform/spooler.h"
#include "print/statements.h"
#include "print/ui/mail_dialog.h"
#include "print/ui/pdf_morwa.h"
#include "print/ui/viewer.h"
#include "screen/screen.h"
#include "smtp_server.h"
#include "text/codepage.h"

namespace st {
namespace {

namespace sfs = std::filesystem;
using pdftest::readFile;
using pdftest::writeFile;

// Fixture whose print UI is built from the screen, platform and string fields declared above it.
// Tests assign smtp after construction and expect the mail code to use the new value, and they
// read plik back after an export.
class Dialogs : public ::testing::Test {
protected:
    // Fixes the clock through ST_NOW, writes a statement as the job file of station 1 under rob,
    // and puts a marker text on row 0 so a test can see whether the screen was restored. Then it
    // connects PDF export and mail to the UI with the fixture's sender.
    void SetUp() override {
        ::setenv("ST_NOW", "2026-03-13T12:30:05+01:00", 1);
        sfs::create_directory("rob");
        writeFile("rob/wydruk01.prn", pdftest::statement({"ZESTAWIENIE", "\x9d\xa2" "d\xab"}, true));
        scr.say(0, 0, "EKRAN PRZEGLADARKI");
        connectPdfAndMail(ui, nullptr, sender);
    }
    // Clears the variable so it does not carry over into later tests in the same process.
    void TearDown() override { ::unsetenv("ST_NOW"); }

    // Keys as a person types them (the viewer drops keys typed ahead).
    void typed(std::initializer_list<int> keys) { term.feedTyped(keys); }
    // Each character is fed as a separate typed key. The cast through unsigned char keeps bytes
    // above 127 from becoming negative key codes.
    void typed(const std::string& text) {
        for (char c : text) term.feedTyped({static_cast<unsigned char>(c)});
    }
    // Joins all 25 rows, each ending in a newline, so a single find() searches the whole screen.
    std::string screenText() const {
        std::string s;
        for (int r = 0; r < 25; ++r) s += scr.text(r) + "\n";
        return s;
    }
    // Opens the viewer on the job file; keys queued with typed() beforehand drive it, and the run
    // ends when they do.
    void view() { VIEW_DRUK(ui, table, "", "rob/wydruk01.prn"); }

    testkit::TempDataDir dir{"pdfdlg"};
    HeadlessTerminal term;
    Screen scr{term, CodePage::cp852()};
    FakeSpooler spooler;
    PrinterPlatform pf{spooler};
    std::string drukarka = "PACKARD   ", lpt = "    ", plik = "rob\\wydruk01.prn", smtp;
    int stacja = 1;
    // Members are built in declaration order, and this initializer uses scr, pf and the string
    // fields. Those must stay declared above ui.
    PrintUi ui{scr, PrintVars{drukarka, lpt, plik, stacja, smtp}, pf, CodePage::cp852(), {}};
    StatementTable table;
    SmtpMailSender sender;
};

// Both Esc and an empty Enter keep the default name, made from the job file's base name under
// pdf/. The PDF is still written in both cases.
TEST_F(Dialogs, NameQuestionDefaultsOnEscAndEmptyAnswer) {
    term.feed(key::Esc);
    EXPECT_EQ(PDF_MORWA(ui, "rob\\wydruk01.prn"), "pdf/wydruk01.pdf");
    EXPECT_EQ(scr.text(0, 0, 18), "EKRAN PRZEGLADARKI");  // the screen is put back
    EXPECT_EQ(plik, "rob\\wydruk01.prn");
    EXPECT_TRUE(sfs::exists("pdf/wydruk01.pdf"));

    // Removing the first PDF makes its existence afterwards prove that the second call wrote it.
    sfs::remove("pdf/wydruk01.pdf");
    term.feed(key::Enter);
    EXPECT_EQ(PDF_MORWA(ui, "rob\\wydruk01.prn"), "pdf/wydruk01.pdf");
    EXPECT_TRUE(sfs::exists("pdf/wydruk01.pdf"));
}

// The leading blanks are dropped and the case is lowered, so "Faktura" becomes "faktura". The
// inner blank stays, and the file must pass the PDF check.
TEST_F(Dialogs, NameQuestionTakesTheTypedNameTrimmed) {
    term.type("  Faktura 7");
    term.feed(key::Enter);
    EXPECT_EQ(PDF_MORWA(ui, "rob\\wydruk01.prn"), "pdf/faktura 7.pdf");
    pdftest::expectValidPdf("pdf/faktura 7.pdf", 1);
}

// Cells of the last frame are read byte by byte and converted from code page 852 to UTF-8, so the
// box characters compare as text.
TEST_F(Dialogs, NameQuestionLooksAsItShould) {
    // The keys run out at the question: the headless terminal says so after
    // the question has been drawn.
    EXPECT_THROW(PDF_MORWA(ui, "rob\\wydruk01.prn"), std::runtime_error);
    const Frame& f = term.lastFrame();
    auto row = [&](int r, int c, int n) {
        std::string b;
        for (int i = c; i < c + n; ++i) b += static_cast<char>(f.at(r, i).ch);
        return CodePage::cp852().toUtf8(b);
    };
    EXPECT_EQ(row(9, 8, 3), "╔══");
    EXPECT_EQ(row(10, 10, 16), "nazwa pliku PDF:");
    EXPECT_EQ(row(11, 68, 3), "══╝");
    EXPECT_EQ(f.at(9, 8).attr, makeAttr(12, 0));   // R+/N
    EXPECT_EQ(f.at(10, 27).attr, makeAttr(0, 7));  // the field
    EXPECT_EQ(row(0, 0, 5), "     ");              // the screen was cleared
}

// No keys are queued, so a question would throw. Getting back an empty name proves nothing was
// asked, and the missing pdf directory proves nothing was exported.
TEST_F(Dialogs, MissingFileGivesNothingAndAsksNothing) {
    EXPECT_EQ(PDF_MORWA(ui, "rob\\wydruk99.prn"), "");
    EXPECT_FALSE(sfs::exists("pdf"));
}

// With no marker file export is off, and any one of the five markers turns it on. Each round first
// removes every marker, the pdf directory and pdf01.txt, so earlier rounds leave nothing behind.
TEST_F(Dialogs, AltPInTheViewerMakesThePdfOnceItHasClosed) {
    const struct {
        const char* marker;  // the file that enables the export, or nullptr
        bool made;
    } cases[] = {{nullptr, false}, {"PDF.TXT", true}, {"FK", true}, {"faktury", true}, {"kpr", true}, {"place", true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(k.marker ? k.marker : "(none)");
        for (const char* m : {"PDF.TXT", "FK", "faktury", "kpr", "place"}) sfs::remove(m);
        sfs::remove_all("pdf");
        sfs::remove("pdf01.txt");
        if (k.marker) writeFile(k.marker, "");
        EXPECT_EQ(pdfExportEnabled(), k.made);
        // Alt+P is typed in every round, but Enter is queued only when export is on. term.empty()
        // then proves each queued key was used: with export off, the Alt+P alone.
        typed({key::AltP});
        if (k.made) typed({key::Enter});  // the PDF's name: the default
        view();
        EXPECT_EQ(sfs::exists("pdf/wydruk01.pdf"), k.made);
        EXPECT_EQ(sfs::exists("pdf01.txt"), !k.made) << "the flag file stays only without export";
        EXPECT_TRUE(term.empty());
    }
}

// An address without '@' and a blank address both give NotSent. The server setting points at a
// closed port, and no pdf directory appears, so the address check comes before any export.
TEST_F(Dialogs, WithoutAnAddressNothingIsSent) {
    smtp = "127.0.0.1:" + std::to_string(pdftest::closedPort());
    EXPECT_EQ(mailPrintFile(ui, "jan.biuro.pl", "x", "rob/wydruk01.prn", sender), MailOutcome::NotSent);
    EXPECT_EQ(mailPrintFile(ui, "   ", "x", "rob/wydruk01.prn", sender), MailOutcome::NotSent);
    EXPECT_FALSE(sfs::exists("pdf"));
}

// Starts the local SMTP server with its store under the temporary directory and points smtp at it.
// It also creates an empty E_POCZTA.TXT and a vat.ini whose MailFrom entry becomes the envelope
// sender.
class MailDialog : public Dialogs {
protected:
    void SetUp() override {
        Dialogs::SetUp();
        // An ASSERT in SetUp stops the test before any key is fed when the server is down.
        ASSERT_TRUE(server.start(dir.path().string() + "/smtp")) << "the local SMTP server did not start";
        smtp = server.address();
        writeFile("E_POCZTA.TXT", "");
        writeFile("vat.ini", "[System]\r\nMailFrom=ksiegowa@firma.pl\r\n");
    }
    pdftest::SmtpServer server;
};

// End moves to the end of the text field, which starts as "Pozdrawiam", so the typed words are
// appended. The envelope lists the MailFrom sender and then the recipient, and the attachment must
// equal the PDF left in pdf/.
TEST_F(MailDialog, AltESendsThePdfOfTheShownFile) {
    typed({key::AltE});
    typed("jan@biuro.pl");
    typed({key::Enter, key::End});
    typed(" i do zobaczenia");
    typed({key::Enter, key::Enter});  // the text, then the PDF's name: the default
    view();
    EXPECT_EQ(server.message(1, "envelope"), "ksiegowa@firma.pl\njan@biuro.pl\n");
    EXPECT_EQ(server.message(1, "subject"), "Dowod ...");
    EXPECT_EQ(server.message(1, "body.txt"), "Pozdrawiam i do zobaczenia");
    EXPECT_EQ(server.message(1, "attachment_name"), "wydruk01.pdf");
    EXPECT_EQ(server.message(1, "attachment"), readFile("pdf/wydruk01.pdf"));
}

// The three Enters answer the address, the text and the PDF name. The local server refuses this
// recipient, so its 550 reply must reach the alert and no message is stored.
TEST_F(MailDialog, ARefusedAddressIsReported) {
    typed({key::AltE});
    typed("odmowa@biuro.pl");
    typed({key::Enter, key::Enter, key::Enter});
    // The keys run out at the alert: it is on the screen, waiting.
    EXPECT_THROW(view(), std::runtime_error);
    const std::string seen = screenText();
    EXPECT_NE(seen.find("Nie wyslano poczty do odmowa@biuro.pl"), std::string::npos) << seen;
    EXPECT_NE(seen.find("550"), std::string::npos) << seen;
    EXPECT_EQ(server.messages(), 0);
}

// The one queued Enter answers the first call's name question, and its alert then runs out of
// keys. The second call has no keys left at all. Its bad-address alert is still shown, which
// proves the address list, split at commas, is checked before the name is asked.
TEST_F(MailDialog, AnUnreachableServerAndABadAddressAreReported) {
    smtp = "127.0.0.1:" + std::to_string(pdftest::closedPort());
    term.feed(key::Enter);  // the PDF's name
    EXPECT_THROW(mailPrintFile(ui, "jan@biuro.pl", "x", "rob/wydruk01.prn", sender), std::runtime_error);
    EXPECT_NE(screenText().find("Nie wyslano poczty do jan@biuro.pl"), std::string::npos) << screenText();
    EXPECT_THROW(mailPrintFile(ui, "jan@biuro.pl, zly adres@x", "x", "rob/wydruk01.prn", sender),
                 std::runtime_error);
    EXPECT_NE(screenText().find("niepoprawny adres: zly adres@x"), std::string::npos) << screenText();
}

}  // namespace
}  // namespace st

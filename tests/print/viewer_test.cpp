// The viewer, its print and copy keys, the editor and VIEW_DRUK on a
// headless terminal.
#include <gtest/gtest.h>

#include "platform/keys.h"
#include "platform/headless_terminal.h"
#include "print/channel.h"
#include "print/ui/print_dialogs.h"
#include "print/ui/viewer.h"
#include "print_fixture.h"
#include "text/codepage.h"
#include "screen/keyboard.h"
#include "screen/screen.h"

namespace st {
namespace {

using printtest::readFile;
using printtest::writeFile;

// Keeps the text of every frame shown, to find short messages.
class RecordingTerminal : public HeadlessTerminal {
public:
    // Each frame is kept as one string, with every row converted from code page 852 bytes to UTF-8
    // and ended by a newline. Messages that show only briefly can then be found after the run.
    void present(const Frame& f) override {
        HeadlessTerminal::present(f);
        std::string all;
        for (int r = 0; r < f.rows; ++r) {
            std::string bytes;
            for (int c = 0; c < f.cols; ++c) bytes += static_cast<char>(f.at(r, c).ch);
            all += CodePage::cp852().toUtf8(bytes) + "\n";
        }
        shown.push_back(all);
    }
    // Searches every frame kept, not just the last one.
    bool everShowed(const std::string& text) const {
        for (const std::string& s : shown)
            if (s.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<std::string> shown;
};

class Viewer : public ::testing::Test {
protected:
    Viewer() {
        writeFile("vat.ini", "[System]\r\nPrinterName=./out.prn\r\nPrinterType=\r\n");
        std::string f = printtest::kPcl;
        for (int i = 1; i <= 100; ++i) {
            char buf[32];
            std::snprintf(buf, sizeof buf, "\r\nLine %03d", i);
            f += buf;
        }
        f += "\r\n";
        writeFile("rob/wydruk01.prn", f);
        // F12 takes a picture of the screen wherever the program waits.
        kb.setHotKey(key::F12, [this] { snaps.push_back(rows()); });
    }
    // The rows as data bytes (one byte a column).
    std::vector<std::string> rows() const {
        std::vector<std::string> out;
        // Only rows 0 to 24 and columns 0 to 79 are read.
        for (int r = 0; r < 25; ++r) out.push_back(scr.dataText(r, 0, 80));
        return out;
    }
    // Part of a row of a picture, as UTF-8.
    std::string part(std::size_t snap, int row, int col, int len) const {
        return CodePage::cp852().toUtf8(snaps.at(snap).at(row).substr(col, len));
    }
    void keys(std::initializer_list<int> ks) { term.feedTyped(ks); }
    void type(const std::string& s) {
        // The cast to unsigned char keeps code page 852 bytes above 127 from turning into negative
        // key codes.
        for (char c : s) term.feedTyped({static_cast<unsigned char>(c)});
    }

    testkit::TempDataDir dir{"viewer"};
    RecordingTerminal term;
    Screen scr{term, CodePage::cp852()};
    Keyboard& kb = scr.keyboard();
    FakeSpooler spooler;
    PrinterPlatform pf{spooler};
    // The tests change drukarka and smtp after ui is built and read lpt back from it, so PrintUi
    // works on these strings themselves.
    std::string drukarka = "PACKARD   ", lpt = "    ", plik = "rob\\wydruk01.prn", smtp;
    int stacja = 1;
    PrintUi ui{scr, PrintVars{drukarka, lpt, plik, stacja, smtp}, pf, CodePage::cp852(), {}};
    std::vector<std::vector<std::string>> snaps;
};

TEST_F(Viewer, StatusLineAndColours) {
    keys({key::F12, key::Esc});
    READTEXT(ui, plik);
    ASSERT_EQ(snaps.size(), 1u);
    // Row 24 is the status line: file name, key hints, F5 and Esc.
    EXPECT_EQ(part(0, 24, 0, 80), "rob\\wydruk01.prn       Keys: ↑↓←→ PgUp PgDn     F5-Druk (Alt_F5)     Esc-Wyjscie");
    // Colours of the last frame shown while waiting.
    const Frame& f = term.lastFrame();
    // The file name is RG/N, plain W starts at column 23, and the key names at columns 29, 48 and
    // 69 are W+. The text area is N/W.
    EXPECT_EQ(f.at(24, 0).attr, *parseColor("RG/N"));
    EXPECT_EQ(f.at(24, 23).attr, *parseColor("W"));
    EXPECT_EQ(f.at(24, 29).attr, *parseColor("W+"));
    EXPECT_EQ(f.at(24, 48).attr, *parseColor("W+"));
    EXPECT_EQ(f.at(24, 69).attr, *parseColor("W+"));
    EXPECT_EQ(f.at(3, 5).attr, *parseColor("N/W"));
    EXPECT_EQ(snaps[0][1], "Line 001" + std::string(72, ' '));
}

TEST_F(Viewer, VerticalMoves) {
    keys({key::F12, key::Up, key::PgUp, key::F12, key::Down, key::F12, key::PgDn, key::F12, key::CtrlPgDn, key::F12,
          key::PgDn, key::Down, key::F12, key::Up, key::F12, key::PgUp, key::F12, key::CtrlPgUp, key::F12, key::Esc});
    READTEXT(ui, plik);
    ASSERT_EQ(snaps.size(), 9u);
    auto first = [&](int i) { return snaps[i][0].substr(0, 8); };
    auto last = [&](int i) { return snaps[i][23].substr(0, 8); };
    EXPECT_EQ(snaps[0][0].substr(0, 5), "\x1b&l0O");     // the set-up line, shown as it is
    EXPECT_EQ(first(1), snaps[0][0].substr(0, 8));   // Up and PgUp on the first page: nothing
    EXPECT_EQ(first(2), "Line 001");                 // Down: one line
    EXPECT_EQ(first(3), "Line 025");                 // PgDn: after the last shown (Line 024)
    EXPECT_EQ(first(4), "Line 077");                 // Ctrl+PgDn: the last 24 lines
    EXPECT_EQ(last(4), "Line 100");
    EXPECT_EQ(first(5), "Line 077");                 // PgDn and Down on the last page: nothing
    EXPECT_EQ(first(6), "Line 076");
    EXPECT_EQ(first(7), "Line 052");
    EXPECT_EQ(first(8), first(0));                   // Ctrl+PgUp
}

TEST_F(Viewer, HorizontalMoves) {
    std::string line;
    // The character at 1-based column c is the digit c % 10, so the first ten shown digits tell
    // the first shown column.
    for (int c = 1; c <= 900; ++c) line += static_cast<char>('0' + c % 10);
    writeFile("wide.prn", line + "\r\n");
    std::vector<int> ks;
    for (int i = 0; i < 102; ++i) {
        ks.push_back(key::Right);
        ks.push_back(key::F12);
    }
    for (int k : {key::Left, key::F12, key::Home, key::F12, key::Enter, key::F12, key::End, key::F12, key::End, key::F12,
                  key::Home, key::F12, key::Left, key::F12, key::Esc})
        ks.push_back(k);
    // Keys are fed one at a time, in order.
    for (int k : ks) term.feedTyped({k});
    READTEXT(ui, "wide.prn");
    // The first shown column: its digit is column % 10.
    auto col = [&](int i) { return snaps[i][0].substr(0, 10); };
    auto at = [&](int column) {
        std::string s;
        for (int c = column; c < column + 10; ++c) s += static_cast<char>('0' + c % 10);
        return s;
    };
    // Each Right moves 8 columns: 1 becomes 9, then 9 + 8 * i up to 801 after 100 presses. Further
    // presses settle at 800.
    EXPECT_EQ(col(0), at(9));
    EXPECT_EQ(col(1), at(17));
    EXPECT_EQ(col(98), at(793));
    EXPECT_EQ(col(99), at(801));
    EXPECT_EQ(col(100), at(800));
    EXPECT_EQ(col(101), at(800));
    // Left goes back 8 columns, Home and End move 40 columns, and Enter returns to column 1.
    EXPECT_EQ(col(102), at(792));   // Left
    EXPECT_EQ(col(103), at(752));   // Home
    EXPECT_EQ(col(104), at(1));     // Enter
    EXPECT_EQ(col(105), at(41));    // End
    EXPECT_EQ(col(106), at(81));
    EXPECT_EQ(col(107), at(41));
    EXPECT_EQ(col(108), at(33));
}

// Rows past the end of a two-line file stay blank, and Down and PgDn leave the picture unchanged
// when the file fits.
TEST_F(Viewer, ShortFileLeavesBlankRows) {
    writeFile("short.prn", "one\r\ntwo");
    keys({key::F12, key::Down, key::PgDn, key::F12, key::Esc});
    READTEXT(ui, "short.prn");
    EXPECT_EQ(snaps[0][0].substr(0, 3), "one");
    EXPECT_EQ(snaps[0][1].substr(0, 3), "two");
    EXPECT_EQ(snaps[0][2], std::string(80, ' '));
    EXPECT_EQ(snaps[1], snaps[0]);
}

TEST_F(Viewer, F5PrintsTheWholeFileAndStartsAgainFromTheTop) {
    // F5 is pressed after PgDn and shows the "prepare the printer" prompt; Enter then prints.
    keys({key::PgDn, key::F5, key::F12, key::Enter, key::F12, key::Esc});
    READTEXT(ui, plik);
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(part(0, 17, 37, 23), "    PRZYGOTUJ  DRUKARKE");
    EXPECT_EQ(part(0, 19, 38, 25), "  Wcisnij dowolny klawisz");
    // The whole file is printed behind one leading CR LF, not just the page shown, and afterwards
    // the view is back at the top.
    EXPECT_EQ(readFile("out.prn"), "\r\n" + readFile("rob/wydruk01.prn"));
    EXPECT_EQ(snaps[1][1].substr(0, 8), "Line 001");
}

TEST_F(Viewer, NotReadyPrinterAndTheMarginQuestion) {
    // A printer named Nowhere with no queue is not ready: the message shows, there is one beep and
    // no job is spooled.
    writeFile("vat.ini", "[System]\r\nPrinterName=Nowhere\r\n");
    keys({key::F5, key::Enter, key::F12, key::Esc, key::Esc});
    READTEXT(ui, plik);
    EXPECT_EQ(part(0, 17, 39, 25), "DRUKARKA NIE JEST GOTOWA ");
    EXPECT_EQ(term.beeps(), 1);
    EXPECT_TRUE(spooler.jobs.empty());

    // DRUKUJ.TXT: always ready; F5 with the program present asks the margin.
    snaps.clear();
    spooler.addQueue({"Nowhere", true, true});
    writeFile("DRUKUJ.TXT", "");
    writeFile("st", "");
    keys({key::F5, key::F5, key::F12});
    type("3");
    keys({key::Enter, key::Esc});
    READTEXT(ui, plik);
    EXPECT_EQ(part(0, 17, 43, 14), "Lewy margines:");
    ASSERT_EQ(spooler.jobs.size(), 1u);
    // The margin of 3 typed shows as three blanks between the leading CR LF and the set-up line of
    // the spooled job.
    EXPECT_EQ(spooler.jobs[0].bytes.substr(0, 10), "\r\n   \x1b&l0O");
}

TEST_F(Viewer, TabChoosesThePortWhenLptTxtExists) {
    writeFile("vat.ini", "[System]\r\nPrinterName=Nowhere\r\n");
    // Without LPT.TXT Tab just closes the dialog: not ready, Esc.
    keys({key::F5, key::Tab, key::Esc, key::Esc});
    READTEXT(ui, plik);
    EXPECT_EQ(lpt, "    ");

    writeFile("LPT.TXT", "");
    keys({key::F5, key::Tab, key::F12, key::Esc, key::Esc, key::Esc});  // Esc in the menu keeps M_LPT
    READTEXT(ui, plik);
    EXPECT_EQ(part(0, 16, 48, 7), "1. LPT1");
    EXPECT_EQ(part(0, 17, 48, 7), "2. LPT2");
    // The menu lists LPT1 and LPT2; leaving it with Esc keeps lpt unchanged.
    EXPECT_EQ(lpt, "    ");

    // LPT2 counts as ready; the print still goes to the configured printer.
    spooler.addQueue({"Nowhere", true, true});
    keys({key::F5, key::Tab, key::Down, key::Enter, key::Esc});
    READTEXT(ui, plik);
    // Choosing the second entry stores LPT2 in lpt, yet the job goes to the queue named in
    // vat.ini.
    EXPECT_EQ(lpt, "LPT2");
    ASSERT_EQ(spooler.jobs.size(), 1u);
    EXPECT_EQ(spooler.jobs[0].queue, "Nowhere");
}

TEST_F(Viewer, RangePrintOnPackardAndOtherPrinters) {
    keys({key::AltFn(5), key::F12});
    type("line 010");
    keys({key::Enter});
    type("LINE 012");
    keys({key::Enter, key::Enter, key::Esc});
    READTEXT(ui, plik);
    EXPECT_EQ(snaps[0][24].substr(0, 17), "Druk od wiersza :");
    EXPECT_EQ(snaps[0][24].substr(42, 17), "     do wiersza :");
    // On PACKARD only the selected lines go out, without the set-up line.
    EXPECT_EQ(readFile("out.prn"), "\r\nLine 010\r\nLine 011\r\nLine 012\r\n");

    drukarka = "EPSON     ";
    keys({key::AltFn(5)});
    type("LINE 099");
    keys({key::Enter, key::Enter, key::Enter, key::Esc});
    READTEXT(ui, plik);
    // On EPSON the range is sent behind the Epson set-up bytes and ends with an extra CR LF. The
    // same bytes are also written to rob/wydruk01.pr.
    const std::string copy = std::string("\x1b" "3 \x1b!\x05") + "Line 099\r\nLine 100\r\n\r\n";
    EXPECT_EQ(readFile("rob/wydruk01.pr"), copy);
    EXPECT_EQ(readFile("out.prn"), "\r\n" + copy);
}

TEST_F(Viewer, BlankLinePrint) {
    writeFile("rob/wydruk01.prn", "A\r\n");
    keys({key::CtrlFn(5), key::F12});
    type("2");
    keys({key::Enter, key::Enter, key::Esc});
    READTEXT(ui, plik);
    EXPECT_EQ(snaps[0][24].substr(0, 27), "ILE zrobic pustych wierszy:");
    // The expected output holds kPcl although the file has only "A", with blank lines added around
    // the text.
    EXPECT_EQ(readFile("out.prn"), "\r\n" + printtest::kPcl + "\r\n\r\nA\r\n\r\n");
}

TEST_F(Viewer, AltTCopiesAndRemembersTheName) {
    keys({key::AltT, key::F12});
    type("kopia1");
    keys({key::Enter, 'x'});
    // Esc while the field holds the earlier name still copies.
    keys({key::F12, key::AltT, key::Esc, 'x'});
    keys({key::Esc});
    // This hot key replaces the one set in the constructor before READTEXT runs, so the second
    // picture deletes the first copy. The file found afterwards can only come from the Esc copy.
    kb.setHotKey(key::F12, [this] {
        snaps.push_back(rows());
        std::filesystem::remove("txt/kopia1.txt");
    });
    READTEXT(ui, plik);
    EXPECT_EQ(snaps[0][24].substr(0, 23), "Skopiowac do pliku TXT:");
    // The message names the copy in upper case with a backslash, though the file is written as
    // txt/kopia1.txt.
    EXPECT_TRUE(term.everShowed("Skopiowano do TXT\\KOPIA1.TXT"));
    EXPECT_EQ(readFile("txt/kopia1.txt"), readFile("rob/wydruk01.prn"));
}

TEST_F(Viewer, CopyMessagesWithoutAName) {
    // Enter on an empty name, and Esc with no earlier name for Alt+T and for Alt+B, each show a
    // message and copy nothing. No txt directory is created.
    keys({key::AltT, key::Enter, 'x', key::AltT, key::Esc, 'x', key::AltB, key::Esc, 'x', key::Esc});
    READTEXT(ui, plik);
    EXPECT_TRUE(term.everShowed("Nie kopiuje (nie podano pliku)"));
    EXPECT_TRUE(term.everShowed("Nie kopiuje (brak Enter)"));
    EXPECT_FALSE(std::filesystem::exists("txt"));
}

TEST_F(Viewer, AltBCopiesTheTableOrSaysThereIsNone) {
    std::string copied;
    keys({key::AltB});
    type("NOWA");
    keys({key::Enter, 'x', key::Esc});
    READTEXT(ui, plik);
    // Without a copyTable hook, Alt+B only reports that there is no table.
    EXPECT_TRUE(term.everShowed("Brak bazy"));
    ui.hooks.copyTable = [&](const std::string& name) {
        copied = name;
        return Status::Ok();
    };
    keys({key::AltB});
    type("nowa");
    keys({key::Enter, 'x', key::Esc});
    READTEXT(ui, plik);
    // The name typed in lower case reaches the hook in upper case.
    EXPECT_EQ(copied, "NOWA");
    EXPECT_TRUE(term.everShowed("Skopiowano do NOWA"));
}

TEST_F(Viewer, AltWEditsACopyAndF5PrintsTheEditedText) {
    writeFile("rob/wydruk01.prn", "first\r\nsecond\r\n");
    keys({key::AltW, key::F12, key::End});
    type("!");
    // End and "!" extend the first line, Down and Ctrl+Y delete the second, and F5 prints the
    // edited text.
    keys({key::Down, key::CtrlY, key::F5, key::Enter, key::F12, key::Esc, key::Esc});
    READTEXT(ui, plik);
    ASSERT_EQ(snaps.size(), 2u);
    EXPECT_EQ(part(0, 1, 0, 7), "│first ");
    std::string status(80, ' ');
    auto put = [&](int col, const std::string& t) { status.replace(col, t.size(), t); };
    // The editor's status line puts the line number at column 0, the column at 8, the key hints at
    // 18, F5 at 50 and Esc at 67.
    put(0, "L    1");
    put(8, "K    1");
    put(18, "^M/^Y-wstaw/skasuj wiersz ");
    put(50, "F5 - Druk");
    put(67, "Esc - Wyjscie");
    EXPECT_EQ(part(0, 24, 0, 80), status);
    // The edited text is kept in txt/wydruk01.txt, and the viewer then shows it, framed by "│".
    EXPECT_EQ(readFile("txt/wydruk01.txt"), "first!\r\n");
    EXPECT_EQ(readFile("out.prn"), "\r\nfirst!\r\n");
    EXPECT_EQ(part(1, 1, 0, 8), "│first! ");
}

TEST_F(Viewer, EditorWrapsALineGrowingPastItsWidth) {
    writeFile("rob/wydruk01.prn", std::string(150, 'a') + " bbbbbbb\r\n");
    keys({key::AltW, key::End});
    type("ccc");
    keys({key::F12, key::F5, key::Enter, key::Esc, key::Esc});
    READTEXT(ui, plik);
    EXPECT_EQ(readFile("out.prn"), "\r\n" + std::string(150, 'a') + " \r\nbbbbbbbccc\r\n");
    EXPECT_EQ(part(0, 24, 2, 12), "   2  K   11");
}

TEST_F(Viewer, AltEHandsTheFileToTheMailDialogAndCloses) {
    std::vector<std::string> mailed;
    ui.hooks.mailAvailable = [] { return true; };
    ui.hooks.mail = [&](const std::string& f) { mailed.push_back(f); };
    // No mail server: the key does nothing and the viewer stays.
    keys({key::AltE, key::F12, key::Esc});
    READTEXT(ui, plik);
    EXPECT_TRUE(mailed.empty());
    EXPECT_EQ(snaps.size(), 1u);
    smtp = "smtp.example.pl";
    keys({key::AltE});  // closes the viewer: no Esc needed
    READTEXT(ui, plik);
    // With a server set, the hook gets the file name and the viewer closes without Esc.
    EXPECT_EQ(mailed, std::vector<std::string>{plik});
}

TEST_F(Viewer, AltPLeavesTheFlagFileAndViewDrukMakesThePdf) {
    std::vector<std::string> made;
    ui.hooks.pdfExport = [&](const std::string& f) {
        made.push_back(f + "|" + plik);
        return std::string("x.pdf");
    };
    StatementTable table;
    table.add("TABELA_AMO", [](PrintSink& out) {
        out.sameLine("SETUP");
        out.newLine("Tabela");
    });
    keys({key::AltP});
    VIEW_DRUK(ui, table, "TABELA_AMO", plik);
    // Without PDF.TXT the flag file stays and no PDF is made.
    EXPECT_EQ(readFile("pdf01.txt"), "SETUP\r\nTabela\r\n");
    EXPECT_TRUE(made.empty());

    writeFile("PDF.TXT", "");
    keys({key::AltP});
    VIEW_DRUK(ui, table, "TABELA_AMO", plik);
    // The export hook receives the print file's name, which also matches plik, and pdf01.txt is
    // removed afterwards.
    EXPECT_EQ(made, (std::vector<std::string>{"rob\\wydruk01.prn|rob\\wydruk01.prn"}));
    EXPECT_FALSE(std::filesystem::exists("pdf01.txt"));
}

TEST_F(Viewer, ViewDrukWritesTheStatementAndShowsIt) {
    StatementTable table;
    StatementArgs seen;
    table.add("NOTA", [&](PrintSink& out, StatementArgs& args) {
        seen = args;
        out.sameLine("S");
        out.newLine("Nota ksiegowa");
    });
    writeFile("AAA.111", "");
    writeFile("KOPIA.TXT", "");
    keys({'x', key::F12, key::Esc});  // the first key ends the KOPIA.TXT message
    const Region before = scr.save(15, 30, 20, 72);
    // KOPIA.TXT brings up the "working on a copy" message first, and the 'x' key dismisses it.
    EXPECT_TRUE(VIEW_DRUK(ui, table, "NOTA", plik, {"tylko_GRUPY"}));
    EXPECT_EQ(seen, StatementArgs{"tylko_GRUPY"});
    // The print file starts with the procedure name on its own line and has no CR LF after the
    // last line.
    EXPECT_EQ(readFile("rob/wydruk01.prn"), "NOTA\r\nS\r\nNota ksiegowa");
    EXPECT_TRUE(term.everShowed("PRACUJESZ NA KOPII"));
    EXPECT_TRUE(term.everShowed("PROSZE CZEKAC ..."));
    ASSERT_EQ(snaps.size(), 1u);
    EXPECT_EQ(snaps[0][2].substr(0, 13), "Nota ksiegowa");
    // The area used by the messages (rows 15 to 20, columns 30 to 72) is restored to what it held
    // before.
    EXPECT_EQ(scr.save(15, 30, 20, 72).cells, before.cells);

    // No procedure and no file: the message only.
    EXPECT_TRUE(VIEW_DRUK(ui, table, "", "rob\\brak.prn"));
    EXPECT_TRUE(term.everShowed("Brak pliku rob\\brak.prn"));
}

}  // namespace
}  // namespace st

// screendemo: shows the text screen on the real terminal, for trying it by
// hand and for the end-to-end tests in tmux.
//
//   screendemo [OUTFILE]
//
// Draws frames, the Polish letters stored as data bytes of the data code
// page (852, or Mazovia when MAZOVIA.TXT is in the current directory), the
// message window and an input field.  What is typed into the field is stored
// in the data code page; after Enter its bytes are shown in hexadecimal.
// Then every key pressed is named on row 23 until F10 ends the demo.  With
// OUTFILE the field's bytes ("field: A5 ...") and the names of the keys
// ("key: Alt+F5") are written there as well.
#include <cstdio>
#include <fstream>
#include <string>

#include "platform/terminal.h"
#include "text/codepage.h"
#include "screen/form.h"
#include "screen/keyboard.h"
#include "platform/keys.h"
#include "screen/screen.h"
#include "screen/window.h"

int main(int argc, char** argv) {
    using namespace st;
    const CodePage& cp = CodePage::forDirectory(".");
    PosixTerminal term(cp.glyphs(), [&cp](char32_t c) { return cp.fromUnicode(c); });
    Status s = term.open();
    if (!s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return 1;
    }
    std::ofstream out;
    if (argc > 1) out.open(argv[1]);

    Screen scr(term, cp);
    scr.setColor("W/N");
    scr.clear();
    scr.box(0, 0, 6, 79, BoxStyle::Double, false, makeAttr(15, 1));
    scr.say(0, 2, " Ekran ST - próba ", makeAttr(14, 1));
    scr.say(1, 2, std::string("Strona kodowa: ") + cp.name());
    // The letters as the data holds them: bytes of the data code page.
    std::string letters = cp.fromUtf8("ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż");
    scr.sayData(2, 2, "Litery: " + letters, makeAttr(15, 0));
    scr.box(3, 2, 5, 30, BoxStyle::Single, false, makeAttr(6, 0));
    scr.say(4, 4, "Ramka pojedyncza", makeAttr(6, 0));
    scr.say(7, 0, "Kolory:");
    const char* colors[] = {"W+/B", "0/7", "7+/0", "N/W", "RG/N", "W+/RB", "GR+/N", "R+/N", "W+/R"};
    int col = 8;
    for (const char* c : colors) {
        scr.sayColor(7, col, c, c);
        col += static_cast<int>(std::string(c).size()) + 1;
    }
    OKNO_(scr, "Start programu ST ...", "...");

    scr.setColor("GR/N,W+/GR");
    std::string field(20, ' ');
    Form f(scr);
    f.sayGet(9, 2, "Wpisz tekst :", field);
    scr.setColor("W/N");
    scr.say(10, 2, "Enter - zapisz");
    f.read();
    std::string hex;
    char buf[8];
    for (unsigned char b : field) {
        std::snprintf(buf, sizeof buf, "%02X ", b);
        hex += buf;
    }
    scr.say(11, 2, "Bajty: " + hex.substr(0, 60));
    scr.sayData(12, 2, "Tekst: " + field);
    if (out) out << "field: " << hex << "\n" << std::flush;

    scr.say(22, 2, "Nacisnij klawisze (F10 - koniec)");
    Keyboard& kb = scr.keyboard();
    for (;;) {
        int k = kb.inkey(-1);
        std::string name = keyName(k);
        scr.clear(23, 0, 23, 79);
        scr.say(23, 2, "Klawisz: " + name);
        if (out) out << "key: " << name << "\n" << std::flush;
        if (k == key::F10) break;
    }
    scr.setColor("");
    scr.clear();
    scr.flush();
    term.close();
    return 0;
}

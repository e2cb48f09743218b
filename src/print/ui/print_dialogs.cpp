/*
 * Runs the interactive steps of a print: DRUKOWAC prepares the printer and lets the user choose a
 * port, MARGINES asks for a left margin, and FILETOPRINTER sends the file. The keyboard's last key
 * links them. The key that closed DRUKOWAC is still the last key when FILETOPRINTER runs, so Esc
 * there stops the print and F5 asks for a margin. The readiness test uses the port in M_LPT only
 * while "LPT.TXT" exists.
 */
#include "print/ui/print_dialogs.h"

#include "platform/fs.h"
#include "platform/keys.h"
#include "screen/form.h"
#include "screen/keyboard.h"
#include "screen/menu.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace st {

namespace {

// The port MOJSET_LPT pointed the print channel at ("" when none).
std::string chosenPort(PrintUi& ui) {
    if (!fs::FILE_X("LPT.TXT")) return {};
    // Only the exact texts "LPT1" and "LPT2" count as a port; the blank default gives "" and the
    // configured printer is used instead.
    if (ui.vars.M_LPT == "LPT1" || ui.vars.M_LPT == "LPT2") return ui.vars.M_LPT;
    return {};
}

}  // namespace

bool marginProgramPresent() { return fs::FILE_X("st") || fs::FILE_X("st.exe"); }

// Points the print channel at the chosen port ("LPT.TXT" and M_LPT "LPT1"
// or "LPT2").  Every print names its printer itself (FILETOPRINTER), so the
// channel's port matters only to the printer-ready test, which asks
// chosenPort() for it.
bool MOJSET_LPT(PrintUi&) { return true; }

Status printerReadyNow(PrintUi& ui) {
    const std::string port = chosenPort(ui);
    const std::string name = port.empty() ? readPrintSettings().printerName : port;
    PrinterTarget t;
    // A printer name that cannot be resolved is returned as the failure, without testing whether
    // the printer is ready.
    Status s = resolvePrinter(name, ui.platform, t);
    if (!s.ok()) return s;
    return printerReady(t, ui.platform);
}

bool DRUKOWAC(PrintUi& ui) {
    Screen& scr = ui.scr;
    Keyboard& kb = scr.keyboard();
    int key;
    {
        ColorGuard guard(scr);
        scr.showCursor(false);
        scr.clear(15, 30, 19, 72);
        scr.box(15, 30, 19, 72, BoxStyle::Double, false, *parseColor("0/7"));
        scr.say(17, 37, "    PRZYGOTUJ  DRUKARKE", *parseColor("7+/0"));
        scr.setColor("");
        scr.clear(18, 37, 20, 65);
        scr.box(18, 37, 20, 65, BoxStyle::Single);
        scr.say(19, 38, "  Wcisnij dowolny klawisz");
        // A Space already recorded as the last key skips the wait, so the dialog closes at once.
        if (kb.lastKey() == key::Space) {
            key = key::Space;
        } else {
            // A key already waiting is taken without blocking and recorded as the last key, so
            // FILETOPRINTER sees it later; with nothing waiting, the code blocks for a key.
            key = kb.inkey(0);
            if (key == key::None) key = kb.waitKey();
            else kb.setLastKey(key);
        }
    }
    if (key == key::Esc) return false;
    if (key == key::Tab && fs::FILE_X("LPT.TXT")) {
        scr.say(17, 37, std::string(23, ' '));
        Menu m(scr);
        m.item(16, 48, "1. LPT1").item(17, 48, "2. LPT2");
        // The menu starts on the current port; any other result than 1 or 2 leaves M_LPT as it
        // was.
        const int choice = m.run(ui.vars.M_LPT == "LPT2" ? 2 : 1);
        if (choice == 1) ui.vars.M_LPT = "LPT1";
        if (choice == 2) ui.vars.M_LPT = "LPT2";
    }
    MOJSET_LPT(ui);
    // Port LPT2 or the file "DRUKUJ.TXT" lets the print go ahead even when the ready test fails.
    if (printerReadyNow(ui).ok() || ui.vars.M_LPT == "LPT2" || fs::FILE_X("DRUKUJ.TXT")) return true;
    {
        ColorGuard guard(scr);
        scr.say(17, 39, "DRUKARKA NIE JEST GOTOWA ", *parseColor("7+/0"));
        scr.beep();
    }
    key = kb.waitKey();
    if (key == key::Esc) return false;
    // The ready test runs once more after the key, and its result is final; there is no further
    // loop.
    return printerReadyNow(ui).ok();
}

std::string MARGINES(PrintUi& ui) {
    Screen& scr = ui.scr;
    ColorGuard guard(scr);
    guard.alsoVisibility();
    Region saved = scr.save(okno::kTop, okno::kLeft, okno::kSaveBottom, okno::kRight);
    drawMessageWindow(scr, "", *parseColor("0/7"), *parseColor("W+/N"));
    scr.showCursor(true);
    Decimal n;
    Form f(scr);
    // The picture "99" allows two digits, so the margin is 0 to 99; for example, 12 gives twelve
    // blanks.
    f.sayGet(17, 43, "Lewy margines:", n, "99");
    const FormResult r = f.read();
    scr.restore(saved);
    const long long blanks = n.wholePart();
    // Esc, 0 or a negative value gives "", which FILETOPRINTER turns into a margin of 0.
    if (r.escaped || blanks <= 0) return {};
    return std::string(static_cast<std::size_t>(blanks), ' ');
}

bool FILETOPRINTER(PrintUi& ui, const std::string& file, std::string_view fromLine, std::string_view toLine,
                   PrintOutcome* outcome) {
    Keyboard& kb = ui.scr.keyboard();
    // Esc as the last key, for example from closing DRUKOWAC, stops the print before anything is
    // sent.
    if (kb.lastKey() == key::Esc) return false;
    int margin = 0;
    // The margin is the length of the blank string, so a typed 5 gives a margin of 5.
    if (kb.lastKey() == key::F5 && marginProgramPresent()) margin = static_cast<int>(MARGINES(ui).size());
    const PrintSettings settings = readPrintSettings();
    PrintOutcome o = printFile(ui.platform, fs::resolve(file), fromLine, toLine, margin, settings, ui.cp);
    if (o.alert) ALERT(ui.scr, o.message);
    // `sent` is read before `o` is moved into `*outcome`.
    const bool sent = o.sent;
    if (outcome) *outcome = std::move(o);
    return sent;
}

}  // namespace st

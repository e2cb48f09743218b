/*
 * Shows a print file in a scrollable window and carries out the actions of the viewer's keys.
 * VIEW_DRUK writes a statement through a JobFileSink into a claimed job file and hands that file
 * to READTEXT. READTEXT runs a Viewer over a Pager: each loop step redraws with DISP_ARRAY when
 * the view changed and dispatches one key in PROCESS_KEY, until PROCESS_KEY returns false. Prints
 * pass through DRUKOWAC and then FILETOPRINTER; the range and blank-line prints go through a copy
 * whose name is PLIK without its last character. After the viewer closes, VIEW_DRUK turns a
 * pending Alt+P flag file into a PDF through the pdfExport hook.
 */
#include "print/ui/viewer.h"
#include "base/text.h"

#include <functional>

#include "platform/fs.h"
#include "platform/keys.h"
#include "print/channel.h"
#include "print/copies.h"
#include "print/pager.h"
#include "print/ui/pdf_morwa.h"
#include "print/ui/print_dialogs.h"
#include "screen/form.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "text/strfun.h"
#include "screen/window.h"

namespace st {

namespace {

// A one-line question on row 24: rows 23 and 24 saved, row 24 cleared, the
// cursor shown while the fields are read; everything put back afterwards.
FormResult askOnBottomRow(Screen& scr, const std::function<void(Form&)>& fields) {
    // Both rows are saved although only row 24 is cleared, so the restore also undoes anything the
    // form draws on row 23.
    const Region saved = scr.save(23, 0, 24, 79);
    scr.clear(24, 0, 24, 79);
    FormResult r;
    {
        // The guard ends before the restore, so the colour and the cursor visibility are back
        // before the rows are.
        ColorGuard guard(scr);
        guard.alsoVisibility();
        scr.showCursor(true);
        Form f(scr);
        fields(f);
        r = f.read();
    }
    scr.restore(saved);
    return r;
}

class Viewer {
public:
    Viewer(PrintUi& ui, std::string file) : ui_(ui), scr_(ui.scr), kb_(scr_.keyboard()), file_(std::move(file)) {}

    int run() {
        // A file that cannot be opened returns 0 before any screen is saved or drawn.
        if (!pager_.open(fs::resolve(file_)).ok()) return 0;
        Region whole = scr_.saveAll();
        ColorGuard guard(scr_);
        guard.alsoVisibility();
        scr_.showCursor(false);
        drawStatus();
        // The loop ends on the first key PROCESS_KEY refuses: Esc, Alt+P, or Alt+E when mail is
        // available.
        for (;;) {
            DISP_ARRAY();
            const int k = kb_.waitKey();
            if (!PROCESS_KEY(k)) break;
        }
        // The whole screen comes back first; the colour is then reset to the default.
        scr_.restore(whole);
        scr_.setColor("");
        return 0;
    }

private:
    void drawStatus() {
        const Attr w = *parseColor("W"), wPlus = *parseColor("W+");
        // The name is fitted to 23 columns and the legend follows it. The name is then redrawn in
        // the data colour, the four bytes of `arrows` go to columns 29 to 32, and the key names
        // are highlighted.
        scr_.say(24, 0, fitText(file_, 23) + "Keys: ^V<> PgUp PgDn     F5-Druk (Alt_F5)     Esc-Wyjscie", w);
        scr_.sayData(24, 0, file_.substr(0, 23), *parseColor("RG/N"));
        const unsigned char arrows[] = {24, 25, 27, 26};
        for (int i = 0; i < 4; ++i) scr_.putByte(24, 29 + i, arrows[i], wPlus);
        scr_.say(24, 33, " PgUp PgDn", wPlus);
        scr_.say(24, 48, "F5", wPlus);
        scr_.say(24, 69, "Esc", wPlus);
    }

    // Redraw everything after a dialog drew over the page.
    void invalidate() {
        // With drawn_ false, the next DISP_ARRAY redraws the page even though nothing moved.
        drawn_ = false;
        scr_.setColor("");
        scr_.showCursor(false);
        drawStatus();
    }

    void DISP_ARRAY() {
        const auto& tex1 = pager_.TEX1();
        // A redraw happens only when drawn_ was cleared, the column changed, or the first entry of
        // TEX1 differs from the one at the last draw.
        if (drawn_ && L_WYROWN == WYROWN && L_TEX1_1 == tex1[0]) return;
        // Keys typed ahead are dropped before each full redraw.
        kb_.clear();
        const Attr text = *parseColor("N/W");
        scr_.clear(0, 0, 23, 79, text);
        const auto& tex2 = pager_.TEX2();
        for (int r = 0; r < Pager::WYSOKOSC_OKNA; ++r) {
            const std::string& line = tex2[r];
            // WYROWN counts from 1, so column 9 shows the line from index 8 onward, up to
            // SZEROKOSC_OKNA characters. A line shorter than the column shows as blank.
            std::string part = static_cast<std::size_t>(WYROWN - 1) < line.size()
                                   ? line.substr(WYROWN - 1, Pager::SZEROKOSC_OKNA)
                                   : std::string();
            scr_.sayData(r, 0, fitText(std::move(part), Pager::SZEROKOSC_OKNA), text);
        }
        drawn_ = true;
        L_WYROWN = WYROWN;
        L_TEX1_1 = tex1[0];
    }

    // Returns false when the viewer closes.
    bool PROCESS_KEY(int k) {
        switch (k) {
            case key::Up: pager_.up(); break;
            case key::PgUp: pager_.pageUp(); break;
            case key::Down: pager_.down(); break;
            case key::PgDn: pager_.pageDown(); break;
            case key::CtrlPgUp: pager_.top(); break;
            case key::CtrlPgDn: pager_.bottom(); break;
            // From 1, Right steps through 9, 17 and so on up to 793 and then 801; from 800 or
            // beyond it sets 800.
            case key::Right: WYROWN = WYROWN < 800 ? WYROWN + 8 : 800; break;
            case key::Left: WYROWN = WYROWN > 8 ? WYROWN - 8 : 1; break;
            // End adds 40 below 400 and jumps straight to 800 otherwise; for example, 361 gives
            // 401, and 401 gives 800.
            case key::End: WYROWN = WYROWN < 400 ? WYROWN + 40 : 800; break;
            case key::Home: WYROWN = WYROWN > 40 ? WYROWN - 40 : 1; break;
            case key::Enter: WYROWN = 1; break;
            case key::F5:
                // Whether or not anything was printed, the page goes back to its top and is
                // redrawn.
                if (DRUKOWAC(ui_)) FILETOPRINTER(ui_, file_);
                fromStart();
                break;
            case key::AltFn(5): rangePrint(); fromStart(); break;
            case key::CtrlFn(5): blankLinePrint(); fromStart(); break;
            case key::AltK:
                if (ui_.hooks.calculator) {
                    ui_.hooks.calculator();
                    invalidate();
                }
                break;
            case key::AltP: {
                // The copy is taken from PLIK, not from the shown file; the viewer closes even
                // when the copy fails, and VIEW_DRUK then acts on the flag.
                const std::string request = pdfFlagFile(ui_.vars.STACJA);
                if (Status s = KOP_TXT(fs::resolve(ui_.vars.PLIK), fs::resolve(request)); !s.ok())
                    ALERT(scr_, "Nie skopiowano do " + request + ";;" + s.message());
                return false;
            }
            case key::AltE:
                // Both the hook's answer and a non-empty M_SMTP are needed; with the hook unset
                // the key is ignored.
                if (ui_.hooks.mailAvailable && ui_.hooks.mailAvailable() && !ui_.vars.M_SMTP.empty()) {
                    if (ui_.hooks.mail) ui_.hooks.mail(file_);
                    invalidate();
                    return false;  // closed whatever the mail did
                }
                break;
            case key::AltW:
            case key::AltT:
            case key::AltB: copy(k); break;
            case key::Esc: return false;
            default: break;
        }
        return true;
    }

    void fromStart() {
        pager_.top();
        invalidate();
    }

    // The copy the range and blank-line prints make: the print-job file
    // name without its last character.
    std::string copyTarget() const {
        const std::string& p = ui_.vars.PLIK;
        // For example, PLIK "WYDRUK1" gives "WYDRUK"; an empty PLIK stays empty.
        return p.empty() ? p : p.substr(0, p.size() - 1);
    }

    void rangePrint() {
        std::string od(20, ' '), doW(20, ' ');
        const FormResult r = askOnBottomRow(scr_, [&](Form& f) {
            f.sayGet(24, 0, "Druk od wiersza :", od, "@!");
            f.sayGet(24, 42, "     do wiersza :", doW, "@!");
        });
        od = trim(od);
        doW = trim(doW);
        // Nothing is printed after Esc or when both texts are empty; a single empty bound is
        // passed on as empty.
        if (r.escaped || (od.empty() && doW.empty())) return;
        if (!DRUKOWAC(ui_)) return;
        const std::string src = fs::resolve(file_);
        // For the PCL printer, CZYT_TXT_ gives a string whose first and second six-character
        // pieces become the from and to lines, and the file itself is printed. Other printers get
        // a copy holding the range, which is printed from copyTarget().
        if (isPackard(ui_.vars.M_DRUKARKA)) {
            const std::string lines = CZYT_TXT_(src, od, doW);
            FILETOPRINTER(ui_, file_, std::string_view(lines).substr(0, 6), std::string_view(lines).substr(6, 6));
        } else {
            if (copyFailed(COPY_TXT(src, fs::resolve(copyTarget()), od, doW))) return;
            FILETOPRINTER(ui_, copyTarget());
        }
    }

    // A copy to print from that could not be written: said, and nothing printed.
    bool copyFailed(const Status& s) {
        if (s.ok()) return false;
        ALERT(scr_, "Nie skopiowano do " + copyTarget() + ";;" + s.message());
        invalidate();
        return true;
    }

    void blankLinePrint() {
        Decimal n;
        const FormResult r =
            askOnBottomRow(scr_, [&](Form& f) { f.sayGet(24, 0, "ILE zrobic pustych wierszy:", n, "99"); });
        // Esc stops here; a value of 0 still goes on to the prepare dialog and the copy.
        if (r.escaped) return;
        if (!DRUKOWAC(ui_)) return;
        // The whole part of the two-digit number and the printer name go to COPY_TXT, and the copy
        // is then printed.
        if (copyFailed(COPY_TXT(fs::resolve(file_), fs::resolve(copyTarget()), static_cast<int>(n.wholePart()),
                                ui_.vars.M_DRUKARKA)))
            return;
        FILETOPRINTER(ui_, copyTarget());
    }

    void copy(int k) {
        FormResult r;
        if (k == key::AltW) {
            // Alt+W takes the name from the shown file without asking, and sets Enter so that an
            // empty name gets the "nie podano pliku" message.
            copyName_ = fitText(editCopyName(file_), 50);  // no question
            r.lastKey = key::Enter;
        } else {
            r = askOnBottomRow(scr_, [&](Form& f) {
                f.sayGet(24, 0, k == key::AltT ? "Skopiowac do pliku TXT:" : "Kopiowac do pliku DBF:", copyName_,
                         "@!");
            });
        }
        // copyName_ is a member, so the last name typed is offered again on the next Alt+T or
        // Alt+B.
        const std::string name = rtrim(copyName_);
        if (name.empty()) {
            OKNO_(scr_, r.lastKey == key::Enter ? "Nie kopiuje (nie podano pliku)" : "Nie kopiuje (brak Enter)");
            return;
        }
        if (k == key::AltB) {
            // An unset hook is treated like NotFound and shows "Brak bazy".
            Status s = ui_.hooks.copyTable ? ui_.hooks.copyTable(name) : Status::NotFound("no table");
            if (s.ok()) {
                OKNO_(scr_, "Skopiowano do " + name);
            } else if (s.code() == Code::NotFound) {
                OKNO_(scr_, "Brak bazy", "...");
            } else {
                ALERT(scr_, "Nie skopiowano do " + name + ";;" + s.message());
            }
            return;
        }
        // An error from making the directory is ignored, because the copy below fails and reports
        // it.
        ignore(fs::makeDir("TXT"), "the copy reports it");
        const std::string target = txtCopyTarget(name);
        // The old target is removed first so that the copy replaces it.
        ignore(fs::remove(target), "the copy replaces it");

        Status s = KOP_TXT(fs::resolve(file_), fs::resolve(target));
        if (!s.ok()) {
            ALERT(scr_, "Nie skopiowano do " + target + ";;" + s.message());
            invalidate();
            return;
        }
        if (k == key::AltW) {
            // Alt+W opens the copy in the editor; Alt+T only confirms it.
            MEDIT(ui_, target);
            invalidate();
        } else {
            OKNO_(scr_, "Skopiowano do " + target, 10);
        }
    }

    PrintUi& ui_;
    Screen& scr_;
    Keyboard& kb_;
    std::string file_;   // PLIK_TEKSTOWY
    Pager pager_;
    // The first shown column, counted from 1.
    int WYROWN = 1;
    bool drawn_ = false;
    // Starts at 0 and, with drawn_ false, forces the first draw.
    int L_WYROWN = 0;
    std::uint64_t L_TEX1_1 = 0;
    // 50 blanks, which is the width of the name field.
    std::string copyName_ = std::string(50, ' ');
};

}  // namespace

std::string editCopyName(std::string_view file) {
    // Both kinds of slash end the directory part; for example, "a/b.c.prn" gives "b.c".
    std::size_t slash = file.find_last_of("\\/");
    std::string_view base = slash == std::string_view::npos ? file : file.substr(slash + 1);
    const std::size_t dot = base.rfind('.');
    // A dot at position 0 is kept, so ".profile" stays ".profile".
    if (dot != std::string_view::npos && dot > 0) base = base.substr(0, dot);
    return std::string(base);
}

std::string txtCopyTarget(std::string_view name) {
    const std::string up = upperAscii(name);
    std::string target = "TXT\\" + std::string(name);
    // The test looks for ".TXT" anywhere in the name, in any case. "raport.txt" gives
    // "TXT\raport.txt", and "raport" gives "TXT\raport.TXT".
    if (up.find(".TXT") == std::string::npos) target += ".TXT";
    return target;
}

bool pdfEnabled(PrintUi& ui) {
    if (ui.hooks.pdfEnabled) return ui.hooks.pdfEnabled();
    return pdfExportEnabled();
}

int READTEXT(PrintUi& ui, const std::string& file) {
    Viewer v(ui, file);
    return v.run();
}

bool VIEW_DRUK(PrintUi& ui, const StatementTable& table, std::string_view proc, const std::string& file,
               StatementArgs args) {
    Screen& scr = ui.scr;
    // The saved region is put back after the viewer closes, which also covers the wait message.
    Region saved = scr.save(15, 30, 20, 72);
    if (fs::FILE_X("KOPIA.TXT")) OKNO_(scr, "PRACUJESZ NA KOPII");
    std::string written = file;
    // With an empty proc the given file is shown as it is, without being written.
    if (!proc.empty()) {
        OKNO_(scr, "PROSZE CZEKAC ...", "...");
        scr.flush();  // shown while the statement is written
        // The name that is claimed may differ from `file`. `written` follows it, so the viewer,
        // the existence test and the PDF all use the file actually written.
        written = claimJobFile(file);
        const std::string path = fs::resolve(written);
        const std::size_t slash = path.rfind('/');
        // An error from making the parent directory is ignored; the open below reports the
        // failure.
        if (slash != std::string::npos) fs::makeDir(path.substr(0, slash)).ok();
        JobFileSink sink;
        Status s = sink.open(path);
        if (s.ok()) {
            // When "AAA.111" exists, the procedure's name is written as the first line.
            if (fs::FILE_X("AAA.111")) sink.sameLine(std::string(proc) + "\r\n");
            if (const StatementProc* p = table.find(proc)) {
                (*p)(sink, args);
            } else {
                // An unknown procedure is reported, but the file is still closed.
                s = Status::NotFound("Brak procedury " + std::string(proc));
            }
            Status c = sink.close();
            // An error from writing takes precedence over an error from closing.
            if (s.ok()) s = c;
        }
        scr.showCursor(true);
        if (!s.ok()) ALERT(scr, "Blad zapisu wydruku;;" + s.message());
    }
    // The file is shown even after a write error, when it exists.
    if (fs::FILE_X(written)) READTEXT(ui, written);
    else OKNO_(scr, "Brak pliku " + written);
    scr.setColor("");
    scr.showCursor(false);
    scr.restore(saved);

    const std::string flag = pdfFlagFile(ui.vars.STACJA);
    // The flag is consumed only when export is enabled and the written file exists; otherwise it
    // stays for a later run.
    if (pdfEnabled(ui) && fs::FILE_X(written) && fs::FILE_X(flag)) {
        ignore(fs::remove(flag), "a request file");

        // The flag is already removed when the hook is unset, so no PDF is made then.
        if (ui.hooks.pdfExport) {
            const std::string old = ui.vars.PLIK;
            // PLIK points at the written file during the export and is then put back.
            ui.vars.PLIK = written;
            ui.hooks.pdfExport(written);
            ui.vars.PLIK = old;
        }
    }
    return true;
}

}  // namespace st

/*
 * Turns a print file into a PDF after asking for its name, and serves the Alt+P request that asks
 * for one. PDF_MORWA saves the screen and the colours, asks for the name, calls TWORZ_PDF with
 * `PLIK` pointing at the file, and then puts `PLIK` and the screen back. makeRequestedPdf consumes
 * the station's flag file and then runs PDF_MORWA.
 */
#include "print/ui/pdf_morwa.h"

#include "context/app.h"
#include "context/state.h"
#include "base/ui.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "print/pdf_export.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "text/strfun.h"

namespace st {

namespace {

// The name question; the typed name in the file system's UTF-8, or "" for
// the default.
std::string askPdfName(Screen& scr) {
    scr.clear();
    scr.setColor("R+/N");
    scr.box(9, 8, 11, 70, BoxStyle::Double);
    // The field is 30 blanks wide, which sets how long a name can be typed.
    std::string name(30, ' ');
    Form f(scr);
    f.sayGet(10, 10, "nazwa pliku PDF:", name);
    const bool shown = scr.cursorShown();
    scr.showCursor(true);
    FormResult r = f.read();
    scr.showCursor(shown);
    // Esc gives an empty name, and the caller then uses the default name.
    if (r.escaped) return {};
    return pdfFileName(scr.codePage().toUtf8(name));
}

}  // namespace

std::string PDF_MORWA(App& app, const std::string& file) {
    // 1.
    if (!fs::FILE_X(file) || fs::find(file).empty()) return {};

    // 2. Cursor, colour and screen come back at the end; PLIK is the file
    //    meanwhile.
    ProgramState& s = app.state;
    const std::string savedPlik = s.PLIK;
    s.PLIK = file;
    std::string name;
    std::optional<ColorGuard> colours;
    Region screen;
    // Without a screen no question is asked and the default name is used.
    if (app.screen) {
        colours.emplace(*app.screen);
        colours->alsoVisibility();
        screen = app.screen->saveAll();
        // 3.
        name = askPdfName(*app.screen);
    }
    if (name.empty()) name = pdfDefaultName(file);

    // 4.
    std::string path;
    Status st = TWORZ_PDF(app.ui, PdfExport{file, name, s.M_DRUKARKA, s.STACJA, clock::now()}, &path);
    if (!st.ok()) {
        app.ui.alert("Nie utworzono pliku PDF;;" + st.message());
        // The path is cleared so that the caller sees that no PDF was made.
        path.clear();
    }
    s.PLIK = savedPlik;
    if (app.screen) app.screen->restore(screen);
    return path;
}

bool pdfExportEnabled() {
    if (fs::FILE_X("PDF.TXT")) return true;
    for (const char* program : kCompanionPrograms)
        if (fs::FILE_X(program)) return true;
    return false;
}

std::string pdfFlagFile(int station) { return "PDF" + STR2(station) + ".TXT"; }

Status requestPdf(const ProgramState& state) {
    return fs::copy(state.PLIK, fs::resolve(pdfFlagFile(state.STACJA)));
}

std::string makeRequestedPdf(App& app, const std::string& written) {
    const std::string flag = pdfFlagFile(app.state.STACJA);
    if (!pdfExportEnabled() || !fs::FILE_X(written) || !fs::FILE_X(flag)) return {};
    // The flag is deleted before the export; when it cannot be deleted, no PDF is made and the
    // flag stays.
    if (Status st = fs::remove(flag); !st.ok()) return {};
    const std::string savedPlik = app.state.PLIK;
    app.state.PLIK = written;
    std::string pdf = PDF_MORWA(app, written);
    app.state.PLIK = savedPlik;
    return pdf;
}

}  // namespace st

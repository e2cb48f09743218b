/*
 * Shows a framed form asking for the year, the book variant and the purpose, then runs the JPK
 * export with those values. It writes the export's report as a text file beside the XML and opens
 * that report in the print viewer. The form's own screen area is saved and restored around the
 * dialog. The whole screen is saved after the form and put back by a local guard on every return,
 * the failure alerts included. A failed export, or a report that cannot be written, ends with an
 * alert and nothing is shown in the viewer.
 */
#include "app/jpk_dialog.h"

#include <string>

#include "context/app.h"
#include "jpk/export.h"
#include "platform/clock.h"
#include "platform/mail.h"
#include "platform/outfile.h"
#include "platform/spooler.h"
#include "print/statements.h"
#include "print/target.h"
#include "print/ui/print_wiring.h"
#include "print/ui/viewer.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/window.h"
#include "text/codepage.h"

namespace st {

namespace {

// Frame corners: rows 8 to 17 and columns 20 to 59, so the fields and notes below are placed at
// offsets from these corners.
constexpr int kTop = 8, kLeft = 20, kBottom = 17, kRight = 59;

// The form's values. The caller sets the year before the form is shown; the variant starts at K
// and the purpose at 1.
struct Choice {
    Decimal year;
    std::string variant = "K";  // K full books (JPK_ST_KR), P PKPIR, E EWP
    Decimal purpose = Decimal::fromInt(1);
};

// The form; false on Esc.
bool ask(Screen& scr, Choice& c) {
    ColorGuard colors(scr);
    Region under = scr.save(kTop, kLeft, kBottom, kRight);
    scr.setColor("W+/B,N/W");
    scr.box(kTop, kLeft, kBottom, kRight, BoxStyle::Double, true);
    scr.say(kTop, kLeft + 11, " Eksport JPK_ST ");
    Form f(scr);
    // The year is accepted only from 1990 to 2999, the variant only as K, P or E, and the purpose
    // only as 1 or 2.
    f.sayGet(kTop + 2, kLeft + 3, "Rok                :", c.year, "9999")
        .valid([](Field& fld) { return fld.number() >= Decimal::fromInt(1990) && fld.number() <= Decimal::fromInt(2999); });
    f.sayGet(kTop + 3, kLeft + 3, "Księgi             :", c.variant, "@!")
        .valid([](Field& fld) { return fld.text() == "K" || fld.text() == "P" || fld.text() == "E"; });
    f.sayGet(kTop + 4, kLeft + 3, "Cel złożenia       :", c.purpose, "9")
        .valid([](Field& fld) { return fld.number() == Decimal::fromInt(1) || fld.number() == Decimal::fromInt(2); });
    f.say(kTop + 6, kLeft + 3, "Księgi: K-rachunkowe P-PKPIR E-EWP");
    f.say(kTop + 7, kLeft + 3, "Cel: 1-pierwsze złożenie 2-korekta");
    f.say(kTop + 8, kLeft + 3, "Enter - dalej, Esc - rezygnacja");
    // The result is taken before the restore, so the area under the box is put back on Esc as
    // well.
    const bool escaped = f.read().escaped;
    scr.restore(under);
    return !escaped;
}

// The report beside the file ("....txt"), in the data's code page, for the viewer.
std::string writeReport(const std::string& xmlFile, const std::vector<std::string>& lines, const CodePage& cp) {
    std::string path = xmlFile;
    // The extension is cut only when the name is longer than the extension itself: "a.xml" becomes
    // "a.txt", while "data" becomes "data.txt".
    if (path.size() > 4 && path.compare(path.size() - 4, 4, ".xml") == 0) path.resize(path.size() - 4);
    path += ".txt";
    OutFile out;
    // An empty path is the single failure signal for both a failed open and a failed commit.
    if (!out.open(path).ok()) return {};
    for (const std::string& l : lines) out.write(cp.fromUtf8(l) + "\r\n");
    return out.commit().ok() ? path : std::string();
}

}  // namespace

void JPK_EKSPORT(App& app) {
    if (!app.screen) return;
    Screen& scr = *app.screen;
    Choice c;
    // The file of a year is made after its end: the previous year first.
    c.year = Decimal::fromInt(clock::today().y - 1);
    if (!ask(scr, c)) return;
    // Whatever the export and the viewer draw goes when they end.
    ColorGuard colors(scr);
    Region whole = scr.save(0, 0, 24, 79);
    // The destructor restores the saved screen whichever return is taken below.
    struct Restore {
        Screen& scr;
        Region& r;
        ~Restore() { scr.restore(r); }
    } restore{scr, whole};

    jpk::ExportOptions opt;
    opt.dataDir = app.dataDir.empty() ? "." : app.dataDir;
    // The Decimal holds cents, so a year of 2023 is 202300 cents, and dividing by 100 gives 2023.
    opt.year = static_cast<int>(c.year.cents() / 100);
    // Any text other than P or E maps to the full-books variant.
    opt.variant = c.variant == "P" ? jpk::Variant::Pkpir : c.variant == "E" ? jpk::Variant::Ewp : jpk::Variant::Kr;
    opt.purpose = static_cast<int>(c.purpose.cents() / 100);
    OKNO_(scr, "Eksport JPK ...", "");
    jpk::ExportResult r = jpk::exportJpk(opt);
    if (!r.status.ok()) {
        ALERT(scr, "Plik JPK nie został zapisany;" + r.status.message());
        return;
    }
    // The report is converted into the code page of the same directory the export read.
    const CodePage& cp = CodePage::forDirectory(opt.dataDir);
    const std::string report = writeReport(r.file, r.report, cp);
    if (report.empty()) {
        ALERT(scr, "Plik JPK zapisany: " + r.file + ";Raportu nie udało się zapisać");
        return;
    }
    // The run's viewer: print, PDF (Alt+P) and mail of the report as of any statement.
    CupsSpooler spooler;
    PrinterPlatform printers{spooler};
    SmtpMailSender mailer;
    PrintUi ui = printUiFor(app, printers, mailer);
    // The table is empty and the title blank: the viewer shows the report file at `report`.
    VIEW_DRUK(ui, StatementTable{}, "", report);
}

}  // namespace st

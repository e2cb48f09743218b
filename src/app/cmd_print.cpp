// `st print FILE [--from N] [--to M] [--margin K]` and `st view FILE`: a
// print-job file printed through the configured printer exactly as F5 in the
// viewer prints it, or shown in the viewer, without the menus.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/commands.h"
#include "app/startup.h"
#include "base/ui.h"
#include "context/app.h"
#include "context/state.h"
#include "platform/mail.h"
#include "platform/fs.h"
#include "platform/spooler.h"
#include "platform/terminal.h"
#include "print/channel.h"
#include "print/dispatch.h"
#include "print/statements.h"
#include "print/ui/print_wiring.h"
#include "print/ui/print_dialogs.h"
#include "print/ui/viewer.h"
#include "screen/calculator_view.h"
#include "text/codepage.h"
#include "screen/screen.h"
#include "screen/screen_ui.h"
#include "store/areas.h"
#include "util/config.h"

namespace st {

namespace {

void printUsage() {
    std::fprintf(stderr,
                 "usage: st print FILE [--from N] [--to M] [--margin K]\n"
                 "  prints the print-job file on the printer of vat.ini (PrinterName, PrinterType);\n"
                 "  lines N to M (default: all), K blanks of left margin\n");
}

// The file as the user named it, or as it is on disk in another letter case.
std::string existingFile(const std::string& arg) {
    // The name as given is tried first, since a file that opens for reading needs no search;
    // otherwise fs::find searches, and an empty result means neither found it.
    if (std::FILE* f = std::fopen(arg.c_str(), "rb")) {
        std::fclose(f);
        return arg;
    }
    return fs::find(arg);
}

// Accepts only a whole non-negative decimal with nothing after it: "12x", "-3" and values that
// overflow a long (errno set) are refused, and out is left unchanged.
bool number(const char* s, long& out) {
    char* end = nullptr;
    errno = 0;
    const long v = std::strtol(s, &end, 10);
    if (errno || !end || *end || v < 0) return false;
    out = v;
    return true;
}

}  // namespace

// Returns 0 when printed, 1 when nothing was sent, and 2 for argument errors, including a missing
// file name.
int cmdPrint(int argc, char** argv) {
    std::string file;
    // -1 marks a line bound that was not given; the margin defaults to 0.
    long from = -1, to = -1, margin = 0;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "-h" || a == "--help") {
            printUsage();
            return 0;
        }
        // The option decides which of the three numbers the next argument fills; target stays null
        // for anything else.
        long* target = a == "--from" ? &from : a == "--to" ? &to : a == "--margin" ? &margin : nullptr;
        if (target) {
            if (i + 1 >= argc || !number(argv[i + 1], *target)) {
                std::fprintf(stderr, "st print: %s needs a number\n", a.c_str());
                printUsage();
                return 2;
            }
            ++i;
        } else if (file.empty() && (a.empty() || a[0] != '-')) {
            file = a;
        } else {
            std::fprintf(stderr, "st print: unexpected argument '%s'\n", a.c_str());
            printUsage();
            return 2;
        }
    }
    if (file.empty()) {
        printUsage();
        return 2;
    }
    // A larger margin is lowered to 99 rather than refused.
    if (margin > 99) margin = 99;
    const std::string path = existingFile(file);
    if (path.empty()) {
        std::fprintf(stderr, "st print: nothing sent: Brak pliku %s\n", file.c_str());
        return 1;
    }
    CupsSpooler spooler;
    PrinterPlatform pf{spooler};
    const PrintSettings settings = readPrintSettings();
    // The printer is checked only for files that are not label-printer jobs and only when
    // DRUKUJ.TXT is absent; otherwise the printer named in the settings must resolve and report
    // ready before anything is sent.
    if (!isLabelPrinterFile(path) && !fs::FILE_X("DRUKUJ.TXT")) {
        PrinterTarget t;
        Status s = resolvePrinter(settings.printerName, pf, t);
        if (s.ok()) s = printerReady(t, pf);
        if (!s.ok()) {
            std::fprintf(stderr, "st print: nothing sent: DRUKARKA NIE JEST GOTOWA: %s\n", s.message().c_str());
            return 1;
        }
    }
    // An unset bound is passed as empty text, so --from 5 alone gives printFile "5" and "".
    const std::string fromText = from >= 0 ? std::to_string(from) : std::string();
    const std::string toText = to >= 0 ? std::to_string(to) : std::string();
    PrintOutcome o = printFile(pf, path, fromText, toText, static_cast<int>(margin), settings,
                               CodePage::forDirectory("."));
    if (!o.sent) {
        std::string why = o.message;
        // Each ";;" in the reason becomes ": ", so "A;;B" prints as "A: B".
        for (std::size_t p; (p = why.find(";;")) != std::string::npos;) why.replace(p, 2, ": ");
        std::fprintf(stderr, "st print: nothing sent: %s\n", why.c_str());
        return 1;
    }
    // The page count is shown only when printFile reported more than zero pages.
    if (o.pages > 0)
        std::printf("%s: %d pages, %ld lines to the %s\n", file.c_str(), o.pages, o.lines, o.where.c_str());
    else
        std::printf("%s: %ld lines to the %s\n", file.c_str(), o.lines, o.where.c_str());
    return 0;
}

// Returns 0 after the viewer closes or for help, 2 for a wrong argument count, and 1 when the file
// is missing or the terminal cannot be opened.
int cmdView(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::fprintf(stderr, "usage: st view FILE\n  shows a print-job file in the viewer (F5 prints it, Esc leaves)\n");
        return argc == 2 ? 0 : 2;
    }
    const std::string path = existingFile(argv[1]);
    if (path.empty()) {
        std::fprintf(stderr, "st view: Brak pliku %s\n", argv[1]);
        return 1;
    }
    const CodePage& cp = CodePage::forDirectory(".");
    PosixTerminal term(cp.glyphs(), [&cp](char32_t c) { return cp.fromUnicode(c); });
    if (Status s = term.open(); !s.ok()) {
        std::fprintf(stderr, "%s\n", s.message().c_str());
        return 1;
    }
    // Installed after the terminal is opened so that an unknown setting name restores the terminal
    // first; std::_Exit(3) then ends the process without running destructors.
    setConfigFatalHandler([&](std::string_view name) {
        term.close();
        std::fprintf(stderr, "st: unknown setting name '%.*s'\n", int(name.size()), name.data());
        std::_Exit(3);
    });
    Screen scr(term, cp);
    ProgramState state;
    // Station 1 when FIRMA.DBF exists, 11 otherwise, with no lock-file claim, and the job file is
    // named after that station.
    state.STACJA = fs::FILE_X("FIRMA.DBF") ? 1 : 11;
    state.PLIK = jobFileName(state.STACJA);
    // A failure to create rob is passed to ignore and does not stop the viewer.
    ignore(fs::makeDir("rob"), "the print tells");

    WorkAreas areas;
    ScreenUi say(scr);
    // No keyboard is given to this App.
    App app{state, areas, say, &scr, nullptr, "."};
    (void)readCompanyRecord(app);  // the mail server for Alt+E; none: no mail
    CupsSpooler spooler;
    PrinterPlatform pf{spooler};
    SmtpMailSender sender;
    PrintUi ui = printUiFor(app, pf, sender);
    // The calculator hook runs on this screen with the calculator values kept in the program
    // state.
    ui.hooks.calculator = [&] { KALK(scr, state.LX_KALK, state.M_KALK); };
    // As VIEW_DRUK with no statement: shows the file, then makes the PDF that
    // Alt+P asked for.
    VIEW_DRUK(ui, StatementTable{}, "", path);
    // Runs after the viewer returns: the tables are closed and the screen is reset before the
    // terminal is given back.
    areas.closeAll();
    scr.setColor("");
    scr.clear();
    scr.flush();
    term.close();
    return 0;
}

}  // namespace st

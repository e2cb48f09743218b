// `st mail FILE`: sends a print-job file as a PDF by e-mail, with the same
// questions as Alt+E in the viewer (address and text, then the PDF's name),
// to the mail server named in the company record.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "context/app.h"
#include "app/commands.h"
#include "app/startup.h"
#include "context/state.h"
#include "base/ui.h"
#include "platform/fs.h"
#include "platform/mail.h"
#include "platform/terminal.h"
#include "print/ui/mail_dialog.h"
#include "text/codepage.h"
#include "screen/screen.h"
#include "screen/screen_ui.h"
#include "text/strfun.h"
#include "store/areas.h"

namespace st {

namespace {

// Prints to standard error, so the help text stays off standard output even when help was asked
// for.
void usage() {
    std::fprintf(stderr,
                 "usage: st mail FILE\n"
                 "  asks for an address and a text and sends FILE as a PDF by e-mail through\n"
                 "  the mail server of the company record (field SMTP of FIRMA.DBF); needs\n"
                 "  the marker file E_POCZTA.TXT, as Alt+E in the viewer does\n");
}

}  // namespace

// Takes exactly one argument: with any other count it prints the usage and returns 1, while a lone
// -h or --help returns 0.
int cmdMail(int argc, char** argv) {
    if (argc != 2 || std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0) {
        usage();
        return argc == 2 ? 0 : 1;
    }
    const std::string file = argv[1];
    // fs::find gives an empty text when no file matches, so a missing file is refused before any
    // table or the terminal is opened.
    if (fs::find(file).empty()) {
        std::fprintf(stderr, "st mail: %s: no such file\n", file.c_str());
        return 1;
    }

    // The company record first (quietly, one attempt): without a mail server
    // there is nothing to ask.
    WorkAreas areas;
    ProgramState state;
    std::error_code ec;
    const std::string here = std::filesystem::current_path(ec).string();
    QuietUi quiet;
    // The first App has no screen or keyboard and a QuietUi, so reading the company record reports
    // nothing while the terminal is still closed.
    App batch{state, areas, quiet, nullptr, nullptr, here};
    const bool company = readCompanyRecord(batch);
    // Every early return after the company record was read closes the work areas first.
    if (!mailAvailable(state)) {
        areas.closeAll();
        std::fprintf(stderr, "st mail: no mail server: the company record (field SMTP of FIRMA.DBF) names none\n");
        return 1;
    }

    const CodePage& cp = CodePage::forDirectory(".");
    // The terminal draws with the glyphs of the directory's code page and turns each Unicode
    // character back into that code page.
    PosixTerminal term(cp.glyphs(), [&cp](char32_t c) { return cp.fromUnicode(c); });
    if (Status st = term.open(); !st.ok()) {
        areas.closeAll();
        std::fprintf(stderr, "%s\n", st.message().c_str());
        return 1;
    }
    Screen scr(term, cp);
    ScreenUi ui(scr);
    // Shares state and areas with the batch App, so the mail server read from the company record
    // is what the mail questions use.
    App app{state, areas, ui, &scr, &scr.keyboard(), here};
    // Station 1 when the company record was read, 11 otherwise; when ROB exists, the lock file may
    // yield another number, and PLIK is named after the resulting station.
    state.STACJA = company ? 1 : 11;
    StationClaim claim;
    if (!fs::find("ROB").empty()) state.STACJA = claim.claim(stationLockFile("."), state.STACJA);
    state.PLIK = "rob\\wydruk" + STR2(state.STACJA) + ".prn";

    SmtpMailSender sender;
    MailOutcome outcome = mailPrintFile(app, file, sender);
    // The screen is reset and the tables closed before the terminal is given back, on every
    // outcome.
    scr.setColor("");
    scr.clear();
    scr.flush();
    areas.closeAll();
    term.close();
    // Only Sent returns 0; each other outcome explains itself on standard error and falls through
    // to status 1.
    switch (outcome) {
        case MailOutcome::Sent: return 0;
        case MailOutcome::Cancelled: std::fprintf(stderr, "st mail: cancelled, nothing sent\n"); break;
        case MailOutcome::NotSent:
            std::fprintf(stderr, "st mail: nothing sent (an address with \"@\" and the file E_POCZTA.TXT are needed)\n");
            break;
        case MailOutcome::Failed: std::fprintf(stderr, "st mail: the message was not sent\n"); break;
    }
    return 1;
}

}  // namespace st

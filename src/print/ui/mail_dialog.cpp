/*
 * Handles mailing a print file as a PDF. Mail is offered when an SMTP server is configured. The
 * user edits an address, preset from the customer table, and a short text on row 24. The address
 * is checked, the file is turned into a PDF, and the PDF is sent through the given sender with a
 * standing note on screen. Each outcome is returned: Cancelled, NotSent, Failed or Sent.
 */
#include "print/ui/mail_dialog.h"

#include <pwd.h>
#include <unistd.h>

#include "context/app.h"
#include "context/state.h"
#include "base/text.h"
#include "base/ui.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "print/ui/pdf_morwa.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "store/areas.h"
#include "store/table.h"
#include "util/config.h"

namespace st {

namespace {

// The address preset from the customer table in area 3.
std::string presetAddress(App& app) {
    std::string addr(40, ' ');
    Table* t = app.areas.at(3);
    // The preset comes only from area 3 with alias ZO, a field E_MAIL and a current record.
    // Otherwise the field starts as 40 blanks.
    if (!t || app.areas.alias(3) != "ZO" || !t->hasField("E_MAIL") || t->eof()) return addr;
    std::string v = t->str("E_MAIL");
    v.resize(40, ' ');
    return v;
}

std::string pdfName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool mailAvailable(const ProgramState& state) { return !trim(state.M_SMTP).empty(); }

std::string mailSenderAddress() {
    std::string from = trim(GETCFGVALUE("MAIL_FROM").text);
    if (!from.empty()) return from;
    std::string user;
    // Without a configured sender, the address is user@host. It falls back to "st" when the user
    // is unknown and to "localhost" when the host name cannot be read.
    if (const passwd* pw = ::getpwuid(::geteuid())) user = pw->pw_name;
    if (user.empty()) user = "st";
    char host[256] = {0};
    // Reading at most 255 bytes into a zeroed buffer of 256 keeps a terminating zero.
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) std::snprintf(host, sizeof host, "localhost");
    return user + "@" + host;
}

MailOutcome mailPrintFile(App& app, const std::string& file, MailSender& sender) {
    if (!app.screen) return MailOutcome::Cancelled;
    Screen& scr = *app.screen;

    // The question on row 24; rows 23 and 24 come back afterwards.
    std::string address = presetAddress(app);
    std::string text = "Pozdrawiam";
    // The text is padded to 50 characters so the input field has room to type after the greeting.
    text.resize(50, ' ');
    FormResult r;
    {
        ColorGuard colours(scr);
        colours.alsoVisibility();
        Region rows = scr.save(23, 0, 24, 79);
        scr.clear(24, 0, 24, 79);
        scr.showCursor(true);
        Form f(scr);
        f.sayGet(24, 0, "e_mail:", address, "@S30");
        f.sayGet(24, 40, "tekst:", text, "@S33");  // 43 columns do not fit beside it
        r = f.read();
        scr.restore(rows);
    }
    if (r.escaped) return MailOutcome::Cancelled;

    const std::string typed = trim(address);
    // A blank address, one without "@", or a missing E_POCZTA.TXT ends the dialog as NotSent, with
    // no message and no PDF made.
    if (typed.empty() || typed.find('@') == std::string::npos || !fs::FILE_X("E_POCZTA.TXT"))
        return MailOutcome::NotSent;
    MailMessage msg;
    if (Status st = parseRecipients(typed, &msg.to); !st.ok()) {
        app.ui.alert("Nie wyslano poczty;;" + scr.codePage().toUtf8(st.message()));
        return MailOutcome::Failed;
    }

    const std::string pdf = PDF_MORWA(app, file);
    if (pdf.empty()) return MailOutcome::Failed;

    msg.from = mailSenderAddress();
    msg.subject = "Dowod ...";
    msg.body = scr.codePage().toUtf8(trim(text));
    msg.attachmentPath = pdf;
    msg.attachmentName = pdfName(pdf);
    msg.date = clock::now();
    // The saved block is restored right after sending, whether the send succeeded or failed.
    const int note = app.ui.saveBlock(15, 30, 20, 72);
    app.ui.standing("Wysylam poczte do " + typed);
    Status st = sender.send(app.state.M_SMTP, msg);
    app.ui.restoreBlock(note);
    if (!st.ok()) {
        app.ui.alert("Nie wyslano poczty do " + typed + ";;" + st.message());
        return MailOutcome::Failed;
    }
    app.ui.brief("Wyslano do " + typed);
    return MailOutcome::Sent;
}

}  // namespace st

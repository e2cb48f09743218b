#include "print/ui/pdf_morwa.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdio>

#include "base/text.h"
#include "platform/clock.h"
#include "platform/fs.h"
#include "print/pdf_export.h"
#include "screen/form.h"
#include "screen/screen.h"
#include "screen/screen_ui.h"
#include "store/areas.h"
#include "store/table.h"
#include "text/codepage.h"
#include "text/strfun.h"
#include "util/config.h"

namespace st {

namespace {

// The name question; the typed name in the file system's UTF-8, or "" for
// the default.
std::string askPdfName(Screen& scr, const CodePage& cp) {
    scr.clear();
    scr.setColor("R+/N");
    scr.box(9, 8, 11, 70, BoxStyle::Double);
    std::string name(30, ' ');
    Form f(scr);
    f.sayGet(10, 10, "nazwa pliku PDF:", name);
    scr.showCursor(true);
    FormResult r = f.read();
    if (r.escaped) return {};
    return pdfFileName(cp.toUtf8(name));
}

std::string baseName(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string PDF_MORWA(PrintUi& ui, const std::string& file) {
    // 1.
    if (fs::find(file).empty()) return {};

    // 2. Cursor, colour and screen come back at the end; PLIK is the file
    //    meanwhile.
    Screen& scr = ui.scr;
    const std::string savedPlik = ui.vars.PLIK;
    ui.vars.PLIK = file;
    ColorGuard colours(scr);
    colours.alsoVisibility();
    const Region screen = scr.saveAll();

    // 3.
    std::string name = askPdfName(scr, ui.cp);
    if (name.empty()) name = pdfDefaultName(file);

    // 4.
    ScreenUi say(scr);
    std::string path;
    Status st = TWORZ_PDF(say, PdfExport{file, name, ui.vars.M_DRUKARKA, ui.vars.STACJA, clock::now()}, &path);
    if (!st.ok()) {
        say.alert("Nie utworzono pliku PDF;;" + st.message());
        path.clear();
    }
    ui.vars.PLIK = savedPlik;
    scr.restore(screen);
    return path;
}

bool pdfExportEnabled() {
    if (fs::FILE_X("PDF.TXT")) return true;
    for (const char* program : kCompanionPrograms)
        if (fs::FILE_X(program)) return true;
    return false;
}

std::string pdfFlagFile(int station) { return "PDF" + STR2(station) + ".TXT"; }

std::string mailPreset(const WorkAreas& areas) {
    Table* t = areas.at(3);
    if (!t || areas.alias(3) != "ZO" || !t->hasField("E_MAIL") || t->eof()) return {};
    return t->str("E_MAIL");
}

std::string mailSenderAddress() {
    std::string from = trim(GETCFGVALUE("MAIL_FROM").text);
    if (!from.empty()) return from;
    std::string user;
    if (const passwd* pw = ::getpwuid(::geteuid())) user = pw->pw_name;
    if (user.empty()) user = "st";
    char host[256] = {0};
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0]) std::snprintf(host, sizeof host, "localhost");
    return user + "@" + host;
}

MailOutcome mailPrintFile(PrintUi& ui, const std::string& address, const std::string& text,
                          const std::string& file, MailSender& sender) {
    ScreenUi say(ui.scr);
    const std::string typed = trim(address);
    if (typed.find('@') == std::string::npos) return MailOutcome::NotSent;
    MailMessage msg;
    if (Status st = parseRecipients(typed, &msg.to); !st.ok()) {
        say.alert("Nie wyslano poczty;;" + ui.cp.toUtf8(st.message()));
        return MailOutcome::Failed;
    }

    const std::string pdf = PDF_MORWA(ui, file);
    if (pdf.empty()) return MailOutcome::Failed;

    msg.from = mailSenderAddress();
    msg.subject = "Dowod ...";
    msg.body = ui.cp.toUtf8(trim(text));
    msg.attachmentPath = pdf;
    msg.attachmentName = baseName(pdf);
    msg.date = clock::now();
    const int note = say.saveBlock(15, 30, 20, 72);
    say.standing("Wysylam poczte do " + typed);
    Status st = sender.send(ui.vars.M_SMTP, msg);
    say.restoreBlock(note);
    if (!st.ok()) {
        say.alert("Nie wyslano poczty do " + typed + ";;" + st.message());
        return MailOutcome::Failed;
    }
    say.brief("Wyslano do " + typed);
    return MailOutcome::Sent;
}

void connectPdfAndMail(PrintUi& ui, const WorkAreas* areas, MailSender& sender) {
    PrintUi* u = &ui;
    MailSender* s = &sender;
    ui.hooks.pdfEnabled = [] { return pdfExportEnabled(); };
    ui.hooks.pdfExport = [u](const std::string& file) { return PDF_MORWA(*u, file); };
    ui.hooks.mailAvailable = [u] { return !trim(u->vars.M_SMTP).empty(); };
    ui.hooks.mail = [u, s](const std::string& address, const std::string& text, const std::string& file) {
        mailPrintFile(*u, address, text, file, *s);
    };
    if (areas) ui.hooks.mailPreset = [areas] { return mailPreset(*areas); };
}

}  // namespace st

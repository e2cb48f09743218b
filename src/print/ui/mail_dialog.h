// Sending the shown print file by e-mail (Alt+E in the viewer).
//
// The key works when the company record names a mail server (`M_SMTP`).
// Row 24 asks "e_mail:" (40 characters in a 30-column window; preset from
// the field E_MAIL of the table in work area 3 when that table's alias is
// "ZO", it has the field and is not at its end) and at column 40 "tekst:"
// (50 characters, preset "Pozdrawiam"); the two rows under the question are
// put back afterwards.  Esc sends nothing.  When the address is not empty,
// contains "@" and the marker file "E_POCZTA.TXT" exists, the file is made
// into a PDF (PDF_MORWA, with its name question) and sent to the server
// `M_SMTP` by the program itself: to the typed address (several may be
// separated by commas), subject "Dowod ...", the typed text as the body,
// the PDF attached.  The sender is the setting MAIL_FROM of the
// configuration file, or the user's login name at this computer.  A failed
// send (server unreachable, address refused) is reported in an alert; an
// address without "@" or a missing "E_POCZTA.TXT" sends nothing silently.
// The viewer closes afterwards in every case.
#pragma once
#include <string>

#include "platform/mail.h"

namespace st {

struct App;
struct ProgramState;

bool mailAvailable(const ProgramState& state);

enum class MailOutcome { Cancelled, NotSent, Failed, Sent };

MailOutcome mailPrintFile(App& app, const std::string& file, MailSender& sender);

// The sender's address: MAIL_FROM, else login@host.
std::string mailSenderAddress();

}  // namespace st

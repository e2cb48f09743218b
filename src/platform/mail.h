// Sending a message with one attachment by SMTP (libcurl's SMTP and MIME).
//
// No shell and no external mailer take part: the addresses go to the server
// as SMTP envelope commands and as headers the program builds itself, and
// only after they have been checked (validMailAddress), so nothing typed can
// add a header, a recipient or a command.  The server is the company
// record's mail server: "host", "host:port", or an "smtp://" or "smtps://"
// URL of a host and port; STARTTLS is used when the server offers it.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "platform/clock.h"

namespace st {

struct MailMessage {
    std::string from;              // the sender's address
    std::vector<std::string> to;   // recipients' addresses
    std::string subject;           // printable ASCII
    std::string body;              // UTF-8 text
    std::string attachmentPath;    // the file attached ("" = none)
    std::string attachmentName;    // its name for the recipient
    std::string attachmentType = "application/pdf";
    clock::LocalTime date;
};

class MailSender {
public:
    virtual ~MailSender() = default;
    // Ok once the server has accepted the message for every recipient.
    virtual Status send(const std::string& server, const MailMessage& message) = 0;
};

class SmtpMailSender : public MailSender {
public:
    Status send(const std::string& server, const MailMessage& message) override;
    int connectTimeoutSeconds = 15;
    int totalTimeoutSeconds = 120;
};

// An address of the form local@domain in printable ASCII, without blanks,
// angle brackets, commas, quotes or other characters that mean something
// in a header or an SMTP command.
bool validMailAddress(std::string_view address);
// A typed list of addresses separated by commas or semicolons (blanks
// around them ignored).  Invalid when one of them is not an address.
Status parseRecipients(std::string_view typed, std::vector<std::string>* out);
// The server as a URL for the SMTP transfer; Invalid for anything that is
// not a host name or address with an optional port.
Status smtpUrl(std::string_view server, std::string* url);
// The value of a Date header: "Fri, 13 Mar 2026 12:30:05 +0100".
std::string mailDate(const clock::LocalTime& t);

}  // namespace st

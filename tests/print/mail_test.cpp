// Sending by SMTP through libcurl, to a real local server started by the test.
#include "platform/mail.h"

#include <gtest/gtest.h>

#include "common/tables.h"
#include "pdf_check.h"
#include "smtp_server.h"

namespace st {
namespace {

using pdftest::readFile;

// validMailAddress must accept plain local@domain forms with dots, hyphens, plus signs or a
// single-label domain, and refuse spaces, CR or LF, angle brackets, quotes, commas, a doubled or
// missing part, a leading or trailing dot in the domain, an underscore in it, or a byte outside
// ASCII.
TEST(MailAddress, WhatCountsAsAnAddress) {
    for (const char* good : {"jan@firma.pl", "a.b-c+d@sub.example.com", "x@localhost"})
        EXPECT_TRUE(validMailAddress(good)) << good;
    for (const char* bad : {"", "@firma.pl", "jan@", "jan", "jan@@firma.pl", "jan kowalski@firma.pl",
                            "jan@firma.pl\r\nBcc: x@y.pl", "jan@firma.pl\n", "<jan@firma.pl>", "a,b@c.pl",
                            "jan@fir ma.pl", "jan@firma.pl>", "\"jan\"@firma.pl", "jan@.pl", "jan@firma.pl.",
                            "j\xa5n@firma.pl", "jan@firma_pl"})
        EXPECT_FALSE(validMailAddress(bad)) << testing::PrintToString(bad);
}

TEST(MailAddress, TypedListsAndServers) {
    std::vector<std::string> to;
    // Recipients may be separated by commas or semicolons with spaces around them; the empty piece
    // left by a trailing separator is dropped.
    ASSERT_TRUE(parseRecipients("  jan@firma.pl , ewa@biuro.pl;  ", &to).ok());
    EXPECT_EQ(to, (std::vector<std::string>{"jan@firma.pl", "ewa@biuro.pl"}));
    // One bad address refuses the whole list, and a list of only spaces is an error too.
    EXPECT_FALSE(parseRecipients("jan@firma.pl, zly adres@x.pl", &to).ok());
    EXPECT_FALSE(parseRecipients("   ", &to).ok());

    const struct {
        const char* in;
        const char* url;  // nullptr = refused
    } servers[] = {
        {"poczta.firma.pl", "smtp://poczta.firma.pl"},
        {" 127.0.0.1:2525 ", "smtp://127.0.0.1:2525"},
        {"smtps://poczta.firma.pl:465", "smtps://poczta.firma.pl:465"},
        {"smtp://poczta.firma.pl/", "smtp://poczta.firma.pl"},
        {"poczta.firma.pl:0", nullptr},
        {"poczta.firma.pl:99999", nullptr},
        {"http://poczta.firma.pl", nullptr},
        {"poczta firma", nullptr},
        {"poczta.pl/../x", nullptr},
        {"poczta.pl\r\nHELO x", nullptr},
        {"", nullptr},
    };
    for (const auto& s : servers) {
        std::string url;
        Status st = smtpUrl(s.in, &url);
        if (s.url) {
            EXPECT_TRUE(st.ok()) << s.in;
            EXPECT_EQ(url, s.url);
        } else {
            EXPECT_FALSE(st.ok()) << testing::PrintToString(s.in);
        }
    }
    // mailDate writes the mail header form with the weekday; the last field is the UTC offset in
    // minutes, so 60 gives +0100 and -300 gives -0500.
    EXPECT_EQ(mailDate({Date::of(2026, 3, 13), 12, 30, 5, 60}), "Fri, 13 Mar 2026 12:30:05 +0100");
    EXPECT_EQ(mailDate({Date::of(2024, 2, 29), 0, 0, 0, -300}), "Thu, 29 Feb 2024 00:00:00 -0500");
}

// Each test starts a fresh local SMTP server and a message with one recipient, a non-ASCII body
// and a small file holding binary bytes and a CR LF, so the attachment must survive the transfer
// unchanged.
class MailSend : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.start(dir.path().string() + "/smtp")) << "the local SMTP server did not start";
        static const char kPdf[] = "%PDF-1.4\n\x00\x01\xff binary \r\n%%EOF\n";
        // sizeof kPdf - 1 keeps the embedded NUL and drops only the terminator; building the
        // string from the bare pointer would stop at the first NUL.
        pdftest::writeFile("doc.pdf", std::string(kPdf, sizeof kPdf - 1));
        msg.from = "ksiegowa@firma.pl";
        msg.to = {"jan@biuro.pl"};
        msg.subject = "Dowod ...";
        msg.body = "Pozdrawiam, Łódź";
        msg.attachmentPath = "doc.pdf";
        msg.attachmentName = "wydruk01.pdf";
        msg.date = {Date::of(2026, 3, 13), 12, 30, 5, 60};
    }
    testkit::TempDataDir dir{"mail"};
    pdftest::SmtpServer server;
    MailMessage msg;
    SmtpMailSender sender;
};

TEST_F(MailSend, TheServerReceivesRecipientSubjectBodyAndTheFile) {
    msg.to = {"jan@biuro.pl", "ewa@biuro.pl"};
    Status st = sender.send(server.address(), msg);
    ASSERT_TRUE(st.ok()) << st.message();
    // Every header, the envelope and the decoded parts are read back as the server stored the
    // first message.
    EXPECT_EQ(server.message(1, "envelope"), "ksiegowa@firma.pl\njan@biuro.pl\newa@biuro.pl\n");
    EXPECT_EQ(server.message(1, "to"), "jan@biuro.pl, ewa@biuro.pl");
    EXPECT_EQ(server.message(1, "from"), "ksiegowa@firma.pl");
    EXPECT_EQ(server.message(1, "subject"), "Dowod ...");
    EXPECT_EQ(server.message(1, "date"), "Fri, 13 Mar 2026 12:30:05 +0100");
    EXPECT_EQ(server.message(1, "body.txt"), "Pozdrawiam, Łódź");
    EXPECT_EQ(server.message(1, "attachment_name"), "wydruk01.pdf");
    EXPECT_EQ(server.message(1, "attachment"), readFile("doc.pdf"));
}

// The test server refuses this address with a 550 reply; send must fail with that reply in its
// message, and nothing may be stored.
TEST_F(MailSend, ARefusedRecipientIsAnError) {
    msg.to = {"odmowa@biuro.pl"};
    Status st = sender.send(server.address(), msg);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find("550"), std::string::npos) << st.message();
    EXPECT_EQ(server.messages(), 0);
}

// closedPort gives a port where nothing listens; the short connect timeout keeps the test fast,
// and the error must name the host.
TEST_F(MailSend, AnUnreachableServerIsAnError) {
    sender.connectTimeoutSeconds = 5;
    Status st = sender.send("127.0.0.1:" + std::to_string(pdftest::closedPort()), msg);
    ASSERT_FALSE(st.ok());
    EXPECT_NE(st.message().find("127.0.0.1"), std::string::npos) << st.message();
}

// A line break in an address, the sender or the subject must be refused with Invalid before
// anything is sent, since it would add headers or SMTP commands.
TEST_F(MailSend, NothingTypedReachesTheHeadersUnchecked) {
    msg.to = {"jan@biuro.pl\r\nBcc: szpieg@obcy.pl"};
    EXPECT_EQ(sender.send(server.address(), msg).code(), Code::Invalid);
    msg.to = {"jan@biuro.pl"};
    msg.from = "a@b.pl>\r\nRCPT TO:<szpieg@obcy.pl";
    EXPECT_EQ(sender.send(server.address(), msg).code(), Code::Invalid);
    msg.from = "ksiegowa@firma.pl";
    msg.subject = "Dowod\r\nBcc: szpieg@obcy.pl";
    EXPECT_EQ(sender.send(server.address(), msg).code(), Code::Invalid);
    // A body with line breaks stays the body.
    msg.subject = "Dowod ...";
    // A lone dot line must not end the message early, and the text that looks like a header must
    // arrive inside the body without adding a recipient to the envelope.
    msg.body = "Linia 1\r\nBcc: szpieg@obcy.pl\r\n.\r\nLinia 3";
    ASSERT_TRUE(sender.send(server.address(), msg).ok());
    EXPECT_EQ(server.message(1, "envelope"), "ksiegowa@firma.pl\njan@biuro.pl\n");
    EXPECT_NE(server.message(1, "body.txt").find("Bcc: szpieg@obcy.pl"), std::string::npos);
    EXPECT_EQ(server.messages(), 1);
}

}  // namespace
}  // namespace st

/*
 * Checks the server, every address and the subject before anything reaches libcurl, then builds
 * one SMTP transfer: envelope sender and recipients, Date, From, To and Subject headers, and a
 * MIME body of a quoted-printable text part plus an optional base64 file part.
 * SmtpMailSender::send does all checks first and only then creates the curl objects, which
 * CurlHandles frees on every return after that point. libcurl's global set-up runs once per
 * process. A failed transfer comes back as Io naming the URL, with libcurl's own error text.
 */
#include "platform/mail.h"

#include <curl/curl.h>

#include <cstdio>
#include <cstring>
#include <mutex>

namespace st {

namespace {

// No colon, underscore or bracket is accepted, so bracketed IPv6 literals and anything with a path
// fail validHost.
bool hostChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.';
}

bool validHost(std::string_view h) {
    if (h.empty() || h.size() > 253 || h.front() == '.' || h.front() == '-') return false;
    for (char c : h)
        if (!hostChar(c)) return false;
    return true;
}

// Five digits at most keeps `v` small; "65536" passes the length test and then fails the range,
// and "0" is refused.
bool validPort(std::string_view p) {
    if (p.empty() || p.size() > 5) return false;
    long v = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    return v > 0 && v < 65536;
}

// Only spaces and tabs are trimmed; a line break stays and then fails the later checks.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// A file name for the recipient in printable ASCII.
std::string asciiName(std::string_view name) {
    std::string out;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        // Control bytes, every byte of a multi-byte UTF-8 letter, quotes and backslashes each
        // become '_', so "faktura ł.pdf" turns into "faktura __.pdf" and cannot close the quoted
        // file name.
        out += (u < 32 || u > 126 || c == '"' || c == '\\') ? '_' : c;
    }
    return out.empty() ? std::string("wydruk.pdf") : out;
}

// Owns the curl objects built in send; each pointer is freed only when set, so returning early
// after any step releases exactly what exists.
struct CurlHandles {
    CURL* curl = nullptr;
    curl_mime* mime = nullptr;
    curl_slist* rcpt = nullptr;
    curl_slist* headers = nullptr;
    ~CurlHandles() {
        if (headers) curl_slist_free_all(headers);
        if (rcpt) curl_slist_free_all(rcpt);
        if (mime) curl_mime_free(mime);
        if (curl) curl_easy_cleanup(curl);
    }
};

}  // namespace

bool validMailAddress(std::string_view a) {
    static constexpr std::string_view kSpecial = "<>()[],;:\\\"@ ";
    const auto at = a.find('@');
    // The first '@' splits the address; a second one fails the local-part check because '@' is in
    // kSpecial.
    if (at == std::string_view::npos || at == 0 || at + 1 >= a.size() || a.size() > 254) return false;
    const std::string_view local = a.substr(0, at), domain = a.substr(at + 1);
    for (char c : local) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u <= 32 || u >= 127 || kSpecial.find(c) != std::string_view::npos) return false;
    }
    // A dot at either end of the local part is refused; "a@b" passes, since the domain needs no
    // dot.
    if (local.front() == '.' || local.back() == '.') return false;
    return validHost(domain) && domain.find('.') != 0 && domain.back() != '.';
}

Status parseRecipients(std::string_view typed, std::vector<std::string>* out) {
    out->clear();
    std::size_t pos = 0;
    while (pos <= typed.size()) {
        std::size_t end = typed.find_first_of(",;", pos);
        if (end == std::string_view::npos) end = typed.size();
        const std::string_view one = trim(typed.substr(pos, end - pos));
        if (!one.empty()) {
            // Returns at the first bad piece, leaving `out` holding the addresses accepted before
            // it.
            if (!validMailAddress(one)) return Status::Invalid("niepoprawny adres: " + std::string(one));
            out->emplace_back(one);
        }
        pos = end + 1;
    }
    if (out->empty()) return Status::Invalid("brak adresu");
    return Status::Ok();
}

Status smtpUrl(std::string_view server, std::string* url) {
    std::string_view s = trim(server);
    std::string scheme = "smtp://";
    for (std::string_view prefix : {"smtp://", "smtps://"}) {
        if (s.substr(0, prefix.size()) == prefix) {
            scheme = std::string(prefix);
            s.remove_prefix(prefix.size());
            break;
        }
    }
    if (!s.empty() && s.back() == '/') s.remove_suffix(1);
    std::string_view host = s, port;
    if (auto colon = s.rfind(':'); colon != std::string_view::npos) {
        host = s.substr(0, colon);
        port = s.substr(colon + 1);
        if (!validPort(port)) return Status::Invalid("serwer poczty: zly port w \"" + std::string(server) + "\"");
    }
    if (!validHost(host)) return Status::Invalid("serwer poczty: zla nazwa \"" + std::string(server) + "\"");
    *url = scheme + std::string(host) + (port.empty() ? "" : ":" + std::string(port));
    return Status::Ok();
}

std::string mailDate(const clock::LocalTime& t) {
    static const char* const kDays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                          "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const long serial = t.date.serial();  // 0001-01-01 (a Monday) is day 1
    // Day 1 is a Monday, so (1 + 6) % 7 = 0 picks "Mon".
    const char* day = kDays[(serial + 6) % 7];
    const int off = t.utcOffsetMinutes < 0 ? -t.utcOffsetMinutes : t.utcOffsetMinutes;
    char buf[64];
    // Month 1 maps to index 0 ("Jan") and 12 to 11 ("Dec"); an offset of -90 minutes prints as
    // "-0130".
    std::snprintf(buf, sizeof buf, "%s, %d %s %04d %02d:%02d:%02d %c%02d%02d", day, t.date.d,
                  kMonths[(t.date.m + 11) % 12], t.date.y, t.hour, t.minute, t.second,
                  t.utcOffsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return buf;
}

Status SmtpMailSender::send(const std::string& server, const MailMessage& m) {
    static std::once_flag init;
    std::call_once(init, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

    std::string url;
    if (Status st = smtpUrl(server, &url); !st.ok()) return st;
    if (!validMailAddress(m.from)) return Status::Invalid("niepoprawny adres nadawcy: " + m.from);
    if (m.to.empty()) return Status::Invalid("brak adresu");
    for (const std::string& to : m.to)
        if (!validMailAddress(to)) return Status::Invalid("niepoprawny adres: " + to);
    // With a signed char, bytes above 127 are negative and fail too; refusing CR and LF keeps the
    // subject from adding header lines.
    for (char c : m.subject)
        if (c < 32 || c > 126) return Status::Invalid("niepoprawny temat");

    CurlHandles h;
    h.curl = curl_easy_init();
    if (!h.curl) return Status::Io("libcurl: no handle");
    CURL* c = h.curl;
    char err[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, err);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    // STARTTLS is used when the server offers it; otherwise the message goes unencrypted.
    curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY));
    // Stops libcurl from using signals for its timeouts, which matters in a process with several
    // threads.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, static_cast<long>(connectTimeoutSeconds));
    curl_easy_setopt(c, CURLOPT_TIMEOUT, static_cast<long>(totalTimeoutSeconds));
    const std::string from = "<" + m.from + ">";
    curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str());
    std::string toHeader = "To: ";
    for (std::size_t i = 0; i < m.to.size(); ++i) {
        // curl_slist_append copies the string, so the temporary built here may go away at once.
        h.rcpt = curl_slist_append(h.rcpt, ("<" + m.to[i] + ">").c_str());
        toHeader += (i ? ", " : "") + m.to[i];
    }
    curl_easy_setopt(c, CURLOPT_MAIL_RCPT, h.rcpt);

    for (const std::string& line : {"Date: " + mailDate(m.date), "From: " + m.from, toHeader,
                                    "Subject: " + m.subject})
        h.headers = curl_slist_append(h.headers, line.c_str());
    // For SMTP, libcurl sends this list as the message's own header lines ahead of the MIME parts.
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, h.headers);

    h.mime = curl_mime_init(c);
    curl_mimepart* text = curl_mime_addpart(h.mime);
    curl_mime_data(text, m.body.data(), m.body.size());
    curl_mime_type(text, "text/plain; charset=UTF-8");
    curl_mime_encoder(text, "quoted-printable");
    if (!m.attachmentPath.empty()) {
        curl_mimepart* file = curl_mime_addpart(h.mime);
        if (curl_mime_filedata(file, m.attachmentPath.c_str()) != CURLE_OK)
            return Status::Io(m.attachmentPath + ": cannot be attached");
        const std::string name = asciiName(m.attachmentName);
        curl_mime_filename(file, name.c_str());
        curl_mime_type(file, m.attachmentType.c_str());
        curl_mime_encoder(file, "base64");
    }
    curl_easy_setopt(c, CURLOPT_MIMEPOST, h.mime);

    const CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The error buffer's text is preferred over the generic code text; trailing line breaks
        // are cut so the message stays on one line.
        std::string why = err[0] ? std::string(err) : std::string(curl_easy_strerror(rc));
        while (!why.empty() && (why.back() == '\n' || why.back() == '\r')) why.pop_back();
        return Status::Io(url + ": " + why);
    }
    return Status::Ok();
}

}  // namespace st

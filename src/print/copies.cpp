/*
 * Copies and scans print-job files line by line. Every copy writes each line the reader yields
 * back through a JobFileSink, followed by CR LF. CopyRun pairs the two files, opening the target
 * before the source, and decides which error to report when done. CZYT_TXT_ only reads, and
 * returns the range as two six-column numbers.
 */
#include "print/copies.h"

#include <cstdio>

#include "print/channel.h"
#include "print/jobfile.h"
#include "text/codepage.h"

namespace st {

namespace {

std::string_view ltrim(std::string_view s) {
    while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
    return s;
}

std::string_view alltrim(std::string_view s) {
    s = ltrim(s);
    while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
    return s;
}

std::string up(std::string_view s) { return CodePage::cp852().upper(s); }

bool beginsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Opens the target through a sink; the source through the line reader.
struct CopyRun {
    JobFileSink out;
    JobLineReader in;
    // The target is created first, so a source that cannot be opened still leaves an empty target.
    // Callers test isOpen() to tell the two failures apart.
    Status open(const std::string& src, const std::string& dst) {
        Status s = out.open(dst);
        if (!s.ok()) return s;
        return in.open(src);
    }
    // The target is always closed. The passed status is reported first, then the reader's error,
    // and only then a write error.
    Status done(Status readStatus) {
        Status w = out.close();
        if (!readStatus.ok()) return readStatus;
        if (!in.error().ok()) return in.error();
        return w;
    }
};

}  // namespace

Status COPY_TXT(const std::string& src, const std::string& dst, std::string_view fromText,
                std::string_view toText) {
    CopyRun run;
    Status s = run.open(src, dst);
    if (!run.out.isOpen()) return s;
    if (!s.ok()) return run.done(s);
    const std::string from = up(ltrim(fromText));
    const std::string to = up(toText);
    std::string line;
    bool started = false;
    while (run.in.next(line)) {
        // Each line is compared left-trimmed and upper-cased in code page 852, so a line "  total
        // 5" matches a fromText of "Total".
        const std::string key = up(ltrim(line));
        if (!started) {
            if (!beginsWith(key, from)) continue;
            started = true;
            run.out.sameLine(escpSetup());
            run.out.sameLine(line);
            run.out.sameLine("\r\n");
            continue;
        }
        run.out.sameLine(line);
        run.out.sameLine("\r\n");
        // The end line is written before stopping, so it belongs to the copy. An empty toText
        // never stops the loop, so the copy runs to the end of the file.
        if (!to.empty() && beginsWith(key, to)) break;
    }
    run.out.sameLine("\r\n");
    return run.done(Status::Ok());
}

Status COPY_TXT(const std::string& src, const std::string& dst, int blankLines, std::string_view printerName) {
    CopyRun run;
    Status s = run.open(src, dst);
    if (!run.out.isOpen()) return s;
    if (!s.ok()) return run.done(s);
    run.out.sameLine(printerSetup(printerName));
    for (int i = 0; i < blankLines; ++i) run.out.sameLine("\r\n");
    std::string line;
    while (run.in.next(line)) {
        run.out.sameLine(line);
        run.out.sameLine("\r\n");
    }
    run.out.sameLine("\r\n");
    return run.done(Status::Ok());
}

Status KOP_TXT(const std::string& src, const std::string& dst) {
    CopyRun run;
    Status s = run.open(src, dst);
    if (!run.out.isOpen()) return s;
    if (!s.ok()) return run.done(s);
    std::string line;
    while (run.in.next(line)) {
        run.out.sameLine(line);
        run.out.sameLine("\r\n");
    }
    return run.done(Status::Ok());
}

Status TWORZ_TXT(std::string_view text, const std::string& dst) {
    JobFileSink out;
    Status s = out.open(dst);
    if (!s.ok()) return s;
    out.sameLine(text);
    out.sameLine("\r\n");
    return out.close();
}

std::string CZYT_TXT_(const std::string& src, std::string_view fromText, std::string_view toText) {
    long start = 0, end = 0;
    JobLineReader in;
    if (in.open(src).ok()) {
        const std::string from = up(alltrim(fromText));
        const std::string to = up(alltrim(toText));
        std::string line;
        for (long n = 1; n <= kLastLine && in.next(line); ++n) {
            const std::string key = up(alltrim(line));
            if (start == 0) {
                if (!beginsWith(key, from)) continue;
                start = n;
                // An empty toText ends the range at kLastLine at once. Otherwise the start line
                // itself is also tested against toText, so one line can be both start and end.
                if (to.empty()) {
                    end = kLastLine;
                    break;
                }
            }
            if (beginsWith(key, to)) {
                end = n;
                break;
            }
        }
    }
    if (start == 0) start = 1;
    if (end == 0) end = kLastLine;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%6ld%6ld", start, end);
    return buf;
}

}  // namespace st

/*
 * Converts a job file line by line: escpConversionCopy feeds each line read by JobLineReader
 * through one EscpConversion, whose started_ flag marks that the first line holding ESC "3" was
 * met. It writes each result, followed by CR LF, to a ByteFileSink.
 */
#include "print/escp_copy.h"

#include <algorithm>

#include "print/byte_sink.h"
#include "print/jobfile.h"
#include "print/pdf_line.h"

namespace st {

std::string ZMIEN_CIAG(std::string_view text, std::string_view from, std::string_view to) {
    // Matches never overlap, because the search resumes after each replaced one: "aaa" with "aa" →
    // "b" gives "ba".
    if (from.empty()) return std::string(text);
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string_view::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    out.append(text, pos);
    return out;
}

std::string ZMIEN_XXX(std::string_view text, std::string_view prefix, std::string_view to) {
    std::string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    for (;;) {
        std::size_t hit = text.find(prefix, pos);
        if (hit == std::string_view::npos) break;
        out.append(text, pos, hit - pos);
        out.append(to);
        // Clamped so that a prefix at the very end, with no byte after it, is still replaced.
        pos = std::min(text.size(), hit + prefix.size() + 1);
    }
    out.append(text, pos);
    return out;
}

std::string EscpConversion::line(std::string_view text) {
    static constexpr std::string_view kEsc3("\x1b" "3", 2);
    if (!started_) {
        if (text.find(kEsc3) == std::string_view::npos) return std::string(text);
        started_ = true;
        std::string first = ZMIEN_CIAG(text, std::string_view("\x1b" "3\x1e", 3), "");
        // Run again with started_ set, so this line also gets every replacement below.
        return line(first);
    }
    std::string s = ZMIEN_CIAG(text, kEsc3, "");
    // Longer patterns go first, so ESC "!!" and the pair ESC "!" 1 ESC "!" 5 are replaced before
    // the shorter rules could take their parts.
    s = ZMIEN_CIAG(s, std::string_view("\x1b!!", 3), kPclLargeSetup);
    s = ZMIEN_CIAG(s, std::string_view("\x1b!\x01\x1b!\x05", 6), kPclSetup);
    s = ZMIEN_CIAG(s, std::string_view("\x1b!\x05", 3), kPclSetup);
    s = ZMIEN_CIAG(s, std::string_view("\x1b!\x01", 3), "");
    return ZMIEN_XXX(s, std::string_view("\x1b!", 2), kPclSetup);
}

Status escpConversionCopy(const std::string& source, const std::string& target) {
    JobLineReader in;
    if (Status st = in.open(source); !st.ok()) return st;
    ByteFileSink out;
    if (Status st = out.open(target); !st.ok()) return st;
    EscpConversion conv;
    std::string text;
    while (in.next(text)) {
        out.write(conv.line(text));
        out.write("\r\n");
    }
    if (!in.error().ok()) return in.error();
    return out.commit();
}

}  // namespace st

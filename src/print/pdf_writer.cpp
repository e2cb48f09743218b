/*
 * Writes the object frame of a PDF and escapes bytes for PDF literal strings. beginObject()
 * records where each object starts, and finish() turns those offsets into the cross-reference
 * table, so finish() must come after every object.
 */
#include "print/pdf_writer.h"

#include <array>
#include <cstdio>

namespace st {

void PdfWriter::beginObject(int number) {
    // Numbers skipped by a jump are filled with -1 and are later listed as free.
    if (number >= static_cast<int>(offsets_.size())) offsets_.resize(number + 1, -1);
    offsets_[number] = static_cast<std::int64_t>(offset_);
    raw(std::to_string(number) + " 0 obj\n");
}

void PdfWriter::finish(std::string_view trailerBody) {
    if (offsets_.empty()) offsets_.resize(1, -1);
    // Object 0 is always the head of the free list, whatever was recorded for it.
    offsets_[0] = -1;
    const std::uint64_t xref = offset_;
    const int size = static_cast<int>(offsets_.size());
    std::string out = "xref\n0 " + std::to_string(size) + "\n";
    out.reserve(out.size() + 20 * static_cast<std::size_t>(size) + 256);
    // Free entries point at the next free object number, the last at 0.
    std::vector<int> nextFree(size, 0);
    int following = 0;
    // The walk runs from the top down, so each free entry learns the next higher free number: with
    // 0 and 2 free out of 0..4, entry 0 holds 2 and entry 2 holds 0.
    for (int n = size - 1; n >= 0; --n) {
        if (offsets_[n] < 0) {
            nextFree[n] = following;
            following = n;
        }
    }
    char entry[32];
    for (int n = 0; n < size; ++n) {
        if (offsets_[n] >= 0)
            std::snprintf(entry, sizeof entry, "%010lld 00000 n\r\n", static_cast<long long>(offsets_[n]));
        else
            std::snprintf(entry, sizeof entry, "%010d %05d f\r\n", nextFree[n], n == 0 ? 65535 : 0);
        out += entry;
    }
    out += "trailer\n<<\n/Size " + std::to_string(size) + "\n";
    out += trailerBody;
    out += ">>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    raw(out);
}

void appendPdfLiteral(std::string& out, std::string_view bytes) {
    static constexpr auto kEscape = [] {
        std::array<char, 256> t{};
        t['\\'] = '\\';
        t['('] = '(';
        t[')'] = ')';
        t['\r'] = 'r';
        t['\n'] = 'n';
        return t;
    }();
    // Bytes between escapes are appended as one run: "a(b" becomes a, backslash, "(", b.
    std::size_t run = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char e = kEscape[static_cast<unsigned char>(bytes[i])];
        if (!e) continue;
        out.append(bytes.data() + run, i - run);
        out += '\\';
        out += e;
        run = i + 1;
    }
    out.append(bytes.data() + run, bytes.size() - run);
}

std::string pdfLiteral(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + 8);
    appendPdfLiteral(out, bytes);
    return out;
}

}  // namespace st

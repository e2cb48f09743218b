// The object frame of a PDF file, written in one pass to a byte sink.
//
// The writer counts every byte it passes on, so it knows the offset at which
// each object begins; finish() then writes the cross-reference table (one
// 20-byte entry per object number from 0 to the highest written: ten-digit
// offset, blank, five-digit generation, blank, "n" or "f", CR LF) and the
// trailer.  Object numbers need not be written in order and may leave gaps:
// numbers never written, and object 0, are free entries chained into the
// free list (each free entry holds the next free number, the last one 0).
//
//   PdfWriter w(sink);
//   w.raw("%PDF-1.4\n");
//   w.beginObject(1);            // "1 0 obj\n"
//   w.raw("<<\n...>>\nendobj\n");
//   w.finish("/Info 1 0 R\n/Root 2 0 R\n...");   // xref, trailer, startxref, %%EOF
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "print/byte_sink.h"

namespace st {

class PdfWriter {
public:
    explicit PdfWriter(ByteSink& sink) : sink_(sink) {}

    void raw(std::string_view bytes) {
        sink_.write(bytes);
        offset_ += bytes.size();
    }
    // Records the current offset for object `number` and writes "N 0 obj" LF.
    void beginObject(int number);
    std::uint64_t offset() const { return offset_; }

    // Writes "xref", the table, "trailer", "<<" LF, `trailerBody` (which
    // must not hold /Size; the writer puts it first), ">>", "startxref", the
    // offset of "xref" and "%%EOF", each line ended by LF.
    void finish(std::string_view trailerBody);

private:
    ByteSink& sink_;
    std::uint64_t offset_ = 0;
    std::vector<std::int64_t> offsets_;  // by object number; -1 = not written
};

// The bytes of a PDF literal string between its parentheses: a backslash,
// a parenthesis, CR and LF are escaped, every other byte stays as it is.
std::string pdfLiteral(std::string_view bytes);
void appendPdfLiteral(std::string& out, std::string_view bytes);

}  // namespace st

// A print-job file drawn as a PDF document, written by our own code (no PDF
// library) to a byte sink, one page at a time.
//
// File layout (every line ended by LF unless said otherwise):
//
//   "%PDF-1.4", then "%" and the bytes 192 200 204 210 and CR LF
//   1 0 obj   document information: title, author, creator, producer and the
//             creation date "D:yyyymmddhhmmss" + the local offset "+hh'mm'"
//   per page p (1, 2, ...):
//     content object, then page object (numbers below)
//   5 0 obj   the number 106 (kept for the other programs of the suite)
//   7 0 obj   font /F1: Type 1 /CourierNew, standard encoding, characters
//             32..255 all 775 units wide (wide print, 16 points)
//   9 0 obj   font /F2: the same, 467 units wide (normal print, 8 points)
//   8 0 obj   the font descriptor both fonts point at
//   6 0 obj   the logo image, only when LOGO.data is there
//   3 0 obj   the page tree, /Kids in page order
//   2 0 obj   the catalog; 301 0 obj the viewer preferences
//   xref, trailer, startxref, %%EOF (print/pdf_writer.h)
//
// Object numbers of page p: page object 100 + p and content object 200 + p
// for the first 100 pages; from page 101 on, page object 302 + 2 (p - 101)
// and content object 303 + 2 (p - 101), so that no two objects ever share a
// number however long the document is.
//
// A page holds 60 lines: x = 22, y = 820 for the first line and 13 points
// lower for each next one, while y > 40.  The last page is filled up with
// empty lines; a file without lines still gives one (empty) page.  Form
// feeds do not break pages.  Each line is converted by KODUJ
// (print/pdf_line.h) and drawn as one text object per overprinted piece,
// then one per accent overlay used (acute and dot for capitals one point
// higher, the ogonek 1.5 points to the right).  A line beginning with the
// bitmap directive ESC "I;" is drawn empty.
//
// Memory: one page's content at a time, plus two offsets per page for the
// cross-reference table.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/clock.h"
#include "print/byte_sink.h"
#include "print/pdf_line.h"
#include "print/pdf_writer.h"

namespace st {

inline constexpr int kPdfLinesPerPage = 60;
// The logo: raw RGB samples, 8 bits each.
inline constexpr int kLogoWidth = 659, kLogoHeight = 144;
inline constexpr std::uint64_t kLogoBytes = std::uint64_t(kLogoWidth) * kLogoHeight * 3;

struct PdfDocumentOptions {
    clock::LocalTime created;
    std::string logoPath;  // empty: no logo
};

int pdfPageObject(int page);
int pdfContentObject(int page);

class PdfDocument {
public:
    // Writes the header and the document information.
    PdfDocument(ByteSink& sink, PdfDocumentOptions options);

    // One line of the print-job file, without its line end.
    void addLine(std::string_view line);
    // Ends the last page and writes the closing objects.  The sink's status
    // (or a failure to read the logo) is the result.
    Status finish();
    int pages() const { return pages_; }

private:
    void drawText(std::string_view text, bool big, std::string_view x, int y);
    void flushPage();

    ByteSink& sink_;
    PdfDocumentOptions opt_;
    PdfWriter w_;
    PdfLineCoder coder_;
    PdfLine line_;
    std::string content_;
    int linesOnPage_ = 0;
    int pages_ = 0;
    bool logo_ = false;
};

// The creation date as the information dictionary has it:
// "D:20200315143005+01'00'".
std::string pdfDate(const clock::LocalTime& t);

}  // namespace st

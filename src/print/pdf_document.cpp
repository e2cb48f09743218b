/*
 * Writes a PDF by hand through PdfWriter. The constructor emits the header and the information
 * object, and addLine encodes each job line with the PdfLineCoder and appends text objects to
 * content_. flushPage writes the finished page's content and page objects after every 60 lines.
 * finish pads and flushes the last page, then writes the fonts, the optional logo image, the page
 * tree, the catalog and the trailer. The numbering functions keep page object numbers consistent
 * between flushPage and the /Kids list.
 */
#include "print/pdf_document.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace st {

namespace {

constexpr int kFirstY = 820, kLineStep = 13, kBottom = 40;

std::string fontObject(const char* name, int width) {
    std::string s = "<<\n/Type /Font\n/Subtype /Type1\n/Name /";
    s += name;
    s += "\n/BaseFont /CourierNew\n/FirstChar 32\n/LastChar 255\n/Widths [";
    const std::string w = std::to_string(width);
    // Characters 32..255 make 224 widths, written 16 to a line.
    for (int i = 0; i < 224; ++i) {
        if (i > 0) s += (i % 16 == 0) ? '\n' : ' ';
        s += w;
    }
    s += "]\n/Encoding /StandardEncoding\n/FontDescriptor 8 0 R\n>>\nendobj\n";
    return s;
}

}  // namespace

// Example: page 100 uses 200 and 300, page 101 uses 302 and 303, and page 102 uses 304 and 305,
// stepping over 301, the viewer preferences.
int pdfPageObject(int page) { return page <= 100 ? 100 + page : 302 + 2 * (page - 101); }
int pdfContentObject(int page) { return page <= 100 ? 200 + page : 303 + 2 * (page - 101); }

std::string pdfDate(const clock::LocalTime& t) {
    // A UTC offset of -90 minutes prints as "-01'30'".
    const int off = std::abs(t.utcOffsetMinutes);
    char buf[64];
    std::snprintf(buf, sizeof buf, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", t.date.y, t.date.m, t.date.d, t.hour,
                  t.minute, t.second, t.utcOffsetMinutes < 0 ? '-' : '+', off / 60, off % 60);
    return buf;
}

PdfDocument::PdfDocument(ByteSink& sink, PdfDocumentOptions options)
    : sink_(sink), opt_(std::move(options)), w_(sink) {
    logo_ = !opt_.logoPath.empty();
    w_.raw("%PDF-1.4\n%\xC0\xC8\xCC\xD2\r\n");
    w_.beginObject(1);
    w_.raw("<<\n/Title (Faktura w formacie PDF)\n/Author (TOPOLAK)\n/Creator (TOPOLAK)\n"
           "/Producer (VAV TO PDF)\n/CreationDate (" + pdfDate(opt_.created) + ")\n>>\nendobj\n");
    content_.reserve(64 * 1024);
}

void PdfDocument::drawText(std::string_view text, bool big, std::string_view x, int y) {
    content_ += big ? "\n  BT\n    /F1 16 Tf\n     " : "\n  BT\n    /F2 8 Tf\n     ";
    content_ += x;
    content_ += ' ';
    content_ += std::to_string(y);
    content_ += " Td\n (";
    appendPdfLiteral(content_, text);
    content_ += ") Tj\n  ET";
}

void PdfDocument::addLine(std::string_view raw) {
    // The 60th line (linesOnPage_ 59) sits at y = 820 - 13 × 59 = 53.
    const int y = kFirstY - kLineStep * linesOnPage_;
    // The bitmap directive draws nothing here.
    if (raw.substr(0, 3) == std::string_view("\x1bI;", 3)) raw = {};
    std::string patched;
    // Only the first " (100 " is changed: its trailing blank becomes ")", so " (100 x" reads "
    // (100)x" before encoding.
    if (auto at = raw.find(" (100 "); at != std::string_view::npos) {
        patched.assign(raw);
        patched[at + 5] = ')';
        raw = patched;
    }
    coder_.KODUJ(raw, line_);

    std::string_view text = line_.text;
    // Each CR-separated piece is drawn at the same x and y, so the pieces print over each other.
    for (;;) {
        const auto cr = text.find('\r');
        drawText(text.substr(0, cr), line_.big, "22", y);
        if (cr == std::string_view::npos) break;
        text.remove_prefix(cr + 1);
    }
    static constexpr const char* kX[kAccentKinds] = {"22", "22", "23.5", "22", "22"};
    static constexpr int kDy[kAccentKinds] = {1, 0, 0, 1, 0};
    // Overlays 0 and 3 are raised one point, and overlay 2 is moved 1.5 points right of the text's
    // x = 22.
    for (int a = 0; a < kAccentKinds; ++a)
        if (!line_.overlay[a].empty()) drawText(line_.overlay[a], line_.big, kX[a], y + kDy[a]);

    if (++linesOnPage_ == kPdfLinesPerPage) flushPage();
}

void PdfDocument::flushPage() {
    ++pages_;
    static constexpr std::string_view kLogoDrawing =
        "1. 0. 0. 1. 10. 684. cm\nq\n1 0 0 1 0 30 cm\n580 0 0 127 0 0 cm\n/X2 Do\nQ\n";
    // The content begins with the LF that ends the "stream" line.
    const std::size_t length = content_.size() - 1 + 2 + (logo_ ? kLogoDrawing.size() : 0);
    const int contentObj = pdfContentObject(pages_);
    w_.beginObject(contentObj);
    w_.raw("<< /Length " + std::to_string(length) + ">>stream");
    w_.raw(content_);
    w_.raw("\r\n");
    if (logo_) w_.raw(kLogoDrawing);
    w_.raw("endstream\nendobj\n");
    content_.clear();
    linesOnPage_ = 0;

    w_.beginObject(pdfPageObject(pages_));
    std::string page = "<<\n/Type /Page\n/Parent 3 0 R\n/MediaBox [0 0 595 842]\n/Resources\n<<\n";
    if (logo_) page += "/XObject\n<<\n/X2 6 0 R\n>>\n";
    page += "/ProcSet [/PDF/Text]\n/Font\n<<\n/F1 7 0 R\n/F2 9 0 R\n>>\n>>\n/Contents " +
            std::to_string(contentObj) + " 0 R\n>>\nendobj\n";
    w_.raw(page);
}

Status PdfDocument::finish() {
    // The last page is filled with empty lines; no lines at all still give a page.
    if (pages_ == 0 && linesOnPage_ == 0) addLine({});
    while (linesOnPage_ > 0) addLine({});
    w_.beginObject(5);
    w_.raw("106\nendobj\n");
    w_.beginObject(7);
    w_.raw(fontObject("F1", 775));
    w_.beginObject(9);
    w_.raw(fontObject("F2", 467));
    w_.beginObject(8);
    w_.raw("<<\n/Type /FontDescriptor\n/FontName /CourierNew\n/Flags 35\n/FontBBox [0 -211 603 789]\n"
           "/StemV 301\n/ItalicAngle 0\n/CapHeight 789\n/Ascent 789\n/Descent -211\n>>\nendobj\n");
    if (logo_) {
        std::FILE* f = std::fopen(opt_.logoPath.c_str(), "rb");
        if (!f) return Status::Io(opt_.logoPath + ": cannot be read");
        w_.beginObject(6);
        w_.raw("<<\n/Type /XObject\n/Subtype /Image\n/ColorSpace /DeviceRGB\n/Length " + std::to_string(kLogoBytes) +
               "\n/Width 659\n/Height 144\n/BitsPerComponent 8\n>>\nstream\n");
        char buf[1 << 15];
        std::uint64_t copied = 0;
        // Exactly kLogoBytes (659 × 144 × 3 = 284,688) bytes are copied and bytes past them are
        // not read; a shorter file ends finish() with Corrupt before the page tree and trailer are
        // written.
        while (copied < kLogoBytes) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buf, kLogoBytes - copied));
            const std::size_t n = std::fread(buf, 1, want, f);
            if (n == 0) break;
            w_.raw(std::string_view(buf, n));
            copied += n;
        }
        std::fclose(f);
        if (copied != kLogoBytes) return Status::Corrupt(opt_.logoPath + ": shorter than a 659 x 144 RGB image");
        w_.raw("\nendstream\nendobj\n");
    }
    w_.beginObject(3);
    // /Kids uses pdfPageObject, so the list matches the numbers flushPage gave each page.
    std::string kids = "<<\n/Type /Pages\n/Count " + std::to_string(pages_) + "\n/Kids [";
    for (int p = 1; p <= pages_; ++p) {
        if (p > 1) kids += ' ';
        kids += std::to_string(pdfPageObject(p)) + " 0 R";
    }
    kids += "]\n>>\nendobj\n";
    w_.raw(kids);
    w_.beginObject(2);
    w_.raw("<<\n/Type /Catalog\n/Pages 3 0 R\n/ViewerPreferences 301 0 R\n>>\nendobj\n");
    w_.beginObject(301);
    w_.raw("<<\n/Type /ViewerPreferences\n>>\nendobj\n");
    w_.finish("/Info 1 0 R\n/Root 2 0 R\n/ID [<89C9D7F23BCE49CDD362221B426AAC2F><89C9D7F23BCE49CDD362221B426AAC2F>]\n");
    return sink_.status();
}

}  // namespace st

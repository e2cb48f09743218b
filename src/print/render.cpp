/*
 * Draws a print-job file on a page device and interprets its printer codes. W32TYPEFILE starts a
 * document and hands the open file to a Renderer; it then ends the document, or aborts it when
 * rendering failed or drew nothing. The Renderer reads blocks into buf_, skips the lines before
 * the range, and scans each byte. Ordinary bytes collect in a stretch that out() draws. CR, FF,
 * ESC and BS first draw the stretch; they then start a new line, break the page, change the font
 * or combine an overstruck letter.
 */
#include "print/render.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "base/utf8.h"
#include "platform/fs.h"
#include "print/copies.h"
#include "print/escape.h"
#include "text/codepage.h"

namespace st {

namespace {

constexpr unsigned char kCR = 13, kLF = 10, kFF = 12, kESC = 27, kBS = 8;
// The longest escape sequence kept whole across blocks (a bitmap directive
// runs to its line end); past it the sequence reads as cut at the block end.
constexpr std::size_t kLongestSequence = 4096;

class Renderer {
public:
    Renderer(PageDevice& dev, const CodePage& cp, long from, long to)
        : dev_(dev), cp_(cp), from_(from), to_(to), toEnd_(to >= kLastLine) {}

    Status run(std::FILE* f, std::uint64_t fileSize, int margin, RenderResult& res);

private:
    bool fill(std::size_t keepFrom);
    void refill(std::size_t& i, std::size_t& stretch);
    void out(std::size_t from, std::size_t to);
    void drawUtf8(std::string_view utf8, int chars);
    void newLine();
    void pageBreak();
    void apply(const EscEffect& e, const EscSequence& s);

    PageDevice& dev_;
    const CodePage& cp_;
    long from_, to_;
    bool toEnd_;
    std::FILE* f_ = nullptr;
    std::uint64_t fileSize_ = 0;

    std::string buf_;           // P_CSTREAM: the current block (and a short carried tail)
    std::uint64_t bufOff_ = 0;  // file offset of buf_[0]
    bool eof_ = false;

    PrintFont font_;            // the current font
    PrintFont astack_;          // ASTACK: the font to put back after a page break
    bool landscape_ = false;    // recorded only
    int left_ = 0, top_ = 0, bottom_ = 0, lineH_ = 0, x_ = 0, y_ = 0;
    long nline_ = 1;            // P_NLINE
    bool printed_ = false;
    long lines_ = 0;
    int pages_ = 1;
    std::string text_;
};

bool Renderer::fill(std::size_t keepFrom) {
    // Bytes before keepFrom are dropped and bufOff_ advances by the same amount, so buf_[0] keeps
    // matching file offset bufOff_ for the FF test.
    buf_.erase(0, keepFrom);
    bufOff_ += keepFrom;
    if (eof_) return false;
    const std::size_t old = buf_.size();
    buf_.resize(old + kRenderBlock);
    const std::size_t n = std::fread(buf_.data() + old, 1, kRenderBlock, f_);
    buf_.resize(old + n);
    if (n < kRenderBlock) eof_ = true;
    return n > 0;
}

// The block ends before byte i can be decided: print the stretch but for
// its last byte (it may be the letter of an overstrike) and read on.
void Renderer::refill(std::size_t& i, std::size_t& stretch) {
    // With stretch 10 and i 20, bytes 10..18 are drawn and the buffer keeps byte 19 onward, so i
    // becomes 1 and the kept byte opens the new stretch at 0.
    const std::size_t keep = i > stretch ? i - 1 : stretch;
    if (keep > stretch) out(stretch, keep);
    fill(keep);
    i -= keep;
    stretch = 0;
}

// OUTPRINTER: bytes below 32 print as blanks, bytes 128..255 as the letters
// of the data's code page.
void Renderer::out(std::size_t from, std::size_t to) {
    if (to <= from) return;
    text_.clear();
    for (std::size_t k = from; k < to; ++k) {
        const unsigned char b = static_cast<unsigned char>(buf_[k]);
        if (b < 32) text_ += ' ';
        else if (b < 128) text_ += static_cast<char>(b);
        else appendUtf8(text_, cp_.toUnicode(b));
    }
    // Each byte counts as one character for the device, even when its UTF-8 form is longer.
    drawUtf8(text_, static_cast<int>(to - from));
}

void Renderer::drawUtf8(std::string_view utf8, int chars) {
    x_ += dev_.drawText(x_, y_, utf8, chars);
    printed_ = true;
}

void Renderer::newLine() {
    // Breaks the page when less than a line height would remain below the next line: bottom 3000,
    // y 2900 and line height 100 leave 0.
    if (bottom_ - (y_ + lineH_) < lineH_) {
        pageBreak();
    } else {
        x_ = left_;
        y_ += lineH_;
    }
}

void Renderer::pageBreak() {
    astack_ = font_;        // SAVEFONT
    dev_.newPage();
    ++pages_;
    x_ = left_;
    y_ = top_;
    font_ = astack_;        // RESTFONT
    dev_.setFont(font_);
}

void Renderer::apply(const EscEffect& e, const EscSequence& s) {
    switch (e.action) {
        // Orientation is only stored and Bitmap draws directly; both return before the font is set
        // again.
        case EscAction::Orientation: landscape_ = e.arg == 1; return;
        case EscAction::Underline: font_.underline = e.arg == 1; break;
        case EscAction::Width: font_.cpi = static_cast<int>(e.arg); break;
        case EscAction::Size: font_.points = static_cast<int>(e.arg); break;
        case EscAction::Italic: font_.italic = e.arg == 1; break;
        case EscAction::Weight: font_.weight = static_cast<int>(e.arg); break;
        case EscAction::Bitmap: {
            // PRINTBITMAP: nothing without a file or a full rectangle.
            if (s.file.empty() || s.rect.size() < 4) return;
            const std::string path = fs::find(s.file);
            if (path.empty() || !dev_.canDrawBitmaps()) return;
            if (dev_.drawBitmap(path, static_cast<int>(s.rect[0]), static_cast<int>(s.rect[1]),
                                static_cast<int>(s.rect[2]), static_cast<int>(s.rect[3])))
                printed_ = true;
            return;
        }
        case EscAction::NoEffect:
        case EscAction::Unknown: return;
    }
    // The font is held to at least 1 point and 0 characters per inch, and astack_ follows it, so a
    // page break keeps the change.
    if (font_.points <= 0) font_.points = 1;
    if (font_.cpi < 0) font_.cpi = 0;
    astack_ = font_;
    dev_.setFont(font_);
}

Status Renderer::run(std::FILE* f, std::uint64_t fileSize, int margin, RenderResult& res) {
    f_ = f;
    fileSize_ = fileSize;
    dev_.setFont(font_);
    left_ = dev_.offsetX();
    top_ = dev_.offsetY();
    // A small top offset is pushed down by one character height, and the usable bottom then lies
    // twice the top above the page height.
    if (top_ < 100) top_ += dev_.charHeight();
    bottom_ = dev_.pageHeight() - 2 * top_;
    // Each margin column is 12 device units, so margin 5 shifts the text 60 units to the right.
    left_ += (margin > 0 ? margin : 0) * 12;
    // Six lines per inch: at 600 dpi a line is 100 units high.
    lineH_ = dev_.dpiY() / 6;
    x_ = left_;
    y_ = top_;

    fill(0);
    if (from_ > 0) {
        // A range skips the statements' set-up line: start in its font.
        landscape_ = false;
        font_.cpi = 20;
        font_.weight = 0;
        astack_ = font_;
        dev_.setFont(font_);
    }
    std::size_t i = 0;
    // Lines before the range.
    while (nline_ < from_) {
        // CRs are counted without drawing anything; a block with no CR is dropped whole and the
        // next one is read.
        const void* cr = i < buf_.size() ? std::memchr(buf_.data() + i, kCR, buf_.size() - i) : nullptr;
        if (!cr) {
            if (!fill(buf_.size())) break;
            i = 0;
            continue;
        }
        std::size_t c = static_cast<const char*>(cr) - buf_.data();
        // A CR that ends the block is kept, so an LF in the next block is still joined to it.
        if (c + 1 == buf_.size() && !eof_) {
            fill(c);
            i = 0;
            continue;
        }
        ++nline_;
        i = c + 1;
        if (i < buf_.size() && buf_[i] == static_cast<char>(kLF)) ++i;
    }
    std::size_t stretch = i;
    bool endOfRange = nline_ < from_;  // the file ended before the range began
    while (!endOfRange) {
        if (i >= buf_.size()) {
            if (eof_) break;
            refill(i, stretch);
            if (i >= buf_.size() && eof_) break;
            continue;
        }
        const unsigned char b = static_cast<unsigned char>(buf_[i]);
        // Every byte other than CR, FF, ESC and BS joins the stretch; out() draws the control
        // bytes among them as blanks.
        if (b >= 32 || (b != kCR && b != kFF && b != kESC && b != kBS)) {
            ++i;
            continue;
        }
        if (b == kCR) {
            // A CR at the block end waits for the next block, so an LF after it is skipped with
            // it.
            if (i + 1 == buf_.size() && !eof_) {
                refill(i, stretch);
                continue;
            }
            out(stretch, i);
            ++nline_;
            ++lines_;
            if (!toEnd_ && nline_ > to_) {
                endOfRange = true;
                break;
            }
            newLine();
            ++i;
            if (i < buf_.size() && buf_[i] == static_cast<char>(kLF)) ++i;
            stretch = i;
        } else if (b == kFF) {
            out(stretch, i);
            // Counts the bytes left in the file after the FF. The page breaks only when more than
            // 7 follow, so an FF 6 bytes from the end adds no empty page. With size 0 from a
            // failed fstat, no FF breaks the page.
            const std::uint64_t after = fileSize_ > bufOff_ + i + 1 ? fileSize_ - (bufOff_ + i + 1) : 0;
            if (after > 7) pageBreak();
            ++i;
            stretch = i;
        } else if (b == kESC) {
            EscSequence seq;
            const std::string_view rest(buf_.data() + i, buf_.size() - i);
            // A sequence cut off by the block end is read again with more data, up to
            // kLongestSequence bytes; a longer one is decoded as if the file ended there.
            if (ESCREAD(rest, eof_, seq) == EscRead::Incomplete) {
                if (rest.size() < kLongestSequence) {
                    refill(i, stretch);
                    continue;
                }
                ESCREAD(rest, true, seq);
            }
            out(stretch, i);
            const EscEffect eff = ESCDECODE(seq);
            if (eff.action == EscAction::Unknown) {
                drawUtf8(" ", 1);   // the ESC as a blank, the rest as text
                ++i;
            } else {
                apply(eff, seq);
                i += seq.length;
            }
            stretch = i;
        } else {  // BS
            if (i + 1 == buf_.size() && !eof_) {
                refill(i, stretch);
                continue;
            }
            // The BS needs a letter in the stretch before it and a byte after it. A pair that
            // POLSKIE knows is drawn as one code page 852 letter; any other pair is drawn as its
            // two bytes without the BS.
            if (i > stretch && i + 1 < buf_.size()) {
                out(stretch, i - 1);
                const unsigned char letter = static_cast<unsigned char>(buf_[i - 1]);
                const unsigned char mark = static_cast<unsigned char>(buf_[i + 1]);
                std::string t;
                if (auto pl = POLSKIE(letter, mark)) {
                    appendUtf8(t, CodePage::cp852().toUnicode(*pl));
                    drawUtf8(t, 1);
                } else {
                    const std::size_t save = i;
                    out(save - 1, save);
                    out(save + 1, save + 2);
                }
                i += 2;
                stretch = i;
            } else {
                ++i;  // no letter before it: a blank
            }
        }
    }
    // The tail after the last CR is drawn unless the range has already ended or was never reached.
    if (!endOfRange && nline_ >= from_) out(stretch, i < buf_.size() ? i : buf_.size());
    if (std::ferror(f)) return Status::Io(std::string("reading the print file: ") + std::strerror(errno));
    res.printed = printed_;
    res.lines = lines_;
    res.pages = pages_;
    return Status::Ok();
}

}  // namespace

Status W32TYPEFILE(const std::string& file, PageDevice& dev, int margin, long from, long to, const CodePage& cp,
                   RenderResult* result) {
    RenderResult local;
    RenderResult& res = result ? *result : local;
    res = RenderResult{};
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return Status::Io("Open Error: " + file + ": " + std::strerror(errno));
    struct stat sb {};
    const std::uint64_t size = ::fstat(fileno(f), &sb) == 0 ? static_cast<std::uint64_t>(sb.st_size) : 0;
    Status st = dev.startDoc("Win32Prn(Doc name in Printer Properties)");
    if (!st.ok()) {
        std::fclose(f);
        return Status::Io("StartDoc() failed: " + st.message());
    }
    Renderer r(dev, cp, from, to);
    st = r.run(f, size, margin, res);
    std::fclose(f);
    // A run that drew nothing also aborts the document and returns its own status, which may be
    // Ok, with pages set to 0.
    if (!st.ok() || !res.printed) {
        dev.abortDoc();
        res.pages = 0;
        return st;
    }
    return dev.endDoc();
}

}  // namespace st

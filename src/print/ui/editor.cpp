// MEDIT: a plain text editor over the whole screen for a copy of a print
// file.  The text sits in rows 1-22, columns 1-78 inside a single frame;
// lines are up to 160 characters long and scroll sideways.  Row 24 shows the
// line and column and the keys:
//   arrows, Home/End, PgUp/PgDn, Ctrl+PgUp/Ctrl+PgDn   move
//   characters          typed in (insert or overwrite); a line longer than
//                       160 characters wraps at its last blank
//   Enter (Ctrl+M)      splits the line (insert mode) or goes to the next one
//   Ctrl+Y              deletes the line
//   Backspace, Del, Ins as usual
//   F5                  prints the edited text (written to the file first)
//   Alt+P               writes the text and makes a PDF of it (when enabled)
//   Esc                 leaves; edits not written by F5 or Alt+P are dropped
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/fs.h"
#include "platform/keys.h"
#include "print/channel.h"
#include "print/ui/print_dialogs.h"
#include "print/ui/viewer.h"
#include "screen/keyboard.h"
#include "screen/screen.h"
#include "screen/window.h"

namespace st {

namespace {

// The text window sits inside the frame drawn on rows 0-23, columns 0-79. That gives 22 rows of 78
// columns, and row 24 is left for the status line.
constexpr int kTop = 1, kBottom = 22, kLeft = 1, kRight = 78;
constexpr int kRowsShown = kBottom - kTop + 1, kColsShown = kRight - kLeft + 1;
constexpr std::size_t kLineWidth = 160;

// Only CR LF separates lines, so a lone LF stays inside its line. The result always has at least
// one element: "" gives one empty line, and "a\r\n" gives "a" and "".
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t p = text.find("\r\n", start);
        if (p == std::string::npos) {
            lines.push_back(text.substr(start));
            return lines;
        }
        lines.push_back(text.substr(start, p - start));
        start = p + 2;
    }
}

class Editor {
public:
    Editor(PrintUi& ui, std::string file) : ui_(ui), scr_(ui.scr), file_(std::move(file)) {}

    bool run() {
        const std::string path = fs::resolve(file_);
        // A missing file is created holding one line end and the end-of-file mark. After the mark
        // is dropped below, the editor starts with two empty lines.
        if (!fs::FILE_X(file_)) {
            std::ofstream(path, std::ios::binary) << "\r\n\x1a";
        }
        std::ifstream in(path, std::ios::binary);
        std::ostringstream ss;
        ss << in.rdbuf();
        std::string text = ss.str();
        // Only a single trailing 0x1A is removed. Any other bytes stay in the text.
        if (!text.empty() && text.back() == '\x1a') text.pop_back();
        lines_ = splitLines(text);

        Region whole = scr_.saveAll();
        ColorGuard guard(scr_);
        guard.alsoVisibility();
        drawFrame();
        for (;;) {
            draw();
            const int k = scr_.keyboard().waitKey();
            if (k == key::Esc) break;
            if (k == key::F5) {
                print();
                continue;
            }
            if (k == key::AltP && pdfEnabled(ui_)) {
                // The text is written with a closing CR LF before the export hook gets the file.
                // The frame is repainted after the hook before editing goes on.
                if (save(true) && ui_.hooks.pdfExport) ui_.hooks.pdfExport(file_);
                drawFrame();
                continue;
            }
            edit(k);
        }
        scr_.restore(whole);
        return true;
    }

private:
    void drawFrame() {
        // The empty colour string selects the screen's standard colours for the frame and the
        // status line.
        scr_.setColor("");
        scr_.clear(0, 0, 24, 79);
        scr_.box(0, 0, 23, 79, BoxStyle::Single);
        const Attr hi = *parseColor("W+");
        scr_.say(24, 0, "L ");
        scr_.say(24, 8, "K ");
        scr_.say(24, 18, "^M/^Y-wstaw/skasuj wiersz ");
        scr_.say(24, 50, "F5 - Druk");
        scr_.say(24, 67, "Esc - Wyjscie");
        // The key names are drawn a second time over the labels at the same columns, highlighted.
        scr_.say(24, 18, "^M", hi);
        scr_.say(24, 21, "^Y", hi);
        scr_.say(24, 50, "F5", hi);
        scr_.say(24, 67, "Esc", hi);
        scr_.showCursor(true);
    }

    void draw() {
        // Keep the cursor inside the window.
        if (row_ < top_) top_ = row_;
        if (row_ >= top_ + kRowsShown) top_ = row_ - kRowsShown + 1;
        if (col_ < left_) left_ = col_;
        if (col_ >= left_ + kColsShown) left_ = col_ - kColsShown + 1;
        const Attr std = scr_.standard();
        for (int r = 0; r < kRowsShown; ++r) {
            const std::size_t li = static_cast<std::size_t>(top_ + r);
            std::string part;
            // Lines that are shorter than the left scroll offset, and rows below the last line,
            // are shown as blanks.
            if (li < lines_.size() && static_cast<std::size_t>(left_) < lines_[li].size())
                part = lines_[li].substr(left_, kColsShown);
            // Each row is padded to the full 78 columns so it overwrites what was there before.
            part.resize(kColsShown, ' ');
            scr_.sayData(kTop + r, kLeft, part, std);
        }
        char buf[16];
        const Attr hi = *parseColor("W+");
        std::snprintf(buf, sizeof buf, "%4d", row_ + 1);
        scr_.say(24, 2, buf, hi);
        std::snprintf(buf, sizeof buf, "%4d", col_ + 1);
        scr_.say(24, 10, buf, hi);
        // The cursor is placed relative to the scroll offsets that were corrected at the top of
        // this function.
        scr_.setCursor(kTop + row_ - top_, kLeft + col_ - left_);
        scr_.showCursor(true);
    }

    std::string& line() { return lines_[static_cast<std::size_t>(row_)]; }

    void edit(int k) {
        const int last = static_cast<int>(lines_.size()) - 1;
        switch (k) {
            case key::Up: if (row_ > 0) --row_; break;
            case key::Down: if (row_ < last) ++row_; break;
            case key::Left:
                if (col_ > 0) --col_;
                else if (row_ > 0) { --row_; col_ = static_cast<int>(line().size()); }
                break;
            // The cursor may move past the end of the line, up to column 160. Typing there pads
            // the line with blanks.
            case key::Right: if (col_ < static_cast<int>(kLineWidth)) ++col_; break;
            case key::Home: col_ = 0; break;
            case key::End: col_ = static_cast<int>(line().size()); break;
            // PgUp and PgDn move by one window height and stop at the first or last line.
            case key::PgUp: row_ = row_ > kRowsShown ? row_ - kRowsShown : 0; break;
            case key::PgDn: row_ = row_ + kRowsShown < last ? row_ + kRowsShown : last; break;
            case key::CtrlPgUp: row_ = 0; col_ = 0; break;
            case key::CtrlPgDn: row_ = last; col_ = 0; break;
            case key::Ins: scr_.setInsertMode(!scr_.insertMode()); break;
            case key::Enter:
                if (scr_.insertMode()) {
                    std::string& l = line();
                    // A cursor past the end of the line splits off an empty line.
                    std::string rest = static_cast<std::size_t>(col_) < l.size() ? l.substr(col_) : std::string();
                    if (static_cast<std::size_t>(col_) < l.size()) l.resize(col_);
                    lines_.insert(lines_.begin() + row_ + 1, rest);
                } else if (row_ == last) {
                    lines_.emplace_back();
                }
                ++row_;
                col_ = 0;
                break;
            case key::CtrlY:
                // At least one line always remains, because deleting the only line just empties
                // it.
                if (lines_.size() > 1) {
                    lines_.erase(lines_.begin() + row_);
                    if (row_ > static_cast<int>(lines_.size()) - 1) row_ = static_cast<int>(lines_.size()) - 1;
                } else {
                    lines_[0].clear();
                }
                col_ = 0;
                break;
            case key::Backspace:
                if (col_ > 0) {
                    std::string& l = line();
                    // Past the end of the line, Backspace only moves the cursor left.
                    if (static_cast<std::size_t>(col_) <= l.size()) l.erase(col_ - 1, 1);
                    --col_;
                } else if (row_ > 0) {
                    const std::string rest = line();
                    lines_.erase(lines_.begin() + row_);
                    --row_;
                    col_ = static_cast<int>(line().size());
                    // If the joined line would exceed 160 characters, the line goes back below.
                    // Only the cursor then ends up at the end of the previous line.
                    if (line().size() + rest.size() <= kLineWidth) line() += rest;
                    else lines_.insert(lines_.begin() + row_ + 1, rest);
                }
                break;
            case key::Del: {
                std::string& l = line();
                if (static_cast<std::size_t>(col_) < l.size()) {
                    l.erase(col_, 1);
                } else if (row_ < last && l.size() + lines_[row_ + 1].size() <= kLineWidth) {
                    l.resize(col_, ' ');
                    l += lines_[row_ + 1];
                    lines_.erase(lines_.begin() + row_ + 1);
                }
                break;
            }
            default:
                if (key::isChar(k)) type(static_cast<char>(k));
                break;
        }
    }

    // A typed character; a line that grows past the line width wraps at its
    // last blank (or at the width), the rest going to a new line below.
    void type(char c) {
        std::string& l = line();
        // Typing past the end pads the line with blanks up to the cursor.
        if (l.size() < static_cast<std::size_t>(col_)) l.resize(col_, ' ');
        if (scr_.insertMode() || static_cast<std::size_t>(col_) >= l.size()) l.insert(l.begin() + col_, c);
        else l[col_] = c;
        ++col_;
        if (l.size() <= kLineWidth) return;
        std::size_t cut = l.rfind(' ', kLineWidth);
        // Example: a 161-character line whose last blank up to index 160 is at 150 is cut at 151,
        // and the 10 characters after it form a new line. With no blank, or a blank only at 0, the
        // cut is at 160.
        cut = (cut == std::string::npos || cut == 0) ? kLineWidth : cut + 1;
        std::string rest = l.substr(cut);
        l.resize(cut);
        lines_.insert(lines_.begin() + row_ + 1, rest);
        // If the cursor was inside the moved part, it follows that part. Example: cursor 161, cut
        // 151, so the cursor goes to column 10 of the next line.
        if (static_cast<std::size_t>(col_) > cut) {
            ++row_;
            col_ -= static_cast<int>(cut);
        }
    }

    // The inverse of splitLines: the lines joined by CR LF, with nothing after the last one.
    std::string text() const {
        std::string t;
        for (std::size_t i = 0; i < lines_.size(); ++i) {
            if (i) t += "\r\n";
            t += lines_[i];
        }
        return t;
    }

    // Writes the text (and a line end when asked) over the file.
    bool save(bool lineEnd) {
        std::string t = text();
        if (lineEnd) t += "\r\n";
        JobFileSink out;
        Status s = out.open(fs::resolve(file_));
        // A same-line write adds no CR LF in front, so the file holds exactly this text.
        out.sameLine(t);
        if (s.ok()) s = out.close();
        if (!s.ok()) ALERT(scr_, "Nie zapisano " + file_ + ";;" + s.message());
        return s.ok();
    }

    void print() {
        const Region here = scr_.saveAll();
        // The file is written only when the print dialog confirms. After printing, the view
        // returns to the top-left corner.
        if (DRUKOWAC(ui_) && save(false)) FILETOPRINTER(ui_, file_);
        scr_.restore(here);
        row_ = col_ = top_ = left_ = 0;
    }

    PrintUi& ui_;
    Screen& scr_;
    std::string file_;
    std::vector<std::string> lines_;
    int row_ = 0, col_ = 0, top_ = 0, left_ = 0;
};

}  // namespace

bool MEDIT(PrintUi& ui, const std::string& file) {
    Editor e(ui, file);
    return e.run();
}

}  // namespace st

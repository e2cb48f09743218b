/*
 * Draws the program's fixed message window, its yes/no question and a centred alert box on a
 * Screen. Each waiting form saves the block it covers, draws, reads the keyboard, then restores
 * the block, with a ColorGuard in scope for the duration of the draw. Text is converted from UTF-8
 * to the screen's code page before it is measured, so centring uses the converted byte length. The
 * standing form draws without saving, so its window remains until something else is drawn over it.
 */
#include "screen/window.h"

#include <algorithm>

#include "screen/keyboard.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace st {

namespace okno {
// Centres a text in the window: for 11 characters, (41 - 11) / 2 + 31 = 46.
int textColumn(int len) { return (41 - len) / 2 + 31; }
}  // namespace okno

namespace {

constexpr Attr kDefault = makeAttr(7, 0);         // W/N
constexpr Attr kFrame = makeAttr(0, 7);           // N/W
constexpr Attr kText = makeAttr(15, 0);           // W+/N
constexpr Attr kYellow = makeAttr(14, 0);         // GR+/N
constexpr Attr kAlertFrame = makeAttr(15, 4);     // W+/R
constexpr Attr kAlertText = makeAttr(12, 0);      // R+/N
constexpr Attr kAnswer = makeAttr(15, 4);         // W+/R
constexpr Attr kAnswerMono = makeAttr(0, 7);      // N/W

bool beginsCzyDodac(const Screen& scr, std::string_view bytes) {
    std::string up = scr.codePage().upper(bytes);
    // rfind at position 0 is a prefix test; upper-casing through the code page makes it
    // case-insensitive.
    return up.rfind("CZY DODAC", 0) == 0;
}

// The timed and brief forms: save, draw, wait, restore.
bool showAndWait(Screen& scr, std::string_view text, int seconds, Attr frame, Attr textAttr) {
    ColorGuard guard(scr);
    // The save reaches row 20, one below the frame, so the question's answer box can use the same
    // block.
    Region saved = scr.save(okno::kTop, okno::kLeft, okno::kSaveBottom, okno::kRight);
    drawMessageWindow(scr, text, frame, textAttr);
    // Seconds become milliseconds; zero or negative is passed as 0.
    scr.keyboard().pause(seconds <= 0 ? 0 : seconds * 1000);
    scr.restore(saved);
    return true;
}

}  // namespace

namespace {
void drawWindowBytes(Screen& scr, std::string_view bytes, Attr frameAttr, Attr textAttr) {
    // Clearing first keeps text from an earlier message from showing inside the new frame.
    scr.clear(okno::kTop, okno::kLeft, okno::kBottom, okno::kRight, kDefault);
    scr.box(okno::kTop, okno::kLeft, okno::kBottom, okno::kRight, BoxStyle::Double, false, frameAttr);
    scr.sayData(okno::kTextRow, okno::textColumn(static_cast<int>(bytes.size())), bytes, textAttr);
}
}  // namespace

void drawMessageWindow(Screen& scr, std::string_view text, unsigned char frameAttr,
                       unsigned char textAttr) {
    drawWindowBytes(scr, scr.codePage().fromUtf8(text), frameAttr, textAttr);
}

bool OKNO_(Screen& scr, std::string_view text) { return showAndWait(scr, text, 1, kFrame, kText); }

bool OKNO_(Screen& scr, std::string_view text, int seconds) {
    if (seconds == 1) return showAndWait(scr, text, 1, kFrame, kText);
    return showAndWait(scr, text, seconds, kAlertFrame, seconds == 0 ? kYellow : kAlertText);
}

// Nothing is saved here, so no call restores what the window covers.
bool OKNO_(Screen& scr, std::string_view text, std::string_view /*standing*/) {
    ColorGuard guard(scr);
    drawMessageWindow(scr, text, kFrame, kText);
    return true;
}

bool OKNO(Screen& scr, std::string_view question, std::string_view def, std::string_view third) {
    // Returns before anything is drawn or saved.
    if (third == "T") return true;
    ColorGuard guard(scr);
    Region saved = scr.save(okno::kTop, okno::kLeft, okno::kSaveBottom, okno::kRight);
    std::string q = scr.codePage().fromUtf8(question);
    // The question is already in code-page bytes for the prefix test, so the byte form is drawn
    // directly.
    drawWindowBytes(scr, q, kFrame, beginsCzyDodac(scr, q) ? kYellow : kText);

    // The answer box spans rows 18 to 20, overlapping the window's bottom and reaching the extra
    // saved row.
    scr.clear(18, 37, 20, 65, kDefault);
    scr.box(18, 37, 20, 65, BoxStyle::Single, false, kDefault);
    scr.showCursor(true);
    // Lowercase defaults are normalised; a blank default leaves the answer ' ', which the loop
    // below treats as no default for Enter.
    char answer = def.empty() ? ' ' : def[0];
    if (answer == 't') answer = 'T';
    if (answer == 'n') answer = 'N';
    scr.say(19, 38, "      [T/N]  ? ", kText);
    int ansCol = scr.col();
    // The answer sits where the screen reports its column after the prompt, and the cursor is
    // placed on it.
    scr.putByte(19, ansCol, static_cast<std::uint8_t>(answer), scr.isColor() ? kAnswer : kAnswerMono);
    scr.setCursor(19, ansCol);
    Keyboard& kb = scr.keyboard();
    // T or N in either case ends at once; Enter ends only with a non-blank answer; all other keys,
    // Esc included, are ignored.
    for (;;) {
        int k = kb.waitKey();
        if (k == 'T' || k == 't') {
            answer = 'T';
            break;
        }
        if (k == 'N' || k == 'n') {
            answer = 'N';
            break;
        }
        if (k == key::Enter && answer != ' ') break;
    }
    scr.restore(saved);
    return answer == 'T';
}

int ALERT(Screen& scr, std::string_view text, const std::vector<std::string>& buttons) {
    ColorGuard guard(scr);
    guard.alsoVisibility();
    const CodePage& cp = scr.codePage();
    std::vector<std::string> lines;
    {
        std::string bytes = cp.fromUtf8(text);
        size_t start = 0;
        for (;;) {
            size_t p = bytes.find(';', start);
            lines.push_back(bytes.substr(start, p == std::string::npos ? std::string::npos : p - start));
            if (p == std::string::npos) break;
            start = p + 1;
        }
    }
    std::vector<std::string> btns;
    for (const auto& b : buttons) btns.push_back(cp.fromUtf8(b));
    if (btns.empty()) btns.push_back("Ok");
    int btnWidth = 0;
    // Each button takes its text plus 4 columns (a space on each side and a 2-column gap), less
    // the final gap: "Ok" alone is 2 + 4 - 2 = 4.
    for (const auto& b : btns) btnWidth += static_cast<int>(b.size()) + 4;
    btnWidth -= 2;
    int width = btnWidth;
    for (const auto& l : lines) width = std::max(width, static_cast<int>(l.size()));
    // Four columns and rows are added for frame and margin, capped at the screen size: one
    // 10-character line with "Ok" gives width 14 and height 5.
    width = std::min(width + 4, Screen::kCols);
    int height = std::min(static_cast<int>(lines.size()) + 4, Screen::kRows);
    int top = (Screen::kRows - height) / 2;
    int left = (Screen::kCols - width) / 2;
    int bottom = top + height - 1, right = left + width - 1;

    constexpr Attr kBox = makeAttr(15, 4);    // W+/R
    constexpr Attr kSel = makeAttr(4, 15);    // R/W+: the chosen button
    Region saved = scr.save(top, left, bottom, right);
    scr.box(top, left, bottom, right, BoxStyle::Single, true, kBox);
    // Lines stop before the button row at bottom - 1; each is cut to width - 2 and starts no
    // further left than inside the frame.
    for (size_t i = 0; i < lines.size() && top + 1 + static_cast<int>(i) < bottom - 1; ++i) {
        const std::string& l = lines[i];
        int c = left + (width - static_cast<int>(l.size())) / 2;
        scr.sayData(top + 1 + static_cast<int>(i), std::max(c, left + 1),
                    l.substr(0, static_cast<size_t>(width - 2)), kBox);
    }
    int btnRow = bottom - 1;
    int btnLeft = left + (width - btnWidth) / 2;
    scr.showCursor(false);
    int sel = 0;
    Keyboard& kb = scr.keyboard();
    int result = 0;
    for (;;) {
        int c = btnLeft;
        // All buttons are redrawn each time round so the highlight follows `sel`.
        for (size_t i = 0; i < btns.size(); ++i) {
            scr.sayData(btnRow, c, " " + btns[i] + " ", static_cast<int>(i) == sel ? kSel : kBox);
            c += static_cast<int>(btns[i].size()) + 4;
        }
        int k = kb.waitKey();
        // Esc leaves `result` at 0.
        if (k == key::Esc) break;
        if (k == key::Enter) {
            result = sel + 1;
            break;
        }
        int n = static_cast<int>(btns.size());
        // Moves wrap: with two buttons, Left from the first gives (0 + 2 - 1) % 2 = 1.
        if (k == key::Left || k == key::ShiftTab || k == key::Up) sel = (sel + n - 1) % n;
        if (k == key::Right || k == key::Tab || k == key::Down) sel = (sel + 1) % n;
        if (key::isChar(k)) {
            // A letter chooses at once without Enter; letters are compared upper-cased through the
            // code page, and the first button whose first letter matches wins.
            std::uint8_t up = cp.upper(static_cast<std::uint8_t>(k));
            for (int i = 0; i < n; ++i)
                if (!btns[i].empty() && cp.upper(static_cast<std::uint8_t>(btns[i][0])) == up) {
                    result = i + 1;
                    break;
                }
            if (result) break;
        }
    }
    scr.restore(saved);
    return result;
}

}  // namespace st

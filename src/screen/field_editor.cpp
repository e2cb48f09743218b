/*
 * Applies keys to a fixed-width edit buffer. The picture decides which positions are editable, and
 * nextPos and prevPos walk only those. key() handles movement and editing keys itself and passes
 * characters to typeChar, which applies the number, date or text rules. fresh_ and typeOut_ carry
 * state between keys: fresh_ decides whether a typed key clears the field first, and typeOut_
 * blocks typing once the last position is filled. enter() sets both and records the buffer that
 * Ctrl+U restores.
 */
#include "screen/field_editor.h"

#include <algorithm>
#include <vector>

#include "platform/keys.h"

namespace st {

void FieldEditor::setBuffer(std::string buffer) {
    buf_ = std::move(buffer);
    // A cursor past the new end moves to the last byte, or to 0 for an empty buffer; for example,
    // position 8 with a 5-byte buffer becomes 4.
    if (pos_ >= static_cast<int>(buf_.size())) pos_ = buf_.empty() ? 0 : static_cast<int>(buf_.size()) - 1;
}

void FieldEditor::enter() {
    edited_ = false;
    orig_ = buf_;
    pos_ = firstPos();
    fresh_ = true;
    typeOut_ = false;
}

void FieldEditor::setPos(int p) {
    // Clamped to the last byte first; a spot that is not editable falls back to the first editable
    // position.
    pos_ = std::min(p, static_cast<int>(buf_.size()) - 1);
    if (!editable(pos_)) pos_ = firstPos();
}

bool FieldEditor::editable(int pos) const {
    if (pos < 0 || pos >= static_cast<int>(buf_.size())) return false;
    switch (kind_) {
        case Kind::Text: return !pic_.isLiteral(pos);
        case Kind::Number:
        // Numbers and dates accept only the picture's digit positions, so points and separators
        // are skipped; text refuses only literals.
        case Kind::Date: return pic_.isDigitPos(pos);
    }
    return false;
}

// With no editable position nextPos returns the width, and the cursor stays at 0.
int FieldEditor::firstPos() const { return nextPos(-1) < static_cast<int>(buf_.size()) ? nextPos(-1) : 0; }

int FieldEditor::lastPos() const {
    int p = prevPos(static_cast<int>(buf_.size()));
    return p < 0 ? 0 : p;
}

int FieldEditor::nextPos(int pos) const {
    for (int p = pos + 1; p < static_cast<int>(buf_.size()); ++p)
        if (editable(p)) return p;
    return static_cast<int>(buf_.size());
}

int FieldEditor::prevPos(int pos) const {
    for (int p = pos - 1; p >= 0; --p)
        if (editable(p)) return p;
    return -1;
}

void FieldEditor::deleteAt(int pos) {
    if (!editable(pos)) return;
    // Date digits never shift, so a delete only blanks the one position.
    if (kind_ == Kind::Date) {
        buf_[static_cast<size_t>(pos)] = ' ';
        return;
    }
    // Shift the editable positions of the same run (the integer or decimal
    // part of a number, the whole text) one place left.
    int end = static_cast<int>(buf_.size());
    if (kind_ == Kind::Number) {
        size_t dot = pic_.templ().find('.');
        // Deleting in the integer part stops shifting at the point, so decimals never move into
        // it; in the decimals the run goes to the end.
        if (dot != std::string::npos && pos < static_cast<int>(dot)) end = static_cast<int>(dot);
    }
    int p = pos;
    for (;;) {
        int q = nextPos(p);
        if (q >= end) break;
        buf_[static_cast<size_t>(p)] = buf_[static_cast<size_t>(q)];
        p = q;
    }
    // The last position of the run is left blank.
    buf_[static_cast<size_t>(p)] = ' ';
}

void FieldEditor::numberDot() {
    size_t dot = pic_.templ().find('.');
    if (dot == std::string::npos) return;
    // Right-justify what was typed in the integer part.
    std::string typedDigits;
    std::vector<int> positions;
    for (int p = 0; p < static_cast<int>(dot); ++p) {
        if (!editable(p)) continue;
        positions.push_back(p);
        char c = buf_[static_cast<size_t>(p)];
        if (c != ' ') typedDigits += c;
    }
    for (int p = 0; p < static_cast<int>(dot); ++p)
        if (!editable(p)) buf_[static_cast<size_t>(p)] = ' ';
    // The typed digits go to the last integer positions with blanks in front; for example, "12 "
    // in three integer positions becomes " 12".
    size_t n = positions.size();
    for (size_t i = 0; i < n; ++i) {
        size_t fromEnd = n - 1 - i;
        buf_[static_cast<size_t>(positions[i])] =
            fromEnd < typedDigits.size() ? typedDigits[typedDigits.size() - 1 - fromEnd] : ' ';
    }
    // Literal group separators show again between digits.
    bool seen = false;
    // A literal position shows its template character only once a digit lies to its left, so no
    // separator leads the number.
    for (int p = 0; p < static_cast<int>(dot); ++p) {
        if (editable(p)) {
            if (buf_[static_cast<size_t>(p)] >= '0' && buf_[static_cast<size_t>(p)] <= '9') seen = true;
        } else {
            buf_[static_cast<size_t>(p)] = seen ? pic_.templ()[static_cast<size_t>(p)] : ' ';
        }
    }
    buf_[dot] = '.';
    // The cursor moves to the first decimal position, or to the last editable one when nothing
    // editable follows the point.
    pos_ = nextPos(static_cast<int>(dot));
    if (pos_ >= static_cast<int>(buf_.size())) pos_ = lastPos();
}

void FieldEditor::typed(char c, bool* filled) {
    buf_[static_cast<size_t>(pos_)] = c;
    int p = nextPos(pos_);
    // Typing the last position sets typeOut_ and reports filled; the cursor stays on that
    // position.
    if (p >= static_cast<int>(buf_.size())) {
        typeOut_ = true;
        *filled = true;
    } else {
        pos_ = p;
    }
}

bool FieldEditor::key(int k, bool insert, const CodePage& cp, bool* filled) {
    *filled = false;
    // Ctrl+U counts as an edit for edited_, even though it leaves modified_ unset.
    const bool editing = key::isChar(k) || k == key::Backspace || k == key::Del || k == key::CtrlY || k == key::CtrlU;
    const int n = static_cast<int>(buf_.size());
    bool used = true;
    switch (k) {
        case key::Left:
            typeOut_ = false;
            if (int p = prevPos(pos_); p >= 0) pos_ = p;
            fresh_ = false;
            break;
        case key::Right:
            if (int p = nextPos(pos_); p < n) pos_ = p;
            fresh_ = false;
            break;
        case key::Home:
            typeOut_ = false;
            pos_ = firstPos();
            fresh_ = false;
            break;
        case key::End: {
            typeOut_ = false;
            int last = -1;
            for (int p = 0; p < n; ++p)
                if (editable(p) && buf_[static_cast<size_t>(p)] != ' ') last = p;
            // Lands just after the last non-blank editable position; for example, after "AB" in a
            // five-wide text it lands on position 2. A field filled to its last position keeps the
            // cursor there.
            int p = last < 0 ? firstPos() : nextPos(last);
            pos_ = p < n ? p : lastPos();
            fresh_ = false;
            break;
        }
        case key::Backspace:
            fresh_ = false;
            // After the field filled, the cursor already sits on the last typed position, so
            // Backspace deletes there instead of moving back first.
            if (typeOut_) {
                typeOut_ = false;
                deleteAt(pos_);
                modified_ = true;
            } else if (int p = prevPos(pos_); p >= 0) {
                pos_ = p;
                deleteAt(p);
                modified_ = true;
            }
            break;
        case key::Del:
            fresh_ = false;
            typeOut_ = false;
            deleteAt(pos_);
            modified_ = true;
            break;
        case key::CtrlY:
            fresh_ = false;
            typeOut_ = false;
            // Only editable positions are blanked, so literals after the cursor stay.
            for (int p = pos_; p < n; ++p)
                if (editable(p)) buf_[static_cast<size_t>(p)] = ' ';
            modified_ = true;
            break;
        case key::CtrlU:
            buf_ = orig_;
            pos_ = firstPos();
            typeOut_ = false;
            break;
        default:
            // Every character counts as used, also one the field refuses.
            used = key::isChar(k);
            if (used) typeChar(static_cast<unsigned char>(k), insert, cp, filled);
            break;
    }
    if (used && editing) edited_ = true;
    return used;
}

void FieldEditor::typeChar(unsigned char b, bool insert, const CodePage& cp, bool* filled) {
    const int n = static_cast<int>(buf_.size());
    if (typeOut_) return;  // full: only Enter or a movement key leaves

    if (kind_ == Kind::Number) {
        bool numKey = (b >= '0' && b <= '9') || b == '-' || b == '.' || b == ',';
        if (!numKey) return;
        // The clearing keeps the point and blanks every other position, sign and separators
        // included.
        if (fresh_ && pos_ == firstPos()) {  // the first key clears the field
            for (int p = 0; p < n; ++p)
                buf_[static_cast<size_t>(p)] = pic_.templ()[static_cast<size_t>(p)] == '.' ? '.' : ' ';
        }
        fresh_ = false;
        modified_ = true;
        if (b == '.' || b == ',') {
            numberDot();
            return;
        }
        // A minus anywhere in the buffer is removed instead of a second one being typed.
        if (b == '-' && buf_.find('-') != std::string::npos) {
            // a second minus takes the sign away
            for (char& c : buf_)
                if (c == '-') c = ' ';
            return;
        }
        size_t dot = pic_.templ().find('.');
        bool inInt = dot == std::string::npos || pos_ < static_cast<int>(dot);
        // Insert shifts only when the last integer position is blank, so no digit is pushed out; a
        // full integer part is overtyped.
        if (inInt && insert) {
            // Make room: shift the integer part right from the cursor when the
            // last integer position is free.
            int end = dot == std::string::npos ? n : static_cast<int>(dot);
            int lastInt = prevPos(end);
            if (lastInt >= 0 && buf_[static_cast<size_t>(lastInt)] == ' ') {
                for (int p = lastInt; p > pos_;) {
                    int q = prevPos(p);
                    if (q < pos_) break;
                    buf_[static_cast<size_t>(p)] = buf_[static_cast<size_t>(q)];
                    p = q;
                }
            }
        }
        typed(static_cast<char>(b), filled);
        return;
    }

    if (kind_ == Kind::Date) {
        if (b < '0' || b > '9') return;
        fresh_ = false;
        modified_ = true;
        typed(static_cast<char>(b), filled);
        return;
    }

    // Text
    int v = pic_.acceptText(pos_, b, &cp);
    // A negative result refuses the key; otherwise v is the byte stored, which may differ from the
    // key typed.
    if (v < 0) return;
    if (fresh_ && pic_.clearOnFirstKey() && pos_ == firstPos()) {
        for (int p = 0; p < n; ++p)
            if (editable(p)) buf_[static_cast<size_t>(p)] = ' ';
    }
    fresh_ = false;
    modified_ = true;
    bool literals = false;
    for (int p = 0; p < n; ++p)
        if (!editable(p)) literals = true;
    // Text with literal positions is never shifted, because the shift below moves every byte and
    // would carry characters across the literals.
    if (insert && !literals) {
        for (int p = n - 1; p > pos_; --p) buf_[static_cast<size_t>(p)] = buf_[static_cast<size_t>(p - 1)];
    }
    typed(static_cast<char>(v), filled);
}

}  // namespace st

// The editing rules of one input field, without a screen: an edit buffer of
// the picture's width, the cursor in it, and what each key does to them.
// Forms (form.h) draw the buffer and bind it to a variable; the password
// prompt uses a one-character editor; tests drive it key by key.
//
// Keys:
//   characters        typed at the cursor (insert or overwrite as the caller
//                     says); the picture decides what a position accepts
//                     (text: its template letters, "@!" upper case; numbers
//                     and dates: digits); a key typed past the last position
//                     is refused until Enter or a movement key leaves
//   Left/Right/Home/End   move over the editable positions
//   Backspace/Del     delete (the rest of the number part or text moves left)
//   Ctrl+Y            clears from the cursor to the end
//   Ctrl+U            undoes the changes since the field was entered
// Number fields: the first typed digit (or "-" or ".") on the first position
// clears the field; "." or "," moves to the decimals with what was typed
// right-aligned before the point; a second "-" takes the sign away.  Date
// fields take digits in dd.mm.yyyy.  Every other key is not used (false).
#pragma once
#include <string>

#include "text/codepage.h"
#include "text/picture.h"

namespace st {

class FieldEditor {
public:
    enum class Kind { Text, Number, Date };

    FieldEditor(Kind kind, Picture picture) : kind_(kind), pic_(std::move(picture)) {}

    Kind kind() const { return kind_; }
    const Picture& picture() const { return pic_; }

    // The buffer as shown (data bytes), e.g. a value formatted in the
    // picture.  Setting it keeps the cursor where it is when still inside.
    const std::string& buffer() const { return buf_; }
    void setBuffer(std::string buffer);

    // The cursor enters the field: the current buffer is what Ctrl+U goes
    // back to, the cursor is on the first editable position and the next
    // typed key of a number clears the field.
    void enter();
    // The cursor stays in the field after a refused value: the buffer is
    // kept as typed and the field counts as not full.
    void resume() { typeOut_ = false; }

    // Applies one key; true when the key was used.  `filled` is set when the
    // last position has just been typed.
    bool key(int k, bool insert, const CodePage& cp, bool* filled);

    int pos() const { return pos_; }
    // Moves the cursor to `p`, or to the first editable position when `p`
    // is not one.
    void setPos(int p);
    bool editable(int pos) const;
    int firstPos() const;
    // Whether a character or an editing key changed the field since enter().
    bool edited() const { return edited_; }
    // Whether any key changed the buffer since clearModified().
    bool modified() const { return modified_; }
    void clearModified() { modified_ = false; }

private:
    int lastPos() const;
    int nextPos(int pos) const;  // next editable position, or the width when none
    int prevPos(int pos) const;  // previous editable position, or -1
    void numberDot();
    void deleteAt(int pos);
    void typed(char c, bool* filled);  // puts c at the cursor and moves on
    void typeChar(unsigned char b, bool insert, const CodePage& cp, bool* filled);

    Kind kind_;
    Picture pic_;
    std::string buf_;
    std::string orig_;      // the buffer when the field was entered (Ctrl+U)
    int pos_ = 0;
    bool fresh_ = true;     // no key typed since the field was entered
    bool typeOut_ = false;  // typed past the last position (full)
    bool edited_ = false;
    bool modified_ = false;
};

}  // namespace st

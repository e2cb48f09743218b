// The browser's incremental search: typed characters build a search text that
// is sought, as the beginning of a key, in the current order of the asset
// table (the date key in order 1, the index in order 2, the group key in
// order 3).
//
// A character extends the text only when some key begins with the longer
// text; otherwise the table goes back to the record it stood on and the text
// stays as it was (there is no nearest-match positioning, no message and no
// sound).  Backspace drops the last character and seeks the shorter text; an
// empty text goes to the first record of the order.  The text holds at most
// 19 characters: a further character seeks the 19 characters again and is not
// added.  Characters are taken in upper case.
#pragma once
#include <string>
#include <string_view>

namespace st {

class Table;

class IncrementalSearch {
public:
    static constexpr std::size_t kMaxLength = 19;
    static constexpr int kShownWidth = 11;  // row 24, columns 0..10

    // Whether a typed character starts or extends a search: one of the
    // search characters `znaki`, except a blank while the text is empty.
    // (Backspace is always a search key; keys with Alt never are: the caller
    // does not pass them here.)
    bool isSearchChar(int ch, std::string_view znaki) const;

    // Backspace: drops the last character and seeks the rest.  True when the
    // table stands on a record whose key begins with the new text.
    bool backspace(Table& t);
    // A search character: seeks the text followed by the character in upper
    // case (the text alone when it is full).  True when found.
    bool type(Table& t, char ch);

    // The text as written on row 24: padded with blanks to 11 characters
    // (longer texts are written whole).
    std::string shown() const;

    const std::string& text() const { return text_; }
    void clear() { text_.clear(); }

private:
    // Seeks `key` in the controlling order; on failure goes back to `rec`.
    static bool seekOrReturn(Table& t, const std::string& key);

    std::string text_;
};

}  // namespace st

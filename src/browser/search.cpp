/*
 * Builds the incremental search text and seeks it in the table's current order. On a miss the
 * table goes back to the record it stood on.
 */
#include "browser/search.h"
#include "base/text.h"

#include "store/table.h"

namespace st {

bool IncrementalSearch::isSearchChar(int ch, std::string_view znaki) const {
    if (ch <= 0 || ch > 255) return false;
    // A blank cannot start a search text.
    if (ch == ' ' && text_.empty()) return false;
    return znaki.find(static_cast<char>(ch)) != std::string_view::npos;
}

bool IncrementalSearch::seekOrReturn(Table& t, const std::string& key) {
    const uint32_t rec = t.recno();
    bool found;
    if (key.empty()) {
        found = t.goTop().ok();  // an empty text finds the first record of the order
    } else {
        found = t.seek(key).found();
    }
    // The grid must not move on a miss.
    if (!found) ignore(t.go(rec), "the grid settles");

    return found;
}

bool IncrementalSearch::backspace(Table& t) {
    if (!text_.empty()) text_.pop_back();
    return seekOrReturn(t, text_);
}

bool IncrementalSearch::type(Table& t, char ch) {
    const char c = upperAscii(ch);
    const bool full = text_.size() >= kMaxLength;
    // A full text seeks its 19 characters again, and the new character is dropped.
    std::string key = full ? text_ : text_ + static_cast<char>(c);
    bool found = seekOrReturn(t, key);
    // The text grows only on a hit, so a miss leaves the old text in place.
    if (found && !full) text_ = key;
    return found;
}

std::string IncrementalSearch::shown() const {
    std::string s = text_;
    if (s.size() < static_cast<std::size_t>(kShownWidth)) s.resize(kShownWidth, ' ');
    return s;
}

}  // namespace st

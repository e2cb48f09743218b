#include "util/password.h"

#include <algorithm>

#include "base/text.h"
#include "platform/keys.h"
#include "util/config.h"

namespace st {

namespace {

size_t shownLength(const std::string& s) { return rtrim(s).size(); }

std::string setting(std::string_view logicalName, std::string_view fallback) {
    CfgValue v = GETCFGVALUE(logicalName);
    if (blank(v.text)) return std::string(fallback);
    return v.text;
}

}  // namespace

bool PasswordEntry::key(int k) {
    if (ended_) return true;
    // The one-character field of each step: a character fills it; Enter, Esc
    // and Backspace leave it blank.  Its content is added to the entry.
    if (key::isChar(k)) {
        entry_ += upperAscii(static_cast<char>(k));
    } else if (k == key::Enter || k == key::Esc) {
        entry_ += ' ';
        ended_ = true;
    } else if (k == key::Backspace) {
        // The blank just added and the character before it.
        entry_.resize(entry_.size() >= 1 ? entry_.size() - 1 : 0);
    } else {
        return false;  // other keys do not end the one-character field
    }
    if (entry_.size() >= size_t(kLength)) {
        entry_.resize(kLength);
        ended_ = true;
    }
    return ended_;
}

std::string PasswordEntry::mask() const {
    const size_t n = std::min(shownLength(entry_), size_t(kLength));
    std::string m(n, '*');
    if (entry_.size() < size_t(kLength)) m += '_';
    m.resize(kLength, ' ');
    return m;
}

int PasswordEntry::cursor() const { return static_cast<int>(std::min(shownLength(entry_), size_t(kLength - 1))); }

bool PasswordEntry::matches(std::string_view expected) const {
    std::string typed = upperAscii(entry_);
    std::string want = upperAscii(expected);
    typed.resize(shownLength(typed));
    want.resize(shownLength(want));
    const bool same = typed == want;
    for (char& c : typed) c = 0;
    return same;
}

void PasswordEntry::wipe() {
    for (char& c : entry_) *const_cast<volatile char*>(&c) = 0;
    entry_.clear();
    ended_ = false;
}

std::string deletePassword() { return setting("DELPASSWORD", kDefaultDeletePassword); }
std::string wipePassword() { return setting("WIPEPASSWORD", kDefaultWipePassword); }

}  // namespace st

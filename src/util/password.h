// The masked password entry (GET_HHHHH) as a state machine without a screen,
// the comparison HASLO makes, and the two passwords of the deletion menu.
//
// An entry takes up to 10 characters, one key at a time; every typed letter
// is taken in upper case.  Enter and Esc end the entry (Esc does not cancel:
// what was typed so far is compared like any other entry), and so does the
// tenth character.  Backspace removes the last character (nothing on an
// empty entry).  The screen shows only the mask: one "*" per character, then
// "_" where the next one goes.  The typed text is never shown, written or
// kept: wipe() overwrites it once it has been compared.
#pragma once
#include <string>
#include <string_view>

namespace st {

class PasswordEntry {
public:
    static constexpr int kLength = 10;

    PasswordEntry() = default;
    ~PasswordEntry() { wipe(); }
    PasswordEntry(const PasswordEntry&) = delete;
    PasswordEntry& operator=(const PasswordEntry&) = delete;

    // One key (platform/keys.h codes; characters are data bytes, already in
    // upper case for letters outside ASCII).  True when the entry has ended.
    bool key(int k);
    bool ended() const { return ended_; }

    // The mask of 10 columns and the column (0-9) of the next character.
    std::string mask() const;
    int cursor() const;

    // Whether the entry equals `expected`, without regard to ASCII letter
    // case and to trailing blanks.
    bool matches(std::string_view expected) const;

    // Overwrites and empties the entry.
    void wipe();

private:
    std::string entry_;
    bool ended_ = false;
};

// The deletion password (one asset) and the total-deletion password: the
// settings "DELPASSWORD" and "WIPEPASSWORD" of section "System" of the
// settings file; when a setting is absent or empty, the defaults below.
inline constexpr std::string_view kDefaultDeletePassword = "KRET";
inline constexpr std::string_view kDefaultWipePassword = "WYMIATANIE";
std::string deletePassword();
std::string wipePassword();

}  // namespace st

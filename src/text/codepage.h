// The code pages of the data as the screen sees them.
//
// Text in the tables, in screen cells and in key codes is 8-bit text in a DOS
// code page: code page 852 (Latin-2) by default, Mazovia when the marker file
// "MAZOVIA.TXT" exists in the data directory.  A CodePage maps every byte to
// the character the console shows for it (letters, box-drawing characters,
// and the DOS glyphs of bytes 1-31 such as the arrows 24-27) and back, and
// knows upper and lower case of its letters.
//
// The rest of the program writes its screen texts in UTF-8 source; they are
// turned into data bytes with fromUtf8() when drawn.  Text taken from a table
// is already data bytes and must be drawn as it is (Screen::sayData).
//
// The Polish letters of both pages and the conversions between the pages
// (STOLPL, USUNPL) are in text/polish.h; the case tables here take the Polish
// letters from there.
#pragma once
#include "base/utf8.h"
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace st {

class CodePage {
public:
    enum class Id { Cp852, Mazovia };

    static const CodePage& cp852();
    static const CodePage& mazovia();
    // Mazovia when `dataDir` holds "MAZOVIA.TXT" (any letter case), else 852.
    static const CodePage& forDirectory(const std::string& dataDir);

    Id id() const { return id_; }
    const char* name() const { return id_ == Id::Cp852 ? "852" : "Mazovia"; }

    // The character shown for a byte (byte 0 shows as a blank).
    char32_t toUnicode(std::uint8_t b) const { return glyphs_[b]; }
    const std::array<char32_t, 256>& glyphs() const { return glyphs_; }
    // The byte of a character, or -1 when the code page has none.  Plain
    // ASCII 32-126 maps to itself.
    int fromUnicode(char32_t c) const;

    // Data bytes to UTF-8 (for tests and for terminal output).
    std::string toUtf8(std::string_view bytes) const;
    // UTF-8 to data bytes.  Valid UTF-8 sequences become the code page's
    // byte (`missing` when it has none); a byte that does not start a valid
    // UTF-8 sequence is taken as a data byte already, so table text mixed
    // into a message survives.  Controls below 32 pass through.
    std::string fromUtf8(std::string_view utf8, char missing = '?') const;

    // Case of letters, Polish letters included ('ą' <-> 'Ą' as bytes).
    std::uint8_t upper(std::uint8_t b) const { return upper_[b]; }
    std::uint8_t lower(std::uint8_t b) const { return lower_[b]; }
    std::string upper(std::string_view bytes) const;
    bool isLetter(std::uint8_t b) const { return upper_[b] != lower_[b]; }

private:
    explicit CodePage(Id id);
    Id id_;
    std::array<char32_t, 256> glyphs_{};
    std::array<std::uint8_t, 256> upper_{}, lower_{};
};


}  // namespace st

// The two DOS code pages Polish text may be stored in, Mazovia and Latin-2
// (code page 852), and the conversions between them.
//
// Polish letters, byte values (capital, small):
//
//   letter            Mazovia   Latin-2
//   A with ogonek     8F 86     A4 A5
//   C with acute      95 8D     8F 86
//   E with ogonek     90 91     A8 A9
//   L with stroke     9C 92     9D 88
//   N with acute      A5 A4     E3 E4
//   O with acute      A3 A2     E0 A2
//   S with acute      98 9E     97 98
//   Z with dot        A1 A7     BD BE
//   Z with acute      A0 A6     8D AB
//
// The same byte means different letters in the two pages (86 is small a with
// ogonek in Mazovia and small c with acute in Latin-2), so nothing here can
// tell which page a text is in: the caller says.
#pragma once
#include <array>
#include <string>
#include <string_view>

namespace st {

enum class PolishCodePage { Latin2, Mazovia };

// One Polish letter: its capital and small byte in each page, and the plain
// capital that stands for it when Polish letters are stripped.
struct PolishLetter {
    unsigned char mazCap, mazSmall, latCap, latSmall;
    char plain;
};

// The nine letters, in the order the conversions match them (A with ogonek
// first): the one table of Polish letters; the code pages take their case
// pairs from it.
extern const std::array<PolishLetter, 9> kPolishLetters;

// The name-conversion items of STOLPL:
//   1  Mazovia letters -> plain capitals A C E L N O S Z Z
//   2  Latin-2 letters -> plain capitals
//   3  Mazovia letters -> the Latin-2 capital of the same letter
//   4  Latin-2 letters -> the Mazovia capital of the same letter
// Small and capital letters both give the capital; every other byte is
// copied.  The result has the length of the input.  Any other item returns
// the text unchanged.
std::string stolplConvert(std::string_view text, int item);

// The four menu lines of STOLPL, each showing the eighteen letters in the
// bytes of the page it reads (and, for items 3 and 4, the nine capitals in
// the bytes of the page it writes), so the line that looks right tells which
// page the screen and the data use.
std::array<std::string, 4> stolplMenuLines();

// USUNPL: every Polish letter of the page replaced by its plain capital
// letter; same length.
std::string USUNPL(std::string_view text, PolishCodePage page);

// The code page USUNPL assumes for the data of directory `dir`:
//   1. Latin-2;
//   2. when "QJ.BAT" exists or the company name (upper-cased) contains
//      "MIRTA": Latin-2 if "QJ.BAT" (upper-cased; empty when missing) contains
//      "REM PKEYB", else Mazovia if it contains "PKEYB", else Latin-2;
//   3. Latin-2 when "LATIN.TXT" exists; then Mazovia when "MAZOVIA.TXT"
//      exists (this test is last and wins).
// File names are matched without regard to case.
PolishCodePage usunplCodePage(const std::string& dir, std::string_view companyName);

}  // namespace st

// The printer commands inside a print-job file, read the way the rendering
// back-end (and the PDF export) interpret them.
//
// A command starts with ESC (27).  `ESCREAD` reads one:
//   - when the second byte after the ESC is a digit, the group is the one
//     byte after the ESC (ESC "(10U" has the group "("), otherwise the two
//     bytes after it (ESC "(s20H" has "(s", ESC "&l0O" has "&l");
//   - a group beginning with "I" is the bitmap directive
//     ESC "I;" file ";" x1 ";" y1 ";" x2 ";" y2, which runs to the line end
//     and swallows it (CR, and an LF right after it);
//   - otherwise the value is the run of decimal digits after the group (0
//     when there is none) and the terminator the one byte after the digits.
// `ESCDECODE` says what a sequence does (PCL, see the table in escape.cpp);
// anything it does not know (ESC "3", ESC "!", other groups) is printed as
// text by the back-end: the ESC as a blank, the rest as it stands.
//
// `POLSKIE` turns an overstrike letter, BS, mark into one Polish letter of
// code page 852 ("L", BS, "/" is Ł = 157).
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace st {

struct EscSequence {
    std::string group;        // "&l", "(s", "(", "I;" ...
    long value = 0;           // the digits after the group
    bool hasDigits = false;
    char terminator = 0;      // the byte after the digits
    // Bitmap directive
    bool bitmap = false;
    std::string file;         // second part, empty when fewer than six parts
    std::vector<long> rect;   // x1, y1, x2, y2 (empty when fewer than six parts)
    std::size_t length = 0;   // bytes from the ESC to the end of the sequence
};

enum class EscRead { Ok, Incomplete };

// Reads the sequence that starts at data[0] (an ESC).  Incomplete when the
// data end before the sequence does and more may follow (`atEnd` false);
// at the end of the file a cut sequence reads as far as it goes (and is then
// not recognised unless it is a bitmap directive).
EscRead ESCREAD(std::string_view data, bool atEnd, EscSequence& out);

enum class EscAction {
    Unknown,      // print as text
    NoEffect,     // accepted, nothing changes
    Orientation,  // value 1 = landscape (only recorded)
    Underline,    // arg: 1 on, 0 off
    Width,        // characters per inch
    Size,         // points
    Italic,       // arg: 1 on, 0 off
    Weight,       // arg: weight (n x 200)
    Bitmap,
};

struct EscEffect {
    EscAction action = EscAction::Unknown;
    long arg = 0;
};

EscEffect ESCDECODE(const EscSequence& seq);

// The Polish letter for letter, BS, mark: a code page 852 byte, or nothing
// for a letter that has none (the back-end then prints the letter and the
// mark).
std::optional<unsigned char> POLSKIE(unsigned char letter, unsigned char mark);

// ADVD: splits a text at a separator (";" by default) into its parts.
std::vector<std::string> ADVD(std::string_view text, char sep = ';');

}  // namespace st

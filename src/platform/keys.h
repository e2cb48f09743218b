// Key codes of the keyboard layer (header only, no dependencies).
//
// A key is an int:
//   0            no key (a timed wait ran out)
//   1 .. 31      control keys; Ctrl+letter is the letter's position in the
//                alphabet (Ctrl+A = 1 ... Ctrl+Z = 26).  Backspace (8), Tab (9),
//                Enter (13) and Esc (27) have their ASCII values, so Ctrl+H,
//                Ctrl+I and Ctrl+M read as Backspace, Tab and Enter.
//   32 .. 255    a character, as a byte of the data code page (code page 852
//                by default, Mazovia when the data directory says so): typed
//                "ą" arrives as 165 in code page 852.  Compare with
//                st::key::ch('a') for ASCII letters.
//   256 ..       named keys below: cursor keys, function keys with their
//                Shift/Ctrl/Alt forms, Alt+letter and Alt+digit.
//
// Every key that a screen of the program names has a code here; the terminal
// layer (platform/keydecode.h) turns the byte sequences of xterm, tmux and the
// Linux console into these codes.
#pragma once
#include <string>

#include "base/text.h"

namespace st::key {

constexpr int None = 0;

// Control keys (ASCII values).
constexpr int CtrlA = 1, CtrlB = 2, CtrlC = 3, CtrlD = 4, CtrlE = 5, CtrlF = 6, CtrlG = 7;
constexpr int Backspace = 8, Tab = 9, CtrlJ = 10, CtrlK = 11, CtrlL = 12, Enter = 13;
constexpr int CtrlN = 14, CtrlO = 15, CtrlP = 16, CtrlQ = 17, CtrlR = 18, CtrlS = 19;
constexpr int CtrlT = 20, CtrlU = 21, CtrlV = 22, CtrlW = 23, CtrlX = 24, CtrlY = 25;
constexpr int CtrlZ = 26, Esc = 27;
constexpr int CtrlM = Enter;   // the editor's "insert line" key arrives as Enter
constexpr int Space = 32;

// Cursor and editing keys.
constexpr int Up = 0x101, Down = 0x102, Left = 0x103, Right = 0x104;
constexpr int Home = 0x105, End = 0x106, PgUp = 0x107, PgDn = 0x108;
constexpr int Ins = 0x109, Del = 0x10A, ShiftTab = 0x10B;
constexpr int CtrlUp = 0x111, CtrlDown = 0x112, CtrlLeft = 0x113, CtrlRight = 0x114;
constexpr int CtrlHome = 0x115, CtrlEnd = 0x116, CtrlPgUp = 0x117, CtrlPgDn = 0x118;
constexpr int CtrlIns = 0x119, CtrlDel = 0x11A;
constexpr int AltUp = 0x121, AltDown = 0x122, AltLeft = 0x123, AltRight = 0x124;
constexpr int AltHome = 0x125, AltEnd = 0x126, AltPgUp = 0x127, AltPgDn = 0x128;
constexpr int AltEnter = 0x12D, AltBackspace = 0x12E, AltEsc = 0x12F;

// Function keys: F(n), ShiftFn(n), CtrlFn(n), AltFn(n) for n = 1 .. 12
// (Ctrl+F5 is CtrlFn(5), Alt+F5 is AltFn(5)).
constexpr int F1 = 0x141, F2 = 0x142, F3 = 0x143, F4 = 0x144, F5 = 0x145, F6 = 0x146;
constexpr int F7 = 0x147, F8 = 0x148, F9 = 0x149, F10 = 0x14A, F11 = 0x14B, F12 = 0x14C;
constexpr int F(int n) { return 0x140 + n; }
constexpr int ShiftFn(int n) { return 0x150 + n; }
constexpr int CtrlFn(int n) { return 0x160 + n; }
constexpr int AltFn(int n) { return 0x170 + n; }
constexpr int CtrlShiftFn(int n) { return 0x180 + n; }

// Alt+letter (either case typed) and Alt+digit: Alt('K') == AltK.
constexpr int Alt(char c) {
    return 0x200 + static_cast<unsigned char>(upperAscii(c));
}
constexpr int AltA = Alt('A'), AltB = Alt('B'), AltC = Alt('C'), AltD = Alt('D'), AltE = Alt('E');
constexpr int AltF = Alt('F'), AltG = Alt('G'), AltH = Alt('H'), AltI = Alt('I'), AltJ = Alt('J');
constexpr int AltK = Alt('K'), AltL = Alt('L'), AltM = Alt('M'), AltN = Alt('N'), AltO = Alt('O');
constexpr int AltP = Alt('P'), AltQ = Alt('Q'), AltR = Alt('R'), AltS = Alt('S'), AltT = Alt('T');
constexpr int AltU = Alt('U'), AltV = Alt('V'), AltW = Alt('W'), AltX = Alt('X'), AltY = Alt('Y');
constexpr int AltZ = Alt('Z');

// Not a key: sent by a headless or real terminal when it was resized; the
// keyboard layer never hands it to the program.
constexpr int Resize = 0x2FF;

// A character key (a data byte 32..255)?
constexpr bool isChar(int k) { return k >= 32 && k <= 255; }
// The key of an ASCII character: ch('T') == 'T'.
constexpr int ch(char c) { return static_cast<unsigned char>(c); }
// An Alt combination (Alt+letter, Alt+digit, Alt+F-key, Alt+cursor key)?
constexpr bool isAlt(int k) {
    return (k >= 0x200 && k < 0x2FF) || (k >= AltFn(1) && k <= AltFn(12)) ||
           (k >= AltUp && k <= AltEsc);
}

}  // namespace st::key

namespace st {
// A readable name of a key ("F5", "Alt+K", "Ctrl+PgDn", "'a'", "#165"), for
// test messages and logs.  Defined in platform/keydecode.cpp.
std::string keyName(int key);
}  // namespace st

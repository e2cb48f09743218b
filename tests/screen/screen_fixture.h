// A screen over a headless terminal: tests feed keys and read the screen's
// characters and colours.  Waits run on the terminal's virtual clock.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "platform/headless_terminal.h"
#include "text/codepage.h"
#include "screen/keyboard.h"
#include "platform/keys.h"
#include "screen/screen.h"

namespace st::screentest {

class ScreenTest : public ::testing::Test {
protected:
    HeadlessTerminal term;
    Screen scr{term, CodePage::cp852()};
    Keyboard& kb = scr.keyboard();

    // Text of a row part as UTF-8.
    std::string at(int row, int col, int len) const { return scr.text(row, col, len); }
    // Text of the last frame shown on the terminal (what the user saw while
    // the program waited).
    std::string shown(int row, int col, int len) const {
        std::string bytes;
        const Frame& f = term.lastFrame();
        for (int c = col; c < col + len; ++c) bytes += static_cast<char>(f.at(row, c).ch);
        return CodePage::cp852().toUtf8(bytes);
    }
    Attr shownAttr(int row, int col) const { return term.lastFrame().at(row, col).attr; }
};

}  // namespace st::screentest

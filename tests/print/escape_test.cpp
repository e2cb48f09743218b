// Reading printer commands and overstruck Polish letters.
#include <gtest/gtest.h>

#include "print/escape.h"

namespace st {
namespace {

// With atEnd true, ESCREAD splits a sequence into a group (the bytes after ESC, up to the number),
// a value, a terminator and a length that includes the ESC. For example, ESC ( s 2 0 H is 6 bytes,
// and the trailing "rest" is not consumed. ESCDECODE then maps group and terminator to an action:
// weight 3 gives an argument of 600, and italic 2 gives 0. When no number follows, the next two
// bytes form the group and the action is Unknown.
TEST(Escape, ReadAndDecodeTable) {
    struct Case {
        std::string bytes;
        std::string group;
        long value;
        char terminator;
        std::size_t length;
        EscAction action;
        long arg;
    } cases[] = {
        {"\x1b(s20Hrest", "(s", 20, 'H', 6, EscAction::Width, 20},
        {"\x1b(s10V", "(s", 10, 'V', 6, EscAction::Size, 10},
        {"\x1b(s3B", "(s", 3, 'B', 5, EscAction::Weight, 600},
        {"\x1b(s0B", "(s", 0, 'B', 5, EscAction::Weight, 0},
        {"\x1b(s1S", "(s", 1, 'S', 5, EscAction::Italic, 1},
        {"\x1b(s2S", "(s", 2, 'S', 5, EscAction::Italic, 0},
        {"\x1b(s4101T", "(s", 4101, 'T', 8, EscAction::NoEffect, 0},
        {"\x1b(s2Q", "(s", 2, 'Q', 5, EscAction::NoEffect, 0},
        {"\x1b(s0P", "(s", 0, 'P', 5, EscAction::NoEffect, 0},
        {"\x1b(10U", "(", 10, 'U', 5, EscAction::NoEffect, 0},
        {"\x1b&l1O", "&l", 1, 'O', 5, EscAction::Orientation, 1},
        {"\x1b&d1D", "&d", 1, 'D', 5, EscAction::Underline, 1},
        {"\x1b&d0D", "&d", 0, 'D', 5, EscAction::Underline, 0},
        {"\x1b&d@", "&d", 0, '@', 4, EscAction::Underline, 0},
        {"\x1b&k2G", "&k", 2, 'G', 5, EscAction::NoEffect, 0},
        // Not recognised: printed as text by the back-end.
        {"\x1b" "3 \x1b!\x05", "3 ", 0, '\x1b', 4, EscAction::Unknown, 0},
        {"\x1b!\x05\r\n", "!\x05", 0, '\r', 4, EscAction::Unknown, 0},
        {"\x1b(s20X", "(s", 20, 'X', 6, EscAction::Unknown, 0},
        {"\x1b&a5C", "&a", 5, 'C', 5, EscAction::Unknown, 0},
        {"\x1b(8U", "(", 8, 'U', 4, EscAction::NoEffect, 0},
    };
    for (const Case& c : cases) {
        EscSequence s;
        ASSERT_EQ(ESCREAD(c.bytes, true, s), EscRead::Ok) << c.bytes.substr(1);
        EXPECT_EQ(s.group, c.group) << c.bytes.substr(1);
        EXPECT_EQ(s.value, c.value) << c.bytes.substr(1);
        EXPECT_EQ(s.terminator, c.terminator) << c.bytes.substr(1);
        EXPECT_EQ(s.length, c.length) << c.bytes.substr(1);
        const EscEffect e = ESCDECODE(s);
        EXPECT_EQ(e.action, c.action) << c.bytes.substr(1);
        EXPECT_EQ(e.arg, c.arg) << c.bytes.substr(1);
    }
}

TEST(Escape, CutSequencesWaitForMoreUnlessAtTheEnd) {
    EscSequence s;
    EXPECT_EQ(ESCREAD("\x1b(s2", false, s), EscRead::Incomplete);
    EXPECT_EQ(ESCREAD("\x1b(", false, s), EscRead::Incomplete);
    EXPECT_EQ(ESCREAD("\x1bI;logo.bmp;1;2", false, s), EscRead::Incomplete);
    ASSERT_EQ(ESCREAD("\x1b(s2", true, s), EscRead::Ok);
    EXPECT_EQ(ESCDECODE(s).action, EscAction::Unknown);
    ASSERT_EQ(ESCREAD("\x1b", true, s), EscRead::Ok);
    EXPECT_EQ(ESCDECODE(s).action, EscAction::Unknown);
}

TEST(Escape, BitmapDirectiveRunsToTheLineEnd) {
    EscSequence s;
    ASSERT_EQ(ESCREAD("\x1bI;logo.bmp;100;200;900;600\r\nnext", false, s), EscRead::Ok);
    EXPECT_TRUE(s.bitmap);
    EXPECT_EQ(s.file, "logo.bmp");
    EXPECT_EQ(s.rect, (std::vector<long>{100, 200, 900, 600}));
    EXPECT_EQ(s.length, std::string("\x1bI;logo.bmp;100;200;900;600\r\n").size());
    EXPECT_EQ(ESCDECODE(s).action, EscAction::Bitmap);

    ASSERT_EQ(ESCREAD("\x1bI;logo.bmp;1;2\r\n", false, s), EscRead::Ok);
    EXPECT_TRUE(s.bitmap);
    // The bitmap flag is still set, so the directive is consumed even though nothing is drawn.
    EXPECT_TRUE(s.file.empty());  // fewer than six parts: nothing to draw
    EXPECT_TRUE(s.rect.empty());
}

// Each letter-and-mark pair maps to one byte, and unknown pairs give no value. For L, an unlisted
// mark ('x') still gives the slashed byte, so the mark is not checked there.
TEST(Escape, PolishOverstrikes) {
    struct Case {
        char letter, mark;
        int byte;  // -1: none
    } cases[] = {
        {'a', ',', 165}, {'A', ',', 164}, {'c', '\'', 134}, {'C', '\'', 143}, {'e', ',', 169}, {'E', ',', 168},
        {'l', '/', 136}, {'L', '/', 157}, {'n', '\'', 228}, {'N', '\'', 227}, {'o', '\'', 162}, {'O', '\'', 224},
        {'s', '\'', 152}, {'S', '\'', 151}, {'z', '.', 190}, {'z', '\'', 171}, {'Z', '.', 189}, {'Z', '-', 141},
        {'x', 'y', -1},   {'L', 'x', 157},
    };
    for (const Case& c : cases) {
        auto b = POLSKIE(static_cast<unsigned char>(c.letter), static_cast<unsigned char>(c.mark));
        if (c.byte < 0) EXPECT_FALSE(b.has_value()) << c.letter;
        else EXPECT_EQ(b.value_or(0), c.byte) << c.letter << c.mark;
    }
}

TEST(Escape, SplitAtSeparator) {
    // Empty fields between separators are kept, and ';' is the default separator.
    EXPECT_EQ(ADVD("I;a;;b"), (std::vector<std::string>{"I", "a", "", "b"}));
    EXPECT_EQ(ADVD("x", ','), (std::vector<std::string>{"x"}));
}

}  // namespace
}  // namespace st

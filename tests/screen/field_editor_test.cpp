// The field editor without a screen: keys in, buffer and cursor out.
#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keys.h"

namespace st {
namespace {

// One key sequence on a fresh editor. insert is passed with every key, and filled is what the
// editor last wrote through its out-parameter.
struct Case {
    const char* name;
    FieldEditor::Kind kind;
    const char* picture;
    const char* start;  // the buffer when the field is entered
    std::vector<int> keys;
    bool insert;
    const char* buffer;
    bool filled;  // the last key filled the last position
};

TEST(FieldEditor, KeysChangeTheBuffer) {
    using K = FieldEditor::Kind;
    // In the number cases, the first digit clears the buffer, and a point right-aligns what came
    // before it, so "1234.5" becomes "  1 234.5 ". A second minus leaves no sign, and letters are
    // refused. In the date case, digits fill the day, month and year in turn.
    const Case cases[] = {
        {"number: the first digit clears", K::Number, "@Z 999 999.99", "  1 234.50", {'7', '5'}, true,
         "75     .  ", false},  // digits from the left; the value is read when leaving
        {"number: the point right-aligns", K::Number, "@Z 999 999.99", "          ", {'1', '2', '3', '4', '.', '5'},
         true, "  1 234.5 ", false},
        {"number: a second minus takes the sign", K::Number, "9999.99", "   0.00", {'-', '5', '-'}, true, " 5  .  ",
         false},
        {"number: letters refused", K::Number, "9999.99", "   0.00", {'x', '1'}, true, "1   .  ", false},
        {"date: digits fill dd.mm.yyyy", K::Date, "@D 99.99.9999", "  .  .    ",
         {'1', '5', '0', '3', '2', '0', '2', '0'}, false, "15.03.2020", true},
        {"text upper case, insert", K::Text, "@!", "AB  ", {'x'}, true, "XAB ", false},
        {"text overwrite fills", K::Text, "@!", "AB", {'x', 'y'}, false, "XY", true},
        {"Backspace and Del", K::Text, "", "abcd", {key::End, key::Backspace, key::Home, key::Del}, true, "bd  ",
         false},
        {"Ctrl+Y clears to the end", K::Text, "", "abcd", {key::Right, key::CtrlY}, true, "a   ", false},
        {"Ctrl+U undoes", K::Text, "", "abcd", {'x', 'y', key::CtrlU}, true, "abcd", false},
        {"movement keys alone", K::Text, "", "abcd", {key::Right, key::End, key::Left}, true, "abcd", false},
    };
    for (const Case& c : cases) {
        // A fresh editor per case. setBuffer loads the start text, and enter() must come before
        // the keys.
        FieldEditor ed(c.kind, Picture::parse(c.picture));
        ed.setBuffer(c.start);
        ed.enter();
        bool filled = false;
        for (int k : c.keys) ed.key(k, c.insert, CodePage::cp852(), &filled);
        EXPECT_EQ(ed.buffer(), c.buffer) << c.name;
        EXPECT_EQ(filled, c.filled) << c.name;
    }
}

// key() returns false for a key it does not handle (F5) and true for movement, but only typing
// counts as an edit.
TEST(FieldEditor, FullFieldRefusesMoreAndEditedTracksKeys) {
    FieldEditor ed(FieldEditor::Kind::Text, Picture::parse(""));
    ed.setBuffer("  ");
    ed.enter();
    bool filled = false;
    EXPECT_FALSE(ed.key(key::F5, true, CodePage::cp852(), &filled));  // not an editing key
    EXPECT_FALSE(ed.edited());
    EXPECT_TRUE(ed.key(key::Right, true, CodePage::cp852(), &filled));
    EXPECT_FALSE(ed.edited());  // moving is no edit
    ed.key(key::Home, false, CodePage::cp852(), &filled);
    ed.key('a', false, CodePage::cp852(), &filled);
    ed.key('b', false, CodePage::cp852(), &filled);
    EXPECT_TRUE(filled);
    // After 'b' filled the second of two positions, 'c' changes nothing.
    ed.key('c', false, CodePage::cp852(), &filled);  // past the end: refused
    EXPECT_EQ(ed.buffer(), "ab");
    EXPECT_TRUE(ed.edited());
    EXPECT_TRUE(ed.modified());
    // enter() resets edited, while modified stays set until the form clears it.
    ed.enter();
    EXPECT_FALSE(ed.edited());
    EXPECT_TRUE(ed.modified());  // until the form clears it
}

// ż is converted to its single code page 852 byte, and the "@!" picture stores its upper case. One
// key fills the one-position field.
TEST(FieldEditor, PolishLettersInUpperCase) {
    FieldEditor ed(FieldEditor::Kind::Text, Picture::parse("@!"));
    ed.setBuffer(" ");
    ed.enter();
    bool filled = false;
    const std::string lower = CodePage::cp852().fromUtf8("ż");
    ed.key(static_cast<unsigned char>(lower[0]), false, CodePage::cp852(), &filled);
    EXPECT_TRUE(filled);
    EXPECT_EQ(CodePage::cp852().toUtf8(ed.buffer()), "Ż");
}

}  // namespace
}  // namespace st

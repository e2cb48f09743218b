// The password prompt on the headless screen: the box, the mask, the second
// attempt, and the screen put back.
#include "screen/password_prompt.h"

#include "screen_fixture.h"

namespace st::screentest {
namespace {

class PasswordPromptTest : public ScreenTest {};

TEST_F(PasswordPromptTest, RightPasswordFirstTime) {
    scr.say(17, 40, "underneath");
    const std::string before = scr.dump();
    term.type("kr");
    term.feed({key::Backspace, 'r', 'e', 't', key::Enter});
    EXPECT_TRUE(HASLO(scr, "KRET"));
    EXPECT_EQ(scr.dump(), before);  // the screen is put back
    EXPECT_EQ(term.beeps(), 0);
}

TEST_F(PasswordPromptTest, WrongTwiceIsFalseAndShowsOnlyStars) {
    term.type("qvqv");
    term.feed(key::Enter);
    term.type("vqvq");
    term.feed(key::Enter);
    EXPECT_FALSE(HASLO(scr, "KRET"));
    EXPECT_EQ(term.beeps(), 1);
    // The last frame shown while the second entry waited: the message, the
    // prompt, four stars, no typed letter.
    EXPECT_EQ(shown(17, 39, 19), "       ZŁE  HASŁO !");
    EXPECT_EQ(shown(19, 38, 12), "    HASŁO : ");
    EXPECT_EQ(shown(19, 50, 10), "****_     ");
    for (int r = 15; r <= 20; ++r) EXPECT_EQ(shown(r, 0, 80).find_first_of("QVqv"), std::string::npos) << r;
}

TEST_F(PasswordPromptTest, SecondAttemptAndEmptyPassword) {
    term.type("zle");
    term.feed(key::Esc);
    term.type("kret");
    term.feed(key::Enter);
    EXPECT_TRUE(HASLO(scr, "KRET"));
    EXPECT_TRUE(HASLO(scr, ""));  // nothing asked
    EXPECT_TRUE(term.empty());
}

TEST_F(PasswordPromptTest, TitleAndFirstScreen) {
    term.type("wymiatanie");  // the tenth letter ends the entry, no Enter
    EXPECT_TRUE(HASLO(scr, "WYMIATANIE", "Haslo kasowania"));
    EXPECT_EQ(shown(17, 37, 15), "Haslo kasowania");
    EXPECT_EQ(shown(19, 50, 10), "*********_");
    EXPECT_TRUE(term.empty());
}

}  // namespace
}  // namespace st::screentest

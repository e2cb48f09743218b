#include "screen/screen_ui.h"

#include "screen/form.h"
#include "screen/window.h"
#include "screen_fixture.h"

namespace st::screentest {
namespace {

class ScreenUiTest : public ScreenTest {
protected:
    ScreenUi ui{scr};
};

TEST_F(ScreenUiTest, MessagesGoToTheMessageWindow) {
    ui.brief("Zipuje...");
    EXPECT_EQ(term.nowMs(), 1000);
    EXPECT_EQ(shown(17, okno::textColumn(9), 9), "Zipuje...");
    ui.timed("Baza zajeta", 2);
    EXPECT_EQ(term.nowMs(), 3000);
    EXPECT_EQ(shownAttr(15, 30), makeAttr(15, 4));
    ui.standing("Indeksuje ST");
    EXPECT_EQ(at(17, okno::textColumn(12), 12), "Indeksuje ST");
    // A standing note is on the terminal at once, while the program works on
    // without reading a key.
    EXPECT_EQ(shown(17, okno::textColumn(12), 12), "Indeksuje ST");
}

TEST_F(ScreenUiTest, AskAlertAndPause) {
    term.feed({key::Enter});
    EXPECT_FALSE(ui.ask("Drukowac ?", 'N'));
    term.feed({key::Enter, 'T'});
    EXPECT_TRUE(ui.ask("Skasowac ?", ' '));
    term.feed(key::Enter);
    ui.alert("Linia;Druga");
    EXPECT_TRUE(term.empty());
    term.feedAfter(300, key::Esc);
    EXPECT_TRUE(ui.pause(1000));
    EXPECT_EQ(ui.lastKey(), key::Esc);
    EXPECT_FALSE(ui.pause(1000));
}

TEST_F(ScreenUiTest, SavedBlocksAndProgressLines) {
    scr.say(5, 5, "abc");
    int h = ui.saveBlock(5, 5, 5, 7);
    scr.say(5, 5, "xyz");
    ui.restoreBlock(h);
    EXPECT_EQ(at(5, 5, 3), "abc");
    ui.restoreBlock(h);  // a handle is used once; a second restore does nothing
    scr.setCursor(10, 0);
    ui.progressLine("st.dbf");
    ui.progressLine("st_rok.dbf");
    EXPECT_EQ(at(11, 0, 6), "st.dbf");
    EXPECT_EQ(at(12, 0, 10), "st_rok.dbf");
    EXPECT_EQ(shown(12, 0, 10), "st_rok.dbf");  // on the terminal as it is written
}

TEST_F(ScreenUiTest, ScrollingFieldShowsAWindowOfTheText) {
    std::string mail(40, ' ');
    Form f(scr);
    scr.setColor("W/N,N/W");
    f.get(24, 7, mail, "@S30");
    EXPECT_EQ(f.field(0).width(), 30);
    term.type(std::string(35, 'a') + "bcd");
    term.feed(key::Enter);
    f.read();
    EXPECT_EQ(mail, std::string(35, 'a') + "bcd  ");
    EXPECT_EQ(scr.byteAt(24, 37), ' ');  // nothing drawn past the window
}

}  // namespace
}  // namespace st::screentest

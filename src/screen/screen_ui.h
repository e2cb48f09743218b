// The Ui port (base/ui.h) over the real screen: the message window, the
// alert box, the yes/no question, saved blocks, timed pauses and the last
// key, as the table layer and the engine ask for them.
#pragma once
#include <map>

#include "base/ui.h"
#include "screen/screen.h"

namespace st {

class ScreenUi : public Ui {
public:
    explicit ScreenUi(Screen& scr) : scr_(scr) {}

    void brief(std::string_view text) override;
    void timed(std::string_view text, int seconds) override;
    void standing(std::string_view text) override;
    void alert(std::string_view text) override;
    bool ask(std::string_view question, char def) override;
    int saveBlock(int top, int left, int bottom, int right) override;
    void restoreBlock(int handle) override;
    bool pause(int ms) override;
    int lastKey() const override;
    // Written on the line after the cursor, scrolling at the bottom.
    void progressLine(std::string_view text) override;

private:
    Screen& scr_;
    std::map<int, Region> blocks_;
    int nextHandle_ = 1;
};

}  // namespace st

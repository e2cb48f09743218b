// How the table layer, the engine and the batch commands talk to the person in
// front of the program.  The screen layer implements it with the message
// window; batch commands use the quiet form below, tests a recording one
// (tests/common/recording_ui.h).
#pragma once
#include <string>
#include <string_view>

namespace st {

class Ui {
public:
    virtual ~Ui() = default;

    // The message window in its three forms.
    virtual void brief(std::string_view text) = 0;               // shown up to 1 s, a key ends it
    virtual void timed(std::string_view text, int seconds) = 0;  // 0 = until a key; alert colours unless 1
    virtual void standing(std::string_view text) = 0;            // left on screen, no wait

    // A modal alert with an "Ok" button; ';' in the text breaks lines.
    virtual void alert(std::string_view text) = 0;

    // Yes/no question; `def` is 'T', 'N' or ' ' (blank: only T or N answers).
    virtual bool ask(std::string_view question, char def) = 0;

    // Saving and restoring the screen block a routine draws over.  Returns a
    // handle for restoreBlock; quiet implementations return 0.
    virtual int saveBlock(int top, int left, int bottom, int right) = 0;
    virtual void restoreBlock(int handle) = 0;

    // Waits up to `ms` milliseconds; true when a key press ended the wait
    // (the key is consumed and becomes the last key read).
    virtual bool pause(int ms) = 0;
    // The key last read by the program (0 = none).  Key codes: see platform/keys.h.
    virtual int lastKey() const = 0;

    // A line of progress text written on the next screen row (backup file names).
    virtual void progressLine(std::string_view text) = 0;
};

// Says nothing, waits for nothing (batch commands).
class QuietUi : public Ui {
public:
    void brief(std::string_view) override {}
    void timed(std::string_view, int) override {}
    void standing(std::string_view) override {}
    void alert(std::string_view) override {}
    bool ask(std::string_view, char def) override { return def == 'T'; }
    int saveBlock(int, int, int, int) override { return 0; }
    void restoreBlock(int) override {}
    bool pause(int ms) override;  // really sleeps, so retry timing stays true
    int lastKey() const override { return 0; }
    void progressLine(std::string_view) override {}
};

}  // namespace st

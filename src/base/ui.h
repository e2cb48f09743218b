// How the table layer, the engine and the batch commands talk to the person in
// front of the program.  The screen layer implements it with the message
// window; batch commands and tests use the quiet or recording forms below.
#pragma once
#include <string>
#include <string_view>
#include <vector>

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

// Remembers everything said, for tests; answers from a queue of replies.
class RecordingUi : public Ui {
public:
    std::vector<std::string> said;      // "brief:...", "timed:N:...", "standing:...", "alert:...", "ask:...", "line:..."
    std::vector<bool> answers;          // consumed by ask(); empty = default answer
    int pauses = 0;                     // number of pause() calls
    int pausedMs = 0;                   // total milliseconds asked for
    bool keyEndsPause = false;          // pretend a key ends every pause
    int key = 0;                        // reported by lastKey()
    bool realSleep = false;             // sleep for real in pause()

    void brief(std::string_view t) override { said.push_back("brief:" + std::string(t)); }
    void timed(std::string_view t, int s) override {
        said.push_back("timed:" + std::to_string(s) + ":" + std::string(t));
    }
    void standing(std::string_view t) override { said.push_back("standing:" + std::string(t)); }
    void alert(std::string_view t) override { said.push_back("alert:" + std::string(t)); }
    bool ask(std::string_view q, char def) override;
    int saveBlock(int, int, int, int) override { return 0; }
    void restoreBlock(int) override {}
    bool pause(int ms) override;
    int lastKey() const override { return key; }
    void progressLine(std::string_view t) override { said.push_back("line:" + std::string(t)); }
    bool saw(std::string_view entry) const;
};

}  // namespace st

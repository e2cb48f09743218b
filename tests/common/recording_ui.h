// The Ui port as tests see it: everything said is recorded, questions are
// answered from a queue, pauses are counted (and only slept when asked).
#pragma once
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/ui.h"

namespace st {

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
    bool ask(std::string_view q, char def) override {
        said.push_back("ask:" + std::string(q));
        if (answers.empty()) return def == 'T';
        bool a = answers.front();
        answers.erase(answers.begin());
        return a;
    }
    int saveBlock(int, int, int, int) override { return 0; }
    void restoreBlock(int) override {}
    bool pause(int ms) override {
        ++pauses;
        pausedMs += ms;
        if (realSleep) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return keyEndsPause;
    }
    int lastKey() const override { return key; }
    void progressLine(std::string_view t) override { said.push_back("line:" + std::string(t)); }
    bool saw(std::string_view entry) const { return std::find(said.begin(), said.end(), entry) != said.end(); }
};

}  // namespace st

namespace st::testkit {

// RecordingUi that also records saved blocks and lets a test act on pauses
// and messages (to free a table after N tries, for instance).
class HookUi : public RecordingUi {
public:
    std::vector<std::string> blocks;  // "save:top,left,bottom,right:handle" / "restore:handle"
    std::function<void(int pauseNumber)> onPause;
    std::function<void(const std::string& text)> onStanding;
    int nextHandle = 1;

    int saveBlock(int t, int l, int b, int r) override {
        int h = nextHandle++;
        blocks.push_back("save:" + std::to_string(t) + "," + std::to_string(l) + "," + std::to_string(b) + "," +
                         std::to_string(r) + ":" + std::to_string(h));
        return h;
    }
    void restoreBlock(int h) override { blocks.push_back("restore:" + std::to_string(h)); }
    bool pause(int ms) override {
        bool key = RecordingUi::pause(ms);
        if (onPause) onPause(pauses);
        return key;
    }
    void standing(std::string_view t) override {
        RecordingUi::standing(t);
        if (onStanding) onStanding(std::string(t));
    }
    int count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& s : said)
            if (s.rfind(prefix, 0) == 0) ++n;
        return n;
    }
    std::string alerts() const {
        std::string all;
        for (const std::string& s : said)
            if (s.rfind("alert:", 0) == 0) all += s + "\n";
        return all;
    }
};

}  // namespace st::testkit

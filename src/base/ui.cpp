#include "base/ui.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace st {

bool QuietUi::pause(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return false;
}

bool RecordingUi::ask(std::string_view q, char def) {
    said.push_back("ask:" + std::string(q));
    if (answers.empty()) return def == 'T';
    bool a = answers.front();
    answers.erase(answers.begin());
    return a;
}

bool RecordingUi::pause(int ms) {
    ++pauses;
    pausedMs += ms;
    if (realSleep) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return keyEndsPause;
}

bool RecordingUi::saw(std::string_view entry) const {
    return std::find(said.begin(), said.end(), entry) != said.end();
}

}  // namespace st

/*
 * Reads keys for the screen. next() serves keys fed into the queue before it asks the terminal,
 * and flushes the screen first so the user sees the latest frame. inkey, waitKey and pause all
 * build on next() and differ in their timeout and in whether last_ is updated. Only waitKey runs
 * hot keys: it loops until a key with no binding arrives. Hot keys live in a map from key to
 * action, so binding a key again replaces its action.
 */
#include "screen/keyboard.h"

#include "platform/keys.h"
#include "screen/screen.h"

namespace st {

Keyboard::Keyboard(Screen& scr) : scr_(scr) {}

int Keyboard::next(int timeoutMs) {
    if (!queue_.empty()) {
        int k = queue_.front();
        queue_.pop_front();
        return k;
    }
    scr_.flush();
    Terminal& t = scr_.terminal();
    // A negative timeout waits without limit; resize events and empty reads are swallowed, so only
    // a real key comes back.
    if (timeoutMs < 0) {
        for (;;) {
            int k = t.readKey(-1);
            if (k != key::None && k != key::Resize) return k;
        }
    }
    // The deadline is fixed once and each read waits only the time that remains, so a resize does
    // not restart the timeout; e.g. 500 ms with a resize at 200 ms reads again for about 300 ms.
    long long end = t.nowMs() + timeoutMs;
    for (;;) {
        long long left = end - t.nowMs();
        int k = t.readKey(left < 0 ? 0 : static_cast<int>(left));
        if (k == key::Resize) continue;
        // key::None is returned only once the deadline has passed; an early empty read loops.
        if (k != key::None || t.nowMs() >= end) return k;
    }
}

int Keyboard::inkey(int timeoutMs) {
    int k = next(timeoutMs);
    if (k != key::None) last_ = k;
    return k;
}

int Keyboard::waitKey() {
    for (;;) {
        int k = next(-1);
        last_ = k;
        if (runHotKey(k)) continue;
        return k;
    }
}

bool Keyboard::pause(int ms) {
    // An ms of 0 or less becomes -1, an unlimited wait, so pause(0) returns only after a key.
    int k = next(ms <= 0 ? -1 : ms);
    if (k == key::None) return false;
    last_ = k;
    return true;
}

void Keyboard::feed(int key) { queue_.push_back(key); }

void Keyboard::feed(std::string_view bytes) {
    for (unsigned char b : bytes) queue_.push_back(b);
}

void Keyboard::clear() {
    queue_.clear();
    Terminal& t = scr_.terminal();
    // Drop what the user typed ahead (never waits).
    for (int i = 0; i < 4096; ++i)
        if (t.readKey(0) == key::None) break;
}

void Keyboard::setHotKey(int key, Action action) {
    if (action)
        hot_[key] = std::move(action);
    else
        hot_.erase(key);
}

void Keyboard::removeHotKey(int key) { hot_.erase(key); }

Keyboard::Action Keyboard::hotKey(int key) const {
    auto it = hot_.find(key);
    return it == hot_.end() ? Action{} : it->second;
}

bool Keyboard::runHotKey(int key) {
    auto it = hot_.find(key);
    if (it == hot_.end()) return false;
    Action a = it->second;  // a copy: the action may rebind its own key
    a();
    return true;
}

}  // namespace st

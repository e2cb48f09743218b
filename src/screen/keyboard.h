// The keyboard queue: keys typed by the user and keys fed by the program,
// the last key read, and hot keys.
//
// Reading:
//   inkey(ms)     one key, waiting up to ms milliseconds (0: only look, -1:
//                 without limit); key::None when none came.  Hot keys are NOT
//                 run here: the key is returned as it is.
//   waitKey()     waits without limit, runs hot keys (below) and returns the
//                 first key that is not one: the wait of forms and menus.
//   pause(ms)     waits up to ms (0 = without limit) for any key; a key ends
//                 the wait at once and is consumed (it becomes lastKey()).
//                 Returns true when a key ended it.  The message window's
//                 timed forms use it.
// Every key read sets lastKey(); a wait that runs out keeps the previous
// value.  The screen is flushed before every wait.
//
// Feeding: feed() puts keys at the end of the queue, as
// if typed after everything already typed; they are read before the terminal
// is asked again.  clear() empties the queue and drops what the terminal
// already holds (typeahead).
//
// Hot keys: setHotKey(key, action) binds an action to a
// key; wherever the program waits in a form or a menu (waitKey), pressing the
// key runs the action instead of handing the key over, and the wait goes on.
// A hot key's action usually removes its own binding for its duration so it
// does not nest:
//
//     kb.setHotKey(key::AltK, [&] {
//         HotKeyOff off(kb, key::AltK);   // Alt+K inside the calculator does nothing
//         KALKULATOR(app);
//     });                                  // binding back when `off` ends
//
// While an action runs, the form that was waiting is reachable through
// Form::active() (form.h), e.g. to read or replace the active field's value.
#pragma once
#include <deque>
#include <functional>
#include <map>
#include <string_view>

namespace st {

class Screen;

class Keyboard {
public:
    using Action = std::function<void()>;

    explicit Keyboard(Screen& scr);

    int inkey(int timeoutMs);
    int waitKey();
    bool pause(int ms);
    int lastKey() const { return last_; }
    void setLastKey(int k) { last_ = k; }

    void feed(int key);
    void feed(std::string_view bytes);  // each byte one character key
    void clear();
    bool hasTypeahead() const { return !queue_.empty(); }

    void setHotKey(int key, Action action);
    void removeHotKey(int key);
    // The action bound to a key (empty when none), e.g. to restore it later.
    Action hotKey(int key) const;
    bool isHotKey(int key) const { return hot_.count(key) != 0; }
    // Runs the key's action when it is a hot key; true when it was one.
    bool runHotKey(int key);

private:
    int next(int timeoutMs);  // queue first, then terminal; no hot keys

    Screen& scr_;
    std::deque<int> queue_;
    std::map<int, Action> hot_;
    int last_ = 0;
};

// Removes a hot-key binding for a scope and puts the same action back at the
// end (so the bound action can run without nesting itself).
class HotKeyOff {
public:
    HotKeyOff(Keyboard& kb, int key) : kb_(kb), key_(key), action_(kb.hotKey(key)) {
        kb_.removeHotKey(key_);
    }
    ~HotKeyOff() {
        if (action_) kb_.setHotKey(key_, action_);
    }
    HotKeyOff(const HotKeyOff&) = delete;
    HotKeyOff& operator=(const HotKeyOff&) = delete;

private:
    Keyboard& kb_;
    int key_;
    Keyboard::Action action_;
};

// Binds a key for a scope and puts back whatever was bound before.
class HotKeyScope {
public:
    HotKeyScope(Keyboard& kb, int key, Keyboard::Action action)
        : kb_(kb), key_(key), prev_(kb.hotKey(key)) {
        kb_.setHotKey(key_, std::move(action));
    }
    ~HotKeyScope() {
        if (prev_)
            kb_.setHotKey(key_, prev_);
        else
            kb_.removeHotKey(key_);
    }
    HotKeyScope(const HotKeyScope&) = delete;
    HotKeyScope& operator=(const HotKeyScope&) = delete;

private:
    Keyboard& kb_;
    int key_;
    Keyboard::Action prev_;
};

}  // namespace st

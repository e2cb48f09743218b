// The terminal's headless twin, for tests and benchmarks: keys come from a
// queue (optionally at given moments of a virtual clock), frames are kept in
// memory, and nothing touches the console.
#pragma once
#include <deque>
#include <initializer_list>
#include <string_view>

#include "platform/keydecode.h"
#include "platform/terminal.h"

namespace st {

// Keys from a queue, frames kept in memory, time on a virtual clock that
// waits advance (so tests of 1-second messages run instantly).
class HeadlessTerminal : public Terminal {
public:
    HeadlessTerminal() = default;
    // Queue keys that are already there when the program next reads.
    void feed(int key);
    void feed(std::initializer_list<int> keys);
    // Queue ASCII/UTF-8-free text as character keys (each byte one key).
    void type(std::string_view bytes);
    // Queue a key that arrives `afterMs` after the previous queued key (or
    // after now when the queue is empty).
    void feedAfter(long long afterMs, int key);
    // Queue keys as a person types them, `gapMs` apart.  Keys queued with
    // feed() count as typed ahead: code that clears the keyboard buffer (the
    // calculator, the viewer's redraw) drops them, as it would on a real
    // terminal; keys queued here arrive after such a clear.
    void feedTyped(std::initializer_list<int> keys, long long gapMs = 10);
    // Queue raw terminal input bytes: they go through the key decoder as a
    // real terminal's bytes would (arriving at once).
    void feedBytes(std::string_view bytes, const KeyDecoder::Config& cfg);
    bool empty() const { return keys_.empty(); }
    std::size_t pending() const { return keys_.size(); }

    void present(const Frame& f) override;
    // Returns the next key whose arrival is within the wait, advancing the
    // clock to its arrival; otherwise advances the clock by the wait and
    // returns key::None.  A wait without limit on an empty queue is a test
    // that ran out of keys: it throws std::runtime_error.
    int readKey(int timeoutMs) override;
    long long nowMs() override { return now_; }
    void beep() override { ++beeps_; }

    const Frame& lastFrame() const { return frame_; }
    int frames() const { return frames_; }
    int beeps() const { return beeps_; }
    void advance(long long ms) { now_ += ms; }

private:
    struct Timed {
        long long at;
        int key;
    };
    std::deque<Timed> keys_;
    long long now_ = 0;
    Frame frame_;
    int frames_ = 0;
    int beeps_ = 0;
};

}  // namespace st

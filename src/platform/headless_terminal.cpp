/*
 * Queues keys with arrival times on a virtual clock and hands them to readKey, which moves the
 * clock forward instead of sleeping; present only keeps a copy of the last frame and counts the
 * frames.
 */
#include "platform/headless_terminal.h"

#include <algorithm>
#include <stdexcept>

#include "platform/keys.h"

namespace st {

void HeadlessTerminal::feed(int key) {
    // A key fed now never lands before a key already queued for later, so the queue stays in
    // arrival order and readKey can always take the front.
    long long at = keys_.empty() ? now_ : std::max(now_, keys_.back().at);
    keys_.push_back({at, key});
}

void HeadlessTerminal::feed(std::initializer_list<int> keys) {
    for (int k : keys) feed(k);
}

void HeadlessTerminal::type(std::string_view bytes) {
    for (unsigned char b : bytes) feed(static_cast<int>(b));
}

void HeadlessTerminal::feedAfter(long long afterMs, int key) {
    long long base = keys_.empty() ? now_ : std::max(now_, keys_.back().at);
    keys_.push_back({base + afterMs, key});
}

void HeadlessTerminal::feedTyped(std::initializer_list<int> keys, long long gapMs) {
    for (int k : keys) feedAfter(gapMs, k);
}

void HeadlessTerminal::feedBytes(std::string_view bytes, const KeyDecoder::Config& cfg) {
    KeyDecoder d(cfg);
    d.feed(bytes, 0);
    // Ticking at a million milliseconds completes a trailing lone Esc whose wait has ended by
    // then, before the decoded keys move into this queue.
    d.tick(1000000);
    while (d.hasKey()) feed(d.takeKey());
}

void HeadlessTerminal::present(const Frame& f) {
    frame_ = f;
    ++frames_;
}

int HeadlessTerminal::readKey(int timeoutMs) {
    if (!keys_.empty()) {
        const Timed& t = keys_.front();
        // A negative wait has no limit, so the front key is taken whatever its time; otherwise it
        // must arrive within now_ + timeoutMs.
        if (timeoutMs < 0 || t.at <= now_ + timeoutMs) {
            if (t.at > now_) now_ = t.at;
            int k = t.key;
            keys_.pop_front();
            return k;
        }
    }
    if (timeoutMs < 0) throw std::runtime_error("headless terminal: the test ran out of keys");
    now_ += timeoutMs;
    return key::None;
}

}  // namespace st

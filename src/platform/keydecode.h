// Key decoding: terminal input bytes to key codes (screen/keys.h).
//
// A pure state machine: feed it bytes with the time they arrived, ask it for
// keys; it never reads or sleeps.  A lone Esc is told from the start of an
// escape sequence (or an Alt prefix) by time: when no further byte follows
// within `escTimeoutMs`, the Esc is a key of its own.  Sequences come from a
// table covering xterm, tmux/screen, rxvt and the Linux console: cursor keys
// with Shift/Ctrl/Alt modifiers (CSI 1;m X and SS3 forms), Home/End/Ins/Del/
// PgUp/PgDn (CSI n ~ with modifiers), F1-F12 (SS3 P-S, CSI 11~-24~, Linux
// console CSI [ A-E, with modifiers), Shift+Tab, Alt+letter (Esc prefix),
// Alt+sequence (Esc prefix before a sequence).  UTF-8 characters are turned
// into data bytes through the code page callback; characters the code page
// lacks are dropped.  Unknown sequences are swallowed whole, never shown as
// stray characters.
#pragma once
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/keys.h"

namespace st {

class KeyDecoder {
public:
    struct Config {
        // Data byte of a typed Unicode character (>= 128), or -1 when the
        // code page has none.  Unset: characters >= 128 are dropped.
        std::function<int(char32_t)> fromUnicode;
        int escTimeoutMs = 30;
    };

    KeyDecoder() = default;
    explicit KeyDecoder(Config cfg) : cfg_(std::move(cfg)) {}

    // A byte that arrived at `nowMs`.
    void feed(unsigned char byte, long long nowMs);
    void feed(std::string_view bytes, long long nowMs);
    // Time passed without input: completes a lone Esc (or drops a broken
    // sequence) once its wait is over.
    void tick(long long nowMs);
    // The moment tick() must be called at the latest, or -1 when nothing waits.
    long long deadline() const;

    bool hasKey() const { return !out_.empty(); }
    int takeKey();  // key::None when there is none

private:
    void finishSequence();
    void emit(int k) { out_.push_back(k); }
    void emitUtf8(char32_t c);

    Config cfg_;
    std::deque<int> out_;
    std::string seq_;          // bytes of an escape sequence in progress
    long long seqStart_ = 0;   // when its first byte came
    // UTF-8 character in progress
    char32_t u8cp_ = 0;
    int u8need_ = 0;
};

// The decoder's sequence table, for tests and documentation: the bytes after
// Esc and the key they give.
struct KeySequence {
    const char* bytes;  // after the Esc byte
    int key;
};
const std::vector<KeySequence>& keySequenceTable();

}  // namespace st

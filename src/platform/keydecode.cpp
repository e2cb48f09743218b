#include "platform/keydecode.h"

#include <cstdio>
#include <map>
#include <string>

namespace st {
namespace {

// Unmodified sequences (the bytes after Esc) and their keys.  Modified forms
// are recognised by rule: CSI n ; m ~ and CSI 1 ; m X take the key of
// "[n~" / "[X" with modifier m; rxvt's "^" "$" "@" finals mean Ctrl, Shift,
// Ctrl+Shift.
const std::vector<KeySequence> kTable = {
    // Cursor keys: normal and application mode (xterm, tmux, Linux console)
    {"[A", key::Up}, {"[B", key::Down}, {"[C", key::Right}, {"[D", key::Left},
    {"OA", key::Up}, {"OB", key::Down}, {"OC", key::Right}, {"OD", key::Left},
    {"[H", key::Home}, {"[F", key::End}, {"OH", key::Home}, {"OF", key::End},
    // Editing keys (vt220 style; tmux and the Linux console send 1~ and 4~)
    {"[1~", key::Home}, {"[2~", key::Ins}, {"[3~", key::Del}, {"[4~", key::End},
    {"[5~", key::PgUp}, {"[6~", key::PgDn}, {"[7~", key::Home}, {"[8~", key::End},
    // Function keys
    {"OP", key::F1}, {"OQ", key::F2}, {"OR", key::F3}, {"OS", key::F4},
    {"[11~", key::F1}, {"[12~", key::F2}, {"[13~", key::F3}, {"[14~", key::F4},
    {"[15~", key::F5}, {"[17~", key::F6}, {"[18~", key::F7}, {"[19~", key::F8},
    {"[20~", key::F9}, {"[21~", key::F10}, {"[23~", key::F11}, {"[24~", key::F12},
    {"[[A", key::F1}, {"[[B", key::F2}, {"[[C", key::F3}, {"[[D", key::F4}, {"[[E", key::F5},
    // Shift+Tab
    {"[Z", key::ShiftTab},
    // rxvt: Ctrl+cursor keys and Shift+cursor keys
    {"Oa", key::CtrlUp}, {"Ob", key::CtrlDown}, {"Oc", key::CtrlRight}, {"Od", key::CtrlLeft},
    {"[a", key::Up}, {"[b", key::Down}, {"[c", key::Right}, {"[d", key::Left},
    // Keypad in application mode
    {"OM", key::Enter}, {"Oj", '*'}, {"Ok", '+'}, {"Ol", ','}, {"Om", '-'}, {"On", '.'},
    {"Oo", '/'}, {"Op", '0'}, {"Oq", '1'}, {"Or", '2'}, {"Os", '3'}, {"Ot", '4'},
    {"Ou", '5'}, {"Ov", '6'}, {"Ow", '7'}, {"Ox", '8'}, {"Oy", '9'},
};

const std::map<std::string, int>& tableMap() {
    static const std::map<std::string, int> m = [] {
        std::map<std::string, int> r;
        for (const auto& s : kTable) r.emplace(s.bytes, s.key);
        return r;
    }();
    return m;
}

// Applies an xterm modifier number (2 Shift, 3 Alt, 5 Ctrl, ...).
int applyModifier(int k, int mod) {
    if (mod < 2) return k;
    int bits = mod - 1;
    bool shift = bits & 1, alt = bits & 2, ctrl = bits & 4;
    if (k >= key::F1 && k <= key::F12) {
        int n = k - key::F1 + 1;
        if (ctrl && shift) return key::CtrlShiftFn(n);
        if (ctrl) return key::CtrlFn(n);
        if (alt) return key::AltFn(n);
        if (shift) return key::ShiftFn(n);
        return k;
    }
    if (k >= key::Up && k <= key::PgDn) {
        if (ctrl) return k - key::Up + key::CtrlUp;
        if (alt) return k - key::Up + key::AltUp;
        return k;
    }
    if (k == key::Ins && ctrl) return key::CtrlIns;
    if (k == key::Del && ctrl) return key::CtrlDel;
    return k;
}

// Alt applied by an Esc prefix in front of a whole sequence.
int applyAlt(int k) {
    if (k >= key::F1 && k <= key::F12) return key::AltFn(k - key::F1 + 1);
    if (k >= key::Up && k <= key::PgDn) return k - key::Up + key::AltUp;
    return k;
}

bool isLetterOrDigit(unsigned char b) {
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

// Decodes a complete sequence (bytes after Esc, no Alt prefix).  0: unknown.
int decodeSequence(const std::string& s) {
    const auto& m = tableMap();
    auto it = m.find(s);
    if (it != m.end()) return it->second;
    if (s.size() < 2) return 0;
    char intro = s[0];
    char fin = s.back();
    std::string params = s.substr(1, s.size() - 2);
    // Split the parameters.
    std::vector<int> p;
    {
        int cur = -1;
        for (char c : params) {
            if (c >= '0' && c <= '9') {
                cur = (cur < 0 ? 0 : cur * 10) + (c - '0');
                if (cur > 9999) return 0;
            } else if (c == ';') {
                p.push_back(cur < 0 ? 1 : cur);
                cur = -1;
            } else {
                return 0;  // private markers, intermediates: not a key
            }
        }
        if (cur >= 0) p.push_back(cur);
    }
    if (intro == '[' && (fin == '~' || fin == '^' || fin == '$' || fin == '@')) {
        if (p.empty()) return 0;
        auto b = m.find("[" + std::to_string(p[0]) + "~");
        if (b == m.end()) return 0;
        int mod = p.size() >= 2 ? p[1] : 1;
        if (fin == '^') mod = 5;
        if (fin == '$') mod = 2;
        if (fin == '@') mod = 6;
        return applyModifier(b->second, mod);
    }
    if ((intro == '[' || intro == 'O') && !p.empty()) {
        // CSI 1;5C, CSI 5C (old xterm), SS3 5P, SS3 1;5P
        int mod = p.size() >= 2 ? p[1] : p[0];
        std::string base = std::string(1, intro) + fin;
        auto b = m.find(base);
        if (b == m.end() && intro == '[') b = m.find(std::string("O") + fin);  // CSI 1;5P = Ctrl+F1
        if (b == m.end()) return 0;
        return applyModifier(b->second, mod);
    }
    return 0;
}

}  // namespace

const std::vector<KeySequence>& keySequenceTable() { return kTable; }

void KeyDecoder::emitUtf8(char32_t c) {
    if (!cfg_.fromUnicode) return;
    int b = cfg_.fromUnicode(c);
    if (b >= 32 && b <= 255) emit(b);
}

long long KeyDecoder::deadline() const {
    if (seq_.empty()) return -1;
    return seqStart_ + cfg_.escTimeoutMs;
}

void KeyDecoder::tick(long long nowMs) {
    if (seq_.empty() || nowMs < deadline()) return;
    // Nothing more came: what is pending stands for itself.
    bool alt = seq_.size() >= 2 && seq_[1] == '\x1b';
    std::string body = seq_.substr(alt ? 2 : 1);
    seq_.clear();
    if (body.empty()) {
        emit(key::Esc);
        if (alt) emit(key::Esc);
    } else if (body == "O") {
        emit(key::AltO);
    } else if (body == "[") {
        // Alt+[ : no such key
    } else {
        int k = decodeSequence(body);  // a sequence cut short: known prefix or nothing
        (void)k;
    }
}

void KeyDecoder::finishSequence() {
    bool alt = seq_.size() >= 2 && seq_[1] == '\x1b';
    std::string body = seq_.substr(alt ? 2 : 1);
    seq_.clear();
    int k = decodeSequence(body);
    if (k == 0) return;  // unknown sequences are swallowed
    if (alt) k = applyAlt(k);
    emit(k);
}

void KeyDecoder::feed(std::string_view bytes, long long nowMs) {
    for (unsigned char b : bytes) feed(b, nowMs);
}

void KeyDecoder::feed(unsigned char b, long long nowMs) {
    tick(nowMs);
    if (!seq_.empty()) {
        seqStart_ = nowMs;  // the wait counts from the latest byte
        bool alt = seq_.size() >= 2 && seq_[1] == '\x1b';
        std::string body = seq_.substr(alt ? 2 : 1);
        if (body.empty()) {
            if (!alt && b == 0x1b) {
                seq_ += '\x1b';
                return;
            }
            if (b == '[' || b == 'O') {
                seq_ += static_cast<char>(b);
                return;
            }
            seq_.clear();
            if (alt) {
                // Esc Esc x: the first Esc was a key of its own.
                emit(key::Esc);
                seq_ = "\x1b";
                seqStart_ = nowMs;
                feed(b, nowMs);
                return;
            }
            if (isLetterOrDigit(b)) {
                emit(key::Alt(static_cast<char>(b)));
                return;
            }
            if (b == 13 || b == 10) {
                emit(key::AltEnter);
                return;
            }
            if (b == 127 || b == 8) {
                emit(key::AltBackspace);
                return;
            }
            emit(key::Esc);  // Esc followed by something else: both are keys
            feed(b, nowMs);
            return;
        }
        // Inside CSI or SS3.
        if (b == 0x1b) {  // a new Esc cuts a broken sequence off
            seq_.clear();
            feed(b, nowMs);
            return;
        }
        if (b < 0x20 || b > 0x7e) {  // not part of any sequence: drop both
            seq_.clear();
            feed(b, nowMs);
            return;
        }
        seq_ += static_cast<char>(b);
        if (body == "[" && b == '[') return;        // Linux console "[[" + letter
        if (body == "[[") return finishSequence();  // that letter
        if (body[0] == 'O') {
            if ((b >= '0' && b <= '9') || b == ';') return;
            return finishSequence();
        }
        // CSI: parameters and intermediates continue, a final byte ends it.
        if (b >= 0x40 && b <= 0x7e) return finishSequence();
        if (b == '$' && body.size() > 1 && body.back() >= '0' && body.back() <= '9')
            return finishSequence();  // rxvt Shift form
        if (seq_.size() > 32) seq_.clear();  // runaway: give up
        return;
    }

    if (u8need_ > 0) {
        if ((b & 0xC0) == 0x80) {
            u8cp_ = (u8cp_ << 6) | (b & 0x3F);
            if (--u8need_ == 0) emitUtf8(u8cp_);
            return;
        }
        u8need_ = 0;  // broken character: dropped, the byte starts afresh
    }
    if (b == 0x1b) {
        seq_ = "\x1b";
        seqStart_ = nowMs;
        return;
    }
    if (b < 0x20) {
        if (b == 0) return;
        emit(b == 8 ? key::Backspace : b);
        return;
    }
    if (b == 0x7f) {
        emit(key::Backspace);
        return;
    }
    if (b < 0x80) {
        emit(b);
        return;
    }
    if (b >= 0xC2 && b <= 0xDF) {
        u8cp_ = b & 0x1F, u8need_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
        u8cp_ = b & 0x0F, u8need_ = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
        u8cp_ = b & 0x07, u8need_ = 3;
    }
    // other bytes >= 0x80 (stray continuation, 8-bit controls): dropped
}

int KeyDecoder::takeKey() {
    if (out_.empty()) return key::None;
    int k = out_.front();
    out_.pop_front();
    return k;
}

std::string keyName(int k) {
    static const std::map<int, const char*> names = {
        {key::None, "none"}, {key::Backspace, "Backspace"}, {key::Tab, "Tab"},
        {key::Enter, "Enter"}, {key::Esc, "Esc"}, {key::Space, "Space"},
        {key::Up, "Up"}, {key::Down, "Down"}, {key::Left, "Left"}, {key::Right, "Right"},
        {key::Home, "Home"}, {key::End, "End"}, {key::PgUp, "PgUp"}, {key::PgDn, "PgDn"},
        {key::Ins, "Ins"}, {key::Del, "Del"}, {key::ShiftTab, "Shift+Tab"},
        {key::CtrlUp, "Ctrl+Up"}, {key::CtrlDown, "Ctrl+Down"}, {key::CtrlLeft, "Ctrl+Left"},
        {key::CtrlRight, "Ctrl+Right"}, {key::CtrlHome, "Ctrl+Home"}, {key::CtrlEnd, "Ctrl+End"},
        {key::CtrlPgUp, "Ctrl+PgUp"}, {key::CtrlPgDn, "Ctrl+PgDn"}, {key::CtrlIns, "Ctrl+Ins"},
        {key::CtrlDel, "Ctrl+Del"}, {key::AltUp, "Alt+Up"}, {key::AltDown, "Alt+Down"},
        {key::AltLeft, "Alt+Left"}, {key::AltRight, "Alt+Right"}, {key::AltHome, "Alt+Home"},
        {key::AltEnd, "Alt+End"}, {key::AltPgUp, "Alt+PgUp"}, {key::AltPgDn, "Alt+PgDn"},
        {key::AltEnter, "Alt+Enter"}, {key::AltBackspace, "Alt+Backspace"},
        {key::AltEsc, "Alt+Esc"}, {key::Resize, "Resize"},
    };
    auto it = names.find(k);
    if (it != names.end()) return it->second;
    char buf[32];
    if (k >= key::F1 && k <= key::F12) {
        std::snprintf(buf, sizeof buf, "F%d", k - key::F1 + 1);
    } else if (k >= key::ShiftFn(1) && k <= key::ShiftFn(12)) {
        std::snprintf(buf, sizeof buf, "Shift+F%d", k - key::ShiftFn(1) + 1);
    } else if (k >= key::CtrlFn(1) && k <= key::CtrlFn(12)) {
        std::snprintf(buf, sizeof buf, "Ctrl+F%d", k - key::CtrlFn(1) + 1);
    } else if (k >= key::AltFn(1) && k <= key::AltFn(12)) {
        std::snprintf(buf, sizeof buf, "Alt+F%d", k - key::AltFn(1) + 1);
    } else if (k >= key::CtrlShiftFn(1) && k <= key::CtrlShiftFn(12)) {
        std::snprintf(buf, sizeof buf, "Ctrl+Shift+F%d", k - key::CtrlShiftFn(1) + 1);
    } else if (k > 0x200 && k < 0x2FF) {
        std::snprintf(buf, sizeof buf, "Alt+%c", static_cast<char>(k - 0x200));
    } else if (k > 0 && k < 32) {
        std::snprintf(buf, sizeof buf, "Ctrl+%c", static_cast<char>('A' + k - 1));
    } else if (k >= 33 && k < 127) {
        std::snprintf(buf, sizeof buf, "'%c'", static_cast<char>(k));
    } else {
        std::snprintf(buf, sizeof buf, "#%d", k);
    }
    return buf;
}

}  // namespace st

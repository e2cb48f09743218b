// Drives a real program in a tmux window for end-to-end tests: start it in a
// directory with an environment, send keys, read the pane, wait for text.
//
//   TmuxSession t;
//   if (!TmuxSession::available()) GTEST_SKIP() << "no tmux";
//   ASSERT_TRUE(t.start(ST_BINARY_DIR "/st", dir, {{"ST_TODAY", "2020-03-15"}}));
//   ASSERT_TRUE(t.waitFor("F10-Koniec", 5000));
//   t.keys({"F5"});              // tmux key names: Enter Escape F1 M-k C-Right ...
//   t.text("ABC");               // literal text (UTF-8)
//   std::string screen = t.capture();
//
// Each session has its own tmux server socket, so tests never touch a tmux the
// user runs.  The pane is 80 x 25 and the locale C.UTF-8 unless told
// otherwise.  The session is killed when the object goes.
#pragma once
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace st::e2e {

class TmuxSession {
public:
    TmuxSession() {
        static int counter = 0;
        socket_ = "st-e2e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
    }
    ~TmuxSession() { kill(); }
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    static bool available() { return std::system("command -v tmux >/dev/null 2>&1") == 0; }

    // Starts `command` (a shell command line) in `dir` with extra environment.
    bool start(const std::string& command, const std::string& dir,
               const std::map<std::string, std::string>& env = {}, int cols = 80, int rows = 25) {
        std::string envs = "LANG=C.UTF-8 LC_ALL=C.UTF-8 TERM=xterm-256color";
        for (const auto& [k, v] : env) envs += " " + k + "=" + quote(v);
        std::string inner = "cd " + quote(dir) + " && exec env " + envs + " " + command;
        std::string cmd = "env LANG=C.UTF-8 LC_ALL=C.UTF-8 tmux -L " + socket_ +
                          " -f /dev/null new-session -d -s main -x " + std::to_string(cols) +
                          " -y " + std::to_string(rows) + " " + quote(inner);
        started_ = std::system(cmd.c_str()) == 0;
        if (started_) {
            tmux("set-option -g status off");
            tmux("set-option -g remain-on-exit on");
            tmux("set-option -g escape-time 0");
            tmux("resize-window -t main -x " + std::to_string(cols) + " -y " + std::to_string(rows));
        }
        return started_;
    }

    // Key names as tmux knows them ("Enter", "Escape", "F5", "M-k", "C-Right").
    // After an Escape the driver waits a little: an Esc followed at once by
    // other bytes reads as an Alt combination (Esc then F10 sent together
    // would arrive as Alt+F10), just as on a real terminal.
    void keys(const std::vector<std::string>& names) {
        std::string args;
        for (const auto& n : names) {
            args += " " + quote(n);
            if (n == "Escape" || n == "Esc") {
                tmux("send-keys -t main" + args);
                args.clear();
                std::this_thread::sleep_for(std::chrono::milliseconds(80));
            }
        }
        if (!args.empty()) tmux("send-keys -t main" + args);
    }
    // Literal text, UTF-8.
    void text(const std::string& utf8) { tmux("send-keys -t main -l " + quote(utf8)); }

    // The visible pane as UTF-8 text, one line per row.
    std::string capture() { return output("capture-pane -p -t main"); }
    // The pane with colour escapes (-e).
    std::string captureColors() { return output("capture-pane -p -e -t main"); }

    // Polls the pane until `needle` appears; false after `timeoutMs`.
    bool waitFor(const std::string& needle, int timeoutMs = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (capture().find(needle) != std::string::npos) return true;
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }

    // Whether the program in the pane has ended.
    bool ended() { return output("display-message -p -t main '#{pane_dead}'").rfind("1", 0) == 0; }
    bool waitEnded(int timeoutMs = 5000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (!ended()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return true;
    }

    void kill() {
        if (started_) tmux("kill-server");
        started_ = false;
    }

    static std::string quote(const std::string& s) {
        std::string q = "'";
        for (char c : s) {
            if (c == '\'')
                q += "'\\''";
            else
                q += c;
        }
        return q + "'";
    }

private:
    int tmux(const std::string& args) {
        std::string cmd = "tmux -L " + socket_ + " " + args + " >/dev/null 2>&1";
        return std::system(cmd.c_str());
    }
    std::string output(const std::string& args) {
        std::string cmd = "tmux -L " + socket_ + " " + args + " 2>/dev/null";
        std::string out;
        if (FILE* p = ::popen(cmd.c_str(), "r")) {
            char buf[4096];
            size_t n;
            while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
            ::pclose(p);
        }
        return out;
    }

    std::string socket_;
    bool started_ = false;
};

}  // namespace st::e2e

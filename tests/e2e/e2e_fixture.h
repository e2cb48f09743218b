// The real binary in tmux: a private tmux server per test (its own socket, so
// nothing else running in tmux is touched), one window of 80 x 25 per
// station, keys sent as a user types them, and the screen read back as text.
//
// Waits poll the screen until the expected text shows or a generous limit
// (20 s) runs out, so the tests do not depend on how fast the machine is.
#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>

#include "common/temp_dir.h"
#include "store/table.h"

namespace st::e2e {

namespace sfs = std::filesystem;

inline std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

inline std::string runCapture(const std::string& cmd) {
    std::string out;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
    return out;
}

// A register table opened shared, as another station opens it.
inline std::unique_ptr<Table> openShared(const sfs::path& p) {
    std::unique_ptr<Table> t;
    EXPECT_TRUE(Table::open(p.string(), OpenMode::Shared, &t).ok()) << p;
    return t;
}

class E2eTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (std::system("command -v tmux >/dev/null 2>&1") != 0) GTEST_SKIP() << "tmux is not installed";
        tmp_ = std::make_unique<testkit::TempDir>("e2e");
        root_ = tmp_->path();
        socket_ = "st-e2e-" + std::to_string(::getpid()) + "-" + root_.filename().string();
        binary_ = std::string(ST_BINARY_DIR) + "/st";
    }
    void TearDown() override {
        if (!socket_.empty()) tmux("kill-server");
        tmp_.reset();
    }

    std::string tmux(const std::string& args) {
        return runCapture("tmux -L " + socket_ + " " + args + " 2>&1");
    }

    // Starts the program in `dir` in window `name`, with today fixed.
    void start(const std::string& name, const sfs::path& dir, const std::string& today = "2020-03-15",
               const std::string& arg = "") {
        std::string cmd = "cd " + shellQuote(dir.string()) + " && LANG=C.UTF-8 ST_TODAY=" + today + " " +
                          shellQuote(binary_) + (arg.empty() ? "" : " " + arg) + "; echo PROGRAM-ENDED; sleep 600";
        std::string what = first_ ? "new-session -d -s st -n " + name + " -x 80 -y 25 "
                                  : "new-window -d -t st -n " + name + " ";
        first_ = false;
        tmux(what + shellQuote(cmd));
    }

    void keys(const std::string& window, std::initializer_list<const char*> ks) {
        for (const char* k : ks) tmux("send-keys -t st:" + window + " " + k);
    }
    // Literal text, each character a key.
    void text(const std::string& window, const std::string& s) {
        tmux("send-keys -t st:" + window + " -l " + shellQuote(s));
    }

    std::string screen(const std::string& window) { return tmux("capture-pane -p -t st:" + window); }
    std::string line(const std::string& window, int row) {
        std::string s = screen(window);
        size_t pos = 0;
        for (int r = 0; r < row && pos != std::string::npos; ++r) {
            pos = s.find('\n', pos);
            if (pos != std::string::npos) ++pos;
        }
        if (pos == std::string::npos) return {};
        return s.substr(pos, s.find('\n', pos) - pos);
    }

    // Waits until the window shows `what`; false (with the screen in the
    // test's output) when it does not within the limit.
    bool waitFor(const std::string& window, const std::string& what, int limitMs = 20000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            if (screen(window).find(what) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "waited for \"" << what << "\" on " << window << ", screen:\n" << screen(window);
        return false;
    }
    // Waits until the window no longer shows `what`.
    bool waitGone(const std::string& window, const std::string& what, int limitMs = 20000) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
        while (std::chrono::steady_clock::now() < end) {
            if (screen(window).find(what) == std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "\"" << what << "\" stayed on " << window << ", screen:\n" << screen(window);
        return false;
    }

    // The browser is up and has drawn its key line.
    bool ready(const std::string& window) { return waitFor(window, "F10-Koniec"); }

    sfs::path newDir(const std::string& name) {
        sfs::path d = root_ / name;
        sfs::create_directories(d);
        return d;
    }
    void touch(const sfs::path& p) { std::ofstream(p) << "x"; }

    // Runs a batch command of the binary with today fixed; its exit code.
    int runBinary(const std::string& args, const std::string& today = "2020-03-15") {
        int rc = std::system(("ST_TODAY=" + today + " " + shellQuote(binary_) + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    }

    std::unique_ptr<testkit::TempDir> tmp_;
    sfs::path root_;
    std::string socket_, binary_;
    bool first_ = true;
};

}  // namespace st::e2e

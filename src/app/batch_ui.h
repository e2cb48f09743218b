// The person in front of a batch command: messages of the table layer go to
// standard error behind the command's name; nothing waits for a key.
#pragma once
#include <cstdio>
#include <string>

#include "base/ui.h"

namespace st {

class BatchUi : public QuietUi {
public:
    explicit BatchUi(std::string command) : command_(std::move(command)) {}
    void brief(std::string_view t) override { say(t); }
    void timed(std::string_view t, int) override { say(t); }
    void alert(std::string_view t) override { say(t); }

private:
    void say(std::string_view t) const {
        std::string line(t);
        for (char& c : line)
            if (c == ';') c = ' ';
        std::fprintf(stderr, "%s: %s\n", command_.c_str(), line.c_str());
    }
    std::string command_;
};

}  // namespace st

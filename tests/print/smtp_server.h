// Starts the local SMTP server of the tests (smtp_server.py, aiosmtpd) in a
// directory of its own and stops it again; the messages it accepted are in
// numbered sub-directories there.
#pragma once
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace st::pdftest {

class SmtpServer {
public:
    ~SmtpServer() { stop(); }

    // Starts the server; false when it did not come up within 15 seconds.
    bool start(const std::string& dir) {
        dir_ = dir;
        std::filesystem::create_directories(dir_);
        const std::string script = std::string(ST_SOURCE_DIR) + "/tests/print/smtp_server.py";
        pid_ = ::fork();
        if (pid_ == 0) {
            // The server goes with the test process, also when that one dies
            // without stopping it (a failed assertion that aborts).
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Debian's own interpreter, which has the packaged aiosmtpd.
            ::execl("/usr/bin/python3", "python3", script.c_str(), dir_.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        if (pid_ < 0) return false;
        for (int i = 0; i < 300; ++i) {
            std::ifstream in(dir_ + "/port");
            if (in >> port_) return true;
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void stop() {
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            int status = 0;
            ::waitpid(pid_, &status, 0);
        }
        pid_ = -1;
    }
    int port() const { return port_; }
    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // A file of message n (1, 2, ...); waits up to 10 s for it to arrive.
    std::string message(int n, const std::string& file) const {
        const std::string path = dir_ + "/" + std::to_string(n) + "/" + file;
        for (int i = 0; i < 200 && !std::filesystem::exists(dir_ + "/" + std::to_string(n)); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    int messages() const {
        int n = 0;
        while (std::filesystem::exists(dir_ + "/" + std::to_string(n + 1))) ++n;
        return n;
    }

private:
    std::string dir_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A loopback port where nothing listens.
inline int closedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

}  // namespace st::pdftest

// The one temporary-directory helper of the tests.
//
//   TempDir      a fresh directory under /tmp, removed with its contents
//   FixedToday   the program's date fixed (ST_TODAY) while it lives
//   TempDataDir  a TempDir made the working directory while it lives (the
//                program keeps its data in the working directory), and
//                optionally with the program's date fixed
#pragma once
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace st::testkit {

class TempDir {
public:
    explicit TempDir(std::string_view tag = "test") {
        std::string tmpl = (std::filesystem::temp_directory_path() / ("st-" + std::string(tag) + "-XXXXXX")).string();
        if (!::mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
        path_ = tmpl;
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

class FixedToday {
public:
    explicit FixedToday(const char* yyyyMmDd) {
        if (const char* was = ::getenv("ST_TODAY")) saved_ = was;
        ::setenv("ST_TODAY", yyyyMmDd, 1);
    }
    ~FixedToday() {
        if (saved_)
            ::setenv("ST_TODAY", saved_->c_str(), 1);
        else
            ::unsetenv("ST_TODAY");
    }
    FixedToday(const FixedToday&) = delete;
    FixedToday& operator=(const FixedToday&) = delete;

private:
    std::optional<std::string> saved_;
};

class TempDataDir {
public:
    explicit TempDataDir(std::string_view tag, const char* today = nullptr)
        : dir_(tag), old_(std::filesystem::current_path()), path_(dir_.path()) {
        std::filesystem::current_path(path_);
        if (today) today_.emplace(today);
    }
    ~TempDataDir() {
        std::error_code ec;
        std::filesystem::current_path(old_, ec);
    }
    TempDataDir(const TempDataDir&) = delete;
    TempDataDir& operator=(const TempDataDir&) = delete;

    const std::filesystem::path& path() const { return path_; }

private:
    TempDir dir_;
    std::filesystem::path old_, path_;
    std::optional<FixedToday> today_;
};

}  // namespace st::testkit

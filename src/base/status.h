// Results across module boundaries: a small code plus a message that names the file.
#pragma once
#include <string>
#include <utility>

namespace st {

enum class Code { Ok, NotFound, Corrupt, Io, Busy, Invalid, NoSpace };

// [[nodiscard]]: a function returning a Status cannot have it dropped by
// mistake; a caller that really has nothing to do with it says why through
// ignore() below.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Code c, std::string m) : code_(c), msg_(std::move(m)) {}
    static Status Ok() { return {}; }
    static Status NotFound(std::string m) { return {Code::NotFound, std::move(m)}; }
    static Status Corrupt(std::string m) { return {Code::Corrupt, std::move(m)}; }
    static Status Io(std::string m) { return {Code::Io, std::move(m)}; }
    static Status Busy(std::string m) { return {Code::Busy, std::move(m)}; }
    static Status Invalid(std::string m) { return {Code::Invalid, std::move(m)}; }
    static Status NoSpace(std::string m) { return {Code::NoSpace, std::move(m)}; }

    bool ok() const { return code_ == Code::Ok; }
    bool busy() const { return code_ == Code::Busy; }
    Code code() const { return code_; }
    const std::string& message() const { return msg_; }
    explicit operator bool() const { return ok(); }

private:
    Code code_ = Code::Ok;
    std::string msg_;
};

// Drops a status on purpose.  `why` names the reason in a word or two
// ("best-effort", "closing", "already failing") for the reader; nothing
// is done with it.
inline void ignore(const Status& /*status*/, const char* /*why*/) {}

}  // namespace st

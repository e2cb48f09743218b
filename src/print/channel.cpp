/*
 * Writes print-job files through a buffered stdio stream that keeps its first error, and chooses
 * the job file's name and the printer set-up bytes. put() does every write here; after the first
 * failed write, later writes are skipped. close() records an fclose failure only when nothing
 * failed before. claimJobFile settles the name before a job opens the file.
 */
#include "print/channel.h"

#include <cerrno>
#include <cstring>

#include "platform/fs.h"
#include "text/strfun.h"

namespace st {

JobFileSink::~JobFileSink() { ignore(close(), "destroyed: the owner closed it to know"); }

Status JobFileSink::open(const std::string& path) {
    ignore(close(), "a new file starts");

    path_ = path;
    err_ = Status::Ok();
    f_ = std::fopen(path.c_str(), "wb");
    if (!f_) {
        err_ = Status::Io("cannot create " + path + ": " + std::strerror(errno));
        return err_;
    }
    std::setvbuf(f_, nullptr, _IOFBF, 64 * 1024);
    return Status::Ok();
}

Status JobFileSink::close() {
    if (f_) {
        // fclose flushes the 64 KB buffer, so a full disk can first show up here. ENOSPC becomes
        // NoSpace and any other error becomes Io.
        if (std::fclose(f_) != 0 && err_.ok()) {
            const int e = errno;
            err_ = e == ENOSPC ? Status::NoSpace("writing " + path_ + ": " + std::strerror(e))
                               : Status::Io("writing " + path_ + ": " + std::strerror(e));
        }
        f_ = nullptr;
    }
    return err_;
}

void JobFileSink::put(std::string_view bytes) {
    // Skipping every write after the first error keeps err_ the first error.
    if (!f_ || !err_.ok() || bytes.empty()) return;
    if (std::fwrite(bytes.data(), 1, bytes.size(), f_) != bytes.size()) {
        const int e = errno;
        err_ = e == ENOSPC ? Status::NoSpace("writing " + path_ + ": " + std::strerror(e))
                           : Status::Io("writing " + path_ + ": " + std::strerror(e));
    }
}

void JobFileSink::newLine(std::string_view text) {
    put("\r\n");
    put(text);
}

void JobFileSink::sameLine(std::string_view text) { put(text); }

std::string jobFileName(int station) { return "rob\\wydruk" + STR2(station) + ".prn"; }

std::string fallbackJobFileName(const std::string& plik, int n) {
    std::string name = plik;
    const std::size_t dot = name.rfind('.');
    // No dot, or fewer than two characters before it, leaves the name unchanged. Otherwise
    // "rob\wydruk05.prn" with n = 51 becomes "rob\wydruk51.prn".
    if (dot == std::string::npos || dot < 2) return name;
    const std::string two = STR2(n);
    name[dot - 2] = two[0];
    name[dot - 1] = two[1];
    return name;
}

std::string claimJobFile(const std::string& plik, const std::function<Status(const std::string&)>& remove) {
    auto del = [&](const std::string& name) { return remove ? remove(name) : fs::remove(name); };
    // The removal's status does not matter here: the existence test below decides whether the name
    // is free.
    ignore(del(plik), "the next test tells");

    if (!fs::FILE_X(plik)) return plik;
    for (int n = 51; n <= 99; ++n) {
        const std::string cand = fallbackJobFileName(plik, n);
        if (!fs::FILE_X(cand)) return cand;
        // A fallback that exists is taken only if it can be removed and is then gone.
        if (del(cand).ok() && !fs::FILE_X(cand)) return cand;
    }
    return plik;
}

bool isPackard(std::string_view printerName) { return printerName.substr(0, 7) == "PACKARD"; }

std::string pclSetup() {
    return "\x1b&l0O\x1b(10U\x1b(s0P\x1b(s20H\x1b(s10V\x1b(s0S\x1b(s0B\x1b(s4101T\x1b(s2Q";
}

std::string escpSetup() { return std::string("\x1b" "3 \x1b!\x05"); }

std::string printerSetup(std::string_view printerName) {
    return isPackard(printerName) ? pclSetup() : escpSetup();
}

void writeStatementSetup(PrintSink& out, std::string_view printerName) {
    if (isPackard(printerName)) {
        out.sameLine(pclSetup());
    } else {
        out.sameLine("\x1b" "3 ");
        out.newLine("\x1b!\x05");
    }
}

}  // namespace st

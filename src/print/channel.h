// The print channel: statements and copies write the print-job file through
// a PrintSink (print/sink.h).  JobFileSink is that sink on a file, replacing
// what was there.
//
// The print-job file of a station is "rob\wydruk" + the station number as
// two digits + ".prn" (station 0 and numbers above 99 give "00").  When the
// file cannot be removed before a new job (another program holds it), the
// job takes a fallback name: the two station digits replaced by 51, 52, ...
// 99, the first one that does not exist or can be removed.
//
// Printer set-up strings: a printer name beginning with "PACKARD" takes the
// PCL string (portrait, 10-point fixed font at 20 characters per inch);
// every other name the ESC/P pair ESC "3" blank and ESC "!" byte 5.
#pragma once
#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "print/sink.h"

namespace st {

class JobFileSink : public PrintSink {
public:
    JobFileSink() = default;
    ~JobFileSink() override;
    JobFileSink(const JobFileSink&) = delete;
    JobFileSink& operator=(const JobFileSink&) = delete;

    // Creates the file (replacing one of that name); the name is used as it
    // is given (see fs::resolve for the program's own names).
    Status open(const std::string& path);
    // Flushes and closes; the first error since open().
    Status close();
    bool isOpen() const { return f_ != nullptr; }

    void newLine(std::string_view text) override;
    void sameLine(std::string_view text) override;
    Status status() const override { return err_; }

private:
    void put(std::string_view bytes);
    std::FILE* f_ = nullptr;
    std::string path_;
    Status err_;
};

// "rob\wydruk" + STR2(station) + ".prn": the legacy spelling; fs::resolve
// gives the name on disk.
std::string jobFileName(int station);

// Prepares the job file for a new job: removes `plik`; when it still exists
// takes the first usable fallback name (51..99); when none works, keeps
// `plik`.  Returns the name to write.  `remove` deletes a file (fs::remove;
// tests pass one that refuses, as a file held open elsewhere would).
std::string claimJobFile(const std::string& plik,
                         const std::function<Status(const std::string&)>& remove = {});

// The name with its two station digits (the two characters before ".prn")
// replaced by `n` as two digits.
std::string fallbackJobFileName(const std::string& plik, int n);

// A printer name that selects the PCL set-up: begins with "PACKARD".
bool isPackard(std::string_view printerName);

// The PCL set-up string (no line break in it).
std::string pclSetup();
// The ESC/P set-up on one line (the copies write it so).
std::string escpSetup();
// The set-up a copy writes before its first line: PCL or ESC/P.
std::string printerSetup(std::string_view printerName);
// The set-up a statement writes at the start of its file: the PCL string,
// or ESC "3" blank and, on a new line, ESC "!" byte 5.
void writeStatementSetup(PrintSink& out, std::string_view printerName);

}  // namespace st

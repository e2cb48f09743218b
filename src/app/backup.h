// The daily backup archive: at the end of every run the register tables and
// their index files are packed into "ZIP_ST\" + yyyymmdd + ".ZIP" (on disk
// zip_st/yyyymmdd.zip), one archive per day, a later run of the same day
// replacing the earlier archive.
//
// Names follow the program's file-name rules: the names the program uses
// are trimmed, lower-cased and have '\' turned into '/' on disk, and files
// and directories already on disk are found whatever their letter case.
//
// A new archive is always built under a temporary name and takes the place of
// the old one only once it is complete: a backup that fails (full disk, a
// file that cannot be read, a killed process) leaves the previous archive as
// it was.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "app/zipwriter.h"
#include "base/date.h"
#include "base/status.h"
#include "base/ui.h"

namespace st {

// What a backup wrote.
struct BackupReport {
    std::string archive;              // path of the archive on disk
    std::vector<ZipMember> members;   // every member of the finished archive
    uint64_t bytesIn = 0;             // bytes of the files added by this run
    uint64_t archiveBytes = 0;        // size of the archive
    // Matching names left out, "name: why": a link out of the data
    // directory, a directory or another kind of file.  Each was also told
    // in an alert.
    std::vector<std::string> refused;
};

// A DOS file mask ('*' any run of characters, '?' any one character)
// matched against a whole file name without regard to ASCII case.
bool maskMatches(std::string_view mask, std::string_view name);

// The files (not directories) of `dir` whose names match `mask`, sorted by
// name without regard to case.
std::vector<std::string> listMatching(const std::string& dir, std::string_view mask);

// "ZIP_ST\" + yyyymmdd: the name of the day's archive, without extension.
std::string backupArchiveName(Date day);

// ZIP_PM: adds every file of `directory` (relative to the data directory;
// empty: the data directory itself) that matches `mask` to the archive
// `archiveName` + ".ZIP".  Mode 0 starts a new archive, replacing one of that
// name ("Kasuje " + the name, as a brief message); mode 1 adds to it (files
// already in it under the same name are replaced).  Each file's name is
// written on the next screen line as it is added.  NotFound when no file
// matches (the archive is then left as it was).
Status ZIP_PM(std::string_view archiveName, std::string_view directory, std::string_view mask, int mode, Ui& ui,
              const std::string& dataDir = ".", BackupReport* report = nullptr);

// ZIP_ST: the day's backup of `dataDir` (the working directory): "Zipuje..."
// as a brief message, the directory "ZIP_ST" created when missing, then
// every "ST*.DBF" file followed by every "ST*.NTX" file into the archive of
// clock::today(), replacing an archive of the same day.  Both groups go into
// one new archive that replaces the old one in a single step.  A failure is
// shown as an alert and returned.
Status ZIP_ST(Ui& ui, const std::string& dataDir = ".", BackupReport* report = nullptr);

}  // namespace st

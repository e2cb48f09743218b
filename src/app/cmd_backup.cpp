// `st backup`: writes the day's backup archive of the current directory, as
// the end of an interactive run does, and says what it wrote.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/backup.h"
#include "app/commands.h"

namespace st {

namespace {

void usage() { std::fprintf(stderr, "usage: st backup\n  writes zip_st/yyyymmdd.zip of the current directory\n"); }

}  // namespace

// Every argument ends the loop at once: "-h" or "--help" prints the usage and returns 0, anything
// else returns 2, so "st backup -h x" prints the help.
int cmdBackup(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-h") == 0 || std::strcmp(argv[i], "--help") == 0) {
            usage();
            return 0;
        }
        std::fprintf(stderr, "st backup: unexpected argument '%s'\n", argv[i]);
        usage();
        return 2;
    }
    QuietUi ui;
    BackupReport report;
    // ZIP_ST fills the report only when the archive is finished, so the report is read only after
    // success.
    Status st = ZIP_ST(ui, ".", &report);
    if (!st.ok()) {
        // NotFound means that no name matching ST*.DBF or ST*.NTX could be archived, so the
        // archive was never started.
        if (st.code() == Code::NotFound)
            std::fprintf(stderr, "st backup: nothing to back up: no ST*.DBF or ST*.NTX file in this directory\n");
        else
            std::fprintf(stderr, "st backup: the backup failed, any earlier archive of today is kept: %s\n",
                         st.message().c_str());
        return 1;
    }
    for (const ZipMember& m : report.members)
        std::printf("  %-14s %12llu -> %12llu  crc %08x\n", m.name.c_str(), (unsigned long long)m.size,
                    (unsigned long long)m.packed, m.crc);
    std::printf("%s: %zu files, %llu bytes in, %llu bytes written\n", report.archive.c_str(), report.members.size(),
                (unsigned long long)report.bytesIn, (unsigned long long)report.archiveBytes);
    for (const std::string& r : report.refused) std::fprintf(stderr, "st backup: not archived: %s\n", r.c_str());
    // Exit status 1 also follows a written archive that left some names out, so callers notice the
    // refused files.
    return report.refused.empty() ? 0 : 1;
}

}  // namespace st

// `st jpk`: the register of a year as the statutory JPK_ST / JPK_ST_KR file.
// Reads the register of a data directory (its own shared handles of st,
// st_ROK, st_ROK_p, FIRMA and st_jpk, the last created when missing), the
// taxpayer from the settings file, writes the file under a temporary name
// and renames it when complete, and gives the export's report.
#pragma once
#include <string>
#include <vector>

#include "base/status.h"
#include "jpk/rows.h"
#include "jpk/taxpayer.h"

namespace st::jpk {

struct ExportOptions {
    std::string dataDir = ".";
    int year = 0;
    Variant variant = Variant::Kr;
    int purpose = 1;
    std::string out;         // empty: "JPK/JPK_ST_" + year + ".xml" in the data directory
    std::string configFile;  // empty: the settings file of the data directory
};

struct ExportResult {
    Status status;           // not Ok: nothing was written (the message says why)
    std::string file;        // the file written
    RowSet rows;
    std::vector<std::string> report;  // the report's lines (UTF-8)
};

ExportResult exportJpk(const ExportOptions& opt);

// The default file of a year, relative to the data directory.
std::string defaultFileName(int year);
// "kr", "pkpir", "ewp" (any case); false for anything else.
bool parseVariant(std::string_view text, Variant* out);
const char* variantName(Variant v);

// The report: file, variant, rows, totals of each track and every warning.
std::vector<std::string> reportLines(const ExportOptions& opt, const std::string& file, const RowSet& rows);

}  // namespace st::jpk

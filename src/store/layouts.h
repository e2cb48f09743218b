// Every table layout the program creates, as table-descriptor strings, the
// descriptor parser, and TWORZ, through which every table is created.
//
// A descriptor names a table and lists its fields:
//   "strony,NODB      ,C, 30,  0,NODB1     ,C, 30,  0,..."
// the table file name (without extension, possibly with a directory), then
// name, type letter, width and decimals for each field, comma-separated.
// Names are padded to 10 and numbers to 3 characters; the padding means
// nothing (names are trimmed, numbers read by value).  Creation rules:
//   C  width as given, decimals ignored (stored as 0)
//   N  width and decimals as given; a width above 255 is refused
//   D  width 8,  L  width 1,  M  width 10
//   any other type letter is refused.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "base/ui.h"
#include "store/areas.h"
#include "store/table.h"

namespace st {

struct Descriptor {
    std::string table;              // file name without extension, as written
    std::vector<FieldDef> fields;   // after the creation rules above
};

Status parseDescriptor(std::string_view text, Descriptor* out);

// One field in descriptor form: "NAME      ,T,www,ddd".
std::string descriptorEntry(std::string_view name, char type, int width, int decimals);

// Two-digit number text, "01" to "99"; 0 and numbers above 99 give "00".
std::string twoDigits(int n);

// Marker files that switch layouts when a table is created.
constexpr const char* kMarkerAccounts = "ST_FK.TXT";   // account fields in `st`
constexpr const char* kMarkerTrace = "ST_AAA.DBF";     // XX_XX in `st` and the year tables
constexpr const char* kMarkerP5 = "P_5.TXT";           // P_5 in `nk`

// The register's index key expressions.
constexpr const char* kKeyStByDate = "DTOS(data)+STR(RECNO(),5)";           // st.ntx
constexpr const char* kKeyStByIndex = "indeks";                             // st1.ntx
constexpr const char* kKeyStByGroup = "grupa+DTOS(data)+STR(RECNO(),5)";    // st2.ntx
constexpr const char* kKeyYear = "indeks+rok";                              // st_ROK.ntx, st_ROK_p.ntx
constexpr const char* kKeyGroups = "grupa";                                 // st_grupy.ntx
constexpr const char* kKeyPages = "drukarka+procedura";                     // strony.ntx
constexpr const char* kKeyNote = "lp+STR(RECNO(),4)";                       // rob\nkSS.ntx
constexpr const char* kKeyNoteTotals = "wn_ma+nrkon+ma_490";                // rob\nkSS_.ntx

// Table names.
constexpr const char* kTableSt = "st";
constexpr const char* kTableRok = "st_ROK";
constexpr const char* kTableRokP = "st_ROK_p";
constexpr const char* kTableGroups = "st_grupy";
constexpr const char* kTablePages = "strony";
constexpr const char* kTableBook = "ksiega";
constexpr const char* kTableJpk = "st_jpk";   // JPK data of the assets that st does not hold
std::string noteTableName(int station);        // "rob\nk" + two digits
std::string noteTotalsTableName(int station);  // "rob\nk" + two digits + "_"

// Descriptors.  The conditions are the marker files above, passed in so the
// layouts themselves can be tested without touching the directory.
std::string stDescriptor(std::string_view name, bool withAccounts, bool withTrace);
std::string yearDescriptor(std::string_view name, bool withTrace);
std::string groupsDescriptor();
std::string pagesDescriptor();
std::string noteDescriptor(int station, bool withP5);
std::string noteTotalsDescriptor(int station);
std::string bookDescriptor();
// The JPK side table, one record per asset, keyed on INDEKS (st_jpk.ntx, key
// kKeyStByIndex): KST symbol, acquisition type, acceptance document, the
// intangible flag, disposal reason and document.
std::string jpkDescriptor();

// Creates an empty table from a descriptor.  A scratch file "strukt" + two
// digits (the station number, or the seconds of the clock when none is given)
// proves the directory can be written; a scratch file left by this station is
// removed first, and one still held by another station makes the next number
// be tried.  The table is made beside any existing one and takes its place
// only once complete, so a failed creation leaves the old table as it was; a
// table another station has open is not replaced.  The table is left closed,
// index files are not touched, and the selected work area is kept (whatever
// it held is closed when a scratch file or the old table had to go).
// Returns false, with a message, when the table cannot be made.  `overwrite`
// is accepted for the callers' sake: an existing table is always replaced.
bool TWORZ(WorkAreas& areas, Ui& ui, std::string_view descriptor, bool overwrite = true, int station = 0);

// `st` layout, with the account fields when "ST_FK.TXT" exists and XX_XX when
// "ST_AAA.DBF" exists at this moment.
bool TWORZ_ST(WorkAreas& areas, Ui& ui, std::string_view name);
// Year-record layout (st_ROK and st_ROK_p), XX_XX when "ST_AAA.DBF" exists.
bool TWORZ_ROK(WorkAreas& areas, Ui& ui, std::string_view name);

}  // namespace st

// The JPK side table st_jpk.dbf: what the statutory fixed-asset file needs of
// an asset and the register's `st` does not hold (KST symbol, acquisition
// type, acceptance document, intangible flag, disposal reason and document).
// One record per asset, found through st_jpk.ntx on INDEKS.  `st` itself is
// never changed: the other programs of the suite read its layout.
//
// The table and its index are created in the data directory when missing.
// Texts are kept in the data's code page, as every table of the register.
#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/status.h"

namespace st {

class Table;

struct JpkData {
    std::string kst;      // KST: classification symbol ("491"); empty = not given
    std::string nabycie;  // NABYCIE: S sale, D gift, N contribution, W made, F VAT invoice, I other
    std::string dokPrz;   // DOK_PRZ: number of the acceptance document (OT)
    bool wnip = false;    // WNIP "T": an intangible asset (dates go to the WNiP element)
    std::string wykresl;  // WYKRESL: disposal reason S X K D N I (A: moved to other assets)
    std::string dokWyk;   // DOK_WYK: number of the disposal document
    bool operator==(const JpkData&) const = default;
};

// The answers the form and the export allow for the one-letter codes.
inline constexpr std::string_view kJpkAcquisitionCodes = "SDNWFI";
inline constexpr std::string_view kJpkDisposalCodes = "SXKDNIA";

class JpkSide {
public:
    // Opens st_jpk in `dataDir` shared, with its index; creates the table
    // (from the store's descriptor) and the index when missing.  Busy when
    // the index must be built and another station has the table open.
    static Status open(const std::string& dataDir, std::unique_ptr<JpkSide>* out);
    // Whether the data directory holds the side table at all.
    static bool exists(const std::string& dataDir);
    ~JpkSide();

    // The asset's record; nullopt when it has none.  Failed look-ups are errors.
    Status find(std::string_view indeks, std::optional<JpkData>* out);
    // Every record, by trimmed index (the export reads them in one pass).
    Status loadAll(std::map<std::string, JpkData>* out);
    // Writes the asset's record (appended when it has none), waiting at most
    // `seconds` for the lock.
    Status save(std::string_view indeks, const JpkData& data, int seconds = 10);
    // The asset's records get the new index (an index change).
    Status rename(std::string_view oldIdx, std::string_view newIdx, int seconds = 10);
    // The asset's records are deleted (the asset was deleted).
    Status remove(std::string_view indeks, int seconds = 10);

private:
    explicit JpkSide(std::unique_ptr<Table> t);
    Status seekFirst(const std::string& key, bool* found);
    std::unique_ptr<Table> table_;
};

// Carry-overs for the register's maintenance: nothing when the data
// directory has no side table; otherwise as JpkSide::rename / remove.
Status carryJpkIndexChange(const std::string& dataDir, std::string_view oldIdx, std::string_view newIdx);
Status carryJpkDeletion(const std::string& dataDir, std::string_view indeks);

}  // namespace st

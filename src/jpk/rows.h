// The rows of the JPK file: every asset in use at some time of the year
// (taken into use on or before 31 December, not liquidated before 1
// January), with its tax track and its accounting track, read from the
// register's tables.  No screen and no file format here.
#pragma once
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"
#include "engine/jpk_side.h"
#include "jpk/taxpayer.h"

namespace st {
class Table;
class CodePage;
}

namespace st::jpk {

// One track (tax or accounting) of one asset in the year.
struct Track {
    char method = 'L';      // L linear, D degressive, J one-off, X not depreciated
    Decimal rate;           // percent: the year record's AMO, else the asset's
    Decimal annual;         // the amount of a whole year at that rate: ROUND(initial * rate / 100, 2)
    Decimal initial;        // initial value: the depreciation base, else the price
    Decimal change;         // increases less decreases of the gross value in the year
    Decimal depreciation;   // depreciation of the year (UM_RO)
    Decimal accumulated;    // accumulated depreciation at the year's end (before a write-off by liquidation)
    bool fromTaxTable = false;  // the tax year table (separate tax schedule)
};

struct Row {
    std::string indeks;          // UTF-8, as all texts here
    std::string name;
    Date acquired;               // DATA_PZ, else DATA
    Date inUse;                  // DATA
    bool intangible = false;
    std::string acceptanceDoc;   // empty: none given
    char acquisition = 'I';
    std::string kst;             // empty: none given
    Track tax, book;
    Date disposed;               // liquidation in the year; empty otherwise
    char disposalReason = 'I';
    std::string disposalDoc;
};

struct Warning {
    std::string indeks;
    std::string text;
};

struct RowSet {
    int year = 0;
    std::vector<Row> rows;
    std::vector<Warning> warnings;
};

// Where the rows come from.  The tables are read in their physical order
// (their current order and record are not kept).
struct Sources {
    Table& st;
    Table& rok;     // st_ROK: book years
    Table& rokP;    // st_ROK_p: tax years
    const std::map<std::string, JpkData>& side;  // st_jpk by trimmed index
    const CodePage& codePage;                     // of the data's texts
    std::function<bool(std::string_view)> markerExists;  // for the separate-tax-schedule test
};

Status collectRows(const Sources& src, int year, Variant variant, RowSet* out);

// The totals of a track over all rows.
struct TrackTotals {
    Decimal initial, change, depreciation, accumulated;
};
TrackTotals totals(const std::vector<Row>& rows, bool tax);

}  // namespace st::jpk

// The columns of the asset grid and the rules that colour its rows.
//
// The grid shows one column per field of the asset table, in field order,
// whatever fields the table holds (the account fields and the trace fields
// included), headed by the field name and showing the stored value in its
// stored width: character fields as text, numbers right-aligned with their
// decimals, dates as dd.mm.yyyy, logicals as T or F.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "store/table.h"

namespace st {

struct GridColumn {
    std::string heading;  // the field name
    FieldDef field;
    int width = 0;        // max(heading, shown value)
};

// One column per field of `t`, in field order.
std::vector<GridColumn> assetColumns(const Table& t);

// The text of one cell of the current record, exactly `col.width` wide.
std::string cellText(const Table& t, const GridColumn& col);

// A finished asset: fully depreciated in a year before the one worked on
// (U "U" and ROK_UM earlier than `workYear`), or liquidated (U "L" with a
// liquidation date).  Its highlighted row is black on white instead of
// black on brown.
bool isFinishedAsset(const Table& t, std::string_view workYear);

// The order names written on row 24 from column 12 (20 characters each);
// blanks for an order without a name.
std::string orderLabel(int order);

// Row 24 as first written: 32 blanks and the key help, 80 characters.
std::string keyHelpLine();

}  // namespace st

// The JPK file itself: JPK_ST (variants PKPIR and EWP) and JPK_ST_KR,
// written with libxml2's text writer as UTF-8 with 2-decimal amounts and
// ISO dates.  The bytes go to a sink; the export puts them under a
// temporary name and renames the file when it is complete.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "jpk/rows.h"
#include "jpk/taxpayer.h"
#include "platform/clock.h"

namespace st::jpk {

struct Header {
    Variant variant = Variant::Kr;
    int purpose = 1;           // CelZlozenia: 1 first filing, 2 correction
    int year = 0;
    clock::LocalTime created;  // DataWytworzeniaJPK
};

// Writes the whole document; `sink` receives the bytes in pieces and
// returns false to stop (the write then fails).
Status writeJpk(const Header& h, const Taxpayer& tp, const std::vector<Row>& rows,
                const std::function<bool(std::string_view)>& sink);

// Text forms used in the file (and by the report).
std::string isoDate(const Date& d);
std::string amount(Decimal d);  // "1234.50", "-3.00"

}  // namespace st::jpk

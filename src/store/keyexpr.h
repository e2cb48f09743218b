// Index key expressions: the small family of character expressions the
// register's indexes use, compiled once against a table's fields and then
// evaluated straight from record bytes.
//
//   expr  := term { '+' term }
//   term  := field                      C field: its stored bytes
//          | DTOS(field)                D field: yyyymmdd, 8 blanks when empty
//          | STR(RECNO(), w)            record number right-aligned in w
//          | STR(field, w [, d])        N field formatted to w with d decimals
//          | UPPER(term) | SUBSTR(term, start, len) | LEFT(term, len)
//   field := name | alias->name         names in any case
//
// Every key is a fixed-width byte string (the sum of the term widths),
// compared as unsigned bytes.  A number that does not fit STR's width gives
// asterisks, as STR does.  Bare numeric, date or logical fields are refused:
// their NTX encoding differs between writers and the register never uses it.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "store/dbf_format.h"

namespace st {

class KeyExpr {
public:
    static constexpr int kMaxKeySize = 250;

    // Invalid (with the reason) for an expression outside the family, a field
    // the table lacks, or a key longer than kMaxKeySize.
    static Status compile(std::string_view text, const std::vector<dbf::Field>& fields,
                          KeyExpr* out);

    const std::string& text() const { return text_; }
    int size() const { return size_; }
    // Writes the key of `record` (the record buffer, deletion flag at byte 0)
    // into `out`, which has room for size() bytes.
    void eval(const char* record, uint32_t recno, char* out) const;
    std::string eval(const char* record, uint32_t recno) const;
    // Whether the key depends on field number `i` (of the compiled list).
    bool usesField(int i) const;

    struct Part {
        enum Kind { Field, Dtos, StrRecno, StrNumber } kind = Field;
        int offset = 0;     // field offset in the record
        int width = 0;      // source field width (STR: the STR width)
        int srcWidth = 0;   // STR of a field: the field's width
        int outWidth = 0;   // bytes produced
        int decimals = 0;   // STR decimals
        int skip = 0;       // SUBSTR start (0-based)
        bool upper = false;
        int field = -1;
    };

private:
    std::string text_;
    int size_ = 0;
    std::vector<Part> parts_;
    std::vector<uint8_t> used_;
};

}  // namespace st

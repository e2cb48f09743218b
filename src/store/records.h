// Whole-record codecs of the register's two kinds of record: the asset (table
// `st`) and the year record (`st_ROK`, and the tax table `st_ROK_p` of the
// same layout; layouts.cpp has both).
//
// A record is a plain struct with one member per field, named as the field:
// Decimal for N, Date for D, std::string for C (the stored text, blanks and
// all).  Reading and writing go by field position, looked up once per table
// (layout()), then used for every record of that table.
//
// What the table's layout decides (old tables lack fields; some fields exist
// only when a marker file did at creation; the upgrade of a lone start adds
// the missing ones, but a table opened while another station works in it
// keeps its old layout):
//  - a field the table lacks loads blank (empty text, 0, the empty date) and
//    is never written; read() leaves the member as it was;
//  - a field the record does not know (the trailing X_X, the fields of a
//    wider layout) is left untouched: store() writes only the record's own
//    fields;
//  - store() writes a field only when its value changes: a value the field
//    holds already, however spelt, stays as it is, and so does a text that
//    could not be read (a damaged number or date, loaded as 0 or empty)
//    unless the record sets another value; a blank number counts as no
//    value and gets the record's, 0 included;
//  - a field of the record's name but of another type (written by another
//    program) is read as a missing one; store() refuses to put a value other
//    than blank into it;
//  - store() checks every field before it writes any: a number that does not
//    fit its field, or a value for a field of another type, is Invalid naming
//    the field, and the record buffer is left as it was.
//
// store() writes into the current record, which the caller holds locked (or
// has just appended); the table writes it to disk when the record is left or
// unlocked.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"

namespace st {

class Table;

// Where each field of a record lies in one table (one slot per field, in the
// record's field order).
template <class Record>
struct FieldLayout {
    struct Slot {
        int pos = -1;            // Table::fieldIndex; -1 when the table lacks the field
        bool otherType = false;  // the table has the name with another type
    };
    std::vector<Slot> slots;
};

// A record of `st`.  X_X, the trailing one-character field, is not part of it.
struct AssetRecord {
    std::string INDEKS;
    Date DATA;
    std::string NAZWA;
    Decimal WARTOSC_IN, WARTOSC_KS;
    std::string U;
    Decimal WARTOSC_UM;
    Date DATA_PZ;
    std::string RD_NRD;
    Decimal CENA;
    std::string GRUPA, DZIAL, METODA;
    Decimal AMO, PODSTAWA;
    Date DATA_OD;
    std::string METODA_P;
    Decimal AMO_P, PODSTAWA_P;
    std::string UWAGI1, UWAGI2, UWAGI3;
    std::string ROK_UM, MIE_UM;
    Date DATA_LT;
    // The account fields (tables made with the marker file ST_FK.TXT).
    std::string WN_000, MA_000, WN_400_P, WN_400, WN_5_1, WN_5_2, WN_5_3;
    Decimal WN_1PP, WN_2PP, WN_3PP;
    // The trace field (tables made with the marker file ST_AAA.DBF).
    std::string XX_XX;

    using Layout = FieldLayout<AssetRecord>;
    static Layout layout(const Table& t);

    // The current record of `t` (blank at the end of the table).
    static AssetRecord load(const Table& t, const Layout& l);
    static AssetRecord load(const Table& t) { return load(t, layout(t)); }
    // As load, but a field the table lacks keeps the value the member has.
    void read(const Table& t, const Layout& l);
    // Writes the record into the current record of `t` (see above).
    Status store(Table& t, const Layout& l) const;
    Status store(Table& t) const { return store(t, layout(t)); }
    // What a store() into a blank record of `t` would refuse (a number that
    // does not fit, a value for a field of another type), without writing
    // anything: a new record is checked before it is appended.
    Status check(const Table& t, const Layout& l) const;

    // The names of the fields whose values differ, in field order.
    static std::vector<const char*> changedFields(const AssetRecord& a, const AssetRecord& b);
    bool operator==(const AssetRecord&) const = default;
};

// A record of `st_ROK` or `st_ROK_p`.
struct YearRecord {
    std::string INDEKS, ROK;
    Decimal AMO;
    // Gross value: opening, first and second increase, decrease (each with its
    // date and document), closing.
    Decimal WI_BO, WI_ZW;
    Date WI_ZW_DATA;
    std::string WI_ZW_NRD;
    Decimal WI_ZW2;
    Date WI_ZW2_DAT;
    std::string WI_ZW2_NRD;
    Decimal WI_ZM;
    Date WI_ZM_DATA;
    std::string WI_ZM_NRD;
    Decimal WI_BZ;
    std::string XX_XX;  // the trace field (tables made with ST_AAA.DBF)
    // Accumulated depreciation: opening, increase, decrease, the year's, closing.
    Decimal UM_BO, UM_ZW;
    Date UM_ZW_DATA;
    std::string UM_ZW_NRD;
    Decimal UM_ZM;
    Date UM_ZM_DATA;
    std::string UM_ZM_NRD;
    Decimal UM_RO, UM_BZ;
    std::array<Decimal, 12> months{};  // UM_01 .. UM_12 (index 0 = January)
    std::string BLOKADA;               // "B": the months are fixed by hand

    Decimal& month(int m) { return months[size_t(m - 1)]; }  // m = 1 .. 12
    const Decimal& month(int m) const { return months[size_t(m - 1)]; }
    bool locked() const { return BLOKADA == "B"; }

    using Layout = FieldLayout<YearRecord>;
    static Layout layout(const Table& t);

    static YearRecord load(const Table& t, const Layout& l);
    static YearRecord load(const Table& t) { return load(t, layout(t)); }
    void read(const Table& t, const Layout& l);
    Status store(Table& t, const Layout& l) const;
    Status store(Table& t) const { return store(t, layout(t)); }
    Status check(const Table& t, const Layout& l) const;

    static std::vector<const char*> changedFields(const YearRecord& a, const YearRecord& b);
    bool operator==(const YearRecord&) const = default;
};

}  // namespace st

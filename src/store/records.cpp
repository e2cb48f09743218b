/*
 * Reads and writes whole records of the asset and year tables by walking one ordered field list
 * per record type. bind looks up each field once and gives it a slot holding its position, or -1
 * with otherType set when the name exists with another type letter. readInto, plan, storeRecord
 * and changed walk the same list and advance a counter, so the k-th field visited always pairs
 * with the k-th slot. A store first plans every field, checking fit and marking those whose value
 * changes, and only then puts the marked ones, so a refused value leaves the buffer untouched.
 */
#include "store/records.h"

#include <optional>
#include <string_view>
#include <type_traits>

#include "base/text.h"
#include "store/dbf_format.h"
#include "store/table.h"

namespace st {

namespace {

// Field names of the twelve monthly amounts, index 0 for UM_01, matching YearRecord::months.
constexpr const char* kMonthFields[12] = {"UM_01", "UM_02", "UM_03", "UM_04", "UM_05", "UM_06",
                                          "UM_07", "UM_08", "UM_09", "UM_10", "UM_11", "UM_12"};

// The fields of each record, in field order: f(name, member of each record
// given).  Every operation below walks this one list.
template <class F, class... R>
void eachField(F&& f, R&... r) requires(std::is_same_v<std::remove_const_t<R>, AssetRecord> && ...) {
    f("INDEKS", r.INDEKS...);
    f("DATA", r.DATA...);
    f("NAZWA", r.NAZWA...);
    f("WARTOSC_IN", r.WARTOSC_IN...);
    f("WARTOSC_KS", r.WARTOSC_KS...);
    f("U", r.U...);
    f("WARTOSC_UM", r.WARTOSC_UM...);
    f("DATA_PZ", r.DATA_PZ...);
    f("RD_NRD", r.RD_NRD...);
    f("CENA", r.CENA...);
    f("GRUPA", r.GRUPA...);
    f("DZIAL", r.DZIAL...);
    f("METODA", r.METODA...);
    f("AMO", r.AMO...);
    f("PODSTAWA", r.PODSTAWA...);
    f("DATA_OD", r.DATA_OD...);
    f("METODA_P", r.METODA_P...);
    f("AMO_P", r.AMO_P...);
    f("PODSTAWA_P", r.PODSTAWA_P...);
    f("UWAGI1", r.UWAGI1...);
    f("UWAGI2", r.UWAGI2...);
    f("UWAGI3", r.UWAGI3...);
    f("ROK_UM", r.ROK_UM...);
    f("MIE_UM", r.MIE_UM...);
    f("DATA_LT", r.DATA_LT...);
    f("WN_000", r.WN_000...);
    f("MA_000", r.MA_000...);
    f("WN_400_P", r.WN_400_P...);
    f("WN_400", r.WN_400...);
    f("WN_5_1", r.WN_5_1...);
    f("WN_5_2", r.WN_5_2...);
    f("WN_5_3", r.WN_5_3...);
    f("WN_1PP", r.WN_1PP...);
    f("WN_2PP", r.WN_2PP...);
    f("WN_3PP", r.WN_3PP...);
    f("XX_XX", r.XX_XX...);
}

// The order here is the slot order of every YearRecord layout, since bind builds its slots from
// this same walk.
template <class F, class... R>
void eachField(F&& f, R&... r) requires(std::is_same_v<std::remove_const_t<R>, YearRecord> && ...) {
    f("INDEKS", r.INDEKS...);
    f("ROK", r.ROK...);
    f("AMO", r.AMO...);
    f("WI_BO", r.WI_BO...);
    f("WI_ZW", r.WI_ZW...);
    f("WI_ZW_DATA", r.WI_ZW_DATA...);
    f("WI_ZW_NRD", r.WI_ZW_NRD...);
    f("WI_ZW2", r.WI_ZW2...);
    f("WI_ZW2_DAT", r.WI_ZW2_DAT...);
    f("WI_ZW2_NRD", r.WI_ZW2_NRD...);
    f("WI_ZM", r.WI_ZM...);
    f("WI_ZM_DATA", r.WI_ZM_DATA...);
    f("WI_ZM_NRD", r.WI_ZM_NRD...);
    f("WI_BZ", r.WI_BZ...);
    f("XX_XX", r.XX_XX...);
    f("UM_BO", r.UM_BO...);
    f("UM_ZW", r.UM_ZW...);
    f("UM_ZW_DATA", r.UM_ZW_DATA...);
    f("UM_ZW_NRD", r.UM_ZW_NRD...);
    f("UM_ZM", r.UM_ZM...);
    f("UM_ZM_DATA", r.UM_ZM_DATA...);
    f("UM_ZM_NRD", r.UM_ZM_NRD...);
    f("UM_RO", r.UM_RO...);
    f("UM_BZ", r.UM_BZ...);
    // Months are visited UM_01 to UM_12, so months[m] pairs with the field for month m+1.
    for (size_t m = 0; m < 12; ++m) f(kMonthFields[m], r.months[m]...);
    f("BLOKADA", r.BLOKADA...);
}

// The type letter of a member.
constexpr char typeOf(const std::string&) { return 'C'; }
constexpr char typeOf(const Decimal&) { return 'N'; }
constexpr char typeOf(const Date&) { return 'D'; }

// Used only for a field of another type: blank text, a zero number and the empty date count as no
// value, which plan lets through.
bool isBlank(const std::string& v) { return blank(v); }
bool isBlank(const Decimal& v) { return v.isZero(); }
bool isBlank(const Date& v) { return v.empty(); }

// Reading one field (its slot is bound).
void readField(const Table& t, int pos, std::string& v) { v.assign(t.raw(pos)); }
void readField(const Table& t, int pos, Decimal& v) { v = t.numAt(pos); }
void readField(const Table& t, int pos, Date& v) { v = t.dateAt(pos); }

// Whether storing `v` changes the field's value; Invalid when it does and
// `v` does not fit the field.
Status changes(const Table& t, const FieldDef&, int pos, const std::string& v, bool every, bool* out) {
    // With every (a check against a blank record) each text field counts as changed; a text is
    // never refused here.
    if (every) {
        *out = true;
        return Status::Ok();
    }
    const std::string_view stored = t.raw(pos);
    // Only the common prefix is compared and the rest of the stored text must be blank: stored "AB
    // " and v "AB" give n=2, equal, rest blank, so no write; v "ABC" gives n=3 and "AB " differs,
    // so it is written.
    const size_t n = v.size() < stored.size() ? v.size() : stored.size();
    *out = stored.compare(0, n, std::string_view(v).substr(0, n)) != 0 || !blank(stored.substr(n));
    return Status::Ok();
}

Status changes(const Table& t, const FieldDef& f, int pos, const Decimal& v, bool every, bool* out) {
    const std::string_view stored = t.raw(pos);
    // A blank stored number is always written, so the field gets the record's value, 0 included.
    if (!every && !blank(stored)) {
        // The same value in another spelling stays; so does a text that is
        // not a number (read as 0) unless another value is set.
        const std::optional<Decimal> was = Decimal::parse(stored);
        // Compares values, not spellings: stored " 1.50" parses equal to 1.5 and is left as is.
        // Unparsable text is kept only while v is zero.
        if (was ? *was == v : v.isZero()) {
            *out = false;
            return Status::Ok();
        }
    }
    *out = true;
    // The fit test runs only for a field that will be written; a field wider than the 256-byte
    // buffer is refused as Invalid like a number that does not fit.
    char buf[256];
    if (f.width > int(sizeof buf) || !dbf::encodeNumber(buf, f.width, f.decimals, v))
        return Status::Invalid(t.path() + ": field " + f.name + ": " + v.str(f.decimals) + " does not fit N(" +
                               std::to_string(f.width) + "," + std::to_string(f.decimals) + ")");
    return Status::Ok();
}

Status changes(const Table& t, const FieldDef&, int pos, const Date& v, bool every, bool* out) {
    // A text that is not a date reads as the empty date: it stays unless a
    // date is set.
    *out = every || Date::fromDtos(t.raw(pos)) != v;
    return Status::Ok();
}

template <class R>
FieldLayout<R> bind(const Table& t) {
    FieldLayout<R> l;
    // A default record serves only to give each member its type for typeOf; its values are never
    // read.
    const R shape{};
    eachField(
        [&](const char* name, const auto& member) {
            typename FieldLayout<R>::Slot s;
            const int i = t.fieldIndex(name);
            // A missing field and one of another type both keep pos -1, so reads and writes skip
            // them alike.
            if (i >= 0) {
                if (t.fields()[size_t(i)].type == typeOf(member))
                    s.pos = i;
                else
                    s.otherType = true;
            }
            l.slots.push_back(s);
        },
        shape);
    return l;
}

template <class R>
void readInto(R& r, const Table& t, const FieldLayout<R>& l) {
    size_t k = 0;
    eachField(
        [&](const char*, auto& member) {
            const auto& s = l.slots[k++];
            // Skipped fields keep the member's value: blank after load, which starts from a
            // default record, unchanged after read.
            if (s.pos >= 0) readField(t, s.pos, member);
        },
        r);
}

// Checks every field and marks the slots whose value changes.  With
// `everyField` every field the table has counts as changed (what a store into
// a blank record would write), whatever the current record holds.
template <class R>
Status plan(const R& r, const Table& t, const FieldLayout<R>& l, bool everyField, std::vector<bool>* write) {
    Status result;
    size_t k = 0;
    // Every flag starts false, so a field with no slot position or one after a failure is never
    // written.
    write->assign(l.slots.size(), false);
    eachField(
        [&](const char* name, const auto& member) {
            // The counter advances before any early return, keeping the remaining fields on their
            // own slots.
            const auto& s = l.slots[k++];
            if (!result.ok()) return;
            if (s.otherType) {
                if (!isBlank(member))
                    result = Status::Invalid(t.path() + ": field " + name + " is not of type " +
                                             std::string(1, typeOf(member)));
                return;
            }
            if (s.pos < 0) return;
            bool differs = false;
            result = changes(t, t.fields()[size_t(s.pos)], s.pos, member, everyField, &differs);
            (*write)[k - 1] = differs;
        },
        r);
    return result;
}

template <class R>
Status storeRecord(const R& r, Table& t, const FieldLayout<R>& l) {
    std::vector<bool> write;
    Status s = plan(r, t, l, false, &write);
    if (!s) return s;
    // Checked: from here a put can only be refused as a whole (the record is
    // not writable), which the first one tells before anything is written.
    size_t k = 0;
    eachField(
        [&](const char*, const auto& member) {
            const size_t slot = k++;
            // Stops at the first refused put; fields already put stay written.
            if (!s.ok() || !write[slot]) return;
            s = t.putAt(l.slots[slot].pos, member);
        },
        r);
    return s;
}

template <class R>
std::vector<const char*> changed(const R& a, const R& b) {
    std::vector<const char*> names;
    eachField(
        [&](const char* name, const auto& x, const auto& y) {
            // Members compare with their own ==: text literally, blanks included, numbers and
            // dates by value.
            if (!(x == y)) names.push_back(name);
        },
        a, b);
    return names;
}

}  // namespace

// ---- AssetRecord -----------------------------------------------------------

AssetRecord::Layout AssetRecord::layout(const Table& t) { return bind<AssetRecord>(t); }

// Starts from a default record so fields the table lacks load blank.
AssetRecord AssetRecord::load(const Table& t, const Layout& l) {
    AssetRecord r;
    r.read(t, l);
    return r;
}

void AssetRecord::read(const Table& t, const Layout& l) { readInto(*this, t, l); }

Status AssetRecord::store(Table& t, const Layout& l) const { return storeRecord(*this, t, l); }

// Plans with every field counted as changed, so each present number is encoded and a value too
// wide is reported even when the current record already holds it; the write flags are thrown away.
Status AssetRecord::check(const Table& t, const Layout& l) const {
    std::vector<bool> write;
    return plan(*this, t, l, true, &write);
}

std::vector<const char*> AssetRecord::changedFields(const AssetRecord& a, const AssetRecord& b) {
    return changed(a, b);
}

// ---- YearRecord ------------------------------------------------------------

YearRecord::Layout YearRecord::layout(const Table& t) { return bind<YearRecord>(t); }

// Same as AssetRecord::load: a default record, then every present field read over it.
YearRecord YearRecord::load(const Table& t, const Layout& l) {
    YearRecord r;
    r.read(t, l);
    return r;
}

void YearRecord::read(const Table& t, const Layout& l) { readInto(*this, t, l); }

Status YearRecord::store(Table& t, const Layout& l) const { return storeRecord(*this, t, l); }

// Same check as for AssetRecord, over the year fields.
Status YearRecord::check(const Table& t, const Layout& l) const {
    std::vector<bool> write;
    return plan(*this, t, l, true, &write);
}

std::vector<const char*> YearRecord::changedFields(const YearRecord& a, const YearRecord& b) {
    return changed(a, b);
}

}  // namespace st

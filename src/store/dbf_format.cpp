/*
 * Checks and writes dBASE III table headers, reads them back with layout checks, and converts
 * field values between their fixed-width record bytes and Date, Decimal and logical values. A new
 * table's field list goes through normaliseFields before encodeHeader, which does no checks of its
 * own. parseHeader reads an existing file; when the header is longer than the bytes at hand, it
 * reports the length it needs so the caller can read more and call it again. Number decoding tries
 * a vector path, then a scalar path over the common layout, before falling back to Decimal::parse.
 * FieldNames maps packed, upper-cased names to field indexes by open addressing.
 */
#include "store/dbf_format.h"

#include "base/text.h"

#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <set>

#include "text/bytes.h"

namespace st::dbf {
namespace {

// Name rule for new fields: 1 to 10 bytes, a leading letter, then letters, digits or '_'. Only
// upper case passes, so callers upper-case first, as normaliseFields does.
bool validName(const std::string& n) {
    if (n.empty() || n.size() > 10) return false;
    if (!(n[0] >= 'A' && n[0] <= 'Z')) return false;
    for (char c : n)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_')) return false;
    return true;
}


// kPow10[k] is 10 to the k for k 0..18, the largest power a long long holds; the number codecs
// index it with 2 - decimals to scale a value to hundredths.
constexpr long long kPow10[] = {1LL,
                                10LL,
                                100LL,
                                1000LL,
                                10000LL,
                                100000LL,
                                1000000LL,
                                10000000LL,
                                100000000LL,
                                1000000000LL,
                                10000000000LL,
                                100000000000LL,
                                1000000000000LL,
                                10000000000000LL,
                                100000000000000LL,
                                1000000000000000LL,
                                10000000000000000LL,
                                100000000000000000LL,
                                1000000000000000000LL};

}  // namespace

// Fields are rewritten in place as they are checked, so on an error those before the failing one
// are already normalised.
Status normaliseFields(std::vector<FieldDef>& fields) {
    if (fields.empty()) return Status::Invalid("a table needs at least one field");
    if (fields.size() > size_t(kMaxFields))
        return Status::Invalid("more than " + std::to_string(kMaxFields) + " fields");
    std::set<std::string> seen;
    // Starts at 1 for the deletion flag byte at the head of each record; C(10), N(8,2) and D give
    // 1 + 10 + 8 + 8 = 27.
    int length = 1;
    for (auto& f : fields) {
        f.name = upperAscii(trim(f.name));
        if (!validName(f.name)) return Status::Invalid("invalid field name \"" + f.name + "\"");
        // Duplicates are found after upper-casing, so "name" and "NAME" clash.
        if (!seen.insert(f.name).second)
            return Status::Invalid("field " + f.name + " given twice");
        f.type = char(std::toupper(static_cast<unsigned char>(f.type)));
        switch (f.type) {
        case 'C':
            if (f.width < 1 || f.width > kMaxCharWidth)
                return Status::Invalid("field " + f.name + ": character width " +
                                       std::to_string(f.width) + " out of range 1..254");
            f.decimals = 0;
            break;
        case 'N':
            if (f.width < 1 || f.width > 255)
                return Status::Invalid("field " + f.name + ": numeric width " +
                                       std::to_string(f.width) + " out of range");
            if (f.width > kMaxNumWidth)
                return Status::Invalid("field " + f.name + ": numeric width " +
                                       std::to_string(f.width) + " above 19 digits");
            // A point and at least one integer digit must fit beside the decimals: N(5,2) passes
            // (2 + 2 = 4 <= 5) and N(3,2) is refused; zero decimals need no room.
            if (f.decimals < 0 || f.decimals > kMaxDecimals ||
                (f.decimals > 0 && f.decimals + 2 > f.width))
                return Status::Invalid("field " + f.name + ": " + std::to_string(f.decimals) +
                                       " decimals do not fit width " + std::to_string(f.width));
            break;
        // Fixed types ignore the width and decimals given, so only C and N widths come from the
        // caller.
        case 'D': f.width = 8; f.decimals = 0; break;
        case 'L': f.width = 1; f.decimals = 0; break;
        case 'M': f.width = 10; f.decimals = 0; break;
        default:
            return Status::Invalid("field " + f.name + ": unknown type '" + std::string(1, f.type) +
                                   "'");
        }
        length += f.width;
    }
    // The limit includes the flag byte, so the field widths may total at most 3999.
    if (length > kMaxRecordLength)
        return Status::Invalid("record length " + std::to_string(length) + " above 4000 bytes");
    return Status::Ok();
}

// Writes the three date bytes of the header. An empty date gets year byte 0, and a year is stored
// as year - 1900 cut to a byte, so 2024 becomes 124.
void encodeDate(uint8_t* p, Date d) {
    p[0] = uint8_t(d.empty() ? 0 : (d.y - 1900) & 0xFF);
    p[1] = uint8_t(d.m);
    p[2] = uint8_t(d.d);
}

int decodeYear(uint8_t b) {
    if (b >= 100) return 1900 + b;
    return b < 80 ? 2000 + b : 1900 + b;
}

// Expects a list already passed through normaliseFields: widths, lengths and names are cast to
// bytes and 16-bit words without checks. The record count is written as given, with no records
// after the header.
std::string encodeHeader(const std::vector<FieldDef>& fields, Date updated, uint32_t count) {
    bool memo = false;
    int recLen = 1;
    for (auto& f : fields) {
        recLen += f.width;
        if (f.type == 'M') memo = true;
    }
    // One 32-byte block for the header, one per field and one terminator byte, so three fields
    // give 32 + 96 + 1 = 129 bytes. Because the string starts all zero, every reserved byte and
    // all name padding stay zero.
    size_t headerLen = size_t(kHeaderSize + kDescSize * fields.size() + 1);
    std::string h(headerLen, '\0');
    auto* p = reinterpret_cast<uint8_t*>(h.data());
    // The memo version byte is chosen when any field is M.
    p[kVersion] = memo ? kWithMemo : kPlain;
    encodeDate(p + kUpdated, updated);
    bytes::put32(p + kCount, count);
    bytes::put16(p + kHeaderLength, uint16_t(headerLen));
    bytes::put16(p + kRecordLength, uint16_t(recLen));
    uint8_t* d = p + kHeaderSize;
    for (auto& f : fields) {
        // At most 10 name bytes are copied, so the 11th byte of the name area stays the zero that
        // ends the name.
        std::memcpy(d + kDescName, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d[kDescType] = uint8_t(f.type);
        d[kDescWidth] = uint8_t(f.width);
        d[kDescDecimals] = uint8_t(f.type == 'N' ? f.decimals : 0);
        d += kDescSize;
    }
    *d = uint8_t(kTerminator);
    return h;
}

// Checks run in an order that lets a short buffer be answered early: first the fixed 32 bytes,
// then the stated header length, and only with the whole header present the record count and each
// descriptor. On any error *out is left untouched.
Status parseHeader(const uint8_t* p, size_t size, const std::string& name, Header* out,
                   size_t* needed) {
    *needed = 0;
    if (size < size_t(kHeaderSize)) return Status::Corrupt(name + ": file shorter than a table header");
    Header h;
    h.version = p[kVersion];
    if (h.version != kPlain && h.version != kWithMemo) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", h.version);
        return Status::Corrupt(name + ": not a dBASE III table (version byte " + buf + ")");
    }
    if (p[kEncrypted] != 0) return Status::Corrupt(name + ": table is marked as encrypted");
    h.updated = Date{decodeYear(p[kUpdated]), p[kUpdated + 1], p[kUpdated + 2]};
    // Date bytes that do not form a valid date read as an empty date rather than an error.
    if (!Date::valid(h.updated.y, h.updated.m, h.updated.d)) h.updated = Date{};
    h.count = bytes::get32(p + kCount);
    h.headerLength = bytes::get16(p + kHeaderLength);
    h.recordLength = bytes::get16(p + kRecordLength);
    // At least one descriptor and the terminator must fit: 32 + 32 + 1 = 65 bytes.
    if (h.headerLength < kHeaderSize + kDescSize + 1)
        return Status::Corrupt(name + ": header length " + std::to_string(h.headerLength) +
                               " too small");
    // Partial read: Ok, with *needed set and a Header whose field list is empty; the record count
    // is only checked once the caller calls again with the full header.
    if (size < size_t(h.headerLength)) {
        *needed = size_t(h.headerLength);
        *out = h;
        return Status::Ok();
    }
    if (h.count > kMaxRecords)
        return Status::Corrupt(name + ": record count " + std::to_string(h.count) + " out of range");
    int offset = 1;
    std::set<std::string> seen;
    // Walks 32-byte descriptors until the terminator byte. The terminator is tested before the
    // descriptor bounds, so one in the last header byte is accepted; bytes after it up to
    // headerLength are ignored.
    for (int pos = kHeaderSize;; pos += kDescSize) {
        if (pos >= h.headerLength)
            return Status::Corrupt(name + ": field list has no terminator");
        if (p[pos] == uint8_t(kTerminator)) break;
        if (pos + kDescSize > h.headerLength)
            return Status::Corrupt(name + ": field list runs past the header");
        const uint8_t* d = p + pos;
        Field f;
        // The name is read up to its first zero byte within 11 bytes; 11 non-zero bytes leave n at
        // 11 and are refused below as a bad name.
        size_t n = 0;
        while (n < 11 && d[kDescName + n] != 0) ++n;
        f.def.name.assign(reinterpret_cast<const char*>(d + kDescName), n);
        // Names from files are trimmed and upper-cased but not held to validName, so other bytes
        // pass; duplicates are checked after this normalising.
        f.def.name = upperAscii(trim(f.def.name));
        f.def.type = char(d[kDescType]);
        f.def.width = d[kDescWidth];
        f.def.decimals = d[kDescDecimals];
        std::string what = name + ": field " + std::to_string(h.fields.size() + 1) + " (" +
                           f.def.name + ")";
        if (f.def.name.empty() || n > 10) return Status::Corrupt(what + ": bad name");
        if (!seen.insert(f.def.name).second) return Status::Corrupt(what + ": duplicate name");
        if (f.def.width == 0) return Status::Corrupt(what + ": zero width");
        switch (f.def.type) {
        case 'C': f.def.decimals = 0; break;  // later dialects' wide C fields are refused below
        case 'N':
            // Looser than normaliseFields: only decimals at or above the width are refused, so
            // N(3,2) read from a file is accepted.
            if (f.def.decimals >= f.def.width && f.def.decimals > 0)
                return Status::Corrupt(what + ": decimals do not fit the width");
            break;
        case 'D':
            if (f.def.width != 8) return Status::Corrupt(what + ": date width is not 8");
            f.def.decimals = 0;
            break;
        case 'L':
            if (f.def.width != 1) return Status::Corrupt(what + ": logical width is not 1");
            f.def.decimals = 0;
            break;
        case 'M': f.def.decimals = 0; break;
        default:
            return Status::Corrupt(what + ": field type '" + std::string(1, f.def.type) +
                                   "' is not dBASE III");
        }
        // Offsets count from the flag byte, so the first field sits at 1. The final sum must equal
        // the stated record length: widths 10 and 8 need 19.
        f.offset = offset;
        offset += f.def.width;
        h.fields.push_back(std::move(f));
        if (h.fields.size() > 255) return Status::Corrupt(name + ": too many fields");
    }
    if (h.fields.empty()) return Status::Corrupt(name + ": table has no fields");
    if (offset != h.recordLength)
        return Status::Corrupt(name + ": record length " + std::to_string(h.recordLength) +
                               " does not match the fields (" + std::to_string(offset) + ")");
    *out = std::move(h);
    return Status::Ok();
}

namespace {

// [blanks][-]digits[.digits][blanks] with at most two decimals and 17
// digits, the form every N field of the register has; false otherwise.
inline bool quickNumber(const char* p, int width, Decimal* out) {
    const char* e = p + width;
    while (p < e && *p == ' ') ++p;
    // An all-blank field is zero, not a failure.
    if (p == e) {
        *out = Decimal();
        return true;
    }
    while (e[-1] == ' ') --e;
    // The trailing-blank loop above cannot pass p, which points at a non-blank. Only a single
    // leading '-' is a sign; a blank between it and the digits fails the digit loop.
    bool neg = *p == '-';
    p += neg;
    // At most 18 characters remain after the sign, so units cannot overflow before the count
    // checks below.
    if (p == e || e - p > 18) return false;
    long long units = 0;
    const char* point = nullptr;
    for (const char* q = p; q < e; ++q) {
        unsigned d = unsigned(*q) - unsigned('0');
        if (d <= 9) {
            units = units * 10 + d;
        } else if (*q == '.' && !point) {
            point = q;
        } else {
            return false;
        }
    }
    // frac counts characters after the point, and digits leaves the point out: "-12.5" gives units
    // 125, frac 1 and digits 3.
    int frac = point ? int(e - point - 1) : 0;
    int digits = int(e - p) - (point ? 1 : 0);
    // digits + 2 - frac is the digit count once scaled to hundredths, kept within 18 so the long
    // long cannot overflow; a lone "." has no digits.
    if (frac > 2 || digits == 0 || digits + 2 - frac > 18) return false;
    // Scales to hundredths: 125 with frac 1 becomes 1250, which is -12.50 once the sign is
    // applied.
    units *= kPow10[2 - frac];
    *out = Decimal::fromCents(neg ? -units : units);
    return true;
}

}  // namespace

#if defined(__SSE2__)
namespace {

// Eight ASCII digits (most significant first, little-endian word) to their value.
inline uint64_t eightDigits(uint64_t x) {
    // The caller passes bytes already reduced to values 0..9 ('0' subtracted), with the first
    // digit in the lowest byte, so each byte must hold 0..9.
    x = (x * 10) + (x >> 8);
    x = (((x & 0x000000FF000000FFull) * 0x000F424000000064ull) +
         (((x >> 16) & 0x000000FF000000FFull) * 0x0000271000000001ull)) >> 32;
    return x;
}

}  // namespace
#endif

// Needs the 16 bytes ending at p + width to be readable, which readableBefore vouches for. Fields
// wider than 16 or with more than 2 decimals, and any layout the checks refuse, go to
// decodeNumberOrZero, so an unparsable field reads as zero.
Decimal decodeNumberField(const char* p, int width, int decimals, int readableBefore) {
#if defined(__SSE2__)
    // The usual layout (blanks, '-', digits, the point at its fixed place)
    // checked and converted 16 bytes at a time.  The 16 bytes end at the
    // field's end; those before the field count as blanks.
    if (width <= 16 && decimals <= 2 && width + readableBefore >= 16) {
        // With width below 16, w starts before the field; lane 15 is always the field's last byte.
        const char* w = p + width - 16;
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
        const __m128i blank = _mm_set1_epi8(' ');
        // keep is set in lanes 16 - width .. 15, the field's own bytes. Lanes before them become
        // blanks just below and so count as leading blanks; width 6 keeps lanes 10..15.
        __m128i keep = _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                      _mm_set1_epi8(char(15 - width)));
        v = _mm_or_si128(_mm_and_si128(keep, v), _mm_andnot_si128(keep, blank));
        // Bit i of each mask tells whether lane i is a blank, '-', '.' or, below, a digit.
        unsigned sp = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, blank)));
        unsigned mi = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('-'))));
        unsigned dot = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('.'))));
        __m128i t = _mm_sub_epi8(v, _mm_set1_epi8('0'));
        __m128i isDigit = _mm_cmpeq_epi8(_mm_min_epu8(t, _mm_set1_epi8(9)), t);
        unsigned dg = unsigned(_mm_movemask_epi8(isDigit));
        // The point must sit exactly decimals bytes before the end, lane 13 for two decimals, and
        // with no decimals there must be none. intMask covers the lanes left of the point.
        unsigned wantDot = decimals > 0 ? 1u << (15 - decimals) : 0;
        unsigned intMask = decimals > 0 ? wantDot - 1 : 0xFFFFu;
        // Accepted only when: every lane is a blank, '-', '.' or digit; the point is at its place;
        // the blanks form a run from lane 0 (sp & (sp + 1) is zero only then); there is at most
        // one '-', right after the blanks and followed by a digit; and there is an integer digit.
        // For "-12.50" in N(6,2): blanks 0..9, '-' at 10, digits 11, 12, 14, 15, point at 13.
        // Trailing blanks or "-.5" fall back.
        if ((sp | mi | dot | dg) == 0xFFFFu && dot == wantDot && (sp & (sp + 1)) == 0 &&
            (mi == 0 || (mi == sp + 1 && ((mi << 1) & dg))) && (dg & intMask) != 0) {
            // Digits only (blanks and '-' become 0), the point taken out.
            __m128i d = _mm_and_si128(t, isDigit);
            // Moves the integer digits one lane right over the point's lane and leaves the
            // fraction lanes in place, so the 16 lanes hold one run of digit values ending at lane
            // 15.
            if (decimals == 1)
                d = _mm_or_si128(_mm_slli_si128(_mm_and_si128(d, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0)), 1),
                                 _mm_and_si128(d, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1)));
            else if (decimals == 2)
                d = _mm_or_si128(_mm_slli_si128(_mm_and_si128(d, _mm_setr_epi8(-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 0, 0)), 1),
                                 _mm_and_si128(d, _mm_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, -1)));
            // Lanes 0..7 give the high eight digits and lanes 8..15 the low eight.
            uint64_t hiDigits = uint64_t(_mm_cvtsi128_si64(d));
            uint64_t loDigits = uint64_t(_mm_cvtsi128_si64(_mm_srli_si128(d, 8)));
            // At most 16 digits, so hundredths after scaling stay below 10^18; "-12.50" gives 1250
            // and, with kPow10[0], -1250 hundredths.
            long long units = (long long)(eightDigits(hiDigits) * 100000000ull + eightDigits(loDigits));
            units *= kPow10[2 - decimals];
            return Decimal::fromCents(mi ? -units : units);
        }
    }
#else
    (void)readableBefore;
    (void)decimals;
#endif
    return decodeNumberOrZero(p, width);
}

// nullopt only when Decimal::parse refuses the trimmed text; an all-blank field is zero through
// quickNumber.
std::optional<Decimal> decodeNumber(const char* p, int width) {
    Decimal v;
    if (quickNumber(p, width, &v)) return v;
    int i = 0, n = width;
    while (i < n && p[i] == ' ') ++i;
    while (n > i && p[n - 1] == ' ') --n;
    return Decimal::parse(std::string_view(p + i, size_t(n - i)));
}

// A field neither parser accepts reads as zero.
Decimal decodeNumberOrZero(const char* p, int width) {
    Decimal v;
    if (quickNumber(p, width, &v)) return v;
    auto slow = decodeNumber(p, width);
    return slow ? *slow : Decimal();
}

// Right-aligns v with exactly decimals digits after the point; nothing is written when the text is
// wider than the field.
bool encodeNumber(char* p, int width, int decimals, Decimal v) {
    static const Decimal kFast = Decimal::fromInt(1000000000000000LL);
    // Below 10^15, the value in hundredths stays well inside 64 bits.
    if (decimals >= 0 && decimals <= 2 && v.abs() < kFast) {
        // Whole hundredths fit 64 bits here: format without 128-bit division
        // per digit.  Rounding to fewer decimals is done on the exact value.
        long long c = (decimals == 2 ? v : v.round(decimals)).cents();
        // Dividing by 10^(2 - decimals) drops the hundredths that rounding zeroed: 1234.5 with one
        // decimal is 123450 hundredths, then 12345.
        unsigned long long u = static_cast<unsigned long long>(c < 0 ? -c : c);
        u /= static_cast<unsigned long long>(kPow10[2 - decimals]);
        char tmp[32];
        int n = 0;
        // Digits are built backwards in tmp: fraction digits, the point, at least one integer
        // digit, then the sign. 12345 gives "5.4321", which reversed is "1234.5"; zero gets no
        // sign because c < 0 is false.
        for (int i = 0; i < decimals; ++i) {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        }
        if (decimals > 0) tmp[n++] = '.';
        do {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        if (c < 0) tmp[n++] = '-';
        if (n > width) return false;
        // Blanks fill the left, then tmp is written backwards from the right end; width 8 gives "
        // 1234.5".
        std::memset(p, ' ', size_t(width - n));
        for (int i = 0; i < n; ++i) p[width - 1 - i] = tmp[i];
        return true;
    }
    // Other values go through Decimal::str and the same width check.
    std::string s = v.str(decimals);
    if (s.size() > size_t(width)) return false;
    bytes::putRight(p, size_t(width), s);
    return true;
}

// Any non-digit byte, a blank field included, gives an empty Date, as do year 0000 and dates
// Date::valid refuses.
Date decodeDate(const char* p) {
    // All eight bytes digits, checked at once.
    uint64_t x;
    std::memcpy(&x, p, 8);
    x -= 0x3030303030303030ull;
    // Once '0' is taken from each byte, a digit holds 0..9. Adding 0x76 sets the high bit of any
    // byte above 9, and bytes below '0' already wrap to a set high bit, so one test covers all
    // eight bytes.
    if (((x + 0x7676767676767676ull) | x) & 0x8080808080808080ull) return Date{};
    auto b = [&](int i) { return int((x >> (8 * i)) & 0xFF); };
    // The first four characters are the year, then two for the month and two for the day:
    // "20240315" gives 2024, 3, 15.
    int y = b(0) * 1000 + b(1) * 100 + b(2) * 10 + b(3);
    int m = b(4) * 10 + b(5), day = b(6) * 10 + b(7);
    if (y < 1) return Date{};
    // Days 1..28 of months 1..12 exist in every year, so only other values need Date::valid;
    // 20230230 comes back empty.
    if (m < 1 || m > 12 || day < 1 || day > 28) {
        if (!Date::valid(y, m, day)) return Date{};
    }
    return Date{y, m, day};
}

// An empty date is eight blanks, which decodeDate reads back as empty.
void encodeDateField(char* p, Date d) {
    if (d.empty()) {
        std::memset(p, ' ', 8);
        return;
    }
    std::string s = d.dtos();
    bytes::putFixed(p, 8, s);
}

// Only T, t, Y and y are true; F, '?', blank and anything else read false.
bool decodeLogical(char c) { return c == 'T' || c == 't' || c == 'Y' || c == 'y'; }

// On an Invalid result no branch has written to p.
Status encodeText(char* p, const FieldDef& f, std::string_view text) {
    switch (f.type) {
    case 'C':
    // A memo field gets the text itself, padded or cut to its width like C.
    case 'M': bytes::putFixed(p, size_t(f.width), text); return Status::Ok();
    case 'N': {
        auto v = Decimal::parse(text);
        if (!v) return Status::Invalid("field " + f.name + ": \"" + std::string(text) + "\" is not a number");
        if (!encodeNumber(p, f.width, f.decimals, *v))
            return Status::Invalid("field " + f.name + ": " + v->str(f.decimals) + " does not fit N(" +
                                   std::to_string(f.width) + "," + std::to_string(f.decimals) + ")");
        return Status::Ok();
    }
    case 'D': {
        // Blanks are cut on both sides for the yyyymmdd test, but the day-month-year fallback gets
        // the text as given.
        auto t = bytes::trimRight(text);
        size_t a = 0;
        while (a < t.size() && t[a] == ' ') ++a;
        t = t.substr(a);
        if (t.empty()) {
            std::memset(p, ' ', 8);
            return Status::Ok();
        }
        Date d = Date::fromDtos(t);
        if (d.empty()) {
            auto dmy = Date::fromDmy(text);
            if (!dmy) return Status::Invalid("field " + f.name + ": \"" + std::string(text) + "\" is not a date");
            d = *dmy;
        }
        encodeDateField(p, d);
        return Status::Ok();
    }
    case 'L': {
        auto t = bytes::trimRight(text);
        // Only the right side is trimmed, so " T" is two bytes and refused. ".T." and ".F." are
        // the only longer forms accepted, and their middle letter decides.
        char c = t.empty() ? ' ' : t[0];
        if (t.size() > 1 && t != ".T." && t != ".F.")
            return Status::Invalid("field " + f.name + ": \"" + std::string(text) + "\" is not a logical value");
        if (t.size() == 3) c = t[1];
        switch (c) {
        case 'T': case 't': case 'Y': case 'y': *p = 'T'; break;
        case 'F': case 'f': case 'N': case 'n': *p = 'F'; break;
        // '?' and blank are stored as they are, meaning unset.
        case ' ': case '?': *p = c; break;
        default: return Status::Invalid("field " + f.name + ": \"" + std::string(text) + "\" is not a logical value");
        }
        return Status::Ok();
    }
    }
    return Status::Invalid("field " + f.name + ": unknown type");
}

// ---------------------------------------------------------------- field names

// Upper-cased name bytes, blanks around cut, in two words; false when the
// name is empty or longer than 10 bytes.
bool FieldNames::pack(std::string_view name, uint64_t* a, uint64_t* b) {
    size_t s = 0, e = name.size();
    // The trim loops run only when needed: "  abc" is cut to "abc", and a name of only blanks
    // fails.
    if (e == 0 || e > 10 || name[0] == ' ' || name[e - 1] == ' ') {
        while (s < e && name[s] == ' ') ++s;
        while (e > s && name[e - 1] == ' ') --e;
        if (e == s || e - s > 10) return false;
    }
    // Zero padding to 16 bytes makes equal names give equal words, so the two words serve as the
    // key with no separate length.
    unsigned char buf[16] = {0};
    std::memcpy(buf, name.data() + s, e - s);
    uint64_t w[2];
    std::memcpy(w, buf, 16);
    for (uint64_t& x : w) {
        // Lower-case ASCII letters to upper case, eight at a time.
        const uint64_t hi = 0x8080808080808080ull, ones = 0x0101010101010101ull;
        // OR-ing the high bit into every byte keeps each per-byte subtraction from borrowing from
        // the next byte, so a byte's high bit survives exactly when its low seven bits reach the
        // bound.
        uint64_t ge_a = (x | hi) - ones * 'a';          // high bit: byte >= 'a'
        uint64_t gt_z = (x | hi) - ones * ('z' + 1);    // high bit: byte > 'z'
        // ~x drops bytes at or above 0x80, so only ASCII a..z change; the high bit moved down two
        // places is 0x20, the case difference.
        uint64_t lower = ge_a & ~gt_z & ~x & hi;         // ASCII bytes in a..z
        x -= lower >> 2;                                 // minus 0x20
    }
    *a = w[0];
    *b = w[1];
    return true;
}

size_t FieldNames::hash(uint64_t a, uint64_t b) {
    // Shifting right by 55 keeps the top nine bits of the mixed value, one of 512 slots; the mask
    // keeps the index below kSlots.
    return size_t(((a * 0x9E3779B97F4A7C15ull) ^ (b * 0xC2B2AE3D27D4EB4Full)) >> 55) & (kSlots - 1);
}

// Linear probing to the first free slot; a name pack refuses is skipped. Indexes must be
// non-negative, since a negative index marks a free slot. The same name added twice takes two
// slots, and lookup finds the first.
void FieldNames::add(std::string_view name, int index) {
    uint64_t a, b;
    if (!pack(name, &a, &b)) return;
    for (size_t h = hash(a, b);; h = (h + 1) & (kSlots - 1))
        if (slots_[h].index < 0) {
            slots_[h] = {a, b, index};
            return;
        }
}

// Probes from the same start as add until it meets an equal key or a free slot; since keys are
// upper-cased, "name" finds "NAME".
int FieldNames::lookup(std::string_view name) const {
    uint64_t a, b;
    if (!pack(name, &a, &b)) return -1;
    for (size_t h = hash(a, b);; h = (h + 1) & (kSlots - 1)) {
        const Slot& n = slots_[h];
        if (n.index < 0) return -1;
        if (n.a == a && n.b == b) return n.index;
    }
}

}  // namespace st::dbf

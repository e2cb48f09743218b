// Byte layout of a dBASE III table (.dbf): header, field descriptors and the
// codec of field values.
//
//   [header 32 B][descriptor 32 B] x n [0x0D][padding up to header length]
//   [record 1] ... [record N][0x1A]
//
// Header (offsets in the file):
//    0  1  version: 0x03 (no memo) or 0x83 (with a .dbt memo file)
//    1  3  date of last update: year - 1900, month, day
//    4  4  record count, deleted records included (authoritative)
//    8  2  header length = offset of record 1
//   10  2  record length = 1 + sum of field widths
//   15  1  "encrypted" flag of later dialects: such a file is refused
//   12-31  reserved, written as zeros
// Field descriptor (offsets within the descriptor):
//    0 11  name, NUL padded (at most 10 characters)
//   11  1  type C N D L M
//   16  1  width
//   17  1  decimals (N only)
//   others reserved, written as zeros
// Record r (1-based) starts at header_length + (r-1) * record_length; byte 0
// is ' ' (live) or '*' (deleted), the fields follow without separators.
//
// Field storage: C left-aligned and blank padded; N right-aligned, '-' just
// before the first digit, exactly `decimals` digits after the point; D
// yyyymmdd (blank when empty; anything but 8 digits reads as empty); L T/F
// (T t Y y read as true; '?' or blank unset).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"
#include "store/table.h"

namespace st::dbf {

constexpr int kVersion = 0;
constexpr int kUpdated = 1;  // year - 1900, month, day
constexpr int kCount = 4;
constexpr int kHeaderLength = 8;
constexpr int kRecordLength = 10;
constexpr int kEncrypted = 15;
constexpr int kHeaderSize = 32;

constexpr int kDescSize = 32;
constexpr int kDescName = 0;
constexpr int kDescType = 11;
constexpr int kDescWidth = 16;
constexpr int kDescDecimals = 17;

constexpr uint8_t kPlain = 0x03;
constexpr uint8_t kWithMemo = 0x83;
constexpr char kTerminator = 0x0D;
constexpr char kEndOfData = 0x1A;
constexpr char kLive = ' ';
constexpr char kDeleted = '*';

constexpr int kMaxFields = 128;
constexpr int kMaxRecordLength = 4000;
constexpr uint32_t kMaxRecords = 1000000000;
constexpr int kMaxCharWidth = 254;
constexpr int kMaxNumWidth = 19;
constexpr int kMaxDecimals = 15;

struct Field {
    FieldDef def;
    int offset = 0;  // within the record; the deletion flag is byte 0
};

struct Header {
    uint8_t version = kPlain;
    Date updated;
    uint32_t count = 0;
    int headerLength = 0;
    int recordLength = 0;
    std::vector<Field> fields;
};

// Checks and normalises a field list for a new table: names upper-cased, D/L/M
// widths forced to 8/1/10, decimals 0 except for N.  Invalid with the reason.
Status normaliseFields(std::vector<FieldDef>& fields);

// Header and descriptors of a new table (count records, no data).
std::string encodeHeader(const std::vector<FieldDef>& fields, Date updated, uint32_t count);

// The header and field layout from the first bytes of a file.  `data` holds
// at least 32 bytes; `size` is how many are available.  When the header is
// longer than `size`, `*needed` is set to its length and Ok is returned with
// an empty field list, so the caller can read more and call again.  Corrupt
// with `name` in the message when the header is damaged or of another dialect.
Status parseHeader(const uint8_t* data, size_t size, const std::string& name, Header* out,
                   size_t* needed);

// The year byte: written as year - 1900; values below 100 written by other
// programs as year mod 100 are read with a pivot at 80.
int decodeYear(uint8_t b);
void encodeDate(uint8_t* p3, Date d);

// Field codec.  `p` points at the field inside a record buffer.
std::optional<Decimal> decodeNumber(const char* p, int width);  // nullopt: not a number
Decimal decodeNumberOrZero(const char* p, int width);
// The same for a field of known decimals, faster on the usual layout;
// `readableBefore` bytes before `p` may be read (they are not used).
Decimal decodeNumberField(const char* p, int width, int decimals, int readableBefore);
bool encodeNumber(char* p, int width, int decimals, Decimal v);  // false: does not fit
Date decodeDate(const char* p);
void encodeDateField(char* p, Date d);
bool decodeLogical(char c);

// Stores a value given as text into a field of any type, as a program would
// with a REPLACE of text: C padded or cut; N parsed and formatted; D from
// yyyymmdd or blank; L from T/F/Y/N/?/blank.  Invalid when the text is not a
// value of that type or a number does not fit.
Status encodeText(char* p, const FieldDef& f, std::string_view text);

// The field names of a layout (at most 10 bytes each, packed into two words,
// matched without regard to ASCII case) in an open-addressing table: a name
// is looked up on every field access by name.
class FieldNames {
public:
    void add(std::string_view name, int index);
    int lookup(std::string_view name) const;  // -1 when absent

private:
    struct Slot {
        uint64_t a = 0, b = 0;
        int index = -1;
    };
    static constexpr size_t kSlots = 512;
    static bool pack(std::string_view name, uint64_t* a, uint64_t* b);
    static size_t hash(uint64_t a, uint64_t b);
    std::vector<Slot> slots_ = std::vector<Slot>(kSlots);
};

}  // namespace st::dbf

// One open dBASE III table with its attached NTX indexes, its current record
// and its record locks: the contents of one work area.
//
// Navigation behaves as in xBase programs with deleted records hidden: goTop,
// goBottom, skip and seek never stop on a deleted record; past the last record
// the table stands on the phantom record recCount()+1 (eof() true, every field
// blank); before the first, bof() is true and the table stands on the first
// visible record.  go() goes to the record named even when it is deleted.
//
// Writes change the current record in memory; the record bytes, the header
// count and date, the 0x1A end byte and every attached index are written when
// the record is left (any move), unlocked, flushed or closed, as xBase
// programs commit a record.  The caller holds the record's lock (or the table
// is open exclusively): on a shared table a write to a record this table has
// not locked is refused (Invalid).  Locks are taken one attempt at a time
// here, the retrying forms are REC_LOCK and ADD_REC.
//
// Field names are matched without regard to case everywhere.
//
// Crash safety.  Whatever moment a write stops at (a crash, a full disk, a
// failed call), these hold, and the code of table_write.cpp keeps them:
//  1. Record before count: an appended record and the end mark after it are
//     written before the header count that takes the record in, so a counted
//     record is always complete and nobody sees a counted blank.
//  2. Record before index: index keys are written only after the record
//     bytes (and for an append the count) are on the file, so an index never
//     names a record that is not there or not yet counted.
//  3. A broken index refuses every later access: a key naming a record past
//     the count, a damaged page or a failed index read answers Corrupt or
//     Failed, never a wrong record nor a "not found" (Seek::failed()).
//  4. A failed write changes nothing a reader trusts: a failed record write
//     restores the record in memory; a failed append leaves the count as it
//     was and an end mark over the record, and releases its locks.
//  5. What a lone start repairs: an exclusive open takes in complete records
//     found past the count (an append stopped between 1 and the count),
//     counts them (recoveredRecords()), cuts an incomplete trailing record and
//     puts the end mark back.  A shared open repairs nothing; it refuses a
//     file holding more than a record beyond its count with no end mark.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/date.h"
#include "base/decimal.h"
#include "base/status.h"

namespace st {

struct FieldDef {
    std::string name;  // upper case, at most 10 characters
    char type = 'C';   // C N D L M
    int width = 0;
    int decimals = 0;
};

enum class OpenMode { Shared, Exclusive };

// The answer of a seek.  Not found is an answer; could not look (no index
// order, a damaged index, a failed read) is an error, which says nothing
// about the key: a caller must never take it for "not there".
class [[nodiscard]] Seek {
public:
    static Seek Found() { return Seek(Kind::Found, {}); }
    static Seek NotFound() { return Seek(Kind::NotFound, {}); }
    static Seek Failed(Status why) { return Seek(Kind::Failed, std::move(why)); }
    bool found() const { return kind_ == Kind::Found; }
    bool notFound() const { return kind_ == Kind::NotFound; }
    bool failed() const { return kind_ == Kind::Failed; }
    // Ok unless failed.
    const Status& status() const { return why_; }

private:
    enum class Kind { Found, NotFound, Failed };
    Seek(Kind k, Status why) : kind_(k), why_(std::move(why)) {}
    Kind kind_;
    Status why_;
};

class Table {
public:
    // Creates an empty table.  Refuses (Invalid) unknown types, N wider than
    // 255 (and than 19 digits of a number), names that are not valid dBASE
    // names, more than 128 fields.  An existing file is replaced only once the
    // new one is completely written (written beside it, then renamed).
    static Status create(const std::string& path, const std::vector<FieldDef>& fields);

    // Opens a table.  Busy when the mode conflicts with another opener (an
    // exclusive open while anyone has it open, a shared open while someone has
    // it exclusively); NotFound, Corrupt (with the file name) otherwise.
    static Status open(const std::string& path, OpenMode mode, std::unique_ptr<Table>* out);

    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    void close();

    const std::string& path() const;
    bool exclusive() const;

    // Structure.
    const std::vector<FieldDef>& fields() const;
    int fieldIndex(std::string_view name) const;  // -1 when the table lacks it
    bool hasField(std::string_view name) const { return fieldIndex(name) >= 0; }
    const FieldDef* field(std::string_view name) const;
    int recordLength() const;

    // Position.
    uint32_t recno() const;     // recCount()+1 on the phantom end record
    uint32_t recCount() const;  // header count, deleted records included
    bool eof() const;
    bool bof() const;
    bool found() const;         // result of the last seek
    // The key of the current record's entry in the controlling order, as the
    // index gave it (empty in physical order and on the phantom record).
    // Every skip forward leads to a larger (key, record number) in a sound
    // index: loops over a table check it (see the start-up pass).
    std::string_view orderKey() const;
    Status goTop();
    Status goBottom();
    Status skip(long n = 1);
    Status go(uint32_t rec);
    // Seeks in the controlling order the first key that begins with `key`
    // (shorter keys are compared over their length).  Not found: eof, found()
    // false; there is no nearest match.  Without a controlling order, or when
    // the index cannot be read: Failed (and eof).
    Seek seek(std::string_view key);
    // Re-reads the current record from disk (after another station's write).
    Status refresh();

    // Field values of the current record; the phantom record gives blanks.
    std::string str(std::string_view field) const;      // stored bytes, padded
    std::string trimmed(std::string_view field) const;  // without trailing blanks
    Decimal num(std::string_view field) const;           // blank or invalid text = 0
    Date date(std::string_view field) const;             // not 8 digits = empty
    bool logical(std::string_view field) const;          // T t Y y = true

    // Writes into the current record.  C text is padded or cut to the width,
    // a number is formatted to the field's width and decimals (Invalid when it
    // does not fit: nothing is written), a date as yyyymmdd, L as T/F.  A field
    // the table lacks is Invalid.  Writing on the phantom record is Invalid.
    Status put(std::string_view field, std::string_view text);
    Status put(std::string_view field, const char* text) { return put(field, std::string_view(text)); }
    Status put(std::string_view field, const std::string& text) { return put(field, std::string_view(text)); }
    Status put(std::string_view field, Decimal value);
    Status put(std::string_view field, Date value);
    Status put(std::string_view field, bool value);
    // The same by field position (fieldIndex()), for whole-record writes that
    // look their fields up once per table.  A position outside the table is
    // Invalid.
    Status putAt(int fieldIndex, std::string_view text);
    Status putAt(int fieldIndex, const char* text) { return putAt(fieldIndex, std::string_view(text)); }
    Status putAt(int fieldIndex, const std::string& text) { return putAt(fieldIndex, std::string_view(text)); }
    Status putAt(int fieldIndex, Decimal value);
    Status putAt(int fieldIndex, Date value);
    Status putAt(int fieldIndex, bool value);

    bool deleted() const;
    Status deleteRecord();  // '*' in the flag byte; index keys stay
    Status recall();

    // Locks, one attempt each: Busy when another user holds the lock, other
    // codes for a failure.  Locking a record releases the other record locks
    // this table holds.  appendBlank takes the append lock, re-reads the
    // count and makes an all-blank record current and locked under the next
    // record number; the record is written (the whole record first, then the
    // count, then its keys, once, into every index) when it is left,
    // unlocked, flushed or closed, and the append lock is held until then, so
    // no station ever sees a counted record that is not yet filled.  unlock
    // writes the pending change first and reports a failed write.
    Status lockRecord();
    // As lockRecord, but the record locks already held stay held: for a
    // change that must reach several records of the table or none of them
    // (the deletion of an asset's year records).  unlock() releases them all.
    Status lockRecordKeepingOthers();
    Status appendBlank();
    Status unlock();
    // For a long run of changes by a station that has the register to itself
    // (the start-up pass): while on, the append lock and the index locks,
    // once taken, stay taken between records, and an appended record needs
    // no lock of its own; each record is still written whole, before its
    // count, when it is left, and the index changes are written together
    // when the locks go (record before keys).  Off writes the pending record,
    // then the index changes, and lets the locks go; turning it off now and
    // then lets other stations in (until then they see the indexes as they
    // were).  close() and closeIndexes() turn it off.  No effect on an
    // exclusive table.
    Status keepLocks(bool on);
    bool isLocked() const;  // the current record is locked by this table

    // Indexes.  createIndex builds a new NTX file from every record (deleted
    // ones included) with one of the register's key expressions and attaches
    // it as the next order; attachIndex opens an existing one.  Attaching the
    // first index makes it the controlling order.  Do not attach one file
    // twice (an exclusive table's second handle would be refused as busy).  A damaged
    // index file is Corrupt with its name.  Order 0 is the physical order;
    // setOrder(1) makes the first attached index the controlling one.
    Status createIndex(const std::string& ntxPath, const std::string& keyExpr);
    Status attachIndex(const std::string& ntxPath);
    void closeIndexes();
    int indexCount() const;
    Status setOrder(int n);
    int order() const;
    std::string indexPath(int n) const;
    std::string indexExpr(int n) const;
    // The key the current record has under an expression (for tests and tools).
    std::string evalKey(std::string_view keyExpr) const;

    // Appends every record of `src` (deleted ones skipped), field by field by
    // name: fields this table lacks are dropped, its own extra fields start
    // blank, values go into this table's widths.
    Status appendFrom(Table& src);

    // Called after every change of the current record position (work-area
    // relations use it).
    void setMoveHook(std::function<void()> hook);

    // Writes the pending change of the current record now (record bytes,
    // header, index keys).  Moves, unlock() and close() do it on their own.
    Status flush();
    // flush(), then makes the table file durable (fsync).
    Status sync();
    // What the last write-back that had no caller to tell (close, closeIndexes)
    // failed with.
    const Status& lastError() const;
    // How many complete records an exclusive open found past the counted
    // ones and took in (the caller tells the user); 0 as a rule.
    uint32_t recoveredRecords() const;
    // Checks every invariant of attached index n (1-based): fill, order,
    // equal leaf depth, no loops, free chain.  Corrupt with the file name.
    Status verifyIndex(int n);
    // verifyIndex, and whether index n is exactly what createIndex would
    // build from the records now: one entry per record (deleted ones
    // included), each with the key its record gives under the index's
    // expression.  Corrupt with the file name and the first difference.
    // Reads every record once: the check that lets a lone start keep an
    // intact index instead of building it anew.
    Status checkIndexKeys(int n);

    // Field access by position (fieldIndex()) for scans, without allocation.
    std::string_view raw(int fieldIndex) const;  // stored bytes of the field
    // The current record's bytes, the deletion flag first (blank on the
    // phantom record), valid until the record is left or written to; and
    // where field `fieldIndex` begins in them (-1 when there is no such field).
    std::string_view record() const;
    int fieldOffset(int fieldIndex) const;
    Decimal numAt(int fieldIndex) const;
    Date dateAt(int fieldIndex) const;

    struct Impl;

private:
    explicit Table(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace st

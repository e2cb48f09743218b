// Opening a table with retries, and locking or appending a record within a
// time allowance.  Every table of the program is opened through NET_USE and
// every shared write is preceded by REC_LOCK or ADD_REC; the caller unlocks
// (Table::unlock) right after its write.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "base/ui.h"
#include "store/areas.h"

namespace st {

// Opens the table file `file` (".dbf" added when it has no extension) under
// `alias` in the selected work area, exclusively or shared.  Up to `attempts`
// tries with a one-second pause after each failed one (a key press ends the
// pause early; the key is consumed); 0 tries until it succeeds.  While an
// exclusive open is tried the note "Otwieram plik <file>.dbf" stands in the
// message window, except for work files under ROB\ and the STRUKT scratch
// files; the screen block under the window is put back afterwards.
//
// Only "busy" is worth retrying: a missing or damaged file ends the attempts
// at once (false), so that 0 attempts cannot hang on a file that will never
// open.  `why`, when given, receives the last result.
[[nodiscard]] bool NET_USE(WorkAreas& areas, Ui& ui, std::string_view file, std::string_view alias, bool exclusive,
             int attempts, Status* why = nullptr);

// The pause between lock attempts.  Real sleeping by default; tests put in a
// function that only counts.
using LockSleep = std::function<void(int ms)>;
void setLockSleep(LockSleep sleep);  // empty function: back to real sleeping

// Locks the current record: one try, then while the allowance lasts another
// try, a pause of 0.5 s and 0.5 s less allowance.  REC_LOCK(10) makes 21
// tries over about 10 seconds, REC_LOCK(1) makes 3; 0 tries until it gets the
// lock.  False when the table is not open, the lock was not had in time, or
// the attempt failed for another reason than another user's lock (an I/O
// error is not waited out).
[[nodiscard]] bool REC_LOCK(Table& table, int seconds);
[[nodiscard]] bool REC_LOCK(WorkAreas& areas, int seconds);  // the selected area's table
// REC_LOCK that keeps the record locks the table already holds (see
// Table::lockRecordKeepingOthers).
[[nodiscard]] bool REC_LOCK_KEEP(Table& table, int seconds);
Status lockKeepingWithin(Table& table, int seconds);
// REC_LOCK telling why: Busy when another user kept the lock the whole
// allowance, another code when the attempt failed (not waited out).
Status lockWithin(Table& table, int seconds);

// Appends a blank record, left current and locked by this station, with the
// same tries and pauses as REC_LOCK; an attempt fails while another station
// holds the append lock.
[[nodiscard]] bool ADD_REC(Table& table, int seconds);
[[nodiscard]] bool ADD_REC(WorkAreas& areas, int seconds);
// ADD_REC telling why, as lockWithin.
Status appendWithin(Table& table, int seconds);

}  // namespace st

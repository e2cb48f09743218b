/*
 * Opens tables with retries and takes record locks or appends within a time allowance. NET_USE
 * repeats the open only while the result is "busy", pausing through the Ui. The lock and append
 * helpers share retryFor, which counts the allowance in half seconds and sleeps through a
 * replaceable function kept in a function-local static; setLockSleep swaps that function, and an
 * empty one restores real sleeping.
 */
#include "store/netuse.h"

#include "base/text.h"

#include <chrono>
#include <thread>

#include "platform/fs.h"

namespace st {

namespace {

// The message window and the block saved under it.
constexpr int kBlockTop = 15, kBlockLeft = 30, kBlockBottom = 20, kBlockRight = 72;

bool hasExtension(std::string_view file) {
    // A dot counts only after the last slash or backslash, so "dir.x/file" has no extension and
    // gets ".dbf".
    size_t slash = file.find_last_of("/\\");
    size_t dot = file.find_last_of('.');
    return dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash);
}

bool quietName(std::string_view file) {
    // Leading blanks are dropped and the text upper-cased, so " rob\nk01" and "Strukt05" both
    // count as quiet; a blank name does not.
    std::string u = upperAscii(file);
    size_t b = u.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    u.erase(0, b);
    return u.rfind("ROB\\", 0) == 0 || u.rfind("ROB/", 0) == 0 || u.rfind("STRUKT", 0) == 0;
}

LockSleep& lockSleep() {
    static LockSleep sleep;
    return sleep;
}

void pauseHalfSecond() {
    if (lockSleep())
        lockSleep()(500);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// Only a lock held by another user is worth waiting for; a failing disk is
// not, and must not keep an allowance of 0 waiting for ever.
template <class Try>
Status retryFor(int seconds, Try attempt) {
    Status st = attempt();
    if (st.ok()) return st;
    // The allowance is counted in half seconds, so that no fraction is lost.
    long halves = long(seconds) * 2;
    // Zero means no limit, while a negative allowance gives a negative count and so allows only
    // the first try.
    bool forever = seconds == 0;
    // With 1 second there are 2 halves: first try, then try, pause, and 1 left; try, pause, and 0
    // left; that makes 3 tries, the last followed by one more pause.
    while (forever || halves > 0) {
        if (!st.busy()) return st;
        st = attempt();
        if (st.ok()) return st;
        pauseHalfSecond();
        if (!forever) --halves;
    }
    return st;
}

}  // namespace

bool NET_USE(WorkAreas& areas, Ui& ui, std::string_view file, std::string_view alias, bool exclusive,
             int attempts, Status* why) {
    int block = ui.saveBlock(kBlockTop, kBlockLeft, kBlockBottom, kBlockRight);
    std::string name(file);
    if (exclusive && !quietName(file)) ui.standing("Otwieram plik " + name + ".dbf");
    std::string path = hasExtension(name) ? name : name + ".dbf";
    OpenMode mode = exclusive ? OpenMode::Exclusive : OpenMode::Shared;
    Status last;
    for (int tried = 0;;) {
        last = areas.open(path, std::string(alias), mode);
        // With attempts of 0 or below, only a non-busy result or success ends the loop.
        if (last.ok() || last.code() != Code::Busy) break;  // retrying mends only "busy"
        ui.pause(1000);
        ++tried;
        if (attempts > 0 && tried >= attempts) break;
    }
    ui.restoreBlock(block);
    if (why) *why = last;
    return last.ok();
}

void setLockSleep(LockSleep sleep) { lockSleep() = std::move(sleep); }

Status lockWithin(Table& table, int seconds) {
    // A record past the end or at end-of-file is refused before any attempt, so it is not retried.
    if (table.eof() || table.recno() > table.recCount())
        return Status::Invalid(table.path() + ": no record to lock");
    return retryFor(seconds, [&] { return table.lockRecord(); });
}

Status lockKeepingWithin(Table& table, int seconds) {
    if (table.eof() || table.recno() > table.recCount())
        return Status::Invalid(table.path() + ": no record to lock");
    return retryFor(seconds, [&] { return table.lockRecordKeepingOthers(); });
}

bool REC_LOCK_KEEP(Table& table, int seconds) { return lockKeepingWithin(table, seconds).ok(); }

Status appendWithin(Table& table, int seconds) {
    return retryFor(seconds, [&] { return table.appendBlank(); });
}

bool REC_LOCK(Table& table, int seconds) { return lockWithin(table, seconds).ok(); }

bool REC_LOCK(WorkAreas& areas, int seconds) {
    Table* t = areas.cur();
    return t && REC_LOCK(*t, seconds);
}

bool ADD_REC(Table& table, int seconds) { return appendWithin(table, seconds).ok(); }

bool ADD_REC(WorkAreas& areas, int seconds) {
    Table* t = areas.cur();
    return t && ADD_REC(*t, seconds);
}

}  // namespace st

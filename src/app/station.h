// Station numbers: which number this run uses in the names of its own work
// files (the print-job file "rob/wydruk" + NN + ".prn", the note tables
// "rob/nk" + NN, the scratch file of table creation "strukt" + NN).
//
// How a number is chosen
// ----------------------
// Every run that shares a data directory starts from its base number: 1 when
// it could open the company file FIRMA.DBF, 11 when it could not.  A station
// that is alone on the directory keeps that base number, exactly as before.
//
// To keep two stations that run at the same time from writing the same work
// files, each run claims its number in the lock file "rob/stacje.lck": the
// number N is held by an open-file-description write lock (F_OFD_SETLK,
// non-blocking) on the single byte at offset N of that file.  The run tries
// its base number first and then every following number up to 99, and keeps
// the first one whose byte it can lock.  The lock is held by the open file
// description for the whole run and goes away when the run closes it or the
// process ends in any way (a crashed station leaves no stale claim behind).
// The lock file itself holds no data and is never truncated or deleted.
//
// When every number from the base to 99 is taken, or the lock file cannot be
// created or locked at all (read-only directory, a file system without byte
// locks), the run uses its base number without a claim: two such stations
// share work-file names, which is how the program behaved before numbers
// were claimed.
//
// Caveat: the claim is only as good as the byte-range locks of the file
// system holding the data directory; on a network file system whose client
// does not pass OFD locks on to the server, stations on different machines
// do not see each other's claims.
#pragma once
#include <string>

namespace st {

class StationClaim {
public:
    StationClaim() = default;
    ~StationClaim();
    StationClaim(const StationClaim&) = delete;
    StationClaim& operator=(const StationClaim&) = delete;
    StationClaim(StationClaim&& other) noexcept;
    StationClaim& operator=(StationClaim&& other) noexcept;

    // Claims the first free number from `base` to 99 in `lockFile`.  Returns
    // the number this run shall use: the claimed one, or `base` when nothing
    // could be claimed (held() is then false).
    int claim(const std::string& lockFile, int base);
    // Gives the claim up (also done by the destructor).
    void release();

    bool held() const { return fd_ >= 0; }
    int number() const { return number_; }

    // True when some run holds `number` in `lockFile` (for tests and tools).
    static bool taken(const std::string& lockFile, int number);

private:
    int fd_ = -1;
    int number_ = 0;
};

constexpr int kMaxStation = 99;
// The name of the lock file inside a data directory.
inline std::string stationLockFile(const std::string& dataDir) {
    return (dataDir.empty() ? std::string(".") : dataDir) + "/rob/stacje.lck";
}

}  // namespace st

#pragma once
// The lock that lets only one Lumo at a time work on folders that several
// Lumo instances share (a terminal server, a second copy started by hand,
// or Lumos on two machines through a share): whoever holds "UniqLck.acc" in
// the temporary folder runs its batch, the others skip their tick and try
// again on the next one. UniqLck.acc is held as earlier builds hold it (a
// flock, which no share carries to the folder's machine); beside it,
// "UniqLck.acc.lumo-turn" is held as every share carries it
// (platform::TShareLock).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/ShareLock.h"

class TLumoLockFile {
public:
    static constexpr const char* FileName = "UniqLck.acc";
    // Beside it: the lock that every share carries.
    static constexpr const char* TurnSuffix = ".lumo-turn";
    // A Lumo on another machine that ended holding the lock holds it no
    // longer once its turn file has not changed for a minute. While it
    // holds the lock, each wait of its and each gap between its requests
    // beats; a minute is far longer than any stretch of its batch without
    // either, and the intake of the Lumos left stops no longer than that.
    static constexpr std::int64_t StaleSpanMs = 60000;

    // The lock file of a temporary folder (with or without its trailing separator).
    static std::string LockFileName(const std::string& dirTmp);

    explicit TLumoLockFile(std::string dirTmp);
    TLumoLockFile(const TLumoLockFile&) = delete;
    TLumoLockFile& operator=(const TLumoLockFile&) = delete;
    ~TLumoLockFile();  // releases a lock still held

    // Creates the lock file empty when it is missing; false with the
    // system's text when it cannot be created. A link or FIFO under the name
    // is not followed; a folder there is no lock file.
    bool EnsureLockFile(std::string& error) const;
    // Takes the lock without waiting; false when another holder has it or
    // the file cannot be created or opened (error then names why). The
    // turn file's holder on another machine that ended is judged over the
    // ticks of this run. A link,
    // FIFO or device under the name is replaced by a new lock file (what a
    // link led to is untouched): Replaced() then says what it was. Stuck()
    // tells a turn file that a gone holder left and that cannot be removed
    // (error names it, its owner and why) from one that is held.
    bool AcquireLock(std::string& error);
    const std::string& Replaced() const { return replaced_; }
    bool Stuck() const { return stuck_; }
    void ReleaseLock();
    bool IsHeld() const { return fd_ >= 0; }
    // Whether the batch may still act under the lock: a Lumo elsewhere
    // takes the turn file over once it stood still for StaleSpanMs, and a
    // Lumo that was stopped, or whose machine slept, may not know it yet.
    // False with why (Czech) once the lease ran out or the file names
    // another; for good for this take.
    bool StillHolds(std::string& why) const;
    std::string TurnFileName() const;
    // Who held the turn file where AcquireLock found it held by another
    // (its holder as the file names it, and when it counts as gone).
    const platform::TShareLock::THolder& BusyHolder() const { return busyHolder_; }

    // Tests stand in for what only another machine or user brings about: a
    // lease that lapsed (stillHolds) and a turn file that cannot be removed
    // (take: a result instead of the real take, nothing for the real one).
    struct TTurnHooks {
        std::function<bool(std::string& why)> stillHolds;
        std::function<std::optional<platform::TShareLock::TTake>(std::string& error)> take;
    };
    static void SetTurnHooksForTests(TTurnHooks hooks);

private:
    platform::TShareLock::TTake TakeTurn(const std::string& name, std::string& error);

    std::string dirTmp_;
    int fd_ = -1;
    platform::TShareLock turn_;
    std::string replaced_;
    bool stuck_ = false;
    platform::TShareLock::THolder busyHolder_;
};

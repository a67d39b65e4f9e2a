#pragma once
// A lock in a folder that tills on several machines reach: the vendor
// program's folders (the turn at the program) and Lumo's working folders
// (UniqLck.acc). Whoever made the lock file holds the lock. The file is made
// by an exclusive create, which a local folder, NFS, SMB, sshfs and bindfs
// all make on the folder's own machine, so a till through a share and one on
// the folder itself never both make it; a flock is carried by no share to
// the folder's machine and so is no lock here.
//
// The file names its holder in one line: a token of this take, the process
// (pid, start, boot and pid namespace, so that two containers on one kernel
// are two machines), the host for people looking into the folder, and a
// beat that the holder moves on while it holds the lock, in every wait of
// its (Clock::sleepMs and the gaps between requests beat it).
//
//   lumo-lock token=<32 hex> pid=<pid> start=<ticks> boot=<boot id>
//   pidns=<namespace> state=held beat=<10 digits> host=<host name>
//
// A lock whose holder is gone is taken over:
// - held by a process of this machine: at once once that process no
//   longer runs (a killed Lumo holds nothing, as with a flock);
// - a file naming nobody (an earlier build's empty file) in a folder of
//   this machine: once its flock can be taken, as earlier builds lock it,
//   and it has stood so for BreakSpanMs (a new lock file is unlocked and
//   empty for an instant while it is made);
// - anything else (a holder on another machine or in another container, an
//   unreadable file on a share): once the file has not changed for the
//   caller's span, counted on this till's own clock from when this process
//   first saw it so; never from a file time or another machine's clock.
// It is replaced under its break file ("<lock>.break-<its token>", made by
// an exclusive create): one breaker alone replaces that one file, and only
// after looking again that it is still the one judged gone. A holder leaves
// the same way, so it never removes a file that is no longer its own.
// The holder also keeps a flock on its file (not on SMB, where the client
// makes it a lock a Windows server enforces against reads), so that an
// earlier build's till on this machine still waits for it. On a full disk,
// which takes no line, the locked file alone holds the lock.
#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class TShareLock {
public:
    enum class TTake { Taken, Held, Failed };

    // A holder beats at most this often.
    static constexpr std::int64_t BeatEveryMs = 500;
    // The shortest span a holder elsewhere is given: many beats, so that a
    // share's pause is not taken for its holder's end.
    static constexpr std::int64_t MinSpanMs = 10000;
    // A lock is replaced under a file of its own for a moment (its
    // ".break-<token>"); one left by a breaker that ended there is replaced
    // once it has not changed for this long.
    static constexpr std::int64_t BreakSpanMs = 5000;

    TShareLock() = default;
    ~TShareLock();
    TShareLock(const TShareLock&) = delete;
    TShareLock& operator=(const TShareLock&) = delete;
    TShareLock(TShareLock&& other) noexcept;
    TShareLock& operator=(TShareLock&& other) noexcept;

    // One try, without waiting. Held: another has it (or takes over a gone
    // holder's file this moment); Failed: the file cannot be made, or a
    // folder lies under the name ("<path>: <reason>" in error). A lock file
    // of a holder elsewhere is taken over once unchanged for staleSpanMs
    // (at least MinSpanMs): across tries, each one of this run.
    TTake Take(const std::string& path, std::int64_t staleSpanMs, std::string& error);
    bool IsHeld() const { return id_ != 0; }
    const std::string& Path() const { return path_; }
    // Gives the lock up: the file goes when it still names this take.
    void Leave();

private:
    std::uint64_t id_ = 0;
    std::string path_;
};

// Moves on the beat of every lock this process holds (at most once a
// BeatEveryMs); cheap when it holds none.
void BeatHeldShareLocks();
// True while this process holds a share lock.
bool HoldsShareLocks();

// The points between which two waiters may meet: a lock judged a gone
// holder's, and the break file made for it. Tests step in there.
enum class TShareLockStep { Judged, BreakMade };
// nullptr: none.
void SetShareLockStepHook(std::function<void(TShareLockStep step, const std::string& path)> hook);

}  // namespace platform

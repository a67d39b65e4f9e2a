#include "engine/LumoLockFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "platform/SharedFolderFile.h"
#include "platform/SpecialFolders.h"

namespace {

TLumoLockFile::TTurnHooks& TurnHooks()
{
    static TLumoLockFile::TTurnHooks hooks;
    return hooks;
}

}  // namespace

void TLumoLockFile::SetTurnHooksForTests(TTurnHooks hooks)
{
    TurnHooks() = std::move(hooks);
}

std::string TLumoLockFile::LockFileName(const std::string& dirTmp)
{
    return platform::IncludeTrailingPathDelimiter(dirTmp) + FileName;
}

TLumoLockFile::TLumoLockFile(std::string dirTmp) : dirTmp_(std::move(dirTmp)) {}

TLumoLockFile::~TLumoLockFile()
{
    ReleaseLock();
}

bool TLumoLockFile::EnsureLockFile(std::string& error) const
{
    const std::string name = LockFileName(dirTmp_);
    const platform::TEntryKind kind = platform::EntryKindAt(name);
    if (kind == platform::TEntryKind::File)
        return true;
    if (kind == platform::TEntryKind::Folder) {
        error = name + ": " + std::strerror(EISDIR);
        return false;
    }
    if (kind != platform::TEntryKind::None) {
        // A link or FIFO there is replaced when the lock is taken, which
        // needs a folder that may be written.
        if (::access(platform::IncludeTrailingPathDelimiter(dirTmp_).c_str(), W_OK | X_OK) == 0)
            return true;
        error = name + ": místo souboru je tu " + platform::EntryText(name, kind) + " a složku nelze zapsat (" +
                std::strerror(errno) + ")";
        return false;
    }
    const platform::TPlacedFile placed =
        platform::PlaceNewFile(name, {}, name + ".lumo-" + std::to_string(::getpid()), {}, platform::TPlace::IfFree);
    if (placed.placed || placed.taken)
        return true;
    error = name + ": " + std::strerror(placed.error);
    return false;
}

bool TLumoLockFile::AcquireLock(std::string& error)
{
    error.clear();
    replaced_.clear();
    stuck_ = false;
    busyHolder_ = {};
    if (IsHeld())
        return true;
    // The lock belongs to the open file, not to the process: a second
    // open inside the same program is refused as well. Nothing under the
    // name is followed or waited on; a link or FIFO there is replaced.
    const std::string name = LockFileName(dirTmp_);
    platform::TLockFileTake take = platform::TakeLockFile(name, O_RDONLY);
    replaced_ = take.replaced;
    if (take.result != platform::TLockFileTake::TResult::Taken) {
        error = take.error;
        return false;
    }
    fd_ = take.fd;
    // A Lumo through a share does not meet that flock: the turn file beside
    // it is what all of them meet.
    const platform::TShareLock::TTake turn = TakeTurn(name + TurnSuffix, error);
    if (turn == platform::TShareLock::TTake::Taken)
        return true;
    stuck_ = turn == platform::TShareLock::TTake::Stuck;
    if (turn == platform::TShareLock::TTake::Held)
        busyHolder_ = turn_.Holder();
    ReleaseLock();
    return false;
}

platform::TShareLock::TTake TLumoLockFile::TakeTurn(const std::string& name, std::string& error)
{
    if (TurnHooks().take)
        if (const auto result = TurnHooks().take(error))
            return *result;
    return turn_.Take(name, StaleSpanMs, error);
}

bool TLumoLockFile::StillHolds(std::string& why) const
{
    why.clear();
    if (!IsHeld())
        return false;
    return TurnHooks().stillHolds ? TurnHooks().stillHolds(why) : turn_.StillHolds(why);
}

std::string TLumoLockFile::TurnFileName() const
{
    return LockFileName(dirTmp_) + TurnSuffix;
}

void TLumoLockFile::ReleaseLock()
{
    turn_.Leave();
    if (fd_ >= 0) {
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }
}

#include "platform/ProcessIdentity.h"

#include "platform/SharedFolderFile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

constexpr const char* RunFilePrefix = "LumoRun-";
constexpr const char* RunFileExtension = ".lck";
// Attempts before a run gives up on a run file that keeps going under it.
constexpr int TakeAttempts = 10;

std::string BootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

struct ProcStat {
    char state = 0;  // field 3: "Z" a zombie, "X" dead
    unsigned long long startTicks = 0;  // field 22
};

// Fields 3 and 22 of /proc/<pid>/stat; nothing when the process is gone.
std::optional<ProcStat> ReadStat(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name (field 2) may hold blanks and parentheses: count from its end.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return std::nullopt;
    std::istringstream fields(stat.substr(close + 1));
    ProcStat read;
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n) {
        if (n == 3)
            read.state = field.empty() ? 0 : field.front();
        if (n == 22) {
            read.startTicks = std::stoull(field);
            return read;
        }
    }
    return std::nullopt;
}

std::string WithSlash(const std::string& folder)
{
    return folder.empty() || folder.back() == '/' ? folder : folder + '/';
}

// The run files this process holds, by their folder (as the file system
// knows it: one folder under two spellings is one).
class TRunLocks {
public:
    using TFolderKey = std::pair<dev_t, ino_t>;
    struct THeld {
        std::string path;
        int fd = -1;
    };

    TRunLocks() = default;
    TRunLocks(const TRunLocks&) = delete;
    TRunLocks& operator=(const TRunLocks&) = delete;
    // A clean end: each file goes while its lock is still held, so a check
    // meanwhile finds this run living or its file gone (then it looks at
    // the process, which is ending).
    ~TRunLocks()
    {
        if (owner_ != static_cast<long>(::getpid()))
            return;
        for (const auto& [key, held] : held_) {
            ::unlink(held.path.c_str());
            ::close(held.fd);
        }
    }

    // What this process holds. A forked child inherits its parent's
    // descriptors but holds none of its runs: it starts with nothing.
    std::map<TFolderKey, THeld>& Held()
    {
        const long pid = static_cast<long>(::getpid());
        if (owner_ != pid) {
            for (const auto& [key, held] : held_)
                ::close(held.fd);  // the parent's lock stays with the parent
            held_.clear();
            owner_ = pid;
        }
        return held_;
    }

private:
    long owner_ = 0;
    std::map<TFolderKey, THeld> held_;
};

TRunLocks& RunLocks()
{
    static TRunLocks locks;
    return locks;
}

std::string Reason(const std::string& what, const std::string& path, int error)
{
    return "Lumo nemůže " + what + " svůj soubor běhu " + path + ": " + std::strerror(error);
}

// Creates and locks this run's file; -1 (error set) when it cannot.
int TakeRunFile(const std::string& path, std::string* error)
{
    for (int attempt = 0; attempt < TakeAttempts; ++attempt) {
        const int fd = OpenSharedFile(path, O_RDWR | O_CREAT);
        if (fd < 0) {
            if (error)
                *error = Reason("vytvořit", path, errno);
            return -1;
        }
        // Only a check or a sweep of another run holds it, for a moment.
        int locked = 0;
        do
            locked = ::flock(fd, LOCK_EX);
        while (locked != 0 && errno == EINTR);
        if (locked != 0) {
            const int reason = errno;
            ::close(fd);
            if (error)
                *error = Reason("zamknout", path, reason);
            return -1;
        }
        // A sweep removes a run file under its lock: a lock taken on a file
        // no longer (or no longer alone) under the name proves nothing.
        if (StillNamed(fd, path)) {
            // Its text names the run for a person looking into the folder;
            // the lock alone says whether it lives.
            const std::string text = CurrentProcess().ToText() + "\n";
            (void)!::pwrite(fd, text.data(), text.size(), 0);
            return fd;
        }
        // A sweep took it for the file of an ended run before it was locked.
        ::close(fd);
    }
    if (error)
        *error = Reason("zamknout", path, EAGAIN);
    return -1;
}

bool IsRunFileName(const std::string& name)
{
    const std::size_t prefix = std::strlen(RunFilePrefix);
    const std::size_t extension = std::strlen(RunFileExtension);
    return name.size() > prefix + extension && name.compare(0, prefix, RunFilePrefix) == 0 &&
           name.compare(name.size() - extension, extension, RunFileExtension) == 0;
}

}  // namespace

std::string ProcessIdentity::ToText() const
{
    return std::to_string(pid) + " " + std::to_string(startTicks) + " " + bootId;
}

ProcessIdentity ProcessIdentity::FromText(const std::string& text)
{
    ProcessIdentity identity;
    std::istringstream in(text);
    if (!(in >> identity.pid >> identity.startTicks >> identity.bootId))
        return {};
    return identity;
}

const ProcessIdentity& CurrentProcess()
{
    // Worked out again in a forked child, which is a process of its own.
    thread_local ProcessIdentity self;
    const long pid = static_cast<long>(::getpid());
    if (self.pid != pid) {
        self.pid = pid;
        const auto stat = ReadStat(pid);
        self.startTicks = stat ? stat->startTicks : 0;
        self.bootId = BootId();
    }
    return self;
}

bool HasEndedUnreaped(long pid)
{
    try {
        const auto stat = ReadStat(pid);
        return stat && (stat->state == 'Z' || stat->state == 'X');
    } catch (...) {
        return false;
    }
}

bool IsRunning(const ProcessIdentity& identity)
{
    if (identity.pid <= 0 || identity.bootId != CurrentProcess().bootId)
        return false;
    try {
        const auto stat = ReadStat(identity.pid);
        // A zombie has ended: it waits only for its parent to read its status.
        return stat && stat->startTicks == identity.startTicks && stat->state != 'Z' && stat->state != 'X';
    } catch (...) {
        return false;
    }
}

std::string RunFileName(const ProcessIdentity& identity)
{
    return RunFilePrefix + std::to_string(identity.pid) + "-" + std::to_string(identity.startTicks) + "-" +
           identity.bootId + RunFileExtension;
}

bool HoldRunLock(const std::string& folder, std::string* error)
{
    const std::string dir = WithSlash(folder);
    struct stat st {};
    if (::stat(dir.empty() ? "." : dir.c_str(), &st) != 0) {
        if (error)
            *error = Reason("vytvořit", dir + RunFileName(CurrentProcess()), errno);
        return false;
    }
    auto& held = RunLocks().Held();
    const TRunLocks::TFolderKey key{st.st_dev, st.st_ino};
    if (held.count(key))
        return true;
    const std::string path = dir + RunFileName(CurrentProcess());
    const int fd = TakeRunFile(path, error);
    if (fd < 0)
        return false;
    held[key] = TRunLocks::THeld{path, fd};
    return true;
}

bool IsRunning(const ProcessIdentity& identity, const std::string& folder)
{
    if (identity.pid <= 0)
        return false;
    // Never a lock of its own: with locks that a file system keeps per
    // process, closing the look would give this run's lock up.
    if (identity == CurrentProcess())
        return true;
    const std::string path = WithSlash(folder) + RunFileName(identity);
    // Anything but a run file under the name (a FIFO nobody writes) is no
    // run's: never waited on, and the process alone tells.
    const int fd = OpenSharedFile(path, O_RDONLY);
    if (fd >= 0) {
        const int locked = ::flock(fd, LOCK_SH | LOCK_NB);
        const int reason = errno;
        ::close(fd);
        if (locked == 0)
            return false;  // nobody holds it: its run has ended
        if (reason == EWOULDBLOCK)
            return true;  // its run (or, for a moment, a sweep of another run)
    }
    return IsRunning(identity);
}

int RemoveEndedRunFiles(const std::string& folder)
{
    const std::string dir = WithSlash(folder);
    DIR* listing = ::opendir(dir.empty() ? "." : dir.c_str());
    if (!listing)
        return 0;
    const std::string own = RunFileName(CurrentProcess());
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::string name = entry->d_name;
        if (!IsRunFileName(name) || name == own)
            continue;
        const std::string path = dir + name;
        // Only a run file is swept: a link, a FIFO or a device under such a
        // name is left as it is, and never waited on.
        const int fd = OpenSharedFile(path, O_RDONLY);
        if (fd < 0)
            continue;
        // Removed under the lock: a run that made the file a moment ago and
        // locks it only now sees it gone and makes another.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && StillNamed(fd, path) && ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(listing);
    return removed;
}

}  // namespace platform

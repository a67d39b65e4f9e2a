#include "platform/SerialPortLock.h"

#include "platform/ProcessIdentity.h"
#include "platform/SpecialFolders.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <sys/file.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <chrono>
#include <utility>

namespace platform {

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

void SkipBlanks(std::string_view text, std::size_t& at)
{
    while (at < text.size() && IsBlank(text[at]))
        ++at;
}

// The decimal pid at `at` (which moves past it); 0 when there is none or it
// is no pid the system could give.
long ReadPid(std::string_view text, std::size_t& at)
{
    long pid = 0;
    const std::size_t start = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
        pid = pid * 10 + (text[at] - '0');
        if (pid > INT_MAX)
            return 0;
        ++at;
    }
    return at > start ? pid : 0;
}

struct TLockName {
    TLockEntry entry = TLockEntry::None;
    std::string bytes;     // of a File no longer than any lock
    bool tooLong = false;  // a File longer than any lock: not read
    std::int64_t size = 0;
    struct stat st {};     // of the File opened
    TFd fd;                // the File, open for reading
};

// What lies under a lock name. Anything but a regular file is left unopened
// (a device may act on being opened). The open neither follows a link nor
// waits, and nothing is read before the opened entry proves a regular file
// no longer than a lock: an entry swapped in between the look and the open
// holds us no more, and a huge file is not read.
TLockName LookAtLockName(const std::string& path)
{
    TLockName found;
    TFd fd(OpenSharedFile(path, O_RDONLY, &found.entry));
    // Gone meanwhile, or another user's we may not read: nothing.
    if (fd.get() < 0)
        return found;
    found.entry = ::fstat(fd.get(), &found.st) == 0 ? TLockEntry::File : TLockEntry::None;
    if (found.entry != TLockEntry::File)
        return found;
    found.size = found.st.st_size;
    if (found.st.st_size > static_cast<off_t>(LongestLockFile)) {
        found.tooLong = true;
        return found;
    }
    // One more than a lock holds: a file that grew since it was looked at.
    found.bytes.resize(LongestLockFile + 1);
    std::size_t got = 0;
    while (got < found.bytes.size()) {
        const ssize_t n = ::read(fd.get(), found.bytes.data() + got, found.bytes.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    found.bytes.resize(got);
    if (got > LongestLockFile) {
        found.tooLong = true;
        found.size = static_cast<std::int64_t>(got);
        found.bytes.clear();
    }
    found.fd = std::move(fd);
    return found;
}

bool CannotBeJudged(TLockEntry entry)
{
    return entry != TLockEntry::None && entry != TLockEntry::File;
}

// "LCK.." and the path below /dev/ with '/' as '_', as Qt's serial port names its lock.
std::string QtLockName(const std::string& device)
{
    std::string name = device.rfind("/dev/", 0) == 0 ? device.substr(5) : device;
    std::replace(name.begin(), name.end(), '/', '_');
    return "LCK.." + name;
}

std::string FhsLockName(const std::string& device)
{
    return "LCK.." + device.substr(device.find_last_of('/') + 1);
}

// A device named without its folder is one of /dev, as Qt takes it.
std::string DevicePath(const std::string& device)
{
    return device.empty() || device.front() == '/' ? device : "/dev/" + device;
}

std::string CanonicalPath(const std::string& path)
{
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real)
        return {};
    std::string canonical(real);
    std::free(real);
    return canonical;
}

// Whether a program keeps the opened lock file locked. Every holder of a
// lock in Qt's format does, for as long as it lives.
bool KeptLocked(const TLockName& lock)
{
    if (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) == 0) {
        ::flock(lock.fd.get(), LOCK_UN);
        return false;
    }
    return errno == EWOULDBLOCK;
}

// Milliseconds since the file was last written; a time ahead of the clock
// counts as far.
std::int64_t AgeMs(const struct stat& st)
{
    const auto written = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(st.st_mtim.tv_sec) +
                                                                        std::chrono::nanoseconds(st.st_mtim.tv_nsec)));
    const auto age = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - written);
    return age.count() < 0 ? -age.count() : age.count();
}

// Whether a lock under Qt's name is stale: its process is gone; or, in Qt's
// format or in none, nobody keeps it locked and it is older than Qt waits.
bool IsStale(const TLockName& lock, const TPortLockText& text)
{
    if (text.format != TPortLockFormat::None && !ProcessExists(text.pid))
        return true;
    if (text.format != TPortLockFormat::Qt && text.format != TPortLockFormat::None)
        return false;
    return AgeMs(lock.st) > StaleQtLockMs && !KeptLocked(lock);
}

// Removes the stale lock at `path`, only while the opened file still stands
// under the name and nobody keeps it locked; the lock taken for the removal
// keeps the next judge of it waiting for the moment it takes.
void RemoveStaleLock(const std::string& path, const TLockName& lock)
{
    if (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    struct stat now {};
    if (::lstat(path.c_str(), &now) == 0 && now.st_dev == lock.st.st_dev && now.st_ino == lock.st.st_ino)
        ::unlink(path.c_str());
    ::flock(lock.fd.get(), LOCK_UN);
}

// The first line of a small file of the system, without its newline.
std::string FirstLineOf(const char* path)
{
    TFd fd(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return {};
    char text[128];
    const ssize_t n = ::read(fd.get(), text, sizeof text);
    if (n <= 0)
        return {};
    std::string line(text, static_cast<std::size_t>(n));
    return line.substr(0, line.find('\n'));
}

// The program's file name, as Qt names a process in its lock.
std::string ProgramName()
{
    char path[4096];
    const ssize_t n = ::readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return program_invocation_short_name;
    const std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(exe.find_last_of('/') + 1);
}

}  // namespace

TPortLockText ParsePortLock(std::string_view bytes)
{
    const std::size_t lineEnd = bytes.find('\n');
    const std::string_view line = bytes.substr(0, lineEnd);
    const bool oneLine = lineEnd == std::string_view::npos || lineEnd + 1 == bytes.size();
    std::size_t at = 0;
    SkipBlanks(line, at);
    const bool padded = at > 0;
    if (const long pid = ReadPid(line, at); pid > 0) {
        if (at == line.size() && !oneLine && !padded)
            return {TPortLockFormat::Qt, pid};
        const bool wordsFollow = at < line.size() && IsBlank(line[at]);
        SkipBlanks(line, at);
        if (at == line.size() && oneLine)
            return {TPortLockFormat::Ascii, pid};
        if (wordsFollow && oneLine)
            return {TPortLockFormat::PidLine, pid};
    }
    if (bytes.size() == sizeof(std::int32_t)) {
        std::int32_t pid = 0;
        std::memcpy(&pid, bytes.data(), sizeof pid);
        if (pid > 0)
            return {TPortLockFormat::Binary, pid};
    }
    return {};
}

bool ProcessExists(long pid)
{
    if (pid <= 0 || pid > INT_MAX)
        return false;
    if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM)
        return false;
    // A process that ended but was not reaped yet holds nothing any more.
    return !HasEndedUnreaped(pid);
}

std::vector<std::string> SerialLockFolders()
{
    std::vector<std::string> folders;
    std::vector<std::string> seen;
    for (const char* folder : {"/var/lock", "/run/lock"}) {
        const std::string canonical = CanonicalPath(folder);
        if (canonical.empty() || std::find(seen.begin(), seen.end(), canonical) != seen.end())
            continue;
        seen.push_back(canonical);
        folders.emplace_back(folder);
    }
    return folders;
}

std::vector<std::string> SerialLockNames(const std::string& device)
{
    std::vector<std::string> names;
    const auto add = [&names](const std::string& name) {
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    const std::string path = DevicePath(device);
    add(QtLockName(path));
    add(FhsLockName(path));
    const std::string canonical = CanonicalPath(path);
    if (!canonical.empty()) {
        add(QtLockName(canonical));
        add(FhsLockName(canonical));
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode)) {
        char name[32];
        std::snprintf(name, sizeof name, "LCK.%03u.%03u", ::major(st.st_rdev), ::minor(st.st_rdev));
        add(name);
    }
    return names;
}

TPortLock ForeignPortLock(const std::string& device, const std::vector<std::string>& folders)
{
    if (device.empty())
        return {};
    struct stat st {};
    const bool exists = ::stat(DevicePath(device).c_str(), &st) == 0;
    const std::vector<std::string> names = SerialLockNames(device);
    for (const std::string& folder : folders) {
        // Qt's QLockFile reads its name's ".rmlock" when it finds its lock stale.
        const std::string rmlock = IncludeTrailingPathDelimiter(folder) + names.front() + ".rmlock";
        if (const TLockEntry entry = LookAtLockName(rmlock).entry; CannotBeJudged(entry))
            return {rmlock, TPortLockFormat::NotAFile, 0, entry};
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string path = IncludeTrailingPathDelimiter(folder) + names[i];
            const TLockName found = LookAtLockName(path);
            if (CannotBeJudged(found.entry))
                return {path, TPortLockFormat::NotAFile, 0, found.entry};
            if (found.entry != TLockEntry::File || !exists)
                continue;
            if (found.tooLong)
                return {path, TPortLockFormat::TooLong, 0, found.entry, found.size};
            const TPortLockText text = ParsePortLock(found.bytes);
            if (i == 0) {
                if (IsStale(found, text)) {
                    RemoveStaleLock(path, found);
                    continue;
                }
            }
            if (text.format == TPortLockFormat::None || text.format == TPortLockFormat::Qt)
                continue;
            if (ProcessExists(text.pid))
                return {path, text.format, text.pid, found.entry};
        }
    }
    return {};
}

std::string OwnLockText()
{
    // What follows the pid stays the same for the whole run.
    static const std::string run = [] {
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) != 0)
            host[0] = 0;
        return ProgramName() + "\n" + host + "\n" + FirstLineOf("/etc/machine-id") + "\n" +
               CurrentProcess().bootId + "\n";
    }();
    return std::to_string(::getpid()) + "\n" + run;
}

bool TOwnPortLock::Take(const std::string& device, bool& taken, std::string& why,
                        const std::vector<std::string>& folders)
{
    Release();
    taken = false;
    if (folders.empty()) {
        why = "chybí složka zámků portů";
        return false;
    }
    const std::string folder = IncludeTrailingPathDelimiter(folders.front());
    const std::string path = folder + SerialLockNames(device).front();
    // The whole lock is written into a name of its own first.
    TPlacedFile placed = PlaceNewFile(path, OwnLockText(), path + ".lumo-" + std::to_string(::getpid()), {},
                                      TPlace::IfFree, true);
    if (!placed.placed) {
        if (placed.taken)
            taken = true;
        else if (placed.failedAt == TPlacedFile::TStep::Make)
            why = "zámek portu nelze vytvořit ve složce " + folders.front() + " (" + std::strerror(placed.error) + ")";
        else if (placed.failedAt == TPlacedFile::TStep::Write)
            why = "zámek portu nelze zapsat do složky " + folders.front() + " (" + std::strerror(placed.error) + ")";
        else
            why = "zámek portu " + path + " nelze vytvořit (" + std::strerror(placed.error) + ")";
        return false;
    }
    fd_ = placed.fd;
    path_ = path;
    return true;
}

void TOwnPortLock::Release()
{
    if (fd_ < 0)
        return;
    if (StillNamed(fd_, path_))
        ::unlink(path_.c_str());
    ::close(fd_);
    fd_ = -1;
    path_.clear();
}

}  // namespace platform

#include "platform/SerialPortLock.h"

#include "platform/SpecialFolders.h"

#include <QLockFile>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// No lock format is longer; a bigger file is none of them.
constexpr std::size_t LongestLockFile = 512;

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

TLockEntry EntryOfMode(mode_t mode)
{
    if (S_ISREG(mode))
        return TLockEntry::File;
    if (S_ISFIFO(mode))
        return TLockEntry::Fifo;
    if (S_ISCHR(mode))
        return TLockEntry::CharacterDevice;
    if (S_ISBLK(mode))
        return TLockEntry::BlockDevice;
    if (S_ISSOCK(mode))
        return TLockEntry::Socket;
    if (S_ISDIR(mode))
        return TLockEntry::Folder;
    if (S_ISLNK(mode))
        return TLockEntry::Link;
    return TLockEntry::Other;
}

struct TLockName {
    TLockEntry entry = TLockEntry::None;
    std::string bytes;  // of a File: as much as any format takes, and one more
};

// What lies under a lock name. Anything but a regular file is left unopened
// (a device may act on being opened). The open neither follows a link nor
// waits, and nothing is read before the opened entry proves a regular file:
// an entry swapped in between the look and the open holds us no more.
TLockName LookAtLockName(const std::string& path)
{
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return {};
    if (!S_ISREG(st.st_mode))
        return {EntryOfMode(st.st_mode), {}};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        // Gone meanwhile, or another user's we may not read (Qt reads that
        // one without waiting too); ELOOP: a link came in its place.
        return {errno == ELOOP ? TLockEntry::Link : TLockEntry::None, {}};
    TLockName found;
    found.entry = ::fstat(fd, &st) == 0 ? EntryOfMode(st.st_mode) : TLockEntry::None;
    if (found.entry == TLockEntry::File) {
        found.bytes.resize(LongestLockFile + 1);
        std::size_t got = 0;
        while (got < found.bytes.size()) {
            const ssize_t n = ::read(fd, found.bytes.data() + got, found.bytes.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += static_cast<std::size_t>(n);
        }
        found.bytes.resize(got);
    }
    ::close(fd);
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

// Removes the stale lock at `path` that read `bytes`, as Qt removes one:
// under its ".rmlock", so that no other program that removes it meanwhile
// sees its own new lock go; and only while it still reads the same.
void RemoveStaleLock(const std::string& path, const std::string& bytes)
{
    // QLockFile reads whatever lies under its name: only a regular file or nothing.
    if (CannotBeJudged(LookAtLockName(path + ".rmlock").entry))
        return;
    QLockFile removing(QString::fromStdString(path + ".rmlock"));
    if (!removing.tryLock(0))
        return;
    const TLockName now = LookAtLockName(path);
    if (now.entry == TLockEntry::File && now.bytes == bytes)
        ::unlink(path.c_str());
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
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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
            const TPortLockText text = ParsePortLock(found.bytes);
            if (text.format == TPortLockFormat::None || text.format == TPortLockFormat::Qt)
                continue;
            if (ProcessExists(text.pid))
                return {path, text.format, text.pid, found.entry};
            if (i == 0)
                RemoveStaleLock(path, found.bytes);
        }
    }
    return {};
}

}  // namespace platform

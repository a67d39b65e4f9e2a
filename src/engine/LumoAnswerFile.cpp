#include "engine/LumoAnswerFile.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/Guid.h"
#include "platform/SafeFile.h"
#include "platform/SharedFolderFile.h"
#include "platform/SpecialFolders.h"

namespace {

// Errors of the storage itself, as opposed to the place: worth another try.
bool IsStorageFailure(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EIO || error == EFBIG || error == ENOMEM;
}

TLumoWriteResult FailureOf(int error)
{
    return IsStorageFailure(error) ? TLumoWriteResult::Failed : TLumoWriteResult::Refused;
}

// Takes the identity of a request file's owner for file access while it
// lives (file-system ids and groups), when the program runs as root.
class TOwnerIdentity {
public:
    explicit TOwnerIdentity(const std::optional<TLumoFileOwner>& owner)
    {
        if (!owner || ::geteuid() != 0 || owner->uid == 0)
            return;
        savedGroups_.resize(static_cast<std::size_t>(std::max(0, ::getgroups(0, nullptr))));
        const int saved = ::getgroups(static_cast<int>(savedGroups_.size()), savedGroups_.data());
        savedGroups_.resize(static_cast<std::size_t>(std::max(0, saved)));
        std::vector<gid_t> groups{owner->gid};
        if (const passwd* user = ::getpwuid(owner->uid)) {
            int count = 64;
            groups.assign(static_cast<std::size_t>(count), 0);
            if (::getgrouplist(user->pw_name, owner->gid, groups.data(), &count) < 0) {
                groups.assign(static_cast<std::size_t>(count), 0);
                ::getgrouplist(user->pw_name, owner->gid, groups.data(), &count);
            }
            groups.resize(static_cast<std::size_t>(std::max(count, 0)));
        }
        (void)!::setgroups(groups.size(), groups.data());
        ::setfsgid(owner->gid);
        ::setfsuid(owner->uid);
        switched_ = static_cast<std::uint32_t>(::setfsuid(static_cast<uid_t>(-1))) == owner->uid;
        active_ = true;
    }
    ~TOwnerIdentity()
    {
        if (!active_)
            return;
        ::setfsuid(0);
        ::setfsgid(0);
        (void)!::setgroups(savedGroups_.size(), savedGroups_.data());
    }
    TOwnerIdentity(const TOwnerIdentity&) = delete;
    TOwnerIdentity& operator=(const TOwnerIdentity&) = delete;

    // False when the identity was asked for but could not be taken.
    bool Ok() const { return !active_ || switched_; }

private:
    bool active_ = false;
    bool switched_ = false;
    std::vector<gid_t> savedGroups_;
};

// An open folder, closed with the object.
class TFolderFd {
public:
    explicit TFolderFd(int fd = -1) : fd_(fd) {}
    ~TFolderFd()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    TFolderFd(const TFolderFd&) = delete;
    TFolderFd& operator=(const TFolderFd&) = delete;
    void Reset(int fd)
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = fd;
    }
    int Get() const { return fd_; }

private:
    int fd_;
};

// Opens the folder one component at a time, never following a link: a link
// anywhere on the way (pub/lnk/ leading to someone else's folder) makes the
// folder no place for the answer. Relative folders start at the current one.
// The access checks of every step are made with the identity in force.
int OpenFolderWithoutLinks(const std::string& folder)
{
    const bool absolute = !folder.empty() && folder.front() == '/';
    TFolderFd at(::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (at.Get() < 0)
        return -1;
    std::size_t start = 0;
    while (start < folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string part = folder.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // O_PATH with O_NOFOLLOW would open the link itself; O_DIRECTORY then refuses it.
        const int next = ::openat(at.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            struct stat st {};
            if ((errno == ENOTDIR || errno == ELOOP) &&
                ::fstatat(at.Get(), part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                errno = ELOOP;
            return -1;
        }
        at.Reset(next);
    }
    const int fd = ::dup(at.Get());
    return fd;
}

bool WriteAll(int fd, const std::string& bytes)
{
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool IsLumoAnswerTempName(const std::string& fileName)
{
    const std::string prefix = LumoAnswerTempPrefix;
    const std::string extension = LumoAnswerTempExtension;
    // The GUID without its braces: 36 characters of hex digits and dashes.
    if (fileName.size() != prefix.size() + 36 + extension.size() || fileName.compare(0, prefix.size(), prefix) != 0 ||
        fileName.compare(fileName.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    for (std::size_t i = 0; i < 36; ++i) {
        const char c = fileName[prefix.size() + i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c)))
            return false;
    }
    return true;
}

namespace {

// Opens the folder the answer goes into: a place a request named without
// following any link; the program's own folders where the shop configured
// them. Nothing when it is open; why not (refused or failed, the error
// set) when it cannot be.
std::optional<TLumoWriteResult> OpenAnswerFolder(const std::string& folder, bool named, TFolderFd& dir,
                                                 std::string& error)
{
    dir.Reset(named ? OpenFolderWithoutLinks(folder) : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() >= 0)
        return std::nullopt;
    const int failure = errno;
    error = failure == ELOOP ? "na cestě ke složce je odkaz" : std::strerror(failure);
    return failure == ELOOP ? TLumoWriteResult::Refused : FailureOf(failure);
}

// Whether the answer may take the name: nothing there, a link, a FIFO or a
// socket (left in a folder others write) is replaced by the rename, which
// takes the entry itself; what it is or leads to is never opened, so
// nothing waits on it. Whoever may write the folder may. A regular file (an
// earlier answer) is replaced only by whoever may write it. A folder and a
// device keep the name: a device node is the system's (a root run asked to
// answer into /dev/null would take it away), and is never opened either.
// Nothing when the name may be taken; why not (the error set) otherwise.
std::optional<TLumoWriteResult> CheckAnswerName(int dir, const std::string& name, std::string& error)
{
    // O_PATH opens no device and waits on no FIFO; what the name held at
    // that moment is judged on its own descriptor.
    const int entry = ::openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (entry < 0) {
        const int failure = errno;
        if (failure == ENOENT)
            return std::nullopt;
        error = std::strerror(failure);
        return FailureOf(failure);
    }
    struct stat st {};
    const bool known = ::fstat(entry, &st) == 0;
    const int statFailure = errno;
    std::optional<TLumoWriteResult> result;
    if (!known) {
        error = std::strerror(statFailure);
        result = FailureOf(statFailure);
    } else if (S_ISDIR(st.st_mode)) {
        error = "není to obyčejný soubor";
        result = TLumoWriteResult::Refused;
    } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
        error = "pod tím jménem je zařízení";
        result = TLumoWriteResult::Refused;
    } else if (S_ISREG(st.st_mode)) {
        // The same file reopened for writing, whatever the name holds by now.
        const std::string self = "/proc/self/fd/" + std::to_string(entry);
        int probe = ::open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0)  // no /proc: the name itself
            probe = ::openat(dir, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (probe < 0) {
            error = std::strerror(errno);
            result = TLumoWriteResult::Refused;
        } else {
            ::close(probe);
        }
    }
    ::close(entry);
    return result;
}

// Writes the bytes to a new temporary file of the writer's own in the
// folder; false with failure set (the file gone again) when that fails.
bool WriteTemporary(int dir, const std::string& bytes, platform::SafeSync sync, std::string& temporary,
                    int& failure, bool* begun)
{
    const std::string guid = platform::NewGuidText();
    temporary = LumoAnswerTempPrefix + guid.substr(1, guid.size() - 2) + LumoAnswerTempExtension;
    const int fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        failure = errno;
        return false;
    }
    if (begun)
        *begun = true;
    bool ok = WriteAll(fd, bytes);
    failure = ok ? 0 : errno;
    if (ok && sync != platform::SafeSync::Nothing && !platform::SyncFileDescriptor(fd)) {
        ok = false;
        failure = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (!ok)
        ::unlinkat(dir, temporary.c_str(), 0);
    return ok;
}

// The answer's name reaches the disk before the journal says that the
// request was answered. (A folder the owner may write but not read cannot
// be flushed; the answer is there all the same.)
void FlushFolder(int dir, platform::SafeSync sync)
{
    if (sync != platform::SafeSync::FileAndFolder)
        return;
    const int flush = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (flush >= 0) {
        (void)platform::SyncFileDescriptor(flush);
        ::close(flush);
    }
}

TLumoWriteResult WriteFailure(int failure, std::string& error)
{
    error = std::strerror(failure ? failure : EIO);
    // A write that broke off half-way is the storage's fault whatever errno says.
    return failure == 0 || IsStorageFailure(failure) ? TLumoWriteResult::Failed : TLumoWriteResult::Refused;
}

}  // namespace

TLumoWriteResult LumoWriteAnswerFile(const std::string& path, const std::string& bytes,
                                     const std::optional<TLumoFileOwner>& owner, std::string& error,
                                     platform::SafeSync sync, bool* begun)
{
    error.clear();
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos || name.empty() || name == "." || name == "..") {
        error = "chybí složka a název souboru";
        return TLumoWriteResult::Refused;
    }
    TOwnerIdentity identity(owner);
    if (!identity.Ok()) {
        error = "nelze převzít identitu vlastníka požadavku";
        return TLumoWriteResult::Refused;
    }
    // Every step below works inside the folder opened here, so a link
    // swapped in on the way after this check leads nowhere.
    TFolderFd dir;
    if (const auto refused = OpenAnswerFolder(path.substr(0, slash + 1), owner.has_value(), dir, error))
        return *refused;
    if (const auto refused = CheckAnswerName(dir.Get(), name, error))
        return *refused;
    std::string temporary;
    int failure = 0;
    if (!WriteTemporary(dir.Get(), bytes, sync, temporary, failure, begun))
        return WriteFailure(failure, error);
    // Writing took a while: what the name holds is judged again right
    // before the rename, so that a device put there meanwhile keeps it.
    if (const auto refused = CheckAnswerName(dir.Get(), name, error)) {
        ::unlinkat(dir.Get(), temporary.c_str(), 0);
        return *refused;
    }
    if (::renameat(dir.Get(), temporary.c_str(), dir.Get(), name.c_str()) != 0) {
        failure = errno;
        ::unlinkat(dir.Get(), temporary.c_str(), 0);
        return WriteFailure(failure, error);
    }
    FlushFolder(dir.Get(), sync);
    return TLumoWriteResult::Written;
}

std::string LumoOwnAnswerName(const std::string& fileName)
{
    const std::string guid = platform::NewGuidText();
    const std::string mark = guid.substr(1, guid.size() - 2);
    const std::size_t dot = fileName.find_last_of('.');
    const bool extension = dot != std::string::npos && dot > 0;
    const std::string stem = extension ? fileName.substr(0, dot) : fileName;
    const std::string tail = extension ? fileName.substr(dot) : std::string();
    std::string own = stem.empty() ? mark + tail : stem + "." + mark + tail;
    // A name at the file system's limit has no room for the mark: the mark
    // alone then, with the extension when that is short.
    if (own.size() > NAME_MAX)
        own = mark + (tail.size() <= 16 ? tail : std::string());
    return own;
}

TLumoWriteResult LumoWriteAnswerUnderOwnName(const std::string& folder, const std::string& fileName,
                                             const std::string& bytes, std::string& path, std::string& error)
{
    error.clear();
    path.clear();
    TFolderFd dir;
    if (const auto refused = OpenAnswerFolder(folder, false, dir, error))
        return *refused;
    std::string temporary;
    int failure = 0;
    if (!WriteTemporary(dir.Get(), bytes, platform::SafeSync::FileAndFolder, temporary, failure, nullptr))
        return WriteFailure(failure, error);
    // A new mark for each try: another answer's name is never taken.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const std::string name = LumoOwnAnswerName(fileName);
        if (platform::RenameNoReplace(dir.Get(), temporary, name)) {
            FlushFolder(dir.Get(), platform::SafeSync::FileAndFolder);
            path = platform::IncludeTrailingPathDelimiter(folder) + name;
            return TLumoWriteResult::Written;
        }
        failure = errno;
        if (failure != EEXIST)
            break;
    }
    ::unlinkat(dir.Get(), temporary.c_str(), 0);
    return WriteFailure(failure, error);
}

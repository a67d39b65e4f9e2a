#include "engine/LumoAnswerFile.h"

#include <cctype>
#include <cerrno>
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
    const std::string folder = path.substr(0, slash + 1);

    TOwnerIdentity identity(owner);
    if (!identity.Ok()) {
        error = "nelze převzít identitu vlastníka požadavku";
        return TLumoWriteResult::Refused;
    }
    // Every step below works inside the folder opened here, so a link
    // swapped in on the way after this check leads nowhere. The place a
    // request named is reached without following any link; the program's
    // own folders are where the shop configured them.
    TFolderFd dir(owner ? OpenFolderWithoutLinks(folder)
                        : ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (dir.Get() < 0) {
        const int failure = errno;
        error = failure == ELOOP ? "na cestě ke složce je odkaz" : std::strerror(failure);
        return failure == ELOOP ? TLumoWriteResult::Refused : FailureOf(failure);
    }
    struct stat st {};
    // A link under the answer's name (left in a folder others write) is
    // replaced by the answer: the rename takes the link itself, and what it
    // led to is never opened. Whoever may write the folder may.
    if (::fstatat(dir.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) {
            error = std::strerror(errno);
            return FailureOf(errno);
        }
    } else if (!S_ISLNK(st.st_mode)) {
        if (!S_ISREG(st.st_mode)) {
            error = "není to obyčejný soubor";
            return TLumoWriteResult::Refused;
        }
        // An existing answer is replaced only by whoever may write it.
        const int probe = ::openat(dir.Get(), name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            error = std::strerror(errno);
            return TLumoWriteResult::Refused;
        }
        ::close(probe);
    }

    std::string guid = platform::NewGuidText();
    const std::string temporary = LumoAnswerTempPrefix + guid.substr(1, guid.size() - 2) + LumoAnswerTempExtension;
    const int fd = ::openat(dir.Get(), temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int failure = errno;
        error = std::strerror(failure);
        return FailureOf(failure);
    }
    if (begun)
        *begun = true;
    bool ok = WriteAll(fd, bytes);
    int failure = ok ? 0 : errno;
    if (ok && sync != platform::SafeSync::Nothing && !platform::SyncFileDescriptor(fd)) {
        ok = false;
        failure = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::renameat(dir.Get(), temporary.c_str(), dir.Get(), name.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (ok) {
        // The answer's name reaches the disk before the journal says that
        // the request was answered. (A folder the owner may write but not
        // read cannot be flushed; the answer is there all the same.)
        if (sync == platform::SafeSync::FileAndFolder) {
            const int flush = ::openat(dir.Get(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (flush >= 0) {
                (void)platform::SyncFileDescriptor(flush);
                ::close(flush);
            }
        }
        return TLumoWriteResult::Written;
    }
    ::unlinkat(dir.Get(), temporary.c_str(), 0);
    error = std::strerror(failure ? failure : EIO);
    // A write that broke off half-way is the storage's fault whatever errno says.
    return failure == 0 || IsStorageFailure(failure) ? TLumoWriteResult::Failed : TLumoWriteResult::Refused;
}

#include "engine/LumoAnswerFile.h"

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

TLumoWriteResult LumoWriteAnswerFile(const std::string& path, const std::string& bytes,
                                     const std::optional<TLumoFileOwner>& owner, std::string& error)
{
    error.clear();
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (slash == std::string::npos || name.empty() || name == "." || name == "..") {
        error = "no folder and file name";
        return TLumoWriteResult::Refused;
    }
    const std::string folder = path.substr(0, slash + 1);

    TOwnerIdentity identity(owner);
    if (!identity.Ok()) {
        error = "cannot take the identity of the request's owner";
        return TLumoWriteResult::Refused;
    }
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            error = "not a regular file";
            return TLumoWriteResult::Refused;
        }
        // An existing answer is replaced only by whoever may write it.
        const int probe = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (probe < 0) {
            error = std::strerror(errno);
            return TLumoWriteResult::Refused;
        }
        ::close(probe);
    } else if (errno != ENOENT) {
        error = std::strerror(errno);
        return FailureOf(errno);
    }

    std::string guid = platform::NewGuidText();
    const std::string temporary = folder + "." + guid.substr(1, guid.size() - 2) + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int failure = errno;
        error = std::strerror(failure);
        return FailureOf(failure);
    }
    bool ok = WriteAll(fd, bytes);
    int failure = ok ? 0 : errno;
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        failure = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    if (ok && ::rename(temporary.c_str(), path.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (ok)
        return TLumoWriteResult::Written;
    ::unlink(temporary.c_str());
    error = std::strerror(failure ? failure : EIO);
    // A write that broke off half-way is the storage's fault whatever errno says.
    return failure == 0 || IsStorageFailure(failure) ? TLumoWriteResult::Failed : TLumoWriteResult::Refused;
}

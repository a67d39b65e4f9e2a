#include "platform/RegularFile.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

TRegularFileRead ReadRegularFile(const std::string& path, std::string* bytes, std::uint64_t maxBytes)
{
    TRegularFileRead result;
    if (bytes)
        bytes->clear();
    // O_NOCTTY: a terminal under the name must not become this program's.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        result.failure = errno;
        return result;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        result.failure = errno;
        ::close(fd);
        return result;
    }
    result.mode = info.st_mode;
    result.size = static_cast<std::uint64_t>(info.st_size);
    if (!S_ISREG(info.st_mode))
        result.failure = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
    else if (result.size > maxBytes)
        result.failure = EFBIG;
    // One byte past the limit tells a file that grew since it was looked at.
    if (bytes && !result.failure) {
        result.failure = ReadAtMost(fd, maxBytes + 1, *bytes);
        if (!result.failure && bytes->size() > maxBytes) {
            result.failure = EFBIG;
            result.size = ::fstat(fd, &info) == 0 ? std::max<std::uint64_t>(info.st_size, bytes->size())
                                                  : bytes->size();
        }
    }
    ::close(fd);
    if (bytes && result.failure)
        bytes->clear();
    return result;
}

int ReadAtMost(int fd, std::uint64_t limit, std::string& bytes)
{
    char buffer[65536];
    for (std::uint64_t got = 0; got < limit;) {
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof buffer, limit - got));
        const ssize_t n = ::read(fd, buffer, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        got += static_cast<std::uint64_t>(n);
    }
    return 0;
}

std::string FileKindText(unsigned mode)
{
    if (S_ISDIR(mode))
        return "složka";
    if (S_ISFIFO(mode))
        return "pojmenovaná roura";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "zařízení";
    if (S_ISSOCK(mode))
        return "soket";
    return "zvláštní soubor";
}

}  // namespace platform

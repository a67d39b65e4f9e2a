#include "platform/RegularFile.h"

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
    char buffer[65536];
    while (bytes && !result.failure) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            result.failure = errno;
        if (got <= 0)
            break;
        bytes->append(buffer, static_cast<std::size_t>(got));
        // Grown since it was looked at.
        if (bytes->size() > maxBytes) {
            result.failure = EFBIG;
            result.size = bytes->size();
        }
    }
    ::close(fd);
    if (bytes && result.failure)
        bytes->clear();
    return result;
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

#include "installer/System.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <elf.h>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace installer {

void TStream::SetSize(std::int64_t) {}

std::int64_t TStream::Size()
{
    const std::int64_t position = Seek(0, soCurrent);
    const std::int64_t size = Seek(0, soEnd);
    Seek(position, soBeginning);
    return size;
}

void THandleStream::SetSize(std::int64_t newSize)
{
    Seek(newSize, soBeginning);
    if (::ftruncate(FHandle, newSize) != 0)
        throw EWin32Error();
}

std::int64_t THandleStream::Read(void* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    auto* out = static_cast<char*>(buffer);
    while (done < count) {
        const ssize_t n = ::read(FHandle, out + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 0;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

std::int64_t THandleStream::Write(const void* buffer, std::int64_t count)
{
    std::int64_t done = 0;
    const auto* in = static_cast<const char*>(buffer);
    while (done < count) {
        const ssize_t n = ::write(FHandle, in + done, static_cast<std::size_t>(count - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        done += n;
    }
    return done;
}

std::int64_t THandleStream::Seek(std::int64_t offset, int origin)
{
    const int whence = origin == soEnd ? SEEK_END : origin == soCurrent ? SEEK_CUR : SEEK_SET;
    const off_t result = ::lseek(FHandle, offset, whence);
    return result < 0 ? -1 : result;
}

// Sharing modes have no counterpart on Linux: files are never locked against
// other readers or writers, so only the access part of the mode counts.
TFileStream::TFileStream(const std::string& fileName, std::uint16_t mode)
    : THandleStream(-1)
{
    int flags;
    if (mode == fmCreate) {
        flags = O_RDWR | O_CREAT | O_TRUNC;
    } else {
        switch (mode & 3) {
        case 0: flags = O_RDONLY; break;
        case 1: flags = O_WRONLY; break;
        default: flags = O_RDWR; break;
        }
    }
    FHandle = ::open(fileName.c_str(), flags | O_CLOEXEC, 0666);
    if (FHandle < 0)
        throw EWin32Error();
    struct stat st;
    if (::fstat(FHandle, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(FHandle);
        FHandle = -1;
        throw EWin32Error();
    }
}

TFileStream::~TFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
}

void TStringStream::SetSize(std::int64_t newSize)
{
    FData.resize(static_cast<std::size_t>(std::max<std::int64_t>(newSize, 0)));
    FPosition = std::min<std::int64_t>(FPosition, static_cast<std::int64_t>(FData.size()));
}

std::int64_t TStringStream::Read(void* buffer, std::int64_t count)
{
    const std::int64_t available = static_cast<std::int64_t>(FData.size()) - FPosition;
    const std::int64_t n = std::max<std::int64_t>(0, std::min(count, available));
    if (n > 0)
        std::memcpy(buffer, FData.data() + FPosition, static_cast<std::size_t>(n));
    FPosition += n;
    return n;
}

std::int64_t TStringStream::Write(const void* buffer, std::int64_t count)
{
    if (count < 0)
        return 0;
    FData.resize(static_cast<std::size_t>(FPosition + count));
    if (count > 0)
        std::memcpy(FData.data() + FPosition, buffer, static_cast<std::size_t>(count));
    FPosition += count;
    return count;
}

std::int64_t TStringStream::Seek(std::int64_t offset, int origin)
{
    const auto length = static_cast<std::int64_t>(FData.size());
    std::int64_t target;
    switch (origin) {
    case soBeginning: target = offset; break;
    case soCurrent: target = FPosition + offset; break;
    default: target = length; break;
    }
    FPosition = std::clamp<std::int64_t>(target, 0, length);
    return FPosition;
}

bool IsExistingFile(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool IsExistingFolder(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string ExtractParentPath(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// A single relative name has the current folder as parent, which exists, so
// it is created like any deeper folder.
bool ForceDirectories(const std::string& path)
{
    if (path.empty())
        return false;
    std::string dir = path;
    if (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    if (IsExistingFolder(dir))
        return true;
    const std::string parent = ExtractParentPath(dir);
    if (parent == dir)
        return true;
    if (!parent.empty() && !ForceDirectories(parent))
        return false;
    return ::mkdir(dir.c_str(), 0777) == 0 || (errno == EEXIST && IsExistingFolder(dir));
}

// Linux has no read-only attribute on the file itself: write permission of
// the folder decides, so there is nothing to clear before the delete (and a
// mode opened up through a link would open up someone else's file).
bool ForceDeleteFile(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::lstat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return false;
    return ::unlink(path.c_str()) == 0;
}

int CreateTempBeside(int folderFd, const std::string& name, std::string& temp, unsigned mode)
{
    static unsigned counter = 0;
    // Somebody may hold the next names already (even as links): take the first free one.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        temp = name + ".~" + std::to_string(::getpid()) + "_" + std::to_string(++counter);
        const int fd = ::openat(folderFd, temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                                static_cast<mode_t>(mode));
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

bool WriteAllAndSync(int fd, const std::string& bytes)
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
    return ::fsync(fd) == 0;
}

bool ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned mode)
{
    std::string temp;
    const int fd = CreateTempBeside(AT_FDCWD, path, temp, mode);
    if (fd < 0)
        return false;
    bool ok = true;
    // The new file keeps who may read the old one: a private ini of another
    // user stays private and (when Ravinst runs as root) stays that user's.
    struct stat old;
    if (::lstat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        if (::geteuid() == 0)
            ok = ::fchown(fd, old.st_uid, old.st_gid) == 0;
        // After the owner: a change of owner clears the set-id bits.
        ok = ok && ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && WriteAllAndSync(fd, bytes);
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(temp.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temp.c_str());
    return false;
}

int OpenFolderWithoutLinks(const std::string& folder)
{
    const bool absolute = !folder.empty() && folder.front() == '/';
    int at = ::open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    std::size_t start = 0;
    while (at >= 0 && start < folder.size()) {
        std::size_t end = folder.find('/', start);
        if (end == std::string::npos)
            end = folder.size();
        const std::string part = folder.substr(start, end - start);
        start = end + 1;
        if (part.empty() || part == ".")
            continue;
        // With O_PATH and O_NOFOLLOW a link would be opened itself; O_DIRECTORY refuses it.
        const int next = ::openat(at, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int failure = errno;
        struct stat st;
        if (next < 0 && ::fstatat(at, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            failure = ELOOP;
        ::close(at);
        at = next;
        errno = failure;
    }
    return at;
}

std::string ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& defaultValue, platform::TIniRefusal* refusal)
{
    return platform::TIniFile(file, InstallerIniMaxBytes).ReadString(section, key, defaultValue, refusal);
}

bool WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value, platform::TIniRefusal* refusal)
{
    return platform::TIniFile(file, InstallerIniMaxBytes).WriteString(section, key, value, nullptr, refusal);
}

std::string IniRefusalText(const std::string& file, const platform::TIniRefusal& refusal)
{
    const std::string bytes =
        " (" + std::to_string(refusal.length) + " bajtov, najviac " + std::to_string(InstallerIniMaxBytes) + ")";
    if (refusal.byWrite)
        return file + ": zápisom by bol súbor dlhší ako akýkoľvek súbor ini" + bytes +
               "; nezapisuje sa, WriteIni dá FALSE";
    const std::string unread = "; nečíta sa ani nezapisuje, ReadIni dá predvolenú hodnotu a WriteIni FALSE";
    if (refusal.error == EFBIG)
        return file + ": súbor je dlhší ako akýkoľvek súbor ini" + bytes + unread;
    const std::string why = refusal.error == EISDIR   ? std::string("je to adresár, nie súbor")
                            : refusal.error == EINVAL ? std::string("nie je to obyčajný súbor")
                            : refusal.error == EACCES ? std::string("prístup zamietnutý")
                                                      : std::string(std::strerror(refusal.error));
    return file + ": súbor ini sa nedá čítať (" + why + ")" + unread;
}

namespace {

template <typename Ehdr, typename Phdr, typename Shdr>
std::uint64_t ElfEnd(std::ifstream& in, std::uint64_t fileSize)
{
    Ehdr eh;
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(&eh), sizeof eh))
        return 0;
    std::uint64_t end = sizeof eh;
    end = std::max<std::uint64_t>(end, eh.e_phoff + std::uint64_t(eh.e_phnum) * eh.e_phentsize);
    end = std::max<std::uint64_t>(end, eh.e_shoff + std::uint64_t(eh.e_shnum) * eh.e_shentsize);
    if (eh.e_phentsize == sizeof(Phdr)) {
        for (unsigned i = 0; i < eh.e_phnum; ++i) {
            Phdr ph;
            in.seekg(static_cast<std::streamoff>(eh.e_phoff + std::uint64_t(i) * sizeof ph));
            if (!in.read(reinterpret_cast<char*>(&ph), sizeof ph))
                return 0;
            end = std::max<std::uint64_t>(end, std::uint64_t(ph.p_offset) + ph.p_filesz);
        }
    }
    if (eh.e_shentsize == sizeof(Shdr)) {
        for (unsigned i = 0; i < eh.e_shnum; ++i) {
            Shdr sh;
            in.seekg(static_cast<std::streamoff>(eh.e_shoff + std::uint64_t(i) * sizeof sh));
            if (!in.read(reinterpret_cast<char*>(&sh), sizeof sh))
                return 0;
            if (sh.sh_type != SHT_NOBITS)
                end = std::max<std::uint64_t>(end, std::uint64_t(sh.sh_offset) + sh.sh_size);
        }
    }
    return std::min(end, fileSize);
}

} // namespace

std::uint64_t GetElfImageEnd(const std::string& programFile)
{
    std::ifstream in(programFile, std::ios::binary);
    if (!in)
        return 0;
    in.seekg(0, std::ios::end);
    const auto fileSize = static_cast<std::uint64_t>(in.tellg());
    unsigned char ident[EI_NIDENT];
    in.seekg(0);
    if (!in.read(reinterpret_cast<char*>(ident), EI_NIDENT) || std::memcmp(ident, ELFMAG, SELFMAG) != 0)
        return 0;
    if (ident[EI_DATA] != ELFDATA2LSB)
        return 0;
    if (ident[EI_CLASS] == ELFCLASS64)
        return ElfEnd<Elf64_Ehdr, Elf64_Phdr, Elf64_Shdr>(in, fileSize);
    if (ident[EI_CLASS] == ELFCLASS32)
        return ElfEnd<Elf32_Ehdr, Elf32_Phdr, Elf32_Shdr>(in, fileSize);
    return 0;
}

std::uint64_t GetOverlayOffset()
{
    return GetElfImageEnd("/proc/self/exe");
}

} // namespace installer

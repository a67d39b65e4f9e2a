#pragma once
// The installer's own small runtime: byte streams over files and strings,
// file and folder tests, ini access and the offset of the data appended to
// the installer's program file. Paths here are file-system paths (UTF-8, "/");
// the script host converts script values before they arrive.
#include "platform/IniFile.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

namespace installer {

// Raised when a file cannot be opened or truncated; carries no text, the
// caller reports in its own words.
class EWin32Error : public std::exception {
public:
    const char* what() const noexcept override { return "EWin32Error"; }
};

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream {
public:
    virtual ~TStream() = default;
    virtual void SetSize(std::int64_t newSize);
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;

    std::int64_t Position() { return Seek(0, soCurrent); }
    void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
    std::int64_t Size();
};

// A stream over an open file descriptor.
class THandleStream : public TStream {
public:
    explicit THandleStream(int handle) : FHandle(handle) {}
    void SetSize(std::int64_t newSize) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    int Handle() const { return FHandle; }

protected:
    int FHandle;
};

// Mode fmCreate creates (or empties) the file for reading and writing; any
// other mode opens an existing file with the access of mode & 3.
class TFileStream : public THandleStream {
public:
    static constexpr std::uint16_t fmCreate = 0xFFFF;
    static constexpr std::uint16_t fmOpenRead = 0x0000;
    static constexpr std::uint16_t fmOpenWrite = 0x0001;
    static constexpr std::uint16_t fmOpenReadWrite = 0x0002;
    static constexpr std::uint16_t fmShareDenyNone = 0x0040;

    TFileStream(const std::string& fileName, std::uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
};

class TStringStream : public TStream {
public:
    explicit TStringStream(std::string initial = {}) : FData(std::move(initial)) {}
    void SetSize(std::int64_t newSize) override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    std::int64_t Write(const void* buffer, std::int64_t count) override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    const std::string& DataString() const { return FData; }

private:
    std::string FData;
    std::int64_t FPosition = 0;
};

bool IsExistingFile(const std::string& path);
bool IsExistingFolder(const std::string& path);
// The path up to and including its last "/"; "" when it has none.
std::string ExtractParentPath(const std::string& path);
bool ForceDirectories(const std::string& path);
// Deletes read-only files too (on Linux a file's own mode never keeps it).
// A link is deleted itself: nothing is ever changed through it.
bool ForceDeleteFile(const std::string& path);

// The installer runs as root in folders that others may write, so every new
// file is made under a name nobody else holds, and never through a link.
//
// A new temporary file "<name>.~<pid>_<n>" beside `name` in the folder
// `folderFd` (AT_FDCWD: names relative to the current folder), created with
// `mode` (before the umask); its descriptor, or -1 (errno says why). `temp`
// gets the name used.
int CreateTempBeside(int folderFd, const std::string& name, std::string& temp, unsigned mode);
// Writes every byte and flushes them to the disk; false at the first failure.
bool WriteAllAndSync(int fd, const std::string& bytes);
// Replaces the file with these bytes through a temporary file beside it and a
// rename. The new file gets the old one's mode (and, when run as root, its
// owner). When any write, the flush or the rename fails, the old file stays
// as it was, the temporary file is gone and the result is false.
bool ReplaceFileContents(const std::string& path, const std::string& bytes, unsigned mode = 0666);
// Opens the folder (O_PATH) one component at a time without following any
// link; a relative folder starts at the current one, "" is the current one.
// -1 with errno ELOOP when a component is a link.
int OpenFolderWithoutLinks(const std::string& folder);

// A module's ini may run to a few MiB (a long price list, a log of every
// version installed); a file of tens of MiB, or a sparse one of GiB, is no
// ini and is not read.
inline constexpr std::size_t InstallerIniMaxBytes = 16 * 1024 * 1024;

// Profile strings: sections and keys as windows-1250 bytes, files as paths.
// `refusal` tells why a file that is there gave the default, or why a write
// was refused before anything was written (the file not read, or a result
// longer than any ini).
std::string ReadIniString(const std::string& file, const std::string& section, const std::string& key,
                          const std::string& defaultValue, platform::TIniRefusal* refusal = nullptr);
bool WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value, platform::TIniRefusal* refusal = nullptr);
// The installer's words (UTF-8) for a refusal, the file named.
std::string IniRefusalText(const std::string& file, const platform::TIniRefusal& refusal);

// Where data appended to an ELF program file begins: the largest end of the
// ELF header, the program and section header tables, and every segment's and
// section's file data. 0 when the file is not a readable ELF image.
std::uint64_t GetElfImageEnd(const std::string& programFile);
// The same for the running program.
std::uint64_t GetOverlayOffset();

} // namespace installer

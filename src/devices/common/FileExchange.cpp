/*
 * Exchanges files with another program through folders: writes request files, waits for files to
 * vanish or stop growing, and copies answers to temporary names. The waits poll against a
 * monotonic clock. Both request writers share WriteWholeFile and differ only when the file cannot
 * be created: WriteRequestFile gives false, WriteRequiredRequestFile throws. A write that fails
 * midway throws in both, after the partial file is removed.
 */
#include "devices/common/FileExchange.h"

#include "devices/common/CfgXml.h"
#include "devices/common/SerialLine.h"
#include "library/POSAGlProcs.h"
#include "platform/Guid.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

namespace devcommon {

bool FileExists(const std::string& name)
{
    std::error_code ec;
    // The error_code form turns a failed lookup into false instead of an exception.
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

bool FolderExists(const std::string& folder)
{
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

void DeleteTempFile(const std::string& name)
{
    // The error is dropped: a file that is already gone is no failure.
    std::error_code ec;
    if (!name.empty())
        std::filesystem::remove(name, ec);
}

std::string FolderOf(const std::string& fileName)
{
    // Either separator counts and stays in the result: "/a/b.txt" gives "/a/", a bare name gives
    // an empty text.
    const auto at = fileName.find_last_of("\\/");
    return at == std::string::npos ? std::string() : fileName.substr(0, at + 1);
}

std::string NewTempFileName(const std::string& folder)
{
    return devcfg::WithSeparator(folder) + platform::NewGuidText() + ".tmp";
}

std::string CopyAnswerToTemp(const std::string& answerFile, const std::string& folder)
{
    const std::string copy = NewTempFileName(folder);
    DeleteTempFile(copy);
    // An empty name means the copy failed. Otherwise the file is the caller's to delete, since
    // nothing here keeps track of it.
    return SafeCopyFile(answerFile, copy) ? copy : std::string();
}

bool WaitUntilFileGone(const std::string& fileName, std::int64_t timeoutMs, int pollMs)
{
    const std::int64_t start = devstack::MonotonicMs();
    for (;;) {
        // The file is tested before the clock, so a limit of 0 still gets one look, and the last
        // sleep is followed by another.
        if (!FileExists(fileName))
            return true;
        if (devstack::MonotonicMs() - start >= timeoutMs)
            return false;
        devstack::SleepMs(pollMs);
    }
}

bool WaitForSettledFile(const std::string& fileName, std::int64_t timeoutMs, int pollMs)
{
    const std::int64_t start = devstack::MonotonicMs();
    // No real size equals -1, so two equal readings in a row are needed: sizes 100, 512, 512
    // settle at the third look.
    std::int64_t lastSize = -1;
    while (devstack::MonotonicMs() - start < timeoutMs) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(fileName, ec);
        if (!ec) {
            if (static_cast<std::int64_t>(size) == lastSize)
                return true;
            lastSize = static_cast<std::int64_t>(size);
        } else {
            // A file that cannot be read starts the comparison over, so a size seen before it
            // vanished does not count.
            lastSize = -1;
        }
        devstack::SleepMs(pollMs);
    }
    return false;
}

bool CopySettledFile(const std::string& source, const std::string& target, int pollMs, std::int64_t timeoutMs)
{
    const std::int64_t start = devstack::MonotonicMs();
    std::error_code ec;
    auto size = std::filesystem::file_size(source, ec);
    // Ends when two readings agree, the size cannot be read or the time is up. The copy is tried
    // in each case, so the result tells of the copy and not of the settling.
    while (!ec && devstack::MonotonicMs() - start < timeoutMs) {
        devstack::SleepMs(pollMs);
        const auto now = std::filesystem::file_size(source, ec);
        if (ec || now == size)
            break;
        size = now;
    }
    return SafeCopyFile(source, target);
}

TRequestFileError::TRequestFileError(const std::string& fileName, const std::string& reason)
    : std::runtime_error("The request file " + fileName + " cannot be written: " + reason),
      fileName_(fileName),
      reason_(reason)
{
}

namespace {

std::string ReasonOf(int error)
{
    return std::generic_category().message(error);
}

// Removes what a failed write left behind; only a regular file of ours, never
// a device or folder that happens to carry the name.
void RemovePartialFile(const std::string& fileName)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link of this name is left alone instead of
    // passing for the file it leads to.
    if (std::filesystem::is_regular_file(std::filesystem::symlink_status(fileName, ec)))
        std::filesystem::remove(fileName, ec);
}

// 0 when the file was made and written whole; -1 when it could not be
// created; else the error of the failed write or close.
int WriteWholeFile(const std::string& fileName, const std::string& bytes, int& openError)
{
    // O_TRUNC empties an existing file, so no old bytes remain behind a shorter request; O_CLOEXEC
    // keeps the descriptor out of programs started meanwhile.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        openError = errno;
        return -1;
    }
    int error = 0;
    std::size_t done = 0;
    // write may take only part of the bytes, so the loop goes on from done. After EINTR nothing
    // was written, and the same piece is tried again.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            break;
        }
        // No progress would repeat forever, so it is turned into an I/O error.
        if (n == 0) {
            error = EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // close can bring up a delayed write error, so it counts as well, but an earlier error is kept
    // as the cause.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    return error;
}

}  // namespace

bool WriteRequestFile(const std::string& fileName, const std::string& bytes)
{
    int openError = 0;
    const int error = WriteWholeFile(fileName, bytes, openError);
    // errno values are positive, so the sign tells a file that was not created from one that was
    // written only in part.
    if (error < 0)
        return false;
    if (error != 0) {
        RemovePartialFile(fileName);
        throw TRequestFileError(fileName, ReasonOf(error));
    }
    return true;
}

void WriteRequiredRequestFile(const std::string& fileName, const std::string& bytes)
{
    int openError = 0;
    const int error = WriteWholeFile(fileName, bytes, openError);
    if (error < 0)
        throw TRequestFileError(fileName, ReasonOf(openError));
    if (error != 0) {
        RemovePartialFile(fileName);
        throw TRequestFileError(fileName, ReasonOf(error));
    }
}

bool ReadFirstWord(const std::string& fileName, std::string& word)
{
    word.clear();
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
        return false;
    char c;
    while (in.get(c)) {
        const bool blank = c == ' ' || c == '\t' || c == '\r' || c == '\n';
        // Blanks before the word are skipped, the first one after it ends the reading: "  OK 12"
        // gives "OK".
        if (blank && !word.empty())
            break;
        if (!blank)
            word += c;
    }
    // True says only that the file was opened; word stays empty when it holds nothing but blanks.
    return true;
}

}  // namespace devcommon

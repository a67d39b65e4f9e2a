#include "devices/common/FileExchange.h"

#include "devices/common/CfgXml.h"
#include "devices/common/SerialLine.h"
#include "framework/LumoCfg.h"
#include "library/POSAGlProcs.h"
#include "platform/Guid.h"

#include <QDir>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace devcommon {

std::string MachineTmpDir(const TLumoCfg* cfg)
{
    if (cfg)
        return cfg->machine().dirTmp();
    return QDir::tempPath().toStdString();
}

bool FileExists(const std::string& name)
{
    std::error_code ec;
    return !name.empty() && std::filesystem::is_regular_file(name, ec);
}

bool FolderExists(const std::string& folder)
{
    std::error_code ec;
    return !folder.empty() && std::filesystem::is_directory(folder, ec);
}

void DeleteTempFile(const std::string& name)
{
    std::error_code ec;
    if (!name.empty())
        std::filesystem::remove(name, ec);
}

std::string FolderOf(const std::string& fileName)
{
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
    return SafeCopyFile(answerFile, copy) ? copy : std::string();
}

bool WaitUntilFileGone(const std::string& fileName, std::int64_t timeoutMs, int pollMs)
{
    const std::int64_t start = devstack::MonotonicMs();
    for (;;) {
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
    std::int64_t lastSize = -1;
    while (devstack::MonotonicMs() - start < timeoutMs) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(fileName, ec);
        if (!ec) {
            if (static_cast<std::int64_t>(size) == lastSize)
                return true;
            lastSize = static_cast<std::int64_t>(size);
        } else {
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
    while (!ec && devstack::MonotonicMs() - start < timeoutMs) {
        devstack::SleepMs(pollMs);
        const auto now = std::filesystem::file_size(source, ec);
        if (ec || now == size)
            break;
        size = now;
    }
    return SafeCopyFile(source, target);
}

bool WriteRequestFile(const std::string& fileName, const std::string& bytes)
{
    std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
    if (!out)
        return false;
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out)
        throw std::runtime_error("I/O error writing " + fileName);
    return true;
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
        if (blank && !word.empty())
            break;
        if (!blank)
            word += c;
    }
    return true;
}

}  // namespace devcommon

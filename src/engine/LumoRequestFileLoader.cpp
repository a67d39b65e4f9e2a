#include "engine/LumoRequestFileLoader.h"

#include <QThread>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>

#include "platform/Guid.h"
#include "platform/SpecialFolders.h"
#include "posa/POSARequest.h"
#include "posa/versions/POSAPackTransformer.h"

namespace fs = std::filesystem;

namespace {

// 100-ns ticks between 1 January 1601 and 1 January 1970.
constexpr TLumoFileTime UnixEpochTicks = 116444736000000000LL;

TLumoFileTime ToFileTime(std::int64_t seconds, std::uint32_t nanoseconds)
{
    return UnixEpochTicks + seconds * 10000000LL + nanoseconds / 100;
}

void RemoveQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

TLumoRequestFileLoader::TLumoRequestFileLoader(std::string dirTmp, const TPOSAPackTransformer* transformer)
    : dirTmp_(platform::IncludeTrailingPathDelimiter(dirTmp)), transformer_(transformer),
      wait_([](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); })
{
}

void TLumoRequestFileLoader::SetWait(Wait wait)
{
    if (wait)
        wait_ = std::move(wait);
}

std::string TLumoRequestFileLoader::NewTempFileName() const
{
    return dirTmp_ + platform::NewGuidText() + ".tmp";
}

std::optional<TLumoFileTime> TLumoRequestFileLoader::FileCreationTime(const std::string& path)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &st) != 0)
        return std::nullopt;
    if (st.stx_mask & STATX_BTIME)
        return ToFileTime(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    return ToFileTime(st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec);
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::Load(const std::string& path, std::string& receivedVersion,
                                                           std::optional<TLumoFileTime>& fileTime) const
{
    receivedVersion.clear();
    fileTime.reset();
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        return nullptr;
    const std::string copy = NewTempFileName();
    try {
        auto request = LoadCopy(path, copy, receivedVersion, fileTime);
        if (!request)
            RemoveQuietly(copy);
        return request;
    } catch (const std::exception& e) {
        std::cerr << "lumo: " << path << ": " << e.what() << '\n';
    } catch (...) {
    }
    // A file that broke the reader is tried again later, like one that
    // could not be read; it must not stop the other files of the batch.
    RemoveQuietly(copy);
    receivedVersion.clear();
    fileTime.reset();
    return nullptr;
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::LoadCopy(const std::string& path, const std::string& copy,
                                                               std::string& receivedVersion,
                                                               std::optional<TLumoFileTime>& fileTime) const
{
    std::error_code ec;
    if (!fs::copy_file(path, copy, fs::copy_options::overwrite_existing, ec))
        return nullptr;
    auto request = std::make_unique<TPOSARequest>();
    std::string text;
    if (!request->LoadFromFileText(copy, text))
        return nullptr;
    const std::optional<TLumoFileTime> sourceTime = FileCreationTime(path);
    // Only a request that has left the input folder may be answered: one
    // that stayed would be read and printed again on the next tick.
    if (!fs::remove(path, ec) && fs::exists(path)) {
        std::cerr << "lumo: " << path << ": cannot remove the request file: " << ec.message() << '\n';
        return nullptr;
    }
    fileTime = sourceTime ? sourceTime : TLumoFileTime(0);
    receivedVersion = request->Version;
    if (receivedVersion != EngineVersion)
        request = Raise(std::move(request), text);
    return request;
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::Raise(std::unique_ptr<TPOSARequest> request,
                                                            const std::string& text) const
{
    if (!transformer_)
        return request;
    std::string raised;
    if (!transformer_->TransformRequest(text, request->Version, request->GetRequestType(), EngineVersion, raised))
        return request;  // keeps its version and is answered as a version mismatch
    auto upgraded = std::make_unique<TPOSARequest>();
    if (!upgraded->LoadFromString(raised))
        return request;
    upgraded->SetFileName(request->FileName);
    return upgraded;
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::LoadRetry(const std::string& path,
                                                                std::string& receivedVersion,
                                                                std::optional<TLumoFileTime>& fileTime) const
{
    auto request = Load(path, receivedVersion, fileTime);
    if (!request) {
        wait_(RetryWaitMs);
        request = Load(path, receivedVersion, fileTime);
    }
    return request;
}

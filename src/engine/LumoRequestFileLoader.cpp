/*
 * Turns request files, received documents and leftover working copies into request objects, raised
 * to the engine's version where that is possible. Load and LoadDocument both hand their bytes to
 * Record, which writes the working copy, parses the request from it and then writes the journal
 * record; Load gets there through Take, which afterwards removes the source. The order of copy,
 * record, folder flush and source removal keeps the request on disk under one name or another
 * throughout. With deferred removal the last two steps fall to RemoveTakenSources, which the
 * caller must run. LoadRetry decides from the returned TLumoRequestFileInfo whether a second try
 * makes sense.
 */
#include "engine/LumoRequestFileLoader.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iostream>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/LumoTakenRequests.h"
#include "platform/Clock.h"
#include "platform/Guid.h"
#include "platform/SafeFile.h"
#include "platform/SpecialFolders.h"
#include "platform/XmlDom.h"
#include "posa/POSARequest.h"
#include "posa/POSAXml.h"
#include "posa/versions/POSAPackTransformer.h"

namespace fs = std::filesystem;

namespace {

// 100-ns ticks between 1 January 1601 and 1 January 1970.
constexpr TLumoFileTime UnixEpochTicks = 116444736000000000LL;

// Nanoseconds are cut down to whole 100-ns ticks: 1 s and 250 ns after the Unix epoch give
// 116444736000000000 + 10000000 + 2 = 116444736010000002.
TLumoFileTime ToFileTime(std::int64_t seconds, std::uint32_t nanoseconds)
{
    return UnixEpochTicks + seconds * 10000000LL + nanoseconds / 100;
}

void RemoveQuietly(const std::string& path)
{
    // The error is dropped on purpose: the cleanup also runs for copies that were not created, and
    // a failed removal must not hide the reason already stored in the info.
    std::error_code ec;
    fs::remove(path, ec);
}

}  // namespace

// The transformer is held as a plain pointer and must outlive the loader. Null is allowed: Raise
// then hands requests back unchanged.
TLumoRequestFileLoader::TLumoRequestFileLoader(std::string dirTmp, const TPOSAPackTransformer* transformer)
    : dirTmp_(platform::IncludeTrailingPathDelimiter(dirTmp)), transformer_(transformer),
      wait_([](int ms) { platform::Clock::current().sleepMs(ms); })
{
}

void TLumoRequestFileLoader::SetWait(Wait wait)
{
    // An empty function is ignored, so wait_ stays callable and LoadRetry needs no check before
    // using it.
    if (wait)
        wait_ = std::move(wait);
}

std::string TLumoRequestFileLoader::NewTempFileName() const
{
    // Makes up a name but creates no file. Plain concatenation works because the constructor gave
    // dirTmp_ its trailing separator.
    return dirTmp_ + platform::NewGuidText() + ".tmp";
}

std::optional<TLumoFileTime> TLumoRequestFileLoader::FileCreationTime(const std::string& path)
{
    struct statx st {};
    // Both times are asked for in one call; stx_mask tells afterwards whether the file system
    // really supplied the birth time.
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &st) != 0)
        return std::nullopt;
    if (st.stx_mask & STATX_BTIME)
        return ToFileTime(st.stx_btime.tv_sec, st.stx_btime.tv_nsec);
    return ToFileTime(st.stx_ctime.tv_sec, st.stx_ctime.tv_nsec);
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::Load(const std::string& path, std::string& receivedVersion,
                                                           std::optional<TLumoFileTime>& fileTime) const
{
    TLumoRequestFileInfo info;
    return Load(path, receivedVersion, fileTime, info);
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::Load(const std::string& path, std::string& receivedVersion,
                                                           std::optional<TLumoFileTime>& fileTime,
                                                           TLumoRequestFileInfo& info,
                                                           const std::string& socketMark,
                                                           const std::string& client) const
{
    // The outputs are reset first, so a caller that reuses its variables for several files sees
    // nothing of the previous one.
    receivedVersion.clear();
    fileTime.reset();
    info = TLumoRequestFileInfo();
    const std::string copy = NewTempFileName();
    try {
        auto request = Take(path, copy, receivedVersion, fileTime, info, socketMark, client);
        if (!request) {
            // When Take returns nothing, its record was either not written or has been dropped
            // already, so the working copy is what remains to be deleted.
            RemoveQuietly(copy);
            receivedVersion.clear();
            fileTime.reset();
        }
        return request;
    } catch (const std::exception& e) {
        info.failure = e.what();
        std::cerr << "lumo: " << path << ": " << e.what() << '\n';
    } catch (...) {
        info.failure = "neznámá chyba";
    }
    // A file that broke the reader is tried again later, like one that
    // could not be read; it must not stop the other files of the batch.
    RemoveQuietly(copy);
    // An exception may have come after Record wrote the journal entry, so here the record has to
    // go as well.
    LumoTakenRequests::Remove(copy);
    receivedVersion.clear();
    fileTime.reset();
    return nullptr;
}

namespace {

// The file's bytes, read from a descriptor opened without following links;
// false (with the reason) when it is no regular file, too large or unreadable.
bool ReadRegularFile(const std::string& path, std::int64_t limit, std::string& bytes, TLumoRequestFileInfo& info)
{
    // O_NONBLOCK keeps open from waiting for a writer when the path is a named pipe, which the
    // type check below then refuses. O_NOFOLLOW makes a link in the last path component fail with
    // ELOOP.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        info.failure = errno == ELOOP ? "je to symbolický odkaz" : std::strerror(errno);
        return false;
    }
    // fstat asks the open descriptor and not the path, so type, size and identity belong to the
    // very file whose bytes are read, even if the name passes to another file meanwhile.
    struct stat st {};
    bool ok = ::fstat(fd, &st) == 0;
    if (ok && !S_ISREG(st.st_mode)) {
        info.failure = "není to obyčejný soubor";
        ok = false;
    }
    if (ok) {
        // Set before the size check, so a file refused for its size still counts as regular and
        // gets its second try in LoadRetry.
        info.regular = true;
        info.size = st.st_size;
        info.modified = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        info.device = static_cast<std::uint64_t>(st.st_dev);
        info.inode = static_cast<std::uint64_t>(st.st_ino);
        info.owner = TLumoFileOwner{st.st_uid, st.st_gid};
        // The limit itself is allowed: 10485760 bytes pass, 10485761 do not.
        if (st.st_size > limit) {
            info.failure = "je větší než " + std::to_string(limit) + " bajtů";
            ok = false;
        }
    }
    if (ok) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            // A signal interrupted the read before any byte arrived; the same read is simply
            // repeated.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                info.failure = std::strerror(errno);
                ok = false;
                break;
            }
            if (n == 0)
                break;
            bytes.append(buffer, static_cast<std::size_t>(n));
            // A writer may still be appending, which makes the size from fstat outdated, so the
            // limit is checked again on the bytes really read. The text held exceeds it by one
            // buffer (65536 bytes) at most.
            if (static_cast<std::int64_t>(bytes.size()) > limit) {
                info.failure = "je větší než " + std::to_string(limit) + " bajtů";
                ok = false;
                break;
            }
        }
    }
    ::close(fd);
    return ok;
}

// Why a text is no request, for the log.
std::string WhyNoRequest(const std::string& bytes)
{
    if (bytes.empty())
        return "soubor je prázdný";
    platform::XmlDocument document;
    std::string error;
    if (!posa::LoadDocumentText(document, JoinPosaLines(bytes))) {
        // Loaded a second time for the sake of the error text, since the call above tells no more
        // than success or failure.
        document.loadFromBytes(JoinPosaLines(bytes), &error);
        // A document type is refused by Lumo itself, which says so in its own words.
        if (error == platform::XmlDocumentTypeRefused)
            return "dokument XML s deklarací typu dokumentu (<!DOCTYPE>) Lumo nepřijímá";
        // The XML library's own (English) words come after the sentence.
        return "není to dokument XML" + (error.empty() ? std::string() : ". Důvod: " + error);
    }
    // The text did load as XML, so it was its content that the request class refused.
    return "není to požadavek POSA";
}

}  // namespace

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::Record(const std::string& bytes, const TLumoTakenRequest& record,
                                                             std::string& text, TLumoRequestFileInfo& info) const
{
    std::string error;
    // Contents only: the folder is flushed once, before a source goes.
    if (!platform::SafeWriteFile(record.copy, bytes, &error, 0600, platform::SafeSync::File)) {
        // Marking it as the storage's failure keeps LoadRetry from trying the file again.
        info.failure = "nelze zapsat jeho pracovní kopii: " + error;
        info.storageFailure = true;
        return nullptr;
    }
    // The request is parsed from the copy just written and not from the bytes in memory, so a copy
    // that cannot be read back shows up while the source still exists. The text comes back to the
    // caller, who needs it for Raise.
    auto request = std::make_unique<TPOSARequest>();
    if (!request->LoadFromFileText(record.copy, text)) {
        info.failure = WhyNoRequest(bytes);
        info.noRequest = true;
        return nullptr;
    }
    // Journal first: from the moment the source is gone, only the record
    // says that the request exists.
    if (!LumoTakenRequests::Write(record, &error, platform::SafeSync::File)) {
        info.failure = "nelze zapsat jeho záznam: " + error;
        info.storageFailure = true;
        return nullptr;
    }
    return request;
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::Take(const std::string& path, const std::string& copy,
                                                           std::string& receivedVersion,
                                                           std::optional<TLumoFileTime>& fileTime,
                                                           TLumoRequestFileInfo& info,
                                                           const std::string& socketMark,
                                                           const std::string& client) const
{
    std::string bytes;
    if (!ReadRegularFile(path, MaxRequestBytes, bytes, info))
        return nullptr;
    // Has to be asked here, while the source is still at its path.
    const std::optional<TLumoFileTime> sourceTime = FileCreationTime(path);
    TLumoTakenRequest record;
    record.copy = copy;
    record.holder = platform::CurrentProcess();
    record.source = path;
    record.socketMark = socketMark;
    record.client = client;
    // Without a readable creation time the record gets 0, the tick count of 1 January 1601, so a
    // taken request carries a time in either case.
    record.fileTime = sourceTime ? sourceTime : TLumoFileTime(0);
    record.owner = info.owner;
    // Device and inode tell which file it was, size and modification time in which state, so a
    // later file under the same path can be told apart from the one taken.
    record.sourceIdentity = TLumoSourceIdentity{info.device, info.inode, info.size, info.modified};
    std::string text;
    auto request = Record(bytes, record, text, info);
    if (!request)
        return nullptr;
    fileTime = record.fileTime;
    // The caller now owes a call of RemoveTakenSources with this path and working copy; until then
    // the source lies in its folder although the request is taken.
    if (sourceRemovalDeferred_) {
        info.sourcePending = true;
    } else {
        // The working copy and the record reach the disk by name before the
        // source is gone.
        std::string error;
        if (!platform::SyncFolder(dirTmp_, &error)) {
            info.failure = "nelze zapsat jeho záznam: " + error;
            info.storageFailure = true;
            // The source stays and can be read again, so the record must not go on claiming the
            // request as taken.
            LumoTakenRequests::Remove(copy);
            return nullptr;
        }
        if (!RemoveSource(path, copy, info))
            return nullptr;
    }
    // Noted before Raise, which may replace the request by one in the engine's version; the caller
    // thus learns the version the sender used.
    receivedVersion = request->Version;
    if (receivedVersion != EngineVersion)
        request = Raise(std::move(request), text);
    return request;
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::LoadDocument(const std::string& bytes, const std::string& name,
                                                                   std::string& receivedVersion,
                                                                   std::optional<TLumoFileTime>& fileTime,
                                                                   TLumoRequestFileInfo& info,
                                                                   const std::string& socketMark,
                                                                   const std::string& client) const
{
    receivedVersion.clear();
    fileTime.reset();
    info = TLumoRequestFileInfo();
    const std::string copy = NewTempFileName();
    try {
        TLumoTakenRequest record;
        record.copy = copy;
        record.holder = platform::CurrentProcess();
        record.source = name;
        record.socketMark = socketMark;
        record.client = client;
        // A document has no source file, so its time of arrival stands in for the creation time.
        // The clock reading is split into full seconds and the rest: 5.0000012 s become 5 s and
        // 1200 ns, which add 12 ticks.
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now);
        record.fileTime = ToFileTime(seconds.count(), static_cast<std::uint32_t>(
                                                          std::chrono::duration_cast<std::chrono::nanoseconds>(
                                                              now - seconds)
                                                              .count()));
        std::string text;
        auto request = Record(bytes, record, text, info);
        // There is no source to remove, so a recorded request is complete here; refused bytes fall
        // through to the cleanup at the end.
        if (request) {
            fileTime = record.fileTime;
            receivedVersion = request->Version;
            if (receivedVersion != EngineVersion)
                request = Raise(std::move(request), text);
            return request;
        }
    } catch (const std::exception& e) {
        info.failure = e.what();
        std::cerr << "lumo: " << name << ": " << e.what() << '\n';
    } catch (...) {
        info.failure = "neznámá chyba";
    }
    // Reached after an exception as well as after a refusal by Record; in the first case a record
    // may already exist.
    RemoveQuietly(copy);
    LumoTakenRequests::Remove(copy);
    return nullptr;
}

bool TLumoRequestFileLoader::RemoveSource(const std::string& path, const std::string& copy,
                                          TLumoRequestFileInfo& info) const
{
    // Only a request that has left the input folder may be answered: one
    // that stayed would be read and printed again on the next tick.
    std::error_code removeError;
    std::error_code statusError;
    // remove also returns false for a file that was already gone, which counts as removed.
    // symlink_status looks at the name itself, so a link whose target is missing still counts as
    // present.
    if (!fs::remove(path, removeError) && fs::exists(fs::symlink_status(path, statusError))) {
        // The reason is the removal's own (a folder that may not be written:
        // "Permission denied"), not that of the look that followed.
        const std::string why = "soubor požadavku nelze odstranit: " + removeError.message();
        if (sourceMayStay_) {
            // The load goes on as a success: the reason travels in sourceKept and failure stays
            // empty.
            info.sourceKept = why;
        } else {
            info.failure = why;
            std::cerr << "lumo: " << path << ": " << info.failure << '\n';
            LumoTakenRequests::Remove(copy);
            return false;
        }
    }
    return true;
}

bool TLumoRequestFileLoader::RemoveTakenSources(const std::vector<std::pair<std::string, std::string>>& taken,
                                                std::vector<std::size_t>& failed, std::string& error) const
{
    failed.clear();
    if (taken.empty())
        return true;
    // A failed flush returns before the first removal, so all sources are still in place and
    // failed is empty.
    if (!platform::SyncFolder(dirTmp_, &error))
        return false;
    for (std::size_t i = 0; i < taken.size(); ++i) {
        TLumoRequestFileInfo info;
        // Positions refer to taken: if the second of three sources cannot be removed, failed
        // becomes {1}. With sourceMayStay_ set, RemoveSource returns true and no position is
        // added.
        if (!RemoveSource(taken[i].first, taken[i].second, info))
            failed.push_back(i);
    }
    return true;
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::LoadCopy(const std::string& copy,
                                                               std::string& receivedVersion) const
{
    receivedVersion.clear();
    auto request = std::make_unique<TPOSARequest>();
    std::string text;
    // Neither a record is written nor a file removed here; the copy stays in its folder whatever
    // the result.
    if (!request->LoadFromFileText(copy, text))
        return nullptr;
    receivedVersion = request->Version;
    if (receivedVersion != EngineVersion)
        request = Raise(std::move(request), text);
    return request;
}

// Hands the old request back unchanged in three cases: no transformer, a transformation that
// fails, or a raised text that does not load. A caller passing a request therefore gets one back,
// perhaps still in its old version.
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
    // The raised request was read from a string, so the name of its file has to be carried over.
    upgraded->SetFileName(request->FileName);
    // A request without an id keeps the one made when it was read; the
    // raised text carries none either.
    upgraded->SetId(request->Id);
    return upgraded;
}

void TLumoRequestFileLoader::LoadRetry(const std::vector<std::string>& paths,
                                       const std::function<void(TLoaded&)>& handle,
                                       const std::function<bool()>& stop) const
{
    const auto load = [this](const std::string& path) {
        TLoaded loaded;
        loaded.path = path;
        loaded.request = Load(path, loaded.receivedVersion, loaded.fileTime, loaded.info);
        return loaded;
    };
    // A path that gave no regular file, such as a missing one or a link, and a storage failure are
    // final at once. Other failures are worth a second try, including a source that could not be
    // removed.
    const auto again = [](const TLoaded& loaded) {
        return !loaded.request && loaded.info.regular && !loaded.info.storageFailure;
    };
    std::vector<std::string> failed;
    // The order of handle calls may differ from that of paths: of A, B and C, with B still being
    // written, handle gets A and C first and B after the wait. It receives a reference and may
    // move the request out.
    for (const std::string& path : paths) {
        // Files from here on are not loaded and do not reach handle, but those that failed earlier
        // still get their second try.
        if (stop && stop())
            break;
        TLoaded loaded = load(path);
        if (again(loaded))
            failed.push_back(path);
        else
            handle(loaded);
    }
    if (failed.empty())
        return;
    // One short wait for all files that failed, not one per file.
    wait_(RetryWaitMs);
    // The second load is final: its result goes to handle whether the request was taken or not.
    for (const std::string& path : failed) {
        TLoaded loaded = load(path);
        handle(loaded);
    }
}

TLumoRequestFileLoader::TLoaded TLumoRequestFileLoader::LoadRetry(const std::string& path) const
{
    TLoaded result;
    result.path = path;
    // With one path and no stop function handle runs exactly once, in the first or the second
    // round, so result is filled when the call returns.
    LoadRetry({path}, [&](TLoaded& loaded) { result = std::move(loaded); });
    return result;
}

std::unique_ptr<TPOSARequest> TLumoRequestFileLoader::LoadRetry(const std::string& path,
                                                                std::string& receivedVersion,
                                                                std::optional<TLumoFileTime>& fileTime) const
{
    TLoaded loaded = LoadRetry(path);
    receivedVersion = loaded.receivedVersion;
    fileTime = loaded.fileTime;
    // The explicit move is needed: a member of a local object is not moved by itself on return,
    // and a unique_ptr cannot be copied.
    return std::move(loaded.request);
}

// The machine's intake: the read tick, the lock shared by Lumo instances,
// collecting request files or the requests received over TCP/IP, the batch,
// the one-shot mode and the starter-service check.
#include <filesystem>
#include <iostream>

#include "engine/LumoMachine.h"
#include "framework/LumoServiceState.h"
#include "library/POSAGlProcs.h"
#include "platform/Guid.h"
#include "platform/SpecialFolders.h"
#include "platform/XmlDom.h"
#include "posa/POSARequest.h"

namespace fs = std::filesystem;

namespace {

// Matched against an extension already in lower case, so it must stay lower case and keep its dot;
// stored TCP/IP requests get it as well.
constexpr const char* RequestExtension = ".arq";
constexpr const char* StarterServiceName = "LumoStarterSvc";
// A service of that name was the starter on some installations.
constexpr const char* OldStarterServiceName = "Service1";

// Busy for the time of one collection or batch, also when it raises.
class TBusyScope {
public:
    explicit TBusyScope(TLumoMachine& machine) : machine_(machine) { machine_.SetBusy(true); }
    ~TBusyScope() { machine_.SetBusy(false); }
    // A copy would clear the flag at its own end while the first scope is still at work.
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TLumoMachine& machine_;
};

// Case does not matter and only the last extension counts: "a.ARQ" matches, "a.arq.tmp" does not.
bool HasRequestExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    // std::tolower is undefined for negative values, which bytes above 127 are where char is
    // signed, hence the cast to unsigned char first.
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == RequestExtension;
}

void RemoveQuietly(const std::string& path)
{
    // With the error code a file that is missing or cannot be deleted raises nothing; the result
    // is ignored on purpose.
    std::error_code ec;
    fs::remove(path, ec);
}

void Report(const std::string& what, const std::string& detail)
{
    std::cerr << "lumo: " << what << ": " << detail << '\n';
}

}  // namespace

TLumoRequestFileLoader TLumoMachine::RequestFileLoader() const
{
    TLumoRequestFileLoader loader(cfg_->machine().dirTmp(), transformer_.get());
    // Without a wait set on the machine the loader keeps its own.
    if (retryWait_)
        loader.SetWait(retryWait_);
    return loader;
}

std::unique_ptr<TPOSARequest> TLumoMachine::LoadRequestFile(const std::string& path, std::string& receivedVersion,
                                                            std::optional<std::int64_t>& fileTime)
{
    return RequestFileLoader().Load(path, receivedVersion, fileTime);
}

std::unique_ptr<TPOSARequest> TLumoMachine::LoadRequestFileRetry(const std::string& path,
                                                                 std::string& receivedVersion,
                                                                 std::optional<std::int64_t>& fileTime)
{
    return RequestFileLoader().LoadRetry(path, receivedVersion, fileTime);
}

std::string TLumoMachine::LockFileName() const
{
    return TLumoLockFile::LockFileName(cfg_->machine().dirTmp());
}

bool TLumoMachine::EnsureLockFile(std::string& error)
{
    return TLumoLockFile(cfg_->machine().dirTmp()).EnsureLockFile(error);
}

bool TLumoMachine::AcquireLock(std::string& error)
{
    // Held in a member so that the lock outlasts this call, until ReleaseLock; a failed attempt
    // drops the object again.
    lock_ = std::make_unique<TLumoLockFile>(cfg_->machine().dirTmp());
    if (lock_->AcquireLock(error))
        return true;
    lock_.reset();
    return false;
}

void TLumoMachine::ReleaseLock()
{
    lock_.reset();
}

// Returns how many requests were collected, not how many were answered; 0 also when the machine is
// busy or the lock is not obtained.
int TLumoMachine::ReadTick()
{
    if (busy_)
        return 0;
    std::string error;
    if (!AcquireLock(error)) {
        // A lock refused without a text ends the tick silently; only a failure that gives a reason
        // is reported.
        if (!error.empty())
            Report("lock", error);
        return 0;
    }
    int count = 0;
    // Nothing may leave this block as an exception: ReleaseLock below would be skipped and the
    // lock kept after the tick.
    try {
        count = Collect();
        ProcessAll();
    } catch (const std::exception& e) {
        Report("batch", e.what());
    } catch (...) {
        Report("batch", "unknown failure");
    }
    ReleaseLock();
    return count;
}

int TLumoMachine::Collect()
{
    TBusyScope busy(*this);
    workQueue_->Clear();
    if (cfg_->machine().communicationMode() == LumoCommMode::TCPIP) {
        // Taking index 0 each time carries the order of arrival over to the work queue, which Sort
        // keeps for requests that compare equal. The input folder is not read in this mode.
        while (!tcpQueue_->IsEmpty())
            workQueue_->Add(tcpQueue_->Extract(0));
        return workQueue_->Count();
    }
    const std::string dirIn = platform::IncludeTrailingPathDelimiter(cfg_->machine().dirIn());
    std::error_code ec;
    // The names are gathered before any file is loaded, because loading takes files out of this
    // folder and a directory iterator need not show such changes consistently.
    std::vector<std::string> files;
    // The error code forms end the loop instead of raising; the files found up to then are still
    // loaded.
    for (fs::directory_iterator it(dirIn, ec), end; !ec && it != end; it.increment(ec)) {
        // Kept apart from ec, so an entry whose type cannot be read is skipped without ending the
        // scan.
        std::error_code typeError;
        if (HasRequestExtension(it->path()) && it->is_regular_file(typeError))
            files.push_back(dirIn + it->path().filename().string());
    }
    if (ec)
        Report(dirIn, ec.message());
    const TLumoRequestFileLoader loader = RequestFileLoader();
    for (const std::string& path : files) {
        // One file never stops the others: the loader raises nothing and
        // leaves a file it cannot read for a later tick.
        std::string version;
        std::optional<std::int64_t> fileTime;
        // The empty socket mark is what tells a request that came as a file from one received over
        // TCP/IP.
        if (auto request = loader.LoadRetry(path, version, fileTime))
            workQueue_->Add(std::move(request), version, std::string(), fileTime, path);
    }
    return workQueue_->Count();
}

void TLumoMachine::ProcessAll()
{
    TBusyScope busy(*this);
    // Sorted descending but run from the end, so the oldest goes first: times 10, 20 and 30 of one
    // author lie as 30, 20, 10 and index 2, the 10, is processed first. Deleting from the end also
    // leaves the lower indexes valid.
    workQueue_->Sort(false);
    for (int i = workQueue_->Count() - 1; i >= 0; --i) {
        TLumoPOSARequestContainerItem* item = workQueue_->Items(i);
        try {
            ProcessRequest(*item);
        } catch (const std::exception& e) {
            // Its answer and archive copies are as far as they got; the
            // other requests of the batch were already taken from the input
            // folder and would be lost if the batch stopped here.
            Report(item->fileName(), e.what());
        } catch (...) {
            Report(item->fileName(), "unknown failure");
        }
        workQueue_->Delete(i);
    }
}

// Only loads and queues the file, after emptying the queue; it is carried out when ProcessAll
// runs. Returns 1, or 0 when the file could not be loaded.
int TLumoMachine::ProcessFile(const std::string& path)
{
    TBusyScope busy(*this);
    workQueue_->Clear();
    std::string version;
    std::optional<std::int64_t> fileTime;
    if (auto request = LoadRequestFileRetry(path, version, fileTime))
        workQueue_->Add(std::move(request), version, std::string(), fileTime, path);
    return workQueue_->Count();
}

bool TLumoMachine::StartServer(std::string& error)
{
    // Handler and sender are both installed before Start, so the first document to arrive finds
    // them in place.
    server_->SetOnDocument([this](const std::string& mark, const std::string& bytes) {
        ServerClientDocument(mark, bytes);
    });
    SetClientSender([this](const std::string& mark, const std::string& bytes) { return server_->Send(mark, bytes); });
    return server_->Start(cfg_->machine().listenAddress(), cfg_->machine().port(), error);
}

void TLumoMachine::StopServer()
{
    server_->Stop();
}

// Nothing is carried out here: the document is parsed, stored, copied under its request name,
// loaded and queued for the next Collect. One that fails at any of these steps is not queued.
void TLumoMachine::ServerClientDocument(const std::string& mark, const std::string& bytes)
{
    const std::string dirTmp = platform::IncludeTrailingPathDelimiter(cfg_->machine().dirTmp());
    const std::string stored = dirTmp + platform::NewGuidText() + ".tmp";
    try {
        platform::XmlDocument document;
        if (document.loadFromBytes(JoinPosaLines(bytes)) && document.saveToFile(stored)) {
            // The probe serves only to read the author name for the file name; the queued request
            // is loaded afresh from the copy, which also yields its version and file time.
            TPOSARequest probe;
            if (probe.LoadFromFile(stored)) {
                // The name comes from the network: it must never choose a path.
                const std::string arq = dirTmp +
                                        LumoStoredRequestName(probe.AuthorMessage ? probe.AuthorMessage->AuthorName
                                                                                  : std::string()) +
                                        "_" + platform::NewGuidText() + RequestExtension;
                if (SafeCopyFile(stored, arq)) {
                    std::string version;
                    std::optional<std::int64_t> fileTime;
                    // Once queued, the copy must stay on disk, since the item names it as its
                    // source file; it is removed here only when loading fails.
                    if (auto request = LoadRequestFile(arq, version, fileTime))
                        tcpQueue_->Add(std::move(request), version, mark, fileTime, arq);
                    else
                        RemoveQuietly(arq);
                }
            }
        }
    } catch (const std::exception& e) {
        Report("TCP/IP request", e.what());
    } catch (...) {
    }
    // Reached after a failure too, as both handlers above swallow the exception.
    RemoveQuietly(stored);
}

bool TLumoMachine::StarterServiceRunning() const
{
    if (GetServiceState(std::string(), StarterServiceName) == ServiceStateRunning)
        return true;
    // The old name is asked for only when the configuration allows it, so with the setting off a
    // running "Service1" does not count as the starter.
    return cfg_->machine().allowService1LumoStarterCheck() &&
           GetServiceState(std::string(), OldStarterServiceName) == ServiceStateRunning;
}

#pragma once
// The request engine: owns the configuration, the convertor and the version
// chain, and takes one queued request at a time from validation through the
// device to the coded answer, its delivery and its archive copies. Every
// request that could be read is answered; a failure inside one request never
// stops the engine.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <optional>
#include <string>
#include <vector>

#include "engine/LumoConvertor.h"
#include "engine/LumoKeptAnswers.h"
#include "engine/LumoLockFile.h"
#include "engine/LumoPOSARequestContainerItem.h"
#include "engine/LumoPOSARequestsContainer.h"
#include "engine/LumoRequestFileLoader.h"
#include "engine/LumoTCPIPServer.h"
#include "engine/LumoTakenRequests.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"
#include "platform/DateTime.h"

class TPOSAPackTransformer;
class TPOSARequest;
class TPOSAResponse;
class TPOSSRequest;
class TPOSSResponse;

class TLumoMachine {
public:
    using TRequestEvent = std::function<void(TLumoMachine&, const TPOSARequest&)>;
    // Sends an answer's bytes to the client connection of a mark; false when
    // the client is gone. The TCP/IP intake installs it.
    using TClientSender = std::function<bool(const std::string& socketMark, const std::string& bytes)>;

    // Reads the program version and loads the configuration; nothing, with
    // the reason, when the configuration cannot be loaded.
    static std::unique_ptr<TLumoMachine> Create(const std::string& cfgPath, const std::string& dirIn,
                                                const std::string& dirOut, const std::string& dirTmp,
                                                const std::string& dirArchive, std::string& error);
    ~TLumoMachine();
    TLumoMachine(const TLumoMachine&) = delete;
    TLumoMachine& operator=(const TLumoMachine&) = delete;

    TLumoCfg& cfg() { return *cfg_; }
    const std::string& cfgPath() const { return cfgPath_; }
    const TVersionCtrl& programVersion() const { return programVersion_; }
    TPOSAPackTransformer& transformer() { return *transformer_; }
    TLumoConvertor& convertor() { return *convertor_; }
    bool busy() const { return busy_; }
    void SetBusy(bool value) { busy_ = value; }
    // The program is ending: no new request is taken, a running batch stops
    // after the request in hand, and the queued TCP/IP requests are dropped
    // (their clients lose the connection and send them again). Requests
    // from files it had not yet answered are taken again at the next start.
    void RequestStop();
    bool StopRequested() const { return stopRequested_; }

    void SetOnProcessing(TRequestEvent handler) { onProcessing_ = std::move(handler); }
    void SetOnProcessed(TRequestEvent handler) { onProcessed_ = std::move(handler); }
    // Right after the answer was delivered, before the archive copies.
    void SetOnAnswered(TRequestEvent handler) { onAnswered_ = std::move(handler); }
    void SetClientSender(TClientSender sender) { clientSender_ = std::move(sender); }
    // True while the client connection of a mark is still there; without
    // it every client counts as there. The TCP/IP intake installs it.
    using TClientCheck = std::function<bool(const std::string& socketMark)>;
    void SetClientCheck(TClientCheck check) { clientConnected_ = std::move(check); }
    // Called when a request received over TCP/IP joined the queue: the main
    // window runs a read tick at once instead of waiting for its timer.
    void SetOnRequestQueued(std::function<void()> handler) { onRequestQueued_ = std::move(handler); }
    // Called once with a text for the operator when something keeps Lumo
    // from doing its work in full (archive copies that cannot be written,
    // requests that cannot be stored); it is on stderr already. The main
    // window shows it in the tray.
    void SetOnTrouble(std::function<void(const std::string& text)> handler) { onTrouble_ = std::move(handler); }
    // Called when a file of the input folder is refused for good (moved to
    // the rejected folder, or skipped as no regular file): its path and the
    // reason, for the shop's desktop. The error output has it already.
    using TFileRejectedEvent = std::function<void(const std::string& path, const std::string& reason)>;
    void SetOnFileRejected(TFileRejectedEvent handler) { onFileRejected_ = std::move(handler); }
    // True while a request of that client is queued or being answered.
    bool HasRequestOf(const std::string& socketMark) const;
    // How many requests of that client are queued or being answered.
    int RequestsOf(const std::string& socketMark) const;
    // One batch takes at most this many requests of one TCP/IP client; the
    // others' requests come first in the next.
    static constexpr int TcpRequestsPerClientAndBatch = 4;
    // Files and folders an answer must never overwrite, beyond the base,
    // input, temporary and archive folders and the ".cfg" (the ".ini").
    void AddProtectedPath(const std::string& path) { protectedPaths_.push_back(path); }

    // The road of one request; never raises.
    void ProcessRequest(TLumoPOSARequestContainerItem& item);
    // Adds the messages of failed checks to the linked response.
    bool ValidateRequest(TPOSARequest& request, TPOSAResponse& response);
    // False when the answer could not be written at all (a full disk): the
    // request then stays for a later tick and nothing that looks like an
    // answer is left.
    bool SendResponse(TLumoPOSARequestContainerItem& item, TPOSAResponse& response);
    // Where a file-mode answer goes: the named file when that is safe, else
    // the output folder under its file name; empty when no name is left.
    std::string ResolveResponsePath(const std::string& responseFileName) const;
    // The answer as windows-1250 text. When a field holds a text that cannot
    // be written, the payload is dropped and the answer carries -1000 naming
    // the field (counted in UnwritableAnswers); never an empty text.
    std::string ResponseText(TPOSAResponse& response);
    // Answers whose result could not be written, since the machine started.
    int UnwritableAnswers() const { return unwritableAnswers_; }
    bool ArchiveApplies(const TPOSARequest* request) const;
    void ArchiveDeviceExchange(const std::string& folder, const std::string& sourceFileName,
                               const TPOSARequest& request, const TPOSSRequest* deviceRequest,
                               const TPOSSResponse* deviceResponse, platform::TDateTime start,
                               const std::string& requestGuid);
    // Copies the request and its answer into the archive folder; a copy
    // that cannot be written is reported once (until copies go in again).
    void ArchiveRequestAndResponse(const std::string& folder, const std::string& sourceFileName,
                                   const TPOSARequest& request, const TPOSAResponse& response,
                                   platform::TDateTime start, const std::string& requestGuid);
    void DeleteTempFiles(const TPOSARequest& request, const TPOSAResponse& response);

    // --- intake: the input folder, TCP/IP clients, the batch ---
    // The read tick: under the lock shared with other Lumo instances,
    // collect and run one batch; gives the number of requests collected.
    int ReadTick();
    int Collect();
    void ProcessAll();
    // The one-shot mode: queues the file (taking no lock); gives 0 or 1.
    // A file that cannot be removed is answered all the same (said once).
    // Without `outcome` a file that is not taken is reported on the error
    // output; with it, `outcome` tells why and the caller reports.
    int ProcessFile(const std::string& path, TLumoRequestFileInfo* outcome = nullptr);
    std::unique_ptr<TPOSARequest> LoadRequestFile(const std::string& path, std::string& receivedVersion,
                                                  std::optional<std::int64_t>& fileTime);
    std::unique_ptr<TPOSARequest> LoadRequestFileRetry(const std::string& path, std::string& receivedVersion,
                                                       std::optional<std::int64_t>& fileTime);
    // False when another instance holds the lock; error set only when the
    // lock file cannot be created or opened.
    bool AcquireLock(std::string& error);
    void ReleaseLock();
    bool EnsureLockFile(std::string& error);
    std::string LockFileName() const;
    bool StartServer(std::string& error);
    // Takes no new TCP/IP request and drops the queued ones; the request in
    // hand is answered on its connection before the server closes.
    void StopServer();
    // A whole document received from a client: stored, read and queued for
    // the next tick, or dropped when it is no request. A request that
    // cannot be stored (a full disk) is answered at once on its connection
    // with -1000 saying why.
    void ServerClientDocument(const std::string& socketMark, const std::string& bytes);
    bool StarterServiceRunning() const;
    TLumoPOSARequestsContainer& workQueue() { return *workQueue_; }
    TLumoPOSARequestsContainer& tcpQueue() { return *tcpQueue_; }
    TLumoTCPIPServer& server() { return *server_; }
    // Replaces the wait before a request file is read a second time.
    void SetRetryWait(TLumoRequestFileLoader::Wait wait) { retryWait_ = std::move(wait); }
    // Requests left in the journal by a run that ended (or given up because
    // their answer could not be written) join the work queue again; gives
    // how many. A request answered before the run ended gets its archive
    // copies. At the first call and then once a minute, what killed runs
    // left in the temporary folder (partial files, working copies without a
    // record) goes. Collect does this under the lock.
    int AdoptLeftRequests();
    // Files in the temporary folder younger than this are never taken for
    // leftovers: they may be a running program's write in progress.
    static constexpr int LeftoverAgeSeconds = 60;
    // Working copies and device exchange files ("<GUID>.tmp") that no record
    // names: older than the longest a device's program may take over one
    // (VeriFi: 2 minutes), also when a dialog runs it while requests go.
    static constexpr int LeftoverCopyAgeSeconds = 600;
    // Where request files that can never be read are kept for the operator:
    // "Rejected" beside the input folder.
    std::string DirRejected() const;
    // A file that cannot be read is rejected once its size and time stayed
    // the same over this many ticks and at least this long.
    void SetRejectRule(int ticks, int minimumMs)
    {
        rejectTicks_ = ticks;
        rejectMinimumMs_ = minimumMs;
    }

private:
    TLumoMachine(const std::string& cfgPath, const TVersionCtrl& version, const std::string& dirIn,
                 const std::string& dirOut, const std::string& dirTmp, const std::string& dirArchive);

    // A request's answer on its way: where it came from and what it still needs.
    enum class TAnswerSource {
        Run,             // carried out now (or failed before its device)
        Held,            // known from an earlier tick that could not write it
        Kept,            // the answer kept from an earlier send of the request
        UnknownOutcome,  // a run that ended had it on the device
        OtherRequest,    // its id belongs to another request of its caller
    };
    struct TAnswerInHand {
        std::unique_ptr<TPOSAResponse> response;
        platform::TDateTime start = 0;
        std::string requestGuid;
        TAnswerSource source = TAnswerSource::Run;
        // Answered from what an earlier send kept: archived as its resend.
        bool resend = false;
        // Its device had it: the result is kept for resends.
        bool reachedDevice = false;
    };
    // The three steps of one request: what answers it, delivery, and the
    // journal, the kept answers, the archive and the working files after it.
    TAnswerInHand Resolve(TLumoPOSARequestContainerItem& item);
    void ResolveFromKept(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand);
    bool Deliver(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand);
    void Settle(TLumoPOSARequestContainerItem& item, TAnswerInHand hand, bool delivered);
    // Marks it answered, writes its archive copies and removes its working
    // files (keeping its record while its kept entry waits for room).
    void SettleAnswered(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand);
    void RunRequest(TPOSARequest& request, TPOSAResponse& response, const std::string& sourceFileName,
                    platform::TDateTime start, const std::string& requestGuid, bool& reachedDevice);
    void ExecuteOnDevice(TPOSARequest& request, TPOSAResponse& response, TLumoHwInstance& instance,
                         TPOSSRequest& deviceRequest, const std::string& sourceFileName, platform::TDateTime start,
                         const std::string& requestGuid, bool& reachedDevice);
    bool IsQuick(const TPOSARequest& request) const;
    void NoteUnreadable(const std::string& path, const TLumoRequestFileInfo& info);
    bool Reject(const std::string& path, const std::string& reason);
    void ReportSkipped(const std::string& path, const std::string& what);
    TLumoPOSARequestContainerItem* AddTaken(std::unique_ptr<TPOSARequest> request, const std::string& version,
                                            std::optional<std::int64_t> fileTime, const std::string& path,
                                            const TLumoRequestFileInfo& info);
    void Stamp(double& stamp) const;
    // The answer's text as delivered: lowered to the version the request
    // came in, lines ended by CR LF.
    std::string AnswerText(TPOSAResponse& response, const std::string& receivedVersion,
                           const std::string& requestVersion);
    // Answers a TCP/IP request that could not be stored with -1000.
    void AnswerUnstored(const std::string& socketMark, const std::string& bytes, const std::string& failure);
    // Answers a TCP/IP document that cannot be read (a character reference
    // that is no XML character) with -1013 when a request can be made out
    // of it; the log names the client either way.
    void AnswerUnreadable(const std::string& socketMark, const std::string& bytes, const std::string& reason);
    // Answers a request on its connection with the code and detail, taking
    // it no further; the log names the request, its client and why.
    void AnswerUntaken(const std::string& socketMark, const std::string& text, TPOSAResultCode code,
                       const std::string& detail, const std::string& why);
    // Archive copies of a request answered by a run that ended before them.
    void FinishAnswered(const TLumoTakenRequest& record);
    // A TCP/IP request left by a run that ended: its client is gone with
    // that run. Dropped when it never reached the device, else its id is
    // kept as of unknown outcome for a resend.
    void DropLeftTcpRequest(const TLumoTakenRequest& record, const TPOSARequest* request);
    // A queued TCP/IP request that is not executed (Lumo stops, its client
    // is gone): logged with its id and client, its copy and record go.
    void DropTcpRequest(TLumoPOSARequestContainerItem& item, const std::string& why);
    void DropQueuedTcpRequests(TLumoPOSARequestsContainer& queue, const std::string& why);
    void RunBatch();
    // The server stops once the batch that was running when it was asked to is done.
    void FinishPendingServerStop();
    // The answers kept for resends, made at their first use.
    TLumoKeptAnswers& KeptAnswers();
    // Keeps what a request's sends get from now on; false while only memory
    // holds it (a full disk), said once.
    bool Keep(const TLumoKeptAnswer& kept);
    // A request that a run which ended had on its device: its resends get
    // -1008 (unless its answer was kept). False while only memory holds that.
    bool KeepLeftOutcome(const TPOSARequest& request);
    // A request that a run which ended answered after its device had it,
    // its record still there: its answer copy is kept for resends unless
    // something is kept already. False while only memory holds it (the
    // record then stays until it is on disk).
    bool KeepLeftAnswer(const TLumoTakenRequest& record);
    // The records and copies of answered requests whose kept entry only
    // memory holds go once it is on disk.
    void SettleAwaitingKept();
    // "TCP/IP request <id> of client <address>", for the log.
    static std::string TcpRequestText(const std::string& requestId, const TLumoTakenRequest* record,
                                      const std::string& socketMark);
    void RemoveLeftovers();
    // The answer writer's temporary files in folder, and those of the
    // replacement of the files named (of any file, with anyPart), left by
    // a run that ended.
    void RemoveForeignLeftovers(const std::string& folder, const std::vector<std::string>& fileNames,
                                bool anyPart = false);
    // Says the text once on stderr and to onTrouble_ until Cleared(key).
    void ReportTrouble(const std::string& key, const std::string& text);
    void ClearTrouble(const std::string& key) { troubles_.erase(key); }
    bool IsProtected(const std::string& path) const;
    // The output folder + the file-name part; empty when none is left.
    std::string OutputPath(const std::string& responseFileName) const;

    std::unique_ptr<TPOSAPackTransformer> transformer_;
    std::unique_ptr<TLumoConvertor> convertor_;
    std::string cfgPath_;
    std::unique_ptr<TLumoCfg> cfg_;
    bool busy_ = false;
    bool stopRequested_ = false;
    int unwritableAnswers_ = 0;
    TRequestEvent onProcessed_;
    TRequestEvent onProcessing_;
    TRequestEvent onAnswered_;
    TClientSender clientSender_;
    TClientCheck clientConnected_;
    // The TCP/IP intake takes nothing new (stopped, or the program ends).
    bool tcpIntakeStopped_ = false;
    bool serverStopPending_ = false;
    // Known answers that could not be written (a full disk), by working
    // copy: delivered as they are once there is room.
    std::map<std::string, TAnswerInHand> heldAnswers_;
    std::unique_ptr<TLumoKeptAnswers> keptAnswers_;
    // Answered requests whose kept entry waits for room: their journal
    // record stays until then, so that a restart never carries them out.
    struct TAwaitingKept {
        std::string copy;
        std::string answerCopy;
        std::string authorId;
        std::string requestId;
    };
    std::vector<TAwaitingKept> awaitingKept_;
    std::function<void()> onRequestQueued_;
    std::function<void(const std::string&)> onTrouble_;
    std::map<std::string, std::string> troubles_;  // reported, by kind
    std::optional<std::int64_t> leftoversCheckedMs_;
    TFileRejectedEvent onFileRejected_;
    TVersionCtrl programVersion_;
    std::vector<std::string> protectedPaths_;
    // Lumo's own files and folders with their links resolved; resolved
    // again only when the configuration names other ones.
    struct TProtectedPlaces {
        std::vector<std::string> named;  // what they were resolved from
        std::vector<std::filesystem::path> files, folders;
    };
    mutable std::optional<TProtectedPlaces> protectedPlaces_;
    // Folders an answer was written to in this run (besides the output
    // folder): the sweep looks there for the answer writer's leftovers.
    std::set<std::string> answerFolders_;

    TLumoRequestFileLoader RequestFileLoader() const;
    // After a batch was taken: the temporary folder flushed once, then the
    // sources removed; a request whose source stays is given up.
    void RemoveTakenSources(const TLumoRequestFileLoader& loader,
                            const std::vector<std::pair<std::string, std::string>>& pending);
    // Gives up requests taken in this batch (source, working copy): their
    // records and copies go, they leave the work queue, the sources stay.
    void GiveUpTaken(const std::vector<std::pair<std::string, std::string>>& taken);

    // Freed before everything above: clients first, then the queues.
    std::unique_ptr<TLumoPOSARequestsContainer> tcpQueue_ = std::make_unique<TLumoPOSARequestsContainer>();
    std::unique_ptr<TLumoPOSARequestsContainer> workQueue_ = std::make_unique<TLumoPOSARequestsContainer>();
    std::unique_ptr<TLumoTCPIPServer> server_ = std::make_unique<TLumoTCPIPServer>();
    std::unique_ptr<TLumoLockFile> lock_;
    TLumoRequestFileLoader::Wait retryWait_;

    // Input files that could not be read, by path, while they keep failing.
    struct TUnreadable {
        std::int64_t size = -1;
        std::int64_t modified = 0;
        int ticks = 0;
        std::int64_t sinceMs = 0;
    };
    std::map<std::string, TUnreadable> unreadable_;
    std::set<std::string> skipped_;  // links and other non-files, reported once
    // Working copies of requests whose answer could not be written: taken
    // again on the next tick even when their records could not be updated.
    std::set<std::string> released_;
    int rejectTicks_ = 3;
    int rejectMinimumMs_ = 5000;
};

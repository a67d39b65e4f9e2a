#pragma once
// The engine's intake: the read tick under the lock shared by Lumo
// instances, request files collected from the input folder, the documents
// of TCP/IP clients stored and queued, the requests a run that ended left,
// files that are never requests set aside, the one-shot mode. It hands the
// requests it took to the machine one at a time.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/LumoLockFile.h"
#include "engine/LumoPOSARequestContainerItem.h"
#include "engine/LumoPOSARequestsContainer.h"
#include "engine/LumoRequestFileLoader.h"
#include "engine/LumoTCPIPServer.h"
#include "engine/LumoTakenRequests.h"
#include "posa/vocab/POSAGlTypes.h"

class TLumoMachine;
class TPOSARequest;

class TLumoIntake {
public:
    explicit TLumoIntake(TLumoMachine& machine);
    ~TLumoIntake();
    TLumoIntake(const TLumoIntake&) = delete;
    TLumoIntake& operator=(const TLumoIntake&) = delete;

    TLumoMachine& machine() { return machine_; }
    // A batch is under way: a request is collected or carried out, or more
    // of the batch are still to come.
    bool busy() const { return busy_ || batchOpen_; }
    // A request is collected or carried out (its device waits let events
    // in, the shop's clicks and keys not); false in the gaps between the
    // requests of a batch, where the window takes what waited.
    bool RequestRuns() const { return busy_; }
    void SetBusy(bool value) { busy_ = value; }
    // The program is ending: no new request is taken, a running batch stops
    // after the request in hand, and the queued TCP/IP requests are dropped
    // (their clients lose the connection and send them again). Requests
    // from files it had not yet answered are taken again at the next start.
    void RequestStop();
    bool StopRequested() const { return stopRequested_; }

    // Where it is set (the main window, with event pumping on), a batch
    // returns to the event loop after each request: what the shop asked for
    // meanwhile (clicks, keys, a dialog) goes before the next request
    // begins. It is called then, and the next ReadTick goes on with the
    // batch; a dialog opened in that gap runs the rest of the batch from its
    // own event loop, as it runs requests that come while it is open.
    void SetOnNextRequest(std::function<void()> handler) { onNextRequest_ = std::move(handler); }
    // Called when a request received over TCP/IP joined the queue: the main
    // window runs a read tick at once instead of waiting for its timer.
    void SetOnRequestQueued(std::function<void()> handler) { onRequestQueued_ = std::move(handler); }
    // Called when a file of the input folder is refused for good (moved to
    // the rejected folder, or skipped as no regular file): its path and the
    // reason, for the shop's desktop. The error output has it already.
    using TFileRejectedEvent = std::function<void(const std::string& path, const std::string& reason)>;
    void SetOnFileRejected(TFileRejectedEvent handler) { onFileRejected_ = std::move(handler); }
    // True while the client connection of a mark is still there; without
    // it every client counts as there. StartServer installs it.
    using TClientCheck = std::function<bool(const std::string& socketMark)>;
    void SetClientCheck(TClientCheck check) { clientConnected_ = std::move(check); }
    // True while a request of that client is queued or being answered, or
    // an answer made at intake waits for its turn on its connection.
    bool HasRequestOf(const std::string& socketMark) const;
    // How many requests of that client are queued or being answered, and
    // answers made at intake wait for their turn.
    int RequestsOf(const std::string& socketMark) const;
    // One batch takes at most this many requests of one TCP/IP client; the
    // others' requests come first in the next.
    static constexpr int TcpRequestsPerClientAndBatch = 4;

    // The read tick: under the lock shared with other Lumo instances,
    // collect and run one batch; gives the number of requests collected.
    // It looks first, writing nothing, whether there is anything to do: an
    // idle till makes no lock file, on its disk or on a share. Where the
    // batch returns to the event loop between its requests, a tick while it
    // is under way carries out its next request (and gives 0).
    int ReadTick();
    int Collect();
    void ProcessAll();
    // The one-shot mode: queues the file (taking no lock); gives 0 or 1.
    // A file that cannot be removed is answered all the same (said once).
    // Without `outcome` a file that is not taken is reported on the error
    // output; with it, `outcome` tells why and the caller reports.
    int ProcessFile(const std::string& path, TLumoRequestFileInfo* outcome = nullptr);
    // False when another instance holds the lock; error set only when the
    // lock file cannot be created or opened. A turn file that a gone holder
    // left and that cannot be removed is said once a run (for each text).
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
    // A client's document grew past what a document may be: never carried
    // out, it is answered -1013 under the request id its start holds (when
    // it holds one that asks for an answer), after the answers of the
    // requests its connection brought before it; the connection ends after
    // that answer, and one line says it all.
    void ServerClientTooLarge(const std::string& socketMark, const std::string& start, std::size_t received);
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
    // record) goes. Collect does this under the lock; an idle tick takes the
    // lock for that only when it finds such leftovers in the folder.
    int AdoptLeftRequests();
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
    TLumoRequestFileLoader RequestFileLoader() const;
    void NoteUnreadable(const std::string& path, const TLumoRequestFileInfo& info);
    bool Reject(const std::string& path, const std::string& reason);
    void ReportSkipped(const std::string& path, const std::string& what);
    TLumoPOSARequestContainerItem* AddTaken(std::unique_ptr<TPOSARequest> request, const std::string& version,
                                            std::optional<std::int64_t> fileTime, const std::string& path,
                                            const TLumoRequestFileInfo& info);
    // Stores and queues a document read from a client; why it could not
    // be stored (empty when it was, or when it is no request).
    std::string QueueDocument(const std::string& socketMark, const std::string& client, const std::string& stored);
    // Answers a TCP/IP request that could not be stored with -1000.
    void AnswerUnstored(const std::string& socketMark, const std::string& bytes, const std::string& failure);
    // Answers a TCP/IP document that cannot be read (a raw control byte, a
    // character reference that is no XML character, a comment, text or
    // attribute value longer than the XML library reads) with -1013 when a
    // request can be made out of it; the log names the client either way.
    void AnswerUnreadable(const std::string& socketMark, const std::string& bytes, const std::string& reason);
    // Answers a request on its connection with the code and detail, taking
    // it no further, in its turn (see SendInTurn); the log names the
    // request, its client and why, and what `note` adds about the request
    // read.
    using TRequestNote = std::function<std::string(const TPOSARequest& request)>;
    void AnswerUntaken(const std::string& socketMark, const std::string& text, TPOSAResultCode code,
                       const std::string& detail, const std::string& why, const TRequestNote& note = {});
    // Archive copies of a request answered by a run that ended before them.
    void FinishAnswered(const TLumoTakenRequest& record);
    // A TCP/IP request left by a run that ended: its client is gone with
    // that run. Dropped when it never reached the device, else its id is
    // kept as of unknown outcome for a resend.
    void DropLeftTcpRequest(const TLumoTakenRequest& record, const TPOSARequest* request);
    // A queued TCP/IP request that is not executed (Lumo stops, its client
    // is gone): logged with its id and client, its copy and record go.
    // Nothing more is answered on its connection after it.
    void DropTcpRequest(TLumoPOSARequestContainerItem& item, const std::string& why);
    // An answer made at intake (a document that cannot be read or stored,
    // or one too large) goes on its connection only after the answers of
    // the requests the connection brought before it: a client pairs the
    // answers with its requests in the order it sent them. It goes now
    // when none of them is still queued or being answered, else it waits;
    // when one of them was dropped unanswered it never goes (the client
    // sends them again).
    void SendInTurn(const std::string& socketMark, const std::string& bytes, const std::string& who,
                    const std::string& requestId);
    // Sends the waiting answers whose turn has come and gives up those
    // behind a request dropped unanswered.
    void SendAnswersInTurn();
    // True while a request of the client taken at or before `sequence` is
    // queued or being answered.
    bool EarlierRequestPending(const std::string& socketMark, std::uint64_t sequence) const;
    // True when a request of the client taken at or before `sequence` was
    // dropped unanswered.
    bool EarlierRequestDropped(const std::string& socketMark, std::uint64_t sequence) const;
    void DropQueuedTcpRequests(TLumoPOSARequestsContainer& queue, const std::string& why);
    // Why a queued TCP/IP request is not carried out (the intake stopped,
    // its client is gone); empty when it may be.
    std::string TcpDropReason(const TLumoPOSARequestContainerItem& item) const;
    // Carries out the batch's requests in order, each once; with `oneStep`
    // only the next one. True while requests of the batch are left.
    bool RunBatch(bool oneStep);
    // The batch goes on: its next request, then the gap in which the event
    // loop delivers what waited; or it ends.
    void ContinueBatch();
    // The batch is over: the server stops if it was asked to, the lock goes.
    void EndBatch();
    // What ReadTick looks at before it takes the lock: requests to take,
    // left requests to adopt, leftovers due to be swept.
    bool HasWork();
    bool HasRequestFiles();
    bool SweepHasWork();
    // True once this batch may no longer act under the lock (a Lumo
    // elsewhere may have taken it over while this one stood still); said
    // once.
    bool LockLost();
    // The batch stops: the requests it has not begun go back to where
    // whoever holds the lock takes them (file requests), or wait for this
    // Lumo's next batch (TCP/IP requests, whose clients are this Lumo's).
    void HandBackUnbegun();
    void SayStuck(const std::string& error);
    // The server stops once the batch that was running when it was asked to is done.
    void FinishPendingServerStop();
    // "TCP/IP request <id> of client <address>", for the log.
    static std::string TcpRequestText(const std::string& requestId, const TLumoTakenRequest* record,
                                      const std::string& socketMark);
    void RemoveLeftovers();
    void SweepLeftoversOnceAMinute();
    // The records of runs that ended, and those of this run's requests
    // given up (`ours`).
    std::vector<TLumoTakenRequest> LeftRecords(const std::set<std::string>& ours) const;
    // One left record: its request queued again (true), or settled.
    bool AdoptLeft(const TLumoRequestFileLoader& loader, TLumoTakenRequest& record, bool own);
    // A file request whose run ended before its source went: true when
    // what is at its source now settled it.
    bool SettledBySource(const TLumoTakenRequest& record, const TPOSARequest* request);
    bool LeftInItsSource(const TLumoTakenRequest& record);
    bool IsResendOf(const TLumoTakenRequest& record, const TPOSARequest* request) const;
    void AnswerLeftResend(const TLumoTakenRequest& record, const TPOSARequest& request);
    bool Requeue(TLumoTakenRequest& record, std::unique_ptr<TPOSARequest> request, const std::string& version,
                 bool own);
    // A request the device had when its run ended gets the answer kept for
    // it before that end (true), or its unknown outcome.
    bool AnswerKeptBeforeTheEnd(const TPOSARequest& request);
    void ForgetLeft(const std::string& copy);
    void TakeTcpRequests();
    // The request files of the input folder; links and other non-files
    // are reported (once) and left.
    std::vector<std::string> ListRequestFiles();
    void TakeRequestFiles(const std::vector<std::string>& files);
    // Queues a loaded request; for a file not taken, says why or notes it
    // for rejecting.
    TLumoPOSARequestContainerItem* TakeLoaded(TLumoRequestFileLoader::TLoaded& loaded);
    // After a batch was taken: the temporary folder flushed once, then the
    // sources removed; a request whose source stays is given up.
    void RemoveTakenSources(const TLumoRequestFileLoader& loader,
                            const std::vector<std::pair<std::string, std::string>>& pending);
    // Gives up requests taken in this batch (source, working copy): their
    // records and copies go, they leave the work queue, the sources stay.
    void GiveUpTaken(const std::vector<std::pair<std::string, std::string>>& taken);

    TLumoMachine& machine_;
    bool busy_ = false;
    bool batchOpen_ = false;  // ReadTick's batch has requests left, under its lock
    // The event loop level of the gap whose own look at the loop runs now
    // (-1: none); a tick there leaves the next request for after it.
    int gapLoopLevel_ = -1;
    std::function<void()> onNextRequest_;
    bool stopRequested_ = false;
    // The TCP/IP intake takes nothing new (stopped, or the program ends).
    bool tcpIntakeStopped_ = false;
    bool serverStopPending_ = false;
    TClientCheck clientConnected_;
    std::function<void()> onRequestQueued_;
    TFileRejectedEvent onFileRejected_;
    std::optional<std::int64_t> leftoversCheckedMs_;
    bool lockLost_ = false;  // of the lock this batch took

    // The last place given to a request received over TCP/IP.
    std::uint64_t lastTcpSequence_ = 0;
    // An answer made at intake, waiting for the answers of the requests its
    // connection brought before it (those taken at or before `after`).
    struct TAnswerInTurn {
        std::string socketMark;
        std::uint64_t after = 0;
        std::string bytes;
        std::string who;        // "klient TCP/IP <address>", for the log
        std::string requestId;
    };
    std::vector<TAnswerInTurn> answersInTurn_;  // in the order they were made
    // By client: the first of its requests dropped unanswered; nothing
    // taken after it is answered on its connection. Forgotten once the
    // client is gone.
    std::map<std::string, std::uint64_t> droppedFrom_;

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
    int rejectTicks_ = 3;
    int rejectMinimumMs_ = 5000;
};

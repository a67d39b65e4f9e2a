// The machine's intake: the read tick, the lock shared by Lumo instances,
// collecting request files or the requests received over TCP/IP, the batch,
// the one-shot mode and the starter-service check.
#include <QThread>
#include <algorithm>
#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>

#include "engine/LumoIntake.h"
#include "engine/LumoEngineTexts.h"
#include "engine/LumoMachine.h"
#include "engine/LumoKeptAnswers.h"
#include "engine/LumoTakenRequests.h"
#include "deviceedge/FileExchange.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoServiceState.h"
#include "library/POSAGlProcs.h"
#include "platform/Clock.h"
#include "platform/DateTime.h"
#include "platform/Guid.h"
#include "platform/ProcessIdentity.h"
#include "platform/SpecialFolders.h"
#include "platform/XmlDom.h"
#include "posa/POSAXml.h"
#include "posa/POSARequest.h"
#include "posa/POSAResponse.h"
#include "posa/versions/POSAPackTransformer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* RequestExtension = ".arq";
constexpr const char* StarterServiceName = "LumoStarterSvc";
// A service of that name was the starter on some installations.
constexpr const char* OldStarterServiceName = "Service1";

// Busy for the time of one collection, or of a batch's request (or of its
// whole batch where it does not return to the event loop between them),
// also when it raises. Meanwhile the shop's clicks and keys wait: one that
// opened a dialog inside a request's wait would hold the answer until the
// dialog closed.
class TBusyScope {
public:
    explicit TBusyScope(TLumoIntake& intake) : intake_(intake) { intake_.SetBusy(true); }
    ~TBusyScope() { intake_.SetBusy(false); }
    TBusyScope(const TBusyScope&) = delete;
    TBusyScope& operator=(const TBusyScope&) = delete;

private:
    TLumoIntake& intake_;
    const platform::Clock::UserInputHeld inputHeld_;
};

bool HasRequestExtension(const fs::path& path)
{
    std::string ext = path.extension().string();
    for (char& c : ext)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == RequestExtension;
}

void RemoveQuietly(const std::string& path)
{
    std::error_code ec;
    fs::remove(path, ec);
}

void Report(const std::string& what, const std::string& detail)
{
    std::cerr << "lumo: " << what << ": " << detail << '\n';
}

// Runs its function when the scope is left by an exception before Dismiss.
template <class Function>
class TOnUnwind {
public:
    explicit TOnUnwind(Function function) : function_(std::move(function)) {}
    ~TOnUnwind()
    {
        if (armed_ && std::uncaught_exceptions() > exceptions_)
            function_();
    }
    TOnUnwind(const TOnUnwind&) = delete;
    TOnUnwind& operator=(const TOnUnwind&) = delete;
    void Dismiss() { armed_ = false; }

private:
    Function function_;
    int exceptions_ = std::uncaught_exceptions();
    bool armed_ = true;
};

// The lock of this batch may have been taken over: its turn file went
// unbeaten for longer than a Lumo elsewhere waits for a holder that ended.
std::string LockLostText(const std::string& why)
{
    return "zámek už nemusí patřit tomuto Lumo" + (why.empty() ? std::string() : " (" + why + ")") +
           ": tento Lumo stál (zastavený proces, uspaný počítač, zaseklé sdílení) déle, než zámek vydrží, a jiný "
           "Lumo ho mohl převzít jako zámek Lumo, který skončil. Dávka končí před dalším požadavkem: požadavky "
           "ze souborů, které ještě nezačal, převezme Lumo, který zámek drží; požadavky klientů TCP/IP zpracuje "
           "tento Lumo, až zámek znovu získá.";
}

// Added to why a turn file left by a Lumo that ended cannot be removed.
// The key of what is said while this computer's own earlier run holds the lock.
constexpr const char* EarlierRunKey = "turn-earlier-run";
constexpr const char* StuckLockAdvice =
    "; dokud tam soubor zůstane, tento Lumo nepřevezme žádný požadavek. Odstranit ho smí jen jeho vlastník nebo "
    "správce: složce Tmp odeberte sticky bit (chmod -t), nebo dejte Lumu každého uživatele vlastní složku Tmp.";

// The entries of the input folder named as requests, as they are (a link
// not followed); ec says why the folder cannot be read.
std::vector<std::pair<std::string, fs::file_status>> RequestEntries(const std::string& dirIn, std::error_code& ec)
{
    std::vector<std::pair<std::string, fs::file_status>> entries;
    for (fs::directory_iterator it(dirIn, ec), end; !ec && it != end; it.increment(ec)) {
        if (!HasRequestExtension(it->path()))
            continue;
        std::error_code typeError;
        entries.emplace_back(dirIn + it->path().filename().string(), it->symlink_status(typeError));
    }
    return entries;
}

bool IsRequestFile(const fs::file_status& status)
{
    return !fs::is_symlink(status) && fs::is_regular_file(status);
}

// Said while requests cannot be taken for want of room; `failure` says why.
std::string StoreTroubleText(const std::string& failure)
{
    return "Požadavky nelze převzít ze vstupní složky: " + failure + "; zůstávají v ní, dokud nebude místo.";
}

}  // namespace

TLumoIntake::TLumoIntake(TLumoMachine& machine) : machine_(machine) {}

TLumoIntake::~TLumoIntake()
{
    // The machine outlives the intake: it must not reach the server any more.
    machine_.SetClientSender(nullptr);
    server_->SetOnDocument(nullptr);
}

TLumoRequestFileLoader TLumoIntake::RequestFileLoader() const
{
    TLumoRequestFileLoader loader(machine_.cfg().machine().dirTmp(), &machine_.transformer());
    if (retryWait_)
        loader.SetWait(retryWait_);
    return loader;
}

std::string TLumoIntake::LockFileName() const
{
    return TLumoLockFile::LockFileName(machine_.cfg().machine().dirTmp());
}

bool TLumoIntake::EnsureLockFile(std::string& error)
{
    return TLumoLockFile(machine_.cfg().machine().dirTmp()).EnsureLockFile(error);
}

bool TLumoIntake::AcquireLock(std::string& error)
{
    lockLost_ = false;
    lock_ = std::make_unique<TLumoLockFile>(machine_.cfg().machine().dirTmp());
    const bool taken = lock_->AcquireLock(error);
    if (!lock_->Replaced().empty())
        std::cerr << "lumo: " << lock_->Replaced() << '\n';
    if (taken) {
        machine_.ClearTrouble(EarlierRunKey);
        return true;
    }
    // This computer's own Lumo from before its restart holds it (a machine
    // started again from a snapshot, a clock behind at its start): the
    // requests wait for it, said once with when it is passed over.
    if (const platform::TShareLock::THolder& holder = lock_->BusyHolder(); holder.earlierBoot)
        machine_.ReportTrouble(EarlierRunKey, "zámek " + lock_->TurnFileName() +
                                                  devcommon::LockHolderText(devcommon::TTextLanguage::Czech, holder) +
                                                  "; do té doby na něj požadavky čekají");
    if (lock_->Stuck()) {
        SayStuck(error);
        error.clear();
    }
    lock_.reset();
    return false;
}

void TLumoIntake::SayStuck(const std::string& error)
{
    // It stays until someone with the right removes it: said once a run,
    // also on the shop's desktop, and not each tick.
    machine_.ReportTrouble("turn-stuck " + error, "zámek: " + error + StuckLockAdvice);
}

bool TLumoIntake::LockLost()
{
    if (lockLost_ || !lock_)
        return lockLost_;
    std::string why;
    if (lock_->StillHolds(why))
        return false;
    lockLost_ = true;
    Report(lock_->TurnFileName(), LockLostText(why));
    return true;
}

void TLumoIntake::ReleaseLock()
{
    lock_.reset();
}

int TLumoIntake::ReadTick()
{
    if (busy_)
        return 0;
    if (batchOpen_) {
        ContinueBatch();
        return 0;
    }
    // Nothing to do: no lock is taken, so that an idle till leaves the
    // temporary folder (a share's too) as it is.
    if (!HasWork())
        return 0;
    std::string error;
    if (!AcquireLock(error)) {
        if (!error.empty())
            Report("zámek", error);
        return 0;
    }
    int count = 0;
    batchOpen_ = true;
    try {
        count = Collect();
        workQueue_->Sort(false);
    } catch (const std::exception& e) {
        Report("dávka", e.what());
        EndBatch();
        return 0;
    } catch (...) {
        Report("dávka", "neznámá chyba");
        EndBatch();
        return 0;
    }
    ContinueBatch();
    return count;
}

void TLumoIntake::ContinueBatch()
{
    // A tick in the gap's own look at the event loop (a timer due there):
    // what the shop asked for goes first, the request after it. In a loop
    // that a dialog opened there, the batch goes on inside it.
    if (onNextRequest_ && gapLoopLevel_ >= 0 && QThread::currentThread()->loopLevel() == gapLoopLevel_) {
        onNextRequest_();
        return;
    }
    // The gaps go to the event loop where the window goes on with the batch.
    const bool returns = onNextRequest_ && platform::Clock::eventPumping();
    bool left = false;
    try {
        left = RunBatch(returns);
    } catch (const std::exception& e) {
        Report("dávka", e.what());
    } catch (...) {
        Report("dávka", "neznámá chyba");
    }
    if (!left) {
        EndBatch();
        return;
    }
    // The request is answered: before the next one begins, the event loop
    // delivers the clicks and keys held meanwhile and opens the dialogs asked
    // for. This call never touches the batch again: a dialog opened here
    // runs its rest from its own loop, else the next tick does.
    onNextRequest_();
    const int outer = gapLoopLevel_;
    gapLoopLevel_ = QThread::currentThread()->loopLevel();
    platform::Clock::pumpEvents();
    gapLoopLevel_ = outer;
}

void TLumoIntake::EndBatch()
{
    batchOpen_ = false;
    FinishPendingServerStop();
    ReleaseLock();
}

bool TLumoIntake::HasWork()
{
    const bool requests = machine_.cfg().machine().communicationMode() == LumoCommMode::TCPIP
                              ? tcpQueue_->Count() > 0
                              : HasRequestFiles();
    // The sweep last: a batch that runs anyway sweeps in full when it is due.
    return requests || machine_.HasUnsettled() ||
           !LumoTakenRequests::Orphans(machine_.cfg().machine().dirTmp()).empty() || SweepHasWork();
}

bool TLumoIntake::HasRequestFiles()
{
    std::error_code ec;
    const auto entries = RequestEntries(platform::IncludeTrailingPathDelimiter(machine_.cfg().machine().dirIn()), ec);
    // A link or other non-file said once stays untaken: nothing to do for
    // it, until it goes (coming back, it is said again).
    std::erase_if(skipped_, [&](const std::string& path) {
        return std::none_of(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == path; });
    });
    // A folder that cannot be read is said by the batch.
    return ec || std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
               return IsRequestFile(entry.second) || !skipped_.count(entry.first);
           });
}

bool TLumoIntake::SweepHasWork()
{
    // The first tick of a run sweeps what earlier runs left.
    if (!leftoversCheckedMs_)
        return true;
    const std::int64_t nowMs = platform::Clock::current().monotonicMs();
    if (nowMs - *leftoversCheckedMs_ < TLumoMachine::LeftoverAgeSeconds * 1000)
        return false;
    const TLumoLeftovers left = LumoTakenRequests::Leftovers(
        machine_.cfg().machine().dirTmp(), TLumoMachine::LeftoverAgeSeconds, LeftoverCopyAgeSeconds);
    if (!left.parts.empty() || !left.copies.empty())
        return true;
    // Nothing of a killed run in the temporary folder: the rest of a sweep
    // (kept answers past their time, temporary files of answers elsewhere)
    // comes with the next batch.
    leftoversCheckedMs_ = nowMs;
    return false;
}

std::string TLumoIntake::DirRejected() const
{
    std::string dirIn = machine_.cfg().machine().dirIn();
    while (dirIn.size() > 1 && dirIn.back() == '/')
        dirIn.pop_back();
    const fs::path parent = fs::path(dirIn).parent_path();
    return platform::IncludeTrailingPathDelimiter((parent.empty() ? fs::path(".") : parent).string()) + "Rejected/";
}

void TLumoIntake::ReportSkipped(const std::string& path, const std::string& what)
{
    if (skipped_.insert(path).second) {
        Report(path, what + ": přeskočen, Lumo bere jen obyčejné soubory");
        if (onFileRejected_)
            onFileRejected_(path, what);
    }
}

TLumoPOSARequestContainerItem* TLumoIntake::AddTaken(std::unique_ptr<TPOSARequest> request,
                                                      const std::string& version,
                                                      std::optional<std::int64_t> fileTime, const std::string& path,
                                                      const TLumoRequestFileInfo& info)
{
    TLumoPOSARequestContainerItem* item = workQueue_->Add(std::move(request), version, std::string(), fileTime, path);
    if (info.regular)
        item->SetOwner(info.owner);
    return item;
}

bool TLumoIntake::Reject(const std::string& path, const std::string& reason)
{
    const std::string folder = DirRejected();
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string name = fs::path(path).filename().string();
    std::string target = folder + name;
    for (int n = 1; fs::exists(fs::symlink_status(target, ec)); ++n)
        target = folder + name + "." + StampText17(platform::Now()) + (n > 1 ? "-" + std::to_string(n) : "");
    fs::rename(path, target, ec);
    if (ec) {
        // Another file system: a copy, then the original goes.
        std::error_code copyError;
        if (!fs::copy_file(path, target, copyError) || !fs::remove(path, copyError)) {
            Report(path, "nelze přečíst (" + reason + ") a nelze ho přesunout do " + folder + ": " + ec.message());
            if (onFileRejected_)
                onFileRejected_(path, reason);
            return false;
        }
    }
    Report(path, "nelze přečíst (" + reason + "); přesunut do " + target);
    if (onFileRejected_)
        onFileRejected_(target, reason);
    return true;
}

void TLumoIntake::NoteUnreadable(const std::string& path, const TLumoRequestFileInfo& info)
{
    const std::int64_t now = platform::Clock::current().monotonicMs();
    TUnreadable& entry = unreadable_[path];
    if (entry.size != info.size || entry.modified != info.modified) {
        // Still being written, or written anew: it may yet become a request.
        entry = TUnreadable{info.size, info.modified, 1, now};
        if (rejectTicks_ > 1 || rejectMinimumMs_ > 0)
            return;
    } else {
        ++entry.ticks;
    }
    if (entry.ticks >= rejectTicks_ && now - entry.sinceMs >= rejectMinimumMs_) {
        if (Reject(path, info.failure.empty() ? "není to požadavek POSA" : info.failure))
            unreadable_.erase(path);
    }
}

int TLumoIntake::AdoptLeftRequests()
{
    SweepLeftoversOnceAMinute();
    machine_.SettleAwaitingKept();
    // Given up by this run (their answers could not be written): taken
    // again quietly, each tick, until there is room.
    const std::set<std::string> ours = machine_.TakeReleased();
    const TLumoRequestFileLoader loader = RequestFileLoader();
    int adopted = 0;
    std::vector<TLumoTakenRequest> records = LeftRecords(ours);
    for (std::size_t i = 0; i < records.size(); ++i) {
        // A Lumo that took the lock over adopts the same records.
        if (LockLost()) {
            for (; i < records.size(); ++i)
                if (ours.count(records[i].copy))
                    machine_.NoteReleased(records[i].copy);
            break;
        }
        adopted += AdoptLeft(loader, records[i], ours.count(records[i].copy) > 0) ? 1 : 0;
    }
    return adopted;
}

void TLumoIntake::SweepLeftoversOnceAMinute()
{
    const std::int64_t nowMs = platform::Clock::current().monotonicMs();
    if (leftoversCheckedMs_ && nowMs - *leftoversCheckedMs_ < TLumoMachine::LeftoverAgeSeconds * 1000)
        return;
    leftoversCheckedMs_ = nowMs;
    RemoveLeftovers();
    machine_.KeptAnswers().Expire();
}

std::vector<TLumoTakenRequest> TLumoIntake::LeftRecords(const std::set<std::string>& ours) const
{
    std::vector<TLumoTakenRequest> records = LumoTakenRequests::Orphans(machine_.cfg().machine().dirTmp());
    for (const std::string& copy : ours) {
        const bool listed = std::any_of(records.begin(), records.end(),
                                        [&](const TLumoTakenRequest& r) { return r.copy == copy; });
        if (auto record = LumoTakenRequests::Read(copy); record && !listed)
            records.push_back(std::move(*record));
    }
    return records;
}

void TLumoIntake::ForgetLeft(const std::string& copy)
{
    LumoTakenRequests::Remove(copy);
    machine_.ForgetHeldAnswer(copy);
}

bool TLumoIntake::AdoptLeft(const TLumoRequestFileLoader& loader, TLumoTakenRequest& record, bool own)
{
    std::error_code ec;
    if (!fs::exists(record.copy, ec)) {
        ForgetLeft(record.copy);
        return false;
    }
    if (record.answered) {
        FinishAnswered(record);
        return false;
    }
    std::string version;
    auto request = loader.LoadCopy(record.copy, version);
    if (!own && !record.socketMark.empty()) {
        // Its client went with the run that ended.
        DropLeftTcpRequest(record, request.get());
        return false;
    }
    if (!own && SettledBySource(record, request.get()))
        return false;
    if (!request) {
        Reject(record.copy, "pracovní kopie po přerušeném běhu, která není požadavkem");
        ForgetLeft(record.copy);
        return false;
    }
    return Requeue(record, std::move(request), version, own);
}

bool TLumoIntake::SettledBySource(const TLumoTakenRequest& record, const TPOSARequest* request)
{
    const auto identity = LumoTakenRequests::SourceIdentity(record.source);
    if (!identity)
        return false;
    // A record written before sources had their identity in it goes by the name.
    if (!record.sourceIdentity || *identity == *record.sourceIdentity)
        return LeftInItsSource(record);
    if (IsResendOf(record, request)) {
        AnswerLeftResend(record, *request);
        return true;
    }
    // Another file under the same name, another request: it is collected
    // from there. The one taken before is answered here.
    Report(record.source, "nový požadavek pod jménem požadavku převzatého před ukončením Lumo; "
                          "každý dostane svou odpověď");
    return false;
}

bool TLumoIntake::LeftInItsSource(const TLumoTakenRequest& record)
{
    // The run ended before the request left its source. Still in the
    // input folder, it is collected from there again.
    const std::string dirIn = platform::IncludeTrailingPathDelimiter(machine_.cfg().machine().dirIn());
    if (fs::path(record.source).parent_path() == fs::path(dirIn).parent_path()) {
        RemoveQuietly(record.copy);
        LumoTakenRequests::Remove(record.copy);
        return true;
    }
    RemoveQuietly(record.source);
    return false;
}

bool TLumoIntake::IsResendOf(const TLumoTakenRequest& record, const TPOSARequest* request) const
{
    std::error_code ec;
    TPOSARequest resend;
    return request && !request->Id.empty() && fs::is_regular_file(fs::symlink_status(record.source, ec)) &&
           resend.LoadFromFile(record.source) && resend.Id == request->Id;
}

void TLumoIntake::AnswerLeftResend(const TLumoTakenRequest& record, const TPOSARequest& request)
{
    // Ledra sent it again after the crash (the same request id): one
    // request, answered once, to the file sent again. When the device had
    // it, that answer is -1008 and it does not reach the device again.
    const bool kept = record.running && AnswerKeptBeforeTheEnd(request);
    if (record.running && !machine_.KeepLeftOutcome(request, record.source, record.client))
        return;  // its record stays until that is on disk
    Report(record.source,
           "požadavek " + request.Id + " poslán znovu poté, co Lumo skončilo během jeho zpracování; " +
               (kept ? "tehdy byl na zařízení a jeho odpověď už byla uschována, proto znovu poslaný požadavek "
                       "dostane tuto odpověď a na zařízení se znovu neposílá"
                : record.running ? "tehdy byl na zařízení, proto znovu poslaný požadavek dostane odpověď "
                                   "s neznámým výsledkem a na zařízení se znovu neposílá"
                                 : "na zařízení se tehdy nedostal, proto se provede jednou, jako znovu "
                                   "poslaný požadavek"));
    RemoveQuietly(record.copy);
    LumoTakenRequests::Remove(record.copy);
}

bool TLumoIntake::Requeue(TLumoTakenRequest& record, std::unique_ptr<TPOSARequest> request,
                          const std::string& version, bool own)
{
    // A run that lost its lock gave it up before it began it.
    const bool givenUp = record.holder.pid == 0;
    record.holder = platform::CurrentProcess();
    // This run's own request is in its hands even when the record
    // cannot be written (the disk is still full). Lost in a power cut,
    // the old record says the same (a run that ended).
    if (!LumoTakenRequests::Write(record, nullptr, platform::SafeSync::File) && !own)
        return false;
    const bool kept = record.running && AnswerKeptBeforeTheEnd(*request);
    TLumoPOSARequestContainerItem* item =
        workQueue_->Add(std::move(request), version, record.socketMark, record.fileTime, record.source);
    item->SetOwner(record.owner);
    item->SetOutcomeUnknown(record.running);
    if (!own) {
        Report(record.source, kept ? "převzat znovu; při ukončení Lumo byl na zařízení a jeho odpověď už byla "
                                     "uschována, proto dostane tuto odpověď a na zařízení se znovu neposílá"
                              : record.running
                                  ? "převzat znovu; při ukončení Lumo byl na zařízení, proto dostane "
                                    "odpověď s neznámým výsledkem a na zařízení se znovu neposílá"
                              : givenUp ? "převzat znovu; Lumo, který ho převzal, ho uvolnil dřív, než ho začal zpracovávat"
                                        : "převzat znovu; Lumo skončilo dřív, než na něj odpovědělo");
    }
    return true;
}

bool TLumoIntake::AnswerKeptBeforeTheEnd(const TPOSARequest& request)
{
    // The machine answers a request taken again from the kept entry of its
    // id when that holds its answer (the run ended after keeping it), else
    // with the unknown outcome.
    const auto key = TLumoKeptAnswer::Of(request);
    if (!key)
        return false;
    const auto kept = machine_.KeptAnswers().Find(key->authorId, key->requestId);
    return kept && kept->SameRequest(*key) && !kept->outcomeUnknown && !kept->answer.empty();
}

std::string TLumoIntake::TcpRequestText(const std::string& requestId, const TLumoTakenRequest* record,
                                         const std::string& socketMark)
{
    const std::string client = record && !record->client.empty() ? record->client : socketMark;
    return "požadavek TCP/IP " + (requestId.empty() ? std::string("bez id") : requestId) + " klienta " + client;
}

void TLumoIntake::DropLeftTcpRequest(const TLumoTakenRequest& record, const TPOSARequest* request)
{
    const std::string id = request ? request->Id : std::string();
    if (record.running) {
        // It may have been printed: a resend must not print it again.
        const bool kept = request && AnswerKeptBeforeTheEnd(*request);
        if (request && !machine_.KeepLeftOutcome(*request, record.source, record.client))
            return;  // its record stays until that is on disk
        Report(TcpRequestText(id, &record, record.socketMark),
               kept ? "při ukončení Lumo byl na zařízení a jeho klient už není připojen; jeho odpověď už byla "
                      "uschována, proto požadavek poslaný znovu pod jeho id dostane tuto odpověď a na zařízení se "
                      "znovu neposílá"
                    : "při ukončení Lumo byl na zařízení a jeho klient už není připojen; výsledek není znám, "
                      "požadavek poslaný znovu pod jeho id dostane odpověď -1008 a na zařízení se znovu neposílá");
    } else {
        Report(TcpRequestText(id, &record, record.socketMark),
               "zahozen: Lumo skončilo dřív, než se dostal na zařízení, a spojení s jeho klientem zaniklo (klient "
               "požadavek pošle znovu)");
    }
    RemoveQuietly(record.copy);
    RemoveQuietly(record.source);
    LumoTakenRequests::Remove(record.copy);
}

void TLumoIntake::DropTcpRequest(TLumoPOSARequestContainerItem& item, const std::string& why)
{
    const TPOSARequest* request = item.request();
    const std::string copy = request ? request->FileName : std::string();
    const auto record = LumoTakenRequests::Read(copy);
    Report(TcpRequestText(request ? request->Id : std::string(), record ? &*record : nullptr, item.socketMark()),
           "zahozen: " + why + "; na zařízení se nedostal");
    // Its client pairs answers with requests in order: an answer after
    // the one that never comes would be taken for it.
    if (!item.socketMark().empty()) {
        auto [dropped, added] = droppedFrom_.emplace(item.socketMark(), item.sequence());
        if (!added)
            dropped->second = std::min(dropped->second, item.sequence());
    }
    RemoveQuietly(copy);
    RemoveQuietly(item.fileName());
    LumoTakenRequests::Remove(copy);
    machine_.ForgetHeldAnswer(copy);
}

void TLumoIntake::DropQueuedTcpRequests(TLumoPOSARequestsContainer& queue, const std::string& why)
{
    for (int i = 0; i < queue.Count();) {
        if (queue.Items(i)->socketMark().empty()) {
            ++i;
            continue;
        }
        DropTcpRequest(*queue.Items(i), why);
        queue.Delete(i);
    }
    SendAnswersInTurn();
}

bool TLumoIntake::EarlierRequestPending(const std::string& socketMark, std::uint64_t sequence) const
{
    for (const TLumoPOSARequestsContainer* queue : {tcpQueue_.get(), workQueue_.get()})
        for (int i = 0; i < queue->Count(); ++i) {
            const TLumoPOSARequestContainerItem& item = *queue->Items(i);
            if (item.socketMark() == socketMark && item.sequence() <= sequence)
                return true;
        }
    return false;
}

bool TLumoIntake::EarlierRequestDropped(const std::string& socketMark, std::uint64_t sequence) const
{
    const auto dropped = droppedFrom_.find(socketMark);
    return dropped != droppedFrom_.end() && dropped->second <= sequence;
}

void TLumoIntake::SendInTurn(const std::string& socketMark, const std::string& bytes, const std::string& who,
                             const std::string& requestId)
{
    const std::uint64_t after = lastTcpSequence_;
    if (EarlierRequestDropped(socketMark, after))
        return;
    const bool behindAnother = std::any_of(answersInTurn_.begin(), answersInTurn_.end(),
                                           [&](const TAnswerInTurn& a) { return a.socketMark == socketMark; });
    if (!behindAnother && !EarlierRequestPending(socketMark, after))
        machine_.SendToClient(socketMark, bytes);
    else
        answersInTurn_.push_back(TAnswerInTurn{socketMark, after, bytes, who, requestId});
}

void TLumoIntake::SendAnswersInTurn()
{
    std::set<std::string> waiting;  // clients with an answer still waiting before
    for (std::size_t i = 0; i < answersInTurn_.size();) {
        const TAnswerInTurn& answer = answersInTurn_[i];
        if (EarlierRequestDropped(answer.socketMark, answer.after)) {
            std::cerr << "lumo: " << answer.who << ": odpověď na požadavek " << answer.requestId
                      << " se neposílá: dřívější požadavek téhož spojení zůstal bez odpovědi (klient ho pošle "
                         "znovu)\n";
            answersInTurn_.erase(answersInTurn_.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (waiting.count(answer.socketMark) || EarlierRequestPending(answer.socketMark, answer.after)) {
            waiting.insert(answer.socketMark);
            ++i;
            continue;
        }
        const TAnswerInTurn sending = answer;
        answersInTurn_.erase(answersInTurn_.begin() + static_cast<std::ptrdiff_t>(i));
        machine_.SendToClient(sending.socketMark, sending.bytes);
    }
    // A client that is gone never sends under its mark again.
    if (clientConnected_)
        std::erase_if(droppedFrom_, [this](const auto& entry) { return !clientConnected_(entry.first); });
}

void TLumoIntake::RequestStop()
{
    stopRequested_ = true;
    tcpIntakeStopped_ = true;
    DropQueuedTcpRequests(*tcpQueue_, "Lumo končí");
}

void TLumoIntake::FinishPendingServerStop()
{
    if (!serverStopPending_ || busy())
        return;
    serverStopPending_ = false;
    server_->Stop();
    // Their connections are closed: nothing more can go on them.
    answersInTurn_.clear();
    droppedFrom_.clear();
}

void TLumoIntake::FinishAnswered(const TLumoTakenRequest& record)
{
    const TLumoAnsweredRequest& answered = *record.answered;
    // Held while the copies are written: another instance leaves it alone.
    TLumoTakenRequest held = record;
    held.holder = platform::CurrentProcess();
    if (!LumoTakenRequests::Write(held, nullptr, platform::SafeSync::File))
        return;
    if (!answered.archiveFolder.empty()) {
        TPOSARequest request;
        request.SetFileName(record.copy);
        TPOSAResponse response;
        response.SetFileName(answered.answerCopy);
        try {
            machine_.ArchiveRequestAndResponse(answered.archiveFolder, record.source, request, response, answered.start,
                                      answered.requestGuid);
        } catch (...) {
        }
    }
    Report(record.source, "zodpovězen před ukončením Lumo; jeho kopie do archivu se zapisují teď");
    if (!machine_.KeepLeftAnswer(record))
        return;
    LumoTakenRequests::Remove(record.copy);
    RemoveQuietly(record.copy);
    RemoveQuietly(answered.answerCopy);
}

void TLumoIntake::RemoveLeftovers()
{
    const TLumoLeftovers left =
        LumoTakenRequests::Leftovers(machine_.cfg().machine().dirTmp(), TLumoMachine::LeftoverAgeSeconds, LeftoverCopyAgeSeconds);
    for (const std::string& part : left.parts) {
        RemoveQuietly(part);
        Report(part, "zbytek přerušeného zápisu; odstraněn");
    }
    // Those of the answers kept for resends, by the same age rule.
    for (const std::string& part : machine_.KeptAnswers().RemoveLeftParts(TLumoMachine::LeftoverAgeSeconds))
        Report(part, "zbytek přerušeného zápisu; odstraněn");
    for (const std::string& copy : left.copies) {
        // Named as only Lumo names its files: a request taken (its source
        // was not yet removed, or its TCP/IP client went with the run that
        // ended), an answer already delivered, a device exchange file.
        RemoveQuietly(copy);
        Report(copy, "pracovní kopie po přerušeném běhu bez záznamu; odstraněna (požadavek se převezme znovu "
                     "odtud, odkud přišel, klient TCP/IP ho pošle znovu)");
    }
    machine_.RemoveAnswerLeftovers();
    // The run files of runs that ended without a clean end (killed).
    platform::RemoveEndedRunFiles(machine_.cfg().machine().dirTmp());
}

int TLumoIntake::Collect()
{
    TBusyScope busy(*this);
    workQueue_->Clear();
    AdoptLeftRequests();
    if (machine_.cfg().machine().communicationMode() == LumoCommMode::TCPIP)
        TakeTcpRequests();
    else
        TakeRequestFiles(ListRequestFiles());
    return workQueue_->Count();
}

void TLumoIntake::TakeTcpRequests()
{
    // Clients in turn: a few requests of each per batch, in the order
    // they came; the rest wait for the next batch, which follows at once.
    std::map<std::string, int> taken;
    for (int i = 0; i < tcpQueue_->Count();) {
        int& count = taken[tcpQueue_->Items(i)->socketMark()];
        if (count < TcpRequestsPerClientAndBatch) {
            ++count;
            workQueue_->Add(tcpQueue_->Extract(i));
        } else {
            ++i;
        }
    }
}

std::vector<std::string> TLumoIntake::ListRequestFiles()
{
    const std::string dirIn = platform::IncludeTrailingPathDelimiter(machine_.cfg().machine().dirIn());
    std::error_code ec;
    std::vector<std::string> files;
    std::set<std::string> skippedNow;
    for (const auto& [path, status] : RequestEntries(dirIn, ec)) {
        if (!IsRequestFile(status)) {
            skippedNow.insert(path);
            ReportSkipped(path, fs::is_symlink(status) ? "je to symbolický odkaz" : "není to obyčejný soubor");
            continue;
        }
        files.push_back(path);
    }
    if (ec)
        Report(dirIn, ec.message());
    // Each skipped name is reported again only after it was gone for a tick.
    std::erase_if(skipped_, [&](const std::string& path) { return !skippedNow.count(path); });
    return files;
}

void TLumoIntake::TakeRequestFiles(const std::vector<std::string>& files)
{
    TLumoRequestFileLoader loader = RequestFileLoader();
    // The sources go once the whole batch is taken: one flush of the
    // temporary folder for all records instead of one per file.
    loader.SetSourceRemovalDeferred(true);
    std::vector<std::pair<std::string, std::string>> pending;  // source, working copy
    // A batch that breaks off gives up what it took: the sources stay for a later tick.
    TOnUnwind giveUp([&] { GiveUpTaken(pending); });
    std::set<std::string> stillFailing;
    // One file never stops the others: the loader raises nothing and
    // leaves a file it cannot read for a later tick.
    loader.LoadRetry(
        files,
        [&](TLumoRequestFileLoader::TLoaded& loaded) {
            if (TLumoPOSARequestContainerItem* item = TakeLoaded(loaded)) {
                if (loaded.info.sourcePending)
                    pending.emplace_back(loaded.path, item->request()->FileName);
            } else if (loaded.info.regular && !loaded.info.storageFailure) {
                stillFailing.insert(loaded.path);
            }
        },
        [this] {
            platform::Clock::pumpEvents();
            return stopRequested_ || LockLost();
        });
    std::erase_if(unreadable_, [&](const auto& entry) { return !stillFailing.count(entry.first); });
    // From here on a source may be gone: its record must stay.
    giveUp.Dismiss();
    if (LockLost()) {
        // Their sources stay for whoever holds the lock now.
        GiveUpTaken(pending);
        return;
    }
    RemoveTakenSources(loader, pending);
}

TLumoPOSARequestContainerItem* TLumoIntake::TakeLoaded(TLumoRequestFileLoader::TLoaded& loaded)
{
    const TLumoRequestFileInfo& info = loaded.info;
    if (loaded.request) {
        machine_.ClearTrouble("store");
        return AddTaken(std::move(loaded.request), loaded.receivedVersion, loaded.fileTime, loaded.path, info);
    }
    std::error_code ec;
    if (info.storageFailure) {
        // A full disk: the file stays where it is, untouched, for a tick
        // that has room again; it is no unreadable file.
        machine_.ReportTrouble("store", StoreTroubleText(info.failure));
    } else if (info.regular) {
        NoteUnreadable(loaded.path, info);
    } else if (!info.failure.empty() && fs::exists(fs::symlink_status(loaded.path, ec))) {
        ReportSkipped(loaded.path, info.failure);
    }
    return nullptr;
}

void TLumoIntake::RemoveTakenSources(const TLumoRequestFileLoader& loader,
                                      const std::vector<std::pair<std::string, std::string>>& pending)
{
    std::vector<std::size_t> failed;
    std::string error;
    if (!loader.RemoveTakenSources(pending, failed, error)) {
        // The records may not be on the disk: the files stay where they are
        // and are taken by a later tick.
        machine_.ReportTrouble("store", StoreTroubleText(error));
        GiveUpTaken(pending);
        return;
    }
    // Each of these stays in the input folder (the reason was said).
    std::vector<std::pair<std::string, std::string>> stayed;
    for (std::size_t i : failed)
        stayed.push_back(pending[i]);
    GiveUpTaken(stayed);
}

void TLumoIntake::GiveUpTaken(const std::vector<std::pair<std::string, std::string>>& taken)
{
    std::set<std::string> copies;
    for (const auto& [source, copy] : taken) {
        LumoTakenRequests::Remove(copy);
        RemoveQuietly(copy);
        copies.insert(copy);
    }
    for (int i = workQueue_->Count() - 1; i >= 0 && !copies.empty(); --i) {
        const TPOSARequest* request = workQueue_->Items(i)->request();
        if (request && copies.count(request->FileName))
            workQueue_->Delete(i);
    }
}

void TLumoIntake::ProcessAll()
{
    workQueue_->Sort(false);
    RunBatch(false);
    FinishPendingServerStop();
}

bool TLumoIntake::RunBatch(bool oneStep)
{
    TBusyScope busy(*this);
    while (!workQueue_->IsEmpty() && !stopRequested_) {
        // Looked at before each request, never during one: the request in
        // hand when the lease ran out is finished (its device may have it).
        if (LockLost()) {
            HandBackUnbegun();
            break;
        }
        const int i = workQueue_->Count() - 1;
        TLumoPOSARequestContainerItem* item = workQueue_->Items(i);
        try {
            if (const std::string why = TcpDropReason(*item); !why.empty())
                DropTcpRequest(*item, why);
            else
                machine_.ProcessRequest(*item);
        } catch (const std::exception& e) {
            // Its answer and archive copies are as far as they got; the
            // other requests of the batch were already taken from the input
            // folder and would be lost if the batch stopped here.
            Report(item->fileName(), e.what());
        } catch (...) {
            Report(item->fileName(), "neznámá chyba");
        }
        workQueue_->Delete(i);
        // Answers made at intake that waited for this one go now.
        SendAnswersInTurn();
        if (oneStep && !workQueue_->IsEmpty() && !stopRequested_)
            return true;
        // One request at a time, but the program stays responsive between
        // them: the tray, new clients, the end of the program.
        platform::Clock::pumpEvents();
    }
    // Lumo ends: the TCP/IP requests not yet carried out go (requests from
    // files are taken again at the next start).
    if (stopRequested_)
        DropQueuedTcpRequests(*workQueue_, "Lumo končí");
    return false;
}

std::string TLumoIntake::TcpDropReason(const TLumoPOSARequestContainerItem& item) const
{
    // A TCP/IP request is carried out only while its client can receive
    // the answer: one that is gone sends it again.
    if (item.socketMark().empty())
        return {};
    if (tcpIntakeStopped_)
        return stopRequested_ ? "Lumo končí" : "Lumo bylo zastaveno";
    if (clientConnected_ && !clientConnected_(item.socketMark()))
        return "jeho klient už není připojen";
    return {};
}

void TLumoIntake::HandBackUnbegun()
{
    std::vector<std::unique_ptr<TLumoPOSARequestContainerItem>> waiting;
    while (!workQueue_->IsEmpty()) {
        const int last = workQueue_->Count() - 1;
        TLumoPOSARequestContainerItem& item = *workQueue_->Items(last);
        const std::string copy = item.request() ? item.request()->FileName : std::string();
        if (item.socketMark().empty()) {
            // Its source left the input folder: released, its record makes
            // it a left request, which whoever holds the lock takes.
            LumoTakenRequests::Release(copy);
            if (const auto record = LumoTakenRequests::Read(copy); record && record->holder.pid != 0)
                machine_.NoteReleased(copy);  // still this run's alone: it takes it again
            workQueue_->Delete(last);
        } else if (const std::string why = TcpDropReason(item); !why.empty()) {
            DropTcpRequest(item, why);
            workQueue_->Delete(last);
        } else {
            waiting.push_back(workQueue_->Extract(last));
        }
    }
    // In the order they came, before those that came since.
    std::sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) { return a->sequence() < b->sequence(); });
    for (std::size_t i = 0; i < waiting.size(); ++i)
        tcpQueue_->Insert(static_cast<int>(i), std::move(waiting[i]));
}

int TLumoIntake::ProcessFile(const std::string& path, TLumoRequestFileInfo* outcome)
{
    TBusyScope busy(*this);
    workQueue_->Clear();
    TLumoRequestFileLoader loader = RequestFileLoader();
    loader.SetSourceMayStay(true);
    TLumoRequestFileLoader::TLoaded loaded = loader.LoadRetry(path);
    if (loaded.request) {
        AddTaken(std::move(loaded.request), loaded.receivedVersion, loaded.fileTime, path, loaded.info);
        if (!loaded.info.sourceKept.empty())
            Report(path, loaded.info.sourceKept + "; přesto dostane odpověď a zůstává, kde je");
    } else if (!outcome && !loaded.info.failure.empty()) {
        // The caller that asks says it in its own words.
        Report(path, loaded.info.failure);
    }
    if (outcome)
        *outcome = loaded.info;
    return workQueue_->Count();
}

bool TLumoIntake::StartServer(std::string& error)
{
    server_->SetOnDocument([this](const std::string& mark, const std::string& bytes) {
        ServerClientDocument(mark, bytes);
    });
    server_->SetOnTooLarge([this](const std::string& mark, const std::string& start, std::size_t received) {
        ServerClientTooLarge(mark, start, received);
    });
    machine_.SetClientSender([this](const std::string& mark, const std::string& bytes) { return server_->Send(mark, bytes); });
    SetClientCheck([this](const std::string& mark) { return server_->ConnectedSocket(mark) != nullptr; });
    tcpIntakeStopped_ = false;
    serverStopPending_ = false;
    answersInTurn_.clear();
    droppedFrom_.clear();
    server_->SetAnsweringCheck([this](const std::string& mark) { return HasRequestOf(mark); });
    server_->SetPendingCount([this](const std::string& mark) { return RequestsOf(mark); });
    return server_->Start(machine_.cfg().machine().listenAddress(), machine_.cfg().machine().port(), error);
}

void TLumoIntake::StopServer()
{
    tcpIntakeStopped_ = true;
    DropQueuedTcpRequests(*tcpQueue_, "Lumo bylo zastaveno");
    // The request in hand is answered on its connection first.
    serverStopPending_ = true;
    FinishPendingServerStop();
}

void TLumoIntake::ServerClientDocument(const std::string& mark, const std::string& bytes)
{
    const TLumoTCPIPClient* sender = server_->ConnectedSocket(mark);
    const std::string client = sender ? sender->Peer() : mark;
    if (tcpIntakeStopped_) {
        // Lumo stops: the connection closes unanswered, and the client sends it again.
        Report("požadavek TCP/IP klienta " + client, "nepřevzat: Lumo se zastavuje");
        return;
    }
    // Why a request could not be stored (the storage's fault, not the request's).
    std::string failure;
    // Why a document could not be read at all.
    std::string unreadable;
    try {
        platform::XmlDocument document;
        std::string error;
        std::string stored;
        // Read as a request file is read: the same code page, the same
        // declarations honoured; kept as Lumo writes it.
        if (!posa::LoadDocumentText(document, JoinPosaLines(bytes), &error))
            unreadable = error;
        else if (!document.saveToBytes(stored, &error))
            failure = error;
        else
            failure = QueueDocument(mark, client, stored);
    } catch (const std::exception& e) {
        Report("požadavek TCP/IP", e.what());
    } catch (...) {
    }
    if (!failure.empty())
        AnswerUnstored(mark, bytes, failure);
    else if (!unreadable.empty())
        AnswerUnreadable(mark, bytes, unreadable);
}

std::string TLumoIntake::QueueDocument(const std::string& mark, const std::string& client, const std::string& stored)
{
    TPOSARequest probe;
    if (!probe.LoadFromString(JoinPosaLines(stored)))
        return {};  // no request: nothing to answer
    // The name comes from the network: it must never choose a path. No
    // file of that name is made; the archive copies are named after it.
    const std::string name = platform::IncludeTrailingPathDelimiter(machine_.cfg().machine().dirTmp()) +
                             LumoStoredRequestName(probe.AuthorMessage ? probe.AuthorMessage->AuthorName
                                                                       : std::string()) +
                             "_" + platform::NewGuidText() + RequestExtension;
    std::string version;
    std::optional<std::int64_t> fileTime;
    TLumoRequestFileInfo info;
    auto request = RequestFileLoader().LoadDocument(stored, name, version, fileTime, info, mark, client);
    if (!request)
        return info.storageFailure ? info.failure : std::string();
    TLumoPOSARequestContainerItem* item = tcpQueue_->Add(std::move(request), version, mark, fileTime, name);
    item->SetClient(client);
    item->SetSequence(++lastTcpSequence_);
    machine_.ClearTrouble("store");
    if (onRequestQueued_)
        onRequestQueued_();
    return {};
}

void TLumoIntake::AnswerUnstored(const std::string& mark, const std::string& bytes, const std::string& failure)
{
    machine_.ReportTrouble("store", "Požadavky přijaté přes TCP/IP nelze uložit: " + failure +
                               "; každý dostane na svém spojení odpověď -1000.");
    AnswerUntaken(mark, JoinPosaLines(bytes), prcUnknownError,
                  LumoEngineResText(LumoEngineText::RequestNotStored) + " " + failure,
                  "nelze uložit (" + failure + ")");
}

namespace {

bool IsXmlCharacter(unsigned long c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// The number a character reference "&#...;" at `at` names, and where it
// ends; nothing when no reference stands there.
std::optional<std::pair<unsigned long, std::size_t>> CharacterReference(const std::string& text, std::size_t at)
{
    if (text.compare(at, 2, "&#") != 0)
        return std::nullopt;
    const std::size_t end = text.find(';', at + 2);
    const bool hex = at + 2 < text.size() && (text[at + 2] == 'x' || text[at + 2] == 'X');
    const std::size_t digits = at + 2 + (hex ? 1 : 0);
    if (end == std::string::npos || end <= digits || end - digits > 16)
        return std::nullopt;
    unsigned long value = 0;
    for (std::size_t k = digits; k < end; ++k) {
        const char c = text[k];
        const int digit = c >= '0' && c <= '9'           ? c - '0'
                          : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                        : -1;
        if (digit < 0)
            return std::nullopt;
        value = std::min<unsigned long>(value * (hex ? 16 : 10) + static_cast<unsigned long>(digit), 0x7FFFFFFF);
    }
    return std::make_pair(value, end + 1);
}

// The text with each character that XML cannot hold put as `replacement`:
// a raw control byte (0x01, ESC) and a character reference that names no
// XML character ("&#xD800;", "&#0;"). Comments and processing instructions
// (the declaration aside) go: they hold nothing of a request, and one may
// be longer than the XML library reads (a comment of 10 MB). Enough to
// make out which request it is.
std::string ReadableRequestText(const std::string& text, char replacement)
{
    std::string out;
    out.reserve(std::min<std::size_t>(text.size(), 64 * 1024));
    // The declaration names the code page: it stays.
    const std::size_t declaration = text.find_first_not_of(" \t\r\n\xEF\xBB\xBF");
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && !IsXmlCharacter(byte)) {
            out += replacement;
            ++i;
            continue;
        }
        const bool comment = text.compare(i, 4, "<!--") == 0;
        if (comment || (text.compare(i, 2, "<?") == 0 && !(i == declaration && text.compare(i, 5, "<?xml") == 0))) {
            const std::size_t end = text.find(comment ? "-->" : "?>", i + 2);
            i = end == std::string::npos ? text.size() : end + (comment ? 3 : 2);
            continue;
        }
        if (const auto reference = CharacterReference(text, i); reference && !IsXmlCharacter(reference->first)) {
            out += replacement;
            i = reference->second;
            continue;
        }
        out += text[i++];
    }
    return out;
}

// The most the XML library reads of one text, attribute value or comment.
constexpr std::size_t LongestXmlText = 10'000'000;

// A request made out of the start of a document whose rest cannot be read
// (longer than the XML library or a document may be): the start holds the
// request's id, kind and author, and its data as far as they are whole.
std::string RequestFromStart(const std::string& document)
{
    const std::string start = document.substr(0, TLumoTCPIPDocumentBuffer::StartKept);
    return ReadableRequestText(TLumoTCPIPDocumentBuffer::ClosedStart(JoinPosaLines(start)), '?');
}

}  // namespace

void TLumoIntake::ServerClientTooLarge(const std::string& mark, const std::string& start, std::size_t received)
{
    const std::string limit = std::to_string(TLumoTCPIPDocumentBuffer::MaxBytes / (1024 * 1024)) + " MiB";
    const std::string reason = "dokument přesáhl " + limit + ", víc požadavek mít nesmí";
    AnswerUntaken(mark, RequestFromStart(start), prcInvalidRequestData,
                  LumoEngineResText(LumoEngineText::RequestUnreadable) + " " + reason,
                  "nelze přečíst (" + reason + "; přišlo " + std::to_string(received) +
                      " B, zbytek se nečte a spojení se ukončuje)");
}

void TLumoIntake::AnswerUnreadable(const std::string& mark, const std::string& bytes, const std::string& reason)
{
    const std::string joined = JoinPosaLines(bytes);
    std::string readable = ReadableRequestText(joined, '?');
    // A text or attribute value longer than the XML library reads stays
    // so: the request is made out of what comes before it.
    if (joined.size() > LongestXmlText && !TPOSARequest().LoadFromString(readable))
        readable = RequestFromStart(joined);
    // Where the id holds "?" for what XML cannot hold, Ledra gets an answer
    // whose requestAssociation differs from the id it sent: the log says so.
    // Made readable with another mark, the id differs exactly there.
    const auto idNote = [&joined](const TPOSARequest& request) -> std::string {
        if (request.Id.find('?') == std::string::npos)
            return {};
        TPOSARequest marked;
        if (!marked.LoadFromString(ReadableRequestText(joined, '_')) || marked.Id == request.Id)
            return {};
        return "; v jeho id je \"?\" místo znaku, který XML nepřipouští (odpověď nese id s \"?\" v "
               "requestAssociation)";
    };
    AnswerUntaken(mark, readable, prcInvalidRequestData,
                  LumoEngineResText(LumoEngineText::RequestUnreadable) + " " + reason,
                  "nelze přečíst (" + reason + ")", idNote);
}

void TLumoIntake::AnswerUntaken(const std::string& mark, const std::string& text, TPOSAResultCode code,
                                 const std::string& detail, const std::string& why, const TRequestNote& note)
{
    const TLumoTCPIPClient* client = server_->ConnectedSocket(mark);
    const std::string who = "klient TCP/IP " + (client ? client->Peer() : std::string("(odpojen)"));
    try {
        auto request = std::make_unique<TPOSARequest>();
        if (!request->LoadFromString(text)) {
            std::cerr << "lumo: " << who << ": dokument, který " << why
                      << " a který neobsahuje žádný požadavek, se zahazuje\n";
            return;
        }
        const std::string noted = note ? note(*request) : std::string();
        const std::string receivedVersion = request->Version;
        if (receivedVersion != TLumoRequestFileLoader::EngineVersion) {
            std::string raised;
            auto upgraded = std::make_unique<TPOSARequest>();
            if (machine_.transformer().TransformRequest(text, request->Version, request->GetRequestType(),
                                               TLumoRequestFileLoader::EngineVersion, raised) &&
                upgraded->LoadFromString(raised)) {
                upgraded->SetId(request->Id);  // one made at reading stays the request's
                request = std::move(upgraded);
            }
        }
        const std::string responseFileName =
            request->AuthorMessage ? request->AuthorMessage->ResponseFileName : std::string();
        // A request its connection brought before it was dropped unanswered
        // (Lumo stops): the client sends them again, this one too.
        const bool cut = !responseFileName.empty() && EarlierRequestDropped(mark, lastTcpSequence_);
        std::cerr << "lumo: " << who << ": požadavek " << request->Id << " " << why << noted
                  << (responseFileName.empty() ? "; odpověď nežádá\n"
                      : cut ? "; odpověď " + std::to_string(code) +
                                  " se neposílá: dřívější požadavek téhož spojení zůstal bez odpovědi\n"
                            : "; odpověď " + std::to_string(code) + "\n");
        if (responseFileName.empty() || cut)
            return;
        TPOSAResponse response;
        response.SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
        response.SetData(CreatePOSAResponseData(POSARequestTypeToResponseType(request->GetRequestType())));
        response.Messages.Add(code)->DetailMessage.SetMessage(detail);
        response.RequestAssociation.SetId(request->Id);
        machine_.Stamp(response.SystemInfo.PosaRsSend);
        TPOSAAuthorMessage& author = *response.AuthorMessage;
        author.SetAuthorName("Lumo");
        author.SetAuthorId(machine_.cfg().machine().id());
        author.SetNow();
        SendInTurn(mark, machine_.AnswerText(response, receivedVersion, request->Version), who, request->Id);
    } catch (const std::exception& e) {
        Report("požadavek TCP/IP", e.what());
    } catch (...) {
    }
}

int TLumoIntake::RequestsOf(const std::string& socketMark) const
{
    int count = 0;
    for (const TLumoPOSARequestsContainer* queue : {tcpQueue_.get(), workQueue_.get()})
        for (int i = 0; i < queue->Count(); ++i)
            count += queue->Items(i)->socketMark() == socketMark ? 1 : 0;
    for (const TAnswerInTurn& answer : answersInTurn_)
        count += answer.socketMark == socketMark ? 1 : 0;
    return count;
}

bool TLumoIntake::HasRequestOf(const std::string& socketMark) const
{
    return RequestsOf(socketMark) > 0;
}

bool TLumoIntake::StarterServiceRunning() const
{
    if (GetServiceState(std::string(), StarterServiceName) == ServiceStateRunning)
        return true;
    return machine_.cfg().machine().allowService1LumoStarterCheck() &&
           GetServiceState(std::string(), OldStarterServiceName) == ServiceStateRunning;
}

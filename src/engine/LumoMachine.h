#pragma once
// The request engine: owns the configuration, the convertor and the version
// chain, and takes one request the intake hands it from validation through
// the device to the coded answer, its delivery and its archive copies. Every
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
#include "engine/LumoPOSARequestContainerItem.h"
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
    // the reason, when the configuration cannot be loaded. Relative folder
    // names of the configuration lie under `baseFolder` (unset: under the
    // configuration file's folder). A missing configuration file is made
    // with the defaults unless `writeMissingCfg` is false. `movedFrom` is
    // the place the base folder was moved from (TLumoCfg::SetMovedFrom).
    static std::unique_ptr<TLumoMachine> Create(const std::string& cfgPath, const std::string& dirIn,
                                                const std::string& dirOut, const std::string& dirTmp,
                                                const std::string& dirArchive, std::string& error,
                                                const std::string& baseFolder = {}, bool writeMissingCfg = true,
                                                const std::string& movedFrom = {});
    ~TLumoMachine();
    TLumoMachine(const TLumoMachine&) = delete;
    TLumoMachine& operator=(const TLumoMachine&) = delete;

    TLumoCfg& cfg() { return *cfg_; }
    const std::string& cfgPath() const { return cfgPath_; }
    const TVersionCtrl& programVersion() const { return programVersion_; }
    TPOSAPackTransformer& transformer() { return *transformer_; }
    TLumoConvertor& convertor() { return *convertor_; }
    void SetOnProcessing(TRequestEvent handler) { onProcessing_ = std::move(handler); }
    void SetOnProcessed(TRequestEvent handler) { onProcessed_ = std::move(handler); }
    // Right after the answer was delivered, before the archive copies.
    void SetOnAnswered(TRequestEvent handler) { onAnswered_ = std::move(handler); }
    void SetClientSender(TClientSender sender) { clientSender_ = std::move(sender); }
    // Called once with a text for the operator when something keeps Lumo
    // from doing its work in full (archive copies that cannot be written,
    // requests that cannot be stored); it is on stderr already. The main
    // window shows it in the tray.
    void SetOnTrouble(std::function<void(const std::string& text)> handler) { onTrouble_ = std::move(handler); }
    // Files and folders an answer must never overwrite, beyond the base
    // folder (but for the output folder), the input, temporary and archive
    // folders, the ".cfg" with its backups and temporary names, and the
    // ".ini" beside it: the program's own ".ini" and the dialogs' places.
    void AddProtectedPath(const std::string& path) { protectedPaths_.push_back(path); }

    // The road of one request; never raises.
    void ProcessRequest(TLumoPOSARequestContainerItem& item);
    // Adds the messages of failed checks to the linked response;
    // `notConfigured` gets why the caller's device is not configured, where
    // its family tells (also the detail of -1011).
    bool ValidateRequest(TPOSARequest& request, TPOSAResponse& response, std::string* notConfigured = nullptr);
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

    // Sends an answer to the client connection of a mark; false without
    // a sender or when the client is gone.
    bool SendToClient(const std::string& socketMark, const std::string& bytes);
    // The answer's text as delivered: lowered to the version the request
    // came in, lines ended by CR LF.
    std::string AnswerText(TPOSAResponse& response, const std::string& receivedVersion,
                           const std::string& requestVersion);
    // Sets the time stamp when the answers carry system information.
    void Stamp(double& stamp) const;
    // Says the text once on stderr and to the trouble handler until
    // ClearTrouble(key).
    void ReportTrouble(const std::string& key, const std::string& text);
    void ClearTrouble(const std::string& key) { troubles_.erase(key); }
    // The answers kept for resends, made at their first use.
    TLumoKeptAnswers& KeptAnswers();
    // A request that a run which ended had on its device: its resends get
    // -1008 (unless its answer was kept). The record's source and client name
    // the first send in the log of a later request under its id. False while
    // only memory holds that.
    bool KeepLeftOutcome(const TPOSARequest& request, const std::string& source = {},
                         const std::string& client = {});
    // A request that a run which ended answered after its device had it,
    // its record still there: its answer copy is kept for resends unless
    // something is kept already. False while only memory holds it (the
    // record then stays until it is on disk).
    bool KeepLeftAnswer(const TLumoTakenRequest& record);
    // The records and copies of answered requests whose kept entry only
    // memory holds go once it is on disk.
    void SettleAwaitingKept();
    // An answer held for a request that is gone (dropped, or its working
    // copy lost) is forgotten.
    void ForgetHeldAnswer(const std::string& copy);
    // The working copies of requests whose answer could not be written
    // since the last call: they are taken again on the next tick even when
    // their records could not be updated.
    std::set<std::string> TakeReleased();
    // A request given up whose record still names this run (it could not
    // be released): no other run takes it, so this one takes it again.
    void NoteReleased(const std::string& copy) { released_.insert(copy); }
    // Something of the requests above still waits for a tick (released
    // requests, records waiting for their kept answers, kept answers only
    // memory holds), looked at without writing anything.
    bool HasUnsettled() const;
    // The answer writer's temporary files and those of the configuration's
    // and the archive's replacements, left by a run that ended.
    void RemoveAnswerLeftovers();
    // Files left by a write in progress are never taken for leftovers
    // before they are this old.
    static constexpr int LeftoverAgeSeconds = 60;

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
    // One line on the error output for a request that failed before anything
    // of it went out to its device: why, and that a resend is carried out.
    // The request is named as the other lines name it: its file, or its
    // TCP/IP client.
    static void ReportNotReached(const TLumoPOSARequestContainerItem& item, const std::string& why);
    // One line on the error output for a request its device carried out
    // with something failing beside the result (a document after a printed
    // receipt): the answer's code and what failed, as the detail says it.
    static void ReportNotice(const TLumoPOSARequestContainerItem& item, const TPOSAResponse& response,
                             const std::string& notice);
    // Validation, conversion, the readiness test and the device: the answer
    // in hand gets the messages and whether the request reached its device.
    void RunRequest(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand);
    void ExecuteOnDevice(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand, TLumoHwInstance& instance,
                         TPOSSRequest& deviceRequest);
    bool IsQuick(const TPOSARequest& request) const;
    // Keeps what a request's sends get from now on; false while only memory
    // holds it (a full disk), said once.
    bool Keep(const TLumoKeptAnswer& kept);
    // The answer writer's temporary files in folder (with answerTemps), and
    // those of the replacement of the files named (of any file, with
    // anyPart), left by a run that ended.
    void RemoveForeignLeftovers(const std::string& folder, const std::vector<std::string>& fileNames,
                                bool anyPart = false, bool answerTemps = true);
    // A folder the answer writer made its temporary file in: swept now
    // when it is new to this run, and by every later sweep.
    void NoteAnswerFolder(const std::string& folder);
    bool IsProtected(const std::string& path) const;
    // Writes the answer into the output folder under a name of its own
    // made from fileName, saying so with the place asked; false as
    // SendResponse.
    bool SendUnderOwnName(const std::string& fileName, const std::string& asked, const std::string& text);
    // The output folder + the file-name part; empty when none is left.
    std::string OutputPath(const std::string& responseFileName) const;

    std::unique_ptr<TPOSAPackTransformer> transformer_;
    std::unique_ptr<TLumoConvertor> convertor_;
    std::string cfgPath_;
    std::unique_ptr<TLumoCfg> cfg_;
    int unwritableAnswers_ = 0;
    TRequestEvent onProcessed_;
    TRequestEvent onProcessing_;
    TRequestEvent onAnswered_;
    TClientSender clientSender_;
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
    std::function<void(const std::string&)> onTrouble_;
    std::map<std::string, std::string> troubles_;  // reported, by kind
    TVersionCtrl programVersion_;
    std::vector<std::string> protectedPaths_;
    // Lumo's own files and folders with their links resolved; resolved
    // again only when the configuration names other ones.
    struct TProtectedFile {
        std::filesystem::path path;
        bool backups = false;  // its ".bak" names are Lumo's too
    };
    struct TProtectedPlaces {
        std::vector<std::string> named;  // what they were resolved from
        std::vector<TProtectedFile> files;
        std::vector<std::filesystem::path> folders;
        // The base folder is Lumo's but for the output folder in it.
        std::filesystem::path base, output;
        // So is another till's base folder, but for that till's output folder.
        struct TBaseFolder {
            std::filesystem::path base, output;
        };
        std::vector<TBaseFolder> otherBases;
    };
    mutable std::optional<TProtectedPlaces> protectedPlaces_;
    // The places of another till whose base folder holds the configuration
    // this one reads (through its link, or named in its ini).
    void AddOtherBaseFolders(TProtectedPlaces& places, const std::string& iniName) const;
    // Folders the answer writer began a write in during this run (besides
    // the output folder): the only ones the sweep looks in for its leftovers.
    std::set<std::string> answerFolders_;

    // Working copies of requests whose answer could not be written: taken
    // again on the next tick even when their records could not be updated.
    std::set<std::string> released_;
};

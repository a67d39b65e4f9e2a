#include "engine/LumoMachine.h"

#include <QCoreApplication>
#include <climits>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <unistd.h>

#include "deviceedge/FileExchange.h"
#include "deviceedge/Outgoing.h"
#include "engine/LumoAnswerFile.h"
#include "engine/LumoEngineTexts.h"
#include "engine/LumoTakenRequests.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoFactories.h"
#include "framework/POSSRequest.h"
#include "library/POSAGlProcs.h"
#include "platform/Clock.h"
#include "platform/Guid.h"
#include "platform/SharedFolderFile.h"
#include "platform/SpecialFolders.h"
#include "posa/POSARequest.h"
#include "posa/POSAResponse.h"
#include "posa/payloads/POSADisplayText.h"
#include "posa/versions/POSAPackTransformer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* AnswerAuthorName = "Lumo";
// What an answer is called under a name of its own when its request named
// no file.
constexpr const char* NamelessAnswerFile = "odpověď.ars";

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// A name written for Windows may use "\" between its parts.
std::string WithSlashes(std::string name)
{
    for (char& c : name)
        if (c == '\\')
            c = '/';
    return name;
}

std::string FileNamePart(const std::string& name)
{
    const std::size_t separator = name.find_last_of("/\\");
    return separator == std::string::npos ? name : name.substr(separator + 1);
}

fs::path Resolved(const std::string& path)
{
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
    return ec ? fs::path(path).lexically_normal() : resolved;
}

// A folder's path with its links resolved, asked of the kernel, which names
// the folder it opened: three calls, where resolving it part by part takes
// two for every part. Nothing when it cannot be opened or named so.
std::optional<fs::path> OpenedFolderPath(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[PATH_MAX];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t size = ::readlink(link.c_str(), buffer, sizeof buffer);
    ::close(fd);
    if (size <= 0 || static_cast<std::size_t>(size) >= sizeof buffer || buffer[0] != '/')
        return std::nullopt;
    const std::string_view named(buffer, static_cast<std::size_t>(size));
    // A folder removed meanwhile is named with this mark.
    if (named.ends_with(" (deleted)"))
        return std::nullopt;
    return fs::path(named);
}

// The name in its folder, the folder's links resolved: where a link of
// this name lies, as opposed to where it leads.
fs::path InResolvedFolder(const std::string& path)
{
    const fs::path name(path);
    return Resolved(name.has_parent_path() ? name.parent_path().string() : std::string(".")) / name.filename();
}

// The entry a write under this name replaces, the folder's links resolved
// (asked of the kernel, for every answer) and the name itself as it is.
fs::path EntryOfName(const std::string& path)
{
    const fs::path target(path);
    const fs::path name = target.filename();
    if (name.empty() || name == "." || name == "..")
        return Resolved(path);
    if (auto folder = OpenedFolderPath(target.parent_path().empty() ? fs::path(".") : target.parent_path()))
        return *folder / name;
    return InResolvedFolder(path);
}

// The folders of the configuration's name and of every link on the way to
// the file read: where a till's lumo.cfg is a link into another till's
// base folder, that folder is one of them.
std::vector<fs::path> FoldersOnTheWay(const std::string& cfgPath)
{
    std::vector<fs::path> folders;
    fs::path at = InResolvedFolder(cfgPath);
    std::error_code ec;
    for (int hop = 0; hop < 40; ++hop) {
        folders.push_back(at.parent_path());
        if (!fs::is_symlink(fs::symlink_status(at, ec)))
            break;
        const fs::path leadsTo = fs::read_symlink(at, ec);
        if (ec)
            break;
        at = InResolvedFolder((leadsTo.is_absolute() ? leadsTo : at.parent_path() / leadsTo).string());
    }
    return folders;
}

// True when target is the file, or one of the names Lumo's writes of it
// take beside it: "<name>.<GUID>.part" while it is replaced and, with
// backups, "<name>.bak", "<name>.original-<stamp>.bak" and the damaged file
// set aside, "<name>.bad-<stamp>".
bool IsNameOf(const fs::path& target, const fs::path& file, bool backups)
{
    if (file.empty() || target.parent_path() != file.parent_path())
        return false;
    const std::string name = target.filename().string();
    const std::string own = file.filename().string();
    if (name == own)
        return true;
    if (name.size() <= own.size() || name.compare(0, own.size() + 1, own + ".") != 0)
        return false;
    return name.ends_with(platform::SafeWritePartExtension) ||
           (backups && (name.ends_with(".bak") || name.starts_with(own + ".bad-")));
}

// True when path is folder itself or lies inside it.
bool IsWithin(const fs::path& path, const fs::path& folder)
{
    if (folder.empty())
        return false;
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        if (f->empty())
            continue;
        if (p == path.end() || *p != *f)
            return false;
    }
    return true;
}

// Lines ended by CR LF, the last one too.
std::string CrLfLines(const std::string& text)
{
    std::string lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        lines.append(text, start, end - start);
        lines += "\r\n";
        if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
            ++end;
        start = end + 1;
    }
    return lines;
}

void RemoveFile(const std::string& path)
{
    std::error_code ec;
    if (!path.empty())
        fs::remove(path, ec);
}

std::string ReplaceExtension(const std::string& name, const std::string& extension)
{
    const std::size_t separator = name.find_last_of("/\\");
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || (separator != std::string::npos && dot < separator))
        return name + extension;
    return name.substr(0, dot) + extension;
}

// Said while answers cannot be written; `where` names the file (and why).
std::string AnswerTroubleText(const std::string& where)
{
    return "Odpovědi nelze zapsat (" + where +
           "); jejich požadavky i se známými odpověďmi čekají, dokud nebude místo.";
}

// The source name of a request's archive copies; a resend answered from
// what its first send kept is archived as such ("<name>.znovu.arq"), so
// that counting the archive's requests never counts it twice.
std::string ArchiveSourceName(const std::string& sourceFileName, bool resend)
{
    if (!resend)
        return sourceFileName;
    const std::string name = FileNamePart(WithSlashes(sourceFileName));
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot == 0)
        return name + ".znovu";
    return name.substr(0, dot) + ".znovu" + name.substr(dot);
}

}  // namespace

std::unique_ptr<TLumoMachine> TLumoMachine::Create(const std::string& cfgPath, const std::string& dirIn,
                                                   const std::string& dirOut, const std::string& dirTmp,
                                                   const std::string& dirArchive, std::string& error,
                                                   const std::string& baseFolder, bool writeMissingCfg,
                                                   const std::string& movedFrom)
{
    const TVersionCtrl version(ProgramVersionText());
    std::unique_ptr<TLumoMachine> machine(new TLumoMachine(cfgPath, version, dirIn, dirOut, dirTmp, dirArchive));
    machine->cfg_->SetBaseFolder(baseFolder);
    machine->cfg_->SetWriteMissingFile(writeMissingCfg);
    machine->cfg_->SetMovedFrom(movedFrom);
    if (!machine->cfg_->LoadFromFile(cfgPath, error))
        return nullptr;
    return machine;
}

TLumoMachine::TLumoMachine(const std::string& cfgPath, const TVersionCtrl& version, const std::string& dirIn,
                           const std::string& dirOut, const std::string& dirTmp, const std::string& dirArchive)
    : cfgPath_(cfgPath), programVersion_(version)
{
    cfg_ = std::make_unique<TLumoCfg>(programVersion_, dirIn, dirOut, dirTmp, dirArchive);
    transformer_ = std::make_unique<TPOSAPackTransformer>();
    convertor_ = std::make_unique<TLumoConvertor>(*cfg_);
}

TLumoMachine::~TLumoMachine()
{
    convertor_.reset();
    transformer_.reset();
    cfg_.reset();
}

void TLumoMachine::Stamp(double& stamp) const
{
    if (cfg_->machine().posaRsWithSystemInfo())
        stamp = platform::Now();
}

bool TLumoMachine::IsQuick(const TPOSARequest& request) const
{
    const bool display = dynamic_cast<const TPOSADisplayText*>(request.Data.get()) != nullptr;
    return display ? cfg_->machine().quickDisplayText() : cfg_->machine().quickNonDisplayAction();
}

bool TLumoMachine::ValidateRequest(TPOSARequest& request, TPOSAResponse& response, std::string* notConfigured)
{
    if (request.Version != cfg_->machine().POSAIntefaceVersion()) {
        response.Messages.Add(prcVersionMismatch);
        return false;
    }
    bool valid = true;
    auto fail = [&](TPOSAResultCode code) {
        valid = false;
        return response.Messages.Add(code);
    };
    const TPOSAAuthorMessage* author = request.AuthorMessage.get();
    if (!author)
        fail(prcNoAuthorMessage);
    const bool known = request.Data && request.GetRequestType() != TPOSARequestType::Empty;
    if (!known)
        fail(prcUnknownRequestType);
    std::string dataText;
    if (!known || !request.Data->Validate(dataText))
        fail(prcInvalidRequestData)->DetailMessage.SetMessage(known ? dataText : std::string());
    const TLumoCaller* caller = author ? cfg_->callers().Find(author->AuthorId, true) : nullptr;
    if (!caller)
        fail(prcUnknownCaller);
    const TLumoHwInstance* instance = caller ? cfg_->hwInstances().Find(caller->hwInstance(), true) : nullptr;
    if (!instance)
        fail(prcUnknownHwInstance);
    if (!instance || !instance->IsConfigured()) {
        // Why, where the family can tell (a setting naming a Windows file).
        const std::string why = instance ? instance->NotConfiguredText() : std::string();
        fail(prcInvalidHwConfig)->DetailMessage.SetMessage(why);
        if (notConfigured)
            *notConfigured = why;
    }
    if (!instance || !cfg_->supportedHws().FindByType(instance->GetHwType()))
        fail(prcUnknownHwType);
    return valid;
}

namespace {

// What a kept entry says of where its request came from: the request file,
// or the TCP/IP client (whose stored copy is gone with its answer).
constexpr const char* ClientSource = "klientem TCP/IP ";

std::string SourceForLog(const std::string& fileName, const std::string& client)
{
    return client.empty() ? fileName : ClientSource + client;
}

// "jako <file>" or "klientem TCP/IP <address>", after "poslaného dříve".
std::string SentBy(const std::string& source)
{
    return source.rfind(ClientSource, 0) == 0 ? source : "jako " + source;
}

// "<file>: požadavek <id>", or "požadavek TCP/IP <id> klienta <address>".
std::string RequestForLog(const TLumoPOSARequestContainerItem& item)
{
    const std::string& id = item.request()->Id;
    if (item.socketMark().empty())
        return item.fileName() + ": požadavek " + id;
    return "požadavek TCP/IP " + id + " klienta " + (item.client().empty() ? item.socketMark() : item.client());
}

}  // namespace

void TLumoMachine::ProcessRequest(TLumoPOSARequestContainerItem& item)
{
    if (!item.request())
        return;
    // What is left at a vendor program's folders on a share is done once the
    // answer went back, as this closes.
    const devcommon::TIntakeRequest intakeRequest;
    TAnswerInHand hand;
    {
        // The request's check of the program's folders and its turn at the
        // program look at a folder once (through a share each is a round trip).
        const platform::TFolderLooksOfRequest looks;
        hand = Resolve(item);
    }
    const bool delivered = Deliver(item, hand);
    Settle(item, std::move(hand), delivered);
}

TLumoMachine::TAnswerInHand TLumoMachine::Resolve(TLumoPOSARequestContainerItem& item)
{
    TPOSARequest& request = *item.request();
    TAnswerInHand hand;
    // An answer known from an earlier tick whose answer could not be written:
    // its result stands, only the delivery is still to do.
    if (auto held = heldAnswers_.find(request.FileName); held != heldAnswers_.end()) {
        hand = std::move(held->second);
        heldAnswers_.erase(held);
        if (hand.response) {
            hand.source = TAnswerSource::Held;
            request.SetResponse(hand.response.get());
            try {
                if (onProcessing_)
                    onProcessing_(*this, request);
            } catch (...) {
            }
            return hand;
        }
    }
    hand = TAnswerInHand{};
    hand.response = std::make_unique<TPOSAResponse>();
    hand.response->SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
    hand.response->SetData(CreatePOSAResponseData(POSARequestTypeToResponseType(request.GetRequestType())));
    hand.start = platform::Now();
    hand.requestGuid = platform::NewGuidText();
    request.SetResponse(hand.response.get());
    try {
        if (onProcessing_)
            onProcessing_(*this, request);
        ResolveFromKept(item, hand);
        if (hand.source == TAnswerSource::Run)
            RunRequest(item, hand);
    } catch (const std::exception& e) {
        hand.response->Messages.Add(prcUnknownError)->DetailMessage.SetMessage(e.what());
        if (!hand.reachedDevice)
            ReportNotReached(item, e.what());
    } catch (...) {
        hand.response->Messages.Add(prcUnknownError);
        if (!hand.reachedDevice)
            ReportNotReached(item, std::string());
    }
    return hand;
}

void TLumoMachine::ReportNotReached(const TLumoPOSARequestContainerItem& item, const std::string& why)
{
    // A reason that says when the request may be sent again says it alone.
    const bool resendSaid = why.find(devcommon::ResendWhenSaidWords) != std::string::npos;
    std::cerr << "lumo: " << RequestForLog(item) << " se k zařízení nedostal"
              << (why.empty() ? std::string() : ": " + why)
              << (resendSaid ? "; nic se neuchovává\n" : "; nic se neuchovává, poslaný znovu se provede\n");
}

void TLumoMachine::ReportNotice(const TLumoPOSARequestContainerItem& item, const TPOSAResponse& response,
                                const std::string& notice)
{
    const TPOSAMessage* said = response.Messages.Count() > 0 ? response.Messages.Items(0) : nullptr;
    // An answer without a message goes out as a success.
    std::cerr << "lumo: " << RequestForLog(item) << " dostane odpověď " << (said ? said->Code : prcOK)
              << "; zařízení k tomu hlásí: " << notice << '\n';
}

void TLumoMachine::ResolveFromKept(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand)
{
    TPOSARequest& request = *item.request();
    // The request's content is written out and hashed only for a kept entry.
    const std::optional<TLumoKeptAnswer> key = TLumoKeptAnswer::KeyOf(request);
    const std::optional<TLumoKeptAnswer> kept = key ? KeptAnswers().Find(key->authorId, key->requestId) : std::nullopt;
    // Taken again after a run that ended with it on the device: not a resend,
    // the same request, whose answer may have been kept before that end.
    const bool left = item.outcomeUnknown();
    const std::string who = RequestForLog(item);
    const std::string caller = " (volající " + (key ? key->authorId : std::string()) + ")";
    if (kept && !kept->SameRequest(*TLumoKeptAnswer::Of(request))) {
        const std::string responseFileName =
            request.AuthorMessage ? request.AuthorMessage->ResponseFileName : std::string();
        std::cerr << "lumo: " << who << caller << " nese id jiného požadavku téhož volajícího (poslaného dříve"
                  << (kept->source.empty() ? std::string() : " " + SentBy(kept->source))
                  << ", s jiným druhem nebo daty); neprovádí se"
                  << (responseFileName.empty() ? " a odpověď nežádá\n"
                                               : " a dostane odpověď " + std::to_string(prcInvalidRequestData) +
                                                     " s id požadavku v requestAssociation\n");
        hand.source = TAnswerSource::OtherRequest;
        Stamp(hand.response->SystemInfo.PosaRequestProcessStart);
        hand.response->Messages.Add(prcInvalidRequestData)
            ->DetailMessage.SetMessage(LumoEngineResText(LumoEngineText::IdOfAnotherRequest));
        hand.response->RequestAssociation.SetId(request.Id);
        return;
    }
    auto again = std::make_unique<TPOSAResponse>();
    if (kept && !kept->outcomeUnknown && again->LoadFromString(kept->answer)) {
        if (!left)
            std::cerr << "lumo: " << who << " poslán znovu" << caller
                      << "; dostane odpověď, kterou už měl, a na zařízení se znovu neposílá\n";
        hand.source = TAnswerSource::Kept;
        hand.resend = !left;
        hand.response = std::move(again);
        request.SetResponse(hand.response.get());
        return;
    }
    if (!kept && !left)
        return;
    if (!left)
        std::cerr << "lumo: " << who << " poslán znovu" << caller
                  << "; při ukončení Lumo byl na zařízení, proto dostane odpověď s neznámým "
                     "výsledkem a na zařízení se znovu neposílá\n";
    // Lumo ended while the device had it: it may have been printed or paid.
    // Sending it again could do that twice.
    hand.source = TAnswerSource::UnknownOutcome;
    hand.resend = kept.has_value() && !left;
    hand.reachedDevice = !kept;
    Stamp(hand.response->SystemInfo.PosaRequestProcessStart);
    hand.response->Messages.Add(prcNoHwResponse)
        ->DetailMessage.SetMessage(LumoEngineResText(LumoEngineText::OutcomeUnknown));
    // The one answer Ledra has to match to its request by itself.
    hand.response->RequestAssociation.SetId(request.Id);
}

bool TLumoMachine::Deliver(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand)
{
    TPOSAResponse& response = *hand.response;
    try {
        if (response.Messages.Count() == 0)
            response.Messages.Add(prcOK);
        Stamp(response.SystemInfo.PosaRsSend);
        response.SetFileName(platform::IncludeTrailingPathDelimiter(cfg_->machine().dirTmp()) + platform::NewGuidText() + ".tmp");
        TPOSAAuthorMessage& author = *response.AuthorMessage;
        author.SetAuthorName(AnswerAuthorName);
        author.SetAuthorId(cfg_->machine().id());
        author.SetNow();
        // Kept before it goes out: a client that loses its connection (or a
        // Lumo that ends) before the answer arrives sends the request again.
        if (hand.reachedDevice && hand.source != TAnswerSource::Held) {
            if (auto kept = TLumoKeptAnswer::Of(*item.request())) {
                kept->source = SourceForLog(item.fileName(), item.client());
                kept->outcomeUnknown = hand.source == TAnswerSource::UnknownOutcome;
                if (!kept->outcomeUnknown)
                    kept->answer = ResponseText(response);
                Keep(*kept);
            }
        }
        return SendResponse(item, response);
    } catch (const std::exception& e) {
        // The answer could not be delivered whole; the archive keeps why.
        response.Messages.Add(prcUnknownError)->DetailMessage.SetMessage(e.what());
        response.SaveToFile(response.FileName);
    } catch (...) {
    }
    return true;
}

void TLumoMachine::Settle(TLumoPOSARequestContainerItem& item, TAnswerInHand hand, bool delivered)
{
    TPOSARequest& request = *item.request();
    auto notify = [&](const TRequestEvent& event) {
        try {
            if (event)
                event(*this, request);
        } catch (...) {
        }
    };
    if (!delivered) {
        // Nothing was delivered: the request stays, with its working copy
        // and (when the device had it) its running mark, for a later tick,
        // and its answer as it is now, to be written once there is room.
        LumoTakenRequests::Release(request.FileName);
        released_.insert(request.FileName);
        RemoveFile(hand.response->FileName);
        TAnswerInHand& held = heldAnswers_[request.FileName] = std::move(hand);
        request.SetResponse(held.response.get());
    } else {
        SettleAnswered(item, hand);
    }
    notify(onProcessed_);
    request.SetResponse(nullptr);
}

void TLumoMachine::SettleAnswered(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand)
{
    TPOSARequest& request = *item.request();
    TPOSAResponse& response = *hand.response;
    // Answered: from here on it is never answered again. The record says
    // so until the archive copies are written: a run that ends in between
    // leaves them to the next one.
    std::string archiveFolder;
    try {
        // The month of the processing start: one request never splits
        // across two month folders at midnight of a month's end.
        if (ArchiveApplies(&request))
            archiveFolder = ArchiveMonthFolder(*cfg_, hand.start);
    } catch (...) {
        archiveFolder.clear();
    }
    if (!LumoTakenRequests::MarkAnswered(request.FileName, TLumoAnsweredRequest{response.FileName, archiveFolder,
                                                                                hand.requestGuid, hand.start}))
        LumoTakenRequests::Remove(request.FileName);  // never answered twice, even without archive copies
    try {
        if (onAnswered_)
            onAnswered_(*this, request);
    } catch (...) {
    }
    try {
        if (!archiveFolder.empty())
            ArchiveRequestAndResponse(archiveFolder, ArchiveSourceName(item.fileName(), hand.resend), request,
                                      response, hand.start, hand.requestGuid);
    } catch (...) {
    }
    const std::optional<TLumoKeptAnswer> kept = hand.reachedDevice ? TLumoKeptAnswer::Of(request) : std::nullopt;
    if (kept && !KeptAnswers().OnDisk(kept->authorId, kept->requestId)) {
        // Its kept entry waits for room: the record (marked running) stays,
        // without the archive copies already written, until it is on disk.
        LumoTakenRequests::MarkAnswered(request.FileName,
                                        TLumoAnsweredRequest{response.FileName, {}, hand.requestGuid, hand.start});
        awaitingKept_.push_back(TAwaitingKept{request.FileName, response.FileName, kept->authorId, kept->requestId});
    } else {
        LumoTakenRequests::Remove(request.FileName);
        try {
            DeleteTempFiles(request, response);
        } catch (...) {
        }
    }
}

void TLumoMachine::RunRequest(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand)
{
    TPOSARequest& request = *item.request();
    TPOSAResponse& response = *hand.response;
    // A family names the request so when its vendor's program answers it late.
    devstack::SetRequestInRun(RequestForLog(item));
    Stamp(response.SystemInfo.PosaRequestProcessStart);
    std::string notConfigured;
    if (!ValidateRequest(request, response, &notConfigured)) {
        // A device whose settings Lumo cannot use: the shop must mend them, so it is said there too.
        // A folder on a share that is not connected is no fault of the settings: said as what it is.
        const bool share = notConfigured.find(devcommon::OnShareNotConnectedWords) != std::string::npos;
        if (!notConfigured.empty())
            ReportNotReached(item, (share ? "sdílená složka zařízení není připojena (" :
                                            "zařízení nemá platnou konfiguraci (") + notConfigured + ")");
        return;
    }
    const std::string& authorId = request.AuthorMessage->AuthorId;
    TLumoSupportedHw* driver = cfg_->FindSupportedHwOfCaller(authorId, true);
    TLumoHwInstance* instance = cfg_->FindHwInstanceOfCaller(authorId, true);
    std::unique_ptr<TPOSSRequest> deviceRequest =
        driver && instance ? CreatePOSSRequest(driver->GetHwType(), *cfg_, *instance) : nullptr;
    std::string error;
    if (deviceRequest)
        convertor_->Convert(request, *deviceRequest, error);
    if (!deviceRequest || deviceRequest->IsEmpty()) {
        if (error.empty())
            error = LumoEngineResText(LumoEngineText::CommandNotSupported);
        response.Messages.Add(prcRequestError)->DetailMessage.SetMessage(error);
        return;
    }
    // The readiness test and the request it tests share one turn at a
    // vendor's program.
    const devcommon::TTurnForTheRequest oneTurn;
    if (!IsQuick(request)) {
        Stamp(response.SystemInfo.PossPingSend);
        const bool ready = instance->Identify();
        Stamp(response.SystemInfo.PossRsPingReceive);
        if (!ready) {
            // Why, as the family tells it, in the answer and on the error output.
            const std::string why = instance->IdentifyFailureText();
            TPOSAMessage* message = response.Messages.Add(prcHwInstanceNotReady);
            if (!why.empty())
                message->DetailMessage.SetMessage(why);
            ReportNotReached(item, "zařízení není připraveno" + (why.empty() ? std::string() : " (" + why + ")"));
            return;
        }
    }
    ExecuteOnDevice(item, hand, *instance, *deviceRequest);
}

void TLumoMachine::ExecuteOnDevice(TLumoPOSARequestContainerItem& item, TAnswerInHand& hand,
                                   TLumoHwInstance& instance, TPOSSRequest& deviceRequest)
{
    TPOSARequest& request = *item.request();
    TPOSAResponse& response = *hand.response;
    bool& reachedDevice = hand.reachedDevice;
    std::unique_ptr<TPOSSResponse> deviceResponse;
    std::exception_ptr failure;
    // The request reached its device only when something of it went out (a
    // command's bytes to the port, a request file to the vendor's program):
    // only then is its answer kept. A failure before that keeps nothing.
    const std::uint64_t sentBefore = devstack::OutgoingCount();
    devstack::ClearNotSentReason();
    devstack::ClearUnansweredNote();
    try {
        Stamp(response.SystemInfo.PossSend);
        // From here on the request may be carried out: a run that ends
        // before the answer must not send it to the device again.
        // Without that mark it does not go to the device at all.
        if (!request.FileName.empty() && !LumoTakenRequests::MarkRunning(request.FileName))
            throw std::runtime_error("Nelze zaznamenat, že požadavek je na zařízení: " +
                                     LumoTakenRequests::RunningName(request.FileName));
        try {
            deviceResponse = TLumoHwInstance::Process(instance, request, deviceRequest);
        } catch (...) {
            reachedDevice = devstack::OutgoingCount() != sentBefore;
            throw;
        }
        reachedDevice = devstack::OutgoingCount() != sentBefore;
        Stamp(response.SystemInfo.PossRsReceive);
        // The family gave up before anything went out and said why (its
        // vendor's program has not taken the last request, a request file
        // that could not be handed over): the device gave no answer, as for
        // any family that returns none, with the cause beside it. Also where
        // no answer is needed: a failure, never a success.
        const std::string& notSent = devstack::NotSentReason();
        const bool gaveUp = !reachedDevice && !deviceResponse && !notSent.empty();
        // Nothing went out and nothing came back, and nothing failed: the
        // family had nothing to send (a display text for a register without
        // display lines). Answered as any request without a device answer;
        // nothing to keep, since nothing can be carried out twice.
        const bool nothingToSend = !reachedDevice && !deviceResponse && !gaveUp;
        const auto kind = static_cast<std::uint8_t>(request.GetRequestType());
        const TLumoMachinePOSARequestCfg* entry = cfg_->machine().POSARequests().Find(kind);
        std::string notice;
        if (gaveUp) {
            // A reason that says when it may be sent again says it alone.
            const int lead = notSent.find(devcommon::ResendWhenSaidWords) != std::string::npos
                                 ? LumoEngineText::NothingReachedDeviceYet
                                 : LumoEngineText::NothingReachedDevice;
            response.Messages.Add(prcNoHwResponse)->DetailMessage.SetMessage(LumoEngineResText(lead) + " " + notSent);
        } else if ((entry && entry->hwResponseNeeded()) || (!reachedDevice && deviceResponse)) {
            // What the family answered without anything gone out is its
            // failure, also where no answer is needed: never a success.
            // What the family knows of it (a vendor's program took the
            // receipt and wrote no answer, or was stopped with it: the
            // printer may have printed it) is in the answer's detail, beside
            // the family's answer or in the one made without it.
            const std::string noted = reachedDevice ? devstack::UnansweredNote() : std::string();
            if (deviceResponse) {
                notice = convertor_->FillResponse(*deviceResponse, request, response, noted);
            } else {
                TPOSAMessage* message = response.Messages.Add(prcNoHwResponse);
                if (!noted.empty())
                    message->DetailMessage.SetMessage(noted);
            }
        }
        // What the family told of a request that went out, where no answer
        // of the device carries it, is said beside the answer the same way.
        if (reachedDevice && notice.empty())
            notice = devstack::UnansweredNote();
        // What failed beside the device's result (a document after a printed
        // receipt) stands in the answer's detail; the technician reads it
        // here as well. Where nothing went out, the line below says it all.
        if (reachedDevice && !notice.empty())
            ReportNotice(item, response, notice);
        if (!reachedDevice && !nothingToSend) {
            // Why, as the answer says it: its detail, else the device's message.
            const TPOSAMessage* said = response.Messages.Count() > 0 ? response.Messages.Items(0) : nullptr;
            std::string why = said ? said->DetailMessage.Message : std::string();
            if (why.empty() && said)
                why = said->DeviceMessage;
            ReportNotReached(item, why);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (ArchiveApplies(&request)) {
        try {
            ArchiveDeviceExchange(ArchiveMonthFolder(*cfg_, hand.start), item.fileName(), request, &deviceRequest,
                                  deviceResponse.get(), hand.start, hand.requestGuid);
        } catch (...) {
        }
    }
    deviceResponse.reset();
    if (failure)
        std::rethrow_exception(failure);
}

std::string TLumoMachine::ResponseText(TPOSAResponse& response)
{
    std::string text, error;
    if (response.SaveToString(text, error))
        return text;
    // A text that is not XML text (no UTF-8, or a control byte) is a fault on
    // our side (a device text read without its code page or not escaped): an
    // empty or partial answer would lose the request, so the answer says which
    // field could not be written instead.
    std::cerr << "lumo: " << response.FileName << ": odpověď nelze zapsat: " << error << '\n';
    ++unwritableAnswers_;
    response.SetData(CreatePOSAResponseData(response.GetResponseType()));
    // Without its result the answer is no success.
    for (int i = response.Messages.Count() - 1; i >= 0; --i)
        if (response.Messages.Items(i)->Code == prcOK)
            response.Messages.Delete(i);
    const std::string detail = LumoEngineResText(LumoEngineText::AnswerNotWritable) + " " + error;
    response.Messages.Add(prcUnknownError)->DetailMessage.SetMessage(detail);
    if (response.SaveToString(text, error))
        return text;
    // A device message itself holds the broken text.
    response.Messages.Clear();
    response.Messages.Add(prcUnknownError)->DetailMessage.SetMessage(detail);
    if (response.SaveToString(text, error))
        return text;
    throw std::runtime_error("Odpověď nelze zapsat: " + error);
}

bool TLumoMachine::SendResponse(TLumoPOSARequestContainerItem& item, TPOSAResponse& response)
{
    const TPOSARequest& request = *item.request();
    auto render = [&] { return AnswerText(response, item.receivedVersion(), request.Version); };
    std::string text = render();
    std::string error;
    // The copy in the temporary folder is read again only for the archive:
    // it is not worth a flush of its own.
    const bool kept = LumoWriteAnswerFile(response.FileName, text, std::nullopt, error, platform::SafeSync::Nothing) ==
                      TLumoWriteResult::Written;

    const std::string responseFileName =
        request.AuthorMessage ? request.AuthorMessage->ResponseFileName : std::string();
    if (!item.socketMark().empty()) {
        if (!kept) {
            // The client still gets its answer, saying that it was not kept.
            std::cerr << "lumo: " << response.FileName << ": odpověď nelze zapsat: " << error << '\n';
            response.Messages.Add(prcResponseSaveError);
            text = render();
        }
        if (responseFileName.empty())
            return true;
        // Connection events already received decide whether the client is still there.
        platform::Clock::pumpEvents();
        if (QCoreApplication::instance() && !platform::Clock::eventPumping())
            QCoreApplication::processEvents();
        if (clientSender_)
            clientSender_(item.socketMark(), text);
        return true;
    }
    if (!kept) {
        ReportTrouble("answer", AnswerTroubleText(response.FileName + ": " + error));
        return false;
    }
    if (responseFileName.empty()) {
        ClearTrouble("answer");
        return true;
    }

    const std::string target = ResolveResponsePath(responseFileName);
    const std::string fallback = OutputPath(responseFileName);
    // The place Ledra named. When it exists but the answer may not go there
    // (a link on the way, a folder under its name, Lumo's own places), that
    // is no plain delivery to the output folder: the answer says so.
    std::string named = WithSlashes(responseFileName);
    if (!named.empty() && named.front() != '/')
        named = platform::IncludeTrailingPathDelimiter(cfg_->machine().dirOut()) + named;
    std::error_code ec;
    const bool namedFolderExists = fs::is_directory(fs::path(named).parent_path(), ec);
    TLumoWriteResult result = TLumoWriteResult::Refused;
    const bool attempted = !target.empty() && (target == named || !namedFolderExists);
    if (attempted) {
        bool begun = false;
        result = LumoWriteAnswerFile(target, text, target == fallback ? std::nullopt : item.owner(), error,
                                     platform::SafeSync::FileAndFolder, &begun);
        if (begun)
            NoteAnswerFolder(fs::path(target).parent_path().string() + "/");
    } else if (error.empty()) {
        error = "není to místo pro odpověď";
    }
    if (result == TLumoWriteResult::Failed) {
        ReportTrouble("answer", AnswerTroubleText(target + ": " + error));
        return false;
    }
    if (result == TLumoWriteResult::Written) {
        ClearTrouble("answer");
        return true;
    }

    // The named place may not be written: the answer goes to the output
    // folder, saying so; when its name is taken there too, under a name of
    // its own; when even that fails, the archive keeps why.
    std::cerr << "lumo: " << (attempted ? target : named) << ": sem odpověď zapsat nelze"
              << (error.empty() ? std::string() : " (" + error + ")") << '\n';
    bool saidSo = false;
    for (const auto& message : response.Messages)
        saidSo = saidSo || message->Code == prcResponseSaveError;
    if (!saidSo)  // said already when an earlier tick got this far
        response.Messages.Add(prcResponseSaveError);
    text = render();
    if (!response.SaveToFile(response.FileName)) {
        ReportTrouble("answer", AnswerTroubleText(response.FileName));
        return false;
    }
    if (!fallback.empty() && !(attempted && target == fallback)) {
        result = LumoWriteAnswerFile(fallback, text, std::nullopt, error);
        if (result == TLumoWriteResult::Failed) {
            ReportTrouble("answer", AnswerTroubleText(fallback + ": " + error));
            return false;
        }
        if (result == TLumoWriteResult::Written) {
            ClearTrouble("answer");
            return true;
        }
        std::cerr << "lumo: " << fallback << ": odpověď nelze zapsat: " << error << '\n';
    }
    return SendUnderOwnName(fallback.empty() ? NamelessAnswerFile : FileNamePart(fallback),
                            attempted ? target : named, text);
}

bool TLumoMachine::SendUnderOwnName(const std::string& fileName, const std::string& asked, const std::string& text)
{
    // Neither where it was asked nor under its name in the output folder
    // (a folder, or another user's file, holds that name): the answer is
    // not lost, it goes beside the others under a name nobody else has.
    const std::string folder = cfg_->machine().dirOut();
    std::string own, error;
    const TLumoWriteResult result = LumoWriteAnswerUnderOwnName(folder, fileName, text, own, error);
    if (result == TLumoWriteResult::Failed) {
        ReportTrouble("answer", AnswerTroubleText(folder + ": " + error));
        return false;
    }
    ClearTrouble("answer");
    if (result == TLumoWriteResult::Written)
        std::cerr << "lumo: " << asked << ": odpověď zapsána pod vlastním názvem " << own << '\n';
    else
        std::cerr << "lumo: " << folder << ": odpověď nelze zapsat: " << error << '\n';
    return true;
}

std::string TLumoMachine::AnswerText(TPOSAResponse& response, const std::string& receivedVersion,
                                     const std::string& requestVersion)
{
    // The answer as delivered: lowered to the version the request came in,
    // lines ended by CR LF.
    std::string text = ResponseText(response);
    if (receivedVersion != requestVersion) {
        std::string lowered;
        if (transformer_->TransformResponse(text, response.Version, response.GetResponseType(), receivedVersion,
                                            lowered))
            text = lowered;
    }
    return CrLfLines(text);
}

void TLumoMachine::ReportTrouble(const std::string& key, const std::string& text)
{
    if (!troubles_.emplace(key, text).second)
        return;  // said already; it is said again once it went away and came back
    std::cerr << "lumo: " << text << '\n';
    if (onTrouble_) {
        try {
            onTrouble_(text);
        } catch (...) {
        }
    }
}

std::string TLumoMachine::OutputPath(const std::string& responseFileName) const
{
    const std::string file = FileNamePart(WithSlashes(responseFileName));
    if (file.empty() || file == "." || file == "..")
        return {};
    return platform::IncludeTrailingPathDelimiter(cfg_->machine().dirOut()) + file;
}

void TLumoMachine::AddOtherBaseFolders(TProtectedPlaces& places, const std::string& iniName) const
{
    // A folder on the way to the configuration read that holds a lumo.ini,
    // or the folders the configuration names relative to it, is another
    // till's: its input, Tmp and archive folders are that Lumo's own (its
    // lock, the documents its vendor program holds), also where named whole
    // elsewhere, and so is its lumo.ini. One that holds those folders is
    // that till's base folder, Lumo's as this one's is this Lumo's (its port
    // links too): it takes answers only in its own output folder. A shop
    // folder that holds only the shared files (lumo.cfg, a shared lumo.ini)
    // has none of them, and takes answers beside them.
    for (const fs::path& folder : FoldersOnTheWay(cfgPath_)) {
        if (folder.empty() || folder == places.base)
            continue;
        const std::vector<std::string> named =
            cfg_->MachineFoldersUnder(platform::IncludeTrailingPathDelimiter(folder.string()));
        const fs::path own[] = {Resolved(named[0]), Resolved(named[2]), Resolved(named[3])};
        std::error_code ec;
        bool withFolders = false;
        for (const fs::path& name : own)
            withFolders = withFolders || (IsWithin(name, folder) && fs::is_directory(name, ec));
        if (!withFolders && !fs::exists(fs::symlink_status(folder / iniName, ec)))
            continue;
        places.files.push_back({folder / iniName, false});
        places.folders.insert(places.folders.end(), std::begin(own), std::end(own));
        if (withFolders)
            places.otherBases.push_back({Resolved(folder.string()), Resolved(named[1])});
    }
}

bool TLumoMachine::IsProtected(const std::string& path) const
{
    const TLumoMachineCfg& m = cfg_->machine();
    const std::string& base = cfg_->RelativeNamesFolder();
    std::vector<std::string> named = {cfgPath_, base, m.dirIn(), m.dirOut(), m.dirTmp(), m.dirArchive()};
    named.insert(named.end(), protectedPaths_.begin(), protectedPaths_.end());
    if (!protectedPlaces_ || protectedPlaces_->named != named) {
        TProtectedPlaces places;
        // The configuration where it is named and where its link leads (a
        // file the shop's tills share): its backups lie beside the name and
        // its replacement's temporary file beside the file. The folder it
        // lies in is the shop's, and may take answers.
        const std::string ini = ReplaceExtension(cfgPath_, ".ini");
        const fs::path cfgFile = Resolved(cfgPath_);
        places.files = {{InResolvedFolder(cfgPath_), true},
                        {cfgFile, true},
                        {Resolved(ini), false},
                        {cfgFile.parent_path() / fs::path(ini).filename(), false}};
        places.folders = {Resolved(m.dirIn()), Resolved(m.dirTmp()), Resolved(m.dirArchive())};
        places.base = base.empty() ? fs::path() : Resolved(base);
        places.output = Resolved(m.dirOut());
        for (const std::string& extra : protectedPaths_) {
            std::error_code ec;
            if (fs::is_directory(extra, ec))
                places.folders.push_back(Resolved(extra));
            else
                places.files.push_back({Resolved(extra), false});
        }
        AddOtherBaseFolders(places, fs::path(ini).filename().string());
        places.named = std::move(named);
        protectedPlaces_ = std::move(places);
    }
    const auto lumos = [&](const fs::path& target) {
        for (const TProtectedFile& file : protectedPlaces_->files)
            if (IsNameOf(target, file.path, file.backups))
                return true;
        const auto within = [&](const fs::path& folder) {
            return !folder.empty() && folder != folder.root_path() && IsWithin(target, folder);
        };
        for (const fs::path& folder : protectedPlaces_->folders)
            if (within(folder))
                return true;
        // This till's own output folder takes answers wherever it lies.
        if (within(protectedPlaces_->output))
            return false;
        for (const auto& [other, output] : protectedPlaces_->otherBases)
            if (within(other) && !within(output))
                return true;
        return within(protectedPlaces_->base);
    };
    // The name in its folder counts: a link there (the shop's ports/COM7)
    // is Lumo's wherever it leads. A link elsewhere is replaced, not
    // followed, unless it leads to Lumo's own.
    if (lumos(EntryOfName(path)))
        return true;
    std::error_code ec;
    return fs::is_symlink(fs::symlink_status(path, ec)) && lumos(Resolved(path));
}

std::string TLumoMachine::ResolveResponsePath(const std::string& responseFileName) const
{
    std::string name = WithSlashes(responseFileName);
    // A relative name means nothing to Lumo's working folder: it lies under
    // the output folder.
    if (!name.empty() && name.front() != '/')
        name = platform::IncludeTrailingPathDelimiter(cfg_->machine().dirOut()) + name;
    const fs::path path(name);
    bool direct = true;
    for (const fs::path& part : path)
        if (part == "..")
            direct = false;
    std::error_code ec;
    const fs::path folder = path.parent_path();
    if (direct && (folder.empty() || !fs::is_directory(folder, ec)))
        direct = false;
    // A link or a FIFO under the name is replaced by the answer (never
    // followed or opened); a folder or a device keeps it.
    const fs::file_status entry = fs::symlink_status(path, ec);
    if (direct && (fs::is_directory(entry) || fs::is_character_file(entry) || fs::is_block_file(entry)))
        direct = false;
    if (direct && IsProtected(name))
        direct = false;
    if (direct)
        return name;
    return OutputPath(responseFileName);
}

bool TLumoMachine::ArchiveApplies(const TPOSARequest* request) const
{
    if (!request || !cfg_->machine().archive())
        return false;
    return request->GetRequestType() != TPOSARequestType::DisplayText || cfg_->machine().dispArchiveAllowed();
}

void TLumoMachine::ArchiveDeviceExchange(const std::string& folder, const std::string& sourceFileName,
                                         const TPOSARequest& request, const TPOSSRequest* deviceRequest,
                                         const TPOSSResponse* deviceResponse, platform::TDateTime start,
                                         const std::string& requestGuid)
{
    if (!FileExists(request.FileName))
        return;
    SaveExchangeLog(folder, sourceFileName, deviceRequest, requestGuid, start, deviceResponse);
}

void TLumoMachine::ArchiveRequestAndResponse(const std::string& folder, const std::string& sourceFileName,
                                             const TPOSARequest& request, const TPOSAResponse& response,
                                             platform::TDateTime start, const std::string& requestGuid)
{
    if (!FileExists(request.FileName))
        return;
    std::error_code ec;
    fs::create_directories(folder, ec);
    const std::string base = platform::IncludeTrailingPathDelimiter(folder) + FileNamePart(WithSlashes(sourceFileName));
    std::string error;
    bool ok = ec ? (error = folder + ": " + ec.message(), false)
                 : SafeCopyFile(request.FileName, ExchangeFileName(base, requestGuid, start), &error,
                                platform::SafeSync::Nothing);
    // No recovery reads the archive: its copies are whole when renamed into
    // place, and not flushed each on its own.
    if (ok && FileExists(response.FileName))
        ok = SafeCopyFile(response.FileName, ExchangeFileName(ReplaceExtension(base, ".ars"), requestGuid, start),
                          &error, platform::SafeSync::Nothing);
    if (ok) {
        ClearTrouble("archive");
        return;
    }
    ReportTrouble("archive", "Kopie požadavků a odpovědí nelze zapsat do archivu " + folder + " (" + error +
                                 "); požadavky přesto dostávají odpovědi.");
}

void TLumoMachine::RemoveAnswerLeftovers()
{
    // The answer writer's temporary files where this run wrote answers and in
    // the output folder (Lumo's own), and those of the configuration's
    // replacement beside it.
    std::set<std::string> folders(answerFolders_.begin(), answerFolders_.end());
    folders.insert(platform::IncludeTrailingPathDelimiter(cfg_->machine().dirOut()));
    const fs::path cfgFile(cfgPath_);
    const std::string cfgName = cfgFile.filename().string();
    const std::string cfgFolder =
        platform::IncludeTrailingPathDelimiter((cfgFile.has_parent_path() ? cfgFile.parent_path() : fs::path(".")).string());
    for (const std::string& folder : folders)
        RemoveForeignLeftovers(folder, {});
    // Beside the configuration only its own replacements, unless answers went there too.
    if (!folders.count(cfgFolder))
        RemoveForeignLeftovers(cfgFolder, {cfgName, cfgName + ".bak"}, false, false);
    // The archive copies of this month and the last (a run killed while it
    // wrote them leaves their partial files).
    const platform::TDateTime now = platform::Now();
    const platform::LocalDateTime today = platform::DecodeDateTime(now);
    platform::TDateTime firstOfMonth = now;
    platform::TryEncodeDate(today.year, today.month, 1, firstOfMonth);
    // The day before the first of this month lies in the last.
    for (const std::string& folder : {ArchiveMonthFolder(*cfg_, now), ArchiveMonthFolder(*cfg_, firstOfMonth - 1)}) {
        std::error_code ec;
        if (fs::is_directory(folder, ec))
            RemoveForeignLeftovers(folder, {}, true, false);
    }
}

void TLumoMachine::NoteAnswerFolder(const std::string& folder)
{
    // A folder new to this run: what an earlier run's writes left there goes now.
    if (answerFolders_.insert(folder).second)
        RemoveForeignLeftovers(folder, {});
}

void TLumoMachine::RemoveForeignLeftovers(const std::string& folder, const std::vector<std::string>& fileNames,
                                          bool anyPart, bool answerTemps)
{
    for (const std::string& part :
         LumoTakenRequests::ForeignLeftovers(folder, fileNames, LeftoverAgeSeconds, anyPart, answerTemps)) {
        RemoveFile(part);
        std::cerr << "lumo: " << part << ": zbytek přerušeného zápisu; odstraněn\n";
    }
}

bool TLumoMachine::SendToClient(const std::string& socketMark, const std::string& bytes)
{
    return clientSender_ && clientSender_(socketMark, bytes);
}

void TLumoMachine::ForgetHeldAnswer(const std::string& copy)
{
    heldAnswers_.erase(copy);
}

std::set<std::string> TLumoMachine::TakeReleased()
{
    std::set<std::string> released = std::move(released_);
    released_.clear();
    return released;
}

bool TLumoMachine::HasUnsettled() const
{
    return !released_.empty() || !awaitingKept_.empty() || (keptAnswers_ && keptAnswers_->HasPending());
}

void TLumoMachine::DeleteTempFiles(const TPOSARequest& request, const TPOSAResponse& response)
{
    RemoveFile(request.FileName);
    RemoveFile(response.FileName);
}

TLumoKeptAnswers& TLumoMachine::KeptAnswers()
{
    if (!keptAnswers_)
        keptAnswers_ = std::make_unique<TLumoKeptAnswers>(cfg_->machine().dirTmp());
    return *keptAnswers_;
}

bool TLumoMachine::Keep(const TLumoKeptAnswer& kept)
{
    std::string error;
    if (KeptAnswers().Keep(kept, &error)) {
        ClearTrouble("kept");
        return true;
    }
    ReportTrouble("kept", "Odpovědi uschované pro znovu poslané požadavky nelze zapsat (" + error +
                              "); záznamy jejich požadavků zůstávají, dokud nebude místo.");
    return false;
}

bool TLumoMachine::KeepLeftOutcome(const TPOSARequest& request, const std::string& source,
                                   const std::string& client)
{
    auto kept = TLumoKeptAnswer::Of(request);
    if (!kept || KeptAnswers().Find(kept->authorId, kept->requestId))
        return !kept || KeptAnswers().OnDisk(kept->authorId, kept->requestId);
    kept->outcomeUnknown = true;
    if (!source.empty() || !client.empty())
        kept->source = SourceForLog(source, client);
    return Keep(*kept);
}

bool TLumoMachine::KeepLeftAnswer(const TLumoTakenRequest& record)
{
    TPOSARequest request;
    if (!record.running || !record.answered || !request.LoadFromFile(record.copy))
        return true;
    auto kept = TLumoKeptAnswer::Of(request);
    if (!kept)
        return true;
    if (!KeptAnswers().Find(kept->authorId, kept->requestId)) {
        kept->source = SourceForLog(record.source, record.client);
        TPOSAResponse answer;
        std::string text;
        // The copy is the answer as delivered: kept as it is when it is of
        // the interface the engine answers in, else as of unknown outcome.
        if (answer.LoadFromFile(record.answered->answerCopy) && answer.Version == request.Version &&
            answer.SaveToString(text))
            kept->answer = text;
        kept->outcomeUnknown = kept->answer.empty();
        if (Keep(*kept))
            return true;
    } else if (KeptAnswers().OnDisk(kept->authorId, kept->requestId)) {
        return true;
    }
    awaitingKept_.push_back(TAwaitingKept{record.copy, record.answered->answerCopy, kept->authorId, kept->requestId});
    return false;
}

void TLumoMachine::SettleAwaitingKept()
{
    if (awaitingKept_.empty() && !(keptAnswers_ && keptAnswers_->HasPending()))
        return;
    std::string error;
    if (KeptAnswers().WritePending(&error) == 0)
        ClearTrouble("kept");
    std::erase_if(awaitingKept_, [&](const TAwaitingKept& awaiting) {
        if (!KeptAnswers().OnDisk(awaiting.authorId, awaiting.requestId))
            return false;
        LumoTakenRequests::Remove(awaiting.copy);
        RemoveFile(awaiting.copy);
        RemoveFile(awaiting.answerCopy);
        return true;
    });
}

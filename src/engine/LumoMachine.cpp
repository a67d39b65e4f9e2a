#include "engine/LumoMachine.h"

#include <QCoreApplication>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <stdexcept>
#include <system_error>

#include "engine/LumoAnswerFile.h"
#include "engine/LumoEngineTexts.h"
#include "engine/LumoTakenRequests.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoFactories.h"
#include "framework/POSSRequest.h"
#include "library/POSAGlProcs.h"
#include "platform/Clock.h"
#include "platform/Guid.h"
#include "platform/SpecialFolders.h"
#include "posa/POSARequest.h"
#include "posa/POSAResponse.h"
#include "posa/payloads/POSADisplayText.h"
#include "posa/versions/POSAPackTransformer.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* AnswerAuthorName = "Lumo";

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

std::string WithTrailingSeparator(const std::string& folder)
{
    if (folder.empty() || folder.back() == '/' || folder.back() == '\\')
        return folder;
    return folder + "/";
}

fs::path Resolved(const std::string& path)
{
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(fs::path(path), ec);
    return ec ? fs::path(path).lexically_normal() : resolved;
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

}  // namespace

std::unique_ptr<TLumoMachine> TLumoMachine::Create(const std::string& cfgPath, const std::string& dirIn,
                                                   const std::string& dirOut, const std::string& dirTmp,
                                                   const std::string& dirArchive, std::string& error)
{
    const TVersionCtrl version(ProgramVersionText());
    std::unique_ptr<TLumoMachine> machine(new TLumoMachine(cfgPath, version, dirIn, dirOut, dirTmp, dirArchive));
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

bool TLumoMachine::ValidateRequest(TPOSARequest& request, TPOSAResponse& response)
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
    if (!instance || !instance->IsConfigured())
        fail(prcInvalidHwConfig);
    if (!instance || !cfg_->supportedHws().FindByType(instance->GetHwType()))
        fail(prcUnknownHwType);
    return valid;
}

void TLumoMachine::ProcessRequest(TLumoPOSARequestContainerItem& item)
{
    TPOSARequest* request = item.request();
    if (!request)
        return;
    auto response = std::make_unique<TPOSAResponse>();
    response->SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
    response->SetData(CreatePOSAResponseData(POSARequestTypeToResponseType(request->GetRequestType())));

    platform::TDateTime start = platform::Now();
    std::string requestGuid = platform::NewGuidText();
    // An answer known from an earlier tick whose answer could not be written.
    bool known = false;
    if (auto held = heldAnswers_.find(request->FileName); held != heldAnswers_.end()) {
        if (held->second.response) {
            response = std::move(held->second.response);
            start = held->second.start;
            requestGuid = held->second.requestGuid;
            known = true;
        }
        heldAnswers_.erase(held);
    }
    request->SetResponse(response.get());
    try {
        if (onProcessing_)
            onProcessing_(*this, *request);
        // A request sent again under the id of one answered before, or of
        // one that was on the device when Lumo ended.
        std::optional<TLumoKeptAnswer> kept;
        if (!known) {
            start = platform::Now();
            requestGuid = platform::NewGuidText();
            kept = FindKeptAnswer(request->Id);
        }
        auto again = std::make_unique<TPOSAResponse>();
        if (known) {
            // Its result stands; only the delivery is still to do.
        } else if (kept && !kept->outcomeUnknown && again->LoadFromString(kept->answer)) {
            std::cerr << "lumo: " << item.fileName() << ": požadavek " << request->Id
                      << " poslán znovu; dostane odpověď, kterou už měl, a na zařízení se znovu neposílá\n";
            response = std::move(again);
            request->SetResponse(response.get());
        } else if (item.outcomeUnknown() || kept) {
            if (!item.outcomeUnknown())
                std::cerr << "lumo: " << item.fileName() << ": požadavek " << request->Id
                          << " poslán znovu; při ukončení Lumo byl na zařízení, proto dostane odpověď s neznámým "
                             "výsledkem a na zařízení se znovu neposílá\n";
            // Lumo ended while the device had it: it may have been printed
            // or paid. Sending it again could do that twice.
            Stamp(response->SystemInfo.PosaRequestProcessStart);
            response->Messages.Add(prcNoHwResponse)
                ->DetailMessage.SetMessage(LumoEngineResText(LumoEngineText::OutcomeUnknown));
            // The one answer Ledra has to match to its request by itself.
            response->RequestAssociation.SetId(request->Id);
        } else {
            RunRequest(*request, *response, item.fileName(), start, requestGuid);
        }
    } catch (const std::exception& e) {
        response->Messages.Add(prcUnknownError)->DetailMessage.SetMessage(e.what());
    } catch (...) {
        response->Messages.Add(prcUnknownError);
    }

    bool answered = true;
    try {
        if (response->Messages.Count() == 0)
            response->Messages.Add(prcOK);
        Stamp(response->SystemInfo.PosaRsSend);
        response->SetFileName(WithTrailingSeparator(cfg_->machine().dirTmp()) + platform::NewGuidText() + ".tmp");
        TPOSAAuthorMessage& author = *response->AuthorMessage;
        author.SetAuthorName(AnswerAuthorName);
        author.SetAuthorId(cfg_->machine().id());
        author.SetNow();
        answered = SendResponse(item, *response);
    } catch (const std::exception& e) {
        // The answer could not be delivered whole; the archive keeps why.
        response->Messages.Add(prcUnknownError)->DetailMessage.SetMessage(e.what());
        response->SaveToFile(response->FileName);
    } catch (...) {
    }

    if (!answered) {
        // Nothing was delivered: the request stays, with its working copy
        // and (when the device had it) its running mark, for a later tick,
        // and its answer as it is now, to be written once there is room.
        LumoTakenRequests::Release(request->FileName);
        released_.insert(request->FileName);
        RemoveFile(response->FileName);
        request->SetResponse(nullptr);
        heldAnswers_[request->FileName] = THeldAnswer{std::move(response), start, requestGuid};
        request->SetResponse(heldAnswers_[request->FileName].response.get());
        try {
            if (onProcessed_)
                onProcessed_(*this, *request);
        } catch (...) {
        }
        request->SetResponse(nullptr);
        return;
    }
    // Answered: from here on it is never answered again. The record says
    // so until the archive copies are written: a run that ends in between
    // leaves them to the next one.
    bool archive = false;
    std::string archiveFolder;
    try {
        archive = ArchiveApplies(request);
        // The month of the processing start: one request never splits
        // across two month folders at midnight of a month's end.
        if (archive)
            archiveFolder = ArchiveMonthFolder(*cfg_, start);
    } catch (...) {
        archive = false;
    }
    if (!LumoTakenRequests::MarkAnswered(request->FileName,
                                         TLumoAnsweredRequest{response->FileName, archiveFolder, requestGuid, start}))
        LumoTakenRequests::Remove(request->FileName);  // never answered twice, even without archive copies
    try {
        if (onAnswered_)
            onAnswered_(*this, *request);
    } catch (...) {
    }
    try {
        if (archive)
            ArchiveRequestAndResponse(archiveFolder, item.fileName(), *request, *response, start, requestGuid);
    } catch (...) {
    }
    LumoTakenRequests::Remove(request->FileName);
    try {
        DeleteTempFiles(*request, *response);
    } catch (...) {
    }
    try {
        if (onProcessed_)
            onProcessed_(*this, *request);
    } catch (...) {
    }
    request->SetResponse(nullptr);
}

void TLumoMachine::RunRequest(TPOSARequest& request, TPOSAResponse& response, const std::string& sourceFileName,
                              platform::TDateTime start, const std::string& requestGuid)
{
    Stamp(response.SystemInfo.PosaRequestProcessStart);
    if (!ValidateRequest(request, response))
        return;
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
    if (!IsQuick(request)) {
        Stamp(response.SystemInfo.PossPingSend);
        const bool ready = instance->Identify();
        Stamp(response.SystemInfo.PossRsPingReceive);
        if (!ready) {
            response.Messages.Add(prcHwInstanceNotReady);
            return;
        }
    }
    ExecuteOnDevice(request, response, *instance, *deviceRequest, sourceFileName, start, requestGuid);
}

void TLumoMachine::ExecuteOnDevice(TPOSARequest& request, TPOSAResponse& response, TLumoHwInstance& instance,
                                   TPOSSRequest& deviceRequest, const std::string& sourceFileName,
                                   platform::TDateTime start, const std::string& requestGuid)
{
    std::unique_ptr<TPOSSResponse> deviceResponse;
    std::exception_ptr failure;
    try {
        Stamp(response.SystemInfo.PossSend);
        // From here on the request may be carried out: a run that ends
        // before the answer must not send it to the device again.
        // Without that mark it does not go to the device at all.
        if (!request.FileName.empty() && !LumoTakenRequests::MarkRunning(request.FileName))
            throw std::runtime_error("Nelze zaznamenat, že požadavek je na zařízení: " +
                                     LumoTakenRequests::RunningName(request.FileName));
        deviceResponse = TLumoHwInstance::Process(instance, request, deviceRequest);
        Stamp(response.SystemInfo.PossRsReceive);
        const auto kind = static_cast<std::uint8_t>(request.GetRequestType());
        const TLumoMachinePOSARequestCfg* entry = cfg_->machine().POSARequests().Find(kind);
        if (entry && entry->hwResponseNeeded()) {
            if (deviceResponse)
                convertor_->FillResponse(*deviceResponse, request, response);
            else
                response.Messages.Add(prcNoHwResponse);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (ArchiveApplies(&request)) {
        try {
            ArchiveDeviceExchange(ArchiveMonthFolder(*cfg_, start), sourceFileName, request, &deviceRequest,
                                  deviceResponse.get(), start, requestGuid);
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
    // Kept before it goes out: a client that loses its connection (or a
    // Lumo that ends) before the answer arrives sends the request again.
    if (KeepsAnswer(item))
        KeepAnswer(TLumoKeptAnswer{request.Id, false, ResponseText(response)});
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
    // (a link, no regular file, Lumo's own files), that is no plain
    // delivery to the output folder: the answer says so.
    std::string named = WithSlashes(responseFileName);
    if (!named.empty() && named.front() != '/')
        named = WithTrailingSeparator(cfg_->machine().dirOut()) + named;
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
    // folder, saying so; when even that fails, the archive keeps why.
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
    if ((attempted && target == fallback) || fallback.empty())
        return true;
    result = LumoWriteAnswerFile(fallback, text, std::nullopt, error);
    if (result == TLumoWriteResult::Failed) {
        ReportTrouble("answer", AnswerTroubleText(fallback + ": " + error));
        return false;
    }
    ClearTrouble("answer");
    if (result == TLumoWriteResult::Refused)
        std::cerr << "lumo: " << fallback << ": odpověď nelze zapsat: " << error << '\n';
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
    return WithTrailingSeparator(cfg_->machine().dirOut()) + file;
}

bool TLumoMachine::IsProtected(const std::string& path) const
{
    const fs::path target = Resolved(path);
    const TLumoMachineCfg& m = cfg_->machine();
    const fs::path cfgFile = Resolved(cfgPath_);
    std::vector<fs::path> folders = {cfgFile.parent_path(), Resolved(m.dirIn()), Resolved(m.dirTmp()),
                                     Resolved(m.dirArchive())};
    std::vector<fs::path> files = {cfgFile, Resolved(ReplaceExtension(cfgPath_, ".ini"))};
    for (const std::string& extra : protectedPaths_) {
        std::error_code ec;
        (fs::is_directory(extra, ec) ? folders : files).push_back(Resolved(extra));
    }
    for (const fs::path& file : files)
        if (target == file)
            return true;
    for (const fs::path& folder : folders)
        if (!folder.empty() && folder != folder.root_path() && IsWithin(target, folder))
            return true;
    return false;
}

std::string TLumoMachine::ResolveResponsePath(const std::string& responseFileName) const
{
    std::string name = WithSlashes(responseFileName);
    // A relative name means nothing to Lumo's working folder: it lies under
    // the output folder.
    if (!name.empty() && name.front() != '/')
        name = WithTrailingSeparator(cfg_->machine().dirOut()) + name;
    const fs::path path(name);
    bool direct = true;
    for (const fs::path& part : path)
        if (part == "..")
            direct = false;
    std::error_code ec;
    const fs::path folder = path.parent_path();
    if (direct && (folder.empty() || !fs::is_directory(folder, ec)))
        direct = false;
    if (direct && fs::exists(fs::symlink_status(path, ec)) && !fs::is_regular_file(fs::symlink_status(path, ec)))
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
    const std::string base = WithTrailingSeparator(folder) + FileNamePart(WithSlashes(sourceFileName));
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

void TLumoMachine::DeleteTempFiles(const TPOSARequest& request, const TPOSAResponse& response)
{
    RemoveFile(request.FileName);
    RemoveFile(response.FileName);
}

bool TLumoMachine::KeepsAnswer(const TLumoPOSARequestContainerItem& item) const
{
    const TPOSARequest* request = item.request();
    if (!request || request->Id.empty() || !request->AuthorMessage ||
        request->AuthorMessage->ResponseFileName.empty())
        return false;
    return !item.socketMark().empty() || item.takenAgain();
}

void TLumoMachine::KeepAnswer(const TLumoKeptAnswer& kept)
{
    if (kept.requestId.empty())
        return;
    const std::int64_t nowMs = platform::Clock::current().monotonicMs();
    std::erase_if(keptInMemory_, [&](const auto& entry) {
        return nowMs - entry.second.sinceMs >= LumoKeptAnswers::KeepSeconds * 1000;
    });
    std::string error;
    if (LumoKeptAnswers::Keep(cfg_->machine().dirTmp(), kept, &error)) {
        keptInMemory_.erase(kept.requestId);
        ClearTrouble("kept");
        return;
    }
    keptInMemory_[kept.requestId] = TKeptInMemory{kept, nowMs};
    ReportTrouble("kept", "Odpovědi uschované pro znovu poslané požadavky nelze zapsat (" + error +
                              "); do ukončení Lumo zůstávají jen v paměti.");
}

std::optional<TLumoKeptAnswer> TLumoMachine::FindKeptAnswer(const std::string& requestId) const
{
    if (requestId.empty())
        return std::nullopt;
    if (auto found = keptInMemory_.find(requestId); found != keptInMemory_.end()) {
        const std::int64_t ageMs = platform::Clock::current().monotonicMs() - found->second.sinceMs;
        if (ageMs < LumoKeptAnswers::KeepSeconds * 1000)
            return found->second.kept;
    }
    return LumoKeptAnswers::Find(cfg_->machine().dirTmp(), requestId);
}

#include "devices/efox/LumoEFoxHwInstance.h"

#include "devices/common/ConnectionText.h"
#include "deviceedge/CfgXml.h"
#include "platform/SpecialFolders.h"
#include "devices/common/CommunicatorHolder.h"
#include "devices/common/DeviceNames.h"
#include "devices/common/DeviceRequests.h"
#include "devices/common/SettingRows.h"
#include "deviceedge/FileExchange.h"
#include "deviceedge/Outgoing.h"
#include "deviceedge/SerialLine.h"
#include "deviceedge/StackTypes.h"
#include "devices/efox/FisRetail.h"
#include "devices/efox/LumoEFoxSupportedHw.h"
#include "devices/efox/profis/PfCommunicator.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "framework/LumoProcess.h"
#include "framework/VersionCtrl.h"
#include "library/POSAGlProcs.h"
#include "platform/Guid.h"
#include "platform/XmlDom.h"


#include <iostream>
#include <chrono>
#include <stdexcept>

namespace {

using namespace devcfg;

const char* const CashTenderName = "Hotovosť";

Currency Raw(std::int64_t raw)
{
    return Currency::fromRaw(raw);
}

void SetRound(TLumoEFoxRoundCfg& round, std::int64_t minimal, std::int64_t border, bool inclusive)
{
    round.minimal = Raw(minimal);
    round.upBorder = Raw(border);
    round.upBorderIncl = inclusive;
}

std::unique_ptr<TLumoEFoxPaymentsSetupItem> CashTender(std::uint8_t id)
{
    auto tender = std::make_unique<TLumoEFoxPaymentsSetupItem>();
    tender->Code = id;
    tender->Name = CashTenderName;
    tender->Symbols = {"EUR", "Eur", "HOTOVOST"};
    return tender;
}

// What VeriFi answered to a document it ran to its end.
struct TVeriFiDocumentAnswer {
    bool written = false;   // an answer file is there
    bool answered = false;  // it holds an answer document
    int code = -1;
    std::string description;

    explicit TVeriFiDocumentAnswer(const std::string& answerFile)
        : written(devcommon::VendorFileExists(answerFile))
    {
        const auto read = ReadFisRetailResponse(answerFile);
        answered = read.HasResponse();
        code = read.code;
        description = read.description;
    }
    bool Succeeded() const { return answered && code == 0; }
    // Why it failed: VeriFi's words and code, or no answer.
    std::string Fault() const
    {
        if (!answered)
            return written ? SEFoxNoVeriFiAnswer : SEFoxNoVeriFiAnswerFile;
        const std::string number = "kód " + std::to_string(code);
        return description.empty() ? number : description + " (" + number + ")";
    }
};

// "Dokument FS_CMND_OPEN_DRAWER": a document as the user is told of it.
std::string DocumentText(const TPOSSEFoxRequestAppendix& document)
{
    const std::string name = ReadFisRetailDocumentName(document.GetFileName());
    return "Dokument" + (name.empty() ? std::string() : " " + name);
}

}  // namespace

std::int32_t EFoxSpeedToBaud(std::uint8_t ordinal)
{
    return devstack::OfferedBaudRate(ordinal, EFoxOfferedSpeeds);
}

std::uint8_t EFoxBaudToSpeed(std::int32_t baud)
{
    return devstack::OfferedOrdinal(baud, EFoxOfferedSpeeds);
}

TLumoEFoxHwInstance::TLumoEFoxHwInstance(TLumoCfg* owner)
    : TLumoHwInstance(owner),
      plumbing_(std::make_unique<TPlumbing>(
          EFoxHolderLifetimeMs,
          [this] { return std::make_unique<TPfCommunicator>(comPort, LineSpeed(), comPortRsWait); },
          [this] { return comPortLifetimeLogActive ? CommLogFileName() : std::string(); },
          [this] { return std::to_string(comPort) + "/" + std::to_string(LineSpeed()); }))
{
}

TLumoEFoxHwInstance::~TLumoEFoxHwInstance()
{
    plumbing_.reset();
}

void TLumoEFoxHwInstance::SetDefaults()
{
    commMode = EFoxCommMode::VeriFi;
    comPortLifetime = EFoxHolderLifetimeMs;
    comPortLifetimeLogActive = false;
    comPort = 1;
    comPortSpeed = devstack::SerialSpeed::B9600;
    comPortRsWait = EFoxRsWaitMs;
    SetDisplayLinesCount(2);
    SetDisplayLineCharsCount(16);
    vatSetup.Reset();
    vatSetup.Level(1)->rate = Currency::fromInt(20);
    vatSetup.Level(2)->rate = Currency::fromInt(10);
    vatSetup.Level(4)->flag = EFoxVatFlag::InvoicePayment;
    for (int id = 5; id <= 7; ++id)
        vatSetup.Level(id)->flag = EFoxVatFlag::Unused;
    SetRound(itemRound, 100, 50, true);
    itemQuantityRoundActive = true;
    SetRound(itemQuantityRound, 10, 5, true);
    if (paymentsRegMode == EFoxPaymentsRegMode::NonReg && paymentsSetup.Empty())
        paymentsSetup.Add(CashTender(0));
    nonFiscalLineLength = 37;
    ExportClearEJAfterZReport = true;
    defaultDrawer = 0;
    autoDrawerOpening = false;
    paymentsRegMode = EFoxPaymentsRegMode::NonReg;
    SetCodePage(LumoCodePage::CP1250);
    SetDspCodePage(LumoCodePage::CP1250);
    notePrintMode = 0;
    itemNotePrintMode = 0;
}

void TLumoEFoxHwInstance::UpgradeConfig(const TVersionCtrl& fileVersion)
{
    TLumoHwInstance::UpgradeConfig(fileVersion);
    const auto upTo = [&](const char* version) { return CompareVersion(fileVersion, version) < 1; };
    if (upTo("1.22"))
        nonFiscalLineLength = 40;
    if (upTo("1.23")) {
        ExportClearEJAfterZReport = true;
        defaultDrawer = 0;
        autoDrawerOpening = false;
    }
    if (upTo("1.50")) {
        SetDisplayLinesCount(2);
        SetDisplayLineCharsCount(16);
    }
    if (upTo("1.52")) {
        itemQuantityRoundActive = true;
        SetRound(itemQuantityRound, 10, 5, true);
    }
    if (upTo("1.76")) {
        paymentsRegMode = EFoxPaymentsRegMode::NonReg;
        SetRegPaymentsMaxCount(0);
    }
    if (upTo("1.98")) {
        commMode = EFoxCommMode::VeriFi;
        comPort = 1;
        comPortSpeed = devstack::SerialSpeed::B9600;
        comPortRsWait = EFoxRsWaitMs;
        comPortLifetime = EFoxHolderLifetimeMs;
        comPortLifetimeLogActive = false;
        notePrintMode = 0;
        itemNotePrintMode = 0;
    }
}

namespace {
std::string VatFlagKey(int id) { return "vatSetup/level" + std::to_string(id) + "/flag"; }
}  // namespace

void TLumoEFoxHwInstance::LoadFromXml(const platform::XmlNode& instance)
{
    vatSetup.Reset();
    if (instance.isNull())
        return;
    IfChild(instance, "commMode", [&](const std::string& t) {
        commMode = EFoxCommModeFromCode(TextToInt(t));
        storedChoices().Read("commMode", t, commMode, std::to_string(EFoxCommModeCode(commMode)));
    });
    IfChild(instance, "comPort", [&](const std::string& t) { comPort = static_cast<std::uint8_t>(TextToInt(t)); });
    IfChild(instance, "comPortSpeed", [&](const std::string& t) { comPortSpeed = devstack::StoredOrdinal(TextToInt(t), EFoxOfferedSpeeds); });
    IfChild(instance, "comPortLifetime", [&](const std::string& t) { comPortLifetime = TextToInt(t); });
    IfChild(instance, "comPortLifetimeLogActive", [&](const std::string& t) { comPortLifetimeLogActive = TextToBool(t); });
    IfChild(instance, "comPortRsWait", [&](const std::string& t) { comPortRsWait = TextToInt(t); });
    IfChild(instance, "verifiFileName", [&](const std::string& t) { verifiFileName = t; });
    for (const auto& level : instance.firstChild("vatSetup").children("level")) {
        if (!level.hasAttribute("id") || !level.hasAttribute("flag") || !level.hasAttribute("rate"))
            continue;
        const int id = static_cast<std::uint8_t>(TextToInt(level.attribute("id")));
        auto* target = vatSetup.Level(id);
        if (!target)
            continue;
        const std::string flag = level.attribute("flag");
        target->flag = EFoxVatFlagFromCode(TextToInt(flag));
        storedChoices().Read(VatFlagKey(id), flag, target->flag, std::to_string(EFoxVatFlagCode(target->flag)));
        target->rate = StrDotToCurr(level.attribute("rate"));
    }
    if (const auto reg = instance.firstChild("paymentsRegSetup"))
        paymentsRegSetup.LoadFromXml(reg, &TLumoEFoxPaymentsSetup::ByteCode, devcfg::TTenderLayout::symbolList);
    if (const auto plain = instance.firstChild("paymentsSetup"))
        paymentsSetup.LoadFromXml(plain, &TLumoEFoxPaymentsSetup::ByteCode, devcfg::TTenderLayout::symbolList);
    if (const auto round = instance.firstChild("itemRound"))
        itemRound.LoadFromXml(round);
    if (const auto round = instance.firstChild("itemQuantityRound")) {
        if (round.hasAttribute("active"))
            itemQuantityRoundActive = TextToBool(round.attribute("active"));
        itemQuantityRound.LoadFromXml(round);
    }
    IfChild(instance, "nonFiscalLineLength", [&](const std::string& t) { nonFiscalLineLength = TextToInt(t); });
    ReadPrintMode(instance, "notePrintMode", notePrintMode, storedChoices());
    ReadPrintMode(instance, "itemNotePrintMode", itemNotePrintMode, storedChoices());
    IfChild(instance, "ExportClearEJAfterZReport", [&](const std::string& t) { ExportClearEJAfterZReport = TextToBool(t); });
    IfChild(instance, "defaultDrawer", [&](const std::string& t) {
        defaultDrawer = EFoxDrawerFromCode(TextToInt(t));
        storedChoices().Read("defaultDrawer", t, defaultDrawer, std::to_string(EFoxDrawerCode(defaultDrawer)));
    });
    IfChild(instance, "autoDrawerOpening", [&](const std::string& t) { autoDrawerOpening = TextToBool(t); });
    IfChild(instance, "paymentsRegMode", [&](const std::string& t) {
        EFoxPaymentsRegModeByName(t, paymentsRegMode);
        storedChoices().Read("paymentsRegMode", t, paymentsRegMode, EFoxPaymentsRegModeName(paymentsRegMode));
    });
    IfChild(instance, "regPaymentsMaxCount", [&](const std::string& t) {
        const std::int32_t count = TextToInt(t);
        const std::string fault = EFoxRegPaymentsMaxCountFault(count, "lumo.cfg, instance " + id());
        if (!fault.empty())
            throw std::out_of_range(fault);
        SetRegPaymentsMaxCount(count);
    });
}

void TLumoEFoxHwInstance::SaveToXml(platform::XmlDocument& document, platform::XmlNode& instance) const
{
    (void)document;
    if (instance.isNull())
        return;
    const TLumoStoredChoices& kept = storedChoices();
    AppendText(instance, "commMode", kept.Write("commMode", commMode, std::to_string(EFoxCommModeCode(commMode))));
    AppendInt(instance, "comPort", comPort);
    AppendInt(instance, "comPortSpeed", devstack::StoredBaudRate(comPortSpeed, EFoxOfferedSpeeds));
    AppendInt(instance, "comPortLifetime", comPortLifetime);
    AppendBool(instance, "comPortLifetimeLogActive", comPortLifetimeLogActive);
    AppendInt(instance, "comPortRsWait", comPortRsWait);
    AppendText(instance, "verifiFileName", verifiFileName);
    auto vat = instance.appendElement("vatSetup");
    for (const auto& level : vatSetup.Levels()) {
        auto element = vat.appendElement("level");
        element.setAttribute("id", std::to_string(level->id));
        element.setAttribute("flag",
                             kept.Write(VatFlagKey(level->id), level->flag, std::to_string(EFoxVatFlagCode(level->flag))));
        element.setAttribute("rate", CurrToStrDot(level->rate));
    }
    paymentsSetup.SaveToXml(instance.appendElement("paymentsSetup"), devcfg::TTenderLayout::symbolList);
    paymentsRegSetup.SaveToXml(instance.appendElement("paymentsRegSetup"), devcfg::TTenderLayout::symbolList);
    itemRound.SaveToXml(instance.appendElement("itemRound"));
    auto quantity = instance.appendElement("itemQuantityRound");
    quantity.setAttribute("active", itemQuantityRoundActive ? "1" : "0");
    itemQuantityRound.SaveToXml(quantity);
    AppendInt(instance, "nonFiscalLineLength", nonFiscalLineLength);
    WritePrintMode(instance, "notePrintMode", notePrintMode, kept);
    WritePrintMode(instance, "itemNotePrintMode", itemNotePrintMode, kept);
    AppendBool(instance, "ExportClearEJAfterZReport", ExportClearEJAfterZReport);
    AppendText(instance, "defaultDrawer", kept.Write("defaultDrawer", defaultDrawer, std::to_string(EFoxDrawerCode(defaultDrawer))));
    AppendBool(instance, "autoDrawerOpening", autoDrawerOpening);
    AppendText(instance, "paymentsRegMode",
               kept.Write("paymentsRegMode", paymentsRegMode, EFoxPaymentsRegModeName(paymentsRegMode)));
    AppendInt(instance, "regPaymentsMaxCount", regPaymentsMaxCount);
}

std::string EFoxRegPaymentsMaxCountFault(std::int64_t count, const std::string& source)
{
    // A negative count is no count at all, never "no limit".
    if (count < 0)
        return "Počet registračných platidiel " + std::to_string(count) + " (" + source +
               ") je záporný; platí 0 až " + std::to_string(EFoxTenderIdMax) + ", najvyššie číslo platidla tlačiarne.";
    if (count <= EFoxTenderIdMax)
        return {};
    return "Počet registračných platidiel " + std::to_string(count) + " (" + source + ") je väčší ako " +
           std::to_string(EFoxTenderIdMax) + ", najvyššie číslo platidla tlačiarne.";
}

void TLumoEFoxHwInstance::SetRegPaymentsMaxCount(std::int32_t count)
{
    if (const std::string fault = EFoxRegPaymentsMaxCountFault(count, "regPaymentsMaxCount"); !fault.empty())
        throw std::out_of_range(fault);
    regPaymentsMaxCount = count;
    while (paymentsRegSetup.Count() < count) {
        const auto id = static_cast<std::uint8_t>(paymentsRegSetup.Count() + 1);
        if (id == 1) {
            paymentsRegSetup.Add(CashTender(1));
            continue;
        }
        auto tender = std::make_unique<TLumoEFoxPaymentsSetupItem>();
        tender->Code = id;
        char name[16];
        std::snprintf(name, sizeof name, "Pl%02d", id);
        tender->Name = name;
        paymentsRegSetup.Add(std::move(tender));
    }
}

bool TLumoEFoxHwInstance::IsConfigured() const
{
    if (!PrimaryTender())
        return false;
    return commMode == EFoxCommMode::ProFis || devcommon::ProgramExists(VeriFiProgram());
}

std::string TLumoEFoxHwInstance::NotConfiguredText() const
{
    return commMode == EFoxCommMode::ProFis ? std::string() : VeriFiProblem();
}

std::string TLumoEFoxHwInstance::VeriFiProgram() const
{
    return devcommon::UsedName(*this, verifiFileName, devcommon::TNameKind::Program);
}

std::string TLumoEFoxHwInstance::VeriFiProblem() const
{
    if (verifiFileName.empty())
        return devcommon::EmptyFieldText("Cesta VeriFi.exe");
    if (std::string windows = devcommon::WindowsNameText(*this, {{"verifiFileName", verifiFileName}}); !windows.empty())
        return windows;
    return devcommon::ProgramExists(VeriFiProgram()) ? std::string() : devcommon::MissingProgramText(VeriFiProgram());
}

bool TLumoEFoxHwInstance::GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate,
                                             Currency lineAmount)
{
    (void)lineAmount;
    vatLevel = 0;
    for (const auto& level : vatSetup.Levels()) {
        const bool serves = kind == TPOSOItemKind::EmptyPackagesRefund
                                ? level->flag == EFoxVatFlag::ReturnablePackages
                                : level->flag == EFoxVatFlag::Normal || level->flag == EFoxVatFlag::NonTaxable;
        if (serves && level->rate == vatRate) {
            vatLevel = level->id;
            return true;
        }
    }
    return false;
}

std::uint8_t TLumoEFoxHwInstance::GetPaymentIdForSymbol(const std::string& symbol)
{
    return ActivePayments().IdForSymbol(symbol);
}

void TLumoEFoxHwInstance::GetPaymentName(std::uint8_t paymentId, std::string& name)
{
    (void)paymentId;
    name.clear();
}

bool TLumoEFoxHwInstance::FindInvoicePaymentVatLevel(const TLumoEFoxVatLevel*& level) const
{
    level = nullptr;
    int count = 0;
    for (const auto& candidate : vatSetup.Levels())
        if (candidate->flag == EFoxVatFlag::InvoicePayment) {
            if (!level)
                level = candidate.get();
            ++count;
        }
    return count == 1;
}

bool TLumoEFoxHwInstance::IsVatSetupValid()
{
    const TLumoEFoxVatLevel* level = nullptr;
    return FindInvoicePaymentVatLevel(level);
}

std::string TLumoEFoxHwInstance::CommLogFileName() const
{
    // The id is typed by the user: it must not lead out of the folder.
    std::string name = id();
    for (char& c : name) {
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
                          c == '_' || c == '-';
        if (!safe)
            c = '_';
    }
    return platform::IncludeTrailingPathDelimiter(MachineTmpDir()) + name + ".log";
}

void TLumoEFoxHwInstance::WriteCommLog(const std::string& text) const
{
    devcommon::AppendPortLog(CommLogFileName(), text);
}

std::string TLumoEFoxHwInstance::NewTmpFileName() const
{
    return platform::IncludeTrailingPathDelimiter(MachineTmpDir()) + platform::NewGuidText() + ".tmp";
}

TLumoEFoxHwInstance::TVeriFiRunEnd TLumoEFoxHwInstance::RunVeriFi(const std::string& requestFile,
                                                                  const std::string& answerFile, bool sayStop) const
{
    // VeriFi started on the request file has the request: it went out, also
    // when the wait for its end is given up.
    int run = 0;
    std::string startFailure;
    try {
        run = RunAndWait(VeriFiProgram(), {requestFile, answerFile}, true, veriFiRunTimeoutMs, &startFailure);
    } catch (...) {
        devstack::NoteOutgoing();
        throw;
    }
    if (run != 0)
        devstack::NoteOutgoing();
    if (run == 1) {
        // VeriFi has ended: an answer it wrote is read once its size settled;
        // one it did not write will not come.
        if (devcommon::VendorFileExists(answerFile))
            devcommon::WaitForSettledFile(answerFile, EFoxAnswerSettleTimeoutMs, EFoxAnswerPollMs);
        return {};
    }
    const std::string command = ReadFisRetailCommand(requestFile);
    // The detail goes beside the Slovak device message, in the same language.
    const std::string document = "VeriFi" + (command.empty() ? std::string() : " " + command) + ": ";
    if (run == 0)
        return {"VeriFi " + VeriFiProgram() + " sa nepodarilo spustiť.",
                document + "nespustil sa" + (startFailure.empty() ? std::string() : " (" + startFailure + ")"), false};
    const std::string stopped = "VeriFi neskončil do " + std::to_string(veriFiRunTimeoutMs / 1000) + " s a bol zastavený.";
    const std::string detail =
        document + "bez odpovede do " + std::to_string(devcfg::WaitMs(veriFiRunTimeoutMs)) + " ms";
    // A stopped VeriFi may have printed part of the document: the technician
    // finds it in the error output as well, not only in the answer.
    if (sayStop)
        std::cerr << "lumo: " << stopped << " (" << detail << ")\n";
    return {stopped, detail, true};
}

bool TLumoEFoxHwInstance::Identify()
{
    identifyFailure_.clear();
    TLumoEFoxSupportedHw driver(AsCfg(this));
    if (commMode == EFoxCommMode::ProFis) {
        TPOSSEFoxRequest request(MachineTmpDir());
        request.SetCommMode(EFoxCommMode::ProFis);
        driver.BuildGetInfoRequest(request);
        auto response = Execute(request, true);
        auto* own = dynamic_cast<TPOSSEFoxResponse*>(response.get());
        if (!own || !own->talk() || own->talk()->result() != TTalkResult::ok) {
            // What the talk recorded: the port's own error, or the printer's silence.
            identifyFailure_ = devcommon::RegisterTalkFailureText(
                request.talk(), static_cast<std::int32_t>(devcfg::WaitMs(comPortRsWait)), "Tiskárna");
            return false;
        }
        const auto result = driver.ReadSerialNumberResult(*own);
        if (result.failed || !result.ready)
            identifyFailure_ = result.failed ? "Stav tiskárny nelze přečíst." : "Tiskárna není připravena.";
        return !result.failed && result.ready;
    }
    // VeriFi: an empty, Windows or wrong path is said at once.
    identifyFailure_ = VeriFiProblem();
    if (!identifyFailure_.empty())
        return false;
    TPOSSEFoxRequest request(MachineTmpDir());
    request.SetFileName(NewTmpFileName());
    const std::string answer = NewTmpFileName();
    const devcommon::TTempFile removeAnswer(answer);
    WriteSerialNumberQuery(request.fileName());
    const std::string ran = RunVeriFi(request.fileName(), answer).failure;
    if (!devcommon::VendorFileExists(answer)) {
        identifyFailure_ = !ran.empty() ? ran : std::string("VeriFi nezapsal odpověď.");
        return false;
    }
    int code = -1;
    std::string description, detail, serial;
    bool ready = false;
    ReadSerialNumberAnswer(answer, code, description, detail, ready, serial);
    if (!ready)
        identifyFailure_ = "Tiskárna není připravena" +
                           (description.empty() ? std::string(".") : ": " + description + " (" + std::to_string(code) + ").");
    return ready;
}

std::string TLumoEFoxHwInstance::ConnectionText() const
{
    if (commMode == EFoxCommMode::ProFis)
        return devcommon::SerialConnectionText(devstack::PortNameOfNumber(comPort), LineSpeed());
    const std::string program = VeriFiProgram();
    return program.empty() ? std::string() : "Program VeriFi: " + program;
}

std::unique_ptr<TPOSSResponse> TLumoEFoxHwInstance::Execute(TPOSSRequest& request, bool hwResponseNeeded)
{
    auto* own = dynamic_cast<TPOSSEFoxRequest*>(&request);
    if (!own)
        return nullptr;
    if (own->commMode() == EFoxCommMode::ProFis)
        return ExecuteProFis(*own, hwResponseNeeded);
    return ExecuteVeriFi(*own, hwResponseNeeded);
}

std::unique_ptr<TPOSSResponse> TLumoEFoxHwInstance::ExecuteProFis(TPOSSEFoxRequest& request, bool hwResponseNeeded)
{
    TPfTalk* talk = request.talk();
    if (!talk || talk->Count() == 0)
        return nullptr;
    talk->SetDeviceCodePage(codePage());
    // The talk keeps what failed; the driver reads it from there.
    plumbing_->Run(*talk, comPortLifetime);
    const bool answered = !talk->Items(0).GetReceived().empty();
    // Without an answer the engine reports "no answer" where one is needed;
    // where none is needed the failure still must not pass as success.
    if (!answered && hwResponseNeeded)
        return nullptr;
    auto response = std::make_unique<TPOSSEFoxResponse>(request.tmpDir());
    response->SetCommMode(EFoxCommMode::ProFis);
    response->SetTalk(request.sharedTalk());
    if (!answered)
        response->SetFailure(SEFoxPrinterSilent);
    return response;
}

std::string TLumoEFoxHwInstance::TakenText(const TPOSSEFoxRequest& request)
{
    return devcommon::TakenUnansweredText(devcommon::TTextLanguage::Slovak, "VeriFi",
                                          ReadFisRetailCommand(request.fileName()));
}

std::unique_ptr<TPOSSResponse> TLumoEFoxHwInstance::ExecuteVeriFi(TPOSSEFoxRequest& request, bool hwResponseNeeded)
{
    // VeriFi is not there: nothing went out, and there is no answer. Why is
    // noted for the answer; the request may be sent again.
    if (const std::string problem = VeriFiProblem(); !problem.empty()) {
        devstack::NoteNotSent(problem);
        return nullptr;
    }
    const std::uint64_t sentBefore = devstack::OutgoingCount();
    auto response = std::make_unique<TPOSSEFoxResponse>(request.tmpDir());
    response->SetCommMode(EFoxCommMode::VeriFi);
    response->SetId(request.id());
    response->SetFileName(platform::IncludeTrailingPathDelimiter(request.tmpDir()) + platform::NewGuidText() + ".tmp");

    // Each document is judged by its own run. One before the main one (the
    // drawer setting before a receipt) that did not run to its end stops the
    // request there: the main one is not started, and that document's
    // failure is the answer. One that VeriFi ran to its end leads on to the
    // main one whatever it answered, as it always did: the printer answers
    // the receipt for itself. Ones after it (the drawer opening after a
    // receipt, the journals' export and clearing after a Z report) run once
    // the main one is done. The main document's answer alone decides; what
    // VeriFi refused or left unanswered before it, and what did not run to
    // its end or was refused or left unanswered after it, is told beside
    // that answer. A printed receipt answered as a failure would be printed
    // again under a new request.
    std::string beside;
    const auto tell = [&](const TPOSSEFoxRequestAppendix& document, const std::string& why) {
        beside += (beside.empty() ? "" : "; ") + DocumentText(document) + why;
    };
    // The main document and those before it: one that VeriFi could not even
    // be started for is noted, to be said once it is known that something of
    // the request went out (a stop is said where it happens).
    std::string notStarted;
    const auto runOwn = [&](const std::string& requestFile, const std::string& answerFile) {
        TVeriFiRunEnd end = RunVeriFi(requestFile, answerFile);
        if (!end.started)
            notStarted = end.failure + " (" + end.detail + ")";
        return end;
    };
    const auto runBefore = [&]() {
        const auto& documents = request.beforeAppendices();
        auto& answers = response->beforeAnswers();
        for (int i = 0; i < documents.Count(); ++i) {
            const auto& document = documents.Items(i);
            const auto& answer = answers.Add(answers.NewAppendix());
            const TVeriFiRunEnd end = runOwn(document.GetFileName(), answer.GetFileName());
            if (!end.failure.empty()) {
                response->SetFailure(end.failure, DocumentText(document) + " pred dokladom nedobehol (" + end.detail +
                                                      "); doklad sa netlačil.");
                return false;
            }
            if (const TVeriFiDocumentAnswer read(answer.GetFileName()); !read.Succeeded())
                tell(document, " pred dokladom zlyhal: " + read.Fault());
        }
        return true;
    };
    const auto runAfter = [&]() {
        const auto& documents = request.afterAppendices();
        auto& answers = response->afterAnswers();
        for (int i = 0; i < documents.Count(); ++i) {
            const auto& document = documents.Items(i);
            const auto& answer = answers.Add(answers.NewAppendix());
            const int condition = document.RunOnlyAfterSuccessOf;
            if (condition >= 0) {
                int code = -1;
                std::string description;
                if (condition < answers.Count())
                    ReadSimpleAnswer(answers.Items(condition).GetFileName(), code, description);
                if (code != 0)
                    continue;
            }
            const TVeriFiRunEnd end = RunVeriFi(document.GetFileName(), answer.GetFileName(), false);
            // A run that could not be started is named by its failure alone, as it always was.
            if (!end.failure.empty())
                tell(document,
                     " po doklade nedobehol: " + end.failure + (end.started ? " (" + end.detail + ")" : std::string()));
            else if (const TVeriFiDocumentAnswer read(answer.GetFileName()); !read.Succeeded())
                tell(document, " po doklade zlyhal: " + read.Fault());
        }
    };
    // VeriFi was stopped with the main document: it had the document.
    bool mainStopped = false;
    if (runBefore()) {
        if (const TVeriFiRunEnd end = runOwn(request.fileName(), response->fileName()); !end.failure.empty()) {
            response->SetFailure(end.failure, end.detail);
            mainStopped = end.started;
        }
        runAfter();
    }
    response->SetBesideFailure(beside);
    const bool ownFailed = !response->failure().empty();
    const bool besideFailed = !beside.empty();
    // VeriFi could not be started for any of the documents: nothing went
    // out, and there is no answer, as for a missing VeriFi.
    if ((ownFailed || besideFailed) && devstack::OutgoingCount() == sentBefore) {
        devstack::NoteNotSent(ownFailed ? response->failure() : beside);
        return nullptr;
    }
    // A VeriFi that could not run or hung is a device error, also where no
    // answer is needed. One that could not be started once documents before
    // it went out is said on the error output, as a stop is.
    if (ownFailed) {
        if (!notStarted.empty())
            std::cerr << "lumo: " << notStarted << '\n';
        // Stopped with the receipt: its failure is the answer, and beside it
        // the engine tells, naming the request, that the printer may have
        // printed it, as for a receipt left without an answer.
        if (hwResponseNeeded && mainStopped)
            devstack::NoteUnanswered(TakenText(request));
        return response;
    }
    // The main answer decides, and what failed beside it goes with it.
    const bool mainAnswered = devcommon::VendorFileExists(response->fileName());
    if (hwResponseNeeded && mainAnswered)
        return response;
    // No answer carries the rest (the main one is missing, or none is
    // needed): the engine says it beside its own, naming the request. VeriFi
    // had the main document: the printer may have printed it, and the same
    // receipt made again under a new id would be printed twice.
    std::string unanswered;
    if (hwResponseNeeded && !mainAnswered)
        unanswered = TakenText(request);
    if (besideFailed)
        unanswered += (unanswered.empty() ? "" : "; ") + beside;
    devstack::NoteUnanswered(unanswered);
    if (hwResponseNeeded)
        return nullptr;
    // A success is dropped, anything else is reported.
    int code = -1;
    std::string description;
    ReadSimpleAnswer(response->fileName(), code, description);
    if (code == 0)
        return nullptr;
    return response;
}

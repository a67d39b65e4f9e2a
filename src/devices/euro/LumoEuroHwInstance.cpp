/*
 * Holds the settings of one Euro register and runs requests against it over a serial port.
 * Settings start from SetDefaults, are read and written as XML, and are adjusted by UpgradeConfig
 * for files of older versions. Sales code asks it to turn a VAT rate into a level and a payment
 * symbol into a tender id. Execute picks the EE or ET path by the request's class, runs the
 * request's talk through a communicator that lives only for that call, and wraps the same talk in
 * a response. Identify uses that path with a small probe and keeps the reason when it fails.
 */
#include "devices/euro/LumoEuroHwInstance.h"

#include "devices/euro/LumoEuroSupportedHw.h"
#include "devices/euro/et/ETCommunicator.h"

#include "deviceedge/CfgXml.h"
#include "devices/common/ConnectionText.h"
#include "devices/common/SettingRows.h"
#include "devices/euro/EuroETCodes.h"
#include "devices/euro/ee/EEInfoCommands.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"

namespace {

// The stored text of the ET price rounding kind the family does not know.
const std::string PriceRoundTypeKey = "etRoundCfg/priceRoundType";

// Inclusive: Compare gives 0 for equal versions, so a file stored at exactly the named version is
// still upgraded.
bool AtMost(const TVersionCtrl& fileVersion, const char* version)
{
    return fileVersion.Compare(TVersionCtrl(version)) < 1;
}

// Keeps only the low eight bits, so a stored 300 would load as 44.
std::uint8_t ToByte(const std::string& text)
{
    return static_cast<std::uint8_t>(devcfg::TextToInt(text));
}

}  // namespace

TLumoEuroHwInstance::TLumoEuroHwInstance(TLumoCfg* owner) : TLumoHwInstance(owner) {}

void TLumoEuroHwInstance::SetDefaultPayments()
{
    // Cleared first so that a repeated call does not double the list. The ids 0, 1 and 2 are the
    // same tender numbers the finishers send with payments, so they cannot be renumbered here
    // alone. The texts in braces are the symbols GetPaymentIdForSymbol compares, ignoring case.
    paymentsSetup.Clear();
    paymentsSetup.Add(std::make_unique<TLumoEuroPaymentsSetupItem>(0, "Hotovosť",
                                                                   std::vector<std::string>{"EUR", "Eur", "HOTOVOST"}));
    paymentsSetup.Add(std::make_unique<TLumoEuroPaymentsSetupItem>(1, "Šek", std::vector<std::string>{"CENINA"}));
    paymentsSetup.Add(
        std::make_unique<TLumoEuroPaymentsSetupItem>(2, "Kreditná karta", std::vector<std::string>{"POHLEDAVKA"}));
}

void TLumoEuroHwInstance::SetDefaults()
{
    SetCodePage(RegisterCodePage);
    isEEType = true;
    eeType = 0;
    etExtendedType = 0;
    eeNumber = 1;
    comPort = 1;
    comPortSpeed = devstack::SerialSpeed::B9600;
    zobrazovanieCenyADaneDecimals = 0;
    zobrazovanieJednCenyDecimals = 0;
    mnozstvoDecimals = 0;
    dptNumber = 1;
    rsWait = DefaultRsWaitMs;
    writeSystemFlagsRecoveryInterval = DefaultFlagsRecoveryMs;
    showVatOnSale = true;
    allowSaleOnReservedVatLevel = false;
    paymentAsInvoicePayment = true;
    acceptZeroPricedItem = false;
    // Level ids count from 1, so the loop includes LevelCount itself. Every rate starts at zero
    // until a configuration sets it.
    for (std::uint8_t id = 1; id <= TLumoEuroVatSetup::LevelCount; ++id) {
        vatSetup.Level(id)->SetRate(Currency());
        vatSetup.Level(id)->SetEtType(0);
    }
    etRoundCfg = TLumoEuroETRoundCfg();
    notePrintMode = 0;
    itemNotePrintMode = 0;
    SetDefaultPayments();
}

void TLumoEuroHwInstance::UpgradeConfig(const TVersionCtrl& fileVersion)
{
    TLumoHwInstance::UpgradeConfig(fileVersion);
    // The steps are independent tests, not alternatives, and run from the oldest version up. A
    // 1.60 file skips this one and gets the other three; a 1.50 file gets all four.
    if (AtMost(fileVersion, "1.52")) {
        // Copies the price decimals, so the file's own value has to be loaded before this step
        // runs.
        zobrazovanieJednCenyDecimals = zobrazovanieCenyADaneDecimals;
        writeSystemFlagsRecoveryInterval = DefaultFlagsRecoveryMs;
    }
    if (AtMost(fileVersion, "1.63"))
        showVatOnSale = true;
    if (AtMost(fileVersion, "1.75"))
        isEEType = true;
    if (AtMost(fileVersion, "1.91.321.0")) {
        // Files this old get mode 1 for both notes, whereas SetDefaults starts a new setup with 0.
        notePrintMode = 1;
        itemNotePrintMode = 1;
    }
}

void TLumoEuroHwInstance::LoadFromXml(const platform::XmlNode& instance)
{
    // These resets come before the null check, so a missing node still leaves the rates reset and
    // the payment list empty, while the other settings keep their values. With an empty list
    // GetPaymentIdForSymbol answers 0 for every symbol.
    vatSetup.ResetRates();
    paymentsSetup.Clear();
    SetCodePage(RegisterCodePage);
    if (instance.isNull())
        return;
    using devcfg::IfChild;
    using devcfg::TextToBool;
    using devcfg::TextToInt;
    IfChild(instance, "isEEType", [&](const std::string& v) { isEEType = TextToBool(v); });
    IfChild(instance, "eeType", [&](const std::string& v) {
        TEEModel model = 0;
        TEEUtils::FindModelByTypeByte(ToByte(v), model);  // an unknown byte leaves model 0
        // The file's text is handed over together with the model found and that model's own text.
        // SaveToXml calls Write with the same key and the same text form; keep the two calls
        // matched when either changes.
        eeType = storedChoices().Read("eeType", v, model, std::to_string(TEEUtils::GetModelTypeByte(model)));
    });
    IfChild(instance, "etExtendedType", [&](const std::string& v) {
        FindETModel(v, etExtendedType);
        storedChoices().Read("etExtendedType", v, etExtendedType, GetETModelId(etExtendedType));
    });
    IfChild(instance, "eeNumber", [&](const std::string& v) { eeNumber = ToByte(v); });
    IfChild(instance, "comPort", [&](const std::string& v) { comPort = ToByte(v); });
    // Loading and saving both go through OfferedSpeeds, so a change to that list also affects how
    // stored files are read.
    IfChild(instance, "comPortSpeed",
            [&](const std::string& v) { comPortSpeed = devstack::StoredOrdinal(TextToInt(v), OfferedSpeeds); });
    IfChild(instance, "zobrazovanieCenyADaneDecimals", [&](const std::string& v) { zobrazovanieCenyADaneDecimals = ToByte(v); });
    IfChild(instance, "zobrazovanieJednCenyDecimals", [&](const std::string& v) { zobrazovanieJednCenyDecimals = ToByte(v); });
    IfChild(instance, "mnozstvoDecimals", [&](const std::string& v) { mnozstvoDecimals = ToByte(v); });
    IfChild(instance, "dptNumber", [&](const std::string& v) { dptNumber = ToByte(v); });
    IfChild(instance, "rsWait", [&](const std::string& v) { rsWait = TextToInt(v); });
    IfChild(instance, "writeSystemFlagsRecoveryInterval",
            [&](const std::string& v) { writeSystemFlagsRecoveryInterval = TextToInt(v); });
    IfChild(instance, "showVatOnSale", [&](const std::string& v) { showVatOnSale = TextToBool(v); });
    IfChild(instance, "allowSaleOnReservedVatLevel", [&](const std::string& v) { allowSaleOnReservedVatLevel = TextToBool(v); });
    IfChild(instance, "paymentAsInvoicePayment", [&](const std::string& v) { paymentAsInvoicePayment = TextToBool(v); });
    IfChild(instance, "acceptZeroPricedItem", [&](const std::string& v) { acceptZeroPricedItem = TextToBool(v); });
    if (const auto vat = instance.firstChild("vatSetup"))
        vatSetup.LoadFromXml(vat, storedChoices());
    if (const auto round = instance.firstChild("etRoundCfg")) {
        etRoundCfg.LoadFromXml(round);
        // etRoundCfg has already parsed the kind. This call only passes the raw text to
        // storedChoices, and it has to follow the load because it needs the parsed value beside
        // it.
        if (const auto type = round.firstChild("priceRoundType"))
            storedChoices().Read(PriceRoundTypeKey, type.text(), etRoundCfg.priceRoundType(),
                                 TEuroETCodes::GetPriceRoundTypeLetter(etRoundCfg.priceRoundType()));
    }
    if (const auto payments = instance.firstChild("paymentsSetup"))
        paymentsSetup.LoadFromXml(payments);
    devcfg::ReadPrintMode(instance, "notePrintMode", notePrintMode, storedChoices());
    devcfg::ReadPrintMode(instance, "itemNotePrintMode", itemNotePrintMode, storedChoices());
}

void TLumoEuroHwInstance::SaveToXml(platform::XmlDocument&, platform::XmlNode& instance) const
{
    if (instance.isNull())
        return;
    using namespace devcfg;
    AppendBool(instance, "isEEType", isEEType);
    // The model goes out as its type byte, the form LoadFromXml looks up, and not as the internal
    // model number.
    AppendText(instance, "eeType",
               storedChoices().Write("eeType", eeType, std::to_string(TEEUtils::GetModelTypeByte(eeType))));
    AppendText(instance, "etExtendedType",
               storedChoices().Write("etExtendedType", etExtendedType, GetETModelId(etExtendedType)));
    AppendInt(instance, "eeNumber", eeNumber);
    AppendInt(instance, "comPort", comPort);
    AppendInt(instance, "comPortSpeed", devstack::StoredBaudRate(comPortSpeed, OfferedSpeeds));
    AppendInt(instance, "zobrazovanieCenyADaneDecimals", zobrazovanieCenyADaneDecimals);
    AppendInt(instance, "zobrazovanieJednCenyDecimals", zobrazovanieJednCenyDecimals);
    AppendInt(instance, "writeSystemFlagsRecoveryInterval", writeSystemFlagsRecoveryInterval);
    AppendBool(instance, "showVatOnSale", showVatOnSale);
    AppendBool(instance, "allowSaleOnReservedVatLevel", allowSaleOnReservedVatLevel);
    AppendBool(instance, "paymentAsInvoicePayment", paymentAsInvoicePayment);
    AppendBool(instance, "acceptZeroPricedItem", acceptZeroPricedItem);
    AppendInt(instance, "mnozstvoDecimals", mnozstvoDecimals);
    AppendInt(instance, "dptNumber", dptNumber);
    AppendInt(instance, "rsWait", rsWait);
    vatSetup.SaveToXml(instance.appendElement("vatSetup"), storedChoices());
    platform::XmlNode round = instance.appendElement("etRoundCfg");
    etRoundCfg.SaveToXml(round);
    // Replaces the text of an element that etRoundCfg.SaveToXml has just written, so it must come
    // after that call and relies on the element being there.
    round.firstChild("priceRoundType")
        .setText(storedChoices().Write(PriceRoundTypeKey, etRoundCfg.priceRoundType(),
                                       TEuroETCodes::GetPriceRoundTypeLetter(etRoundCfg.priceRoundType())));
    paymentsSetup.SaveToXml(instance.appendElement("paymentsSetup"));
    WritePrintMode(instance, "notePrintMode", notePrintMode, storedChoices());
    WritePrintMode(instance, "itemNotePrintMode", itemNotePrintMode, storedChoices());
}

bool TLumoEuroHwInstance::MaySell(const TLumoEuroVatLevel& level) const
{
    // What counts as reserved depends on the protocol: on EE it is one fixed level id, on ET
    // whichever levels are assigned to the invoices tax group. Setting allowSaleOnReservedVatLevel
    // lifts the restriction for both.
    const bool reserved = isEEType ? level.id() == TLumoEuroVatSetup::ReservedEELevel
                                   : level.etType() == ETTaxGroupInvoices;
    return !reserved || allowSaleOnReservedVatLevel;
}

bool TLumoEuroHwInstance::GetVatLevelForRate(TPOSOItemKind, std::uint8_t& vatLevel, Currency vatRate, Currency)
{
    // Stays 1 when nothing matches, so callers must look at the returned bool and not at the level
    // alone.
    vatLevel = 1;
    for (std::uint8_t id = 1; id <= TLumoEuroVatSetup::LevelCount; ++id) {
        const auto& level = *vatSetup.Level(id);
        // The first level that matches and may be sold wins. With levels 2 and 3 both at 10 %,
        // that rate gives 2, or 3 if level 2 is reserved and not allowed. The rate must be equal
        // exactly; there is no nearest match.
        if (level.rate() == vatRate && MaySell(level)) {
            vatLevel = id;
            return true;
        }
    }
    return false;
}

std::uint8_t TLumoEuroHwInstance::GetPaymentIdForSymbol(const std::string& symbol)
{
    // Tenders are searched in list order, so a symbol listed under two of them resolves to the
    // earlier one.
    for (const auto& tender : paymentsSetup)
        for (const auto& posaSymbol : tender->PosaSymbols())
            if (devcfg::SameTextIgnoringCase(posaSymbol, symbol))
                return tender->ID();
    // An unknown symbol gives the same answer as a symbol of tender 0; the caller cannot tell the
    // two apart.
    return 0;
}

void TLumoEuroHwInstance::GetPaymentName(std::uint8_t paymentId, std::string& name)
{
    const auto* tender = paymentsSetup.FindById(paymentId);
    // An unknown id empties the name, so no earlier text is left in the caller's string.
    name = tender ? tender->Symbol() : std::string();
}

namespace {

// Why an EE talk failed: a packet sent and not answered is the register's
// silence, else the first failed packet's own report.
std::string EETalkFailureText(const TEETalk* talk, std::int32_t waitMs)
{
    const std::string silence = "Pokladna neodpověděla do " + std::to_string(waitMs) + " ms.";
    // A null talk skips the loop and is reported as silence.
    for (int i = 0; talk && i < talk->Count(); ++i) {
        const TEECommandTalk& command = talk->Items(i);
        for (int p = 0; p < command.GetPacketTalkCount(); ++p) {
            const TEEPacketTalk& packet = command.GetPacketTalk(p);
            // Packets not sent are passed over, since they merely follow from an earlier failure
            // or stop; the text should name the packet that really failed.
            if (packet.result() == TTalkResult::ok || packet.result() == TTalkResult::notSent)
                continue;
            // Tested before the packet's own report, so a packet that expected an answer and
            // received no bytes is always described as silence.
            if (packet.response() && packet.GetReceived().empty())
                return silence;
            return !packet.report().empty() ? packet.report() : std::string("Pokladna nedala použitelnou odpověď.");
        }
        // Reached only when none of the command's packets failed, for an error recorded on the
        // command as a whole.
        if (command.result() == TTalkResult::error && !command.report().empty())
            return command.report();
    }
    // Nothing in the talk explains the failure, so silence is the fallback.
    return silence;
}

}  // namespace

bool TLumoEuroHwInstance::Identify()
{
    // Cleared at the start so that a successful attempt does not leave the reason of an earlier
    // one behind.
    identifyFailure_.clear();
    const auto waitMs = static_cast<std::int32_t>(AnswerWaitMs());
    if (isEEType) {
        TPOSSEuroEERequest request(MachineTmpDir());
        TLumoEuroSupportedHw::BuildPingTalk(*this, request);
        const auto response = Execute(request, true);
        const auto* ee = dynamic_cast<const TPOSSEuroEEResponse*>(response.get());
        // A response alone proves only that some bytes arrived; the talk's result decides.
        if (ee && ee->Talk && ee->Talk->result() == TTalkResult::ok)
            return true;
        // Taken from the request's talk because the response is null when the first packet got no
        // answer, the very case that needs explaining.
        identifyFailure_ = EETalkFailureText(request.Talk.get(), waitMs);
        return false;
    }
    TPOSSEuroETRequest request(MachineTmpDir());
    TLumoEuroSupportedHw::BuildGetInfoTalk(*this, request);
    const auto response = Execute(request, true);
    const auto* et = dynamic_cast<const TPOSSEuroETResponse*>(response.get());
    // GETDEVINFO decides: a CONNECT the register refused or left unanswered
    // was passed over, one that overran the line failed the talk.
    if (et && et->Talk && et->Talk->result() == TTalkResult::ok)
        return true;
    // What the talk recorded: the port's own error, or the register's silence.
    identifyFailure_ = devcommon::RegisterTalkFailureText(request.Talk.get(), waitMs);
    return false;
}

std::string TLumoEuroHwInstance::ConnectionText() const
{
    return devcommon::SerialConnectionText(devstack::PortNameOfNumber(comPort), LineSpeed());
}

std::unique_ptr<TPOSSResponse> TLumoEuroHwInstance::Execute(TPOSSRequest& request, bool)
{
    // The request's class selects the protocol, not isEEType, so the caller must build the kind
    // that suits the instance. Any other request gives null.
    if (auto* ee = dynamic_cast<TPOSSEuroEERequest*>(&request))
        return ExecuteEE(*ee);
    if (auto* et = dynamic_cast<TPOSSEuroETRequest*>(&request))
        return ExecuteET(*et);
    return nullptr;
}

std::uint32_t TLumoEuroHwInstance::AnswerWaitMs() const
{
    return devcfg::WaitMs(rsWait);
}

std::unique_ptr<TPOSSResponse> TLumoEuroHwInstance::ExecuteET(TPOSSEuroETRequest& request)
{
    TETTalk* talk = request.Talk.get();
    if (!talk || talk->Count() == 0)
        return nullptr;
    {
        // The inner block ends the communicator's life before the response is built. Only
        // TEEException from Execute is absorbed; other exceptions pass through to the caller.
        TETCommunicator communicator(comPort, LineSpeed(), AnswerWaitMs());
        try {
            communicator.Execute(*talk);
        } catch (const TEEException&) {
            // Recorded in the talk; the driver reads the failure from there.
        }
    }
    // Every command talk that went out has its answer line (or its failure) to judge.
    auto response = std::make_unique<TPOSSEuroETResponse>(request.tmpDir());
    // The talk stays owned by request.Talk and only a plain pointer is passed on, so the request
    // has to outlive the use of the response. Identify keeps both in the same scope for this
    // reason. A response is returned even when the talk failed, so callers must check its result.
    response->SetTalk(talk);
    return response;
}

std::unique_ptr<TPOSSResponse> TLumoEuroHwInstance::ExecuteEE(TPOSSEuroEERequest& request)
{
    TEETalk* talk = request.Talk.get();
    // The first command must have a packet because its received bytes are read below without
    // another check.
    if (!talk || talk->Count() == 0 || talk->Items(0).GetPacketTalkCount() == 0)
        return nullptr;
    {
        TEECommunicator communicator(comPort, LineSpeed(), AnswerWaitMs());
        try {
            communicator.Execute(*talk);
        } catch (const TEEException&) {
            // Recorded in the talk; the driver reads the failure from there.
        }
    }
    // No bytes for the very first packet counts as no response at all. If a later packet fails, a
    // response is still returned and the failure shows only in the talk's result. ExecuteET makes
    // no such distinction.
    if (talk->Items(0).GetPacketTalk(0).GetReceived().empty())
        return nullptr;
    auto response = std::make_unique<TPOSSEuroEEResponse>(request.tmpDir());
    response->SetTalk(talk);
    return response;
}

/*
 * Keeps the settings of one EuroEk register, loads and saves them as XML, finds VAT levels and
 * tenders for a sale, and talks to the register over a serial port. Choices such as the model are
 * stored as texts that pass through storedChoices(), under the same key when read and when
 * written. Identify builds a talk, lets Execute run it and judges the result recorded in that
 * talk. When it fails, the reason is left in identifyFailure_.
 */
#include "devices/euroek/LumoEuroEkHwInstance.h"

#include "deviceedge/CfgXml.h"
#include "devices/common/ConnectionText.h"
#include "devices/common/SettingRows.h"
#include "devices/euroek/LumoEuroEkSupportedHw.h"
#include "devices/euroek/POSSEuroEkETRequest.h"
#include "devices/euroek/eket/EkETCommunicator.h"
#include "framework/LumoAppServices.h"
#include "framework/LumoCfg.h"
#include "library/POSAGlProcs.h"
#include "platform/SerialPortName.h"
#include "platform/XmlDom.h"

#include <algorithm>

namespace {

using devcfg::IfChild;
using devcfg::TextToInt;

bool TextToFlag(const std::string& text)
{
    return IntToBool(TextToInt(text));
}

}  // namespace

TLumoEuroEkHwInstance::TLumoEuroEkHwInstance(TLumoCfg* owner) : TLumoHwInstance(owner) {}

TLumoHwType TLumoEuroEkHwInstance::GetHwType() const
{
    return LumoHw::EuroEk;
}

void TLumoEuroEkHwInstance::SetDefaults()
{
    eketType = eketEuro50Mini;
    const auto ports = platform::GetSerialPortNames();
    // Takes the first port the system reports. With no ports the name stays empty, and Identify
    // then stops before trying to open anything.
    comPort = ports.empty() ? std::string() : ports.front();
    comPortSpeed = devstack::SerialSpeed::B9600;
    rsWait = DefaultRsWaitMs;
    SetCodePage(RegisterCodePage);
    // VAT levels are numbered from 1 to Count, not from 0.
    for (int level = 1; level <= TLumoEuroEkVatSetup::Count; ++level) {
        vatSetup.Level(level).SetRate(Currency());
        vatSetup.Level(level).SetEketType(0);
    }
    writeSystemFlagsRecoveryInterval = DefaultWriteSystemFlagsRecoveryMs;
    showVatOnSale = true;
    allowSaleOnReservedVatLevel = false;
    trainingMode = false;
    SetDefaultPayments();
    notePrintMode = 0;
    itemNotePrintMode = 0;
}

void TLumoEuroEkHwInstance::SetDefaultPayments()
{
    // Cleared first so that repeated calls do not pile up tenders. Each row of symbols belongs to
    // the tender of the same index, so the first one gets EUR, Eur and HOTOVOST; another tender
    // needs both a new row and a higher loop limit.
    paymentsSetup.Clear();
    const std::vector<std::vector<std::string>> symbols = {{"EUR", "Eur", "HOTOVOST"}, {"POHLEDAVKA"}, {"CENINA"}};
    for (int i = 0; i < 3; ++i)
        paymentsSetup.Add(std::make_unique<TLumoEuroEkPaymentsSetupItem>(
            static_cast<std::uint8_t>(TEkETUtils::TenderIdValue(i)), TEkETUtils::TenderSymbol(i),
            symbols[static_cast<std::size_t>(i)]));
}

void TLumoEuroEkHwInstance::CopyPayments(const TLumoEuroEkPaymentsSetup& source, TLumoEuroEkPaymentsSetup& target)
{
    // Source and target may be the same setup, in which case there is nothing to copy.
    if (&source != &target)
        target.Assign(source);
}

namespace {
// The texts of the items: a value beyond a table is written as its last item.
std::string ModelText(int model) { return TEkETUtils::ModelId(std::min<int>(model, eketEuro150FlexyPlus)); }
std::string VatTypeText(int type) { return TEkETUtils::VatTypeCode(std::min<int>(type, 2)); }
std::string RoundTypeText(int type) { return TEkETUtils::RoundTypeCode(std::min<int>(type, 4)); }
}  // namespace

// Each level needs its own key so that the stored texts of the levels stay apart; level 2 gives
// "vatSetup/level2/eketType". LoadFromXml and SaveToXml must both build the key here.
std::string TLumoEuroEkHwInstance::VatTypeKey(int level) { return "vatSetup/level" + std::to_string(level) + "/eketType"; }

void TLumoEuroEkHwInstance::LoadFromXml(const platform::XmlNode& instance)
{
    // Rates and tenders are cleared before the null check, so a null node still leaves the
    // instance without them, as does a node lacking those sections.
    vatSetup.ClearRates();
    paymentsSetup.Clear();
    // The code page is not among the saved settings, so it is set from the constant on each load.
    SetCodePage(RegisterCodePage);
    if (instance.isNull())
        return;
    IfChild(instance, "eketType", [&](const std::string& v) {
        // Starting at 0 makes the first model the fallback if FindModel leaves the index alone.
        // Read gets the stored text as well as the text this index would be saved as.
        int index = 0;
        TEkETUtils::FindModel(v, index);
        eketType = storedChoices().Read("eketType", v, static_cast<std::uint8_t>(index), ModelText(index));
    });
    IfChild(instance, "comPort", [&](const std::string& v) { comPort = v; });
    // SaveToXml converts the speed back with the same table of offered speeds, so both must keep
    // using EkETOfferedSpeeds.
    IfChild(instance, "comPortSpeed", [&](const std::string& v) { comPortSpeed = devstack::StoredOrdinal(TextToInt(v), EkETOfferedSpeeds); });
    IfChild(instance, "rsWait", [&](const std::string& v) { rsWait = TextToInt(v); });
    IfChild(instance, "writeSystemFlagsRecoveryInterval",
            [&](const std::string& v) { writeSystemFlagsRecoveryInterval = TextToInt(v); });
    IfChild(instance, "showVatOnSale", [&](const std::string& v) { showVatOnSale = TextToFlag(v); });
    IfChild(instance, "allowSaleOnReservedVatLevel",
            [&](const std::string& v) { allowSaleOnReservedVatLevel = TextToFlag(v); });
    IfChild(instance, "trainingMode", [&](const std::string& v) { trainingMode = TextToFlag(v); });
    if (const auto vat = instance.firstChild("vatSetup")) {
        for (const auto& level : vat.children("level")) {
            if (!level.hasAttribute("id") || !level.hasAttribute("rate"))
                continue;
            const int id = TextToInt(level.attribute("id"));
            // Ids outside 1 to Count have no level to go to and are skipped. If an id occurs
            // twice, the later element overwrites the rate.
            if (id < 1 || id > TLumoEuroEkVatSetup::Count)
                continue;
            auto& target = vatSetup.Level(id);
            target.SetRate(StrDotToCurr(level.attribute("rate")));
            if (level.hasAttribute("eketType")) {
                int type = 0;
                const std::string text = level.attribute("eketType");
                TEkETUtils::FindVatType(text, type);
                target.SetEketType(
                    storedChoices().Read(VatTypeKey(id), text, static_cast<std::uint8_t>(type), VatTypeText(type)));
            }
        }
    }
    if (const auto round = instance.firstChild("eketRoundCfg")) {
        IfChild(round, "unitPriceScale",
                [&](const std::string& v) { eketRoundCfg.SetUnitPriceScale(static_cast<std::uint8_t>(TextToInt(v))); });
        IfChild(round, "priceRoundPlace",
                [&](const std::string& v) { eketRoundCfg.SetPriceRoundPlace(static_cast<std::uint8_t>(TextToInt(v))); });
        IfChild(round, "priceRoundType", [&](const std::string& v) {
            int type = 0;
            TEkETUtils::FindRoundType(v, type);
            eketRoundCfg.SetPriceRoundType(
                storedChoices().Read("eketRoundCfg/priceRoundType", v, static_cast<std::uint8_t>(type), RoundTypeText(type)));
        });
    }
    if (const auto payments = instance.firstChild("paymentsSetup")) {
        paymentsSetup.LoadFromXml(payments);
    }
    devcfg::ReadPrintMode(instance, "notePrintMode", notePrintMode, storedChoices());
    devcfg::ReadPrintMode(instance, "itemNotePrintMode", itemNotePrintMode, storedChoices());
}

void TLumoEuroEkHwInstance::SaveToXml(platform::XmlDocument&, platform::XmlNode& instance) const
{
    // A null node means there is nowhere to write, so nothing is saved.
    if (instance.isNull())
        return;
    using namespace devcfg;
    AppendText(instance, "eketType", storedChoices().Write("eketType", eketType, ModelText(eketType)));
    AppendText(instance, "comPort", comPort);
    AppendInt(instance, "comPortSpeed", devstack::StoredBaudRate(comPortSpeed, EkETOfferedSpeeds));
    AppendInt(instance, "writeSystemFlagsRecoveryInterval", writeSystemFlagsRecoveryInterval);
    AppendBool(instance, "showVatOnSale", showVatOnSale);
    AppendBool(instance, "allowSaleOnReservedVatLevel", allowSaleOnReservedVatLevel);
    AppendBool(instance, "trainingMode", trainingMode);
    AppendInt(instance, "rsWait", rsWait);
    auto vat = instance.appendElement("vatSetup");
    // All levels are written, whatever their rate, with the id that LoadFromXml uses to find the
    // level again.
    for (int id = 1; id <= TLumoEuroEkVatSetup::Count; ++id) {
        const auto& level = vatSetup.Level(id);
        auto element = vat.appendElement("level");
        element.setAttribute("id", std::to_string(id));
        element.setAttribute("rate", CurrToStrDot(level.rate));
        element.setAttribute("eketType", storedChoices().Write(VatTypeKey(id), level.eketType, VatTypeText(level.eketType)));
    }
    auto round = instance.appendElement("eketRoundCfg");
    AppendInt(round, "unitPriceScale", eketRoundCfg.unitPriceScale);
    AppendText(round, "priceRoundType", storedChoices().Write("eketRoundCfg/priceRoundType", eketRoundCfg.priceRoundType,
                                                              RoundTypeText(eketRoundCfg.priceRoundType)));
    AppendInt(round, "priceRoundPlace", eketRoundCfg.priceRoundPlace);
    auto payments = instance.appendElement("paymentsSetup");
    paymentsSetup.SaveToXml(payments);
    WritePrintMode(instance, "notePrintMode", notePrintMode, storedChoices());
    WritePrintMode(instance, "itemNotePrintMode", itemNotePrintMode, storedChoices());
}

// The first level with exactly this rate wins, but levels of type 2 count only when
// allowSaleOnReservedVatLevel is set. If level 1 (type 2) and level 3 (type 0) both have rate 20,
// the search settles on level 3 with the flag off and on level 1 with it on. Without a match the
// result is false and vatLevel is 1. The item kind and the last amount play no part.
bool TLumoEuroEkHwInstance::GetVatLevelForRate(TPOSOItemKind, std::uint8_t& vatLevel, Currency vatRate, Currency)
{
    vatLevel = 1;
    for (int id = 1; id <= TLumoEuroEkVatSetup::Count; ++id) {
        const auto& level = vatSetup.Level(id);
        if (level.rate == vatRate && (allowSaleOnReservedVatLevel || level.eketType != 2)) {
            vatLevel = level.level;
            return true;
        }
    }
    return false;
}

// Searches the tenders in list order and ignores case, so a symbol mapped to two tenders goes to
// the earlier one. An unknown symbol gives 0, which a caller cannot tell from a match on the
// tender with ID 0.
std::uint8_t TLumoEuroEkHwInstance::GetPaymentIdForSymbol(const std::string& symbol)
{
    for (const auto& item : paymentsSetup)
        for (const auto& own : item->PosaSymbols())
            if (devcfg::SameTextIgnoringCase(own, symbol))
                return item->ID();
    return 0;
}

void TLumoEuroEkHwInstance::GetPaymentName(std::uint8_t paymentId, std::string& name)
{
    const auto* item = paymentsSetup.FindById(paymentId);
    // An unknown ID gives an empty name, so no earlier text remains in the caller's string.
    name = item ? item->Symbol() : std::string();
}

bool TLumoEuroEkHwInstance::Identify()
{
    // Cleared first so that a success does not keep the reason of an earlier failure.
    identifyFailure_.clear();
    if (comPort.empty()) {
        identifyFailure_ = devcommon::EmptyFieldText("Port");
        return false;
    }
    TPOSSEuroEkETRequest request(MachineTmpDir());
    TLumoEuroEkSupportedHw::BuildGetInfoTalk(request);
    // Declared after the request so that it is destroyed first, because the response points to the
    // talk the request owns.
    std::unique_ptr<TPOSSResponse> response;
    try {
        response = Execute(request, true);
    } catch (const TEkETPortError& e) {
        // A port that cannot be opened: the register is not ready.
        identifyFailure_ = e.what();
        return false;
    }
    const auto* own = dynamic_cast<const TPOSSEuroEkETResponse*>(response.get());
    // All three checks are needed: Execute may return no response, and a returned response may
    // hold a talk that failed.
    if (own && own->Talk && own->Talk->Result == TEkETTalkResult::ok)
        return true;
    // What the talk recorded: the port's own error, or the register's silence.
    identifyFailure_ = devcommon::RegisterTalkFailureText(own ? own->Talk : nullptr, rsWait);
    return false;
}

std::string TLumoEuroEkHwInstance::ConnectionText() const
{
    return devcommon::SerialConnectionText(comPort, devstack::LineOrdinal(comPortSpeed, EkETOfferedSpeeds));
}

std::unique_ptr<TPOSSResponse> TLumoEuroEkHwInstance::Execute(TPOSSRequest& request, bool)
{
    auto* own = dynamic_cast<TPOSSEuroEkETRequest*>(&request);
    // A request of another family, or one with no talk or an empty talk, gives a null response and
    // the port is not touched.
    if (!own || !own->Talk || own->Talk->Count() == 0)
        return nullptr;
    // Created outside the try block, so an exception from its construction reaches the caller.
    // Identify relies on this to report a port that cannot be opened.
    TEkETCommunicator communicator(comPort, comPortSpeed, devcfg::WaitMs(rsWait));
    try {
        communicator.Execute(*own->Talk);
    } catch (const TEkETException&) {
        // The talk holds what failed; the driver reads it from there.
    }
    auto response = std::make_unique<TPOSSEuroEkETResponse>(request.tmpDir());
    // The response gets a plain pointer and the request keeps ownership, so the request must
    // outlive the response. The response is returned after a failed talk too, so callers must
    // check the talk's Result.
    response->SetTalk(own->Talk.get());
    return response;
}

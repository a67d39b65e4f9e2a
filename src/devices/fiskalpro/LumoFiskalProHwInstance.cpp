/*
 * Keeps the settings of one FiskalPro register and runs its talks over a serial port. One row
 * table, Rows, drives both loading and saving, so the two directions share element names and
 * conversions. Execute opens a communicator for each request, lets it work through the request's
 * talk and wraps that talk in a response; Identify builds on this and judges the outcome by the
 * state left in the talk. Port, speed and wait time are read at each call, so a changed setting
 * applies from the next talk.
 */
#include "devices/fiskalpro/LumoFiskalProHwInstance.h"
#include "devices/common/ConnectionText.h"

#include "deviceedge/CfgXml.h"
#include "devices/common/SettingRows.h"
#include "devices/fiskalpro/LumoFiskalProSupportedHw.h"
#include "devices/fiskalpro/POSSFiskalProRequest.h"
#include "deviceedge/FileExchange.h"
#include "framework/LumoCfg.h"
#include "platform/SerialPortName.h"


namespace {

// The level ids written on saving, in this order.
constexpr std::uint8_t VatLevelIds[] = {1, 2, 3, 4, 5};

}  // namespace

TLumoFiskalProHwInstance::TLumoFiskalProHwInstance(TLumoCfg* owner) : TLumoHwInstance(owner) {}

void TLumoFiskalProHwInstance::SetDefaults()
{
    // With no serial port present the port stays empty, and Identify then refuses to start.
    const auto ports = platform::GetSerialPortNames();
    comPort = ports.empty() ? std::string() : ports.front();
    comPortSpeed = devstack::SerialSpeed::B115200;
    rsWait = DefaultRsWait;
    SetCodePage(RegisterCodePage);
    vatSetup.ClearRates();
    SetDefaultPayments();
    notePrintMode = 0;
    itemNotePrintMode = 0;
    ftsignalType = DefaultSignalType;
}

void TLumoFiskalProHwInstance::SetDefaultPayments()
{
    // Cleared first, so that a repeated call does not add the ids twice.
    paymentsSetup.Clear();
    paymentsSetup.Add(std::make_unique<TLumoFiskalProPaymentsSetupItem>(
        std::uint8_t{1}, std::string(), std::vector<std::string>{"EUR", "Eur", "HOTOVOST"}));
    paymentsSetup.Add(
        std::make_unique<TLumoFiskalProPaymentsSetupItem>(std::uint8_t{2}, std::string(), std::vector<std::string>{"POHLEDAVKA"}));
    paymentsSetup.Add(
        std::make_unique<TLumoFiskalProPaymentsSetupItem>(std::uint8_t{3}, std::string(), std::vector<std::string>{"CENINA"}));
    // Ids 4 to 10 get entries without symbols, which makes ten tenders in all.
    for (std::uint8_t id = 4; id <= 10; ++id)
        paymentsSetup.Add(std::make_unique<TLumoFiskalProPaymentsSetupItem>(id, std::string()));
}

// The model's elements of the configuration, in the order they are written.
devcfg::TSettingRows TLumoFiskalProHwInstance::Rows()
{
    using namespace devcfg;
    return {
        TextRow("comPort", comPort),
        TextRow(
            "comPortSpeed",
            [this](const std::string& v) {
                // The file holds a baud rate while the field holds an ordinal; both directions
                // convert through OfferedSpeeds, so a change to that table affects stored
                // configurations too.
                comPortSpeed = devstack::StoredOrdinal(TextToInt(v), OfferedSpeeds);
            },
            [this] { return std::to_string(devstack::StoredBaudRate(comPortSpeed, OfferedSpeeds)); }),
        IntRow("rsWait", rsWait),
        ElementRow(
            "vatSetup",
            [this](const platform::XmlNode& element) {
                // A rate whose level id the setup does not have is skipped.
                LoadLevelRates(element, [this](std::uint8_t id, Currency rate) {
                    if (auto* level = vatSetup.Level(id))
                        level->SetRate(rate);
                });
            },
            [this](platform::XmlNode element) {
                // A level missing from the setup is still written, with a default Currency as its
                // rate.
                SaveLevelRates(element, VatLevelIds, [this](std::uint8_t id) {
                    const auto* level = vatSetup.Level(id);
                    return level ? level->rate : Currency();
                });
            }),
        ElementRow(
            "paymentsSetup",
            [this](const platform::XmlNode& element) {
                // Loading and saving both name symbolList; change them together, or files are
                // written in one layout and read in another.
                paymentsSetup.LoadFromXml(element, &TLumoFiskalProPaymentsSetup::ByteCode, TTenderLayout::symbolList);
            },
            [this](platform::XmlNode element) { paymentsSetup.SaveToXml(element, TTenderLayout::symbolList); }),
        PrintModeRow("notePrintMode", notePrintMode, storedChoices()),
        PrintModeRow("itemNotePrintMode", itemNotePrintMode, storedChoices()),
        // The code of the drawer signal; a code outside the table reads as the last signal.
        ChoiceRow<std::uint8_t>(
            "ftsignalType", ftsignalType, storedChoices(),
            [](const std::string& v) {
                // The field keeps the table index, the file the code. Saving caps the index at 3,
                // so a field value of 7 is written with the code of index 3.
                int index = 0;
                TFiPUtils::FindSignalType(TextToInt(v), index);
                return static_cast<std::uint8_t>(index);
            },
            [](std::uint8_t signal) { return std::to_string(TFiPUtils::GetSignalCode(signal <= 3 ? signal : 3)); }),
    };
}

void TLumoFiskalProHwInstance::LoadFromXml(const platform::XmlNode& instance)
{
    // Both are emptied before the null check, so a null element leaves no old rates or tenders
    // behind, while port, speed and print modes keep their values.
    vatSetup.ClearRates();
    paymentsSetup.Clear();
    // The register always works in code page 1250, whatever the file says.
    SetCodePage(RegisterCodePage);
    if (!instance.isNull())
        devcfg::LoadSettings(instance, Rows());
}

void TLumoFiskalProHwInstance::SaveToXml(platform::XmlDocument&, platform::XmlNode& instance) const
{
    // Rows is not const because its rows also carry the setters used for loading, hence the cast
    // here.
    if (!instance.isNull())
        devcfg::SaveSettings(instance, const_cast<TLumoFiskalProHwInstance*>(this)->Rows());
}

bool TLumoFiskalProHwInstance::GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate,
                                                  Currency)
{
    // An empty packages refund gets level 5 whatever its rate. Otherwise the rate must match
    // exactly, and the first matching level wins: with level 1 at 20 and level 2 at 10, a rate of
    // 10 gives 2, while 15 returns false and leaves 5 in vatLevel.
    vatLevel = 5;
    if (kind == TPOSOItemKind::EmptyPackagesRefund)
        return true;
    for (const auto& level : vatSetup.levels)
        if (level.rate == vatRate) {
            vatLevel = level.id;
            return true;
        }
    return false;
}

std::uint8_t TLumoFiskalProHwInstance::GetPaymentIdForSymbol(const std::string& symbol)
{
    return paymentsSetup.IdForSymbol(symbol);
}

void TLumoFiskalProHwInstance::GetPaymentName(std::uint8_t paymentId, std::string& name)
{
    const auto* item = paymentsSetup.FindById(paymentId);
    // An unknown id clears the caller's string instead of leaving its old text.
    name = item ? item->Name : std::string();
}

bool TLumoFiskalProHwInstance::Identify()
{
    // Cleared first, so a failure from an earlier attempt does not outlive a success.
    identifyFailure_.clear();
    if (comPort.empty()) {
        identifyFailure_ = devcommon::EmptyFieldText("Port");
        return false;
    }
    TPOSSFiskalProRequest request(MachineTmpDir());
    TLumoFiskalProSupportedHw::BuildGetInfo(request);
    const auto response = Execute(request, true);
    // The cast also copes with a null response, which then counts as a failed identification.
    const auto* own = dynamic_cast<const TPOSSFiskalProResponse*>(response.get());
    if (own && own->Talk && own->Talk->State == TFiPTalkState::ok)
        return true;
    // What the talk recorded: the port's own error, or the register's silence.
    identifyFailure_ = devcommon::RegisterTalkFailureText(own ? own->Talk : nullptr, rsWait);
    return false;
}

std::string TLumoFiskalProHwInstance::ConnectionText() const
{
    // Uses the same speed conversion as CreateCommunicator, so the text shows the speed the line
    // is opened with.
    return devcommon::SerialConnectionText(comPort, devstack::OfferedOrdinal(BaudRate(), OfferedSpeeds));
}

std::unique_ptr<TFiPCommunicator> TLumoFiskalProHwInstance::CreateCommunicator() const
{
    // The line takes the speed's ordinal: the offered one the setting stands for.
    const std::uint8_t speed = devstack::OfferedOrdinal(BaudRate(), OfferedSpeeds);
    return std::make_unique<TFiPCommunicator>(comPort, speed, rsWait);
}

std::unique_ptr<TPOSSResponse> TLumoFiskalProHwInstance::Execute(TPOSSRequest& request, bool)
{
    auto* own = dynamic_cast<TPOSSFiskalProRequest*>(&request);
    // A request of another family, or one with no talk or an empty one, yields null before any
    // communicator is created.
    if (!own || !own->Talk || own->Talk->Count() == 0)
        return nullptr;
    {
        // The inner block destroys the communicator before the response is built.
        auto communicator = CreateCommunicator();
        try {
            // Only TFiPException is absorbed, so a failed talk still produces a response and
            // callers must check the talk's State; other exceptions pass through.
            communicator->Execute(*own->Talk);
        } catch (const TFiPException&) {
            // Recorded in the talk; the driver turns it into the result.
        }
    }
    auto response = std::make_unique<TPOSSFiskalProResponse>(request.tmpDir());
    // SetTalk gets a raw pointer while the request goes on owning the talk; Identify keeps its
    // request in scope until it has read the response.
    response->SetTalk(own->Talk.get());
    return response;
}

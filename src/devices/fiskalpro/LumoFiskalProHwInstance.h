#pragma once
// A configured FiskalPro cash register (hardware type 1): its serial line,
// its five VAT levels and ten tenders, how notes are printed and which
// signal opens the cash drawer. It answers the convertor's lookups, checks
// that the register answers, and runs the FiP talks of the driver over a
// serial port it opens for every request.
#include "deviceedge/SerialLine.h"
#include "devices/common/SettingRows.h"
#include "devices/fiskalpro/LumoFiskalProSettings.h"
#include "devices/fiskalpro/fip/FiPCommunicator.h"
#include "framework/LumoHwInstance.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TLumoFiskalProHwInstance : public TLumoHwInstance {
public:
    // The register reads and writes windows-1250 only, whatever a
    // configuration file says.
    static constexpr TLumoCodePage RegisterCodePage = LumoCodePage::CP1250;
    // The speeds the register offers; any other setting reads as 9600.
    static constexpr std::array<std::uint8_t, 2> OfferedSpeeds{devstack::SerialSpeed::B9600,
                                                               devstack::SerialSpeed::B115200};
    static inline constexpr std::int32_t DefaultRsWait = 15000;
    static inline constexpr std::uint8_t DefaultSignalType = 2;  // "0X02"

    explicit TLumoFiskalProHwInstance(TLumoCfg* owner);

    TLumoHwType GetHwType() const override { return LumoHw::FiskalPro; }
    bool IsPreEKasa() const override { return false; }
    void SetDefaults() override;
    void SetDefaultPayments();
    void LoadFromXml(const platform::XmlNode& instance) override;
    void SaveToXml(platform::XmlDocument& document, platform::XmlNode& instance) const override;
    bool IsConfigured() const override { return true; }
    bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate, Currency lineAmount) override;
    std::uint8_t GetPaymentIdForSymbol(const std::string& symbol) override;
    void GetPaymentName(std::uint8_t paymentId, std::string& name) override;
    bool IsVatSetupValid() override { return true; }
    bool Identify() override;
    // The port and its speed; why the last Identify failed.
    std::string ConnectionText() const override;
    std::string IdentifyFailureText() const override { return identifyFailure_; }
    std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest& request, bool hwResponseNeeded) override;

    // The communicator of one request: the configured port, 115200 when so
    // set and 9600 otherwise (also when the configuration names no speed).
    std::unique_ptr<TFiPCommunicator> CreateCommunicator() const;

    void SetComPort(const std::string& value) { comPort = value; }
    void SetComPortSpeed(std::uint8_t value) { comPortSpeed = value; }
    // The line's baud rate: 115200 when so set, 9600 for any other setting.
    std::int32_t BaudRate() const
    {
        return devstack::OfferedBaudRate(comPortSpeed, OfferedSpeeds);
    }
    void SetRsWait(std::int32_t value) { rsWait = value; }
    void SetNotePrintMode(TLumoItemTextPrintMode value) { notePrintMode = value; }
    void SetItemNotePrintMode(TLumoItemTextPrintMode value) { itemNotePrintMode = value; }
    void SetFtsignalType(std::uint8_t value) { ftsignalType = value; }

    TLumoFiskalProVatSetup vatSetup;
    std::string comPort;
    std::uint8_t comPortSpeed = 0;
    std::int32_t rsWait = 0;
    TLumoFiskalProPaymentsSetup paymentsSetup;
    TLumoItemTextPrintMode notePrintMode = 0;
    TLumoItemTextPrintMode itemNotePrintMode = 0;
    std::uint8_t ftsignalType = 0;  // index into the drawer signal table

private:
    std::string identifyFailure_;
    devcfg::TSettingRows Rows();
};

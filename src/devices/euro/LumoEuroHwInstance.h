#pragma once
// One configured Euro cash register (hardware type 7): its serial port, its
// protocol (EE packets, or ET lines), its model, decimals and number on the
// EE protocol, VAT levels, ET rounding, tenders and print modes. It reads
// and writes its part of the configuration and runs device requests on the
// register, opening the port for every request.
#include "devices/euro/LumoEuroPaymentsSetup.h"
#include "devices/euro/LumoEuroSettings.h"
#include "devices/euro/POSSEuroRequest.h"
#include "devices/euro/ee/EECommunicator.h"
#include "framework/LumoHwInstance.h"
#include "framework/LumoVisualStyle.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class TLumoEuroVisualStyle : public TLumoVisualStyle {};

class TLumoEuroHwInstance : public TLumoHwInstance {
public:
    // EE and ET registers read and write windows-1250 only, whatever a
    // configuration file says.
    static constexpr TLumoCodePage RegisterCodePage = LumoCodePage::CP1250;
    // The speeds the registers offer; any other setting reads as 9600.
    static constexpr std::array<std::uint8_t, 2> OfferedSpeeds{devstack::SerialSpeed::B9600,
                                                               devstack::SerialSpeed::B38400};
    // How long the register may take to start its answer, when new.
    static constexpr std::int32_t DefaultRsWaitMs = 10000;
    // The pause after the register's system flags were written, when new.
    static constexpr std::int32_t DefaultFlagsRecoveryMs = 2500;

    explicit TLumoEuroHwInstance(TLumoCfg* owner);

    TLumoHwType GetHwType() const override { return LumoHw::Euro; }
    bool IsPreEKasa() const override { return true; }
    void SetDefaults() override;
    void UpgradeConfig(const TVersionCtrl& fileVersion) override;
    void LoadFromXml(const platform::XmlNode& instance) override;
    void SaveToXml(platform::XmlDocument& document, platform::XmlNode& instance) const override;
    bool IsConfigured() const override { return true; }
    bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate, Currency quantity) override;
    std::uint8_t GetPaymentIdForSymbol(const std::string& symbol) override;
    void GetPaymentName(std::uint8_t paymentId, std::string& name) override;
    bool IsVatSetupValid() override { return true; }
    // The register answers the model driver's ping (EE) or device information (ET) talk.
    bool Identify() override;
    // The port and its speed; why the last Identify failed.
    std::string ConnectionText() const override;
    std::string IdentifyFailureText() const override { return identifyFailure_; }
    // Runs the request's talk on a communicator of its own; nothing when
    // there was no talk, or an EE register did not answer the first packet.
    std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest& request, bool hwResponseNeeded) override;

    void SetDefaultPayments();
    // Level 4: reserved on the EE protocol.
    TLumoEuroVatLevel& GetReservedVatLevel() const { return *vatSetup.Level(TLumoEuroVatSetup::ReservedEELevel); }
    std::int32_t BaudRate() const { return devstack::OfferedBaudRate(comPortSpeed, OfferedSpeeds); }
    // The speed the line runs at (a stored speed the registers do not take runs at the first).
    std::uint8_t LineSpeed() const { return devstack::LineOrdinal(comPortSpeed, OfferedSpeeds); }

    // --- settings ---
    bool isEEType = false;
    TEEModel eeType = 0;
    TETModel etExtendedType = 0;
    std::uint8_t eeNumber = 0;
    std::uint8_t comPort = 0;
    std::uint8_t comPortSpeed = 0;
    std::uint8_t zobrazovanieCenyADaneDecimals = 0;
    std::uint8_t zobrazovanieJednCenyDecimals = 0;
    std::uint8_t mnozstvoDecimals = 0;
    std::uint8_t dptNumber = 0;
    std::int32_t rsWait = 0;
    std::int32_t writeSystemFlagsRecoveryInterval = 0;
    bool showVatOnSale = false;
    bool allowSaleOnReservedVatLevel = false;
    bool paymentAsInvoicePayment = false;
    bool acceptZeroPricedItem = false;
    TLumoEuroVatSetup vatSetup;
    TLumoEuroETRoundCfg etRoundCfg;
    TLumoEuroPaymentsSetup paymentsSetup;
    TLumoItemTextPrintMode notePrintMode = 0;
    TLumoItemTextPrintMode itemNotePrintMode = 0;

    void SetIsEEType(bool value) { isEEType = value; }
    void SetEEType(TEEModel value) { eeType = value; }
    void SetEtExtendedType(TETModel value) { etExtendedType = value; }
    void SetEENumber(std::uint8_t value) { eeNumber = value; }
    void SetComPort(std::uint8_t value) { comPort = value; }
    void SetComPortSpeed(std::uint8_t value) { comPortSpeed = value; }
    void SetZobrazovanieCenyADaneDecimals(std::uint8_t value) { zobrazovanieCenyADaneDecimals = value; }
    void SetZobrazovanieJednCenyDecimals(std::uint8_t value) { zobrazovanieJednCenyDecimals = value; }
    void SetMnozstvoDecimals(std::uint8_t value) { mnozstvoDecimals = value; }
    void SetDptNumber(std::uint8_t value) { dptNumber = value; }
    void SetRsWait(std::int32_t value) { rsWait = value; }
    // The first-byte wait every EE packet and ET line gets (a negative rsWait is none).
    std::uint32_t AnswerWaitMs() const;
    void SetShowVatOnSale(bool value) { showVatOnSale = value; }
    void SetAllowSaleOnReservedVatLevel(bool value) { allowSaleOnReservedVatLevel = value; }
    void SetPaymentAsInvoicePayment(bool value) { paymentAsInvoicePayment = value; }
    void SetAcceptZeroPricedItem(bool value) { acceptZeroPricedItem = value; }
    void SetNotePrintMode(TLumoItemTextPrintMode value) { notePrintMode = value; }
    void SetItemNotePrintMode(TLumoItemTextPrintMode value) { itemNotePrintMode = value; }


private:
    std::string identifyFailure_;
    std::unique_ptr<TPOSSResponse> ExecuteEE(TPOSSEuroEERequest& request);
    std::unique_ptr<TPOSSResponse> ExecuteET(TPOSSEuroETRequest& request);
    // A level may carry sale items: not reserved, or reserved levels are allowed.
    bool MaySell(const TLumoEuroVatLevel& level) const;
};

#pragma once
// A configured EuroEk register (hardware type 2): the register model, the
// serial line, the register's VAT levels and price rounding, the tenders and
// the training mode. Every device request runs over a fresh communicator that
// opens the port for that request alone.
#include "devices/euroek/LumoEuroEkPaymentsSetup.h"
#include "devices/euroek/LumoEuroEkSettings.h"
#include "framework/LumoHwInstance.h"

#include <cstdint>
#include <memory>
#include <string>

class TLumoEuroEkHwInstance : public TLumoHwInstance {
public:
    // The register reads and writes windows-1250 only, whatever a
    // configuration file says.
    static constexpr TLumoCodePage RegisterCodePage = LumoCodePage::CP1250;
    // The waits of a new instance, in ms.
    static constexpr std::int32_t DefaultRsWaitMs = 10000;
    static constexpr std::int32_t DefaultWriteSystemFlagsRecoveryMs = 2500;

    explicit TLumoEuroEkHwInstance(TLumoCfg* owner);

    TLumoHwType GetHwType() const override;
    bool IsPreEKasa() const override { return false; }
    void SetDefaults() override;
    void LoadFromXml(const platform::XmlNode& instance) override;
    void SaveToXml(platform::XmlDocument& document, platform::XmlNode& instance) const override;
    bool IsConfigured() const override { return true; }
    bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate,
                            Currency lineAmount) override;
    std::uint8_t GetPaymentIdForSymbol(const std::string& symbol) override;
    void GetPaymentName(std::uint8_t paymentId, std::string& name) override;
    bool IsVatSetupValid() override { return true; }
    bool Identify() override;
    // The port and its speed; why the last Identify failed.
    std::string ConnectionText() const override;
    std::string IdentifyFailureText() const override { return identifyFailure_; }
    std::unique_ptr<TPOSSResponse> Execute(TPOSSRequest& request, bool hwResponseNeeded) override;

    // The three tenders of a new instance.
    void SetDefaultPayments();
    // Replaces the tenders by copies of the source's.
    static void CopyPayments(const TLumoEuroEkPaymentsSetup& source, TLumoEuroEkPaymentsSetup& target);
    // The key under which a tax group's kind keeps a stored text it does not know.
    static std::string VatTypeKey(int level);

    std::uint8_t eketType = 0;        // TEkETModel
    std::string comPort;
    std::uint8_t comPortSpeed = 0;    // one of EkETOfferedSpeeds
    std::int32_t rsWait = 0;          // ms for the first byte of an answer
    std::int32_t writeSystemFlagsRecoveryInterval = 0;
    bool showVatOnSale = false;
    bool allowSaleOnReservedVatLevel = false;
    bool trainingMode = false;
    TLumoEuroEkVatSetup vatSetup;
    TLumoEuroEkETRoundCfg eketRoundCfg;
    TLumoEuroEkPaymentsSetup paymentsSetup;  // ID 0 (primary), 1, 2
    TLumoItemTextPrintMode notePrintMode = 0;
    TLumoItemTextPrintMode itemNotePrintMode = 0;

private:
    std::string identifyFailure_;
};

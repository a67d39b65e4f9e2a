/*
 * Ties the FM4000 to the shared FT4000 instance base: the traits name the request, response,
 * status and setup types, and the class adds the two things it keeps itself, the VAT setup and the
 * length of a non-fiscal line. The protected overrides hand these members to the base, which
 * reaches them for defaults, clearing and configuration rows.
 */
#pragma once
// One configured FM4000 printer (hardware type 4, "FT4000").
#include "devices/fm4000/FT4000Commands.h"
#include "devices/fm4000/FT4000HwInstanceBase.h"
#include "devices/fm4000/LumoFM4000PaymentsSetup.h"
#include "devices/fm4000/LumoFM4000VatSetup.h"
#include "devices/fm4000/POSSFM4000Request.h"

struct FM4000InstanceTraits {
    using Family = FT4000Family;
    using Request = TPOSSFM4000Request;
    using Response = TPOSSFM4000Response;
    using StatusCommand = TFT4000StavovaInfoICommand;
    using StatusRsData = TFT4000StavovaInfoICommandRsData;
    using PaymentsSetup = TLumoFM4000PaymentsSetup;
    using RoundCfg = TLumoFM4000RoundCfg;
    static std::string CashTenderName() { return "Hotovosť"; }
};

class TLumoFM4000HwInstance : public ft4000dev::TFT4000HwInstanceBase<FM4000InstanceTraits> {
public:
    // The invoice-payment level must stand at exactly 99 %.
    static constexpr std::int64_t InvoicePaymentRate = 990000;

    explicit TLumoFM4000HwInstance(TLumoCfg* owner) : TFT4000HwInstanceBase(owner) {}

    TLumoHwType GetHwType() const override { return LumoHw::FT4000; }
    void UpgradeConfig(const TVersionCtrl& fileVersion) override;
    bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate,
                            Currency lineAmount) override;
    bool IsVatSetupValid() override;

    TLumoFM4000VatSetup vatSetup;
    std::int32_t nonFiscalLineLength = 0;

    // Adding the trailing delimiter first makes the path come out right whether or not AnswerDir()
    // already ends with one.
    std::string InfoFulFilePath() const { return platform::IncludeTrailingPathDelimiter(AnswerDir()) + "info.ful"; }

protected:
    void ClearVatRates() override { vatSetup.ClearRates(); }
    void SetDefaultVatRates() override;
    devcfg::TSettingRow VatSetupRow() override { return devcfg::PartRow("vatSetup", vatSetup); }
    devcfg::TSettingRows ModelRows() override;
    // Until this has run the length is 0 from the member's initializer; the document builders pass
    // the value on as the line length for title and note lines.
    void SetDefaultLineLength() override { nonFiscalLineLength = 40; }
    std::string TakeBeforeCopy(const TPOSSFM4000Request& request) const override;
    bool TakeAfterCopies(const TPOSSFM4000Request& request, TPOSSFM4000Response& response,
                         const std::string& beforeCopy) const override;
};

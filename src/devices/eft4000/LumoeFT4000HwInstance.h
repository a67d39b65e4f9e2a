/*
 * Fits the shared FT4000 instance base to the eFT4000 through a traits struct and adds the
 * printer's own VAT setup, line length and unit price rounding. It also takes the printer's info
 * file a second time after a document: ReadAgainFile names the file, TakeAfterCopies copies it and
 * notes the copy in the response, and AnswerReadAgain hands that name back.
 */
#pragma once
// One configured eFT4000 printer of the eKasa generation (hardware type 3, "eFT4000").
#include "devices/eft4000/EFT4000Commands.h"
#include "devices/eft4000/LumoeFT4000PaymentsSetup.h"
#include "devices/eft4000/LumoeFT4000VatSetup.h"
#include "devices/eft4000/POSSeFT4000Request.h"
#include "devices/fm4000/FT4000HwInstanceBase.h"

struct EFT4000InstanceTraits {
    using Family = EFT4000Family;
    using Request = TPOSSeFT4000Request;
    using Response = TPOSSeFT4000Response;
    using StatusCommand = TEFT4000StavovaInfoICommand;
    using StatusRsData = TEFT4000StavovaInfoICommandRsData;
    using PaymentsSetup = TLumoeFT4000PaymentsSetup;
    using RoundCfg = TLumoeFT4000RoundCfg;
    static std::string CashTenderName() { return "EUR"; }
};

class TLumoeFT4000HwInstance : public ft4000dev::TFT4000HwInstanceBase<EFT4000InstanceTraits> {
public:
    explicit TLumoeFT4000HwInstance(TLumoCfg* owner) : TFT4000HwInstanceBase(owner) {}

    TLumoHwType GetHwType() const override { return LumoHw::EFT4000; }
    bool IsPreEKasa() const override { return false; }
    void SetDefaults() override;
    void UpgradeConfig(const TVersionCtrl& fileVersion) override;
    // Returns the first level whose rate equals vatRate, trying 1 to 3 and then, for refunds, 4
    // and 5. Without a match it returns false and vatLevel is 0.
    bool GetVatLevelForRate(TPOSOItemKind kind, std::uint8_t& vatLevel, Currency vatRate,
                            Currency lineAmount) override;
    bool IsVatSetupValid() override { return true; }

    TLumoeFT4000VatSetup vatSetup;
    std::int32_t fiscalLineLength = 0;
    TLumoeFT4000RoundCfg itemUnitPriceRound;

    // The same info.txt, read a second time after a document.
    std::string InfoFileAgainPath() const { return InfoFilePath(); }

protected:
    void ClearVatRates() override { vatSetup.ClearRates(); }
    void SetDefaultVatRates() override;
    devcfg::TSettingRow VatSetupRow() override { return devcfg::PartRow("vatSetup", vatSetup); }
    devcfg::TSettingRows ModelRows() override;
    void SetDefaultLineLength() override { fiscalLineLength = 40; }
    TReceiptDocument ReceiptOf(const std::string& answerBytes) const override;
    bool AnswersNameDocuments() const override { return true; }
    std::string AnswerReadAgain(const TPOSSeFT4000Response& response) const override
    {
        return response.InfoFileAgainName;
    }
    // Returns false on every path; success shows in InfoFileAgainName, which is set once the copy
    // has been made.
    bool TakeAfterCopies(const TPOSSeFT4000Request& request, TPOSSeFT4000Response& response,
                         const std::string& beforeCopy) const override;
    // An empty path means no second read, matching TakeAfterCopies, which leaves at once without a
    // DocumentKind.
    std::string ReadAgainFile(const TPOSSeFT4000Request& request) const override
    {
        return request.DocumentKind ? InfoFileAgainPath() : std::string();
    }
};

#pragma once
// The model driver of the eFT4000 printers of the eKasa generation (hardware
// type 3, "eFT4000"): the FM4000 driver with the eKasa data (receipt request,
// paragon, invoice number, customer, location of the register) and the eKasa
// document id as the bill id.
#include "devices/eft4000/EFT4000Commands.h"
#include "devices/eft4000/LumoeFT4000HwInstance.h"
#include "devices/eft4000/POSSeFT4000Request.h"
#include "devices/fm4000/FT4000DriverBase.h"

struct EFT4000DriverTraits {
    using Family = EFT4000Family;
    using Request = TPOSSeFT4000Request;
    using Response = TPOSSeFT4000Response;
    using Instance = TLumoeFT4000HwInstance;
    using Carrier = TEFT4000DokladLikeCheckInfoCarrier;
    using StatusCommand = TEFT4000StavovaInfoICommand;
    using StatusRsData = TEFT4000StavovaInfoICommandRsData;
    using InfoFileCommand = TEFT4000InfoFileICommand;
    using InfoFileRsData = TEFT4000InfoFileICommandRsData;
    using ReportX = TEFT4000ReportXCommand;
    using ReportZ = TEFT4000ReportZCommand;
    using ReportIDateDetail = TEFT4000ReportIDateDetailCommand;
    using ReportIDateSummary = TEFT4000ReportIDateSummaryCommand;
    using ReportINumberDetail = TEFT4000ReportINumberDetailCommand;
    using ReportINumberSummary = TEFT4000ReportINumberSummaryCommand;
    using Display = TEFT4000TextNaDisplejCommand;
    using Drawer = TEFT4000OtvoreniePenaznejZasuvkyCommand;
    using LastBillCopy = TEFT4000KopiaPoslednehoDokladuCommand;
    using BillCopy = TEFT4000KopiaDokladuCommand;
    using ReportZCopy = TEFT4000KopiaDennejUzavierkyCommand;
    using BeginSale = TEFT4000ZaciatokPokladnicnehoDokladuCommand;
    using BeginPayment = TEFT4000ZaciatokUhradyFakturyCommand;
    using BeginCashIn = TEFT4000VkladDoPokladneCommand;
    using BeginCashOut = TEFT4000VyberZPokladneCommand;
    using EndDocument = TEFT4000KoniecPokladnicnehoDokladuCommand;
    using Tender = TEFT4000UhradaPlatidlomCommand;
    using Text = TEFT4000NefiskalnaTlacCommand;
    using Total = TEFT4000KonecnaSumaCommand;
    using Clock = TEFT4000NastavenieDatumuACasuVnutornehoCasovacaCommand;
    static constexpr TLumoHwType HwType = LumoHw::EFT4000;
    static constexpr const char* TalkPrefix = "eFT4000";
    // The eKasa printer reads its document amounts with "." whatever the system says.
    static char AmountSeparator() { return '.'; }
    static std::string RequestText(const std::string& text) { return EFT4000Family::RequestText(text); }
};

class TLumoeFT4000SupportedHw : public ft4000drv::TFT4000DriverBase<EFT4000DriverTraits> {
public:
    // Resource of the caption before the customer's id.
    static constexpr int CustomerCaptionId = 65120;

    using TFT4000DriverBase::TFT4000DriverBase;

    static TEFT4000ItemKind GetItemKind(const TLumoeFT4000HwInstance& instance, std::uint8_t vatLevel,
                                        TPOSOItemKind kind, Currency price, bool& correction);
    static std::string GetItemCode(const TLumoeFT4000HwInstance& instance, std::uint8_t vatLevel,
                                   std::uint8_t nullVatRateReason, bool correction, TEFT4000ItemKind kind);
    static bool IsQuantityNegated(TEFT4000ItemKind kind, bool correction);
    static bool IsPriceNegated(TEFT4000ItemKind kind, bool correction);
    static std::string GetPaymentItemCode(bool isRefund) { return isRefund ? "\x1B" "9ANN" : "\x1B" "0NNN"; }
    static std::string GetParagonText(const TPOSOParagon& paragon, TLumoCodePage codePage);
    // Every character that is neither a digit nor an ASCII letter becomes a
    // blank (one a letter of the code page, a whole character on the UTF-8 page).
    static std::string KeepIdCharacters(const std::string& text, TLumoCodePage codePage);
    static std::string GetCustomerLineText(const std::string& registrationId, std::uint8_t registrationIdType,
                                           TLumoCodePage codePage);
    // The location of the register as the printer takes it, and its kind letter (G, A or O).
    static void BuildLocationText(const TPOSORegisterLocation& location, TLumoCodePage codePage, std::string& text,
                                  char& kind);
    // Receipt numbers: the same series (first 6 characters) goes on by one, a new series starts at 1.
    static bool IsNextBillNumber(const std::string& before, const std::string& after);

    // The lines of an eKasa answer (info.txt): the state, the UID (or
    // OFFLINE), the control code (OKP), the bill number; a line of the
    // printer's ("FM5...") before them is left out.
    static std::vector<std::string> EKasaInfoLines(std::vector<std::string> lines);
    // The second info.txt copy after a document: 0 when it shows the eKasa
    // document, -102 when it cannot be read, -104 when the printer has none.
    static int CheckEKasaInfoFile(const std::string& fileName, TLumoCodePage codePage, std::int32_t& state,
                                  std::string& billId);

protected:
    bool ReadsKind(TPOSOOperationType kind) const override { return kind <= TPOSOOperationType::RegisterLocation; }
    void BuildSaleRequest(TPOSSeFT4000Request& request, const TPOSOSale& sale, const TLumoCaller* caller,
                          TLumoeFT4000HwInstance& instance) override;
    void BuildPaymentRequest(TPOSSeFT4000Request& request, const TPOSOPayment& payment, const TLumoCaller* caller,
                             TLumoeFT4000HwInstance& instance) override;
    void BuildMoreRequest(TPOSSeFT4000Request& request, const TPOSORequest& operation, TLumoCodePage codePage) override;
    void AddCashReceiptRequest(TOut& out) const override { Add<TEFT4000BillReceiptRequestCommand>(*out.talk); }
    std::string CashBeginSuffix() const override { return "^t"; }
    std::unique_ptr<TEFT4000CommandTalk> DocumentPreCheck(TEFT4000Talk& talk) const override;
    std::unique_ptr<TEFT4000CommandTalk> DocumentPostCheck(TEFT4000Talk& talk) const override;
    std::unique_ptr<TEFT4000CommandTalk> ReportZPreCheck(TEFT4000Talk& talk) const override
    {
        return DocumentPreCheck(talk);
    }
    std::unique_ptr<TEFT4000CommandTalk> ReportZPostCheck(TEFT4000Talk& talk) const override
    {
        return DocumentPostCheck(talk);
    }
    void SetComDocumentFields(const TEFT4000InfoFileICommandRsData& postCheck, TPOSOResponse& result,
                              std::uint8_t codePage) const override;
    void ReadFileDocument(TPOSSeFT4000Response& response, TPOSOResponse& result) const override;

private:
    // The receipt request and the paragon: texts after the begin text, or commands after the begin command.
    static std::string ReceiptAndParagonText(std::uint8_t receiptRequestType, const std::string& receiptRequest,
                                             const TPOSOParagon& paragon, TLumoCodePage codePage);
    static void AddReceiptAndParagon(TOut& out, std::uint8_t receiptRequestType, const std::string& receiptRequest,
                                     const TPOSOParagon& paragon, TLumoCodePage codePage);
    static void AddCustomer(TOut& out, const std::string& registrationId, std::uint8_t registrationIdType,
                            TLumoCodePage codePage);
    void AddSaleItem(TOut& out, const TPOSOSaleItem& item, const TLumoeFT4000HwInstance& instance,
                     const std::string& currencySymbol, Currency& total) const override;
};

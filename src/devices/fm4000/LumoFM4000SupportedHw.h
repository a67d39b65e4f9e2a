/*
 * Binds the shared FT4000 driver to the FM4000. The traits tell the base template which command,
 * request and instance types to use, and the class overrides the points where this model differs:
 * how sales and payments are laid out, which counters prove that a document was printed, and how
 * results are read. The static helpers need no driver object, so item codes and info.ful copies
 * can be worked out on their own.
 */
#pragma once
// The model driver of the FM4000 printers (hardware type 4, "FT4000").
#include "devices/fm4000/FT4000Commands.h"
#include "devices/fm4000/FT4000DriverBase.h"
#include "devices/fm4000/LumoFM4000HwInstance.h"
#include "devices/fm4000/POSSFM4000Request.h"

// The base template reaches the printer's commands only through these names, so each alias has to
// keep its name even when the type behind it changes.
struct FM4000DriverTraits {
    using Family = FT4000Family;
    using Request = TPOSSFM4000Request;
    using Response = TPOSSFM4000Response;
    using Instance = TLumoFM4000HwInstance;
    using Carrier = TFT4000DokladLikeCheckInfoCarrier;
    using StatusCommand = TFT4000StavovaInfoICommand;
    using StatusRsData = TFT4000StavovaInfoICommandRsData;
    using InfoFileCommand = TFT4000InfoFileICommand;
    using InfoFileRsData = TFT4000InfoFileICommandRsData;
    using ReportX = TFT4000ReportXCommand;
    using ReportZ = TFT4000ReportZCommand;
    using ReportIDateDetail = TFT4000ReportIDateDetailCommand;
    using ReportIDateSummary = TFT4000ReportIDateSummaryCommand;
    using ReportINumberDetail = TFT4000ReportINumberDetailCommand;
    using ReportINumberSummary = TFT4000ReportINumberSummaryCommand;
    using Display = TFT4000TextNaDisplejCommand;
    using Drawer = TFT4000OtvoreniePenaznejZasuvkyCommand;
    using LastBillCopy = TFT4000KopiaPoslednehoDokladuCommand;
    using BillCopy = TFT4000KopiaDokladuCommand;
    using ReportZCopy = TFT4000KopiaDennejUzavierkyCommand;
    using BeginSale = TFT4000ZaciatokPokladnicnehoDokladuCommand;
    using BeginPayment = TFT4000ZaciatokUhradyFakturyCommand;
    using BeginCashIn = TFT4000VkladDoPokladneCommand;
    using BeginCashOut = TFT4000VyberZPokladneCommand;
    using EndDocument = TFT4000KoniecPokladnicnehoDokladuCommand;
    using Tender = TFT4000UhradaPlatidlomCommand;
    using Text = TFT4000NefiskalnaTlacCommand;
    using Total = TFT4000KonecnaSumaCommand;
    using Clock = TFT4000NastavenieDatumuACasuVnutornehoCasovacaCommand;
    using ItemAmount = TFT4000SumaPolozkyCommand;
    // The same hardware type as TLumoFM4000HwInstance::GetHwType() and the dialog registration.
    static constexpr TLumoHwType HwType = LumoHw::FT4000;
    static constexpr const char* TalkPrefix = "FT4000";
    // The FM4000 writes amounts with the system's decimal separator.
    static char AmountSeparator() { return devstack::SystemDecimalSeparator(); }
    static std::string RequestText(const std::string& text) { return FT4000Family::RequestText(text); }
};

class TLumoFM4000SupportedHw : public ft4000drv::TFT4000DriverBase<FM4000DriverTraits> {
public:
    // Resource of the item text of a paid invoice without its own text.
    static constexpr int InvoicePaymentTextId = 65279;

    using TFT4000DriverBase::TFT4000DriverBase;

    // The dialogs' reading of the last documents goes through the vendor's
    // program only; a serial request stays untouched.
    void BuildInfoFileRequest(TPOSSFM4000Request& request) const override
    {
        // File mode passes straight on to the base; for a serial port the method returns with the
        // request as it came.
        if (request.CommMode != FT4000CommMode::comPort)
            TFT4000DriverBase::BuildInfoFileRequest(request);
    }

    static TFT4000ItemKind GetItemKind(TPOSOItemKind kind);
    // Every kind but positive gets a minus, in step with AddSaleItem, which subtracts exactly
    // those kinds from the total. Changing one without the other would make the lines disagree
    // with the sum.
    static std::string GetAmountSign(TFT4000ItemKind kind) { return kind == TFT4000ItemKind::positive ? "" : "-"; }
    static std::string GetItemCodeText(std::uint8_t vatCode, TFT4000ItemKind kind);

    // The comparison of the info.ful copies before and after a document (file
    // mode): 0 when the compared counter moved on by one; -101 or -102 when
    // the before or the after copy cannot be read; -103 otherwise.
    struct TInfoFulNumbers {
        // A pair is 0 when its copy could not be read, so a zero is no proof of a counter that
        // stands at 0.
        std::int32_t beforeDocument = 0, afterDocument = 0, beforeReportZ = 0, afterReportZ = 0;
    };
    // Overwrites numbers on every path, also when it returns an error. With reportZ the Z counters
    // decide, otherwise the document counters: 41 and 42 give 0, 41 and 41 give -103.
    static int CompareInfoFulFiles(const std::string& before, const std::string& after, bool reportZ,
                                   TInfoFulNumbers& numbers);

protected:
    // Depends on the order of the enumerators: each kind up to and including ReportZCopy is
    // accepted, so a kind inserted before it would be accepted as well.
    bool ReadsKind(TPOSOOperationType kind) const override { return kind <= TPOSOOperationType::ReportZCopy; }
    void BuildSaleRequest(TPOSSFM4000Request& request, const TPOSOSale& sale, const TLumoCaller* caller,
                          TLumoFM4000HwInstance& instance) override;
    void BuildPaymentRequest(TPOSSFM4000Request& request, const TPOSOPayment& payment, const TLumoCaller* caller,
                             TLumoFM4000HwInstance& instance) override;
    // Each pre check and its post check must read one and the same counter; the first two watch
    // the cash document number, the last two the Z report number.
    std::unique_ptr<TFT4000CommandTalk> DocumentPreCheck(TFT4000Talk& talk) const override;
    std::unique_ptr<TFT4000CommandTalk> DocumentPostCheck(TFT4000Talk& talk) const override;
    std::unique_ptr<TFT4000CommandTalk> ReportZPreCheck(TFT4000Talk& talk) const override;
    std::unique_ptr<TFT4000CommandTalk> ReportZPostCheck(TFT4000Talk& talk) const override;
    // The code page is part of the base's signature; this model sets numbers only and does not use
    // it.
    void SetComDocumentFields(const TFT4000InfoFileICommandRsData& postCheck, TPOSOResponse& result,
                              std::uint8_t codePage) const override;
    void ReadFileDocument(TPOSSFM4000Response& response, TPOSOResponse& result) const override;

private:
    // Writes one item and adds its rounded amount to total, or subtracts it for refunds and
    // discounts; total is therefore both input and output.
    void AddSaleItem(TOut& out, const TPOSOSaleItem& item, const TLumoFM4000HwInstance& instance,
                     const std::string& currencySymbol, Currency& total) const override;
    void AddTotalLine(TOut& out, Currency total, std::size_t width, const std::string& currencySymbol) const;
};

/*
 * Gives the request and answer data of a ProFis command their types. The template ties a command
 * kind to one request struct and one answer struct; the base class owns both objects and works on
 * them through virtual calls. On sending, TPfCommand::BuildLine collects the request values
 * through GetRqFields and joins them with tabs. On receiving, TPfCommandRsData::SetFields takes
 * the result code off and hands the remaining fields to SetRsFields. A command has to be filled
 * before its line is built, because BuildLine reads the members at the moment of the call.
 */
#pragma once
// The ProFis commands the program sends to an EFox printer. Each command
// has its request fields as typed members (sent in the order below) and,
// for "gP" and "gD", the answer fields after the result code. Fields a
// builder leaves alone go out with their initial values (0, 0.0000, 0.000
// or an empty text).
#include "devices/efox/profis/PfStack.h"

// Rq and Rs must derive from TPfCommandRqData and TPfCommandRsData. A command without fields of
// its own keeps the default structs, so its request is just the mnemonic and mark, as in "rP TAB
// REQ LF".
template <TPfCommandKind Kind, class Rq = TPfCommandRqData, class Rs = TPfCommandRsData>
class TPfCommandOf : public TPfCommand {
public:
    using RqType = Rq;
    using RsType = Rs;
    // Creates the data objects with exactly the types that Fields() and Answer() cast to. The base
    // has no way to exchange them later, which is what lets those casts do without a runtime
    // check.
    TPfCommandOf() : TPfCommand(std::make_unique<Rq>(), std::make_unique<Rs>()) {}
    TPfCommandKind GetCommandKind() const override { return Kind; }
    // Hides nothing of the base: RqData() returns the same object under its base type, so a change
    // made here shows up in the next BuildLine(true).
    Rq& Fields() { return static_cast<Rq&>(RqData()); }
    const Rq& Fields() const { return static_cast<const Rq&>(RqData()); }
    Rs& Answer() { return static_cast<Rs&>(RsData()); }
    const Rs& Answer() const { return static_cast<const Rs&>(RsData()); }
};

// --- request data ---

struct TPfPropertyRqData : TPfCommandRqData {
    std::int32_t propertyID = 0;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfSetPropertyRqData : TPfCommandRqData {
    // Takes a property code such as PfProperty::PaymentsRegistration (35).
    std::int32_t propertyID = 0;
    std::string data;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfDisplayTextAtRqData : TPfCommandRqData {
    std::int32_t Row = 0;
    std::int32_t Column = 0;
    std::string Data;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfOpenDrawerRqData : TPfCommandRqData {
    std::int32_t Drawer = 0;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfPrintReportRqData : TPfCommandRqData {
    std::int32_t ReportType = 0;
    std::int32_t PrintoutType = 0;
    std::string StartPoint;
    std::string EndPoint;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfExportJournalRqData : TPfCommandRqData {
    std::int32_t JournalType = 0;
    // Here the initial 0 is itself one of PfExportTypes, whereas a JournalType of 0 is not in
    // PfJournalTypes and has to be set.
    std::int32_t ExportType = 0;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfClearJournalRqData : TPfCommandRqData {
    std::int32_t JournalType = 0;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfGetDataRqData : TPfCommandRqData {
    // A code of PfDataItem, for example 46 for the receipt number.
    std::int32_t DataItem = 0;
    std::int32_t OptArg = 0;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfSetPaymentTypeRqData : TPfCommandRqData {
    std::int32_t PaymentID = 0;
    std::string PaymentName;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfBeginFiscalReceiptRqData : TPfCommandRqData {
    // The initial 0 is outside PfFiscalReceiptTypes (1 to 5), so a builder has to choose a type,
    // for example 1 for a sale.
    std::int32_t FiscalReceiptType = 0;
    std::string TransactionID;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfEndFiscalReceiptRqData : TPfCommandRqData {
    bool Separation = false;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfPrintRecCashRqData : TPfCommandRqData {
    Currency Amount;
    std::int32_t PaymentID = 0;
    void GetRqFields(TPfCommandDataList& list) const override;
};
// pRI and pRIR: description at most 80 characters, unit name at most 3.
struct TPfPrintRecItemRqData : TPfCommandRqData {
    // Shared by sale and refund, since both commands use this struct. On the UTF-8 page 80 letters
    // can take more than 80 bytes, so TPfUtils::Truncate, which counts bytes, does not measure
    // this limit there.
    static constexpr std::size_t DescriptionLimit = 80;
    static constexpr std::size_t UnitNameLimit = 3;
    std::string Description;
    Currency Price;
    Currency Quantity;
    std::int32_t VatID = 0;
    Currency UnitPrice;
    std::string UnitName;
    std::string PreLine;
    std::string PostLine;
    // The printer's code page: the limits count its letters (whole characters
    // on the UTF-8 page, never a part of one).
    std::uint8_t CodePage = devcommon::CodePage::CP1250;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfPrintRecItemAdjustmentRqData : TPfCommandRqData {
    // 1 is a discount by amount (PfAdjustmentTypeDiscount); the initial 0 is not in
    // PfAdjustmentTypes.
    std::int32_t AdjustmentType = 0;
    std::string Description;
    Currency Amount;
    std::int32_t VatID = 0;
    std::string PreLine;
    std::string PostLine;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfPrintRecTotalRqData : TPfCommandRqData {
    Currency Total;
    Currency Payment;
    std::string Description;
    std::string PreLine;
    std::string PostLine;
    void GetRqFields(TPfCommandDataList& list) const override;
};
struct TPfPrintRecMessageRqData : TPfCommandRqData {
    std::int32_t MessageType = 0;
    std::string Message;
    void GetRqFields(TPfCommandDataList& list) const override;
};

// --- answer data ---

struct TPfGetPropertyRsData : TPfCommandRsData {
    std::int32_t propertyID = 0;
    std::string data;
    // Receives the fields behind the result code, so index 0 is the first data field. It is also
    // called for a refused command, possibly with an empty list; a TPfException raised then is
    // dropped by SetFields, while after code 0 it reaches the caller.
    void SetRsFields(const std::vector<std::string>& fields) override;
    // Feeds both the rebuilt answer line and the properties in the log, so the order of the items
    // decides the order in both.
    void GetRsFields(TPfCommandDataList& list) const override;
};
struct TPfGetDataRsData : TPfCommandRsData {
    std::string data;
    void SetRsFields(const std::vector<std::string>& fields) override;
    void GetRsFields(TPfCommandDataList& list) const override;
};

// --- commands ---

using TPfConnectCommand = TPfCommandOf<TPfCommandKind::CONNECT>;
using TPfDisconnectCommand = TPfCommandOf<TPfCommandKind::DISCONNECT>;
using TPfGetPropertyCommand = TPfCommandOf<TPfCommandKind::gP, TPfPropertyRqData, TPfGetPropertyRsData>;
using TPfSetPropertyCommand = TPfCommandOf<TPfCommandKind::sP, TPfSetPropertyRqData>;
using TPfDisplayTextAtCommand = TPfCommandOf<TPfCommandKind::dTA, TPfDisplayTextAtRqData>;
using TPfPrintDuplicateReceiptCommand = TPfCommandOf<TPfCommandKind::pDR>;
using TPfOpenDrawerCommand = TPfCommandOf<TPfCommandKind::oD, TPfOpenDrawerRqData>;
using TPfPrintReportXCommand = TPfCommandOf<TPfCommandKind::pXR>;
using TPfPrintReportZCommand = TPfCommandOf<TPfCommandKind::pZR>;
using TPfPrintReportCommand = TPfCommandOf<TPfCommandKind::pR, TPfPrintReportRqData>;
using TPfResetPrinterCommand = TPfCommandOf<TPfCommandKind::rP>;
using TPfBeginTrainingCommand = TPfCommandOf<TPfCommandKind::bT>;
using TPfEndTrainingCommand = TPfCommandOf<TPfCommandKind::eT>;
using TPfExportJournalCommand = TPfCommandOf<TPfCommandKind::eJ, TPfExportJournalRqData>;
using TPfClearJournalCommand = TPfCommandOf<TPfCommandKind::cJ, TPfClearJournalRqData>;
using TPfGetDataCommand = TPfCommandOf<TPfCommandKind::gD, TPfGetDataRqData, TPfGetDataRsData>;
using TPfSetPaymentTypeCommand = TPfCommandOf<TPfCommandKind::sPT, TPfSetPaymentTypeRqData>;
using TPfBeginFiscalReceiptCommand = TPfCommandOf<TPfCommandKind::bFR, TPfBeginFiscalReceiptRqData>;
using TPfEndFiscalReceiptCommand = TPfCommandOf<TPfCommandKind::eFR, TPfEndFiscalReceiptRqData>;
using TPfPrintRecCashCommand = TPfCommandOf<TPfCommandKind::pRC, TPfPrintRecCashRqData>;
using TPfPrintRecItemCommand = TPfCommandOf<TPfCommandKind::pRI, TPfPrintRecItemRqData>;
using TPfPrintRecItemAdjustmentCommand = TPfCommandOf<TPfCommandKind::pRIA, TPfPrintRecItemAdjustmentRqData>;
using TPfPrintRecItemRefundCommand = TPfCommandOf<TPfCommandKind::pRIR, TPfPrintRecItemRqData>;
using TPfPrintRecTotalCommand = TPfCommandOf<TPfCommandKind::pRT, TPfPrintRecTotalRqData>;
using TPfPrintRecMessageCommand = TPfCommandOf<TPfCommandKind::pRM, TPfPrintRecMessageRqData>;

// A command made with its fields set by `fill`.
template <class Command, class Fill>
std::unique_ptr<Command> MakePfCommand(Fill fill)
{
    auto command = std::make_unique<Command>();
    // Fields() yields a reference, so fill has to take its parameter by reference; a by-value
    // parameter would change a copy and the command would keep its initial values. If fill throws,
    // the unique_ptr frees the command.
    fill(command->Fields());
    return command;
}

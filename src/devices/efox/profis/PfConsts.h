#pragma once
// Code tables of the ProFis line protocol of the EFox printers: command
// mnemonics, the printer's result codes with their messages, and the codes
// the program puts into command fields.
#include <array>
#include <cstdint>
#include <string>

enum class TPfCommandKind : std::uint8_t {
    CONNECT = 0,
    DISCONNECT,
    gP,
    sP,
    dTA,
    pDR,
    oD,
    pXR,
    pZR,
    pR,
    rP,
    bT,
    eT,
    eJ,
    cJ,
    gD,
    sPT,
    bFR,
    eFR,
    pRC,
    pRI,
    pRIA,
    pRIR,
    pRT,
    pRM,
};

inline constexpr std::array<const char*, 25> PfCommandMnemonics = {
    "CONNECT", "DISCONNECT", "gP", "sP", "dTA", "pDR", "oD", "pXR", "pZR", "pR", "rP", "bT", "eT",
    "eJ", "cJ", "gD", "sPT", "bFR", "eFR", "pRC", "pRI", "pRIA", "pRIR", "pRT", "pRM"};

// Result codes of the printer; index 0 is success, a code that is not
// listed is kept as the last entry (297, unspecified internal error).
inline constexpr int PfErrorCount = 45;
inline constexpr int PfUnknownErrorIndex = 44;
extern const std::array<std::int32_t, PfErrorCount> PfErrorCodes;
extern const std::array<const char*, PfErrorCount> PfErrorMessages;

// Printer properties of "gP" and "sP".
inline constexpr std::array<std::int32_t, 8> PfPropertyIds = {2, 11, 4, 35, 36, 15, 16, 71};
namespace PfProperty {
inline constexpr std::int32_t SerialNumber = 11;
inline constexpr std::int32_t TrainingModeActive = 4;
inline constexpr std::int32_t PaymentsRegistration = 35;
inline constexpr std::int32_t NumPayments = 36;
inline constexpr std::int32_t AutomaticDrawerOpening = 71;
}  // namespace PfProperty

// Data items of "gD".
inline constexpr std::array<std::int32_t, 3> PfDataItems = {26, 46, 75};
namespace PfDataItem {
inline constexpr std::int32_t PaymentType = 26;
inline constexpr std::int32_t ReceiptNumber = 46;
inline constexpr std::int32_t ReportZNumber = 75;
}  // namespace PfDataItem

inline constexpr std::array<std::int32_t, 2> PfReportRanges = {1, 2};   // by number, by date
inline constexpr std::array<std::int32_t, 2> PfPrintoutTypes = {1, 2};  // detailed, summary
inline constexpr std::array<std::int32_t, 2> PfJournalTypes = {1, 2};   // text, binary
inline constexpr std::array<std::int32_t, 2> PfExportTypes = {0, 1};
// Sale 1, cash in 3, cash out 4, invoice payment 5.
inline constexpr std::array<std::int32_t, 5> PfFiscalReceiptTypes = {1, 2, 3, 4, 5};
inline constexpr std::array<std::int32_t, 2> PfAdjustmentTypes = {1, 2};  // discount by amount 1
inline constexpr std::array<std::int32_t, 5> PfMessageTypes = {1, 2, 3, 4, 5};  // note lines 2
inline constexpr std::array<const char*, 2> PfBoolTexts = {"0", "1"};

namespace PfFiscalReceiptType {
inline constexpr std::int32_t Sale = 1;
inline constexpr std::int32_t CashIn = 3;
inline constexpr std::int32_t CashOut = 4;
inline constexpr std::int32_t InvoicePayment = 5;
}  // namespace PfFiscalReceiptType
inline constexpr std::int32_t PfMessageTypeNote = 2;
inline constexpr std::int32_t PfAdjustmentTypeDiscount = 1;

// Messages of the protocol failures (exception texts).
inline constexpr const char* SPfResponseDataStructureError = "response command data structure error";
inline constexpr const char* SPfCommandParseError = "command parse error";
inline constexpr const char* SPfCommandNameMismatch = "command name mismatch";
inline constexpr const char* SPfReqResSequenceMismatch = "command reqres sequence mismatch";
inline constexpr const char* SPfResultBadSuccess = "command result bad success";

#pragma once
// The closed vocabularies of the POSA protocol: each value is written as the
// wire name in the row of its table and read back through the table's
// parser. Names are case-sensitive and never trimmed; a name outside a table
// reads as 0.
#include "platform/StringResources.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

enum class TPOSARequestType : std::uint8_t {
    Empty = 0, Ping, GetInfo, Sale, SaleRefund, Payment, PaymentRefund, CashIn, CashOut,
    ReportX, ReportZ, ReportI, DisplayText, OpenDrawer, LastBillCopy, BillCopy, ReportZCopy,
    RegisterLocation
};
enum class TPOSAReportIType : std::uint8_t { Summary = 0, Detail };
enum class TPOSAReportIFilterType : std::uint8_t { Date = 0, Number };
enum class TPOSAMessageType : std::uint8_t { Error = 0, Warning, Info };
enum class TPOSASaleItemType : std::uint8_t {
    Positive = 0, Refund, EmptyPackagesRefund, EliminationCorrection, ReplacementCorrection,
    AdvanceDeduction
};
enum class TPOSABillType : std::uint8_t { Sale = 0, Payment, Cash };
enum class TPOSARegistrationIdType : std::uint8_t { None = 0, Id, VatId, TaxId };
enum class TPOSAReceiptRequestType : std::uint8_t { Bill = 0, Email };
enum class TPOSARegisterType : std::uint8_t { Static = 0, Mobile };
enum class TPOSANullVatRateReason : std::uint8_t {
    None = 0, Free, TaxObligationTransfer, TravelAgency, SecondhandGoods, Artwork, Antique
};

using TPOSAResultCode = std::int32_t;

// Wire names, row k = value k.
inline constexpr std::array<std::string_view, 18> POSARequestTypeNames = {
    "empty", "ping", "getInfo", "sale", "saleRefund", "payment", "paymentRefund", "cashIn",
    "cashOut", "reportX", "reportZ", "reportI", "displayText", "openDrawer", "lastBillCopy",
    "billCopy", "reportZCopy", "registerLocation"};
inline constexpr std::array<std::string_view, 18> POSAResponseTypeNames = POSARequestTypeNames;
inline constexpr std::array<std::string_view, 2> POSAReportITypeNames = {"summary", "detail"};
inline constexpr std::array<std::string_view, 2> POSAReportIFilterTypeNames = {"date", "number"};
inline constexpr std::array<std::string_view, 3> POSAMessageTypeNames = {"error", "warning", "info"};
inline constexpr std::array<std::string_view, 6> POSASaleItemTypeNames = {
    "positive", "refund", "emptyPackagesRefund", "eliminationCorrection",
    "replacementCorrection", "advanceDeduction"};
inline constexpr std::array<std::string_view, 3> POSABillTypeNames = {"sale", "payment", "cash"};
inline constexpr std::array<std::string_view, 4> POSARegistrationIdTypeNames = {"none", "id", "vatId",
                                                                               "taxId"};
inline constexpr std::array<std::string_view, 2> POSAReceiptRequestTypeNames = {"bill", "email"};
inline constexpr std::array<std::string_view, 2> POSARegisterTypeNames = {"static", "mobile"};
inline constexpr std::array<std::string_view, 7> POSANullVatRateReasonNames = {
    "", "free", "taxObligationTransfer", "travelAgency", "secondhandGoods", "artwork", "antique"};

// The wire name of a value (the empty text for a value outside its table).
std::string POSAWireName(TPOSARequestType value);
std::string POSAWireName(TPOSAReportIType value);
std::string POSAWireName(TPOSAReportIFilterType value);
std::string POSAWireName(TPOSAMessageType value);
std::string POSAWireName(TPOSASaleItemType value);
std::string POSAWireName(TPOSABillType value);
std::string POSAWireName(TPOSARegistrationIdType value);
std::string POSAWireName(TPOSAReceiptRequestType value);
std::string POSAWireName(TPOSARegisterType value);
std::string POSAWireName(TPOSANullVatRateReason value);

TPOSARequestType StrToPOSARequestType(std::string_view text);
TPOSARequestType StrToPOSAResponseType(std::string_view text);
TPOSAReportIType StrToPOSAReportIType(std::string_view text);
TPOSAReportIFilterType StrToPOSAReportIFilterType(std::string_view text);
TPOSASaleItemType StrToPOSASaleItemType(std::string_view text);
TPOSABillType StrToPOSABillType(std::string_view text);
TPOSARegistrationIdType StrToPOSARegistrationIdType(std::string_view text);
TPOSAReceiptRequestType StrToPOSAReceiptRequestType(std::string_view text);
TPOSARegisterType StrToPOSARegisterType(std::string_view text);
TPOSANullVatRateReason StrToPOSANullVatRateReason(std::string_view text);

// The five VAT level codes of a sale, in their order.
inline constexpr std::array<std::uint8_t, 5> POSAVatLevels = {0, 1, 2, 3, 4};
// Position of a VAT level code in POSAVatLevels; 0 for any other code.
std::uint8_t VatLevelToIndex(std::uint8_t vatLevel);

// Kinds 1..17 answer with the same kind; anything else with 0.
TPOSARequestType POSARequestTypeToResponseType(TPOSARequestType requestType);
// Negative: error; 1..1999: warning; 0 and 2000 or more: information.
TPOSAMessageType POSAResultCodeToMessageType(TPOSAResultCode code);
// The text of a result code; empty for a code without one (-1015 among them).
std::string POSAResultCodeToText(TPOSAResultCode code);

// Result codes with a meaning of their own.
inline constexpr TPOSAResultCode prcUnknownError = -1000;
inline constexpr TPOSAResultCode prcUnknownRequestType = -1001;
inline constexpr TPOSAResultCode prcNotAuthorised = -1002;
inline constexpr TPOSAResultCode prcUnknownCaller = -1003;
inline constexpr TPOSAResultCode prcUnknownHwInstance = -1004;
inline constexpr TPOSAResultCode prcUnknownHwType = -1005;
inline constexpr TPOSAResultCode prcNoAuthorMessage = -1006;
inline constexpr TPOSAResultCode prcHwInstanceNotReady = -1007;
inline constexpr TPOSAResultCode prcNoHwResponse = -1008;
inline constexpr TPOSAResultCode prcHwInstanceError = -1009;
inline constexpr TPOSAResultCode prcVersionMismatch = -1010;
inline constexpr TPOSAResultCode prcInvalidHwConfig = -1011;
inline constexpr TPOSAResultCode prcRequestError = -1012;
inline constexpr TPOSAResultCode prcInvalidRequestData = -1013;
inline constexpr TPOSAResultCode prcBlockedByEKasaDocument = -1015;
inline constexpr TPOSAResultCode prcResponseSaveError = 1001;
inline constexpr TPOSAResultCode prcOK = 2001;

// The texts of this block of the program's string table (result codes and the
// two sale validation texts 65303 and 65304), registered for every unit that
// includes this header so LoadResString finds them.
extern const std::array<platform::ResString, 18> POSAResultTexts;
inline const bool POSAResultTextsRegistered = platform::RegisterStringTable(POSAResultTexts);

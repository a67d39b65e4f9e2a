#pragma once
// The EkET line protocol of the EuroEk (eKasa) registers: the command words,
// the code tables of the coded fields, the return codes with their messages,
// the text forms of amounts, paragon dates and times, the price rounding of
// the register and the configuration tables of a EuroEk device.
//
// A request line is the command word, TAB, "REQ", then TAB and a value for
// every field, ended by LF. The register answers word, TAB, "RSP", TAB, the
// return code and TAB and a value per answer field, ended by LF.
#include "deviceedge/StackTypes.h"
#include "library/PREVDtTm.h"
#include "platform/Currency.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

// Every failure of the EkET layer.
class TEkETException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// State of a talk or of one exchange: notSent, missingResponse, ok, error.
using TEkETTalkResult = devstack::TTalkResult;

enum TEkETCommandKind : std::uint8_t {
    eketConnect = 0,
    eketDisconnect = 1,
    eketGetDevInfo = 2,
    eketGetDevState = 3,
    eketMakeReport = 4,
    eketGetFiscalInfo = 5,
    eketDuplicate = 6,
    eketGetHead = 7,
    eketGetCount = 8,
    eketSetHead = 9,
    eketGetRec = 10,
    eketSetRec = 11,
    eketSaleItem = 12,
    eketReturnItem = 13,
    eketPriceAdjust = 14,
    eketPaymentAlt1 = 15,
    eketPaymentAlt2 = 16,
    eketSubtotal = 17,
    eketRegisterInvoice = 18,
    eketReturnInvoice = 19,
    eketSetCustomer = 20,
    eketSetParagon = 21,
    eketSetRefNum = 22,
    eketMediumIn = 23,
    eketMediumOut = 24,
    eketBeginReceipt = 25,
};
inline constexpr int EkETCommandKindCount = 26;

// Receipt states of a GETFISCALINFO answer (index of the receipt status table).
enum TEkETReceiptStatus : std::uint8_t {
    eketRsRegistered = 0,  // R
    eketRsOffline = 1,     // S
    eketRsRejected = 2,    // J
    eketRsVoidError = 3,   // V
    eketRsVoidUser = 4,    // U
    eketRsOpen = 5,        // P
    eketRsUnknown = 6,     // N
};

// Register models (configuration key eketType of an instance).
enum TEkETModel : std::uint8_t {
    eketEuro50Mini = 0,
    eketEuro50Cash = 1,
    eketEuro50Flexy = 2,
    eketEuro150FlexyPlus = 3,
};

// One entry of a dialog's drop-down list: the text and the index it carries.
struct TEkETListItem {
    std::string text;
    int value = 0;
};
using TEkETList = std::vector<TEkETListItem>;

// Resource ids of the protocol's texts.
namespace EkETText {
inline constexpr int NoResponse = 65004;
inline constexpr int UnknownReturnCode = 65005;
inline constexpr int AdjustStyleParse = 65008;
inline constexpr int TenderTypeParse = 65009;
inline constexpr int CurrencyParse = 65010;
inline constexpr int ReceiptStatusParse = 65011;
inline constexpr int SpecialRegulationParse = 65012;
inline constexpr int CustomerIdTypeParse = 65013;
inline constexpr int EcrModeParse = 65014;
inline constexpr int ReceiptTypeParse = 65015;
inline constexpr int DataStructure = 65030;
inline constexpr int ParseError = 65031;
inline constexpr int NameMismatch = 65032;
inline constexpr int ReqResMismatch = 65033;
inline constexpr int BadSuccess = 65034;
inline constexpr int ReportNameParse = 65035;
inline constexpr int PeriodicityParse = 65036;
inline constexpr int ItemTypeParse = 65037;
inline constexpr int QOperatorParse = 65038;
inline constexpr int AdjustTypeParse = 65039;
}  // namespace EkETText

class TEkETUtils {
public:
    TEkETUtils() = delete;

    static std::string Text(int resourceId);
    [[noreturn]] static void Raise(int resourceId);

    // --- lines and the log ---
    // TAB as "\t" and LF as "\n" (two characters each); the log only.
    static std::string EscapeForLog(const std::string& text);
    // A value taken from a request, made safe for a line: TAB, CR, LF and
    // every other byte below 0x20 become blanks.
    static std::string BlankControlBytes(const std::string& text);
    // dd.mm.yyyy hh:nn:ss.zzz; the zero date-time reads 30.12.1899 00:00:00.000.
    static std::string DateTimeToLogText(double dateTime);

    // --- values ---
    // Shortest decimal text with the separator ("12.5", "1", "0.0001", "-0.5").
    static std::string CurrencyToText(Currency value, char separator = '.');
    // The reverse; ties to the even neighbour. Raises the conversion error.
    static Currency TextToCurrency(const std::string& text, char separator = '.');
    // DDMMYY; empty for no date.
    static std::string ParagonDateToText(TDayNumber date);
    static TDayNumber TextToParagonDate(const std::string& text);
    // HHMM of seconds since midnight; empty outside a day.
    static std::string ParagonTimeToText(TTimeValue seconds);
    static TTimeValue TextToParagonTime(const std::string& text);
    // A signed decimal integer; raises the conversion error "'%s' is not a valid integer value".
    static std::int64_t TextToInt64(const std::string& text);

    static std::string CommandWord(std::uint8_t kind);
    static std::string TalkResultName(TEkETTalkResult result);

    // --- return codes ---
    static int ReturnCodeCount();
    static std::int64_t ReturnCodeValue(int index);
    static std::string ReturnCodeMessage(int index);
    // No row: index of the last row and false.
    static bool FindReturnCode(std::int64_t code, int& index);
    // The row's message, or the text of an unknown code.
    static std::string ReturnCodeText(std::int32_t code);

    // --- price rounding of the register ---
    static void GetRoundParams(std::uint8_t roundType, std::uint8_t place, bool& inclusive, double& upperBorder,
                               Currency& minimalStep);
    static Currency RoundPrice(std::uint8_t roundType, std::uint8_t place, Currency amount);

    // --- code tables of the fields ---
    static std::string AdjustTypeCode(int index);
    static bool FindAdjustType(const std::string& code, int& index);
    static std::string AdjustStyleCode(int index);
    static bool FindAdjustStyle(const std::string& code, int& index);
    static std::string ItemTypeCode(int index);
    static bool FindItemType(const std::string& code, int& index);
    static std::string QOperatorCode(int index);
    static bool FindQOperator(const std::string& code, int& index);
    static int SpecialRegulationValue(int index);
    static bool FindSpecialRegulation(int value, int& index);
    static std::string TenderTypeCode(int index);
    static bool FindTenderType(const std::string& code, int& index);
    static std::string CurrencyCode(int index);
    static bool FindCurrency(const std::string& code, int& index);
    static std::string CustomerIdTypeCode(int index);
    static bool FindCustomerIdType(const std::string& code, int& index);
    static std::string EcrModeCode(int index);
    static bool FindEcrMode(const std::string& code, int& index);
    static std::string ReceiptTypeCode(int index);
    static bool FindReceiptType(const std::string& code, int& index);
    static std::string ReportNameCode(int index);
    static bool FindReportName(const std::string& code, int& index);
    static std::string ReportPeriodicityCode(int index);
    static bool FindReportPeriodicity(const std::string& code, int& index);
    static std::string ReceiptStatusCode(int index);
    static bool FindReceiptStatus(const std::string& code, int& index);
    static std::string ReceiptStatusText(int index);
    static int LocationTypeValue(int index);

    // --- configuration tables ---
    static std::string ModelId(int index);
    static bool FindModel(const std::string& id, int& index);
    static std::string ModelName(int index);
    static void FillModels(TEkETList& list);
    static int IndexOfModel(int index, const TEkETList& list);
    static int ModelAt(const TEkETList& list, int position);

    static std::string VatTypeCode(int index);
    static bool FindVatType(const std::string& code, int& index);
    static std::string VatTypeName(int index);  // empty outside the table
    static void FillVatTypes(TEkETList& list);
    static int IndexOfVatType(int index, const TEkETList& list);
    static int VatTypeAt(const TEkETList& list, int position);

    static std::string RoundTypeCode(int index);
    static bool FindRoundType(const std::string& code, int& index);
    static std::string RoundTypeName(int index);  // empty outside the table
    static void FillRoundTypes(TEkETList& list);
    static int IndexOfRoundType(int index, const TEkETList& list);
    static int RoundTypeAt(const TEkETList& list, int position);

    static int TenderIdValue(int index);
    static bool FindTenderId(int id, int& index);
    static std::string TenderSymbol(int index);
};

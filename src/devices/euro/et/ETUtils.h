#pragma once
// The ET line protocol of the Euro-50T registers: one tab-separated request
// line per command and one answer line back. Command words, the 82 return
// codes of an answer, the letters of the enumerations, the amount text and
// the log escaping. Every failure of the ET layer is a TEEException, the
// same class as the EE protocol's, so the Euro instance catches one class.
#include "deviceedge/StackTypes.h"
#include "devices/euro/ee/EEUtils.h"

#include <cstdint>
#include <string>

using devstack::TTalkResult;

using TETCommandType = std::uint8_t;
namespace ETCmd {
inline constexpr TETCommandType Connect = 0, Disconnect = 1, GetDevInfo = 2, GetDevState = 3, MakeReport = 4,
                                SetTraining = 5, GetFiscalInfo = 6, Duplicate = 7, GetHead = 8, GetCount = 9,
                                SetHead = 10, GetRec = 11, SetRec = 12, SaleItem = 13, ReturnItem = 14,
                                PriceAdjust = 15, PaymentAlt1 = 16, PaymentAlt2 = 17, Subtotal = 18,
                                RegisterInvoice = 19, ReturnInvoice = 20;
inline constexpr int Count = 21;
}  // namespace ETCmd

// Enumerations whose values travel as letters.
using TETReportName = std::uint8_t;         // 0 FISCAL_Z
using TETReportPeriodicity = std::uint8_t;  // 0 DAILY
using TETItemType = std::uint8_t;           // 0 N (goods), 1 C (returnable container)
using TETQuantityOperator = std::uint8_t;   // 0 *, 1 /
using TETAdjustType = std::uint8_t;         // 0 D (discount), 1 S (surcharge)
using TETAdjustStyle = std::uint8_t;        // 0 P (percent), 1 V (value)
using TETTenderType = std::uint8_t;         // 0 C (cash), 1 R, 2 E
using TETCurrency = std::uint8_t;           // 0 N (national), 1 F (foreign)

// Rows of the return-code table that the driver looks for.
inline constexpr int ETReturnCodeOk = 0;
inline constexpr int ETReturnCodeClosingDue = 77;  // past midnight, a closing is due
inline constexpr int ETReturnCodeCount = 82;

class TETUtils {
public:
    // TAB as "/t" and LF as "/n"; for the log only, the wire is never escaped.
    static std::string EscapeForLog(const std::string& text);
    // Four implied decimals, shortest form, "." whatever the locale: 12.5, 3, 123.4567.
    static std::string FormatAmount(std::int64_t amount);
    // The decimal text times 10000, halves to even; a text that is no number raises.
    static std::int64_t ParseAmount(const std::string& text);

    static std::string GetCommandName(TETCommandType kind);
    static std::int64_t GetReturnCode(int index);
    static std::string GetReturnCodeText(int index);
    // The row of a code; false for a code the table does not hold.
    static bool FindReturnCode(std::int64_t code, int& index);

    static std::string GetReportNameLetter(TETReportName value);
    static std::string GetReportPeriodicityLetter(TETReportPeriodicity value);
    static std::string GetItemTypeLetter(TETItemType value);
    static std::string GetQuantityOperatorLetter(TETQuantityOperator value);
    static std::string GetAdjustTypeLetter(TETAdjustType value);
    static std::string GetAdjustStyleLetter(TETAdjustStyle value);
    static std::string GetTenderTypeLetter(TETTenderType value);
    static std::string GetCurrencyLetter(TETCurrency value);
    // A text field taken from a request: control bytes (TAB, CR, LF and
    // every other byte below 0x20) become blanks, so a text can never end
    // the line or start a field of its own.
    static std::string FieldText(const std::string& text) { return devstack::BlankControlBytes(text); }
};

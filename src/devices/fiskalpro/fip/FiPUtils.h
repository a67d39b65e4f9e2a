#pragma once
// Bytes and texts of the FiP line of the FiskalPro registers: the code
// tables of the protocol, the text forms of the field values, the two text
// forms of the communication log and the exception of the FiP layer.
// Texts on the line are byte strings in the register's code page; the
// result and error texts of the tables are the program's own (UTF-8).
#include "platform/Clock.h"
#include "platform/Currency.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// A failure of the FiP layer; carries only its message.
class TFiPException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The 46 command words; the index is the command kind.
enum class TFiPCommandKind : std::uint8_t {
    FRDPK, FRINFO, FSRST, FRPAYINFO, FTUID, FTOPEN, FTOTA, FTCLOSE, FTREFNR, FTEXT,
    FITEMT, FITEMQ, FITEMP, FITEMA, FITEMV, FITEMU, FIDIST, FIDISA, FIDISV, FPAYI,
    FPAYA, FPAYR, FPAYE, FTDOCINFO, FTVATINFO, FDCOPY, FXREPF, FXREPT, FXREPDF, FXREPDT,
    FZREP, FDISPR, FDISPT, FTSIGNAL, FITEMO, FITEMG, FITEMH, FSGPS, FTCUSTID, FTCUSTOMER,
    FSEKASASEND, FTEKASADOCNR, FTEKASADOCDT, FTEKASAEMAIL, FTERRUID, FTEKASASTATE,
};

enum class TFiPTalkState : std::uint8_t { notSent = 0, missingResponse = 1, ok = 2, error = 3 };

// Resource ids of the FiP texts (the resource module may replace them).
namespace FiPText {
inline constexpr int UnknownEKasaError = 65024;      // "???"
inline constexpr int BlockingDocument = 65025;       // "UID chybného dokladu: %s; chyba: %d  %s"
inline constexpr int ResetQuestion = 65026;
inline constexpr int ResetDone = 65027;
inline constexpr int ResetFailed = 65028;
inline constexpr int ReadingSettings = 65029;
inline constexpr int NoAnswerData = 65040;           // answer without fields
inline constexpr int ResultCodeParse = 65041;
inline constexpr int CommandFailed = 65042;
inline constexpr int ParameterRefused = 65043;       // the register answered 0x0C
inline constexpr int MissingResponse = 65044;
inline constexpr int FtopenTypeParse = 65045;
inline constexpr int SignalTypeParse = 65046;
inline constexpr int SpecialRegulationParse = 65047;
inline constexpr int ItemTypeParse = 65048;
inline constexpr int FsgpsTypeParse = 65049;
inline constexpr int CustomerIdTypeParse = 65050;
inline constexpr int MobilityTypeParse = 65051;
inline constexpr int CashInText = 65052;
inline constexpr int CashOutText = 65053;
inline constexpr int InvoicePaymentText = 65054;
inline constexpr int InvoicePaymentRefundText = 65055;
inline constexpr int FrameStructure = 65070;
inline constexpr int FrameCheckByte = 65071;
}  // namespace FiPText

class TFiPUtils {
public:
    static inline constexpr std::uint8_t OkResultCode = 0x06;
    static inline constexpr std::uint8_t RefusalByte = 0x0C;
    static inline constexpr std::uint8_t BlockedByThisDocumentCode = 0x25;
    static inline constexpr std::uint8_t BlockedByOtherDocumentCode = 0x2A;
    static inline constexpr const char* UnknownResultText = "neznámy kód výsledku spracovania príkazu";

    static std::string Text(int id);

    static std::string GetCommandWord(TFiPCommandKind kind);
    static std::string GetTalkStateName(TFiPTalkState state);

    // Result codes (29 entries).
    static int ResultCodeCount();
    static std::uint8_t GetResultCode(int index);
    static bool FindResultCode(int code, int& index);
    static std::string GetResultText(int index);
    // The text of a code; the unknown text for a code outside the table.
    static std::string GetResultTextOfCode(int code);

    // FTOPEN document types (7).
    static int GetFtopenCode(int index);
    static bool FindFtopenType(int code, int& index);
    // FTSIGNAL drawer signals (4).
    static int GetSignalCode(int index);
    static bool FindSignalType(int code, int& index);
    static std::string GetSignalName(int index);
    // FITEMG special regulations (7), by name.
    static std::string GetSpecialRegulationName(int index);
    static bool FindSpecialRegulation(const std::string& name, int& index);
    // FITEMH item types (7), by name.
    static std::string GetItemTypeName(int index);
    static bool FindItemType(const std::string& name, int& index);
    // FSGPS location types (3).
    static int GetFsgpsCode(int index);
    static bool FindFsgpsType(int code, int& index);
    // FTCUSTID customer id types (4), by name.
    static std::string GetCustomerIdTypeName(int index);
    static bool FindCustomerIdType(const std::string& name, int& index);
    // Mobility types of the eKasa state (2), by name.
    static std::string GetMobilityTypeName(int index);
    static bool FindMobilityType(const std::string& name, int& index);
    // eKasa states (11).
    static int GetEKasaStateCode(int index);
    static bool FindEKasaState(int code, int& index);
    // eKasa error codes (40) and their texts.
    static int GetEKasaErrorCode(int index);
    static bool FindEKasaError(int code, int& index);
    static std::string GetEKasaErrorText(int index);
    // The text of an error code; "???" for a code outside the table.
    static std::string GetEKasaErrorTextOfCode(int code);

    // Value forms. The separator is always '.' here.
    static std::string FormatAmount(char separator, int decimals, Currency value);
    // Exact decimal reading (ties to even past the fourth decimal); a text
    // that is no number raises the conversion error.
    static Currency ParseAmount(const std::string& text, char separator);
    static std::string GetAmountPattern(int decimals);
    static std::string FormatInt(std::int64_t value);
    static std::int64_t ParseInt(const std::string& text);
    static std::string FormatDate(std::uint16_t dayNumber);
    static std::uint16_t ParseDate(const std::string& text);
    static std::string FormatTime(std::int32_t seconds);
    static std::int32_t ParseTime(const std::string& text);
    static int BoolToInt(bool flag) { return flag ? 1 : 0; }
    static bool IntToBool(std::int64_t number) { return number == 1; }
    // Every backslash becomes a blank; all other bytes stay.
    static std::string SanitizeText(const std::string& text);
    // A text of a request for a text field: bytes below 0x20 and the
    // backslash (which would split the field) become blanks.
    static std::string CleanRequestText(const std::string& text);

    // Log forms: "#1#1#0#7..." and "31.01.2024 18:30:05.042" (the zero
    // date-time for a moment never set).
    static std::string FormatLogBytes(const std::string& bytes);
    static std::string FormatTimeStamp(const platform::LocalDateTime& at);
};

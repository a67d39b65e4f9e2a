#pragma once
// Byte, number, amount and text conversions of the EE protocol and the
// lookups in its tables. Multi-byte numbers are little-endian; device texts
// are single bytes in the register's own letter set (ASCII letters and
// digits, the 34 Slovak letters as 123 to 156, everything else a blank).
#include "devices/euro/ee/EEConsts.h"
#include "platform/Clock.h"
#include "platform/Currency.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// The failure of the EE (and ET) layers: a message text only.
class TEEException : public std::runtime_error {
public:
    explicit TEEException(const std::string& message) : std::runtime_error(message) {}
    // The text of an EE message id; "%s" in it is replaced by the argument.
    static TEEException Of(int messageId, const std::string& argument = {});
};

class TEEUtils {
public:
    TEEUtils() = delete;

    // --- bytes, numbers, amounts ---
    static std::string ByteToChar(std::uint8_t value) { return std::string(1, static_cast<char>(value)); }
    static std::uint8_t CharToByte(const std::string& text) { return text.empty() ? 0 : static_cast<std::uint8_t>(text[0]); }
    static std::uint8_t BoolToByte(bool value) { return value ? 1 : 0; }
    static bool ByteToBool(std::uint8_t value) { return value != 0; }
    static std::uint16_t Checksum(const std::string& bytes);
    static std::string EncodeU16(std::uint16_t value);
    // The first two bytes (missing bytes count as 0).
    static std::uint16_t DecodeU16(const std::string& bytes);
    static std::string EncodeU32(std::int32_t value);
    static std::int32_t DecodeU32(const std::string& bytes);
    // amount x 10^decimals, truncated toward zero, computed exactly. A value
    // that does not fit in 32 signed bits cannot travel: TEEException.
    static std::int32_t ScaleToInt(std::uint8_t decimals, Currency amount);
    // The same for an unsigned 16-bit field (0 to 65535).
    static std::uint16_t ScaleToU16(std::uint8_t decimals, Currency amount);
    // value / 10^decimals rounded to the nearest ten-thousandth.
    static Currency ScaleFromInt(std::int32_t value, std::uint8_t decimals);
    // The IEEE double of trunc(amount x 10^decimals), eight bytes little-endian.
    static std::string EncodeAmount(std::uint8_t decimals, double amount);
    static double DecodeAmount(const std::string& bytes, std::uint8_t decimals);
    // A double amount as a currency value (x 10000, rounded to the nearest).
    static Currency AmountToCurr(double amount);
    static std::uint8_t GetLeadByte() { return 0xFE; }

    // --- texts ---
    static char EncodeChar(char c);
    static std::string EncodeText(const std::string& text);
    static char DecodeChar(char c);
    static std::string DecodeText(const std::string& bytes);
    // "#" and the decimal value of every byte, no separators.
    static std::string ByteToLogText(std::uint8_t value);
    static std::string TextToLogText(const std::string& bytes);
    // dd.mm.yyyy hh:nn:ss.zzz
    static std::string FormatDateTime(const platform::LocalDateTime& at);
    // A byte text of the register (code page 1250) for the log: UTF-8, and
    // the bytes below 0x20, which XML cannot carry, in their "#" form.
    static std::string LogText(const std::string& bytes);

    // --- models ---
    static std::uint8_t GetModelTypeByte(TEEModel model);
    static bool FindModelByTypeByte(std::uint8_t typeByte, TEEModel& model);
    static std::string GetModelName(TEEModel model);
    static std::uint8_t GetNameWidthGroup(TEEModel model);
    static std::uint8_t GetMaxGoodsGroup(TEEModel model);
    static std::uint8_t GetMaxDptNumber(TEEModel model) { return GetMaxGoodsGroup(model); }
    static bool UsesFlagsLayoutA(TEEModel model) { return model >= 4; }
    static bool SendsBreak(TEEModel model) { return model < 6; }
    // False for the models 4 and 6 (and beyond the table); withFlag true for 0 to 3.
    static bool SupportsAdjustSubCommand(TEEModel model, bool& withFlag);

    // --- packets, commands, sub-commands ---
    static std::uint8_t GetPacketTypeByte(TEEPacketType type) { return static_cast<std::uint8_t>(type); }
    static bool FindPacketType(std::uint8_t value, TEEPacketType& type);
    static std::string GetPacketTypeName(TEEPacketType type);
    static std::uint8_t GetCommandNumber(TEECommandKind kind);
    static TEECommandDirection GetCommandDirection(TEECommandKind kind);
    static std::string GetCommandName(TEECommandKind kind);
    static std::uint8_t GetSubCommandNumber(TEESubCommandKind kind);
    static bool FindSubCommandByNumber(std::uint8_t number, TEESubCommandKind& kind);
    static std::string GetSubCommandName(TEESubCommandKind kind);

    // --- acknowledgements ---
    static std::uint8_t GetAckCode(TEEAckResult result);
    // Always true; a code missing from the table gives 104 ("255 unknown error").
    static bool FindAckResult(std::uint8_t code, TEEAckResult& result);
    static std::string GetAckResultText(TEEAckResult result);
    // The text of a code as the register sent it: the table's text, or for a
    // code missing from the table its own number and "unknown error".
    static std::string GetAckCodeText(std::uint8_t code);

    // --- single-byte enumerations ---
    static std::uint8_t GetDailyClosingTypeByte(TEEDailyClosingType v) { return v; }
    static std::uint8_t GetIntervalClosingTypeByte(TEEIntervalClosingType v) { return v; }
    static std::uint8_t GetRangeTypeByte(TEERangeType v) { return v; }
    static std::uint8_t GetSalesUnitByte(TEESalesUnit v) { return v; }
    static std::uint8_t GetCashOperationByte(TEECashOperation v) { return v; }
    static bool FindCashOperation(std::uint8_t b, TEECashOperation& v);
    static std::string GetCashOperationName(TEECashOperation v);
    static std::uint8_t GetCurrencyTypeByte(TEECurrencyType v) { return v; }
    static bool FindCurrencyType(std::uint8_t b, TEECurrencyType& v);
    static std::string GetCurrencyTypeName(TEECurrencyType v);
    static std::uint8_t GetPaymentMeansByte(TEEPaymentMeans v) { return v; }
    static bool FindPaymentMeans(std::uint8_t b, TEEPaymentMeans& v);
    static std::string GetPaymentMeansName(TEEPaymentMeans v);
    static std::uint8_t GetRoundingTypeByte(TEERoundingType v) { return v; }
    static bool FindRoundingType(std::uint8_t b, TEERoundingType& v);
    static std::string GetRoundingTypeName(TEERoundingType v);
    static std::uint8_t GetAdjustTypeByte(TEEAdjustType v) { return v; }
    static bool FindAdjustType(std::uint8_t b, TEEAdjustType& v);
    static std::string GetAdjustTypeName(TEEAdjustType v);
    static std::uint8_t GetAdjustObjectByte(TEEAdjustObject v) { return v; }
    static bool FindAdjustObject(std::uint8_t b, TEEAdjustObject& v);
    static std::string GetAdjustObjectName(TEEAdjustObject v);
    // The register reads the source from the third byte as a flag: 0 as
    // programmed in the register, 1 taken from this packet.
    static std::uint8_t GetAdjustSourceByte(TEEAdjustSource v) { return v; }
    static bool FindAdjustSource(std::uint8_t b, TEEAdjustSource& v);
    static std::string GetAdjustSourceName(TEEAdjustSource v);
    static std::uint8_t GetAdjustModeByte(TEEAdjustMode v) { return v; }
    static bool FindAdjustMode(std::uint8_t b, TEEAdjustMode& v);
    static std::string GetAdjustModeName(TEEAdjustMode v);
};

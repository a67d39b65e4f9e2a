#pragma once
// The class-level helpers every printer family's stack offers under its own
// name (TFT4000Utils, TEFT4000Utils): the log texts, the number and date
// texts of the line, and the command code and name of the family's tables.
#include "deviceedge/AmountText.h"
#include "deviceedge/StackTypes.h"
#include "platform/Currency.h"

#include <cstdint>
#include <string>
#include <vector>

namespace devstack {

// Family provides CommandCode and CommandName of a command kind.
template <class Family>
class TStackUtils {
public:
    static std::string FormatLogBytes(const std::string& text) { return devstack::FormatLogBytes(text); }
    static std::string GetCommandCode(std::uint8_t kind, const std::string& suffix)
    {
        return Family::CommandCode(kind) + suffix;
    }
    static std::string GetCommandName(std::uint8_t kind, const std::string& suffix)
    {
        return Family::CommandName(kind) + suffix;
    }
    static std::string FormatTimeStamp(const QDateTime& at) { return devstack::FormatTimeStamp(at); }
    static std::string ByteToHex(std::uint8_t value) { return devstack::ByteToHex(value); }
    static std::string BytesToDecimalText(std::uint8_t b1, std::uint8_t b2, std::uint8_t b3, std::uint8_t b4)
    {
        return devstack::BytesToDecimalText(b1, b2, b3, b4);
    }
    static std::string FormatDeviceDate(std::uint16_t dayNumber) { return devstack::FormatDeviceDate(dayNumber); }
    static std::string FormatAmount(int decimals, Currency value)
    {
        return devstack::FormatFixedAmount(decimals, value, devstack::SystemDecimalSeparator());
    }
    static void SplitText(const std::string& text, const std::string& delimiter, std::vector<std::string>& parts)
    {
        devstack::SplitText(text, delimiter, parts);
    }
    static void SplitDigits(std::uint16_t value, char& d1, char& d2, char& d3, char& d4)
    {
        devstack::SplitDigits(value, d1, d2, d3, d4);
    }
    static void SplitTwoDigits(std::uint16_t value, char& d1, char& d2) { devstack::SplitTwoDigits(value, d1, d2); }
};

}  // namespace devstack

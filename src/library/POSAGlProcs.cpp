#include "library/POSAGlProcs.h"

#include <limits>

#include "library/Fce32.h"
#include "library/GlStrProc.h"
#include "platform/ConvertError.h"
#include "platform/Guid.h"
#include "platform/SafeFile.h"
#include "platform/SpecialFolders.h"
#include "posa/vocab/POSAGlTypes.h"

#include <QStandardPaths>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------- numbers

std::uint8_t BoolToInt(bool value)
{
    return value ? 1 : 0;
}

bool IntToBool(int value)
{
    return (value & 0xFF) != 0;
}

namespace {

std::string U128ToString(unsigned __int128 value)
{
    std::string text;
    do {
        text.insert(text.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    } while (value != 0);
    return text;
}

// Parses the run time's float text with "." as separator: blanks, an
// optional sign, digits with an optional "." and decimals, an optional
// exponent, blanks. False for anything else.
bool ParseDotNumber(const std::string& text, long double& value)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && text[begin] == ' ')
        ++begin;
    while (end > begin && text[end - 1] == ' ')
        --end;
    std::size_t i = begin;
    bool negative = false;
    if (i < end && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const std::size_t mantissa = i;
    int digits = 0;
    while (i < end && text[i] >= '0' && text[i] <= '9') { ++i; ++digits; }
    if (i < end && text[i] == '.') {
        ++i;
        while (i < end && text[i] >= '0' && text[i] <= '9') { ++i; ++digits; }
    }
    if (digits == 0)
        return false;
    if (i < end && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < end && (text[i] == '+' || text[i] == '-'))
            ++i;
        int expDigits = 0;
        while (i < end && text[i] >= '0' && text[i] <= '9') { ++i; ++expDigits; }
        if (expDigits == 0)
            return false;
    }
    if (i != end)
        return false;
    // from_chars reads no "+" and no lone trailing ".", so hand it a clean form.
    std::string clean = text.substr(mantissa, end - mantissa);
    if (clean.front() == '.')
        clean.insert(clean.begin(), '0');
    if (const auto dot = clean.find('.'); dot != std::string::npos
        && (dot + 1 == clean.size() || clean[dot + 1] == 'e' || clean[dot + 1] == 'E'))
        clean.erase(dot, 1);
    long double parsed = 0;
    const auto result = std::from_chars(clean.data(), clean.data() + clean.size(), parsed);
    if (result.ec != std::errc() || result.ptr != clean.data() + clean.size())
        return false;
    value = negative ? -parsed : parsed;
    return true;
}

}  // namespace

std::string CurrToStrDot(Currency value)
{
    const std::int64_t raw = value.raw();
    const bool negative = raw < 0;
    unsigned __int128 magnitude = negative ? static_cast<unsigned __int128>(-(raw + 1)) + 1
                                           : static_cast<unsigned __int128>(raw);
    // More than 15 significant digits are rounded away, half away from zero.
    const std::size_t length = U128ToString(magnitude).size();
    if (length > 15) {
        unsigned __int128 step = 1;
        for (std::size_t k = 15; k < length; ++k)
            step *= 10;
        const unsigned __int128 rest = magnitude % step;
        magnitude -= rest;
        if (rest * 2 >= step)
            magnitude += step;
    }
    const std::string digits = PadLeftChr(U128ToString(magnitude), '0', 5);
    std::string integerPart = digits.substr(0, digits.size() - 4);
    std::string fraction = digits.substr(digits.size() - 4);
    while (!fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    std::string text = negative && magnitude != 0 ? "-" : "";
    text += integerPart;
    if (!fraction.empty())
        text += "." + fraction;
    return text;
}

Currency StrDotToCurr(const std::string& text)
{
    long double value = 0;
    if (!ParseDotNumber(text, value))
        platform::RaiseInvalidFloat(text);
    const long double scaled = value * 10000.0L;
    if (!(std::fabs(scaled) < 9223372036854775808.0L))
        platform::RaiseInvalidOp();
    return Currency::fromRaw(static_cast<std::int64_t>(std::nearbyintl(scaled)));
}

std::string FloatToStrDot(long double value)
{
    return FloatToStrFSep(ffFixed, 18, 5, value, '.');
}

long double StrDotToFloat(const std::string& text)
{
    long double value = 0;
    if (!ParseDotNumber(text, value))
        platform::RaiseInvalidFloat(text);
    return value;
}

// ---------------------------------------------------------------- date-time texts

namespace {

std::string Two(long long value) { return IntToStrFill(value, 2, '0'); }

// The 1-based field of a fixed layout; shorter when the text ends early.
std::string FieldAt(const std::string& text, std::size_t position, std::size_t count)
{
    return position - 1 < text.size() ? text.substr(position - 1, count) : std::string();
}

// A whole decimal integer (blanks in front and a sign allowed).
bool ParseInteger(const std::string& field, int& value)
{
    std::size_t i = 0;
    while (i < field.size() && field[i] == ' ')
        ++i;
    bool negative = false;
    if (i < field.size() && (field[i] == '+' || field[i] == '-'))
        negative = field[i++] == '-';
    if (i == field.size())
        return false;
    // A number outside the range of int is an error, never wrapped into it.
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : static_cast<long long>(std::numeric_limits<int>::max());
    long long result = 0;
    for (; i < field.size(); ++i) {
        if (field[i] < '0' || field[i] > '9')
            return false;
        result = result * 10 + (field[i] - '0');
        if (result > limit)
            return false;
    }
    value = static_cast<int>(negative ? -result : result);
    return true;
}

int IntegerField(const std::string& text, std::size_t position, std::size_t count)
{
    const std::string field = FieldAt(text, position, count);
    int value = 0;
    if (!ParseInteger(field, value))
        platform::RaiseInvalidInteger(field);
    return value;
}

struct DayTimeFields {
    std::size_t year, month, day;
};

void ReadDayTime(const std::string& text, const DayTimeFields& at, std::size_t yearWidth,
                 TDayNumber& dayNumber, TTimeValue& seconds)
{
    dayNumber = 0;
    seconds = 0;
    const int day = IntegerField(text, at.day, 2);
    const int month = IntegerField(text, at.month, 2);
    const int year = IntegerField(text, at.year, yearWidth);
    const int hour = IntegerField(text, 12, 2);
    const int minute = IntegerField(text, 15, 2);
    const int second = IntegerField(text, 18, 2);
    // The encoders take 16-bit parts, as they always did: a negative part wraps
    // and is refused as out of range.
    dayNumber = EncodeDayNumber(static_cast<std::uint16_t>(day), static_cast<std::uint16_t>(month),
                                static_cast<std::uint16_t>(year));
    seconds = EncodeTimeValue(hour, static_cast<std::uint16_t>(minute),
                              static_cast<std::uint16_t>(second), tuSeconds, false);
}

struct DayTimeParts {
    std::uint16_t day = 0, month = 0, year = 0, hour = 0, minute = 0, second = 0;
};

DayTimeParts SplitDayTime(TDayNumber dayNumber, TTimeValue seconds)
{
    DayTimeParts p;
    DecodeDayNumber(dayNumber, p.day, p.month, p.year);
    DecodeTimeValue(seconds, tuSeconds, p.hour, p.minute, p.second, false);
    return p;
}

}  // namespace

std::string DateTimeToStrMs(bool compact, platform::TDateTime value)
{
    const platform::LocalDateTime p = platform::DecodeDateTime(value);
    const std::string year = IntToStrFill(p.year, 4, '0');
    const std::string ms = IntToStrFill(p.millisecond, 3, '0');
    if (compact)
        return year + Two(p.month) + Two(p.day) + Two(p.hour) + Two(p.minute) + Two(p.second) + ms;
    return Two(p.day) + "." + Two(p.month) + "." + year + " " + Two(p.hour) + ":" + Two(p.minute)
           + ":" + Two(p.second) + "." + ms;
}

platform::TDateTime StrMsToDateTime(const std::string& text)
{
    struct Field { std::size_t position, count; };
    static constexpr Field fields[7] = {{1, 2}, {4, 2}, {7, 4}, {12, 2}, {15, 2}, {18, 2}, {21, 3}};
    int values[7] = {};
    for (int i = 0; i < 7; ++i)
        if (!ParseInteger(FieldAt(text, fields[i].position, fields[i].count), values[i]))
            platform::RaiseDateEncodeError();
    platform::LocalDateTime parts;
    parts.day = values[0];
    parts.month = values[1];
    parts.year = values[2];
    parts.hour = values[3];
    parts.minute = values[4];
    parts.second = values[5];
    parts.millisecond = values[6];
    platform::TDateTime result = 0;
    if (!platform::TryEncodeDateTime(parts, result))
        platform::RaiseDateEncodeError();
    return result;
}

std::string DayTimeToStr(TDayNumber day, TTimeValue seconds)
{
    const DayTimeParts p = SplitDayTime(day, seconds);
    return Two(p.day) + "." + Two(p.month) + "." + Two(p.year) + " " + Two(p.hour) + ":"
           + Two(p.minute) + ":" + Two(p.second);
}

void StrToDayTime(const std::string& text, TDayNumber& day, TTimeValue& seconds)
{
    ReadDayTime(text, {7, 4, 1}, 4, day, seconds);
}

std::string DayTimeToXMLStr(TDayNumber day, TTimeValue seconds)
{
    const DayTimeParts p = SplitDayTime(day, seconds);
    return IntToStrFill(p.year, 4, '0') + "-" + Two(p.month) + "-" + Two(p.day) + "T" + Two(p.hour)
           + ":" + Two(p.minute) + ":" + Two(p.second) + ".000";
}

void XMLStrToDayTime(const std::string& text, TDayNumber& day, TTimeValue& seconds)
{
    ReadDayTime(text, {1, 6, 9}, 4, day, seconds);
}

// ---------------------------------------------------------------- XML

void GetVatLevelNodes(platform::XmlNode node, const std::string& attributeName,
                      platform::XmlNode& level0, platform::XmlNode& level1,
                      platform::XmlNode& level2, platform::XmlNode& level3,
                      platform::XmlNode& level4)
{
    platform::XmlNode* levels[5] = {&level0, &level1, &level2, &level3, &level4};
    for (platform::XmlNode* level : levels)
        *level = platform::XmlNode();
    if (node.isNull())
        return;
    for (const platform::XmlNode& child : node.children()) {
        if (child.hasAttribute(attributeName)) {
            const std::string text = child.attribute(attributeName);
            int id = 0;
            if (!ParseInteger(text, id))
                throw platform::EConvertError(platform::FormatConvertMessage(platform::SInvalidInteger, text) + " (" +
                                              child.name() + "/@" + attributeName + ")");
            // An unknown level id would otherwise take the place of level 0.
            if (id >= 0 && id <= 4)
                *levels[VatLevelToIndex(static_cast<std::uint8_t>(id))] = child;
        }
        bool complete = true;
        for (const platform::XmlNode* level : levels)
            complete = complete && !level->isNull();
        if (complete)
            return;
    }
}

void SaveXMLDocToStream(const platform::XmlDocument& document, std::ostream& stream)
{
    const std::string bytes = document.saveToBytes();
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void XMLDocToStr(const platform::XmlDocument& document, std::string& text)
{
    text = document.saveToBytes();
}

// ---------------------------------------------------------------- folders

std::string GetCommonAppDataDir()
{
    const std::string folder = platform::CommonAppDataFolder();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)
        || ::access(folder.c_str(), W_OK | X_OK) != 0)
        return {};
    return folder;
}

std::string GetSpecialDir(std::uint8_t number)
{
    const auto standard = [](QStandardPaths::StandardLocation location) {
        return platform::IncludeTrailingPathDelimiter(
            QStandardPaths::writableLocation(location).toStdString());
    };
    switch (number) {
    case 0: return standard(QStandardPaths::DesktopLocation);
    case 1:
    case 2: return platform::UserAppDataFolder() + "applications/";
    case 3: return platform::UserConfigFolder() + "autostart/";
    case 4: return standard(QStandardPaths::DocumentsLocation);
    case 5:
    case 16: return platform::UserAppDataFolder();
    case 6: return standard(QStandardPaths::FontsLocation);
    case 10: return standard(QStandardPaths::GenericCacheLocation);
    case 19: return platform::TempFolder();
    case 20: return "/";
    default: return {};  // no such folder on this system
    }
}

// ---------------------------------------------------------------- safe copy

bool SafeCopyFile(const std::string& source, const std::string& target, std::string* error, platform::SafeSync sync)
{
    return platform::SafeCopyFileContent(source, target, error, sync);
}

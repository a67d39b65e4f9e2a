#include "library/Fce32.h"

#include "library/GlStrProc.h"
#include "platform/IniFile.h"

#include <QLocale>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

// A finite value as decimal digits: value = 0.digits × 10^exponent.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading zeros; empty for zero
    int exponent = 0;
};

constexpr int MaxPrecision = 18;

Decimal ToDecimal(long double value)
{
    Decimal d;
    d.negative = std::signbit(value);
    if (value == 0)
        return d;
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value),
                                      std::chars_format::scientific, MaxPrecision - 1);
    const std::string text(buffer, result.ptr);
    const auto e = text.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (text[i] != '.')
            d.digits += text[i];
    d.exponent = std::stoi(text.substr(e + 1)) + 1;
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    return d;
}

// Keeps `count` significant digits, rounding half up on the decimal digits.
void RoundDigits(Decimal& d, int count)
{
    if (count >= static_cast<int>(d.digits.size()))
        return;
    if (count < 0) {
        d.digits.clear();
        d.exponent = 0;
        return;
    }
    const bool up = d.digits[static_cast<std::size_t>(count)] >= '5';
    d.digits.resize(static_cast<std::size_t>(count));
    if (up) {
        int i = count - 1;
        while (i >= 0 && d.digits[static_cast<std::size_t>(i)] == '9')
            d.digits[static_cast<std::size_t>(i--)] = '0';
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            ++d.exponent;
        } else {
            ++d.digits[static_cast<std::size_t>(i)];
        }
    }
    while (!d.digits.empty() && d.digits.back() == '0')
        d.digits.pop_back();
    if (d.digits.empty())
        d.exponent = 0;
}

char DigitAt(const Decimal& d, int index)
{
    return index >= 0 && index < static_cast<int>(d.digits.size())
               ? d.digits[static_cast<std::size_t>(index)]
               : '0';
}

std::string Sign(const Decimal& d)
{
    return d.negative && !d.digits.empty() ? "-" : "";
}

std::string ExponentText(int exponent, int minDigits, bool alwaysSign)
{
    std::string text = std::to_string(std::abs(exponent));
    text = PadLeftChr(text, '0', minDigits);
    if (exponent < 0)
        return "E-" + text;
    return (alwaysSign ? "E+" : "E") + text;
}

std::string Scientific(const Decimal& d, int significant, char separator, int expDigits,
                       bool alwaysSign, bool padZeros)
{
    std::string mantissa(1, DigitAt(d, 0));
    const int count = padZeros ? significant : static_cast<int>(d.digits.size());
    if (count > 1) {
        mantissa += separator;
        for (int i = 1; i < count; ++i)
            mantissa += DigitAt(d, i);
    }
    const int exponent = d.digits.empty() ? 0 : d.exponent - 1;
    return Sign(d) + mantissa + ExponentText(exponent, expDigits, alwaysSign);
}

std::string General(Decimal d, int precision, char separator)
{
    RoundDigits(d, precision);
    if (d.digits.empty())
        return "0";
    if (d.exponent > precision || d.exponent < -3)
        return Scientific(d, precision, separator, 0, false, false);
    std::string text;
    const int count = static_cast<int>(d.digits.size());
    if (d.exponent <= 0) {
        text = "0";
        text += separator;
        text.append(static_cast<std::size_t>(-d.exponent), '0');
        text += d.digits;
    } else {
        for (int i = 0; i < d.exponent; ++i)
            text += DigitAt(d, i);
        if (count > d.exponent) {
            text += separator;
            text += d.digits.substr(static_cast<std::size_t>(d.exponent));
        }
    }
    return Sign(d) + text;
}

std::string Grouped(const std::string& integerPart, const std::string& groupSeparator)
{
    std::string text;
    const std::size_t n = integerPart.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            text += groupSeparator;
        text += integerPart[i];
    }
    return text;
}

std::string Fixed(Decimal d, int precision, int digits, char separator, bool group)
{
    if (d.exponent > precision && !d.digits.empty())
        return General(d, precision, separator);
    RoundDigits(d, std::min(precision, d.exponent + digits));
    std::string integerPart;
    for (int i = 0; i < d.exponent; ++i)
        integerPart += DigitAt(d, i);
    if (integerPart.empty())
        integerPart = "0";
    std::string text = group ? Grouped(integerPart, GetThousandSeparator()) : integerPart;
    if (digits > 0) {
        text += separator;
        for (int i = 0; i < digits; ++i)
            text += DigitAt(d, d.exponent + i);
    }
    return Sign(d) + text;
}

}  // namespace

std::string FloatToStrSep(bool useFormat, TFloatFormat format, int precision, long double value,
                          int digits, char decimalSeparator)
{
    if (std::isnan(value))
        return "NAN";
    if (std::isinf(value))
        return value < 0 ? "-INF" : "INF";
    const Decimal d = ToDecimal(value);
    if (!useFormat)
        return General(d, 15, decimalSeparator);
    precision = std::clamp(precision, 1, MaxPrecision);
    digits = std::clamp(digits, 0, MaxPrecision);
    std::string text;
    switch (format) {
    case ffExponent: {
        Decimal rounded = d;
        RoundDigits(rounded, precision);
        text = Scientific(rounded, precision, decimalSeparator, std::min(digits, 4), true, true);
        break;
    }
    case ffFixed:
        text = Fixed(d, precision, digits, decimalSeparator, false);
        break;
    case ffNumber:
        text = Fixed(d, precision, digits, decimalSeparator, true);
        break;
    case ffCurrency:
        text = Fixed(d, precision, digits, decimalSeparator, true) + " "
               + QLocale().currencySymbol(QLocale::CurrencySymbol).toStdString();
        break;
    case ffGeneral:
    default:
        text = General(d, precision, decimalSeparator);
        break;
    }
    return ShortString(text);
}

std::string FloatToStrFSep(TFloatFormat format, int precision, int digits, long double value,
                           char decimalSeparator)
{
    return FloatToStrSep(true, format, precision, value, digits, decimalSeparator);
}

namespace {

bool SameTextAZ(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

}  // namespace

int ReadIniEnum(const platform::TIniFile& ini, const std::string& section, const std::string& key,
                const std::vector<std::string>& names, const std::vector<int>& values,
                int defaultValue)
{
    if (!ini.ValueExists(section, key))
        return defaultValue;
    const std::string stored = ShortString(ini.ReadText(section, key, {}));
    const std::size_t count = std::min(names.size(), values.size());
    for (std::size_t i = 0; i < count; ++i)
        if (SameTextAZ(names[i], stored))
            return values[i];
    return defaultValue;
}

bool WriteIniEnum(const platform::TIniFile& ini, const std::string& section, const std::string& key,
                  const std::vector<int>& values, const std::vector<std::string>& names,
                  int value)
{
    const std::size_t count = std::min(names.size(), values.size());
    for (std::size_t i = 0; i < count; ++i)
        if (values[i] == value)
            return ini.WriteString(section, key, names[i]);
    return true;
}

char GetDecimalSeparator()
{
    const QString point = QLocale().decimalPoint();
    if (point.size() == 1 && point[0].unicode() > 0x20 && point[0].unicode() < 0x7F)
        return static_cast<char>(point[0].unicode());
    return '.';
}

std::string GetThousandSeparator()
{
    return QLocale().groupSeparator().toStdString();
}

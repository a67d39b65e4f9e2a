#include "engine/LumoFormatPrintTextProcs.h"

#include <QLocale>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "deviceedge/DeviceCodePage.h"
#include "library/CZCnvStr.h"

namespace {

constexpr std::size_t BufferLimit = 15;
constexpr int NoWidthPrecision = 18;
constexpr int DefaultDecimals = 2;

// Letters a template may hold literally, in windows-1250, and what each
// becomes on a device of code page 0 (none), 1 (MJK) and 2 (852).
constexpr std::array<unsigned char, 45> FoldSource = {
    0xC8, 0xFC, 0xE9, 0xEF, 0xE4, 0xCF, 0x8D, 0xE8, 0xEC, 0xCC, 0xC5, 0xCD, 0xBE, 0xE5, 0xC4,
    0xC1, 0xC9, 0x9E, 0x8E, 0xF4, 0xF6, 0xD3, 0xF9, 0xDA, 0xFD, 0xD6, 0xDC, 0x8A, 0xBC, 0xDD,
    0xD8, 0x9D, 0xE1, 0xED, 0xF3, 0xFA, 0xF2, 0xD2, 0xD9, 0xD4, 0x9A, 0xF8, 0xE0, 0xC0, 0xA7};
constexpr char FoldNone[] = "CuedaDTceELIllAAEzZooOuUyOUSLYRtaiounNUOsrrR\xA7";
// The Kamenický order: the 44 letters at 80h to ABh, the section sign at ADh.
constexpr std::array<unsigned char, 45> FoldMJK = {
    0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x8A, 0x8B, 0x8C, 0x8D, 0x8E,
    0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99, 0x9A, 0x9B, 0x9C, 0x9D,
    0x9E, 0x9F, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xAA, 0xAB, 0xAD};
// Code page 852, except that the printers' firmware wants EBh for "Ü" and EFh for "ŕ".
constexpr std::array<unsigned char, 45> Fold852 = {
    0xAC, 0x81, 0x82, 0xD4, 0x84, 0xD2, 0x9B, 0x9F, 0xD8, 0xB7, 0x91, 0xD6, 0x96, 0x92, 0x8E,
    0xB5, 0x90, 0xA7, 0xA6, 0x93, 0x94, 0xE0, 0x85, 0xE9, 0xEC, 0x99, 0xEB, 0xE6, 0x95, 0xED,
    0xFC, 0x9C, 0xA0, 0xA1, 0xA2, 0xA3, 0xE5, 0xD5, 0xDE, 0xE2, 0xE7, 0xFD, 0xEF, 0xE8, 0xF5};

// A literal character of a template in the formatter's code page: a letter
// of the folding table as the table has it; any other character beyond ASCII
// as ConvertCodePage gives it, so one the page lacks becomes a plain stand-in.
std::string FoldLiteral(char c, int codePage)
{
    if (codePage < 0 || codePage > 2)
        return std::string(1, c);
    const auto byte = static_cast<unsigned char>(c);
    for (std::size_t i = 0; i < FoldSource.size(); ++i) {
        if (FoldSource[i] != byte)
            continue;
        switch (codePage) {
        case 0: return std::string(1, FoldNone[i]);
        case 1: return std::string(1, static_cast<char>(FoldMJK[i]));
        default: return std::string(1, static_cast<char>(Fold852[i]));
        }
    }
    if (byte < 0x80)
        return std::string(1, c);
    return ConvertCodePage(std::string(1, c), devcommon::CodePage::CP1250, static_cast<std::uint8_t>(codePage));
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Whole text as an integer.
std::optional<long> ReadInteger(const std::string& text)
{
    if (text.empty())
        return std::nullopt;
    long value = 0;
    const char* begin = text.data();
    if (*begin == '+')
        ++begin;
    const auto [end, ec] = std::from_chars(begin, text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// Leading digits of a text (what a failed conversion has read so far).
int LeadingNumber(const std::string& text)
{
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

struct WidthPart {
    TLumoTemplateWidthMode mode = TLumoTemplateWidthMode::None;
    int width = 0;
    int decimals = DefaultDecimals;
    bool valid = true;
};

WidthPart ParseWidth(const std::string& part)
{
    WidthPart result;
    std::string number = part;
    if (part.rfind("MIN", 0) == 0) {
        result.mode = TLumoTemplateWidthMode::Min;
        number = part.substr(3);
    } else if (part.rfind("MAX", 0) == 0) {
        result.mode = TLumoTemplateWidthMode::Max;
        number = part.substr(3);
    } else if (const auto colon = part.find(':'); colon != std::string::npos) {
        result.mode = TLumoTemplateWidthMode::Decimals;
        number = part.substr(0, colon);
        const std::string decimals = part.substr(colon + 1);
        if (const auto d = ReadInteger(decimals))
            result.decimals = static_cast<int>(*d);
        else {
            result.decimals = LeadingNumber(decimals);
            result.valid = false;
        }
    } else {
        result.mode = TLumoTemplateWidthMode::Exact;
    }
    if (const auto n = ReadInteger(number))
        result.width = static_cast<int>(*n);
    else {
        result.width = LeadingNumber(number);
        result.valid = false;
    }
    return result;
}

class Formatter {
public:
    Formatter(const std::vector<std::string>& names, const TLumoTemplateValues& values, int codePage, bool dot)
        : names_(names), values_(values), codePage_(codePage), dot_(dot)
    {
    }

    void Run(const std::string& templateText)
    {
        for (std::size_t i = 0; i < templateText.size() && error_ == 0; ++i) {
            const char c = templateText[i];
            const int position = static_cast<int>(i) + 1;
            if (quoted_) {
                if (c == '"' && i + 1 < templateText.size() && templateText[i + 1] == '"') {
                    Put('"');
                    ++i;
                } else if (c == '"') {
                    quoted_ = false;
                } else {
                    Put(c);
                }
                continue;
            }
            if (c == '"') {
                quoted_ = true;
            } else if (c == '#' && state_ != State::Control) {
                if (state_ == State::Variable) {
                    state_ = State::Text;
                    CloseVariable();
                } else {
                    state_ = State::Variable;
                    buffer_.clear();
                    openPosition_ = position;
                }
            } else if (c == '<' && state_ == State::Text) {
                state_ = State::Control;
                controlBuffer_.clear();
                openPosition_ = position;
            } else if (c == '>' && state_ != State::Variable) {
                // Outside a control word a ">" repeats the last control word.
                state_ = State::Text;
                CloseControl();
            } else {
                Put(c);
            }
        }
    }

    std::string text;
    int error_ = 0;
    int errorPosition_ = 0;

private:
    enum class State { Text, Variable, Control };

    void Put(char c)
    {
        std::string& target = state_ == State::Variable ? buffer_ : controlBuffer_;
        if (state_ == State::Text)
            text += FoldLiteral(c, codePage_);
        else if (target.size() < BufferLimit)
            target += c;
    }

    void Fail(int code)
    {
        error_ = code;
        errorPosition_ = openPosition_ & 0xFF;
    }

    void CloseVariable()
    {
        const std::string& buffer = buffer_;
        const std::size_t colon = buffer.find(':');
        const std::size_t at = buffer.find('@', colon == std::string::npos ? 0 : colon);
        const std::string name = buffer.substr(0, colon != std::string::npos ? colon : at);
        int index = -1;
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (Upper(names_[i]) == Upper(name)) {
                index = static_cast<int>(i);
                break;
            }
        if (index < 0 || static_cast<std::size_t>(index) >= values_.size()) {
            Fail(LumoTemplateError::UnknownVariable);
            return;
        }
        WidthPart width;
        if (colon != std::string::npos)
            width = ParseWidth(buffer.substr(colon + 1, at == std::string::npos ? std::string::npos : at - colon - 1));
        char align = 0;
        bool alignValid = true;
        if (at != std::string::npos) {
            const char letter = at + 1 < buffer.size() ? static_cast<char>(std::toupper(buffer[at + 1])) : 0;
            if (letter == 'P' || letter == 'R' || letter == 'L' || letter == 'C')
                align = letter;
            else
                alignValid = false;
        }
        int alignWidth = width.width;
        std::string value = FormatTemplateValue(values_[static_cast<std::size_t>(index)], width.mode, width.width,
                                                width.decimals, codePage_, dot_, alignWidth);
        alignWidth &= 0xFF;
        if (align == 'P' || align == 'R')
            value = AlignTextRight(value, alignWidth);
        else if (align == 'L')
            value = AlignTextLeft(value, alignWidth);
        else if (align == 'C')
            value = AlignTextCentre(value, alignWidth);
        text += value;
        if (!width.valid || !alignValid)
            Fail(LumoTemplateError::BadFormat);
    }

    void CloseControl()
    {
        const std::size_t colon = controlBuffer_.find(':');
        const std::string word = Upper(controlBuffer_.substr(0, colon));
        const std::string argument = colon == std::string::npos ? std::string() : controlBuffer_.substr(colon + 1);
        if (word == "CR") {
            text += '\r';
        } else if (word == "LF") {
            text += '\n';
        } else if (word == "CRLF") {
            text += "\r\n";
        } else if (word == "ESC") {
            text += '\x1B';
        } else if (word == "TABTO") {
            const auto n = ReadInteger(argument);
            if (!n) {
                Fail(LumoTemplateError::BadFormat);
                return;
            }
            if (*n > static_cast<long>(text.size()))
                text.append(static_cast<std::size_t>(*n) - text.size(), ' ');
        } else if (word == "LINE") {
            const std::size_t second = argument.find(':');
            const auto n = ReadInteger(argument.substr(0, second));
            if (!n) {
                Fail(LumoTemplateError::BadControlWord);
                return;
            }
            char fill = '-';
            if (second != std::string::npos && second + 1 < argument.size())
                fill = argument[second + 1];
            if (*n > 0)
                text.append(static_cast<std::size_t>(*n), fill);
        } else if (word.size() > 1 && word[0] == 'D') {
            const auto n = ReadInteger(word.substr(1));
            if (!n || word[1] == '+' || word[1] == '-') {
                Fail(LumoTemplateError::BadControlWord);
                return;
            }
            text += static_cast<char>(static_cast<unsigned long>(*n) & 0xFF);
        } else if (word.size() == 3 && word[0] == 'H' && IsHex(controlBuffer_[1]) && IsHex(controlBuffer_[2])) {
            text += static_cast<char>(HexValue(controlBuffer_[1]) * 16 + HexValue(controlBuffer_[2]));
        } else {
            Fail(LumoTemplateError::BadControlWord);
        }
    }

    static bool IsHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }
    static int HexValue(char c) { return c <= '9' ? c - '0' : c - 'A' + 10; }

    const std::vector<std::string>& names_;
    const TLumoTemplateValues& values_;
    int codePage_;
    bool dot_;
    State state_ = State::Text;
    bool quoted_ = false;
    std::string buffer_;
    std::string controlBuffer_;
    int openPosition_ = 0;
};

}  // namespace

std::string FormatTemplateNumber(long double value, int precision, int decimals, char separator)
{
    precision = std::clamp(precision, 1, NoWidthPrecision);
    decimals = std::max(decimals, 0);
    const bool negative = value < 0;
    value = std::fabs(value);
    // Significant digits and the count of digits before the point.
    std::string digits;
    int intDigits = 0;
    if (value != 0) {
        char buffer[64];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 20);
        const std::string text(buffer, result.ptr);
        const std::size_t e = text.find('e');
        for (std::size_t i = 0; i < e; ++i)
            if (text[i] != '.')
                digits += text[i];
        intDigits = std::atoi(text.c_str() + e + 1) + 1;
    }
    // Round half away from zero to the kept digits.
    const int keep = std::min(precision, intDigits + decimals);
    if (keep < 0 || digits.empty()) {
        digits.clear();
    } else {
        const bool up = static_cast<std::size_t>(keep) < digits.size() && digits[static_cast<std::size_t>(keep)] >= '5';
        digits.resize(static_cast<std::size_t>(keep));
        if (up) {
            int i = keep - 1;
            while (i >= 0 && digits[static_cast<std::size_t>(i)] == '9')
                digits[static_cast<std::size_t>(i--)] = '0';
            if (i >= 0)
                ++digits[static_cast<std::size_t>(i)];
            else {
                digits.insert(digits.begin(), '1');
                ++intDigits;
            }
        }
    }
    const bool zero = digits.find_first_not_of('0') == std::string::npos;
    std::string out = negative && !zero ? "-" : "";
    if (!zero && intDigits > precision) {
        // Too many digits before the point for the width: exponent notation.
        out += digits[0];
        if (digits.size() > 1)
            out += separator + digits.substr(1);
        return out + "E+" + std::to_string(intDigits - 1);
    }
    auto digitAt = [&](int index) {
        return index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)] : '0';
    };
    if (intDigits <= 0 || zero)
        out += '0';
    else
        for (int i = 0; i < intDigits; ++i)
            out += digitAt(i);
    if (decimals > 0) {
        out += separator;
        for (int i = 0; i < decimals; ++i)
            out += zero ? '0' : digitAt(intDigits + i);
    }
    return out;
}

std::string FormatTemplateValue(const TLumoTemplateValue& value, TLumoTemplateWidthMode mode, int width,
                                int decimals, int codePage, bool dot, int& alignWidth)
{
    alignWidth = width;
    if (value.isNumber) {
        const char separator = dot ? '.' : QLocale::system().decimalPoint().at(0).toLatin1();
        const int precision = mode == TLumoTemplateWidthMode::None ? NoWidthPrecision : width;
        return FormatTemplateNumber(value.number, precision, decimals, separator ? separator : '.');
    }
    std::string text = value.text;
    const auto n = static_cast<std::size_t>(std::max(width, 0));
    switch (mode) {
    case TLumoTemplateWidthMode::Exact:
        text.resize(n, ' ');
        break;
    case TLumoTemplateWidthMode::Min:
        if (text.size() < n)
            text.resize(n, ' ');
        break;
    case TLumoTemplateWidthMode::Max:
        if (text.size() > n)
            text.resize(n);
        alignWidth = static_cast<int>(text.size());
        break;
    default:
        break;
    }
    if (text.size() > 255)
        text.resize(255);
    return ConvertCodePage(text, devcommon::CodePage::CP1250, static_cast<std::uint8_t>(codePage));
}

std::string AlignTextLeft(const std::string& text, int width)
{
    return text.size() >= static_cast<std::size_t>(std::max(width, 0)) ? text
                                                                         : text + std::string(width - text.size(), ' ');
}

std::string AlignTextRight(const std::string& text, int width)
{
    return text.size() >= static_cast<std::size_t>(std::max(width, 0)) ? text
                                                                         : std::string(width - text.size(), ' ') + text;
}

std::string AlignTextCentre(const std::string& text, int width)
{
    std::string result = text;
    bool append = true;
    while (result.size() < static_cast<std::size_t>(std::max(width, 0))) {
        if (append)
            result += ' ';
        else
            result.insert(result.begin(), ' ');
        append = !append;
    }
    return result;
}

void FormatPrintText(const std::vector<std::string>& names, const TLumoTemplateValues& values,
                     const std::string& templateText, int codePage, bool dot, std::string& text, int& errorCode,
                     int& errorPosition)
{
    Formatter formatter(names, values, codePage, dot);
    formatter.Run(templateText);
    text = std::move(formatter.text);
    errorCode = formatter.error_;
    errorPosition = errorCode == 0 ? 0 : formatter.errorPosition_;
}

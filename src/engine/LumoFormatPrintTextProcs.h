#pragma once
// The print-template language of the callers' transformations: variables
// between "#", control words between "<" and ">", quoted literals; national
// letters written in a template are folded into the device's code page.
// Templates and text values are windows-1250 bytes here; the result is
// bytes of the target code page (0 none, 1 MJK, 2 852, 3 1250).
#include <string>
#include <vector>

struct TLumoTemplateValue {
    bool isNumber = false;
    std::string text;        // windows-1250 bytes
    long double number = 0;  // amounts as units (Currency / 10000)

    static TLumoTemplateValue Text(std::string value) { return {false, std::move(value), 0}; }
    static TLumoTemplateValue Number(long double value) { return {true, {}, value}; }
};
using TLumoTemplateValues = std::vector<TLumoTemplateValue>;

namespace LumoTemplateError {
inline constexpr int None = 0;
inline constexpr int UnknownVariable = -1;
inline constexpr int BadControlWord = -2;
inline constexpr int BadFormat = -4;
}  // namespace LumoTemplateError

enum class TLumoTemplateWidthMode { None, Exact, Min, Max, Decimals };

// Expands one template. The error position is the 1-based position of the
// "#" or "<" that opened the construct in which the first error arose.
void FormatPrintText(const std::vector<std::string>& names, const TLumoTemplateValues& values,
                     const std::string& templateText, int codePage, bool dot, std::string& text, int& errorCode,
                     int& errorPosition);

// One value with its width form; `alignWidth` gives the width the alignment
// step must use (a text cut by MAX aligns to its own length).
std::string FormatTemplateValue(const TLumoTemplateValue& value, TLumoTemplateWidthMode mode, int width,
                                int decimals, int codePage, bool dot, int& alignWidth);
// Number in fixed notation with exactly `decimals` decimals, rounded half
// away from zero to at most `precision` significant digits.
std::string FormatTemplateNumber(long double value, int precision, int decimals, char separator);

std::string AlignTextLeft(const std::string& text, int width);
std::string AlignTextRight(const std::string& text, int width);
std::string AlignTextCentre(const std::string& text, int width);

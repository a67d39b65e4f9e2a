#pragma once
// Float texts with a decimal separator chosen by the caller, enumerated
// settings stored by name in ini files, the length of Lumo's ini files, and
// the user's separators.
//
// The formatting never reads or changes the process locale: the separator
// given is the one written, whatever LC_NUMERIC or the user's settings say.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class TIniFile;
}

// Lumo's ini files (lumo.ini, the dialogs' places) hold a few sections of
// short lines: a longer file is no ini of Lumo's, and no write makes one.
inline constexpr std::size_t LumoIniMaxBytes = 1024 * 1024;

enum TFloatFormat : std::uint8_t { ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency };

// The message log walks a record buffer field by field with it.
inline std::intptr_t AddOffset(std::intptr_t base, int offset) { return base + offset; }
inline const void* AddOffset(const void* base, int offset)
{
    return static_cast<const char*>(base) + offset;
}

// Without the flag: general format, 15 significant digits, no trailing zeros.
// With it: `format` with `precision` significant digits (at most 18) and
// `digits` (decimals in fixed, number and currency format, the least number
// of exponent digits in exponent format). The number and currency formats
// group the integer part with the user's thousand separator.
std::string FloatToStrSep(bool useFormat, TFloatFormat format, int precision, long double value,
                          int digits, char decimalSeparator);
std::string FloatToStrFSep(TFloatFormat format, int precision, int digits, long double value,
                           char decimalSeparator);

// The value stored under section/key, looked up by name in `names`
// (letters A-Z compared without case) and mapped to the value of the same
// index; `defaultValue` when the key is missing or matches no name.
int ReadIniEnum(const platform::TIniFile& ini, const std::string& section, const std::string& key,
                const std::vector<std::string>& names, const std::vector<int>& values,
                int defaultValue);
// Writes the name of `value`; a value outside the table writes nothing.
// False when the file could not be written.
bool WriteIniEnum(const platform::TIniFile& ini, const std::string& section, const std::string& key,
                  const std::vector<int>& values, const std::vector<std::string>& names,
                  int value);

// The user's separators (from the user's locale settings, not from the C
// locale of the process). The decimal separator is one byte ("." when the
// locale's is not plain ASCII); the thousand separator is UTF-8 text (a
// no-break space for Czech and Slovak).
char GetDecimalSeparator();
std::string GetThousandSeparator();

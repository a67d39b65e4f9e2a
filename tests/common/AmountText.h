#pragma once
// Amounts of a test table written as text: "-0.70" is -7000 ten-thousandths.
#include "platform/Currency.h"

#include <string>

namespace testamount {

inline Currency C(const char* text)
{
    std::string s = text;
    const bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    const auto dot = s.find('.');
    const std::string whole = s.substr(0, dot);
    std::string frac = dot == std::string::npos ? "" : s.substr(dot + 1);
    frac.resize(4, '0');
    const long long raw = std::stoll(whole) * 10000 + std::stoll(frac);
    return Currency::fromRaw(negative ? -raw : raw);
}

}  // namespace testamount

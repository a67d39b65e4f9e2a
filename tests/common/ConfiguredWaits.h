// Waits as a hand-edited lumo.cfg may hold them, and the wait each one is
// for the line or the folder it is read for: a negative one is no wait at all.
// And the answer wait of a test whose point is not the wait.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace instancetest {

struct ConfiguredWaitCase {
    const char* name;
    const char* stored;  // the element's text in lumo.cfg
    std::uint32_t waitMs;
};

// The answer wait of a test whose point is not the wait, where a simulated
// device answers on the machine's time (beside the program's own process,
// or where the program does not keep a simulated clock). A loaded machine
// (test runs beside builds) can keep either of them from running for well
// over a second; this leaves a margin no load eats up. A device that answers
// takes no longer for it, one that stays silent costs all of it.
inline constexpr std::uint32_t UnhurriedAnswerWaitMs = 10000;

inline const ConfiguredWaitCase ConfiguredWaitCases[] = {
    {"MinusOne", "-1", 0},
    {"MostNegative", "-2147483648", 0},
    {"None", "0", 0},
    {"OneAndAHalfSeconds", "1500", 1500},
};

inline void PrintTo(const ConfiguredWaitCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.stored << ")";
}

inline std::string ConfiguredWaitName(const testing::TestParamInfo<ConfiguredWaitCase>& info)
{
    return info.param.name;
}

// The element with the stored value as its text.
inline std::string WaitElement(const std::string& name, const ConfiguredWaitCase& c)
{
    return "<" + name + ">" + c.stored + "</" + name + ">";
}

}  // namespace instancetest

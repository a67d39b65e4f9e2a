#pragma once
// Rounding of one kind of amount (items, totals, unit prices): the minimal
// step, the upper border of the remainder and whether the border itself
// rounds away from zero; the arguments of RoundAmount.
#include "platform/Currency.h"
#include "platform/XmlDom.h"

#include <cstdint>

namespace devcfg {

// Rounds to a multiple of the minimal step; the remainder moves the result
// one step away from zero when it reaches (inclusive) or exceeds the upper
// border (a value in currency units). A step of 0 leaves the amount.
Currency RoundAmount(Currency amount, Currency minimalStep, double upperBorder, bool inclusive);

class TRoundCfg {
public:
    virtual ~TRoundCfg() = default;

    // 0.01 with the border 0.005 included: half away from zero to whole cents.
    void SetDefaults();
    // Each child is optional; a missing one keeps its value.
    void LoadFromXml(const platform::XmlNode& element);
    void SaveToXml(platform::XmlNode element) const;

    bool upBorderIncl = false;
    Currency upBorder;
    Currency minimal;
};

// The amount rounded by this setting.
Currency RoundBy(Currency amount, const TRoundCfg& round);

// The price rounding of the registers configured by a rounding type and a
// decimal place (Euro ET, EuroEk EkET): 0 down, 1 up, 2 half up to the
// place's unit, 3 to steps of half that unit, 4 to steps of a quarter of it
// (a step's ten-thousandths halve to even); any other type rounds to whole
// cents, half up.
void GetPriceRoundParams(std::uint8_t type, std::uint8_t place, Currency& step, bool& inclusive, double& border);
Currency RoundPrice(std::uint8_t type, std::uint8_t place, Currency amount);

}  // namespace devcfg

#pragma once
// Rounding of one kind of amount (items, totals, unit prices): the minimal
// step, the upper border of the remainder and whether the border itself
// rounds away from zero; the arguments of RoundAmount.
#include "platform/Currency.h"
#include "platform/XmlDom.h"

namespace devcfg {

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

}  // namespace devcfg

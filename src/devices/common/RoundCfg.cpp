/*
 * Keeps a rounding setting as three child elements of an XML node and applies it by handing its
 * parts to RoundAmount.
 */
#include "devices/common/RoundCfg.h"

#include "devices/common/CfgXml.h"
#include "framework/LumoAppServices.h"

namespace devcfg {

void TRoundCfg::SetDefaults()
{
    minimal = Currency::fromRaw(100);
    upBorder = Currency::fromRaw(50);
    upBorderIncl = true;
}

void TRoundCfg::LoadFromXml(const platform::XmlNode& element)
{
    IfChild(element, "minimal", [&](const std::string& text) { minimal = TextToCurr(text); });
    IfChild(element, "upBorder", [&](const std::string& text) { upBorder = TextToCurr(text); });
    IfChild(element, "upBorderIncl", [&](const std::string& text) { upBorderIncl = TextToBool(text); });
}

void TRoundCfg::SaveToXml(platform::XmlNode element) const
{
    AppendCurr(element, "minimal", minimal);
    AppendCurr(element, "upBorder", upBorder);
    AppendBool(element, "upBorderIncl", upBorderIncl);
}

Currency RoundBy(Currency amount, const TRoundCfg& round)
{
    // The border goes over as a fraction in currency units, not as a raw count; the cast comes
    // before the division so the fraction survives: the default raw 50 becomes 0.005.
    return RoundAmount(amount, round.minimal, static_cast<double>(round.upBorder.raw()) / Currency::Scale,
                       round.upBorderIncl);
}

}  // namespace devcfg

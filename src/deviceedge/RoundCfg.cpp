#include "deviceedge/RoundCfg.h"

#include "deviceedge/CfgXml.h"

#include <cmath>

namespace devcfg {

Currency RoundAmount(Currency amount, Currency minimalStep, double upperBorder, bool inclusive)
{
    if (minimalStep.raw() == 0)
        return amount;
    // Steps are counted in 64 bits: a 32-bit count overflows on large
    // amounts with small steps.
    std::int64_t steps = amount.raw() / minimalStep.raw();
    const std::int64_t remainder = amount.raw() - steps * minimalStep.raw();
    long double border = std::fabs(static_cast<long double>(upperBorder)) * Currency::Scale;
    // A border given in currency units is meant exactly (0.005 is 50 ten-thousandths).
    if (std::fabs(border - std::roundl(border)) < 1e-6L)
        border = std::roundl(border);
    const long double rest = std::fabs(static_cast<long double>(remainder));
    const bool away = inclusive ? rest >= border : rest > border;
    if (away)
        steps += amount.raw() >= 0 ? 1 : -1;
    return Currency::fromRaw(steps * minimalStep.raw());
}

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
    return RoundAmount(amount, round.minimal, static_cast<double>(round.upBorder.raw()) / Currency::Scale,
                       round.upBorderIncl);
}

namespace {

// A fraction of a currency unit as a currency value, halves to even.
Currency StepOf(double units)
{
    return Currency::fromRaw(static_cast<std::int64_t>(std::nearbyint(units * Currency::Scale)));
}

double UnitsOf(Currency value)
{
    return static_cast<double>(value.raw()) / Currency::Scale;
}

}  // namespace

void GetPriceRoundParams(std::uint8_t type, std::uint8_t place, Currency& step, bool& inclusive, double& border)
{
    const double unit = std::pow(10.0, -static_cast<double>(place));
    switch (type) {
    case 0:
        step = StepOf(unit);
        border = UnitsOf(step);
        inclusive = false;
        break;
    case 1:
        step = StepOf(unit);
        border = 0;
        inclusive = false;
        break;
    case 2:
        step = StepOf(unit);
        border = UnitsOf(step) / 2;
        inclusive = true;
        break;
    case 3:
        step = StepOf(unit / 2);
        border = UnitsOf(step) / 2;
        inclusive = true;
        break;
    case 4:
        step = StepOf(unit / 4);
        border = UnitsOf(step) / 8;
        inclusive = true;
        break;
    default:
        step = Currency::fromRaw(100);
        border = 0.005;
        inclusive = true;
        break;
    }
}

Currency RoundPrice(std::uint8_t type, std::uint8_t place, Currency amount)
{
    Currency step;
    bool inclusive = false;
    double border = 0;
    GetPriceRoundParams(type, place, step, inclusive, border);
    return RoundAmount(amount, step, border, inclusive);
}

}  // namespace devcfg

/*
 * Rounds amounts through the shared rounding routine and fills the VAT setup with its five active
 * levels at rate zero.
 */
#include "devices/pegasfm06/LumoPegasFM06Settings.h"

#include "framework/LumoAppServices.h"
#include "deviceedge/RoundCfg.h"

#include <algorithm>

Currency TLumoPegasFM06RoundCfg::Round(Currency amount) const
{
    return devcfg::RoundAmount(amount, minimal, static_cast<double>(upBorder), upBorderIncl);
}

TLumoPegasFM06VatSetup::TLumoPegasFM06VatSetup()
{
    // Level(id) reads index id - 1, so ids must be pushed in order from 1.
    for (int i = 1; i <= LevelCount; ++i)
        levels_.push_back({static_cast<std::uint8_t>(i), Currency(), PegasFM06VatFlag::Active});
}

void TLumoPegasFM06VatSetup::ClearRates()
{
    for (auto& level : levels_)
        level.rate = Currency();
}


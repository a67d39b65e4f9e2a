#include "devices/pegasfm06/LumoPegasFM06Settings.h"

#include "framework/LumoAppServices.h"

#include <algorithm>


Currency TLumoPegasFM06RoundCfg::Round(Currency amount) const
{
    return RoundAmount(amount, minimal, static_cast<double>(upBorder), upBorderIncl);
}

Currency pegasfm06::RoundTenderAmount(const devcfg::TRoundCfg& round, Currency amount)
{
    return RoundAmount(amount, round.minimal, static_cast<double>(round.upBorder.raw()) / Currency::Scale,
                       round.upBorderIncl);
}

void TLumoPegasFM06PaymentsSetup::Insert(int index, std::unique_ptr<TLumoPegasFM06PaymentsSetupItem> item)
{
    std::vector<std::unique_ptr<TLumoPegasFM06PaymentsSetupItem>> after;
    while (Count() > std::max(0, index))
        after.push_back(Extract(std::max(0, index)));
    Add(std::move(item));
    for (auto& rest : after)
        Add(std::move(rest));
}

int TLumoPegasFM06PaymentsSetup::IndexOf(const TLumoPegasFM06PaymentsSetupItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (&Items(i) == item)
            return i;
    return -1;
}

void TLumoPegasFM06PaymentsSetup::SortByDeviceNumber(const std::function<int(int id)>& deviceNumber)
{
    std::vector<std::unique_ptr<TLumoPegasFM06PaymentsSetupItem>> items;
    while (Count() > 0)
        items.push_back(Extract(0));
    std::stable_sort(items.begin(), items.end(),
                     [&](const auto& a, const auto& b) { return deviceNumber(a->Code) < deviceNumber(b->Code); });
    for (auto& item : items)
        Add(std::move(item));
}

void TLumoPegasFM06PaymentsSetup::AssignCopies(const TLumoPegasFM06PaymentsSetup& source)
{
    if (&source == this)
        return;
    Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const auto& from = source.Items(i);
        auto copy = std::make_unique<TLumoPegasFM06PaymentsSetupItem>(from.Code, from.Name, from.Symbols);
        copy->Round = from.Round;
        Add(std::move(copy));
    }
}

TLumoPegasFM06VatSetup::TLumoPegasFM06VatSetup()
{
    for (int i = 1; i <= LevelCount; ++i)
        levels_.push_back({static_cast<std::uint8_t>(i), Currency(), PegasFM06VatFlag::Active});
}

void TLumoPegasFM06VatSetup::ClearRates()
{
    for (auto& level : levels_)
        level.rate = Currency();
}


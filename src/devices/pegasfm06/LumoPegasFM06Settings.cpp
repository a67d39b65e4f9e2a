#include "devices/pegasfm06/LumoPegasFM06Settings.h"

#include "framework/LumoAppServices.h"

#include <algorithm>


Currency TLumoPegasFM06RoundCfg::Round(Currency amount) const
{
    return RoundAmount(amount, minimal, static_cast<double>(upBorder), upBorderIncl);
}

TLumoPegasFM06PaymentsSetupItem::TLumoPegasFM06PaymentsSetupItem()
{
    round.minimal = Currency::fromRaw(100);
    round.upBorder = 0.005L;
    round.upBorderIncl = true;
}

std::unique_ptr<TLumoPegasFM06PaymentsSetupItem> TLumoPegasFM06PaymentsSetupItem::Copy() const
{
    auto copy = std::make_unique<TLumoPegasFM06PaymentsSetupItem>();
    copy->id = id;
    copy->symbol = symbol;
    copy->posaSymbols = posaSymbols;
    copy->round = round;
    return copy;
}

TLumoPegasFM06PaymentsSetupItem* TLumoPegasFM06PaymentsSetup::FindById(std::uint8_t id) const
{
    for (const auto& item : items_)
        if (item->id == id)
            return item.get();
    return nullptr;
}

TLumoPegasFM06PaymentsSetupItem& TLumoPegasFM06PaymentsSetup::Add(std::unique_ptr<TLumoPegasFM06PaymentsSetupItem> item)
{
    items_.push_back(std::move(item));
    return *items_.back();
}

void TLumoPegasFM06PaymentsSetup::Insert(int index, std::unique_ptr<TLumoPegasFM06PaymentsSetupItem> item)
{
    index = std::clamp(index, 0, Count());
    items_.insert(items_.begin() + index, std::move(item));
}

void TLumoPegasFM06PaymentsSetup::Delete(int index)
{
    if (index >= 0 && index < Count())
        items_.erase(items_.begin() + index);
}

std::unique_ptr<TLumoPegasFM06PaymentsSetupItem> TLumoPegasFM06PaymentsSetup::Extract(int index)
{
    if (index < 0 || index >= Count())
        return nullptr;
    auto item = std::move(items_[static_cast<std::size_t>(index)]);
    items_.erase(items_.begin() + index);
    return item;
}

int TLumoPegasFM06PaymentsSetup::IndexOf(const TLumoPegasFM06PaymentsSetupItem* item) const
{
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].get() == item)
            return i;
    return -1;
}

void TLumoPegasFM06PaymentsSetup::SortByDeviceNumber(const std::function<int(int id)>& deviceNumber)
{
    std::stable_sort(items_.begin(), items_.end(),
                     [&](const auto& a, const auto& b) { return deviceNumber(a->id) < deviceNumber(b->id); });
}

void TLumoPegasFM06PaymentsSetup::AssignCopies(const TLumoPegasFM06PaymentsSetup& source)
{
    if (&source == this)
        return;
    Clear();
    for (const auto& item : source.items_)
        Add(item->Copy());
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


/*
 * Rounds amounts by the FPT88 settings, sets up the VAT levels, and translates VAT flags and
 * drawers between memory, where they count from 0, and the configuration, where they count from 1.
 * Drawer names come from a local text table and also fill the dialog list, whose entries carry the
 * drawer as their code, so the two list functions translate through that code.
 */
#include "devices/fpt88/LumoFPT88Settings.h"

#include "framework/LumoAppServices.h"
#include "deviceedge/RoundCfg.h"
#include "platform/StringResources.h"

#include <algorithm>

namespace {

constexpr int DrawerTextIds[] = {64970, 64971};
constexpr int DrawerInactiveId = 64972;

constexpr platform::ResString Texts[] = {
    {64970, "zásuvka 1"},
    {64971, "zásuvka 2"},
    {64972, "neaktivní"},
};

std::string Text(int id)
{
    return platform::LoadResString(Texts, id);
}

}  // namespace

Currency TLumoFPT88RoundCfg::Round(Currency amount) const
{
    return devcfg::RoundAmount(amount, minimal, static_cast<double>(upBorder), upBorderIncl);
}

TLumoFPT88VatSetup::TLumoFPT88VatSetup()
{
    // Level(id) reads the entry at id - 1, so the levels must be pushed in id order, starting with
    // 1.
    for (int i = 1; i <= LevelCount; ++i)
        levels_.push_back({static_cast<std::uint8_t>(i), Currency(), FPT88VatFlag::Normal});
}

void TLumoFPT88VatSetup::ClearRates()
{
    for (auto& level : levels_)
        level.rate = Currency();
}

std::uint8_t FPT88VatFlagFromValue(int value)
{
    // Value 3 gives flag 2, while 0 or 4 falls back to Normal.
    return value >= 1 && value <= 3 ? static_cast<std::uint8_t>(value - 1) : FPT88VatFlag::Normal;
}

int FPT88VatFlagValue(std::uint8_t flag)
{
    return flag <= 2 ? flag + 1 : 1;
}

std::uint8_t FPT88DrawerFromValue(int value)
{
    return value == 2 ? 1 : 0;
}

int FPT88DrawerValue(std::uint8_t drawer)
{
    return drawer == 1 ? 2 : 1;
}

std::string FPT88DrawerName(std::uint8_t drawer)
{
    return drawer <= 1 ? Text(DrawerTextIds[drawer]) : Text(DrawerInactiveId);
}

void FillFPT88Drawers(TLumoTextList& list)
{
    list.clear();
    for (std::uint8_t drawer = 0; drawer <= 1; ++drawer)
        list.push_back({FPT88DrawerName(drawer), drawer, nullptr});
}

std::uint8_t ListFPT88DrawerAt(int index, const TLumoTextList& list)
{
    return static_cast<std::uint8_t>(ListCodeAt(index, list));
}

int ListIndexOfFPT88Drawer(std::uint8_t drawer, const TLumoTextList& list)
{
    return ListIndexOfCode(drawer, list);
}


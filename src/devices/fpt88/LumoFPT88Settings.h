#pragma once
// The FPT88 printer's setting classes: rounding, tenders with their own
// rounding, the five VAT levels, and the configuration value tables of the
// VAT group kinds and the drawers.
#include "framework/LumoHwTypes.h"
#include "devices/common/TenderSetup.h"
#include "platform/Currency.h"
#include "platform/XmlDom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The arguments of devcfg::RoundAmount.
class TLumoFPT88RoundCfg {
public:
    Currency Round(Currency amount) const;
    void Assign(const TLumoFPT88RoundCfg& source) { *this = source; }

    Currency minimal;
    long double upBorder = 0;
    bool upBorderIncl = false;
};

// A tender: id (the primary tender is 0), its name, the Ledra symbols it
// takes, and its own rounding (four decimals, as the configuration keeps it).
using TLumoFPT88PaymentsSetupItem = devcfg::TRoundedTenderItem;


// Ordered, owning; list order decides the symbol lookup and what is stored.
class TLumoFPT88PaymentsSetup : public devcfg::TTenderList<TLumoFPT88PaymentsSetupItem> {
public:
    void SortById() { Sort(); }
};

namespace FPT88VatFlag {
inline constexpr std::uint8_t Normal = 0;
inline constexpr std::uint8_t NonTaxable = 1;
inline constexpr std::uint8_t NotUsed = 2;
}  // namespace FPT88VatFlag

struct TLumoFPT88VatLevel {
    std::uint8_t id = 0;
    Currency rate;
    std::uint8_t flag = FPT88VatFlag::Normal;
};

class TLumoFPT88VatSetup {
public:
    static constexpr int LevelCount = 5;
    TLumoFPT88VatSetup();
    TLumoFPT88VatLevel& Level(int id) { return levels_.at(static_cast<std::size_t>(id - 1)); }
    const TLumoFPT88VatLevel& Level(int id) const { return levels_.at(static_cast<std::size_t>(id - 1)); }
    void ClearRates();

private:
    std::vector<TLumoFPT88VatLevel> levels_;
};

// Configuration values: VAT flag 1..3 (memory 0..2), drawer 1..2 (memory 0..1);
// any other value reads as the first entry.
std::uint8_t FPT88VatFlagFromValue(int value);
int FPT88VatFlagValue(std::uint8_t flag);
std::uint8_t FPT88DrawerFromValue(int value);
int FPT88DrawerValue(std::uint8_t drawer);
// "zásuvka 1", "zásuvka 2", anything else "neaktivní".
std::string FPT88DrawerName(std::uint8_t drawer);

// Dialog lists: each entry carries its drawer or kind as its code.
void FillFPT88Drawers(TLumoTextList& list);
std::uint8_t ListFPT88DrawerAt(int index, const TLumoTextList& list);
int ListIndexOfFPT88Drawer(std::uint8_t drawer, const TLumoTextList& list);

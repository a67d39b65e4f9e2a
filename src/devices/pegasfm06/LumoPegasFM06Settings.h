#pragma once
// The PegasFM06 printer's setting classes: rounding, tenders with their own
// rounding, and the five VAT levels with their active flag.
#include "devices/common/TenderSetup.h"
#include "platform/Currency.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The arguments of devcfg::RoundAmount.
class TLumoPegasFM06RoundCfg {
public:
    Currency Round(Currency amount) const;

    Currency minimal;
    long double upBorder = 0;
    bool upBorderIncl = false;
};

// A tender: id (the primary tender is 0), its name, the Ledra symbols it
// takes, and its own rounding (four decimals, as the configuration keeps it).
using TLumoPegasFM06PaymentsSetupItem = devcfg::TRoundedTenderItem;


// Ordered, owning; list order decides the symbol lookup and what is stored.
class TLumoPegasFM06PaymentsSetup : public devcfg::TTenderList<TLumoPegasFM06PaymentsSetupItem> {
public:
    // Ascending by the printer's payment number of each id; tenders of one number keep their order.
    void SortByDeviceNumber(const std::function<int(int id)>& deviceNumber)
    {
        SortBy([&](const TLumoPegasFM06PaymentsSetupItem& tender) { return deviceNumber(tender.Code); });
    }
};

namespace PegasFM06VatFlag {
inline constexpr std::uint8_t Active = 0;
inline constexpr std::uint8_t Inactive = 1;
}  // namespace PegasFM06VatFlag

struct TLumoPegasFM06VatLevel {
    std::uint8_t id = 0;
    Currency rate;
    std::uint8_t flag = PegasFM06VatFlag::Active;
};

class TLumoPegasFM06VatSetup {
public:
    static constexpr int LevelCount = 5;
    TLumoPegasFM06VatSetup();
    TLumoPegasFM06VatLevel& Level(int id) { return levels_.at(static_cast<std::size_t>(id - 1)); }
    const TLumoPegasFM06VatLevel& Level(int id) const { return levels_.at(static_cast<std::size_t>(id - 1)); }
    void ClearRates();

private:
    std::vector<TLumoPegasFM06VatLevel> levels_;
};

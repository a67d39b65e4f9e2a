#pragma once
// The PegasFM06 printer's setting classes: rounding, tenders with their own
// rounding, and the five VAT levels with their active flag.
#include "platform/Currency.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The arguments of RoundAmount.
class TLumoPegasFM06RoundCfg {
public:
    Currency Round(Currency amount) const;

    Currency minimal;
    long double upBorder = 0;
    bool upBorderIncl = false;
};

class TLumoPegasFM06PaymentsSetupItem {
public:
    TLumoPegasFM06PaymentsSetupItem();
    std::unique_ptr<TLumoPegasFM06PaymentsSetupItem> Copy() const;

    std::uint8_t id = 0;
    std::string symbol;
    std::vector<std::string> posaSymbols;
    TLumoPegasFM06RoundCfg round;
};

// Ordered, owning; list order decides the symbol lookup and what is stored.
class TLumoPegasFM06PaymentsSetup {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    TLumoPegasFM06PaymentsSetupItem& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    TLumoPegasFM06PaymentsSetupItem* FindById(std::uint8_t id) const;
    TLumoPegasFM06PaymentsSetupItem& Add(std::unique_ptr<TLumoPegasFM06PaymentsSetupItem> item);
    void Insert(int index, std::unique_ptr<TLumoPegasFM06PaymentsSetupItem> item);
    void Delete(int index);
    std::unique_ptr<TLumoPegasFM06PaymentsSetupItem> Extract(int index);
    int IndexOf(const TLumoPegasFM06PaymentsSetupItem* item) const;
    void Clear() { items_.clear(); }
    // Ascending by the printer's payment number of each id; tenders of one number keep their order.
    void SortByDeviceNumber(const std::function<int(int id)>& deviceNumber);
    void AssignCopies(const TLumoPegasFM06PaymentsSetup& source);

private:
    std::vector<std::unique_ptr<TLumoPegasFM06PaymentsSetupItem>> items_;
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

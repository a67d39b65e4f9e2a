#pragma once
// The settings of a EuroEk register that mirror the register's own tables:
// its four VAT levels (rate and tax-group type) and its price rounding
// (the record PRICECONFIG).
#include "platform/Currency.h"

#include <array>
#include <cstdint>

class TLumoEuroEkVatLevel {
public:
    explicit TLumoEuroEkVatLevel(std::uint8_t level) : level(level) {}
    void SetRate(Currency value) { rate = value; }
    void SetEketType(std::uint8_t value) { eketType = value; }

    const std::uint8_t level;  // the register's tax group 1 to 4
    Currency rate;             // percent: 20 % is 20.0000
    std::uint8_t eketType = 0; // 0 non-taxable, 1 taxable, 2 invoices
};

class TLumoEuroEkVatSetup {
public:
    TLumoEuroEkVatSetup() : levels_{TLumoEuroEkVatLevel(1), TLumoEuroEkVatLevel(2), TLumoEuroEkVatLevel(3),
                                    TLumoEuroEkVatLevel(4)} {}
    static constexpr int Count = 4;
    // Level 1 to 4.
    TLumoEuroEkVatLevel& Level(int level) { return levels_.at(static_cast<std::size_t>(level - 1)); }
    const TLumoEuroEkVatLevel& Level(int level) const { return levels_.at(static_cast<std::size_t>(level - 1)); }
    // Every rate becomes 0; the types stay.
    void ClearRates()
    {
        for (auto& level : levels_)
            level.rate = Currency();
    }

private:
    std::array<TLumoEuroEkVatLevel, Count> levels_;
};

class TLumoEuroEkETRoundCfg {
public:
    void SetPriceRoundPlace(std::uint8_t value) { priceRoundPlace = value; }
    void SetUnitPriceScale(std::uint8_t value) { unitPriceScale = value; }
    void SetPriceRoundType(std::uint8_t value) { priceRoundType = value; }

    std::uint8_t priceRoundPlace = 0;  // decimals of the rounded line amount
    std::uint8_t unitPriceScale = 0;   // decimals of unit prices on the register
    std::uint8_t priceRoundType = 0;   // 0 down, 1 up, 2 from 5 up, 3 quarters, 4 eighths
};

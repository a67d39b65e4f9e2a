#pragma once
// The VAT levels and tenders of a FiskalPro register as the configuration
// keeps them. The register has five VAT indexes and ten tenders; tender 1
// is the primary one (change and payments of unknown tenders go to it).
#include "devices/common/TenderSetup.h"
#include "platform/Currency.h"

#include <array>
#include <cstdint>

class TLumoFiskalProVatLevel {
public:
    explicit TLumoFiskalProVatLevel(std::uint8_t id = 0) : id(id) {}
    void SetRate(Currency value) { rate = value; }
    void Clear() { rate = {}; }

    std::uint8_t id;
    Currency rate;  // 20 % is 20.0000
};

class TLumoFiskalProVatSetup {
public:
    static inline constexpr int LevelCount = 5;
    TLumoFiskalProVatSetup() : levels{TLumoFiskalProVatLevel(1), TLumoFiskalProVatLevel(2), TLumoFiskalProVatLevel(3),
                                      TLumoFiskalProVatLevel(4), TLumoFiskalProVatLevel(5)}
    {
    }
    void ClearRates()
    {
        for (auto& level : levels)
            level.Clear();
    }
    // Level of a VAT index 1..5, or nothing.
    TLumoFiskalProVatLevel* Level(int id) { return id >= 1 && id <= LevelCount ? &levels[std::size_t(id - 1)] : nullptr; }
    const TLumoFiskalProVatLevel* Level(int id) const
    {
        return id >= 1 && id <= LevelCount ? &levels[std::size_t(id - 1)] : nullptr;
    }

    std::array<TLumoFiskalProVatLevel, LevelCount> levels;
};

// One tender: Code is the register's payment index 1..10, Name its symbol
// (the name the register reports, sent as the payment reference), Symbols
// the Ledra payment symbols booked to it.
class TLumoFiskalProPaymentsSetupItem : public devcfg::TTenderItem {
public:
    using devcfg::TTenderItem::TTenderItem;
};

class TLumoFiskalProPaymentsSetup : public devcfg::TTenderList<TLumoFiskalProPaymentsSetupItem> {
public:
    static inline constexpr std::uint8_t PrimaryId = 1;
};

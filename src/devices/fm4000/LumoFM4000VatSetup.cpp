/*
 * Builds ten VAT levels over five rates: a sale level and its refund twin refer to the same data
 * object, so a rate set through one is at once the rate of the other. Loading and saving go
 * through the sale levels only, which is enough for both.
 */
#include "devices/fm4000/LumoFM4000VatSetup.h"

#include "deviceedge/CfgXml.h"

namespace {

struct RefundCode {
    std::uint8_t code;
    std::uint8_t refund;
};
constexpr RefundCode RefundCodes[] = {{1, 4}, {2, 5}, {3, 6}, {7, 8}, {0, 9}};

// The record order of the levels (data index, refund flag): device codes 6, 1, 7, 5, 4, 9, 8, 2, 0, 3.
struct LevelRow {
    int data;
    bool refund;
};
// The first row, for example, points at index 2 of Codes, which is code 3, and as a refund that
// gives device code 6.
constexpr LevelRow LevelRows[] = {{2, true},  {0, false}, {3, false}, {1, true},  {0, true},
                                  {4, true},  {3, true},  {1, false}, {4, false}, {2, false}};

}  // namespace

std::uint8_t TLumoFM4000VatLevel::DeviceCode() const
{
    if (!refund_)
        return data_.Code();
    for (const auto& r : RefundCodes)
        if (r.code == data_.Code())
            return r.refund;
    // Reached only by a data code that RefundCodes does not list.
    return 0xFF;
}

TLumoFM4000VatSetup::TLumoFM4000VatSetup()
{
    // The data objects must exist before the levels, because each level keeps a reference to one
    // of them.
    for (std::size_t i = 0; i < Codes.size(); ++i)
        data_[i] = std::make_unique<TLumoFM4000VatLevelData>(Codes[i]);
    for (std::size_t i = 0; i < levels_.size(); ++i)
        levels_[i] = std::make_unique<TLumoFM4000VatLevel>(*data_[LevelRows[i].data], LevelRows[i].refund);
}

TLumoFM4000VatLevel* TLumoFM4000VatSetup::SaleLevel(std::uint8_t code) const
{
    for (const auto& level : levels_)
        if (!level->IsRefund() && level->DataCode() == code)
            return level.get();
    return nullptr;
}

TLumoFM4000VatLevel* TLumoFM4000VatSetup::RefundLevel(std::uint8_t code) const
{
    for (const auto& level : levels_)
        if (level->IsRefund() && level->DataCode() == code)
            return level.get();
    return nullptr;
}

void TLumoFM4000VatSetup::LoadFromXml(const platform::XmlNode& element)
{
    devcfg::LoadLevelRates(element, [this](std::uint8_t id, Currency rate) {
        if (auto* level = SaleLevel(id))
            level->SetRate(rate);
    });
}

void TLumoFM4000VatSetup::SaveToXml(platform::XmlNode element) const
{
    // The pointer is used unchecked: the constructor makes a sale level for each entry of Codes.
    devcfg::SaveLevelRates(element, Codes, [this](std::uint8_t code) { return SaleLevel(code)->Rate(); });
}

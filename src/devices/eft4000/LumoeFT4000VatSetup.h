#pragma once
// The eFT4000's VAT setup: five rates under the device codes 1 to 5, no
// refund twins; codes 4 and 5 serve refunds only.
#include "devices/common/VatLevels.h"
#include "platform/Currency.h"
#include "platform/XmlDom.h"

#include <array>
#include <cstdint>
#include <memory>

class TLumoeFT4000VatLevelData {
public:
    explicit TLumoeFT4000VatLevelData(std::uint8_t code) : code_(code) {}
    std::uint8_t Code() const { return code_; }
    Currency rate;

private:
    std::uint8_t code_;
};

class TLumoeFT4000VatLevel {
public:
    explicit TLumoeFT4000VatLevel(TLumoeFT4000VatLevelData& data) : data_(data) {}
    std::uint8_t DeviceCode() const { return data_.Code(); }
    Currency Rate() const { return data_.rate; }
    void SetRate(Currency rate) { data_.rate = rate; }
    void ClearRate() { data_.rate = Currency(); }

private:
    TLumoeFT4000VatLevelData& data_;
};

class TLumoeFT4000VatSetup : public devcfg::TVatLevels<TLumoeFT4000VatLevel, 5> {
public:
    // Record order of the levels; written in code order 1 to 5.
    static constexpr std::array<std::uint8_t, 5> RecordCodes = {1, 5, 4, 2, 3};
    static constexpr std::array<std::uint8_t, 5> Codes = {1, 2, 3, 4, 5};

    TLumoeFT4000VatSetup();

    void LoadFromXml(const platform::XmlNode& element);
    void SaveToXml(platform::XmlNode element) const;

private:
    std::array<std::unique_ptr<TLumoeFT4000VatLevelData>, 5> data_;
};

#pragma once
// The FM4000's VAT setup: five rates (device codes 1, 2, 3, 7 and 0), each
// also reachable through a refund code (4, 5, 6, 8, 9) that shares its rate.
// Code 0 is the invoice-payment level.
#include "devices/common/VatLevels.h"
#include "platform/Currency.h"
#include "platform/XmlDom.h"

#include <array>
#include <cstdint>
#include <memory>

class TLumoFM4000VatLevelData {
public:
    explicit TLumoFM4000VatLevelData(std::uint8_t code) : code_(code) {}
    std::uint8_t Code() const { return code_; }
    Currency rate;

private:
    std::uint8_t code_;
};

class TLumoFM4000VatLevel {
public:
    TLumoFM4000VatLevel(TLumoFM4000VatLevelData& data, bool refund) : data_(data), refund_(refund) {}
    // The sale code, or its refund twin: 1 -> 4, 2 -> 5, 3 -> 6, 7 -> 8, 0 -> 9.
    std::uint8_t DeviceCode() const;
    bool IsRefund() const { return refund_; }
    Currency Rate() const { return data_.rate; }
    void SetRate(Currency rate) { data_.rate = rate; }
    void ClearRate() { data_.rate = Currency(); }
    std::uint8_t DataCode() const { return data_.Code(); }

private:
    TLumoFM4000VatLevelData& data_;
    bool refund_;
};

class TLumoFM4000VatSetup : public devcfg::TVatLevels<TLumoFM4000VatLevel, 10> {
public:
    static constexpr std::array<std::uint8_t, 5> Codes = {1, 2, 3, 7, 0};
    static constexpr std::uint8_t InvoicePaymentCode = 0;

    TLumoFM4000VatSetup();

    // The sale level of a data code and its refund twin (nothing for an unknown code).
    TLumoFM4000VatLevel* SaleLevel(std::uint8_t code) const;
    TLumoFM4000VatLevel* RefundLevel(std::uint8_t code) const;

    // `level` children with `id` and `rate` (in percent), in the order of Codes.
    void LoadFromXml(const platform::XmlNode& element);
    void SaveToXml(platform::XmlNode element) const;

private:
    std::array<std::unique_ptr<TLumoFM4000VatLevelData>, 5> data_;
};

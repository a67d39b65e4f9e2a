#pragma once
// The five VAT levels of a sale document and the five totals per level.
#include <cstdint>

#include "platform/Currency.h"

class TPOSAVatLevel {
public:
    explicit TPOSAVatLevel(std::uint8_t code) : Code(code) {}
    const std::uint8_t Code;  // VAT level code 0..4
    Currency Rate;            // rate in percent
    void SetRate(Currency rate) { Rate = rate; }
};

class TPOSAVats {
public:
    TPOSAVatLevel Level0{0};
    TPOSAVatLevel Level2{2};
    TPOSAVatLevel Level1{1};
    TPOSAVatLevel Level4{4};
    TPOSAVatLevel Level3{3};

    // The level of a code 0..4.
    TPOSAVatLevel& Level(int code);
    const TPOSAVatLevel& Level(int code) const { return const_cast<TPOSAVats*>(this)->Level(code); }
};

class TPOSASalePrice {
public:
    explicit TPOSASalePrice(std::uint8_t code) : Code(code) {}
    const std::uint8_t Code;  // VAT level code 0..4
    Currency Price;           // total of the document at that level
    void SetPrice(Currency price) { Price = price; }
};

class TPOSASalePrices {
public:
    TPOSASalePrice Price2{2};
    TPOSASalePrice Price1{1};
    TPOSASalePrice Price0{0};
    TPOSASalePrice Price4{4};
    TPOSASalePrice Price3{3};

    TPOSASalePrice& Price(int code);
    const TPOSASalePrice& Price(int code) const { return const_cast<TPOSASalePrices*>(this)->Price(code); }
};

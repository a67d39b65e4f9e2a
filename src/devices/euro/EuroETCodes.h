#pragma once
// The ET register's codes that the Euro settings keep: the tax group types
// and price rounding types (each with its one-letter device text and a
// display name) and the ET register models with their device types.
#include "framework/LumoHwTypes.h"

#include <cstdint>
#include <string>

using TETTaxGroupType = std::uint8_t;  // 0 not taxable, 1 taxable, 2 invoices
inline constexpr TETTaxGroupType ETTaxGroupInvoices = 2;
inline constexpr int ETTaxGroupTypeCount = 3;

using TETPriceRoundType = std::uint8_t;  // 0 down, 1 up, 2 half up, 3 quarters, 4 eighths
inline constexpr int ETPriceRoundTypeCount = 5;

using TETModel = std::uint8_t;  // 0 to 3
inline constexpr int ETModelCount = 4;

using TETDeviceType = std::uint8_t;  // 0 E50T, 1 E50TE (the cash model), 2 E150TE
inline constexpr TETDeviceType ETDeviceE50T = 0;
inline constexpr TETDeviceType ETDeviceE50TE = 1;
inline constexpr TETDeviceType ETDeviceE150TE = 2;

class TEuroETCodes {
public:
    // "0", "1", "2"; empty outside the enumeration.
    static std::string GetTaxGroupTypeLetter(TETTaxGroupType value);
    // The value whose letter is exactly the text; any other text gives 2. Always true.
    static bool FindTaxGroupType(const std::string& letter, TETTaxGroupType& value);
    // "nezdanitelná", "zdanitelná", "faktury"; empty outside the enumeration.
    static std::string GetTaxGroupTypeName(TETTaxGroupType value);
    static void FillTaxGroupTypes(TLumoTextList& list);
    static int IndexOfTaxGroupType(TETTaxGroupType value, const TLumoTextList& list);
    static TETTaxGroupType TaxGroupTypeAt(const TLumoTextList& list, int index);

    // "0" to "4"; empty outside the enumeration.
    static std::string GetPriceRoundTypeLetter(TETPriceRoundType value);
    // The value whose letter is exactly the text; any other text gives 4. Always true.
    static bool FindPriceRoundType(const std::string& letter, TETPriceRoundType& value);
    // "dolu", "nahoru", "od 5 nahoru", "čtvrtinové", "osminové".
    static std::string GetPriceRoundTypeName(TETPriceRoundType value);
    static void FillPriceRoundTypes(TLumoTextList& list);
    static int IndexOfPriceRoundType(TETPriceRoundType value, const TLumoTextList& list);
    static TETPriceRoundType PriceRoundTypeAt(const TLumoTextList& list, int index);

    // The ET device type names "E50T", "E50TE", "E150TE".
    static std::string GetDeviceTypeName(TETDeviceType value);
};

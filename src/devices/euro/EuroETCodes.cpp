/*
 * Translates the ET codes between their number, their one-digit device text and their display
 * name. The name tables are indexed by the code itself, and the getters test the range first and
 * answer an empty string outside it. Tax group and price rounding types share two helpers, one
 * that reads a text back and one that fills a selection list.
 */
#include "devices/euro/EuroETCodes.h"

namespace {

// The position is the code, so the entries must keep this order.
const char* const TaxGroupNames[ETTaxGroupTypeCount] = {"nezdanitelná", "zdanitelná", "faktury"};
const char* const PriceRoundNames[ETPriceRoundTypeCount] = {"dolu", "nahoru", "od 5 nahoru", "čtvrtinové",
                                                            "osminové"};
const char* const DeviceTypeNames[3] = {"E50T", "E50TE", "E150TE"};

// Compares whole texts, so "01" matches nothing and yields the fallback; the caller cannot tell
// that from a real match.
std::uint8_t FindLetter(const std::string& letter, int count, std::uint8_t fallback)
{
    for (int value = 0; value < count; ++value)
        if (letter == std::to_string(value))
            return static_cast<std::uint8_t>(value);
    return fallback;
}

// Replaces the former content and stores each code beside its name, so a later lookup can go by
// code instead of position.
void Fill(TLumoTextList& list, const char* const* names, int count)
{
    list.clear();
    for (int value = 0; value < count; ++value)
        list.push_back({names[value], value, nullptr});
}

}  // namespace

std::string TEuroETCodes::GetTaxGroupTypeLetter(TETTaxGroupType value)
{
    return value < ETTaxGroupTypeCount ? std::to_string(value) : std::string();
}

bool TEuroETCodes::FindTaxGroupType(const std::string& letter, TETTaxGroupType& value)
{
    // The last code doubles as the fallback: an unknown text becomes 2, invoices.
    value = FindLetter(letter, ETTaxGroupTypeCount, ETTaxGroupTypeCount - 1);
    return true;
}

std::string TEuroETCodes::GetTaxGroupTypeName(TETTaxGroupType value)
{
    return value < ETTaxGroupTypeCount ? TaxGroupNames[value] : std::string();
}

void TEuroETCodes::FillTaxGroupTypes(TLumoTextList& list)
{
    Fill(list, TaxGroupNames, ETTaxGroupTypeCount);
}

int TEuroETCodes::IndexOfTaxGroupType(TETTaxGroupType value, const TLumoTextList& list)
{
    return ListIndexOfCode(value, list);
}

TETTaxGroupType TEuroETCodes::TaxGroupTypeAt(const TLumoTextList& list, int index)
{
    return static_cast<TETTaxGroupType>(ListCodeAt(index, list));
}

std::string TEuroETCodes::GetPriceRoundTypeLetter(TETPriceRoundType value)
{
    return value < ETPriceRoundTypeCount ? std::to_string(value) : std::string();
}

bool TEuroETCodes::FindPriceRoundType(const std::string& letter, TETPriceRoundType& value)
{
    value = FindLetter(letter, ETPriceRoundTypeCount, ETPriceRoundTypeCount - 1);
    return true;
}

std::string TEuroETCodes::GetPriceRoundTypeName(TETPriceRoundType value)
{
    return value < ETPriceRoundTypeCount ? PriceRoundNames[value] : std::string();
}

void TEuroETCodes::FillPriceRoundTypes(TLumoTextList& list)
{
    Fill(list, PriceRoundNames, ETPriceRoundTypeCount);
}

int TEuroETCodes::IndexOfPriceRoundType(TETPriceRoundType value, const TLumoTextList& list)
{
    return ListIndexOfCode(value, list);
}

TETPriceRoundType TEuroETCodes::PriceRoundTypeAt(const TLumoTextList& list, int index)
{
    return static_cast<TETPriceRoundType>(ListCodeAt(index, list));
}

std::string TEuroETCodes::GetDeviceTypeName(TETDeviceType value)
{
    return value < 3 ? DeviceTypeNames[value] : std::string();
}

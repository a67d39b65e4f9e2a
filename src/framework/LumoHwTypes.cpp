/*
 * Translates between the numeric codes of hardware types, code pages, print modes and
 * communication modes and the names stored or shown for them. In these tables the position of a
 * row is its code, so a lookup by code indexes directly and a lookup by name searches for an equal
 * text. Both fall back to row 0 instead of failing, so a caller cannot tell an unknown name from
 * the real first one. The dialogs' text lists carry explicit codes instead.
 */
#include "framework/LumoHwTypes.h"

#include <array>

#include "platform/StringResources.h"

namespace {

// Row order must follow the LumoHw constants: Euro is 7 and so stands in the eighth row.
constexpr std::array<TLumoHwTypeInfo, 9> HwTypes = {{
    {"unknown", "unknown", "unknown", 0},
    {"FiskalPro", "FiskalPRO", "A3 Soft", 908},
    {"EuroEk", "Euro (eKasa)", "Elcom", 909},
    {"eFT4000", "eFT4000/eFT5000", "Varos", 906},
    {"FT4000", "FT4000", "Varos", 901},
    {"EFox", "EFox", "Elcom", 902},
    {"FPT88", "UPOS FP", "UPOS", 903},
    {"Euro", "Euro", "Elcom", 904},
    {"PegasFM06", "Pegas FM06", "BOWA", 905},
}};

constexpr std::array<std::string_view, 5> CodePageNames = {"none", "MJK", "852", "1250", "UTF8"};
constexpr std::array<std::string_view, 3> PrintModeNames = {"none", "hard", "wrapped"};
constexpr std::array<std::string_view, 2> CommModeNames = {"file", "TCPIP"};

constexpr std::array<platform::ResString, 3> PrintModeCaptions = {{
    {65256, "netisknout"},
    {65257, "jednoduchý tisk"},
    {65258, "tisk se zalomením"},
}};

// The comparison is exact: "1250" gives 3, while "utf8" does not match "UTF8" and gives 0.
template <std::size_t N>
int IndexOfName(const std::array<std::string_view, N>& names, std::string_view name)
{
    for (std::size_t i = 0; i < N; ++i)
        if (names[i] == name)
            return static_cast<int>(i);
    return 0;
}

// A code past the end takes the first name, so communication mode 2 gives "file".
template <std::size_t N>
std::string NameAt(const std::array<std::string_view, N>& names, unsigned code)
{
    return std::string(code < N ? names[code] : names[0]);
}

}  // namespace

const TLumoHwTypeInfo& HwTypeInfo(TLumoHwType type)
{
    return type < HwTypes.size() ? HwTypes[type] : HwTypes[0];
}

TLumoHwType HwTypeByName(std::string_view name)
{
    for (std::size_t i = 0; i < HwTypes.size(); ++i)
        if (HwTypes[i].cfgName == name)
            return static_cast<TLumoHwType>(i);
    return LumoHw::Unknown;
}

std::string HwTypeName(TLumoHwType type) { return std::string(HwTypeInfo(type).cfgName); }

TLumoCodePage CodePageByName(std::string_view name)
{
    return static_cast<TLumoCodePage>(IndexOfName(CodePageNames, name));
}

std::string CodePageName(TLumoCodePage codePage) { return NameAt(CodePageNames, codePage); }

std::string ItemTextPrintModeName(TLumoItemTextPrintMode mode) { return NameAt(PrintModeNames, mode); }

TLumoItemTextPrintMode ItemTextPrintModeByName(std::string_view name)
{
    return static_cast<TLumoItemTextPrintMode>(IndexOfName(PrintModeNames, name));
}

std::string CommModeName(TLumoCommunicationMode mode) { return NameAt(CommModeNames, mode); }

TLumoCommunicationMode CommModeByName(std::string_view name)
{
    return static_cast<TLumoCommunicationMode>(IndexOfName(CommModeNames, name));
}

// 0 can also be a real entry's code, so the result alone does not show that the index was in
// range.
int ListCodeAt(int index, const TLumoTextList& list)
{
    if (index < 0 || index >= static_cast<int>(list.size()))
        return 0;
    return list[static_cast<std::size_t>(index)].code;
}

int ListIndexOfCode(int code, const TLumoTextList& list)
{
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].code == code)
            return static_cast<int>(i);
    return -1;
}

std::string ItemTextPrintModeCaption(TLumoItemTextPrintMode mode)
{
    // A mode such as 7 takes row 0, and with it id 65256.
    const std::size_t row = mode < PrintModeCaptions.size() ? mode : 0;
    return platform::LoadResString(PrintModeCaptions, PrintModeCaptions[row].id);
}

void FillItemTextPrintModes(TLumoTextList& list)
{
    list.clear();
    // Appending in code order makes list index and mode equal, 0 to 2.
    for (TLumoItemTextPrintMode mode = 0; mode < PrintModeCaptions.size(); ++mode)
        list.push_back({ItemTextPrintModeCaption(mode), mode, nullptr});
}

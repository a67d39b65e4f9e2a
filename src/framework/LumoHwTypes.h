#pragma once
// Codes that the configuration, the dialogs and every factory share: the
// hardware types with their names and numeric codes, the device code pages,
// the print modes of item texts and the machine's communication modes.
#include "deviceedge/DeviceCodePage.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

using TLumoHwType = std::uint8_t;
namespace LumoHw {
inline constexpr TLumoHwType Unknown = 0;
inline constexpr TLumoHwType FiskalPro = 1;
inline constexpr TLumoHwType EuroEk = 2;
inline constexpr TLumoHwType EFT4000 = 3;
inline constexpr TLumoHwType FT4000 = 4;
inline constexpr TLumoHwType EFox = 5;
inline constexpr TLumoHwType FPT88 = 6;
inline constexpr TLumoHwType Euro = 7;
inline constexpr TLumoHwType PegasFM06 = 8;
inline constexpr TLumoHwType First = 1;
inline constexpr TLumoHwType Last = 8;
}  // namespace LumoHw

struct TLumoHwTypeInfo {
    std::string_view cfgName;      // what the ".cfg" file stores
    std::string_view displayName;  // dialogs and getInfo hwName
    std::string_view maker;        // dialogs and getInfo hwManufacturer
    int typeCode;                  // getInfo hwTypeCode, supportedHw typeCode
};

// Row of the type; a type outside the table gives the "unknown" row.
const TLumoHwTypeInfo& HwTypeInfo(TLumoHwType type);
TLumoHwType HwTypeByName(std::string_view name);
std::string HwTypeName(TLumoHwType type);

// The device code pages are those of the device edge (deviceedge/DeviceCodePage.h).
using TLumoCodePage = devcommon::TDeviceCodePage;
namespace LumoCodePage = devcommon::CodePage;
TLumoCodePage CodePageByName(std::string_view name);
std::string CodePageName(TLumoCodePage codePage);

using TLumoItemTextPrintMode = std::uint8_t;
std::string ItemTextPrintModeName(TLumoItemTextPrintMode mode);
TLumoItemTextPrintMode ItemTextPrintModeByName(std::string_view name);

using TLumoCommunicationMode = std::uint8_t;
namespace LumoCommMode {
inline constexpr TLumoCommunicationMode File = 0;
inline constexpr TLumoCommunicationMode TCPIP = 1;
}  // namespace LumoCommMode
std::string CommModeName(TLumoCommunicationMode mode);
TLumoCommunicationMode CommModeByName(std::string_view name);

// A text list of the dialogs: each entry a caption with a code or an object.
struct TLumoListEntry {
    std::string text;
    int code = 0;
    const void* object = nullptr;
};
using TLumoTextList = std::vector<TLumoListEntry>;

// The code of entry `index`, 0 for an index outside the list.
int ListCodeAt(int index, const TLumoTextList& list);
// Index of the first entry holding the code, -1 when none.
int ListIndexOfCode(int code, const TLumoTextList& list);

// Caption of a print mode for the dialogs (any other code: the caption of 0).
std::string ItemTextPrintModeCaption(TLumoItemTextPrintMode mode);
// Replaces the list by the three captions, each holding its mode.
void FillItemTextPrintModes(TLumoTextList& list);

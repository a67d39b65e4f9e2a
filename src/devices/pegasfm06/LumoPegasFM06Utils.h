#pragma once
// The value tables of the PegasFM06 print options: the settings and the
// dialogs keep an entry's index, the configuration and the scripts its value.
#include "framework/LumoHwTypes.h"

#include <cstdint>
#include <string>

class TLumoPegasFM06Utils {
public:
    static constexpr int DisplayTypeCount = 10;
    static constexpr int DrawerCount = 2;
    static constexpr int ZXReportSubTypeCount = 4;
    static constexpr int GraphicTypeCount = 7;
    static constexpr int DrawerValues[DrawerCount] = {1, 2};
    static constexpr int VatFlagValues[2] = {1, 2};

    static int GetDisplayTypeValue(int index);
    static int GetZXReportSubTypeValue(int index);
    static int GetGraphicTypeValue(int index);
    static std::string GetDisplayTypeName(int index);
    static std::string GetDrawerName(int index);
    static std::string GetZXReportSubTypeName(int index);
    static std::string GetGraphicTypeName(int index);
    // True and the first index of the value; false and 0 when none holds it.
    static bool FindDisplayType(int value, int& index);
    static bool FindZXReportSubType(int value, int& index);
    static bool FindGraphicType(int value, int& index);
    // The first index of the value, 0 when none.
    static int FindDrawer(int value);
    static int FindVatFlag(int value);
    // Each name with its index as the entry's code.
    static void FillDisplayTypes(TLumoTextList& list);
    static void FillDrawers(TLumoTextList& list);
    static void FillZXReportSubTypes(TLumoTextList& list);
    static void FillGraphicTypes(TLumoTextList& list);
    static int ListIndexOfDisplayType(int index, const TLumoTextList& list);
    static int ListIndexOfDrawer(int index, const TLumoTextList& list);
    static int ListIndexOfZXReportSubType(int index, const TLumoTextList& list);
    static int ListIndexOfGraphicType(int index, const TLumoTextList& list);
    // The entry's index; 0 for a position outside the list.
    static std::uint8_t ListDisplayTypeAt(int position, const TLumoTextList& list);
    static std::uint8_t ListZXReportSubTypeAt(int position, const TLumoTextList& list);
    static std::uint8_t ListGraphicTypeAt(int position, const TLumoTextList& list);
    static std::uint8_t ListDrawerAt(int position, const TLumoTextList& list);
};

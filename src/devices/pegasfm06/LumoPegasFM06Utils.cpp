/*
 * Translates between three forms of each print option: a zero-based index, the value behind that
 * index, and the caption shown in a list. The step from index to value or name accepts
 * out-of-range input as well, mostly by falling back to entry 0. The step from value to index
 * searches through the same value functions or tables, so both directions stay in step. The Fill
 * methods turn a name function into list entries whose code is the index, and the List methods
 * translate between an entry's code and its position. No state is kept here; the lists belong to
 * the caller.
 */
#include "devices/pegasfm06/LumoPegasFM06Utils.h"

#include "platform/StringResources.h"

namespace {

// Captions of the option values.
enum : int {
    DisplayGeneral = 64700,
    DisplayDiYPOS = 64701,
    Drawer1 = 64702,
    Drawer2 = 64703,
    DrawerInactive = 64704,
    // GetZXReportSubTypeName adds the index to this id, so the four ids must stay consecutive and
    // in index order.
    ZX1 = 64705,
    ZX2 = 64706,
    ZX3 = 64707,
    ZX4 = 64708,
    GraphicNone = 64709,
    Graphic1 = 64710,  // .. 64715
};

constexpr platform::ResString Texts[] = {
    {DisplayGeneral, "obecný"},
    {DisplayDiYPOS, "DiYPOS"},
    {Drawer1, "zásuvka 1"},
    {Drawer2, "zásuvka 2"},
    {DrawerInactive, "neaktivní"},
    {ZX1, "povinné údaje, soupis platidel"},
    {ZX2, "povinné údaje, včetně nulových hodnot"},
    {ZX3, "povinné údaje, soupis platidel, včetně nulových hodnot"},
    {ZX4, "povinné údaje"},
    {GraphicNone, "žádná"},
    {Graphic1, "1"},
    {Graphic1 + 1, "2"},
    {Graphic1 + 2, "3"},
    {Graphic1 + 3, "4"},
    {Graphic1 + 4, "5"},
    {Graphic1 + 5, "6"},
};

std::string Text(int id)
{
    return platform::LoadResString(Texts, id);
}

// An index below 0, or at or past count, becomes 0. With count 4, both -1 and 4 give 0 while 3
// stays 3.
int Clamp(int index, int count)
{
    return index < 0 || index >= count ? 0 : index;
}

// The index doubles as the entry's code, so an entry keeps its meaning even when its position in
// the list differs from its index.
void Fill(TLumoTextList& list, int count, std::string (*name)(int))
{
    // Clearing first lets the same list be filled again without doubled entries.
    list.clear();
    for (int i = 0; i < count; ++i)
        list.push_back({name(i), i, nullptr});
}

// Inverts a value function by trying each index below count. The index is written on both
// outcomes, so a caller that ignores the result still ends up with entry 0.
bool FindIndex(int value, int count, int (*valueAt)(int), int& index)
{
    for (int i = 0; i < count; ++i)
        if (valueAt(i) == value) {
            index = i;
            return true;
        }
    index = 0;
    return false;
}

std::uint8_t CodeAt(int position, const TLumoTextList& list)
{
    return static_cast<std::uint8_t>(ListCodeAt(position, list));
}

}  // namespace

int TLumoPegasFM06Utils::GetDisplayTypeValue(int index)
{
    return Clamp(index, DisplayTypeCount);
}

// The values start at 1: index 0 gives 1 and index 3 gives 4. An index of 7 is clamped to 0 first
// and so gives 1.
int TLumoPegasFM06Utils::GetZXReportSubTypeValue(int index)
{
    return Clamp(index, ZXReportSubTypeCount) + 1;
}

int TLumoPegasFM06Utils::GetGraphicTypeValue(int index)
{
    return Clamp(index, GraphicTypeCount);
}

// Only the first two types have a caption and the rest show their number: index 5 reads "5", while
// index 10 is clamped to 0 and gets the general caption.
std::string TLumoPegasFM06Utils::GetDisplayTypeName(int index)
{
    index = Clamp(index, DisplayTypeCount);
    if (index == 0)
        return Text(DisplayGeneral);
    if (index == 1)
        return Text(DisplayDiYPOS);
    return std::to_string(index);
}

// Does not clamp: every index other than 0 and 1, negative ones included, gets the inactive
// caption. FillDrawers stops at DrawerCount, so that caption does not enter its list.
std::string TLumoPegasFM06Utils::GetDrawerName(int index)
{
    return index == 0 ? Text(Drawer1) : index == 1 ? Text(Drawer2) : Text(DrawerInactive);
}

// An index out of range gives an empty text here, not the caption of entry 0.
std::string TLumoPegasFM06Utils::GetZXReportSubTypeName(int index)
{
    return index >= 0 && index < ZXReportSubTypeCount ? Text(ZX1 + index) : std::string();
}

std::string TLumoPegasFM06Utils::GetGraphicTypeName(int index)
{
    index = Clamp(index, GraphicTypeCount);
    // Index 0 is taken by the "none" caption, so the numbered ones are shifted by one: index 6
    // gives id 64715, whose text is "6".
    return index == 0 ? Text(GraphicNone) : Text(Graphic1 + index - 1);
}

bool TLumoPegasFM06Utils::FindDisplayType(int value, int& index)
{
    return FindIndex(value, DisplayTypeCount, GetDisplayTypeValue, index);
}

bool TLumoPegasFM06Utils::FindZXReportSubType(int value, int& index)
{
    return FindIndex(value, ZXReportSubTypeCount, GetZXReportSubTypeValue, index);
}

bool TLumoPegasFM06Utils::FindGraphicType(int value, int& index)
{
    return FindIndex(value, GraphicTypeCount, GetGraphicTypeValue, index);
}

// The result alone does not tell an unknown value from the first drawer: value 2 gives 1, but both
// 1 and 9 give 0.
int TLumoPegasFM06Utils::FindDrawer(int value)
{
    for (int i = 0; i < DrawerCount; ++i)
        if (DrawerValues[i] == value)
            return i;
    return 0;
}

int TLumoPegasFM06Utils::FindVatFlag(int value)
{
    for (int i = 0; i < 2; ++i)
        if (VatFlagValues[i] == value)
            return i;
    return 0;
}

void TLumoPegasFM06Utils::FillDisplayTypes(TLumoTextList& list)
{
    Fill(list, DisplayTypeCount, GetDisplayTypeName);
}

void TLumoPegasFM06Utils::FillDrawers(TLumoTextList& list)
{
    Fill(list, DrawerCount, GetDrawerName);
}

void TLumoPegasFM06Utils::FillZXReportSubTypes(TLumoTextList& list)
{
    Fill(list, ZXReportSubTypeCount, GetZXReportSubTypeName);
}

void TLumoPegasFM06Utils::FillGraphicTypes(TLumoTextList& list)
{
    Fill(list, GraphicTypeCount, GetGraphicTypeName);
}

// Takes the option's index, not its configuration value, because the Fill methods store indexes as
// codes.
int TLumoPegasFM06Utils::ListIndexOfDisplayType(int index, const TLumoTextList& list)
{
    return ListIndexOfCode(index, list);
}

int TLumoPegasFM06Utils::ListIndexOfDrawer(int index, const TLumoTextList& list)
{
    return ListIndexOfCode(index, list);
}

int TLumoPegasFM06Utils::ListIndexOfZXReportSubType(int index, const TLumoTextList& list)
{
    return ListIndexOfCode(index, list);
}

int TLumoPegasFM06Utils::ListIndexOfGraphicType(int index, const TLumoTextList& list)
{
    return ListIndexOfCode(index, list);
}

std::uint8_t TLumoPegasFM06Utils::ListDisplayTypeAt(int position, const TLumoTextList& list)
{
    return CodeAt(position, list);
}

std::uint8_t TLumoPegasFM06Utils::ListZXReportSubTypeAt(int position, const TLumoTextList& list)
{
    return CodeAt(position, list);
}

std::uint8_t TLumoPegasFM06Utils::ListGraphicTypeAt(int position, const TLumoTextList& list)
{
    return CodeAt(position, list);
}

std::uint8_t TLumoPegasFM06Utils::ListDrawerAt(int position, const TLumoTextList& list)
{
    return CodeAt(position, list);
}

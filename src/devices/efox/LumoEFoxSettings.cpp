/*
 * Converts the configuration codes of communication mode, VAT flag and drawer to zero-based values
 * and back, supplies the captions and lists of the dialogs, and holds the VAT levels. A value is
 * an index into the matching code array of the header, so conversion is a search one way and a
 * lookup the other. Input outside a code or name table falls back to a fixed entry instead of
 * failing. The Fill functions store the value itself as the code of a list entry, and the matching
 * lookups read it back through that code, so the display order can differ from the numeric order.
 */
#include "devices/efox/LumoEFoxSettings.h"

#include <stdexcept>

TLumoEFoxVatSetup::TLumoEFoxVatSetup()
{
    // Ids run from 1 in the order of insertion; Level() relies on this when it takes id - 1 as the
    // position.
    for (int id = 1; id <= LevelCount; ++id)
        levels_.push_back(std::make_unique<TLumoEFoxVatLevel>(static_cast<std::uint8_t>(id)));
}

void TLumoEFoxVatSetup::Reset()
{
    // The level objects stay in place, so pointers obtained from Level() remain valid; only flag
    // and rate return to their defaults.
    for (auto& level : levels_) {
        level->flag = 0;
        level->rate = Currency();
    }
}

TLumoEFoxVatLevel* TLumoEFoxVatSetup::Level(int id)
{
    return id >= 1 && id <= LevelCount ? levels_[static_cast<std::size_t>(id - 1)].get() : nullptr;
}

const TLumoEFoxVatLevel* TLumoEFoxVatSetup::Level(int id) const
{
    return id >= 1 && id <= LevelCount ? levels_[static_cast<std::size_t>(id - 1)].get() : nullptr;
}

void RaiseListIndexError(int index)
{
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

namespace {

template <std::size_t N>
int IndexOfCode(const std::array<int, N>& codes, int code)
{
    for (std::size_t i = 0; i < N; ++i)
        if (codes[i] == code)
            return static_cast<int>(i);
    // An unknown code gives the same result as the first one. With the VAT flag codes, 3 gives 2
    // (ReturnablePackages), while 9 gives 0 (Normal).
    return 0;
}

template <std::size_t N>
int CodeOf(const std::array<int, N>& codes, int value)
{
    // A value outside the table is written as the first code: VAT flag 4 gives code 5, but 7 gives
    // code 1.
    return value >= 0 && static_cast<std::size_t>(value) < N ? codes[static_cast<std::size_t>(value)] : codes[0];
}

std::uint8_t CodeInList(int index, const TLumoTextList& list)
{
    return static_cast<std::uint8_t>(ListCodeAt(index, list));
}

}  // namespace

std::uint8_t EFoxVatFlagFromCode(int code)
{
    return static_cast<std::uint8_t>(IndexOfCode(EFoxVatFlagCodes, code));
}

TEFoxCommMode EFoxCommModeFromCode(int code)
{
    return static_cast<TEFoxCommMode>(IndexOfCode(EFoxCommModeCodes, code));
}

std::uint8_t EFoxDrawerFromCode(int code)
{
    return static_cast<std::uint8_t>(IndexOfCode(EFoxDrawerCodes, code));
}

int EFoxCommModeCode(TEFoxCommMode mode)
{
    return CodeOf(EFoxCommModeCodes, mode);
}

int EFoxVatFlagCode(std::uint8_t flag)
{
    return CodeOf(EFoxVatFlagCodes, flag);
}

int EFoxDrawerCode(std::uint8_t drawer)
{
    return CodeOf(EFoxDrawerCodes, drawer);
}

std::string EFoxCommModeCaption(TEFoxCommMode mode)
{
    return mode == EFoxCommMode::VeriFi ? "VeriFi (tisk. manažer)" : "ProFis (COM port)";
}

void FillEFoxCommModes(TLumoTextList& list)
{
    list.clear();
    for (TEFoxCommMode mode : {EFoxCommMode::VeriFi, EFoxCommMode::ProFis})
        list.push_back({EFoxCommModeCaption(mode), mode, nullptr});
}

TEFoxCommMode ListEFoxCommModeAt(int index, const TLumoTextList& list)
{
    return CodeInList(index, list);
}

int ListIndexOfEFoxCommMode(TEFoxCommMode mode, const TLumoTextList& list)
{
    return ListIndexOfCode(mode, list);
}

std::string EFoxDrawerCaption(std::uint8_t drawer)
{
    return drawer == 1 ? "zásuvka 2" : "zásuvka 1";
}

void FillEFoxDrawers(TLumoTextList& list)
{
    list.clear();
    for (std::uint8_t drawer : {0, 1})
        list.push_back({EFoxDrawerCaption(drawer), drawer, nullptr});
}

std::uint8_t ListEFoxDrawerAt(int index, const TLumoTextList& list)
{
    return CodeInList(index, list);
}

int ListIndexOfEFoxDrawer(std::uint8_t drawer, const TLumoTextList& list)
{
    return ListIndexOfCode(drawer, list);
}

std::string EFoxPaymentsRegModeName(TEFoxPaymentsRegMode mode)
{
    // The fallback is "reg", the same default that EFoxPaymentsRegModeByName uses for reading.
    return mode < EFoxPaymentsRegModeNames.size() ? EFoxPaymentsRegModeNames[mode] : EFoxPaymentsRegModeNames[1];
}

bool EFoxPaymentsRegModeByName(const std::string& text, TEFoxPaymentsRegMode& mode)
{
    // Set before the search so that the caller gets a defined mode even without a match. The
    // comparison is case-sensitive, so "NonReg" ends as Reg.
    mode = EFoxPaymentsRegMode::Reg;
    for (std::size_t i = 0; i < EFoxPaymentsRegModeNames.size(); ++i)
        if (text == EFoxPaymentsRegModeNames[i]) {
            mode = static_cast<TEFoxPaymentsRegMode>(i);
            break;
        }
    return true;
}

std::string EFoxPaymentsRegModeCaption(TEFoxPaymentsRegMode mode)
{
    switch (mode) {
    case EFoxPaymentsRegMode::NonReg:
        return "neregistrační";
    case EFoxPaymentsRegMode::Reg:
        return "registrační";
    default:
        return {};
    }
}

void FillEFoxPaymentsRegModes(TLumoTextList& list)
{
    list.clear();
    for (TEFoxPaymentsRegMode mode : {EFoxPaymentsRegMode::NonReg, EFoxPaymentsRegMode::Reg})
        list.push_back({EFoxPaymentsRegModeCaption(mode), mode, nullptr});
}

TEFoxPaymentsRegMode ListEFoxPaymentsRegModeAt(int index, const TLumoTextList& list)
{
    // The size is cast to int to keep the comparison signed, so -1 is caught by the first test
    // and, in a list of two, 2 by the second.
    if (index < 0 || index >= static_cast<int>(list.size()))
        RaiseListIndexError(index);
    return CodeInList(index, list);
}

int ListIndexOfEFoxPaymentsRegMode(TEFoxPaymentsRegMode mode, const TLumoTextList& list)
{
    return ListIndexOfCode(mode, list);
}

#pragma once
// Settings of an EFox printer: the seven VAT levels, rounding, the tenders
// (one list used when the printer does not register tenders and one of
// tenders registered in it), the tender types the printer itself reports,
// and the code tables and captions of the dialogs.
#include "deviceedge/RoundCfg.h"
#include "devices/common/TenderSetup.h"
#include "framework/LumoHwTypes.h"
#include "framework/LumoVisualStyle.h"
#include "platform/Currency.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

using TEFoxCommMode = std::uint8_t;
namespace EFoxCommMode {
inline constexpr TEFoxCommMode VeriFi = 0;
inline constexpr TEFoxCommMode ProFis = 1;
}  // namespace EFoxCommMode

using TEFoxPaymentsRegMode = std::uint8_t;
namespace EFoxPaymentsRegMode {
inline constexpr TEFoxPaymentsRegMode NonReg = 0;
inline constexpr TEFoxPaymentsRegMode Reg = 1;
}  // namespace EFoxPaymentsRegMode

// VAT group kinds (the level's flag).
namespace EFoxVatFlag {
inline constexpr std::uint8_t Normal = 0;
inline constexpr std::uint8_t NonTaxable = 1;
inline constexpr std::uint8_t ReturnablePackages = 2;
inline constexpr std::uint8_t Unused = 3;
inline constexpr std::uint8_t InvoicePayment = 4;
}  // namespace EFoxVatFlag

// Configuration codes of the values (the value is the index).
inline constexpr std::array<int, 2> EFoxCommModeCodes = {1, 2};
inline constexpr std::array<int, 5> EFoxVatFlagCodes = {1, 2, 3, 4, 5};
inline constexpr std::array<int, 2> EFoxDrawerCodes = {1, 2};
inline constexpr std::array<const char*, 2> EFoxPaymentsRegModeNames = {"nonReg", "reg"};

class TLumoEFoxVatLevel {
public:
    explicit TLumoEFoxVatLevel(std::uint8_t levelId) : id(levelId) {}
    void SetFlag(std::uint8_t value) { flag = value; }
    void SetRate(Currency value) { rate = value; }

    const std::uint8_t id;
    std::uint8_t flag = 0;
    Currency rate;  // percent, 20 % is 20.0000
};

class TLumoEFoxVatSetup {
public:
    static constexpr int LevelCount = 7;
    TLumoEFoxVatSetup();
    void Reset();
    // Level 1 to 7; nothing for another id.
    TLumoEFoxVatLevel* Level(int id);
    const TLumoEFoxVatLevel* Level(int id) const;
    // In id order 1 to 7.
    const std::vector<std::unique_ptr<TLumoEFoxVatLevel>>& Levels() const { return levels_; }

private:
    std::vector<std::unique_ptr<TLumoEFoxVatLevel>> levels_;
};

using TLumoEFoxRoundCfg = devcfg::TRoundCfg;

// A tender: its number in the printer (Code), its name (Name, shown and
// printed), the Ledra payment symbols it takes and the rounding of its
// payments; new tenders round to cents.
using TLumoEFoxPaymentsSetupItem = devcfg::TRoundedTenderItem;
using TLumoEFoxPaymentsSetup = devcfg::TTenderList<TLumoEFoxPaymentsSetupItem>;

// A tender type as the printer reports it.
using TLumoEFoxHwPaymentsSetupItem = devcfg::TTenderItem;
using TLumoEFoxHwPaymentsSetup = devcfg::TTenderList<TLumoEFoxHwPaymentsSetupItem>;

// An index outside a list of the dialogs.
void RaiseListIndexError(int index);

class TLumoEFoxVisualStyle : public TLumoVisualStyle {};

// --- code tables and captions ---
std::uint8_t EFoxVatFlagFromCode(int code);
TEFoxCommMode EFoxCommModeFromCode(int code);
std::uint8_t EFoxDrawerFromCode(int code);
int EFoxCommModeCode(TEFoxCommMode mode);
int EFoxVatFlagCode(std::uint8_t flag);
int EFoxDrawerCode(std::uint8_t drawer);

std::string EFoxCommModeCaption(TEFoxCommMode mode);
void FillEFoxCommModes(TLumoTextList& list);
TEFoxCommMode ListEFoxCommModeAt(int index, const TLumoTextList& list);
int ListIndexOfEFoxCommMode(TEFoxCommMode mode, const TLumoTextList& list);

std::string EFoxDrawerCaption(std::uint8_t drawer);
void FillEFoxDrawers(TLumoTextList& list);
std::uint8_t ListEFoxDrawerAt(int index, const TLumoTextList& list);
int ListIndexOfEFoxDrawer(std::uint8_t drawer, const TLumoTextList& list);

std::string EFoxPaymentsRegModeName(TEFoxPaymentsRegMode mode);
// Any text but the two names reads as "reg"; always true.
bool EFoxPaymentsRegModeByName(const std::string& text, TEFoxPaymentsRegMode& mode);
std::string EFoxPaymentsRegModeCaption(TEFoxPaymentsRegMode mode);
void FillEFoxPaymentsRegModes(TLumoTextList& list);
// Raises std::out_of_range outside the list.
TEFoxPaymentsRegMode ListEFoxPaymentsRegModeAt(int index, const TLumoTextList& list);
int ListIndexOfEFoxPaymentsRegMode(TEFoxPaymentsRegMode mode, const TLumoTextList& list);

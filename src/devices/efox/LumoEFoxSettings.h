#pragma once
// Settings of an EFox printer: the seven VAT levels, rounding, the tenders
// (one list used when the printer does not register tenders and one of
// tenders registered in it), the tender types the printer itself reports,
// and the code tables and captions of the dialogs.
#include "devices/common/RoundCfg.h"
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

// A tender: its number in the printer, its name and the Ledra payment symbols it takes.
class TLumoEFoxPaymentsSetupItem {
public:
    TLumoEFoxPaymentsSetupItem() { round.SetDefaults(); }
    void SetId(std::uint8_t value) { id = value; }
    void SetName(const std::string& value) { name = value; }

    std::uint8_t id = 0;
    std::string name;
    std::vector<std::string> posaSymbols;
    TLumoEFoxRoundCfg round;  // rounding of this tender's payments
};

// An ordered, owning list of tenders.
template <class Item>
class TLumoEFoxList {
public:
    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // Raises std::out_of_range outside the list.
    Item& Items(int index) const;
    Item* FindById(std::uint8_t id) const
    {
        for (const auto& item : items_)
            if (item->id == id)
                return item.get();
        return nullptr;
    }
    Item& Add(std::unique_ptr<Item> item)
    {
        items_.push_back(std::move(item));
        return *items_.back();
    }
    Item& Insert(int index, std::unique_ptr<Item> item)
    {
        Check(index, true);
        return **items_.insert(items_.begin() + index, std::move(item));
    }
    int IndexOf(const Item* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (items_[static_cast<std::size_t>(i)].get() == item)
                return i;
        return -1;
    }
    void Delete(int index)
    {
        Check(index, false);
        items_.erase(items_.begin() + index);
    }
    std::unique_ptr<Item> Extract(int index)
    {
        Check(index, false);
        auto item = std::move(items_[static_cast<std::size_t>(index)]);
        items_.erase(items_.begin() + index);
        return item;
    }
    void Clear() { items_.clear(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    void Check(int index, bool insert) const;
    std::vector<std::unique_ptr<Item>> items_;
};

void RaiseListIndexError(int index);

template <class Item>
void TLumoEFoxList<Item>::Check(int index, bool insert) const
{
    if (index < 0 || index > Count() || (!insert && index == Count()))
        RaiseListIndexError(index);
}

template <class Item>
Item& TLumoEFoxList<Item>::Items(int index) const
{
    Check(index, false);
    return *items_[static_cast<std::size_t>(index)];
}

using TLumoEFoxPaymentsSetup = TLumoEFoxList<TLumoEFoxPaymentsSetupItem>;

// A tender type as the printer reports it.
struct TLumoEFoxHwPaymentsSetupItem {
    void SetId(std::uint8_t value) { id = value; }
    void SetName(const std::string& value) { name = value; }
    std::uint8_t id = 0;
    std::string name;
};
using TLumoEFoxHwPaymentsSetup = TLumoEFoxList<TLumoEFoxHwPaymentsSetupItem>;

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

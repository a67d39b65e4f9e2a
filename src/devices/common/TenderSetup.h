#pragma once
// Tenders of a model: each maps one device payment id to the Ledra payment
// symbols it takes, with a name shown to the user, and on some models the
// rounding of that tender's amounts. Every model keeps them in one owning
// list with lookup by id and by symbol, sorting by id, and one of two XML
// layouts of the same `unit` elements.
#include "deviceedge/CfgXml.h"
#include "deviceedge/RoundCfg.h"
#include "platform/XmlDom.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace devcfg {

class TTenderItem {
public:
    TTenderItem() = default;
    TTenderItem(std::uint8_t code, std::string name, std::vector<std::string> symbols = {})
        : Code(code), Name(std::move(name)), Symbols(std::move(symbols))
    {
    }
    virtual ~TTenderItem() = default;

    std::uint8_t Code = 0;
    std::string Name;
    std::vector<std::string> Symbols;  // Ledra payment symbols, in insertion order
};

// A tender with the rounding of its amounts (0.01, border 0.005 included, when new).
class TRoundedTenderItem : public TTenderItem {
public:
    TRoundedTenderItem() { Round.SetDefaults(); }
    TRoundedTenderItem(std::uint8_t code, std::string name, std::vector<std::string> symbols = {})
        : TTenderItem(code, std::move(name), std::move(symbols))
    {
        Round.SetDefaults();
    }

    TRoundCfg Round;
};

// How a list's `unit` elements hold their symbols:
//   unitSymbols:  <unit id="0" symbol="Cash"><posaSymbol>EUR</posaSymbol>...</unit>
//   symbolList:   <unit id="0" symbol="Cash"><posaSymbols><posaSymbol>EUR</posaSymbol>...</posaSymbols>
//                 <round>...</round></unit>  (round only for tenders with a rounding)
enum class TTenderLayout { unitSymbols, symbolList };

// A default tender the completion adds when its code is missing.
struct TDefaultTender {
    std::uint8_t code;
    std::string name;
    std::vector<std::string> symbols;
};

template <class Item>
class TTenderList {
public:
    Item& Items(int index) const { return *items_.at(static_cast<std::size_t>(index)); }
    int Count() const { return static_cast<int>(items_.size()); }
    Item* FindById(std::uint8_t code) const
    {
        for (const auto& item : items_)
            if (item->Code == code)
                return item.get();
        return nullptr;
    }
    // The first tender in list order that takes the Ledra symbol (letter case does not count).
    Item* FindBySymbol(const std::string& symbol) const
    {
        for (const auto& item : items_)
            for (const auto& s : item->Symbols)
                if (SameTextIgnoringCase(s, symbol))
                    return item.get();
        return nullptr;
    }
    // The id of that tender; `none` when no tender takes the symbol.
    std::uint8_t IdForSymbol(const std::string& symbol, std::uint8_t none = 0) const
    {
        const Item* item = FindBySymbol(symbol);
        return item ? item->Code : none;
    }
    Item& Add(std::unique_ptr<Item> item)
    {
        items_.push_back(std::move(item));
        return *items_.back();
    }
    void Delete(int index) { items_.erase(items_.begin() + index); }
    std::unique_ptr<Item> Extract(int index)
    {
        auto item = std::move(items_.at(static_cast<std::size_t>(index)));
        items_.erase(items_.begin() + index);
        return item;
    }
    void Clear() { items_.clear(); }
    // Copies of the source's tenders in place of this list's (the dialogs' edit copies).
    void AssignCopies(const TTenderList& source)
    {
        if (&source == this)
            return;
        Clear();
        for (const auto& item : source.items_)
            Add(std::make_unique<Item>(*item));
    }
    // Ascending by key(tender); tenders of one key keep their order.
    template <class Key>
    void SortBy(Key key)
    {
        std::stable_sort(items_.begin(), items_.end(), [&](const auto& a, const auto& b) { return key(*a) < key(*b); });
    }
    void Sort()
    {
        std::stable_sort(items_.begin(), items_.end(), [](const auto& a, const auto& b) { return a->Code < b->Code; });
    }

    // Adds the defaults whose codes are missing, drops codes above maxCode
    // (from the end of the list) and sorts by code. Existing tenders stay as they are.
    void Complete(const std::vector<TDefaultTender>& defaults, std::uint8_t maxCode)
    {
        for (const auto& d : defaults)
            if (!FindById(d.code))
                Add(std::make_unique<Item>(d.code, d.name, d.symbols));
        for (int i = Count() - 1; i >= 0; --i)
            if (Items(i).Code > maxCode)
                Delete(i);
        Sort();
    }

    // `unit` children in file order, appended to the list (nothing is
    // emptied first); duplicates stay, nothing is sorted here. A missing
    // attribute or child leaves the new tender's value.
    void LoadFromXml(const platform::XmlNode& element, std::uint8_t (*toCode)(const std::string&),
                     TTenderLayout layout = TTenderLayout::unitSymbols)
    {
        for (const auto& unit : element.children("unit")) {
            auto item = std::make_unique<Item>();
            if (unit.hasAttribute("id"))
                item->Code = toCode(unit.attribute("id"));
            if (unit.hasAttribute("symbol"))
                item->Name = unit.attribute("symbol");
            if (layout == TTenderLayout::unitSymbols) {
                for (const auto& symbol : unit.children("posaSymbol"))
                    item->Symbols.push_back(symbol.text());
            } else {
                for (const auto& list : unit.children("posaSymbols"))
                    for (const auto& symbol : list.children("posaSymbol"))
                        item->Symbols.push_back(symbol.text());
                if constexpr (requires { item->Round; })
                    if (const auto round = unit.firstChild("round"))
                        item->Round.LoadFromXml(round);
            }
            Add(std::move(item));
        }
    }
    void SaveToXml(platform::XmlNode element, TTenderLayout layout = TTenderLayout::unitSymbols) const
    {
        for (const auto& item : items_) {
            auto unit = element.appendElement("unit");
            unit.setAttribute("id", std::to_string(item->Code));
            unit.setAttribute("symbol", item->Name);
            if (layout == TTenderLayout::unitSymbols) {
                for (const auto& symbol : item->Symbols)
                    unit.appendElement("posaSymbol", symbol);
            } else {
                auto list = unit.appendElement("posaSymbols");
                for (const auto& symbol : item->Symbols)
                    list.appendElement("posaSymbol", symbol);
                if constexpr (requires { item->Round; })
                    item->Round.SaveToXml(unit.appendElement("round"));
            }
        }
    }

    // The id of a tender's `id` attribute: its low byte.
    static std::uint8_t ByteCode(const std::string& text) { return static_cast<std::uint8_t>(TextToInt(text)); }

    // Lists the user edits (a tender moved to the top, one inserted there).
    Item& Insert(int index, std::unique_ptr<Item> item)
    {
        return **items_.insert(items_.begin() + std::clamp(index, 0, Count()), std::move(item));
    }
    // The index of the tender, -1 when it is not in the list.
    int IndexOf(const Item* item) const
    {
        for (int i = 0; i < Count(); ++i)
            if (items_[static_cast<std::size_t>(i)].get() == item)
                return i;
        return -1;
    }
    bool Empty() const { return items_.empty(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace devcfg

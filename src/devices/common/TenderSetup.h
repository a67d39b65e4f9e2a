#pragma once
// Tenders of a model: each maps one device payment id to the Ledra payment
// symbols it takes, with a name shown to the user. Every model keeps them in
// one owning list with lookup by id, sorting by id and the same XML form.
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

    // `unit` children in file order; duplicates stay, nothing is sorted here.
    void LoadFromXml(const platform::XmlNode& element, std::uint8_t (*toCode)(const std::string&))
    {
        for (const auto& unit : element.children("unit")) {
            auto item = std::make_unique<Item>();
            if (unit.hasAttribute("id"))
                item->Code = toCode(unit.attribute("id"));
            if (unit.hasAttribute("symbol"))
                item->Name = unit.attribute("symbol");
            for (const auto& symbol : unit.children("posaSymbol"))
                item->Symbols.push_back(symbol.text());
            Add(std::move(item));
        }
    }
    void SaveToXml(platform::XmlNode element) const
    {
        for (const auto& item : items_) {
            auto unit = element.appendElement("unit");
            unit.setAttribute("id", std::to_string(item->Code));
            unit.setAttribute("symbol", item->Name);
            for (const auto& symbol : item->Symbols)
                unit.appendElement("posaSymbol", symbol);
        }
    }

private:
    std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace devcfg

#pragma once
// Tenders of the Euro registers (the EuroEk registers keep theirs in the same
// list and form, euroek/LumoEuroEkPaymentsSetup.h): each maps one device payment number (0, 1 or 2) to the Ledra
// payment symbols it takes, with its display text, in an owning list with
// lookup by id. Configuration form: `unit` elements with the attributes `id`
// and `symbol` and a child `posaSymbols` holding one `posaSymbol` per symbol.
#include "devices/common/TenderSetup.h"
#include "framework/LumoOwningList.h"
#include "platform/XmlDom.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLumoEuroTenderItem : public devcfg::TTenderItem {
public:
    using TTenderItem::TTenderItem;

    std::uint8_t ID() const { return Code; }
    const std::string& Symbol() const { return Name; }
    const std::vector<std::string>& PosaSymbols() const { return Symbols; }
    std::vector<std::string>& PosaSymbols() { return Symbols; }
    void SetID(std::uint8_t value) { Code = value; }
    void SetSymbol(const std::string& value) { Name = value; }
    void SetPosaSymbols(const std::vector<std::string>& value) { Symbols = value; }
};

template <class Item>
class TLumoEuroTenderList : public TLumoOwningList<Item> {
public:
    using TLumoOwningList<Item>::Count;
    using TLumoOwningList<Item>::Items;

    // The first tender with the id, nothing when none has it.
    Item* FindById(std::uint8_t id) const
    {
        for (const auto& item : this->items_)
            if (item->ID() == id)
                return item.get();
        return nullptr;
    }
    // Puts the tender before the one at index (at the end for index Count()).
    Item* Insert(int index, std::unique_ptr<Item> item)
    {
        if (index < 0 || index > Count())
            index = Count();
        auto at = this->items_.insert(this->items_.begin() + index, std::move(item));
        return at->get();
    }
    // Appends a copy of every tender of another list to this one after clearing it.
    void Assign(const TLumoEuroTenderList& source)
    {
        this->Clear();
        for (const auto& item : source)
            this->Add(std::make_unique<Item>(item->ID(), item->Symbol(), item->PosaSymbols()));
    }

    // Appends one tender per `unit` child, in file order (ids may repeat).
    void LoadFromXml(const platform::XmlNode& element)
    {
        for (const auto& unit : element.children("unit")) {
            auto item = std::make_unique<Item>();
            if (unit.hasAttribute("id"))
                item->SetID(TenderIdOf(unit.attribute("id")));
            if (unit.hasAttribute("symbol"))
                item->SetSymbol(unit.attribute("symbol"));
            for (const auto& symbols : unit.children("posaSymbols"))
                for (const auto& symbol : symbols.children("posaSymbol"))
                    item->PosaSymbols().push_back(symbol.text());
            this->Add(std::move(item));
        }
    }
    void SaveToXml(platform::XmlNode element) const
    {
        for (const auto& item : this->items_) {
            auto unit = element.appendElement("unit");
            unit.setAttribute("id", std::to_string(item->ID()));
            unit.setAttribute("symbol", item->Symbol());
            auto symbols = unit.appendElement("posaSymbols");
            for (const auto& symbol : item->PosaSymbols())
                symbols.appendElement("posaSymbol", symbol);
        }
    }

private:
    // The integer of the attribute, kept to its low byte; raises the conversion error.
    static std::uint8_t TenderIdOf(const std::string& text);
};

std::uint8_t EuroTenderIdOf(const std::string& text);

template <class Item>
std::uint8_t TLumoEuroTenderList<Item>::TenderIdOf(const std::string& text)
{
    return EuroTenderIdOf(text);
}

class TLumoEuroPaymentsSetupItem : public TLumoEuroTenderItem {
public:
    using TLumoEuroTenderItem::TLumoEuroTenderItem;
};
class TLumoEuroPaymentsSetup : public TLumoEuroTenderList<TLumoEuroPaymentsSetupItem> {};

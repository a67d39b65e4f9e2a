#pragma once
// The stored text of the enumerated settings of an instance that it read as
// another item: a text the family does not know, a code beyond its list. The
// instance runs with the item it took instead, and writes the stored text
// back as long as the setting still holds that item and nobody chose it in a
// dialog; so a save, or a dialog closed untouched, leaves the setting as the
// shop (or a newer program) stored it.
#include <map>
#include <string>

class TLumoStoredChoices {
public:
    struct TChoice {
        std::string text;  // as stored
        int value = 0;     // the item it was read as
        bool released = false;  // chosen in a dialog: the item's own text is written
    };

    // Reads the stored `text` as `value` (what the family maps it to) and
    // keeps the text when it is not the item's own text `name`; a text read
    // as its own item forgets what an earlier read kept.
    template <class Value>
    Value Read(const std::string& key, const std::string& text, Value value, const std::string& name)
    {
        if (text == name)
            choices_.erase(key);
        else
            choices_[key] = TChoice{text, static_cast<int>(value), false};
        return value;
    }
    // The text a save writes: the stored one while the setting holds the item
    // it was read as, else `name`.
    template <class Value>
    std::string Write(const std::string& key, Value value, const std::string& name) const
    {
        const TChoice* kept = Find(key);
        return kept && !kept->released && kept->value == static_cast<int>(value) ? kept->text : name;
    }
    // The kept text of the setting, or nothing.
    const TChoice* Find(const std::string& key) const
    {
        const auto it = choices_.find(key);
        return it == choices_.end() ? nullptr : &it->second;
    }
    // A dialog's choice: another item of the list (released) or the stored
    // text shown as an item of its own (kept again).
    void Choose(const std::string& key, bool keepStored)
    {
        const auto it = choices_.find(key);
        if (it != choices_.end())
            it->second.released = !keepStored;
    }
    void Clear() { choices_.clear(); }

private:
    std::map<std::string, TChoice> choices_;
};

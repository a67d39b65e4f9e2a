#pragma once
// The settings of a hardware instance as one table of rows: each row names
// its configuration element once and says how the element is read and
// written. The reader takes every row whose element is present (a missing
// element keeps the value); the writer appends one element per row, in the
// order of the table.
#include "deviceedge/CfgXml.h"
#include "framework/LumoHwTypes.h"
#include "framework/LumoStoredChoices.h"
#include "platform/Currency.h"
#include "platform/XmlDom.h"

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace devcfg {

struct TSettingRow {
    std::string name;
    std::function<void(const platform::XmlNode& element)> read;
    std::function<void(platform::XmlNode parent)> write;  // appends the element
};
using TSettingRows = std::vector<TSettingRow>;

void LoadSettings(const platform::XmlNode& instance, const TSettingRows& rows);
void SaveSettings(platform::XmlNode instance, const TSettingRows& rows);

// An element with the value as its text, converted both ways by the caller.
TSettingRow TextRow(const std::string& name, std::function<void(const std::string& text)> read,
                    std::function<std::string()> write);
TSettingRow TextRow(const std::string& name, std::string& value);
TSettingRow BoolRow(const std::string& name, bool& value);
TSettingRow CurrRow(const std::string& name, Currency& value);
// An element with children of its own (a rounding, a VAT setup, a tender list).
TSettingRow ElementRow(const std::string& name, std::function<void(const platform::XmlNode& element)> read,
                       std::function<void(platform::XmlNode element)> write);

// An integer element; the number is taken into the field's type as it is
// (a byte keeps its low eight bits).
template <class Int>
    requires std::is_integral_v<Int>
TSettingRow IntRow(const std::string& name, Int& value)
{
    return TSettingRow{name,
                       [&value](const platform::XmlNode& element) { value = static_cast<Int>(TextToInt(element.text())); },
                       [&value, name](platform::XmlNode parent) { AppendInt(parent, name, static_cast<std::int64_t>(value)); }};
}

// An enumerated element: `byText` takes the stored text to the item the
// family uses (its fallback for a text it does not know), `text` gives an
// item's own text. A stored text that is not its item's own is kept under
// the element's name and written back while the setting holds that item.
template <class Value>
TSettingRow ChoiceRow(const std::string& name, Value& value, TLumoStoredChoices& kept,
                      std::function<Value(const std::string&)> byText, std::function<std::string(Value)> text)
{
    return TSettingRow{name,
                       [&value, &kept, name, byText, text](const platform::XmlNode& element) {
                           const std::string stored = element.text();
                           value = kept.Read(name, stored, byText(stored), text(byText(stored)));
                       },
                       [&value, &kept, name, text](platform::XmlNode parent) {
                           AppendText(parent, name, kept.Write(name, value, text(value)));
                       }};
}
// A print mode element ("none", "hard", "wrapped").
TSettingRow PrintModeRow(const std::string& name, TLumoItemTextPrintMode& mode, TLumoStoredChoices& kept);
// The same for the families that read their elements one by one.
void ReadPrintMode(const platform::XmlNode& instance, const std::string& name, TLumoItemTextPrintMode& mode,
                   TLumoStoredChoices& kept);
void WritePrintMode(platform::XmlNode instance, const std::string& name, TLumoItemTextPrintMode mode,
                    const TLumoStoredChoices& kept);

// Round: anything with LoadFromXml(element) and SaveToXml(element) (a TRoundCfg).
template <class Part>
TSettingRow PartRow(const std::string& name, Part& part)
{
    return ElementRow(
        name, [&part](const platform::XmlNode& element) { part.LoadFromXml(element); },
        [&part](platform::XmlNode element) { part.SaveToXml(element); });
}

}  // namespace devcfg

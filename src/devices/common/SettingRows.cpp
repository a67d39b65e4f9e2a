/*
 * Builds the rows of a settings table and runs them against an XML node. A row is a pair of
 * closures made here: LoadSettings calls the reading one with the found element, SaveSettings the
 * writing one with the parent. Rows made from a field hold a reference to it, so that field must
 * outlive the table.
 */
#include "devices/common/SettingRows.h"

#include "deviceedge/DeviceText.h"

namespace devcfg {

void LoadSettings(const platform::XmlNode& instance, const TSettingRows& rows)
{
    for (const auto& row : rows) {
        // Only the first element of a name is read; later duplicates are ignored.
        const auto element = instance.firstChild(row.name);
        if (!element)
            continue;
        devcommon::NamingElement(row.name, [&] { row.read(element); });
    }
}

void SaveSettings(platform::XmlNode instance, const TSettingRows& rows)
{
    // Rows only append and nothing is removed first, so saving twice into the same node would
    // double the elements.
    for (const auto& row : rows)
        row.write(instance);
}

TSettingRow TextRow(const std::string& name, std::function<void(const std::string& text)> read,
                    std::function<std::string()> write)
{
    // Both functions are copied into the row, but whatever they capture by reference must still
    // live when the row runs.
    return TSettingRow{name, [read](const platform::XmlNode& element) { read(element.text()); },
                       [write, name](platform::XmlNode parent) { AppendText(parent, name, write()); }};
}

TSettingRow TextRow(const std::string& name, std::string& value)
{
    return TSettingRow{name, [&value](const platform::XmlNode& element) { value = element.text(); },
                       [&value, name](platform::XmlNode parent) { AppendText(parent, name, value); }};
}

TSettingRow BoolRow(const std::string& name, bool& value)
{
    return TSettingRow{name, [&value](const platform::XmlNode& element) { value = TextToBool(element.text()); },
                       [&value, name](platform::XmlNode parent) { AppendBool(parent, name, value); }};
}

TSettingRow CurrRow(const std::string& name, Currency& value)
{
    return TSettingRow{name, [&value](const platform::XmlNode& element) { value = TextToCurr(element.text()); },
                       [&value, name](platform::XmlNode parent) { AppendCurr(parent, name, value); }};
}

TSettingRow ElementRow(const std::string& name, std::function<void(const platform::XmlNode& element)> read,
                       std::function<void(platform::XmlNode element)> write)
{
    // The element is appended before the caller's function fills it, so it appears in the file
    // even if that function adds nothing.
    return TSettingRow{name, std::move(read),
                       [write, name](platform::XmlNode parent) { write(parent.appendElement(name)); }};
}

// The row refers to kept as well as to mode, so both must outlive it, and loading and saving must
// use the same kept for a stored text to come back.
TSettingRow PrintModeRow(const std::string& name, TLumoItemTextPrintMode& mode, TLumoStoredChoices& kept)
{
    return ChoiceRow<TLumoItemTextPrintMode>(
        name, mode, kept, [](const std::string& text) { return ItemTextPrintModeByName(text); },
        [](TLumoItemTextPrintMode item) { return ItemTextPrintModeName(item); });
}

void ReadPrintMode(const platform::XmlNode& instance, const std::string& name, TLumoItemTextPrintMode& mode,
                   TLumoStoredChoices& kept)
{
    IfChild(instance, name, [&](const std::string& text) {
        // The second conversion gives the item's own name, which kept gets beside the stored text
        // so that the two can be compared.
        mode = kept.Read(name, text, ItemTextPrintModeByName(text), ItemTextPrintModeName(ItemTextPrintModeByName(text)));
    });
}

void WritePrintMode(platform::XmlNode instance, const std::string& name, TLumoItemTextPrintMode mode,
                    const TLumoStoredChoices& kept)
{
    AppendText(instance, name, kept.Write(name, mode, ItemTextPrintModeName(mode)));
}

}  // namespace devcfg

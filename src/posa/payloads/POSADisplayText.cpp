/*
 * Turns the numbered `line` elements of a display request into a plain list of texts and back.
 * Reading sorts by id and text, drops repeats and then forgets the ids; writing numbers the lines
 * afresh from 1 by their position.
 */
#include "posa/payloads/POSADisplayText.h"

#include <QString>

#include <algorithm>

#include "posa/POSAXml.h"

using platform::XmlNode;

namespace {
struct DisplayLine {
    int id;
    std::string text;
};

int CompareText(const std::string& a, const std::string& b)
{
    return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive);
}
}  // namespace

XmlNode TPOSADisplayText::ReadData(XmlNode requestElement)
{
    // Cleared before anything is looked up, so a request without lines, or one whose id raises,
    // leaves the list empty.
    Lines.clear();
    const XmlNode data = FindDataElement(requestElement);
    if (!data) return {};
    const XmlNode lines = data.firstChild("lines");
    if (!lines) return data;

    std::vector<DisplayLine> read;
    for (const XmlNode& line : lines.children("line")) {
        if (!line.hasAttribute("id")) continue;
        read.push_back({posa::StrToInt32(line.attribute("id")), posa::ShortStr(line.text())});
    }
    // Stable, so of two lines equal in id and text the first one stays.
    std::stable_sort(read.begin(), read.end(), [](const DisplayLine& a, const DisplayLine& b) {
        if (a.id != b.id) return a.id < b.id;
        return CompareText(a.text, b.text) < 0;
    });
    for (size_t i = 0; i < read.size(); ++i) {
        // Sorting has put equal lines side by side, so comparing with the one before is enough: 2
        // "Total", 1 "Milk", 2 "TOTAL" ends as "Milk", "Total".
        if (i > 0 && read[i].id == read[i - 1].id && CompareText(read[i].text, read[i - 1].text) == 0) {
            read.erase(read.begin() + static_cast<std::ptrdiff_t>(i));
            // Erasing moves the next line into this slot; stepping back makes the loop's increment
            // land on it again.
            --i;
            continue;
        }
    }
    for (DisplayLine& line : read) Lines.push_back(std::move(line.text));
    return data;
}

XmlNode TPOSADisplayText::WriteData(XmlNode requestElement) const
{
    XmlNode data = CreateDataElement(requestElement);
    XmlNode lines = data.appendElement("lines");
    int id = 0;
    for (const std::string& text : Lines) {
        XmlNode line = posa::AppendText(lines, "line", posa::ShortStr(text));
        line.setAttribute("id", std::to_string(++id));
    }
    return data;
}

/*
 * Fills, reads and writes the total line text of a print style. The default is looked up by the
 * resource id given at construction.
 */
#include "devices/fm4000/FT4000VisualStyle.h"

#include "platform/StringResources.h"
#include "platform/XmlDom.h"

namespace {

// The default total line of the FM4000 (65226) and of the eFT4000 (65151).
constexpr platform::ResString Texts[] = {{65226, "Celkem"}, {65151, "Celkem"}};

}  // namespace

void TFT4000VisualStyle::SetDefaults()
{
    totalLine = platform::LoadResString(Texts, defaultTotalLineId_);
}

void TFT4000VisualStyle::LoadFromXml(const platform::XmlNode& style)
{
    // A style without this element keeps the text it already had.
    if (const auto line = style.firstChild("totalLine"))
        totalLine = line.text();
}

void TFT4000VisualStyle::SaveToXml(platform::XmlDocument&, platform::XmlNode& style) const
{
    // A null node is skipped, so nothing is written.
    if (!style.isNull())
        style.appendElement("totalLine", totalLine);
}

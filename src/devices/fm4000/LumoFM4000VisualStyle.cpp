/*
 * Keeps the total line text of a print style, with a default from the resources, and moves it to
 * and from the style's XML.
 */
#include "devices/fm4000/LumoFM4000VisualStyle.h"

#include "platform/StringResources.h"
#include "platform/XmlDom.h"

namespace {
constexpr platform::ResString Texts[] = {{TLumoFM4000VisualStyle::DefaultTotalLineId, "Celkem"}};
}

void TLumoFM4000VisualStyle::SetDefaults()
{
    totalLine = platform::LoadResString(Texts, DefaultTotalLineId);
}

void TLumoFM4000VisualStyle::LoadFromXml(const platform::XmlNode& style)
{
    // Without a totalLine element the present text stays; an element that is there replaces it,
    // even with an empty text.
    if (const auto line = style.firstChild("totalLine"))
        totalLine = line.text();
}

void TLumoFM4000VisualStyle::SaveToXml(platform::XmlDocument&, platform::XmlNode& style) const
{
    if (!style.isNull())
        style.appendElement("totalLine", totalLine);
}

/*
 * Supplies the default total line of a print style and moves the line between the style and its
 * XML element.
 */
#include "devices/eft4000/LumoeFT4000VisualStyle.h"

#include "platform/StringResources.h"
#include "platform/XmlDom.h"

namespace {
constexpr platform::ResString Texts[] = {{TLumoeFT4000VisualStyle::DefaultTotalLineId, "Celkem"}};
}

void TLumoeFT4000VisualStyle::SetDefaults()
{
    totalLine = platform::LoadResString(Texts, DefaultTotalLineId);
}

void TLumoeFT4000VisualStyle::LoadFromXml(const platform::XmlNode& style)
{
    // Without this element the total line keeps its current value, so defaults set beforehand
    // survive.
    if (const auto line = style.firstChild("totalLine"))
        totalLine = line.text();
}

void TLumoeFT4000VisualStyle::SaveToXml(platform::XmlDocument&, platform::XmlNode& style) const
{
    if (!style.isNull())
        style.appendElement("totalLine", totalLine);
}

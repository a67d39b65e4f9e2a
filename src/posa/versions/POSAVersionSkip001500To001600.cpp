/*
 * Adds an empty article to each sale item on the way up to 1.6 and removes it on the way down.
 */
#include "posa/versions/POSAVersionSkip001500To001600.h"

using platform::XmlNode;

namespace posa {

std::string UpgradeSaleRequest001500To001600(const std::string& text)
{
    return ConvertPack(text, true, [](TPOSAOpenedPack& pack) {
        // Neither lookup is tested, so a request without data or items relies on a null XmlNode
        // having no children to offer.
        const XmlNode items = PackData(pack).firstChild("items");
        for (XmlNode item : items.children("item")) item.appendElement("article");
    });
}

std::string DowngradeSaleRequest001500To001600(const std::string& text)
{
    return ConvertPack(text, true, [](TPOSAOpenedPack& pack) {
        const XmlNode items = PackData(pack).firstChild("items");
        for (const XmlNode& item : items.children("item")) RemoveFirstChild(item, "article");
    });
}

}  // namespace posa

void TPOSAVersionSkip001500To001600::RegisterPackSkips()
{
    // Only kinds 3 and 4 change here; other kinds get just the new version.
    PackSkips.Add(std::make_unique<TPOSASaleVersionSkip001500To001600>());
    PackSkips.Add(std::make_unique<TPOSASaleRefundVersionSkip001500To001600>());
}

#include "posa/versions/POSAVersionSkip002000To002100.h"

using platform::XmlNode;

void TPOSARequestConvertor002000To002100::Upgrade(XmlNode root) const
{
    const XmlNode request = root.firstChild("request");
    if (!request) return;
    XmlNode data = request.firstChild("data");
    if (!data) return;
    // A request without `id` has nothing to copy: its data stays as it is.
    if (!request.hasAttribute("id")) return;
    data.setAttribute("documentId", request.attribute("id"));
}

void TPOSAResponseConvertor002000To002100::Downgrade(XmlNode root) const
{
    XmlNode response = root.firstChild("response");
    if (!response) return;
    posa::RemoveFirstChild(response, "requestAssociation");
    const XmlNode messages = response.firstChild("messages");
    if (!messages) return;
    for (const XmlNode& message : messages.children("message")) {
        XmlNode detail = message.firstChild("detailMessage");
        if (!detail) continue;
        const bool hasText = detail.hasAttribute("message");
        const std::string text = detail.attribute("message");
        detail.setText(std::string());  // every child goes, keyed items included
        if (hasText) {
            detail.setText(text);
            detail.removeAttribute("message");
        }
    }
}

namespace posa {

std::string DowngradeResponse002000To002100(const TPOSAResponseConvertor002000To002100& convertor, const std::string& text)
{
    return ConvertPack(text, false, [&](TPOSAOpenedPack& pack) { convertor.Downgrade(pack.Root); });
}

std::string UpgradeRequest002000To002100(const TPOSARequestConvertor002000To002100& convertor, const std::string& text)
{
    return ConvertPack(text, true, [&](TPOSAOpenedPack& pack) { convertor.Upgrade(pack.Root); });
}

}  // namespace posa

void TPOSAVersionSkip002000To002100::RegisterPackSkips()
{
    PackSkips.Add(std::make_unique<TPOSABillCopyVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSACashInVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSACashOutVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSADisplayTextVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSAGetInfoVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSALastBillCopyVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSAOpenDrawerVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSAPaymentVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSAPaymentRefundVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSAPingVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSARegisterLocationVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSAReportIVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSAReportXVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSAReportZVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSAReportZCopyVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSASaleVersionSkip002000To002100>());
    PackSkips.Add(std::make_unique<TPOSASaleRefundVersionSkip002000To002100>());
}

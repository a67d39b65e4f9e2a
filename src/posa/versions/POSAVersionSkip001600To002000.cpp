/*
 * Converts documents between 1.6 and 2.0. Every conversion rewrites the author's time stamp; what
 * else changes depends on the payload group and the direction. Lowering a request strips what 1.6
 * does not know, while raising one needs nothing beyond the stamp. Cash answers gain or lose their
 * receipt id, and location registration refuses to cross by raising, which the transformer's catch
 * blocks turn into a failed request or a response left at its last good version.
 */
#include "posa/versions/POSAVersionSkip001600To002000.h"

#include "library/POSAGlProcs.h"
#include "posa/POSAXml.h"

using platform::XmlNode;

namespace {

// Item types that 1.6 does not know, and the 1.6 type that stands for each.
struct ItemTypeMapping {
    const char* newer;
    const char* older;
};
// The mapping goes one way only. Two of the newer types become refund, so the original type could
// not be told again, and raising a request leaves item types alone.
constexpr ItemTypeMapping kItemTypes001600[] = {
    {"eliminationCorrection", "refund"},
    {"replacementCorrection", "positive"},
    {"advanceDeduction", "refund"},
};

// Does nothing when the author message or the old stamp is missing. Otherwise the text is parsed
// into a day and a time and written again in the other version's format.
void ReplaceStamp(XmlNode content, const char* oldName, const char* newName, bool up)
{
    XmlNode author = content.firstChild("authorMessage");
    if (!author) return;
    const XmlNode old = author.firstChild(oldName);
    if (!old) return;
    TDayNumber date = 0;
    TTimeValue time = 0;
    std::string text;
    if (up) {
        StrToDayTime(posa::ShortStr(old.text()), date, time);
        text = DayTimeToXMLStr(date, time);
    } else {
        XMLStrToDayTime(posa::ShortStr(old.text()), date, time);
        text = DayTimeToStr(date, time);
    }
    // The new stamp takes the old one's place among the author's children.
    XmlNode stamp = author.appendElement(newName, text);
    // The old stamp marks the position, so it must still be in the tree when the new one is moved;
    // it can go only afterwards.
    author.insertBefore(stamp, old);
    author.removeChild(old);
}

// Only the two registration fields go; partnerInfo and its other children stay.
void RemovePartnerRegistration(XmlNode data)
{
    if (const XmlNode partner = data.firstChild("partnerInfo")) {
        posa::RemoveFirstChild(partner, "registrationId");
        posa::RemoveFirstChild(partner, "receiptRequest");
    }
}

void LowerSale(XmlNode data)
{
    // These removals come before the items test because they also apply to a sale without items.
    posa::RemoveFirstChild(data, "paragon");
    RemovePartnerRegistration(data);
    const XmlNode items = data.firstChild("items");
    if (!items) return;
    for (XmlNode item : items.children("item")) {
        if (item.hasAttribute("type")) {
            const std::string type = item.attribute("type");
            for (const ItemTypeMapping& mapping : kItemTypes001600)
                if (type == mapping.newer) item.setAttribute("type", mapping.older);
        }
        posa::RemoveFirstChild(item, "referenceReceiptId");
    }
}

void LowerPayment(XmlNode data, bool refund)
{
    posa::RemoveFirstChild(data, "number");
    posa::RemoveFirstChild(data, "paragon");
    RemovePartnerRegistration(data);
    // A refund of a payment has its reference directly under data, whereas a sale has one in each
    // item. For a plain payment the element is left alone.
    if (refund) posa::RemoveFirstChild(data, "referenceReceiptId");
}

}  // namespace

void TPOSAAuthorMessageConvertor001600To002000::Upgrade(XmlNode content) const { ReplaceStamp(content, "when", "time", true); }

void TPOSAAuthorMessageConvertor001600To002000::Downgrade(XmlNode content) const
{
    ReplaceStamp(content, "time", "when", false);
}

namespace posa {

std::string Convert001600To002000(const TPOSAAuthorMessageConvertor001600To002000& convertor,
                                  TPOSAPayload001600To002000 payload, const std::string& text, bool isRequest, bool up)
{
    return ConvertPack(text, isRequest, [&](TPOSAOpenedPack& pack) {
        // The author message sits under the content element, not under data, so its stamp is
        // converted before the data test and changes even in a document without data.
        if (up)
            convertor.Upgrade(pack.Content);
        else
            convertor.Downgrade(pack.Content);
        const XmlNode data = PackData(pack);
        if (!data) return;
        using P = TPOSAPayload001600To002000;
        if (isRequest && !up) {
            if (payload == P::Sale) LowerSale(data);
            if (payload == P::Payment || payload == P::PaymentRefund) LowerPayment(data, payload == P::PaymentRefund);
            if (payload == P::Cash) RemoveFirstChild(data, "paragon");
        }
        if (!isRequest && payload == P::Cash) {
            // 1.6 cash answers carry no receipt id.
            XmlNode response = data;
            if (up)
                response.appendElement("billId");
            else
                RemoveFirstChild(response, "billId");
        }
    });
}

}  // namespace posa

// All four operations raise, so the step's result is dropped, relabelled version included. A
// request then fails with this message as its error, and an answer on its way down stays at 2.0.
std::string TPOSARegisterLocationVersionSkip001600To002000::UpgradeRequest(const std::string&) const
{
    throw TPOSAVersionTransformException("invalid operation");
}

std::string TPOSARegisterLocationVersionSkip001600To002000::DowngradeRequest(const std::string&) const
{
    throw TPOSAVersionTransformException("request not supported");
}

std::string TPOSARegisterLocationVersionSkip001600To002000::UpgradeResponse(const std::string&) const
{
    throw TPOSAVersionTransformException("invalid operation");
}

std::string TPOSARegisterLocationVersionSkip001600To002000::DowngradeResponse(const std::string&) const
{
    throw TPOSAVersionTransformException("response not supported");
}

void TPOSAVersionSkip001600To002000::RegisterPackSkips()
{
    // Kinds 1 to 17 are all registered, even those with no payload change, because each may carry
    // an author stamp. A kind left out would be labelled with the new version but keep the old
    // stamp format, and leaving out kind 17 would let location registrations through.
    PackSkips.Add(std::make_unique<TPOSABillCopyVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSACashInVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSACashOutVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSADisplayTextVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSAGetInfoVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSALastBillCopyVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSAOpenDrawerVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSAPaymentVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSAPaymentRefundVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSAPingVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSARegisterLocationVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSAReportIVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSAReportXVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSAReportZVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSAReportZCopyVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSASaleVersionSkip001600To002000>());
    PackSkips.Add(std::make_unique<TPOSASaleRefundVersionSkip001600To002000>());
}

/*
 * Converts sale requests and document answers between 1.4 and 1.5. Each function passes
 * ConvertPack a lambda that edits the data element in place, and ConvertPack does the parsing and
 * serialising around it. A document without data comes out with its payload untouched. The answers
 * branch on the payload group, because sales and payments, cash movements and Z reports differ in
 * which identifiers they carry.
 */
#include "posa/versions/POSAVersionSkip001400To001500.h"

#include "posa/POSAXml.h"

using platform::XmlNode;

namespace posa {

std::string UpgradeSaleRequest001400To001500(const std::string& text)
{
    return ConvertPack(text, true, [](TPOSAOpenedPack& pack) {
        XmlNode data = PackData(pack);
        if (!data) return;
        // Notes start out empty because 1.4 has no text for them. The document's own element is
        // added before items is looked for, so a sale without items still gets it.
        data.appendElement("notes");
        if (const XmlNode items = data.firstChild("items"))
            for (XmlNode item : items.children("item")) item.appendElement("notes");
    });
}

std::string DowngradeSaleRequest001400To001500(const std::string& text)
{
    return ConvertPack(text, true, [](TPOSAOpenedPack& pack) {
        const XmlNode data = PackData(pack);
        if (!data) return;
        // The text of the notes is lost here, as 1.4 has no place for it; raising the request
        // again brings back only empty elements.
        RemoveFirstChild(data, "notes");
        if (const XmlNode items = data.firstChild("items"))
            for (const XmlNode& item : items.children("item")) RemoveFirstChild(item, "notes");
    });
}

std::string UpgradeResponse001400To001500(TPOSAPayload001400To001500 payload, const std::string& text)
{
    using P = TPOSAPayload001400To001500;
    return ConvertPack(text, false, [payload](TPOSAOpenedPack& pack) {
        XmlNode data = PackData(pack);
        if (!data) return;
        switch (payload) {
        case P::Sale:
        case P::Payment: {
            // A 1.4 number that is no integer stands for no receipt.
            int number = 0;
            if (const XmlNode old = data.firstChild("number")) TryStrToInt32(old.text(), number);
            // A number of 17 gives billId 17 and reportZId 0; with no number element both are 0.
            data.appendElement("billId", std::to_string(number));
            data.appendElement("reportZId", "0");
            break;
        }
        case P::Cash: RemoveFirstChild(data, "number"); break;
        case P::ReportZ: data.appendElement("reportZId", "0"); break;
        }
    });
}

std::string DowngradeResponse001400To001500(TPOSAPayload001400To001500 payload, const std::string& text)
{
    using P = TPOSAPayload001400To001500;
    return ConvertPack(text, false, [payload](TPOSAOpenedPack& pack) {
        XmlNode data = PackData(pack);
        if (!data) return;
        switch (payload) {
        case P::Sale:
        case P::Payment: {
            // The receipt is printed already: a bill id that a 1.4 caller
            // cannot hold as a number goes out as 0 rather than no answer.
            int number = 0;
            if (const XmlNode billId = data.firstChild("billId")) {
                TryStrToInt32(billId.text(), number);
                // The id has to be read before its element is removed. A billId of 42 goes out as
                // number 42.
                data.removeChild(billId);
            }
            data.appendElement("number", std::to_string(number));
            RemoveFirstChild(data, "reportZId");
            break;
        }
        // Nothing in the answer is read for this, so a number dropped on the way up does not come
        // back on the way down.
        case P::Cash: data.appendElement("number", "0"); break;
        case P::ReportZ: RemoveFirstChild(data, "reportZId"); break;
        }
    });
}

}  // namespace posa

void TPOSAVersionSkip001400To001500::RegisterPackSkips()
{
    // Kinds 3 to 8 and 10 are covered. Any other kind finds no skip and crosses this step with
    // only its version changed.
    PackSkips.Add(std::make_unique<TPOSASaleVersionSkip001400To001500>());
    PackSkips.Add(std::make_unique<TPOSASaleRefundVersionSkip001400To001500>());
    PackSkips.Add(std::make_unique<TPOSAPaymentVersionSkip001400To001500>());
    PackSkips.Add(std::make_unique<TPOSAPaymentRefundVersionSkip001400To001500>());
    PackSkips.Add(std::make_unique<TPOSACashInVersionSkip001400To001500>());
    PackSkips.Add(std::make_unique<TPOSACashOutVersionSkip001400To001500>());
    PackSkips.Add(std::make_unique<TPOSAReportZVersionSkip001400To001500>());
}

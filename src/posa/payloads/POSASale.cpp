/*
 * Converts a sale or refund document between its XML request and the parts owned by TPOSASale, and
 * checks the amounts of its items. ReadData fills the header, company data, VAT rates, items,
 * totals, payments and notes in turn, with ReadItems building and sorting the item list; WriteData
 * emits the same parts from memory. Rates and totals share one lookup by VAT level code.
 * ValidateData looks at memory alone, so values that came from XML and values that came from
 * setters meet the same limits.
 */
#include "posa/payloads/POSASale.h"

#include "library/POSAGlProcs.h"
#include "posa/POSAXml.h"

using platform::XmlNode;

// Both texts have external linkage because the header declares them extern; without that
// declaration a const pointer at namespace scope would be local to this unit.
const char* const kPOSASaleItemPriceOutOfRange = "Hodnota ceny položky prodeje mimo povolený rozsah.";
const char* const kPOSASaleItemDiscountOutOfRange = "Hodnota slevy položky prodeje mimo povolený rozsah.";

namespace {

// Codes run from 0 to 4 and serve directly as array indexes, so this count must agree with the
// five nodes passed to GetVatLevelNodes and with the levels in TPOSAVats and TPOSASalePrices.
constexpr int kVatLevelCount = 5;

// Children of `parent` matched to the five VAT level codes by `attribute`.
void ReadVatLevelTexts(XmlNode parent, const char* attribute, Currency (&values)[kVatLevelCount], bool (&found)[kVatLevelCount])
{
    XmlNode nodes[kVatLevelCount];
    GetVatLevelNodes(parent, attribute, nodes[0], nodes[1], nodes[2], nodes[3], nodes[4]);
    for (int code = 0; code < kVatLevelCount; ++code) {
        // The flag is set for all five codes on each call, but a value is stored just for the
        // codes that were found, so a caller must test the flag before using the value.
        found[code] = !nodes[code].isNull();
        if (found[code]) values[code] = StrDotToCurr(posa::ShortStr(nodes[code].text()));
    }
}

// Appends without clearing the target, so notes already in the list stay ahead of those read here.
void ReadNotes(XmlNode notes, std::vector<std::string>& target)
{
    for (const XmlNode& note : notes.children("note")) target.push_back(note.text());
}

// The `notes` element is created even for an empty list, unlike `payments`, which WriteData leaves
// out when there are none.
void WriteNotes(XmlNode parent, const std::vector<std::string>& notes)
{
    XmlNode element = parent.appendElement("notes");
    for (const std::string& note : notes) posa::AppendText(element, "note", note);
}

}  // namespace

// The parts are all created here because ReadData, WriteData and ValidateData dereference those
// they use without a null test; code that replaces one of these public pointers must leave a live
// object in it.
TPOSASale::TPOSASale()
    : Vats(std::make_unique<TPOSAVats>()),
      Items(std::make_unique<TPOSASaleItems>()),
      Payments(std::make_unique<TPOSASalePayments>()),
      Prices(std::make_unique<TPOSASalePrices>()),
      AuthorInfo(std::make_unique<TPOSACompanyInfo>()),
      PartnerInfo(std::make_unique<TPOSAPartnerCompanyInfo>()),
      Paragon(std::make_unique<TPOSAParagon>())
{
}

TPOSASale::~TPOSASale() = default;

TPOSARequestType TPOSASale::GetRequestType() const { return static_cast<TPOSARequestType>(3); }
// The request kind is the refund's sole difference; reading, writing and validation come from
// TPOSASale.
TPOSARequestType TPOSASaleRefund::GetRequestType() const { return static_cast<TPOSARequestType>(4); }

// Returns the `data` node, or a null node with nothing changed when there is none. Fields are
// stored as they are read, so a value that fails to convert leaves the earlier ones in place.
// Items, payments and notes are appended, so reading twice into one object accumulates them.
XmlNode TPOSASale::ReadData(XmlNode requestElement)
{
    const XmlNode data = FindDataElement(requestElement);
    if (!data) return {};
    posa::ReadAttrLong(data, "documentId", DocumentId);
    posa::ReadAttrLong(data, "billId", BillId);
    // Paragon receives the `data` element itself, whereas the company parts receive a child of
    // their own and are skipped when it is absent.
    Paragon->ReadXml(data);
    if (const XmlNode author = data.firstChild("authorInfo")) AuthorInfo->ReadXml(author);
    if (const XmlNode partner = data.firstChild("partnerInfo")) PartnerInfo->ReadXml(partner);
    posa::ReadChildShort(data, "title", Title);

    Currency values[kVatLevelCount];
    bool found[kVatLevelCount];
    // Rates are matched by the `id` attribute and not by position: a level with id 2 sets the rate
    // of code 2 even if it comes first. Levels not found keep their rate.
    ReadVatLevelTexts(data.firstChild("vat"), "id", values, found);
    for (int code = 0; code < kVatLevelCount; ++code)
        if (found[code]) Vats->Level(code).Rate = values[code];

    posa::ReadChildShort(data, "currencySymbol", CurrencySymbol);
    if (const XmlNode items = data.firstChild("items")) ReadItems(items);

    // The arrays are reused and may still hold VAT rates. The flags are set afresh for the totals,
    // which is what keeps an old rate from being stored as a price. Here the code is in
    // `vatLevel`, not `id`.
    ReadVatLevelTexts(data.firstChild("prices"), "vatLevel", values, found);
    for (int code = 0; code < kVatLevelCount; ++code)
        if (found[code]) Prices->Price(code).Price = values[code];

    if (const XmlNode payments = data.firstChild("payments")) Payments->ReadXml(payments);
    if (const XmlNode notes = data.firstChild("notes")) ReadNotes(notes, Notes);
    return data;
}

// Builds one object per `item` element, choosing its class from the type first, since the class
// decides whether there is a discount to fill.
void TPOSASale::ReadItems(XmlNode items)
{
    for (const XmlNode& element : items.children("item")) {
        const TPOSASaleItemType type = StrToPOSASaleItemType(element.attribute("type"));
        std::unique_ptr<TPOSASaleItem> item;
        // Type value 0 needs the derived class, as it owns the Discount object; the other types
        // get the base class.
        if (static_cast<int>(type) == 0)
            item = std::make_unique<TPOSASaleItemSale>();
        else
            item = std::make_unique<TPOSASaleItem>();
        item->ItemType = type;
        // Appended first so that what was read stays with the payload when a
        // later value does not convert.
        TPOSASaleItem* current = Items->Add(std::move(item));

        posa::ReadChildShort(element, "id", current->Id);
        posa::ReadChildShort(element, "referenceReceiptId", current->ReferenceReceiptId);
        // Without a `price` element the item keeps its default price. With one, its text is always
        // converted, while the two attributes are converted just when present.
        if (const XmlNode price = element.firstChild("price")) {
            if (price.hasAttribute("vatRate")) current->Price->VatRate = StrDotToCurr(posa::ShortStr(price.attribute("vatRate")));
            current->Price->Price = StrDotToCurr(posa::ShortStr(price.text()));
            if (price.hasAttribute("nullVatRateReason"))
                current->Price->NullVatRateReason = StrToPOSANullVatRateReason(price.attribute("nullVatRateReason"));
        }
        posa::ReadChildCurr(element, "unitPrice", current->UnitPrice);
        posa::ReadChildShort(element, "unitName", current->UnitName);
        posa::ReadChildCurr(element, "quantity", current->Quantity);
        posa::ReadChildShort(element, "article", current->Article);
        posa::ReadChildShort(element, "description", current->Description);
        posa::ReadChildShort(element, "shortDescription", current->ShortDescription);
        posa::ReadChildShort(element, "catalog", current->Catalog);
        posa::ReadChildShort(element, "PLU", current->PLU);
        posa::ReadChildShort(element, "EAN", current->EAN);
        // The cast succeeds for items created above with type value 0; for other types a
        // `discount` element in the input is passed over.
        if (auto* sale = dynamic_cast<TPOSASaleItemSale*>(current)) {
            if (const XmlNode discount = element.firstChild("discount")) {
                posa::ReadChildShort(discount, "description", sale->Discount->Description);
                posa::ReadChildCurr(discount, "price", sale->Discount->Price);
            }
        }
        if (const XmlNode notes = element.firstChild("notes")) ReadNotes(notes, current->Notes);
    }
    // Sorting waits until the whole list is read, and uses numbers, not text: ids 10, 2, 1 end as
    // 1, 2, 10. A conversion error above leaves the list unsorted.
    Items->SortById();
}

// Builds a new `data` element from memory and returns it. It does not validate, and the order of
// the calls is the order of the elements in the document.
XmlNode TPOSASale::WriteData(XmlNode requestElement) const
{
    XmlNode data = CreateDataElement(requestElement);
    data.setAttribute("documentId", DocumentId);
    // An empty receipt identifier is left out altogether, while `documentId` is written even when
    // empty.
    if (!BillId.empty()) data.setAttribute("billId", BillId);
    Paragon->WriteXml(data);
    AuthorInfo->WriteXml(data, "authorInfo");
    PartnerInfo->WriteXml(data, "partnerInfo");
    posa::AppendText(data, "title", Title);

    XmlNode vat = data.appendElement("vat");
    // All five levels are written, including those whose rate was never set, with the array index
    // as their `id`, the attribute ReadData matches them by.
    for (int code = 0; code < kVatLevelCount; ++code) {
        XmlNode level = posa::AppendCurr(vat, "level", Vats->Level(code).Rate);
        level.setAttribute("id", std::to_string(code));
    }
    posa::AppendText(data, "currencySymbol", CurrencySymbol);
    WriteItems(data);

    XmlNode prices = data.appendElement("prices");
    for (int code = 0; code < kVatLevelCount; ++code) {
        XmlNode price = posa::AppendCurr(prices, "price", Prices->Price(code).Price);
        price.setAttribute("vatLevel", std::to_string(code));
    }
    // Guarded so that a document without payments has no `payments` element; ReadData accepts its
    // absence.
    if (Payments->Count() > 0) Payments->WriteXml(data.appendElement("payments"));
    WriteNotes(data, Notes);
    return data;
}

// Writes the items in their present list order. Sorting happens in ReadItems, so items added by
// code go out in the order they were added unless the caller sorts them.
void TPOSASale::WriteItems(XmlNode data) const
{
    XmlNode items = data.appendElement("items");
    for (const auto& item : *Items) {
        XmlNode element = items.appendElement("item");
        element.setAttribute("type", POSAWireName(item->ItemType));
        posa::AppendText(element, "id", item->Id);
        posa::AppendText(element, "referenceReceiptId", item->ReferenceReceiptId);
        // AppendCurr returns the new element, so the rate and the reason can be attached to the
        // same `price` node that holds the amount.
        XmlNode price = posa::AppendCurr(element, "price", item->Price->Price);
        price.setAttribute("vatRate", CurrToStrDot(item->Price->VatRate));
        price.setAttribute("nullVatRateReason", POSAWireName(item->Price->NullVatRateReason));
        posa::AppendCurr(element, "unitPrice", item->UnitPrice);
        posa::AppendText(element, "unitName", item->UnitName);
        posa::AppendCurr(element, "quantity", item->Quantity);
        posa::AppendText(element, "article", item->Article);
        posa::AppendText(element, "description", item->Description);
        posa::AppendText(element, "shortDescription", item->ShortDescription);
        posa::AppendText(element, "catalog", item->Catalog);
        posa::AppendText(element, "PLU", item->PLU);
        posa::AppendText(element, "EAN", item->EAN);
        // The type decides here, not the class: a base-class item whose ItemType was set to value
        // 0 still gets a `discount` element, with an empty description and a default amount.
        if (static_cast<int>(item->ItemType) == 0) {
            XmlNode discount = element.appendElement("discount");
            const auto* sale = dynamic_cast<const TPOSASaleItemSale*>(item.get());
            posa::AppendText(discount, "description", sale ? sale->Discount->Description : std::string());
            // The dotted form: every reader of the system reads it back.
            posa::AppendCurr(discount, "price", sale ? sale->Discount->Price : Currency());
        }
        WriteNotes(element, item->Notes);
    }
}

// Stops at the first item out of range and puts its message in `text`; on success `text` is empty.
// An empty item list passes. Refunds inherit the check, so their item prices may not be negative
// either.
bool TPOSASale::ValidateData(std::string& text) const
{
    text.clear();
    const Currency zero;
    for (const auto& item : *Items) {
        const Currency price = item->Price->Price;
        if (price < zero) {
            text = kPOSASaleItemPriceOutOfRange;
            return false;
        }
        // The price limit above holds for all types; the discount limit applies to type value 0
        // alone.
        if (static_cast<int>(item->ItemType) != 0) continue;
        const auto* sale = dynamic_cast<const TPOSASaleItemSale*>(item.get());
        // An item of this type that is not a TPOSASaleItemSale has no discount object and counts
        // as having a zero discount.
        const Currency discount = sale ? sale->Discount->Price : zero;
        // With a price of 100, discounts from 0 to 100 pass, while 120 and -1 are refused. With a
        // price of 0 there is no upper bound, so just a negative discount is refused.
        const bool bad = price > zero ? (discount < zero || discount > price) : discount < zero;
        if (bad) {
            text = kPOSASaleItemDiscountOutOfRange;
            return false;
        }
    }
    return true;
}

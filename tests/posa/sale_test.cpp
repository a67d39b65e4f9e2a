// The sale document: item order, VAT level matching, validation of amounts
// and the written form.
#include <gtest/gtest.h>

#include "PosaTestUtil.h"
#include "library/PREVDtTm.h"
#include "posa/POSARequest.h"
#include "posa/payloads/POSASale.h"

using posatest::Cp1250;

namespace {

// Wraps data in a request with a small author message. The data is converted to windows-1250 to
// agree with the declaration; type and data are pasted in unescaped, so they must already be valid
// XML.
std::string SaleRequest(const std::string& data, const std::string& type = "sale")
{
    return "<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><request id=\"1\" type=\"" + type +
           "\"><authorMessage><authorId>A</authorId></authorMessage>" + Cp1250(data) + "</request></lumo>";
}

// Returns a reference into the request's own payload, so the request has to outlive it. A payload
// of another class makes the cast throw std::bad_cast.
const TPOSASale& Sale(const TPOSARequest& request)
{
    EXPECT_TRUE(request.Data);
    return dynamic_cast<const TPOSASale&>(*request.Data);
}

// Builds an item with a fixed price of 1, so the tests can vary the id and add further elements
// after the price. An empty id gives <id></id>.
std::string Item(const std::string& id, const std::string& extra = "")
{
    return "<item><id>" + id + "</id><price>1</price>" + extra + "</item>";
}

// Ids are compared as integers, so 10 comes after 2, where text order would put it first. Ids that
// are no number, "x" and "", sort ahead of 1 and do not lose their items. Equal ids keep document
// order, which calls for a stable sort: "2:" stays before "2:later two".
TEST(SaleItems, AreOrderedByIntegerIdKeepingTheOrderOfEqualIds)
{
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(SaleRequest(
        "<data><items>" + Item("10") + Item("2") + Item("x", "<description>first</description>") + Item("1") +
        Item("", "<description>second</description>") + Item("2", "<description>later two</description>") +
        "</items></data>")));
    const TPOSASaleItems& items = *Sale(request).Items;
    ASSERT_EQ(items.Count(), 6);
    std::vector<std::string> order;
    // The description is joined to the id because the id alone could not tell the two items
    // numbered 2 apart, and their relative order is what the test is after.
    for (const auto& item : items) order.push_back(item->Id + ":" + item->Description);
    EXPECT_EQ(order, (std::vector<std::string>{"x:first", ":second", "1:", "2:", "2:later two", "10:"}));
}

// An item without a type is positive, and a positive item is a TPOSASaleItemSale with a discount.
// A refund is of another class and has no place for one, so the discount in the second item is
// dropped on reading.
TEST(SaleItems, ItemTypeDecidesTheClassAndTheDiscount)
{
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(SaleRequest(
        "<data><items>"
        "<item><id>1</id><price>10</price><discount><description>d</description><price>2.5</price></discount></item>"
        "<item type=\"refund\"><id>2</id><price>3</price><discount><price>1</price></discount></item>"
        "<item type=\"Refund\"><id>3</id><price>3</price></item>"
        "</items></data>")));
    const TPOSASaleItems& items = *Sale(request).Items;
    const auto* positive = dynamic_cast<const TPOSASaleItemSale*>(items.Items(0));
    ASSERT_NE(positive, nullptr);
    // Raw currency values count ten-thousandths, so the price 2.5 equals 25000.
    EXPECT_EQ(positive->Discount->Price, Currency::fromRaw(25000));
    EXPECT_EQ(items.Items(1)->ItemType, TPOSASaleItemType::Refund);
    EXPECT_EQ(dynamic_cast<const TPOSASaleItemSale*>(items.Items(1)), nullptr);
    // A type name in other letter case is no type of the table: positive.
    EXPECT_NE(dynamic_cast<const TPOSASaleItemSale*>(items.Items(2)), nullptr);

    std::string text;
    request.SaveToString(text);
    EXPECT_NE(text.find("<item type=\"positive\"><id>1</id>"), std::string::npos);
    const size_t refund = text.find("<item type=\"refund\">");
    ASSERT_NE(refund, std::string::npos);
    // Both searches must end at the same place. If the refund item wrote a discount, the search
    // that starts at the refund would stop there, ahead of the one that starts at the third item's
    // id.
    EXPECT_EQ(text.find("<discount>", refund), text.find("<discount>", text.find("<id>3</id>")));
}

// The id or vatLevel attribute picks the level and the element name plays no part. When two
// children claim one level the later wins, so level 1 ends at 10 and not 5. A child without the
// attribute is ignored: 99 must not land in level 0.
TEST(SaleVat, ChildrenAreMatchedByTheirIdAttributeNotTheirNames)
{
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(SaleRequest(
        "<data><vat><a id=\"1\">5</a><b id=\"1\">10</b><c>99</c></vat>"
        "<prices><p vatLevel=\"4\">12.5</p><q vatLevel=\"7\">3</q></prices></data>")));
    const TPOSASale& sale = Sale(request);
    EXPECT_EQ(sale.Vats->Level1.Rate, Currency::fromInt(10));
    EXPECT_EQ(sale.Vats->Level0.Rate, Currency());
    EXPECT_EQ(sale.Prices->Price4.Price, Currency::fromRaw(125000));
    EXPECT_EQ(sale.Prices->Price0.Price, Currency());  // an unknown level takes no level's place
}

// The item text may hold one item, several or none. The expected text is the message Validate has
// to leave behind, empty for a valid sale. The name becomes part of the test name, so googletest
// needs it to be unique and made of letters, digits or underscores.
struct ValidationCase {
    const char* name;
    std::string item;
    bool valid;
    std::string text;
};

// The fixture has no state and exists to carry the parameter.
class SaleValidation : public testing::TestWithParam<ValidationCase> {};

// Loading succeeds for all the cases, because an amount out of range is still a readable number.
// Refusing it is the task of Validate, which has to be called as a separate step.
TEST_P(SaleValidation, ChecksPriceAndDiscountOfEachItem)
{
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(SaleRequest("<data><items>" + GetParam().item + "</items></data>")));
    // The old content shows that Validate also sets the text on success; a caller may pass a used
    // string and will not see a message from an earlier check.
    std::string text = "stale";
    EXPECT_EQ(request.Data->Validate(text), GetParam().valid);
    EXPECT_EQ(text, GetParam().text);
}

const std::string kPriceText = "Hodnota ceny položky prodeje mimo povolený rozsah.";
const std::string kDiscountText = "Hodnota slevy položky prodeje mimo povolený rozsah.";

// A price must not be negative, for sales and refunds alike. A positive item's discount must lie
// between 0 and the price: 10 on 10 passes, 10.01 does not. A price of 0 lifts the upper limit, so
// 5 passes, but -0.01 still fails. Refund discounts are not checked. Items are checked in order
// and the first bad one supplies the message, so a discount of 11 on 10 is reported before the
// next item's price of -1.
INSTANTIATE_TEST_SUITE_P(
    Amounts, SaleValidation,
    testing::Values(
        ValidationCase{"ZeroPriceAnyDiscount", "<item><price>0</price><discount><price>5</price></discount></item>", true, ""},
        ValidationCase{"FullDiscount", "<item><price>10</price><discount><price>10</price></discount></item>", true, ""},
        ValidationCase{"DiscountAbovePrice", "<item><price>10</price><discount><price>10.01</price></discount></item>",
                       false, kDiscountText},
        ValidationCase{"NegativeDiscount", "<item><price>0</price><discount><price>-0.01</price></discount></item>", false,
                       kDiscountText},
        ValidationCase{"NegativePricePositive", "<item><price>-1</price></item>", false, kPriceText},
        ValidationCase{"NegativePriceRefund", "<item type=\"refund\"><price>-1</price></item>", false, kPriceText},
        ValidationCase{"RefundDiscountIgnored",
                       "<item type=\"refund\"><price>1</price><discount><price>9</price></discount></item>", true, ""},
        ValidationCase{"FirstBadItemDecides",
                       "<item><id>1</id><price>10</price><discount><price>11</price></discount></item>"
                       "<item><id>2</id><price>-1</price></item>",
                       false, kDiscountText},
        ValidationCase{"NoItems", "", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Pins the layout of the data element for a refund that holds one positive item. Most fields are
// left untouched on purpose, since their defaults are part of the written form as well.
TEST(SaleWriter, GoldenDataElement)
{
    TPOSARequest request;
    request.SetId("{R}");
    request.SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
    auto sale = std::make_unique<TPOSASaleRefund>();
    sale->SetDocumentId("");
    sale->SetTitle("Vrátenie");
    sale->Vats->Level0.SetRate(Currency::fromInt(20));
    sale->Prices->Price2.SetPrice(Currency::fromRaw(125000));
    auto item = std::make_unique<TPOSASaleItemSale>();
    item->SetId("1");
    item->Price->SetPrice(Currency::fromRaw(125000));
    item->Price->SetVatRate(Currency::fromInt(20));
    item->SetQuantity(Currency::fromRaw(15000));
    // This value uses all four decimals of the currency and comes out as 1.2345, while 125000
    // comes out as 12.5: trailing zeros are dropped and no digit is rounded away.
    item->Discount->SetPrice(Currency::fromRaw(12345));
    item->Discount->SetDescription("Zľava");
    item->Notes.push_back("a");
    sale->Items->Add(std::move(item));
    sale->Notes.push_back("Ďakujeme");
    request.SetData(std::move(sale));
    std::string text;
    request.SaveToString(text);
    // The search leaves out the closing bracket because the element carries a documentId
    // attribute.
    const size_t data = text.find("<data");
    ASSERT_NE(data, std::string::npos);
    // Untouched amounts are written as 0, empty strings as short elements and an unset date as
    // zeros. All five VAT levels and all five price levels appear even though one of each was set.
    // There is no payments element, as no payment was added.
    EXPECT_EQ(text.substr(data),
              Cp1250("<data documentId=\"\"><paragon><number/><issueDate>0000-00-00T00:00:00.000</issueDate></paragon>"
                     "<authorInfo><name/><id/><vatId/><taxId/></authorInfo>"
                     "<partnerInfo><name/><id/><vatId/><taxId/><registrationId type=\"none\"/>"
                     "<receiptRequest type=\"bill\"/></partnerInfo>"
                     "<title>Vrátenie</title>"
                     "<vat><level id=\"0\">20</level><level id=\"1\">0</level><level id=\"2\">0</level>"
                     "<level id=\"3\">0</level><level id=\"4\">0</level></vat>"
                     "<currencySymbol/>"
                     "<items><item type=\"positive\"><id>1</id><referenceReceiptId/>"
                     "<price vatRate=\"20\" nullVatRateReason=\"\">12.5</price><unitPrice>0</unitPrice><unitName/>"
                     "<quantity>1.5</quantity><article/><description/><shortDescription/><catalog/><PLU/><EAN/>"
                     "<discount><description>Zľava</description><price>1.2345</price></discount>"
                     "<notes><note>a</note></notes></item></items>"
                     "<prices><price vatLevel=\"0\">0</price><price vatLevel=\"1\">0</price>"
                     "<price vatLevel=\"2\">12.5</price><price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price>"
                     "</prices><notes><note>Ďakujeme</note></notes></data></request></lumo>\r\n"));
    // The type is checked apart because the comparison above starts at data and skips the
    // envelope. It follows from the TPOSASaleRefund payload.
    EXPECT_NE(text.find("type=\"saleRefund\""), std::string::npos);
}

// Reads a stored request, writes it and reads the result again, then compares the two objects and
// not the texts. Layout differences between the fixture and the writer therefore do not matter
// here.
TEST(SaleWriter, WrittenSaleReadsBackWithTheSameFields)
{
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(posatest::ReadFixture("sale-2.1.xml")));
    std::string text;
    request.SaveToString(text);
    TPOSARequest back;
    ASSERT_TRUE(back.LoadFromString(text));
    const TPOSASale& a = Sale(request);
    const TPOSASale& b = Sale(back);
    // The counts have to agree before the loop, since the index is used on both lists and reading
    // past the end raises.
    ASSERT_EQ(a.Items->Count(), b.Items->Count());
    for (int i = 0; i < a.Items->Count(); ++i) {
        EXPECT_EQ(a.Items->Items(i)->Id, b.Items->Items(i)->Id);
        EXPECT_EQ(a.Items->Items(i)->Description, b.Items->Items(i)->Description);
        EXPECT_EQ(a.Items->Items(i)->Price->Price, b.Items->Items(i)->Price->Price);
        EXPECT_EQ(a.Items->Items(i)->Notes, b.Items->Items(i)->Notes);
    }
    // Here and for the receipt request and payments the expected value is fixed. A field lost in
    // the first reading would be equally absent on both sides, and a comparison of a with b would
    // not notice.
    EXPECT_EQ(dynamic_cast<const TPOSASaleItemSale*>(b.Items->Items(2))->Discount->Price, Currency::fromRaw(15000));
    EXPECT_EQ(a.Paragon->IssueDate, b.Paragon->IssueDate);
    EXPECT_EQ(a.Paragon->IssueTime, b.Paragon->IssueTime);
    EXPECT_EQ(b.PartnerInfo->ReceiptRequestType, TPOSAReceiptRequestType::Email);
    EXPECT_EQ(b.Payments->Count(), 2);
    EXPECT_EQ(b.DocumentId, a.DocumentId);
}

// Collects the reader's tolerant rules. Of two number elements the first counts, unlike VAT
// levels, where the last does. A name of 300 characters is cut to 255. An unknown receipt type
// such as "sms" falls back to Bill, and a registration id without a type is kept with type None.
// Payment units are matched by exact letter case, so "Unit" is not counted.
TEST(SaleParts, CompanyPaymentAndParagonEdgeCases)
{
    std::string longName(300, 'n');
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(SaleRequest(
        "<data billId=\"B\"><paragon><number>1</number><number>2</number><issueDate>2024-01-02T03:04:05.678+01:00</issueDate>"
        "</paragon><partnerInfo><name>" + longName +
        "</name><registrationId>R</registrationId><receiptRequest type=\"sms\">x</receiptRequest></partnerInfo>"
        "<payments><unit>5</unit><Unit name=\"U\">1</Unit></payments></data>")));
    const TPOSASale& sale = Sale(request);
    EXPECT_EQ(sale.BillId, "B");
    EXPECT_EQ(sale.Paragon->Number, "1");
    EXPECT_EQ(sale.Paragon->IssueDate, EncodeDayNumber(2, 1, 2024));
    // The clock time is taken as written, 03:04:05 or 11045 seconds. The fraction .678 is dropped
    // and the offset +01:00 does not shift the hour.
    EXPECT_EQ(sale.Paragon->IssueTime, 3 * 3600 + 4 * 60 + 5);
    EXPECT_EQ(sale.PartnerInfo->Name, longName.substr(0, 255));
    EXPECT_EQ(sale.PartnerInfo->RegistrationIdType, TPOSARegistrationIdType::None);
    EXPECT_EQ(sale.PartnerInfo->RegistrationId, "R");
    EXPECT_EQ(sale.PartnerInfo->ReceiptRequestType, TPOSAReceiptRequestType::Bill);
    ASSERT_EQ(sale.Payments->Count(), 1);
    EXPECT_EQ(sale.Payments->Items(0)->Name, "");
    EXPECT_EQ(sale.Payments->Items(0)->Amount, Currency::fromInt(5));
    // An index equal to the count is already outside the list and raises; it does not give a null
    // pointer.
    EXPECT_THROW(sale.Payments->Items(1), std::out_of_range);
}

// Each document is well formed but holds one value that cannot be read: an empty price, a level id
// "x", a date cut short, an empty VAT rate. An item id "x" is tolerated elsewhere, but a level id
// must be a number.
TEST(SaleParts, UnreadableValuesMakeThePayloadInvalid)
{
    for (const std::string data : {"<data><items><item><price/></item></items></data>",
                                   "<data><vat><level id=\"x\">1</level></vat></data>",
                                   "<data><paragon><issueDate>2024</issueDate></paragon></data>",
                                   "<data><items><item><price vatRate=\"\">1</price></item></items></data>"}) {
        TPOSARequest request;
        ASSERT_TRUE(request.LoadFromString(SaleRequest(data))) << data;
        // The load still succeeds and leaves a payload of the right kind behind, so the engine can
        // tell what was asked. The fault is kept in the request and in the payload.
        EXPECT_TRUE(request.HasInvalidData()) << data;
        ASSERT_TRUE(request.Data) << data;
        EXPECT_EQ(request.GetRequestType(), TPOSARequestType::Sale);
        std::string text;
        // A payload with unreadable values must fail its own validation too, with a text. A caller
        // that checks just Validate is then stopped as well.
        EXPECT_FALSE(request.Data->Validate(text));
        EXPECT_FALSE(text.empty());
    }
}

}  // namespace

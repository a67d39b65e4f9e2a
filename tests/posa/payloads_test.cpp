// The payloads of the other request kinds: what each reads, what it leaves
// alone, and the element order it writes.
#include <gtest/gtest.h>

#include "PosaTestUtil.h"
#include "posa/POSARequest.h"
#include "posa/payloads/POSABillCopy.h"
#include "posa/payloads/POSACashIn.h"
#include "posa/payloads/POSACashOut.h"
#include "posa/payloads/POSADisplayText.h"
#include "posa/payloads/POSAPaymentRefund.h"
#include "posa/payloads/POSARegisterLocation.h"
#include "posa/payloads/POSAReportI.h"
#include "posa/payloads/POSAReportX.h"

using posatest::Cp1250;

namespace {

// Wraps the given `data` text in a complete document of the given type. Test literals are UTF-8,
// so `data` goes through Cp1250 to match the declared encoding. The empty authorMessage matters to
// WrittenData: a request without an author message is written with no `data` element at all. Both
// checks are non-fatal, so the request is returned even when one of them fails.
std::unique_ptr<TPOSARequest> Load(const std::string& type, const std::string& data)
{
    auto request = std::make_unique<TPOSARequest>();
    EXPECT_TRUE(request->LoadFromString("<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><request id=\"1\" type=\"" +
                                        type + "\"><authorMessage/>" + Cp1250(data) + "</request></lumo>"));
    // A value that does not convert still lets LoadFromString return true, so conversion errors
    // have to be checked separately here.
    EXPECT_FALSE(request->HasInvalidData()) << request->InvalidDataText();
    return request;
}

// The `data` element as written, from its start to the end of the document.
std::string WrittenData(const TPOSARequest& request)
{
    std::string text;
    request.SaveToString(text);
    // The cut is made on the windows-1250 bytes and only the piece is converted, so callers can
    // compare with plain UTF-8 literals. A document without a payload element gives an empty
    // string instead of an out-of-range substr.
    const size_t start = text.find("<data");
    const size_t end = text.find("</request>");
    return start == std::string::npos ? std::string() : platform::Cp1250ToUtf8(text.substr(start, end - start));
}

TEST(PaymentPayload, ReadsFieldsAndWritesThemInOrder)
{
    // The input leaves out most elements and mixes in near misses: a comment, a capitalised `Unit`
    // and a registration type in a spelling that is not recognised.
    auto request = Load("paymentRefund",
                        "<data documentId=\"D\"><price>12.5</price><description>Úhrada</description>"
                        "<payments><unit name=\"H\">12.5</unit><!-- x --><Unit>1</Unit></payments>"
                        "<partnerInfo><registrationId type=\"VatId\">SK1</registrationId></partnerInfo></data>");
    const auto& payment = dynamic_cast<const TPOSAPaymentRefund&>(*request->Data);
    // Raw currency values count ten-thousandths: 12.5 * 10000 = 125000.
    EXPECT_EQ(payment.Price, Currency::fromRaw(125000));
    EXPECT_EQ(payment.BillId, "");
    // Element names are matched by case, so `Unit` is skipped, and the comment between the units
    // is not counted either.
    EXPECT_EQ(payment.Payments->Count(), 1);
    // An unknown type name falls back to None without making the data invalid. The text SK1
    // survives, as the written form below shows.
    EXPECT_EQ(payment.PartnerInfo->RegistrationIdType, TPOSARegistrationIdType::None);
    // Parts missing from the input are written as empty elements, an unset issue date as zeros and
    // an unset receipt request as `bill`. The refund form has referenceReceiptId and no billId
    // attribute; the plain payment in the next test has it the other way round.
    EXPECT_EQ(WrittenData(*request),
              "<data documentId=\"D\"><number/><paragon><number/><issueDate>0000-00-00T00:00:00.000</issueDate></paragon>"
              "<referenceReceiptId/><authorInfo><name/><id/><vatId/><taxId/></authorInfo>"
              "<partnerInfo><name/><id/><vatId/><taxId/><registrationId type=\"none\">SK1</registrationId>"
              "<receiptRequest type=\"bill\"/></partnerInfo><description>Úhrada</description><currencySymbol/>"
              "<price>12.5</price><payments><unit name=\"H\">12.5</unit></payments></data>");
}

// An empty `payments` is dropped on writing, unlike in the cash payloads, where the element stays.
// The absent price is taken as 0, whereas a price element with unreadable text would make the data
// invalid.
TEST(PaymentPayload, WithoutPaymentsNoPaymentsElementAndMissingPriceIsZero)
{
    auto request = Load("payment", "<data billId=\"B\"><payments/></data>");
    EXPECT_EQ(WrittenData(*request),
              "<data documentId=\"\" billId=\"B\"><number/><paragon><number/><issueDate>0000-00-00T00:00:00.000"
              "</issueDate></paragon><authorInfo><name/><id/><vatId/><taxId/></authorInfo>"
              "<partnerInfo><name/><id/><vatId/><taxId/><registrationId type=\"none\"/><receiptRequest type=\"bill\"/>"
              "</partnerInfo><description/><currencySymbol/><price>0</price></data>");
}

TEST(CashPayload, InAndOutShareTheirFormAndAlwaysWritePayments)
{
    // Both kinds run through the same expectations, so a change to the written form of one has to
    // be made to the other as well.
    for (const std::string type : {"cashIn", "cashOut"}) {
        auto request = Load(type, "<data><currencySymbol>EUR</currencySymbol><payments><unit>100</unit>"
                                   "<Unit name=\"U\">5</Unit></payments></data>");
        EXPECT_EQ(request->GetRequestType(), StrToPOSARequestType(type));
        // A unit without a name is kept and gets an empty `name` attribute. The capitalised `Unit`
        // is dropped, so 5 does not appear in the output.
        EXPECT_EQ(WrittenData(*request),
                  "<data documentId=\"\"><currencySymbol>EUR</currencySymbol><payments><unit name=\"\">100</unit>"
                  "</payments></data>");
        // With nothing to list, `payments` is still written as an empty element.
        auto empty = Load(type, "<data/>");
        EXPECT_EQ(WrittenData(*empty), "<data documentId=\"\"><currencySymbol/><payments/></data>");
    }
}

TEST(ReportPayloads, XAndZIgnoreTheirContent)
{
    // The unknown child is neither reported as invalid data, which Load checks, nor carried over
    // to the output.
    auto request = Load("reportX", "<data><anything>1</anything></data>");
    EXPECT_EQ(request->GetRequestType(), TPOSARequestType::ReportX);
    EXPECT_EQ(WrittenData(*request), "<data/>");
}

// One report request with the fields it should give and the element it should be written back as.
// `name` becomes part of the test name, so it must be unique within the suite and made of letters,
// digits and underscores.
struct ReportICase {
    const char* name;
    std::string data;
    TPOSAReportIType report;
    TPOSAReportIFilterType filter;
    std::string from, to;
    std::string written;
};

class ReportIPayload : public testing::TestWithParam<ReportICase> {};

TEST_P(ReportIPayload, ReadsBoundsAfterTheFilterType)
{
    auto request = Load("reportI", GetParam().data);
    // The cast to a reference throws std::bad_cast if the request type produced another payload
    // class, which fails the test before a wrong object is read.
    const auto& report = dynamic_cast<const TPOSAReportI&>(*request->Data);
    EXPECT_EQ(report.ReportType, GetParam().report);
    EXPECT_EQ(report.FilterType, GetParam().filter);
    EXPECT_EQ(report.From, GetParam().from);
    EXPECT_EQ(report.To, GetParam().to);
    EXPECT_EQ(WrittenData(*request), GetParam().written);
}

// The second case has no `report`, which gives Summary, and its lower bound is no calendar day:
// 31.02.2023 is stored and written back unchanged, because date bounds are not converted. In the
// third case `Detail` does not match by case and falls back to Summary. Its filter has no type, so
// the filter becomes Date and the bounds 1 and 2 are discarded, leaving empty `from` and `to`.
INSTANTIATE_TEST_SUITE_P(
    Bounds, ReportIPayload,
    testing::Values(
        ReportICase{"NumberDetail",
                    "<data><report type=\"detail\"/><filter type=\"number\"><from>10</from><to>20</to></filter></data>",
                    TPOSAReportIType::Detail, TPOSAReportIFilterType::Number, "10", "20",
                    "<data><report type=\"detail\"/><filter type=\"number\"><from>10</from><to>20</to></filter></data>"},
        ReportICase{"DateKeptAsText",
                    "<data><filter type=\"date\"><from>31.02.2023</from><to>2023-12-31</to></filter></data>",
                    TPOSAReportIType::Summary, TPOSAReportIFilterType::Date, "31.02.2023", "2023-12-31",
                    "<data><report type=\"summary\"/><filter type=\"date\"><from>31.02.2023</from><to>2023-12-31</to>"
                    "</filter></data>"},
        ReportICase{"FilterWithoutType", "<data><report type=\"Detail\"/><filter><from>1</from><to>2</to></filter></data>",
                    TPOSAReportIType::Summary, TPOSAReportIFilterType::Date, "", "",
                    "<data><report type=\"summary\"/><filter type=\"date\"><from/><to/></filter></data>"}),
    [](const auto& info) { return std::string(info.param.name); });

// `lines` is the inner XML of the `lines` element, so a case can mix in other elements and loose
// text. `expected` holds the texts in their final order, without ids.
struct DisplayCase {
    const char* name;
    std::string lines;
    std::vector<std::string> expected;
};

class DisplayTextPayload : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextPayload, OrdersLinesByIdThenTextAndDropsDuplicates)
{
    auto request = Load("displayText", "<data><lines>" + GetParam().lines + "</lines></data>");
    EXPECT_EQ(dynamic_cast<const TPOSADisplayText&>(*request->Data).Lines, GetParam().expected);
}

// Ids sort as numbers: 9, 12, 100 in LargeIds, where sorting as text would put 100 first. Equal
// ids are ordered by text, so Alfa comes before zeta although it stands second. When id and text
// are equal apart from case, the line read first stays: Ahoj, not AHOJ. A line without an id,
// another element and loose text are skipped without an error.
INSTANTIATE_TEST_SUITE_P(
    Lines, DisplayTextPayload,
    testing::Values(
        DisplayCase{"ById", "<line id=\"2\">b</line><line id=\"1\">a</line>", {"a", "b"}},
        DisplayCase{"SameIdSameTextIgnoringCase", "<line id=\"1\">Ahoj</line><line id=\"1\">AHOJ</line>", {"Ahoj"}},
        DisplayCase{"SameIdByText", "<line id=\"1\">zeta</line><line id=\"1\">Alfa</line>", {"Alfa", "zeta"}},
        DisplayCase{"NotCounted", "<line>no id</line><other id=\"1\">x</other>text<line id=\"3\">c</line>", {"c"}},
        // Ids of 100 and more keep their place and their whole text.
        DisplayCase{"LargeIds", "<line id=\"100\">sto</line><line id=\"9\">devat</line><line id=\"12\">dvanast</line>",
                    {"devat", "dvanast", "sto"}},
        DisplayCase{"NegativeIdFirst", "<line id=\"1\">a</line><line id=\"-1\">minus</line>", {"minus", "a"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplayTextPayloadWriter, NumbersLinesFromOneAndCutsThemTo255)
{
    TPOSARequest request;
    // Needed for the payload to be written; without an author message the output would have no
    // `data` element to compare.
    request.SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
    auto display = std::make_unique<TPOSADisplayText>();
    display->Lines = {"prvý", std::string(300, 'x'), "tretí"};
    // The request takes ownership here, so `display` is null from this point on.
    request.SetData(std::move(display));
    // The payload holds no ids, just texts in order, so the writer numbers them by position. The
    // 300 letters of the second line are cut to 255 and its neighbours are untouched.
    EXPECT_EQ(WrittenData(request), "<data><lines><line id=\"1\">prvý</line><line id=\"2\">" + std::string(255, 'x') +
                                        "</line><line id=\"3\">tretí</line></lines></data>");
    // The cut is made in the written text, so reading it back gives the short line, while the
    // accented letters return as UTF-8.
    std::string text;
    request.SaveToString(text);
    TPOSARequest back;
    ASSERT_TRUE(back.LoadFromString(text));
    EXPECT_EQ(dynamic_cast<const TPOSADisplayText&>(*back.Data).Lines,
              (std::vector<std::string>{"prvý", std::string(255, 'x'), "tretí"}));
}

TEST(BillCopyPayload, TypeNamesAreCaseSensitiveAndMissingMeansSale)
{
    // `Cash` does not match by case, so it is treated like a missing type and gives Sale, with no
    // conversion error.
    auto cash = Load("billCopy", "<data><billType>Cash</billType><billId>7</billId></data>");
    const auto& copy = dynamic_cast<const TPOSABillCopy&>(*cash->Data);
    EXPECT_EQ(copy.BillType, TPOSABillType::Sale);
    // The elements come out in the writer's own order: billType stands first in the input and last
    // here, and the absent reportZId is written empty.
    EXPECT_EQ(WrittenData(*cash), "<data><reportZId/><billId>7</billId><billType>sale</billType></data>");
    auto payment = Load("billCopy", "<data><billType>payment</billType></data>");
    EXPECT_EQ(dynamic_cast<const TPOSABillCopy&>(*payment->Data).BillType, TPOSABillType::Payment);
}

// `data` is the whole payload element, because the cases differ in which child carries the type.
struct LocationCase {
    const char* name;
    std::string data;
    TPOSARegisterType type;
};

class RegisterLocationType : public testing::TestWithParam<LocationCase> {};

TEST_P(RegisterLocationType, ComesFromTheAddressNameElseFromTheRegister)
{
    auto request = Load("registerLocation", GetParam().data);
    EXPECT_EQ(dynamic_cast<const TPOSARegisterLocation&>(*request->Data).RegisterType, GetParam().type);
}

// AddressNameWins holds both sources with different values: `mobile` on the register and `static`
// on the address name give Static. CapitalisedName and Nowhere end at Static as well, but as the
// default, since no type is recognised there.
INSTANTIATE_TEST_SUITE_P(
    Sources, RegisterLocationType,
    testing::Values(
        LocationCase{"OnAddressName", "<data><address><name type=\"mobile\"/></address></data>", TPOSARegisterType::Mobile},
        LocationCase{"OnRegister", "<data><register type=\"mobile\">R</register></data>", TPOSARegisterType::Mobile},
        LocationCase{"AddressNameWins",
                     "<data><register type=\"mobile\">R</register><address><name type=\"static\"/></address></data>",
                     TPOSARegisterType::Static},
        LocationCase{"CapitalisedName", "<data><address><name type=\"Mobile\"/></address></data>",
                     TPOSARegisterType::Static},
        LocationCase{"Nowhere", "<data><register>R</register></data>", TPOSARegisterType::Static}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RegisterLocationPayload, PartsAreReadWhereTheyStandAndWrittenWhole)
{
    // `misc` stands twice, once inside `address` and once directly under `data`. The payload takes
    // the outer one, so a search through all descendants would pick the wrong text.
    auto request = Load("registerLocation",
                        "<data documentId=\"D\"><address><gps><latitude>48.1</latitude><longitude>17.1</longitude></gps>"
                        "<misc>inside</misc></address><misc>outside</misc></data>");
    const auto& location = dynamic_cast<const TPOSARegisterLocation&>(*request->Data);
    // The input has no `street`, yet the Street object exists with empty fields, so it can be read
    // without a null check.
    EXPECT_EQ(location.Address->Street->Name, "");
    EXPECT_EQ(location.Address->Gps->Latitude, "48.1");
    EXPECT_EQ(location.Misc, "outside");
    std::string valid;
    EXPECT_TRUE(location.Validate(valid));

    TPOSARequest written;
    written.SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
    auto mobile = std::make_unique<TPOSARegisterLocation>();
    // Just the type is set; the rest of the output shows what an untouched location is written as.
    mobile->SetRegisterType(TPOSARegisterType::Mobile);
    written.SetData(std::move(mobile));
    EXPECT_EQ(WrittenData(written),
              "<data documentId=\"\"><register type=\"mobile\"/><address><name/><street><name/><localNum/><globalNum/>"
              "</street><city/><postalCode/><gps><latitude/><longitude/></gps></address><misc/></data>");
    // Written by this writer, the type travels on `register` and reads back.
    std::string text;
    written.SaveToString(text);
    TPOSARequest back;
    ASSERT_TRUE(back.LoadFromString(text));
    EXPECT_EQ(dynamic_cast<const TPOSARegisterLocation&>(*back.Data).RegisterType, TPOSARegisterType::Mobile);
}

}  // namespace

// Numbers that do not fit their field, or are no numbers, make the request
// data invalid (answered -1013 with this text), never a wrapped value and
// never a failure on the device side.
struct BadNumberCase {
    const char* name;
    const char* type;
    const char* data;
    const char* field;  // named in the validation text
};

class BadNumbers : public ::testing::TestWithParam<BadNumberCase> {};

TEST_P(BadNumbers, AreInvalidDataNamingTheField)
{
    const BadNumberCase& c = GetParam();
    // Load cannot be used here, since it expects the request to have no invalid data.
    auto request = std::make_unique<TPOSARequest>();
    // The number does not stop the envelope from loading; the problem shows up when the payload is
    // validated.
    ASSERT_TRUE(request->LoadFromString("<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><request id=\"1\" type=\"" +
                                        std::string(c.type) + "\"><authorMessage/>" + c.data + "</request></lumo>"));
    ASSERT_TRUE(request->Data);
    std::string text;
    EXPECT_FALSE(request->Data->Validate(text));
    // The text is searched, not compared whole, so the wording around the field may change. One
    // case looks for the offending value instead of a field name.
    EXPECT_NE(text.find(c.field), std::string::npos) << text;
}

// The values sit just past a limit, where a narrowing conversion would give a plausible number:
// 4294967297 is 2^32 + 1 and would wrap to 1, 4294967296 would wrap to 0, and 2147483648 is one
// more than a 32-bit int holds. The long run of nines exceeds 64 bits too. An empty reportZId is
// refused, not read as 0.
INSTANTIATE_TEST_SUITE_P(
    Payloads, BadNumbers,
    ::testing::Values(
        BadNumberCase{"VatLevelIdBeyond32Bits", "sale",
                      "<data><vat><level id=\"4294967297\">20</level></vat><items/></data>", "level/@id"},
        BadNumberCase{"VatLevelIdBeyondInt", "sale", "<data><vat><level id=\"2147483648\">20</level></vat><items/></data>",
                      "2147483648"},
        BadNumberCase{"VatLevelIdOfManyDigits", "sale",
                      "<data><vat><level id=\"99999999999999999999999999\">20</level></vat><items/></data>", "level/@id"},
        BadNumberCase{"PriceLevelBeyond32Bits", "sale",
                      "<data><items/><prices><price vatLevel=\"4294967296\">1</price></prices></data>", "price/@vatLevel"},
        BadNumberCase{"ReportZIdNotANumber", "reportZCopy", "<data><reportZId>Z-15</reportZId></data>", "reportZId"},
        BadNumberCase{"ReportZIdBeyondInt", "reportZCopy", "<data><reportZId>4294967297</reportZId></data>", "reportZId"},
        BadNumberCase{"ReportZIdEmpty", "reportZCopy", "<data><reportZId/></data>", "reportZId"}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart to the reportZCopy cases above: an ordinary number passes both the conversion
// check in Load and the validation.
TEST(ReportZCopyPayload, NumberIsValid)
{
    auto request = Load("reportZCopy", "<data><reportZId>15</reportZId></data>");
    std::string text;
    EXPECT_TRUE(request->Data->Validate(text)) << text;
}

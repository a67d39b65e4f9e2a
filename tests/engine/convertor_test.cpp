// POSA requests into device-neutral operations, and results back into responses.
#include <gtest/gtest.h>

#include "engine/LumoConvertor.h"
#include "engine/EngineFixture.h"
#include "posa/POSAResponse.h"
#include "posa/payloads/POSABillCopy.h"
#include "posa/payloads/POSAGetInfo.h"
#include "posa/payloads/POSAReportZ.h"
#include "posa/payloads/POSARsCashIn.h"
#include "posa/payloads/POSARsGetInfo.h"
#include "posa/payloads/POSARsReportZ.h"
#include "posa/payloads/POSARsSale.h"

using namespace enginetest;

namespace {

// Gives each test its own configuration and convertor, with one caller and one fake instance. What
// the fake device reports or refuses is set through fake::script(), which lies outside the fixture
// object, so a test that changes it midway must set it back before checking a case that does not
// want the change.
class ConvertorTest : public ::testing::Test {
protected:
    // The family is registered before the configuration gets an instance of it, and the caller is
    // added before the convertor is built on that configuration.
    void SetUp() override
    {
        fake::Register();
        cfg_ = std::make_unique<TLumoCfg>(TVersionCtrl("3.0.0.0"), "/in/", "/out/", "/tmp/", "/arch/");
        AddCaller(*cfg_);
        convertor_ = std::make_unique<TLumoConvertor>(*cfg_);
    }
    // Runs before the fixture's members are destroyed, so cfg_ still holds the fake instance while
    // the family is unregistered.
    void TearDown() override { fake::Unregister(); }

    // The cast is unchecked and relies on AddCaller having put a fake::Instance first in the list.
    fake::Instance& instance() { return static_cast<fake::Instance&>(*cfg_->hwInstances().Items(0)); }
    TLumoCaller& caller() { return *cfg_->callers().Items(0); }

    // Wraps the payload in a request, runs ToPOSO and hands the operation over as the expected
    // type. Null means either a refusal or an operation of another type, so a refusal is pinned
    // down by the text in errorOut. The request dies on return, so the operation must stand
    // without it.
    template <class Operation>
    std::unique_ptr<Operation> Convert(std::unique_ptr<TPOSARequestData> data, std::string* errorOut = nullptr)
    {
        const auto request = NewRequest(std::move(data));
        std::string error;
        std::unique_ptr<TPOSORequest> operation = convertor_->ToPOSO(*request, error);
        if (errorOut)
            *errorOut = error;
        if (operation) {
            EXPECT_EQ(operation->id, "{REQUEST-ID}");
        }
        // A null operation casts to null as well. Ownership is released only after a successful
        // cast; on a mismatch operation still owns the object and deletes it.
        auto* typed = dynamic_cast<Operation*>(operation.get());
        if (typed)
            operation.release();
        return std::unique_ptr<Operation>(typed);
    }

    // Declared before convertor_ and so destroyed after it. The convertor works on this live
    // object: tests change the caller or the instance after SetUp and expect the next conversion
    // to follow.
    std::unique_ptr<TLumoCfg> cfg_;
    std::unique_ptr<TLumoConvertor> convertor_;
};

}  // namespace

// A price of 0 with a discount of 2 must not yield an empty sale line beside the discount: one
// Discount line comes out, priced 2 with quantity 1. The notes go to it, since the item has no
// other line to carry them.
TEST_F(ConvertorTest, DiscountOnlyItemCarriesTheNotes)
{
    auto sale = std::make_unique<TPOSASale>();
    auto* item = AddItem(*sale, TPOSASaleItemType::Positive, C(0));
    item->Discount->SetPrice(C(2));
    item->Notes = {"note"};
    const auto operation = Convert<TPOSOSale>(std::move(sale));
    ASSERT_NE(operation, nullptr);
    ASSERT_EQ(operation->items.Count(), 1);
    const TPOSOSaleItem& line = *operation->items.Items(0);
    EXPECT_EQ(line.kind, TPOSOItemKind::Discount);
    EXPECT_EQ(line.price, C(2));
    EXPECT_EQ(line.quantity, C(1));
    EXPECT_EQ(line.notes, std::vector<std::string>{"note"});
    // AddItem set R-1, yet the discount in a plain sale drops it. The discount of a refunded item
    // keeps it.
    EXPECT_TRUE(line.referenceReceiptId.empty());
}

// Each row is converted from a price of -3 and must give a single line. A refund document swaps
// sale and refund: a Positive item becomes Refund, a Refund item becomes Sale. Corrections keep
// their kind, and the document decides their sign instead.
TEST_F(ConvertorTest, LineKindsAndSignsBySaleOrRefund)
{
    struct Case {
        TPOSASaleItemType type;
        bool refund;
        TPOSOItemKind kind;
        // True when the line must be priced -3; otherwise 3 is expected.
        bool negated;
        // True when R-1 must survive. In this table that holds for the Refund and Correction
        // kinds.
        bool reference;
    };
    using T = TPOSASaleItemType;
    using K = TPOSOItemKind;
    // The two corrections mirror each other: EliminationCorrection is -3 in a sale and 3 in a
    // refund, ReplacementCorrection is 3 in a sale and -3 in a refund.
    const Case cases[] = {
        {T::Positive, false, K::Sale, false, false},
        {T::Positive, true, K::Refund, false, true},
        {T::Refund, false, K::Refund, false, true},
        {T::Refund, true, K::Sale, false, false},
        {T::EmptyPackagesRefund, false, K::EmptyPackagesRefund, false, false},
        {T::EmptyPackagesRefund, true, K::Sale, false, false},
        {T::EliminationCorrection, false, K::Correction, true, true},
        {T::EliminationCorrection, true, K::Correction, false, true},
        {T::ReplacementCorrection, false, K::Correction, false, true},
        {T::ReplacementCorrection, true, K::Correction, true, true},
        {T::AdvanceDeduction, false, K::AdvanceDeduction, false, false},
        {T::AdvanceDeduction, true, K::Sale, false, false},
    };
    for (const Case& c : cases) {
        // Both branches convert to unique_ptr<TPOSASale>, so the convertor can learn that it has a
        // refund only from the object, not from the pointer's type.
        auto sale = c.refund ? std::make_unique<TPOSASaleRefund>() : std::make_unique<TPOSASale>();
        // The negative input shows that the sign is worked out from item type and document:
        // passing it through would fail the rows that expect 3.
        AddItem<TPOSASaleItem>(*sale, c.type, C(-3));
        const auto operation = Convert<TPOSOSale>(std::move(sale));
        ASSERT_NE(operation, nullptr);
        ASSERT_EQ(operation->items.Count(), 1);
        const TPOSOSaleItem& line = *operation->items.Items(0);
        // One set of checks serves all rows, so the label names the type number and the document
        // kind in a failure.
        const std::string label = std::to_string(int(c.type)) + (c.refund ? " refund" : " sale");
        EXPECT_EQ(line.kind, c.kind) << label;
        EXPECT_EQ(line.price, c.negated ? C(-3) : C(3)) << label;
        EXPECT_EQ(line.unitPrice, c.negated ? C(-3) : C(3)) << label;
        EXPECT_EQ(line.referenceReceiptId, c.reference ? "R-1" : "") << label;
    }
}

// A discount runs against its item. Once the item of 10 is turned into a Refund line, its discount
// of 1.5 becomes a Sale line with a positive price, not a Discount line. It comes after the item
// and shares its reference and VAT level.
TEST_F(ConvertorTest, RefundedPositiveItemAndItsDiscount)
{
    auto sale = std::make_unique<TPOSASaleRefund>();
    auto* item = AddItem(*sale, TPOSASaleItemType::Positive, C(10));
    item->Discount->SetPrice(C(1, 5000));
    const auto operation = Convert<TPOSOSale>(std::move(sale));
    ASSERT_NE(operation, nullptr);
    ASSERT_EQ(operation->items.Count(), 2);
    EXPECT_EQ(operation->items.Items(0)->kind, TPOSOItemKind::Refund);
    const TPOSOSaleItem& discount = *operation->items.Items(1);
    EXPECT_EQ(discount.kind, TPOSOItemKind::Sale);
    EXPECT_EQ(discount.price, C(1, 5000));
    EXPECT_EQ(discount.referenceReceiptId, "R-1");
    // The default rate of 20 resolves to level 1 on the fake, for the item and its discount alike.
    EXPECT_EQ(operation->items.Items(0)->vatLevel, 1);
    EXPECT_EQ(discount.vatLevel, 1);
}

// Payments that resolve to the same payment id are summed into one entry: 10 + 5 of HOTOVOST gives
// 15 under id 1, and Karta stays apart with 1 under id 2. In a refund the merged sum turns
// negative, -15.
TEST_F(ConvertorTest, PaymentsOfOneTenderAreMerged)
{
    // Generic, because it takes and returns the unique_ptr of a sale or of a refund with its own
    // type.
    auto build = [](auto sale) {
        AddItem(*sale, TPOSASaleItemType::Positive, C(15));
        AddPayment(*sale->Payments, "HOTOVOST", C(10));
        AddPayment(*sale->Payments, "HOTOVOST", C(5));
        AddPayment(*sale->Payments, "Karta", C(1));
        return sale;
    };
    auto sale = Convert<TPOSOSale>(build(std::make_unique<TPOSASale>()));
    ASSERT_EQ(sale->payments.Count(), 2);
    EXPECT_EQ(sale->payments.FindByPaymentId(1)->amount, C(15));
    EXPECT_EQ(sale->payments.FindByPaymentId(2)->amount, C(1));
    auto refund = Convert<TPOSOSale>(build(std::make_unique<TPOSASaleRefund>()));
    EXPECT_EQ(refund->payments.FindByPaymentId(1)->amount, C(-15));

    auto cash = std::make_unique<TPOSACashOut>();
    AddPayment(*cash->Payments, "HOTOVOST", C(10));
    AddPayment(*cash->Payments, "HOTOVOST", C(-5));
    cash->SetCurrencySymbol("EUR");
    cash->SetDocumentId("D");
    const auto out = Convert<TPOSOCashOut>(std::move(cash));
    ASSERT_NE(out, nullptr);
    // Cash-out adds magnitudes: 10 and -5 give 15, where a signed sum would give 5.
    EXPECT_EQ(out->payments.FindByPaymentId(1)->amount, C(15));
    // EUR resolves to the same payment id as HOTOVOST.
    EXPECT_EQ(out->currencyPaymentId, 1);
    EXPECT_EQ(out->documentId, "D");
}

// A symbol with a letter outside ASCII has different bytes in CP1250 and in UTF-8. The lookup must
// reach tender 3 whichever code page the instance is set to.
TEST_F(ConvertorTest, ACurrencyWithLettersFindsItsTender)
{
    fake::script().tenders["Kč"] = 3;
    for (const TLumoCodePage page : {LumoCodePage::CP1250, LumoCodePage::UTF8}) {
        // Adds the page number to failures inside the loop, which would otherwise look the same
        // for both pages.
        SCOPED_TRACE(static_cast<int>(page));
        instance().SetCodePage(page);
        auto sale = std::make_unique<TPOSASale>();
        AddItem(*sale, TPOSASaleItemType::Positive, C(1));
        sale->SetCurrencySymbol("Kč");
        const auto saleOperation = Convert<TPOSOSale>(std::move(sale));
        ASSERT_NE(saleOperation, nullptr);
        EXPECT_EQ(saleOperation->currencyPaymentId, 3);
    }
    fake::script().tenders.erase("Kč");
}

// Follows the document's fields into the operation. The title and the formatted lines arrive in
// the instance's code page, CP1250, while the notes stay in UTF-8 as given.
TEST_F(ConvertorTest, SaleDocumentFields)
{
    auto sale = std::make_unique<TPOSASale>();
    AddItem(*sale, TPOSASaleItemType::Positive, C(12, 5000));
    sale->SetTitle("Účet");
    sale->SetDocumentId("DOC");
    sale->SetCurrencySymbol("EUR");
    // The total adds the price slots: 12.5 in slot 0 and -2 in slot 3 give 10.5.
    sale->Prices->Price(0).SetPrice(C(12, 5000));
    sale->Prices->Price(3).SetPrice(C(-2));
    sale->PartnerInfo->SetRegistrationId("SK1");
    sale->PartnerInfo->SetRegistrationIdType(TPOSARegistrationIdType::VatId);
    sale->Notes = {"Ďakujeme"};
    // The template is filled in and cut at each CRLF marker; two markers in a row leave an empty
    // line, so three header lines come out.
    caller().transformation().SetHeader("#AMAName#<CRLF><CRLF>#title#");
    // The trailing space belongs to the template and must survive into mainLine. The numbers are
    // written with two decimals, 1 as 1.00 and 12.5 as 12.50.
    caller().transformation().item.SetMainLine("#itQuant@L# #itUnName@L# x #itUnPric@L# EUR ");
    const auto operation = Convert<TPOSOSale>(std::move(sale));
    ASSERT_NE(operation, nullptr);
    // The literal is split because the e after it is a hex digit and would be read as part of the
    // \xE8 escape. The \xF2 before an a in the header is split for the same reason.
    EXPECT_EQ(operation->title, "\xDA\xE8" "et");
    EXPECT_EQ(operation->documentId, "DOC");
    EXPECT_EQ(operation->total, C(10, 5000));
    EXPECT_EQ(operation->currencyPaymentId, 1);
    EXPECT_EQ(operation->registrationId, "SK1");
    EXPECT_EQ(operation->registrationIdType, 2);
    EXPECT_EQ(operation->notes, std::vector<std::string>{"Ďakujeme"});
    EXPECT_EQ(operation->description.headerLines,
              (std::vector<std::string>{"Poklad\xF2" "a 1", "", "\xDA\xE8" "et"}));
    EXPECT_EQ(operation->items.Items(0)->description.mainLine, "1.00 ks x 12.50 EUR ");
    EXPECT_EQ(operation->items.Items(0)->unitName, "ks");
}

// Three refusals, each giving null and a text: eKasa data for a device in preEKasa mode, a VAT
// rate the device does not have, and a command the device does not support while its VAT setup is
// invalid.
TEST_F(ConvertorTest, RefusalsWithTheirTexts)
{
    {
        fake::script().preEKasa = true;
        auto sale = std::make_unique<TPOSASale>();
        AddItem<TPOSASaleItem>(*sale, TPOSASaleItemType::AdvanceDeduction, C(1));
        std::string error;
        EXPECT_EQ(Convert<TPOSOSale>(std::move(sale), &error), nullptr);
        EXPECT_EQ(error, "Zařízení nepodporuje zpracování dat specifických pro systém eKasa.");
        fake::script().preEKasa = false;
    }
    {
        auto sale = std::make_unique<TPOSASale>();
        // The rate of 19 matches none of the fake's levels; the same kind of item converts with
        // the default 20.
        AddItem(*sale, TPOSASaleItemType::Positive, C(1), C(19));
        std::string error;
        EXPECT_EQ(Convert<TPOSOSale>(std::move(sale), &error), nullptr);
        EXPECT_EQ(error, "Nezhoda v sazbách DPH požadavku a zařízení.");
    }
    {
        fake::script().vatSetupValid = false;
        std::string error;
        // An empty payment is enough, as the refusal comes from the device's VAT setup and not
        // from the payload. The text is the general one about an unsupported command, not the one
        // about mismatched rates.
        EXPECT_EQ(Convert<TPOSOPayment>(std::make_unique<TPOSAPayment>(), &error), nullptr);
        EXPECT_EQ(error, "Zařízení příkaz nepodporuje.");
    }
}

// The refund's sign ends up in different places. The input price is -30.5, and the operation's own
// amount is 30.5; the item keeps -30.5 and is marked isRefund, and the payment, given as 30.5,
// becomes -30.5.
TEST_F(ConvertorTest, InvoicePaymentAndItsRefund)
{
    auto refund = std::make_unique<TPOSAPaymentRefund>();
    refund->SetPrice(C(-30, 5000));
    refund->SetDescription("Úhrada");
    refund->SetNumber("FV-1");
    refund->SetReferenceReceiptId("R-9");
    AddPayment(*refund->Payments, "HOTOVOST", C(30, 5000));
    const auto operation = Convert<TPOSOPayment>(std::move(refund));
    ASSERT_NE(operation, nullptr);
    EXPECT_EQ(operation->amount, C(30, 5000));
    EXPECT_EQ(operation->number, "FV-1");
    EXPECT_EQ(operation->referenceReceiptId, "R-9");
    ASSERT_EQ(operation->items.Count(), 1);
    EXPECT_TRUE(operation->items.Items(0)->isRefund);
    EXPECT_EQ(operation->items.Items(0)->amount, C(-30, 5000));
    // No split is needed after this escape, since h is not a hex digit.
    EXPECT_EQ(operation->items.Items(0)->description.mainLine, "\xDAhrada");
    EXPECT_EQ(operation->payments.Items(0)->amount, C(-30, 5000));
}

// Of 120 lines the first 99 are kept, numbers 0 to 98; the rest are dropped and the operation is
// still made. The display page is None, so Čaj loses its accent although the instance's other page
// is CP1250.
TEST_F(ConvertorTest, DisplayTextTakesNinetyNineLinesInTheDisplayPage)
{
    auto display = std::make_unique<TPOSADisplayText>();
    for (int i = 0; i < 120; ++i)
        display->Lines.push_back("Čaj " + std::to_string(i));
    const auto operation = Convert<TPOSODisplayText>(std::move(display));
    ASSERT_EQ(operation->lines.size(), 99u);
    EXPECT_EQ(operation->lines.front(), "Caj 0");
    EXPECT_EQ(operation->lines.back(), "Caj 98");
}

// The filter type picks the operation's class, so asking Convert for the other class would return
// null.
TEST_F(ConvertorTest, IntervalReportByDateOrNumber)
{
    auto byDate = std::make_unique<TPOSAReportI>();
    byDate->SetFilterType(TPOSAReportIFilterType::Date);
    byDate->SetReportType(TPOSAReportIType::Detail);
    byDate->SetFrom("01.03.2024");
    byDate->SetTo("31.02.2024");
    const auto dates = Convert<TPOSOReportIDate>(std::move(byDate));
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(dates->reportType, 1);
    EXPECT_EQ(dates->dateFrom, EncodeDayNumber(1, 3, 2024));
    // 31 February does not exist, so the end day becomes 0 while the operation is still made. A
    // bad date is thus no refusal.
    EXPECT_EQ(dates->dateTo, 0);

    auto byNumber = std::make_unique<TPOSAReportI>();
    byNumber->SetFilterType(TPOSAReportIFilterType::Number);
    byNumber->SetFrom("10");
    byNumber->SetTo("20");
    const auto numbers = Convert<TPOSOReportINumber>(std::move(byNumber));
    ASSERT_NE(numbers, nullptr);
    // No report type was set on this request, and the default comes out as 0; Detail gives 1.
    EXPECT_EQ(numbers->reportType, 0);
    EXPECT_EQ(numbers->numberFrom, 10);
    EXPECT_EQ(numbers->numberTo, 20);
}

// Coordinates come as a pair of texts: both empty means no GPS, two numbers are parsed, and one
// without the other refuses the whole request.
TEST_F(ConvertorTest, RegisterLocationCoordinates)
{
    auto location = [](const char* latitude, const char* longitude) {
        auto data = std::make_unique<TPOSARegisterLocation>();
        data->SetRegister("888");
        data->Address->SetCity("Košice");
        data->Address->Gps->SetLatitude(latitude);
        data->Address->Gps->SetLongitude(longitude);
        return data;
    };
    std::string error;
    EXPECT_EQ(Convert<TPOSORegisterLocation>(location("48.7", ""), &error), nullptr);
    EXPECT_EQ(error, "Nepodporovaný formát GPS souřadnic.");
    // A decimal comma is refused too, even beside a valid longitude.
    EXPECT_EQ(Convert<TPOSORegisterLocation>(location("48,7", "21.2"), &error), nullptr);

    const auto none = Convert<TPOSORegisterLocation>(location("", ""));
    ASSERT_NE(none, nullptr);
    EXPECT_FALSE(none->address.gps.present);
    // Only the city was given, so it takes the place of the street name.
    EXPECT_EQ(none->address.street.name, "Košice");

    // Blanks around a number are accepted.
    const auto given = Convert<TPOSORegisterLocation>(location(" 48.5 ", "21.25"));
    ASSERT_NE(given, nullptr);
    EXPECT_TRUE(given->address.gps.present);
    EXPECT_DOUBLE_EQ(static_cast<double>(given->address.gps.latitude), 48.5);
    EXPECT_DOUBLE_EQ(static_cast<double>(given->address.gps.longitude), 21.25);

    // Passes the character check but is no number: a conversion error.
    EXPECT_ANY_THROW(Convert<TPOSORegisterLocation>(location("1.2.3", "1")));

    // The empty coordinates accepted before no longer help: in preEKasa mode the operation itself
    // is refused.
    fake::script().preEKasa = true;
    EXPECT_EQ(Convert<TPOSORegisterLocation>(location("", ""), &error), nullptr);
    EXPECT_EQ(error, "Zařízení nepodporuje zpracování dat specifických pro systém eKasa.");
}

// Uses the convertor's own Convert, which goes on from the neutral operation to the device
// request. When the driver builds nothing, the device request stays empty and the driver's text
// reaches the caller unchanged. lastBuildKind shows that the driver was really asked, so this is
// not an earlier refusal.
TEST_F(ConvertorTest, ConvertLeavesDeviceRequestEmptyWithTheDriversReason)
{
    fake::script().buildNothing = true;
    fake::script().buildError = "Printer cannot do that";
    const auto request = NewRequest(std::make_unique<TPOSABillCopy>());
    fake::Request deviceRequest("/tmp/");
    std::string error;
    convertor_->Convert(*request, deviceRequest, error);
    EXPECT_TRUE(deviceRequest.IsEmpty());
    EXPECT_EQ(error, "Printer cannot do that");
    EXPECT_EQ(fake::script().lastBuildKind, TPOSOOperationType::BillCopy);
}

// --- the way back ---

namespace {

// FillResponse works on a response whose payload already has the type that answers the request, so
// that payload is created here from the request type. Tests then cast response->Data to it.
std::unique_ptr<TPOSAResponse> ResponseFor(const TPOSARequest& request)
{
    auto response = std::make_unique<TPOSAResponse>();
    response->SetData(CreatePOSAResponseData(POSARequestTypeToResponseType(request.GetRequestType())));
    return response;
}

}  // namespace

// The ids come from three places: BillId, ReportZId and the response's own id from the device
// result, the association's id from the request, and its DocumentId from the sale payload.
TEST_F(ConvertorTest, SaleResultFillsPayloadIdAndAssociation)
{
    auto sale = std::make_unique<TPOSASale>();
    sale->SetDocumentId("DOC-1");
    const auto request = NewRequest(std::move(sale));
    auto response = ResponseFor(*request);
    fake::script().billId = "123";
    fake::script().reportZId = "45";
    fake::script().resultId = "{RESULT}";
    fake::Response device("/tmp/");
    convertor_->FillResponse(device, *request, *response);
    // Casting to a reference throws std::bad_cast if the payload has another type, so the test
    // fails here instead of reading a wrong object.
    const auto& payload = dynamic_cast<const TPOSARsSale&>(*response->Data);
    EXPECT_EQ(payload.BillId, "123");
    EXPECT_EQ(payload.ReportZId, "45");
    EXPECT_EQ(response->Id, "{RESULT}");
    EXPECT_EQ(response->RequestAssociation.Id, "{REQUEST-ID}");
    EXPECT_EQ(response->RequestAssociation.DocumentId, "DOC-1");
    EXPECT_EQ(response->Messages.Count(), 0);
}

// A Blocked result gives code -1015 and names the blocking document by keyed strings, the document
// id first and the bill id second. A string without a value is left out, key included.
TEST_F(ConvertorTest, BlockedDocumentGivesKeyedStrings)
{
    const auto request = NewRequest(std::make_unique<TPOSASale>());
    fake::Response device("/tmp/");
    fake::script().result = TPOSOResult::Blocked;
    fake::script().detailMessage = "blocked";
    fake::script().deviceMessage = "E-17";
    fake::script().blockingDocumentId = "DOC-0";
    fake::script().blockingDocumentBillId = "B-0";
    auto response = ResponseFor(*request);
    convertor_->FillResponse(device, *request, *response);
    ASSERT_EQ(response->Messages.Count(), 1);
    const TPOSAMessage& message = *response->Messages.Items(0);
    EXPECT_EQ(message.Code, -1015);
    EXPECT_EQ(message.DetailMessage.Message, "blocked");
    EXPECT_EQ(message.DeviceMessage, "E-17");
    ASSERT_EQ(message.DetailMessage.Items.Count(), 2);
    EXPECT_EQ(message.DetailMessage.Items.Items(0)->Key, "blockingDocumentId");
    EXPECT_EQ(message.DetailMessage.Items.Items(0)->Value, "DOC-0");
    EXPECT_EQ(message.DetailMessage.Items.Items(1)->Key, "blockingDocumentBillId");

    // Without the document id the bill id moves up to index 0, so a reader must go by the key, not
    // the position.
    fake::script().blockingDocumentId.clear();
    auto second = ResponseFor(*request);
    convertor_->FillResponse(device, *request, *second);
    ASSERT_EQ(second->Messages.Items(0)->DetailMessage.Items.Count(), 1);
    EXPECT_EQ(second->Messages.Items(0)->DetailMessage.Items.Items(0)->Key, "blockingDocumentBillId");

    // The script still holds the blocking bill id, yet DeviceError lists no strings.
    fake::script().result = TPOSOResult::DeviceError;
    auto third = ResponseFor(*request);
    convertor_->FillResponse(device, *request, *third);
    ASSERT_EQ(third->Messages.Count(), 1);
    EXPECT_EQ(third->Messages.Items(0)->Code, -1009);
    EXPECT_EQ(third->Messages.Items(0)->DetailMessage.Items.Count(), 0);
}

// What failed beside the result (a document after a printed receipt) goes
// into the detail and leaves the code as the result has it: a success
// stays 2001, carrying it.
TEST_F(ConvertorTest, ANoticeGoesIntoTheDetailBesideTheResultsCode)
{
    const std::string notice = "Dokument po doklade nedobehol: zásuvka č. 2 sa neotvorila.";
    // The answered text is detail and notice joined by one space, or the notice alone, with no
    // leading space, when the detail is empty.
    const struct {
        const char* name;
        TPOSOResult result;
        const char* detail;
        int code;
        std::string answered;
    } cases[] = {
        {"success", TPOSOResult::Ok, "", 2001, notice},
        {"failure", TPOSOResult::DeviceError, "Neprovedena denní závěrka.", -1009,
         "Neprovedena denní závěrka. " + notice},
        {"failure without a detail", TPOSOResult::DeviceError, "", -1009, notice},
    };
    const auto request = NewRequest(std::make_unique<TPOSASale>());
    fake::Response device("/tmp/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fake::script().result = c.result;
        fake::script().detailMessage = c.detail;
        fake::script().deviceMessage = "Tlačiareň";
        fake::script().noticeMessage = notice;
        auto response = ResponseFor(*request);
        // The notice is also returned, so the caller gets it without searching the response.
        EXPECT_EQ(convertor_->FillResponse(device, *request, *response), notice);
        ASSERT_EQ(response->Messages.Count(), 1);
        EXPECT_EQ(response->Messages.Items(0)->Code, c.code);
        EXPECT_EQ(response->Messages.Items(0)->DetailMessage.Message, c.answered);
        EXPECT_EQ(response->RequestAssociation.Id, "{REQUEST-ID}");
    }
    // Without a notice a success has no message of its own: the engine adds 2001.
    fake::script().result = TPOSOResult::Ok;
    // The device message from the loop is still set, so it alone does not give a success a
    // message.
    fake::script().noticeMessage.clear();
    auto plain = ResponseFor(*request);
    EXPECT_EQ(convertor_->FillResponse(device, *request, *plain), "");
    EXPECT_EQ(plain->Messages.Count(), 0);
}

// The display size is what AddCaller configured, 2 lines of 20 characters, while the serial number
// comes from the device's result.
TEST_F(ConvertorTest, DeviceInfoNamesTheConfiguredType)
{
    const auto request = NewRequest(std::make_unique<TPOSAGetInfo>());
    fake::script().serialNumber = "ABC";
    fake::Response device("/tmp/");
    auto response = ResponseFor(*request);
    convertor_->FillResponse(device, *request, *response);
    const auto& info = dynamic_cast<const TPOSARsGetInfo&>(*response->Data);
    EXPECT_EQ(info.HwTypeCode, 901);
    EXPECT_EQ(info.HwManufacturer, "Varos");
    EXPECT_EQ(info.HwName, "FT4000");
    EXPECT_EQ(info.HwSerialNumber, "ABC");
    EXPECT_TRUE(info.Ready);
    EXPECT_EQ(info.HwDisplayLinesCount, 2);
    EXPECT_EQ(info.HwDisplayLineCharsCount, 20);
    EXPECT_TRUE(response->RequestAssociation.DocumentId.empty());
}

// The association takes its DocumentId from the CashIn payload and leaves it empty for ReportZ,
// which still gets the request's id.
TEST_F(ConvertorTest, AssociationDocumentIdByKind)
{
    auto cash = std::make_unique<TPOSACashIn>();
    cash->SetDocumentId("CASH-1");
    const auto cashRequest = NewRequest(std::move(cash));
    fake::script().billId = "77";
    fake::Response device("/tmp/");
    auto cashResponse = ResponseFor(*cashRequest);
    convertor_->FillResponse(device, *cashRequest, *cashResponse);
    EXPECT_EQ(cashResponse->RequestAssociation.DocumentId, "CASH-1");
    EXPECT_EQ(dynamic_cast<const TPOSARsCashIn&>(*cashResponse->Data).BillId, "77");

    fake::script().reportZId = "Z9";
    const auto zRequest = NewRequest(std::make_unique<TPOSAReportZ>());
    auto zResponse = ResponseFor(*zRequest);
    convertor_->FillResponse(device, *zRequest, *zResponse);
    EXPECT_TRUE(zResponse->RequestAssociation.DocumentId.empty());
    EXPECT_EQ(zResponse->RequestAssociation.Id, "{REQUEST-ID}");
    EXPECT_EQ(dynamic_cast<const TPOSARsReportZ&>(*zResponse->Data).ReportZId, "Z9");
}

// Without a result from the device nothing is written, not even the association, which is
// otherwise filled for success and failure alike. The id is saved before the call to show that it
// stays the same.
TEST_F(ConvertorTest, NoResultLeavesTheResponseAsCreated)
{
    fake::script().noResult = true;
    const auto request = NewRequest(std::make_unique<TPOSASale>());
    auto response = ResponseFor(*request);
    const std::string id = response->Id;
    fake::Response device("/tmp/");
    convertor_->FillResponse(device, *request, *response);
    EXPECT_EQ(response->Id, id);
    EXPECT_TRUE(response->RequestAssociation.Id.empty());
    EXPECT_EQ(response->Messages.Count(), 0);
}

// The result must be of the kind the request asks for. A ReportX result for an interval report by
// number does not fit, and the response's id is emptied.
TEST_F(ConvertorTest, IntervalReportResultOfTheWrongKindClearsTheId)
{
    auto report = std::make_unique<TPOSAReportI>();
    report->SetFilterType(TPOSAReportIFilterType::Number);
    const auto request = NewRequest(std::move(report));
    auto response = ResponseFor(*request);
    auto wrong = CreatePOSOResponse(TPOSOOperationType::ReportX);
    convertor_->FillResponseFromResult(*request, wrong.get(), *response);
    EXPECT_TRUE(response->Id.empty());

    // The same response is filled again, now through the device response. That is asked for the
    // kind chosen by the filter type, ReportINumber, and the emptied id is set anew.
    fake::Response device("/tmp/");
    convertor_->FillResponse(device, *request, *response);
    EXPECT_EQ(fake::script().lastResponseKind, TPOSOOperationType::ReportINumber);
    EXPECT_EQ(response->Id.size(), 38u);
}

// Every request kind in every interface version: read from its windows-1250
// fixture, raised to 2.1 and read into the right payload; then its answer is
// written and lowered back to the version the caller speaks.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "PosaTestUtil.h"
#include "library/PREVDtTm.h"
#include "posa/POSARequest.h"
#include "posa/POSAResponse.h"
#include "posa/payloads/POSABillCopy.h"
#include "posa/payloads/POSACashIn.h"
#include "posa/payloads/POSACashOut.h"
#include "posa/payloads/POSADisplayText.h"
#include "posa/payloads/POSAPaymentRefund.h"
#include "posa/payloads/POSARegisterLocation.h"
#include "posa/payloads/POSAReportI.h"
#include "posa/payloads/POSAReportZCopy.h"
#include "posa/payloads/POSARsCashIn.h"
#include "posa/payloads/POSARsCashOut.h"
#include "posa/payloads/POSARsGetInfo.h"
#include "posa/payloads/POSARsPayment.h"
#include "posa/payloads/POSARsReportZ.h"
#include "posa/payloads/POSARsSale.h"
#include "posa/payloads/POSASale.h"
#include "posa/versions/POSAPackTransformer.h"

using posatest::At;
using posatest::Parse;

namespace {

// The two ids differ on purpose: CheckPayload can then tell a document's own id from one taken
// over from the request.
const std::string kRequestId = "{6F9619FF-8B86-D011-B42D-00C04FC964FF}";
const std::string kDocumentId = "{A1B2C3D4-0000-1111-2222-333344445555}";
// Each entry is both the version attribute expected in a fixture and the suffix of its file name.
const std::vector<std::string> kVersions = {"2.1", "2.0", "1.6", "1.5", "1.4"};

// Compares the versions as text. That gives the right order as long as both parts have a single
// digit, as in kVersions; "1.10" would sort before "1.4".
bool AtLeast(const std::string& version, const std::string& than) { return version >= than; }

// Pairs the first part of a fixture's file name with the request type that reading the fixture
// must give.
struct KindCase {
    std::string wire;
    TPOSARequestType kind;
};

// A kind added here is tested in each of the five versions, so it needs five fixture files, unless
// AllCases leaves some out.
const std::vector<KindCase> kKinds = {
    {"ping", TPOSARequestType::Ping},
    {"getInfo", TPOSARequestType::GetInfo},
    {"sale", TPOSARequestType::Sale},
    {"saleRefund", TPOSARequestType::SaleRefund},
    {"payment", TPOSARequestType::Payment},
    {"paymentRefund", TPOSARequestType::PaymentRefund},
    {"cashIn", TPOSARequestType::CashIn},
    {"cashOut", TPOSARequestType::CashOut},
    {"reportX", TPOSARequestType::ReportX},
    {"reportZ", TPOSARequestType::ReportZ},
    {"reportI", TPOSARequestType::ReportI},
    {"displayText", TPOSARequestType::DisplayText},
    {"openDrawer", TPOSARequestType::OpenDrawer},
    {"lastBillCopy", TPOSARequestType::LastBillCopy},
    {"billCopy", TPOSARequestType::BillCopy},
    {"reportZCopy", TPOSARequestType::ReportZCopy},
    {"registerLocation", TPOSARequestType::RegisterLocation},
};

struct ChainCase {
    KindCase kind;
    std::string version;
};

// Crosses the kinds with the versions. Location registration exists from 2.0 on, so it takes part
// only in 2.0 and 2.1: 16 kinds in 5 versions and 1 kind in 2 make 82 cases.
std::vector<ChainCase> AllCases()
{
    std::vector<ChainCase> cases;
    for (const KindCase& kind : kKinds)
        for (const std::string& version : kVersions)
            if (kind.kind != TPOSARequestType::RegisterLocation || AtLeast(version, "2.0"))
                cases.push_back({kind, version});
    return cases;
}

// GoogleTest accepts only letters, digits and underscores in the name of a case, so "sale_2.1"
// becomes "sale_2_1".
std::string CaseName(const testing::TestParamInfo<ChainCase>& info)
{
    std::string name = info.param.kind.wire + "_" + info.param.version;
    for (char& c : name)
        if (c == '.') c = '_';
    return name;
}

// Loads a fixture the way the engine does: read, raise when older, read again.
std::unique_ptr<TPOSARequest> LoadRaised(const TPOSAPackTransformer& transformer, const std::string& file,
                                         std::string& receivedVersion)
{
    auto request = std::make_unique<TPOSARequest>();
    std::string text;
    // Besides filling the request, this hands out the document text, which the transformer needs
    // below.
    EXPECT_TRUE(request->LoadFromFileText(posatest::FixturePath(file), text));
    // The version is kept apart from the request, because the raised request says 2.1 and the
    // answer must later go back to the version received.
    receivedVersion = request->Version;
    // A 2.1 fixture is already at the target and is used as first read.
    if (request->Version == "2.1") return request;
    std::string raised;
    std::string error;
    EXPECT_TRUE(transformer.TransformRequest(text, request->Version, request->GetRequestType(), "2.1", raised, &error))
        << error;
    auto upgraded = std::make_unique<TPOSARequest>();
    EXPECT_TRUE(upgraded->LoadFromString(raised));
    // The raised request was read from a string and knows no file, so the name is carried over
    // from the first read.
    upgraded->SetFileName(request->FileName);
    return upgraded;
}

void CheckSale(const TPOSASale& sale, const std::string& v)
{
    // A failed ASSERT leaves only this function, which protects the indexed access below; the
    // calling test goes on.
    ASSERT_EQ(sale.Items->Count(), 3);
    EXPECT_EQ(sale.Items->Items(0)->Id, "1");
    EXPECT_EQ(sale.Items->Items(1)->Id, "2");
    // The items must come in the order 1, 2, 10. Sorted as text, "10" would stand before "2".
    EXPECT_EQ(sale.Items->Items(2)->Id, "10");
    const auto* chocolate = dynamic_cast<const TPOSASaleItemSale*>(sale.Items->Items(2));
    ASSERT_NE(chocolate, nullptr);
    EXPECT_EQ(chocolate->Description, "Čokoláda hořká");
    EXPECT_EQ(chocolate->Price->Price, Currency::fromRaw(125000));
    EXPECT_EQ(chocolate->Price->VatRate, Currency::fromInt(20));
    EXPECT_EQ(chocolate->Discount->Price, Currency::fromRaw(15000));
    EXPECT_EQ(chocolate->Discount->Description, "Zľava");
    // The article came with 1.6 and the notes with 1.5, so a raised 1.5 fixture has a note but no
    // article, and a 1.4 one has neither.
    EXPECT_EQ(chocolate->Article, AtLeast(v, "1.6") ? "ART-10" : "");
    EXPECT_EQ(chocolate->Notes.size(), AtLeast(v, "1.5") ? 1u : 0u);
    const TPOSASaleItem* bottles = sale.Items->Items(1);
    // The same item is an elimination correction from 2.0 on and a plain refund in the 1.x
    // versions; raising does not turn the one into the other.
    EXPECT_EQ(bottles->ItemType,
              AtLeast(v, "2.0") ? TPOSASaleItemType::EliminationCorrection : TPOSASaleItemType::Refund);
    // Neither of these item types is built as TPOSASaleItemSale, so the cast gives null. Only the
    // common base fields can be read from such an item.
    EXPECT_EQ(dynamic_cast<const TPOSASaleItemSale*>(bottles), nullptr);
    EXPECT_EQ(bottles->ReferenceReceiptId, AtLeast(v, "2.0") ? "R-2024-1" : "");
    EXPECT_EQ(sale.Vats->Level3.Rate, Currency::fromInt(5));
    EXPECT_EQ(sale.Prices->Price0.Price, Currency::fromRaw(285000));
    ASSERT_EQ(sale.Payments->Count(), 2);
    EXPECT_EQ(sale.Payments->Items(0)->Name, "Hotovosť");
    EXPECT_EQ(sale.Payments->Items(0)->Amount, Currency::fromRaw(205000));
    EXPECT_EQ(sale.Notes.size(), AtLeast(v, "1.5") ? 1u : 0u);
    // The Paragon object is there in every version; for the 1.x fixtures it just has an empty
    // number and the date 0.
    EXPECT_EQ(sale.Paragon->Number, AtLeast(v, "2.0") ? "P-17" : "");
    EXPECT_EQ(sale.Paragon->IssueDate, AtLeast(v, "2.0") ? EncodeDayNumber(4, 3, 2024) : 0);
    EXPECT_EQ(sale.AuthorInfo->Name, "Obchod Čerešňa s.r.o.");
    EXPECT_EQ(sale.PartnerInfo->RegistrationIdType,
              AtLeast(v, "2.0") ? TPOSARegistrationIdType::VatId : TPOSARegistrationIdType::None);
    EXPECT_EQ(sale.CurrencySymbol, "EUR");
    EXPECT_EQ(sale.Title, "Predaj tovaru");
}

// Serves payments and refunds alike. The refund flag adds the reference receipt, which only the
// derived payload has and only versions from 2.0 on carry.
void CheckPayment(const TPOSAPayment& payment, const std::string& v, bool refund)
{
    EXPECT_EQ(payment.Number, AtLeast(v, "2.0") ? "FV-2024-0042" : "");
    EXPECT_EQ(payment.Price, Currency::fromRaw(305000));
    EXPECT_EQ(payment.Description, "Úhrada faktúry");
    EXPECT_EQ(payment.Payments->Count(), 2);
    EXPECT_EQ(payment.Paragon->Number, AtLeast(v, "2.0") ? "P-17" : "");
    if (refund) {
        EXPECT_EQ(dynamic_cast<const TPOSAPaymentRefund&>(payment).ReferenceReceiptId,
                  AtLeast(v, "2.0") ? "R-2024-9" : "");
    }
}

// Picks the checks by the expected kind. The reference casts throw std::bad_cast when the payload
// has another class, and GoogleTest reports that as a failure of the case.
void CheckPayload(const TPOSARequest& request, TPOSARequestType kind, const std::string& v)
{
    const TPOSARequestData* data = request.Data.get();
    // Document kinds carry their document id: their own in 2.1, the request's when raised.
    const std::string expectedDocumentId = v == "2.1" ? kDocumentId : kRequestId;
    switch (kind) {
    case TPOSARequestType::Sale:
    case TPOSARequestType::SaleRefund: {
        const auto& sale = dynamic_cast<const TPOSASale&>(*data);
        CheckSale(sale, v);
        EXPECT_EQ(sale.DocumentId, expectedDocumentId);
        // Checks both directions: a refund must have the refund class, and a plain sale must not
        // have it.
        EXPECT_EQ(kind == TPOSARequestType::SaleRefund, dynamic_cast<const TPOSASaleRefund*>(data) != nullptr);
        break;
    }
    case TPOSARequestType::Payment:
    case TPOSARequestType::PaymentRefund: {
        const auto& payment = dynamic_cast<const TPOSAPayment&>(*data);
        CheckPayment(payment, v, kind == TPOSARequestType::PaymentRefund);
        EXPECT_EQ(payment.DocumentId, expectedDocumentId);
        break;
    }
    case TPOSARequestType::CashIn:
    case TPOSARequestType::CashOut: {
        // Cash in and cash out are read through their common base; which of the two it is was
        // settled by the request type before.
        const auto& cash = dynamic_cast<const posa::TPOSACashMovement&>(*data);
        ASSERT_EQ(cash.Payments->Count(), 1);
        EXPECT_EQ(cash.Payments->Items(0)->Amount, Currency::fromInt(100));
        EXPECT_EQ(cash.CurrencySymbol, "EUR");
        EXPECT_EQ(cash.DocumentId, expectedDocumentId);
        break;
    }
    case TPOSARequestType::ReportI: {
        const auto& report = dynamic_cast<const TPOSAReportI&>(*data);
        EXPECT_EQ(report.ReportType, TPOSAReportIType::Detail);
        EXPECT_EQ(report.FilterType, TPOSAReportIFilterType::Number);
        EXPECT_EQ(report.From, "10");
        EXPECT_EQ(report.To, "20");
        break;
    }
    case TPOSARequestType::DisplayText:
        EXPECT_EQ(dynamic_cast<const TPOSADisplayText&>(*data).Lines,
                  (std::vector<std::string>{"Ďakujeme", "Spolu: 28,50 €"}));
        break;
    case TPOSARequestType::BillCopy: {
        const auto& copy = dynamic_cast<const TPOSABillCopy&>(*data);
        EXPECT_EQ(copy.ReportZId, "Z-15");
        EXPECT_EQ(copy.BillId, "B-99");
        EXPECT_EQ(copy.BillType, TPOSABillType::Payment);
        break;
    }
    case TPOSARequestType::ReportZCopy:
        EXPECT_EQ(dynamic_cast<const TPOSAReportZCopy&>(*data).ReportZId, "15");
        break;
    case TPOSARequestType::RegisterLocation: {
        const auto& location = dynamic_cast<const TPOSARegisterLocation&>(*data);
        EXPECT_EQ(location.Register, "88812345678900001");
        EXPECT_EQ(location.RegisterType, TPOSARegisterType::Mobile);
        EXPECT_EQ(location.Address->Name, "Stánok pri fontáne");
        EXPECT_EQ(location.Address->Street->GlobalNum, "1024");
        EXPECT_EQ(location.Address->City, "Košice");
        EXPECT_EQ(location.Address->Gps->Longitude, "21.2611");
        EXPECT_EQ(location.Misc, "trh");
        EXPECT_EQ(location.DocumentId, expectedDocumentId);
        break;
    }
    // Ping, getInfo, reportX, reportZ, openDrawer and lastBillCopy end here; for them the calling
    // test checks only the request's common fields and Validate.
    default: break;
    }
}

// The answer the engine would give: payload values, an OK and a device error
// with keyed detail, the association with the request.
std::string WriteAnswer(const TPOSARequest& request)
{
    // Builds the answer in 2.1, whatever version the request came in; lowering it is the
    // transformer's part. The literal values here are the ones CheckLoweredAnswer looks for, so
    // change both together.
    TPOSAResponse response;
    auto author = std::make_unique<TPOSAAuthorMessage>();
    author->SetAuthorId("LUMO");
    author->SetDate(EncodeDayNumber(6, 3, 2024));
    // Seconds since midnight: 8 * 3600 + 9 * 60 + 10 is 29350, written out as 08:09:10.
    author->SetTime(8 * 3600 + 9 * 60 + 10);
    response.SetAuthorMessage(std::move(author));
    // The payload class follows from the request type. Of the casts below, those that do not match
    // give null and are skipped, so a kind without values keeps an empty payload.
    response.SetData(CreatePOSAResponseData(POSARequestTypeToResponseType(request.GetRequestType())));
    if (auto* sale = dynamic_cast<TPOSARsSale*>(response.Data.get())) {
        sale->SetBillId("1207");
        sale->SetReportZId("35");
    }
    if (auto* payment = dynamic_cast<TPOSARsPayment*>(response.Data.get())) {
        payment->SetBillId("1207");
        payment->SetReportZId("35");
    }
    if (auto* cash = dynamic_cast<TPOSARsCashIn*>(response.Data.get())) cash->SetBillId("88");
    if (auto* cash = dynamic_cast<TPOSARsCashOut*>(response.Data.get())) cash->SetBillId("88");
    if (auto* report = dynamic_cast<TPOSARsReportZ*>(response.Data.get())) report->SetReportZId("35");
    if (auto* info = dynamic_cast<TPOSARsGetInfo*>(response.Data.get())) {
        info->SetHwTypeCode(906);
        info->SetHwName("eFT4000");
    }
    TPOSAMessage* error = response.Messages.Add(prcHwInstanceError);
    error->DetailMessage.SetMessage("Tlačiareň hlási chybu");
    // Two keyed items, so that the check can see them kept in 2.1 and dropped in older versions.
    for (const char* key : {"blockingDocumentId", "blockingDocumentBillId"}) {
        auto item = std::make_unique<TPOSAKeyedString>();
        item->SetKey(key);
        item->SetValue("X1");
        error->DetailMessage.Items.Add(std::move(item));
    }
    // The association exists only in 2.1, so it shows whether the step down from 2.1 was taken.
    response.RequestAssociation.SetId(request.Id);
    response.RequestAssociation.SetDocumentId("DOC-1");
    std::string text;
    EXPECT_TRUE(response.SaveToString(text));
    return text;
}

// Checks the answer as a caller of version v would receive it. What v does not know must be gone
// or moved to its older place, and not merely left unread.
void CheckLoweredAnswer(const std::string& text, TPOSARequestType kind, const std::string& v)
{
    const platform::XmlDocument document = Parse(text);
    EXPECT_EQ(At(document, "response").attribute("version"), v);
    EXPECT_EQ(!At(document, "response/requestAssociation").isNull(), v == "2.1");

    const platform::XmlNode detail = At(document, "response/messages/message/detailMessage");
    ASSERT_FALSE(detail.isNull());
    // In 2.1 the detail message is an attribute with the keyed items as children. In older
    // versions the message is the element's own text and the items are dropped.
    if (v == "2.1") {
        EXPECT_EQ(detail.attribute("message"), "Tlačiareň hlási chybu");
        EXPECT_EQ(detail.children("item").size(), 2u);
    } else {
        EXPECT_FALSE(detail.hasAttribute("message"));
        EXPECT_TRUE(detail.children().empty());
        EXPECT_EQ(detail.text(), "Tlačiareň hlási chybu");
    }
    // From 2.0 on the moment stands in time, year first and with milliseconds. Before that it
    // stands in when, day first, and the time element must be absent.
    if (AtLeast(v, "2.0")) {
        EXPECT_EQ(At(document, "response/authorMessage/time").text(), "2024-03-06T08:09:10.000");
    } else {
        EXPECT_TRUE(At(document, "response/authorMessage/time").isNull());
        EXPECT_EQ(At(document, "response/authorMessage/when").text(), "06.03.2024 08:09:10");
    }

    const platform::XmlNode data = At(document, "response/data");
    ASSERT_FALSE(data.isNull());
    auto childText = [&](const char* name) {
        const platform::XmlNode child = data.firstChild(name);
        return child ? child.text() : std::string("<none>");
    };
    switch (kind) {
    case TPOSARequestType::Sale:
    case TPOSARequestType::SaleRefund:
    case TPOSARequestType::Payment:
    case TPOSARequestType::PaymentRefund:
        // Version 1.4 has a single number, which takes over the bill id 1207; the id of the Z
        // report is dropped there.
        EXPECT_EQ(childText("billId"), v == "1.4" ? "<none>" : "1207");
        EXPECT_EQ(childText("reportZId"), v == "1.4" ? "<none>" : "35");
        EXPECT_EQ(childText("number"), v == "1.4" ? "1207" : "<none>");
        break;
    case TPOSARequestType::CashIn:
    case TPOSARequestType::CashOut:
        // The bill id 88 goes out only from 2.0 on. Versions 1.5 and 1.6 carry neither element,
        // and 1.4 gets a number that is 0, not the bill id.
        EXPECT_EQ(childText("billId"), AtLeast(v, "2.0") ? "88" : "<none>");
        EXPECT_EQ(childText("number"), v == "1.4" ? "0" : "<none>");
        break;
    case TPOSARequestType::ReportZ: EXPECT_EQ(childText("reportZId"), v == "1.4" ? "<none>" : "35"); break;
    case TPOSARequestType::GetInfo:
        EXPECT_EQ(childText("hwTypeCode"), "906");
        EXPECT_EQ(childText("hwName"), "eFT4000");
        break;
    // The remaining kinds carry no values in any version, but their data element must still be
    // present, as asserted above.
    default: EXPECT_TRUE(data.children().empty()); break;
    }
}

class FixtureChain : public testing::TestWithParam<ChainCase> {
protected:
    // GoogleTest builds a new fixture object for each case, so no transformer state passes from
    // one case to the next.
    TPOSAPackTransformer transformer;
};

// Follows one request through the whole chain: the fixture is read and raised, its common fields
// and payload are checked, then an answer is written in 2.1, lowered to the received version and
// checked again.
TEST_P(FixtureChain, RaisesToTheKindsPayloadAndLowersTheAnswerBack)
{
    const ChainCase& param = GetParam();
    // Gives names such as "saleRefund-1.5.xml".
    const std::string file = param.kind.wire + "-" + param.version + ".xml";
    std::string received;
    std::unique_ptr<TPOSARequest> request = LoadRaised(transformer, file, received);
    ASSERT_TRUE(request);
    EXPECT_EQ(received, param.version);
    EXPECT_EQ(request->Version, "2.1");
    EXPECT_EQ(request->FileName, posatest::FixturePath(file));
    // This has to hold before going on, because CheckPayload casts the payload by the expected
    // kind.
    ASSERT_EQ(request->GetRequestType(), param.kind.kind);
    EXPECT_EQ(request->Id, kRequestId);
    EXPECT_FALSE(request->HasInvalidData()) << request->InvalidDataText();

    ASSERT_TRUE(request->AuthorMessage);
    EXPECT_EQ(request->AuthorMessage->AuthorId, "LEDRA01");
    EXPECT_EQ(request->AuthorMessage->AuthorName, "Pokladňa Žilina – kůň");
    EXPECT_EQ(request->AuthorMessage->ResponseFileName, "odpoved.ars");
    EXPECT_EQ(request->AuthorMessage->Date, EncodeDayNumber(5, 3, 2024));
    // Seconds since midnight again: 14 * 3600 + 7 * 60 + 9 is 50829.
    EXPECT_EQ(request->AuthorMessage->Time, 14 * 3600 + 7 * 60 + 9);

    std::string validation;
    EXPECT_TRUE(request->Data->Validate(validation)) << validation;
    CheckPayload(*request, param.kind.kind, param.version);

    std::string lowered;
    std::string error;
    // The target is the version read from the fixture, so 2.1 to 2.1 is among the cases. A failure
    // ends the test here, since lowered is parsed next.
    ASSERT_TRUE(transformer.TransformResponse(WriteAnswer(*request), "2.1", request->GetRequestType(), received,
                                              lowered, &error));
    EXPECT_EQ(error, "");
    CheckLoweredAnswer(lowered, param.kind.kind, param.version);
}

INSTANTIATE_TEST_SUITE_P(EveryKindAndVersion, FixtureChain, testing::ValuesIn(AllCases()), CaseName);

// 1.6 has no location registration: the request keeps its version (the
// engine answers it as a version mismatch) and its answer goes out in 2.0.
TEST(FixtureChainLimits, RegisterLocationOfVersion16CannotBeRaisedAndItsAnswerStopsAt20)
{
    TPOSAPackTransformer transformer;
    TPOSARequest request;
    std::string text;
    ASSERT_TRUE(request.LoadFromFileText(posatest::FixturePath("registerLocation-1.6.xml"), text));
    EXPECT_EQ(request.Version, "1.6");
    // Filled beforehand to show that a failed transformation clears its output instead of leaving
    // the old text in it.
    std::string raised = "not touched";
    std::string error;
    EXPECT_FALSE(transformer.TransformRequest(text, "1.6", request.GetRequestType(), "2.1", raised, &error));
    EXPECT_EQ(raised, "");
    EXPECT_EQ(error, "invalid operation");

    std::string lowered;
    // The call succeeds although it sets an error text: the answer can be sent, but lowering stops
    // at 2.0, the oldest version that has this kind.
    EXPECT_TRUE(transformer.TransformResponse(WriteAnswer(request), "2.1", TPOSARequestType::RegisterLocation, "1.6",
                                              lowered, &error));
    EXPECT_EQ(error, "response not supported");
    const platform::XmlDocument document = Parse(lowered);
    EXPECT_EQ(At(document, "response").attribute("version"), "2.0");
    // The missing association shows that the step from 2.1 to 2.0 was really carried out and not
    // just the version attribute changed.
    EXPECT_TRUE(At(document, "response/requestAssociation").isNull());
}

}  // namespace

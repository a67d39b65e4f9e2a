// The response document as the engine writes it: byte for byte where the
// layout matters to the callers, and read back by the response reader.
#include <gtest/gtest.h>

#include "PosaTestUtil.h"
#include "library/PREVDtTm.h"
#include "platform/DateTime.h"
#include "posa/POSAResponse.h"
#include "posa/payloads/POSARsCashOut.h"
#include "posa/payloads/POSARsGetInfo.h"
#include "posa/payloads/POSARsPaymentRefund.h"
#include "posa/payloads/POSARsReportZ.h"
#include "posa/payloads/POSARsSaleRefund.h"

using posatest::At;
using posatest::Cp1250;
using posatest::Parse;

namespace {

// The declaration closes with CR LF, and so does the whole document after the root, while
// everything between them stands on one line. Indentation or a bare line feed from the writer
// would break the golden comparisons.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n";

// Builds the author message the writer needs before it puts out messages, payload or stamps; an
// answer without one is just an empty envelope. The en dash and the ň in the name also exercise
// the conversion to windows-1250, since the literals here are UTF-8.
std::unique_ptr<TPOSAAuthorMessage> Author()
{
    auto author = std::make_unique<TPOSAAuthorMessage>();
    author->SetAuthorId("LUMO");
    author->SetAuthorName("Lumo – pokladňa");
    author->SetDate(EncodeDayNumber(31, 1, 2024));
    // The time is given in seconds since midnight, here 86399. The date is held separately, and
    // the writer joins the two into "2024-01-31T23:59:59.000".
    author->SetTime(23 * 3600 + 59 * 60 + 59);
    return author;
}

// Gives 5 March 2024, 10:00, plus ms milliseconds as one date-and-time number. The argument is
// split into seconds and a rest, so 5150 becomes 5 s and 150 ms. The minute is fixed at 0, so ms
// has to stay between 0 and 59999.
double At10(int ms)
{
    platform::TDateTime day = 0;
    platform::TDateTime time = 0;
    platform::TryEncodeDate(2024, 3, 5, day);
    platform::TryEncodeTime(10, 0, ms / 1000, ms % 1000, time);
    return day + time;
}

// Compares the complete text, so element order, attribute order and the short form of empty
// elements are all pinned. A change to the writer that yields equivalent XML in another layout
// still fails here.
TEST(ResponseWriter, GoldenSaleAnswer)
{
    TPOSAResponse response;
    response.SetId("{RS}");
    response.SetAuthorMessage(Author());
    auto sale = std::make_unique<TPOSARsSaleRefund>();
    sale->SetBillId("B-1207");
    sale->SetReportZId("35");
    // The response takes ownership of the payload, and the payload decides the type attribute:
    // nothing here sets "saleRefund" by hand. Everything the test wants in the payload is set
    // before the move, because sale is null afterwards.
    response.SetData(std::move(sale));
    // Add creates the message from its code and hands back a pointer into the response's own list,
    // through which the details are filled in. The test does not free it.
    TPOSAMessage* blocked = response.Messages.Add(prcBlockedByEKasaDocument);
    blocked->DetailMessage.SetMessage("Doklad čaká na odoslanie");
    auto item = std::make_unique<TPOSAKeyedString>();
    item->SetKey("blockingDocumentId");
    item->SetValue("D-7");
    blocked->DetailMessage.Items.Add(std::move(item));
    blocked->SetDeviceMessage("Chyba eKasa");
    response.Messages.Add(prcOK);
    response.RequestAssociation.SetId("{RQ}");

    std::string text;
    ASSERT_TRUE(response.SaveToString(text));
    // Message texts come from the codes: -1015 has none and gives text="", while 2001 gives "OK".
    // An empty string becomes a short element such as <deviceMessage/>, but an attribute is still
    // written with empty quotes. No stamp was set, so there is no systemInfo, and
    // requestAssociation carries no documentId.
    EXPECT_EQ(text, kDecl + Cp1250("<lumo><response id=\"{RS}\" type=\"saleRefund\" version=\"2.1\">"
                                   "<authorMessage><time>2024-01-31T23:59:59.000</time><authorId>LUMO</authorId>"
                                   "<authorName>Lumo – pokladňa</authorName></authorMessage>"
                                   "<messages>"
                                   "<message type=\"error\" code=\"-1015\" text=\"\">"
                                   "<detailMessage message=\"Doklad čaká na odoslanie\">"
                                   "<item key=\"blockingDocumentId\">D-7</item></detailMessage>"
                                   "<deviceMessage>Chyba eKasa</deviceMessage></message>"
                                   "<message type=\"info\" code=\"2001\" text=\"OK\">"
                                   "<detailMessage message=\"\"/><deviceMessage/></message>"
                                   "</messages>"
                                   "<requestAssociation id=\"{RQ}\"/>"
                                   "<data><billId>B-1207</billId><reportZId>35</reportZId></data>"
                                   "</response></lumo>\r\n"));
}

// A payload and a message are set, yet neither is written, because the author message is absent.
// The envelope still takes its type from the payload, "reportZ", so the caller can tell what kind
// of answer it got.
TEST(ResponseWriter, WithoutAuthorMessageOnlyTheEnvelope)
{
    TPOSAResponse response;
    response.SetId("{RS}");
    response.SetData(std::make_unique<TPOSARsReportZ>());
    response.Messages.Add(prcOK);
    std::string text;
    response.SaveToString(text);
    EXPECT_EQ(text, kDecl + "<lumo><response id=\"{RS}\" type=\"reportZ\" version=\"2.1\"/></lumo>\r\n");
}

// The type is derived from the number: the negative codes give "error", 1001 and 1500 give
// "warning" and 0 gives "info". A code without a text of its own, such as 1500, gets an empty text
// attribute and keeps its type.
TEST(ResponseWriter, MessageTypeFollowsTheCodeAndTextIsTheCodesOwn)
{
    struct Case {
        TPOSAResultCode code;
        const char* type;
        const char* text;
    };
    for (const Case& c : {Case{-1000, "error", "Neznámá chyba."}, Case{1500, "warning", ""}, Case{0, "info", ""},
                          Case{1001, "warning", "Chyba při ukládání souboru POSA odpovědi."},
                          Case{-1013, "error", "Nevalidní data POSA požadavku."}}) {
        // A fresh response for each code keeps one message in the document, so the path below
        // finds the message under test and not one left from the previous round.
        TPOSAResponse response;
        response.SetAuthorMessage(Author());
        response.Messages.Add(c.code);
        std::string text;
        response.SaveToString(text);
        const platform::XmlDocument document = Parse(text);
        // The document is written in windows-1250, but the parsed attributes are compared with
        // UTF-8 literals, so the check on the text also covers the conversion in both directions.
        const platform::XmlNode message = At(document, "response/messages/message");
        EXPECT_EQ(message.attribute("type"), c.type) << c.code;
        EXPECT_EQ(message.attribute("code"), std::to_string(c.code));
        EXPECT_EQ(message.attribute("text"), c.text);
    }
}

// An empty messages element and a requestAssociation with an empty id are written even when
// nothing was set. A caller may rely on finding both once the answer has an author message.
TEST(ResponseWriter, AssociationDocumentIdOnlyWhenSetAndEmptyMessagesAlways)
{
    TPOSAResponse response;
    response.SetAuthorMessage(Author());
    std::string text;
    response.SaveToString(text);
    platform::XmlDocument document = Parse(text);
    EXPECT_FALSE(At(document, "response/messages").isNull());
    EXPECT_TRUE(At(document, "response/messages").children().empty());
    // Comparing the full attribute list proves that documentId is absent. Reading the attribute
    // alone would give an empty string both for an absent and for an empty one.
    EXPECT_EQ(At(document, "response/requestAssociation").attributes(),
              (std::vector<std::pair<std::string, std::string>>{{"id", ""}}));
    EXPECT_TRUE(At(document, "response/data").isNull());  // no payload, kind 0
    EXPECT_EQ(At(document, "response").attribute("type"), "empty");

    // The same response is saved again into the same string. SaveToString has to replace the old
    // text, not append to it, or the second parse would not see one document.
    response.RequestAssociation.SetDocumentId("D");
    response.SaveToString(text);
    EXPECT_EQ(At(Parse(text), "response/requestAssociation").attribute("documentId"), "D");
}

// Each lastAction is the time elapsed since the stamp before it, not since the start. For
// possRsReceive that is 5100 - 1100 = 4000 ms, written as "00:00:04.000", while the element's own
// text holds the full date and time.
TEST(ResponseWriter, SystemInfoStampsAndTheirLastActions)
{
    TPOSAResponse response;
    response.SetAuthorMessage(Author());
    response.SystemInfo.SetPosaRequestProcessStart(At10(0));
    response.SystemInfo.SetPossPingSend(At10(250));
    response.SystemInfo.SetPossRsPingReceive(At10(1000));
    response.SystemInfo.SetPossSend(At10(1100));
    response.SystemInfo.SetPossRsReceive(At10(5100));
    response.SystemInfo.SetPosaRsSend(At10(5150));
    std::string text;
    response.SaveToString(text);
    const platform::XmlDocument document = Parse(text);
    const platform::XmlNode info = At(document, "response/systemInfo");
    ASSERT_FALSE(info.isNull());
    const std::vector<std::tuple<std::string, std::string, std::string>> expected = {
        {"posaRequestProcessStart", "", "05.03.2024 10:00:00.000"},
        {"possPingSend", "00:00:00.250", "05.03.2024 10:00:00.250"},
        {"possRsPingReceive", "00:00:00.750", "05.03.2024 10:00:01.000"},
        {"possSend", "00:00:00.100", "05.03.2024 10:00:01.100"},
        {"possRsReceive", "00:00:04.000", "05.03.2024 10:00:05.100"},
        {"posaRsSend", "00:00:00.050", "05.03.2024 10:00:05.150"},
    };
    const auto children = info.children();
    // The sizes must agree before the loop, because expected is indexed by the position of the
    // child. Checking by position also pins the order of the stamps.
    ASSERT_EQ(children.size(), expected.size());
    for (size_t i = 0; i < children.size(); ++i) {
        EXPECT_EQ(children[i].name(), std::get<0>(expected[i]));
        EXPECT_EQ(children[i].attribute("lastAction"), std::get<1>(expected[i])) << children[i].name();
        // The first stamp has nothing before it and so must not carry the attribute at all. The
        // comparison above cannot show this, since an absent attribute also reads as an empty
        // string.
        EXPECT_EQ(children[i].hasAttribute("lastAction"), i > 0);
        EXPECT_EQ(children[i].text(), std::get<2>(expected[i]));
    }
}

// Stamps that were not set are left out, and the difference is then taken from the nearest earlier
// one that was. Without the two ping stamps, possSend is measured from the start: 300 - 0 ms gives
// "00:00:00.300".
TEST(ResponseWriter, WithoutReadinessCheckTheOperationIsMeasuredFromTheStart)
{
    TPOSAResponse response;
    response.SetAuthorMessage(Author());
    response.SystemInfo.SetPosaRequestProcessStart(At10(0));
    response.SystemInfo.SetPossSend(At10(300));
    std::string text;
    response.SaveToString(text);
    const platform::XmlDocument document = Parse(text);
    EXPECT_EQ(At(document, "response/systemInfo").children().size(), 2u);
    EXPECT_EQ(At(document, "response/systemInfo/possSend").attribute("lastAction"), "00:00:00.300");

    // The start stamp is the condition for the whole element. With possSend alone there is no base
    // to measure from, and systemInfo is not written.
    TPOSAResponse noStart;
    noStart.SetAuthorMessage(Author());
    noStart.SystemInfo.SetPossSend(At10(300));
    noStart.SaveToString(text);
    EXPECT_TRUE(At(Parse(text), "response/systemInfo").isNull());
}

// The wire order is part of the contract with callers. A bool is written as 0 or 1, so false gives
// <ready>0</ready>, and a negative count keeps its sign: -20 is passed on without a range check.
TEST(ResponsePayloads, GetInfoWritesItsChildrenInWireOrder)
{
    TPOSAResponse response;
    response.SetAuthorMessage(Author());
    auto info = std::make_unique<TPOSARsGetInfo>();
    info->SetReady(false);
    info->SetHwTypeCode(906);
    info->SetHwManufacturer("Výrobca");
    info->SetHwName("eFT4000");
    info->SetHwSerialNumber("SN1");
    info->SetHwDisplayLinesCount(2);
    info->SetHwDisplayLineCharsCount(-20);
    response.SetData(std::move(info));
    std::string text;
    response.SaveToString(text);
    const size_t data = text.find("<data>");
    // Stops the test if there is no data element, since substr called with npos would throw
    // instead of giving a readable failure.
    ASSERT_NE(data, std::string::npos);
    EXPECT_EQ(text.substr(data), Cp1250("<data><ready>0</ready><hwTypeCode>906</hwTypeCode>"
                                        "<hwManufacturer>Výrobca</hwManufacturer><hwName>eFT4000</hwName>"
                                        "<hwSerialNumber>SN1</hwSerialNumber><hwDisplayLinesCount>2</hwDisplayLinesCount>"
                                        "<hwDisplayLineCharsCount>-20</hwDisplayLineCharsCount></data>"
                                        "</response></lumo>\r\n"));
}

// Runs each payload with its default values, which shows which elements belong to a kind. Empty
// fields still appear, as in <billId/>, and a kind without fields still writes <data/>. That
// differs from a response without a payload, which has no data element.
TEST(ResponsePayloads, EachKindWritesItsOwnDataElement)
{
    struct Case {
        TPOSARequestType kind;
        const char* data;
    };
    const Case cases[] = {
        {TPOSARequestType::Ping, "<data/>"},
        {TPOSARequestType::Sale, "<data><billId/><reportZId/></data>"},
        {TPOSARequestType::PaymentRefund, "<data><billId/><reportZId/></data>"},
        {TPOSARequestType::CashOut, "<data><billId/></data>"},
        {TPOSARequestType::ReportX, "<data/>"},
        {TPOSARequestType::ReportZ, "<data><reportZId/></data>"},
        {TPOSARequestType::RegisterLocation, "<data/>"},
    };
    for (const Case& c : cases) {
        TPOSAResponse response;
        response.SetAuthorMessage(Author());
        response.SetData(CreatePOSAResponseData(c.kind));
        ASSERT_EQ(response.GetResponseType(), c.kind);
        std::string text;
        response.SaveToString(text);
        // Appending "</response>" ties the expected element to the end of the answer, so a payload
        // that writes extra elements after data, or more inside it, does not pass.
        EXPECT_NE(text.find(std::string(c.data) + "</response>"), std::string::npos) << text;
    }
    // The factory answers null for a kind that has no payload and does not raise, also for a
    // number cast to the enumeration. Callers have to be ready for the null.
    EXPECT_EQ(CreatePOSAResponseData(TPOSARequestType::Empty), nullptr);
    EXPECT_EQ(CreatePOSAResponseData(static_cast<TPOSARequestType>(18)), nullptr);
}

// Sends one response through the writer and the reader and compares the fields. The reader is not
// a full mirror: the keyed items of a detail message are written but do not come back, so code
// that needs them cannot rely on a loaded response.
TEST(ResponseReader, ReadsBackWhatTheWriterWrote)
{
    TPOSAResponse response;
    response.SetId("{RS}");
    response.SetAuthorMessage(Author());
    auto info = std::make_unique<TPOSARsGetInfo>();
    info->SetReady(true);
    info->SetHwTypeCode(901);
    info->SetHwSerialNumber("SN");
    response.SetData(std::move(info));
    TPOSAMessage* message = response.Messages.Add(prcUnknownCaller);
    message->DetailMessage.SetMessage("detail");
    auto item = std::make_unique<TPOSAKeyedString>();
    item->SetKey("k");
    message->DetailMessage.Items.Add(std::move(item));
    message->SetDeviceMessage("device");
    response.RequestAssociation.SetId("{RQ}");
    response.RequestAssociation.SetDocumentId("{D}");
    response.SystemInfo.SetPosaRequestProcessStart(At10(0));
    response.SystemInfo.SetPosaRsSend(At10(5150));
    std::string text;
    response.SaveToString(text);

    TPOSAResponse back;
    ASSERT_TRUE(back.LoadFromString(text));
    EXPECT_FALSE(back.HasInvalidData());
    EXPECT_EQ(back.Id, "{RS}");
    ASSERT_EQ(back.GetResponseType(), TPOSARequestType::GetInfo);
    // The cast to a reference throws std::bad_cast if the reader built another class, so the
    // checks below cannot run on the wrong payload type.
    const auto& readInfo = dynamic_cast<const TPOSARsGetInfo&>(*back.Data);
    EXPECT_TRUE(readInfo.Ready);
    EXPECT_EQ(readInfo.HwTypeCode, 901);
    EXPECT_EQ(readInfo.HwSerialNumber, "SN");
    ASSERT_EQ(back.Messages.Count(), 1);
    EXPECT_EQ(back.Messages.Items(0)->Text, "Neidentifikovaný volající.");
    EXPECT_EQ(back.Messages.Items(0)->DetailMessage.Message, "detail");
    EXPECT_EQ(back.Messages.Items(0)->DetailMessage.Items.Count(), 0);  // items are not read
    EXPECT_EQ(back.Messages.Items(0)->DeviceMessage, "device");
    EXPECT_EQ(back.RequestAssociation.Id, "{RQ}");
    EXPECT_EQ(back.RequestAssociation.DocumentId, "{D}");
    // The stamp went through text with three decimals of a second and comes back as a
    // floating-point number, so it is compared with a tolerance and not for equality.
    EXPECT_NEAR(back.SystemInfo.PosaRsSend, At10(5150), 1e-9);
    EXPECT_EQ(back.AuthorMessage->AuthorName, "Lumo – pokladňa");
}

// The code outranks what the document says: text "xyz" is dropped in favour of the text belonging
// to -1003. A message without a code is skipped, which leaves one of the two. The data element is
// absent, yet type="sale" still creates a payload with empty fields.
TEST(ResponseReader, MessageTextComesFromTheCodeAndMissingDataKeepsAnEmptyPayload)
{
    TPOSAResponse response;
    ASSERT_TRUE(response.LoadFromString(
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?><lumo><response type=\"sale\"><messages>"
        "<message type=\"info\" code=\"-1003\" text=\"xyz\"/><message text=\"no code\"/></messages></response></lumo>"));
    ASSERT_EQ(response.Messages.Count(), 1);
    EXPECT_EQ(response.Messages.Items(0)->Text, "Neidentifikovaný volající.");
    ASSERT_EQ(response.GetResponseType(), TPOSARequestType::Sale);
    EXPECT_EQ(dynamic_cast<const TPOSARsSale&>(*response.Data).BillId, "");
}

// Loading returns true because the document itself could be read. The unreadable code is reported
// separately through HasInvalidData, so a caller that looks just at the result of LoadFromString
// would miss it.
TEST(ResponseReader, CodeThatIsNoNumberMarksTheDataInvalid)
{
    TPOSAResponse response;
    EXPECT_TRUE(response.LoadFromString("<lumo><response type=\"ping\"><messages><message code=\"x1\"/></messages>"
                                        "</response></lumo>"));
    EXPECT_TRUE(response.HasInvalidData());
    EXPECT_EQ(response.InvalidDataText(), "'x1' is not a valid integer value");
}

}  // namespace

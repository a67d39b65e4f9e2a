// The chain of interface versions: which steps a document passes, what each
// step changes, and that no content makes a step fail an answer.
#include <gtest/gtest.h>

#include "PosaTestUtil.h"
#include "posa/versions/POSAPackTransformer.h"
#include "posa/versions/POSAVersionSkip001400To001500.h"
#include "posa/versions/POSAVersionSkip001500To001600.h"
#include "posa/versions/POSAVersionSkip001600To002000.h"
#include "posa/versions/POSAVersionSkip002000To002100.h"

using posatest::At;
using posatest::Cp1250;
using posatest::Parse;

namespace {

// This declaration has no line break after it, while the transformer writes CR LF there. The last
// test uses the difference to check what the transformer puts out.
const std::string kDecl = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>";

// Puts content into a request envelope of a given type and version. The id matters beyond the
// envelope: raising to 2.1 copies it into data as documentId, which is why {R} turns up in
// expected results.
std::string Request(const std::string& type, const std::string& version, const std::string& content,
                    const std::string& id = "{R}")
{
    return kDecl + "<lumo><request id=\"" + id + "\" type=\"" + type + "\" version=\"" + version + "\">" +
           Cp1250(content) + "</request></lumo>";
}

// The same for an answer, with the fixed id {S}.
std::string Response(const std::string& type, const std::string& version, const std::string& content)
{
    return kDecl + "<lumo><response id=\"{S}\" type=\"" + type + "\" version=\"" + version + "\">" + Cp1250(content) +
           "</response></lumo>";
}

// The content element's children as written, without the envelope.
std::string Inner(const std::string& text)
{
    // The search starts after <lumo> to get past the declaration, and "<re" fits both request and
    // response. The closing tag is sought from the end, because content such as
    // </referenceReceiptId> begins with the same letters.
    const size_t open = text.find('>', text.find("<re", text.find("<lumo>")));
    const size_t close = text.rfind("</re");
    // Failed searches yield npos and carry through to this check. An envelope without a closing
    // tag of its own gives the marker "<bare>", which no expected content equals.
    if (open == std::string::npos || close == std::string::npos || close < open) return "<bare>";
    // Converted back to UTF-8 so the result can be compared with the literals in this source.
    return platform::Cp1250ToUtf8(text.substr(open + 1, close - open - 1));
}

// The element is "request" or "response", looked up below the root.
std::string Version(const std::string& text, const char* element)
{
    const platform::XmlDocument document = Parse(text);
    return At(document, element).attribute("version");
}

// The steps are indexes on the chain, counted from the newest: 0 joins 2.1 and 2.0, and 3 joins
// 1.5 and 1.4.
struct PathCase {
    std::string from, to;
    bool upgrade;
    std::vector<int> steps;
};

// Raising walks the indexes downwards and lowering walks them upwards, so 1.4 to 1.6 gives {3, 2}
// and 2.1 to 1.6 gives {0, 1}. Equal versions succeed with an empty path and count as no upgrade.
TEST(Transformer, PathsAlongTheChain)
{
    const TPOSAPackTransformer transformer;
    const PathCase cases[] = {
        {"1.4", "2.1", true, {3, 2, 1, 0}}, {"1.5", "2.1", true, {2, 1, 0}}, {"1.6", "2.1", true, {1, 0}},
        {"2.0", "2.1", true, {0}},          {"2.1", "2.0", false, {0}},      {"2.1", "1.6", false, {0, 1}},
        {"2.1", "1.5", false, {0, 1, 2}},   {"2.1", "1.4", false, {0, 1, 2, 3}}, {"1.4", "1.6", true, {3, 2}},
        {"2.1", "2.1", false, {}},          {"1.4", "1.4", false, {}},       {"2.0", "2.0", false, {}},
    };
    for (const PathCase& c : cases) {
        std::vector<int> path;
        // Starts with the opposite of the expected answer, so FindPath has to set the flag itself,
        // also when the path is empty.
        bool upgrade = !c.upgrade;
        ASSERT_TRUE(transformer.FindPath(c.from, c.to, path, upgrade)) << c.from << ">" << c.to;
        EXPECT_EQ(path, c.steps) << c.from << ">" << c.to;
        EXPECT_EQ(upgrade, c.upgrade) << c.from << ">" << c.to;
    }
}

// Versions are matched as exact strings: "2.10", " 2.1" and "2,1" are not taken for 2.1. The
// request call has the unknown version as its source and the response call has it as its target,
// so both ends are checked.
TEST(Transformer, VersionsOffTheChainGiveFalseAndNoText)
{
    const TPOSAPackTransformer transformer;
    const std::string text = Request("ping", "3.0", "<data/>");
    for (const std::string version : {"3.0", "", "2.10", " 2.1", "2,1"}) {
        // The old content must be gone after a refusal, so a caller that overlooks the false
        // result does not send a stale document.
        std::string result = "stale";
        EXPECT_FALSE(transformer.TransformRequest(text, version, TPOSARequestType::Ping, "2.1", result)) << version;
        EXPECT_EQ(result, "");
        EXPECT_FALSE(transformer.TransformResponse(text, "2.1", TPOSARequestType::Ping, version, result)) << version;
        EXPECT_EQ(result, "");
    }
}

// The doubled space, the leading blanks and the plain line feed would not survive parsing and
// writing again. Their presence in the result shows that equal versions return the text without a
// pass through the XML code.
TEST(Transformer, EqualVersionsGiveTheTextUntouched)
{
    const TPOSAPackTransformer transformer;
    const std::string text = "  <lumo><request  version=\"2.1\"/></lumo>\n";
    std::string result;
    ASSERT_TRUE(transformer.TransformRequest(text, "2.1", TPOSARequestType::Sale, "2.1", result));
    EXPECT_EQ(result, text);
}

// The constructor verifies the chain. The first step has to start at 2.1, and each step's older
// version has to be the newer version of the next. An empty chain is accepted.
TEST(Transformer, ChainCheck)
{
    // Builds a chain from pairs of newer and older version, listed from the newest down.
    auto chainOf = [](std::vector<std::pair<const char*, const char*>> steps) {
        TPOSAVersionSkips chain;
        for (const auto& [newer, older] : steps) chain.Add(std::make_unique<TPOSAVersionSkip>(newer, older));
        return chain;
    };
    EXPECT_NO_THROW(TPOSAPackTransformer(chainOf({})));
    EXPECT_NO_THROW(TPOSAPackTransformer(chainOf({{"2.1", "2.0"}, {"2.0", "1.6"}})));
    try {
        // The chain is consistent in itself but begins at 2.0, so it is refused for its top.
        TPOSAPackTransformer(chainOf({{"2.0", "1.6"}}));
        FAIL() << "no exception";
    } catch (const TPOSAVersionTransformException& e) {
        EXPECT_STREQ(e.what(), "top VersionSkip integrity error");
    }
    try {
        // The top is right, but 2.0 is followed by a step that starts at 1.6, which leaves the way
        // from 2.0 to 1.6 uncovered.
        TPOSAPackTransformer(chainOf({{"2.1", "2.0"}, {"1.6", "1.5"}}));
        FAIL() << "no exception";
    } catch (const TPOSAVersionTransformException& e) {
        EXPECT_STREQ(e.what(), "VersionSkips integrity error");
    }
}

// A step knows its two ends and nothing else. A third version raises instead of giving false,
// because false would be taken to mean the newer end and the document would be converted in the
// wrong direction.
TEST(VersionSkip, StepGivenAForeignVersionRaises)
{
    TPOSAVersionSkip step("2.1", "2.0");
    EXPECT_TRUE(step.IsOlderVersion("2.0"));
    EXPECT_FALSE(step.IsOlderVersion("2.1"));
    EXPECT_THROW(step.IsOlderVersion("1.6"), TPOSAVersionTransformException);
}

// A kind with nothing registered on a step still gets the new version number, so the envelope
// stays true to the path. The content is left alone: requestAssociation survives down to 1.4 here,
// although the step from 2.1 to 2.0 removes it from other answers.
TEST(Transformer, KindWithoutSkipsGetsOnlyItsVersionRewrittenOnEveryStep)
{
    const TPOSAPackTransformer transformer;
    std::string result;
    const std::string response = Response("empty", "2.1", "<requestAssociation id=\"x\"/><messages/>");
    ASSERT_TRUE(transformer.TransformResponse(response, "2.1", TPOSARequestType::Empty, "1.4", result));
    EXPECT_EQ(Version(result, "response"), "1.4");
    EXPECT_EQ(Inner(result), "<requestAssociation id=\"x\"/><messages/>");

    const std::string ping = Request("ping", "1.4", "<authorMessage><when>05.03.2012 14:07:09</when></authorMessage><data/>");
    // Index 3 is the step between 1.4 and 1.5. It leaves the when element as it is; turning it
    // into time belongs to the step from 1.6 to 2.0.
    const TPOSAVersionSkip& lowest = *transformer.VersionSkips.GetItem(3);
    const std::string raised = lowest.TransformRequestStep("1.4", TPOSARequestType::Ping, ping);
    EXPECT_EQ(Version(raised, "request"), "1.5");
    EXPECT_EQ(Inner(raised), "<authorMessage><when>05.03.2012 14:07:09</when></authorMessage><data/>");
}

// One step applied in one direction to one document.
struct StepCase {
    // Before and after hold the content inside the envelope. The up flag chooses which end of the
    // step the document starts from, and the name must be unique within its group, since it
    // becomes the test name.
    const char* name;
    int step;  // index on the chain
    bool request;
    bool up;
    std::string type;
    std::string before;
    std::string after;
};

class VersionStep : public testing::TestWithParam<StepCase> {};

// Calls a single step directly, without the path search, so a failure points to one pair of
// versions.
TEST_P(VersionStep, ChangesTheDocumentAsTheVersionsDiffer)
{
    const StepCase& c = GetParam();
    const TPOSAPackTransformer transformer;
    const TPOSAVersionSkip& step = *transformer.VersionSkips.GetItem(c.step);
    // The direction is not passed to the step as such: it follows from the version the document
    // comes in with. The older end means raising, the newer end means lowering.
    const std::string version = c.up ? step.OlderVersion : step.NewerVersion;
    const TPOSARequestType kind = StrToPOSARequestType(c.type);
    const std::string text = c.request ? Request(c.type, version, c.before) : Response(c.type, version, c.before);
    const std::string result = c.request ? step.TransformRequestStep(version, kind, text)
                                         : step.TransformResponseStep(version, kind, text);
    EXPECT_EQ(Version(result, c.request ? "request" : "response"), c.up ? step.NewerVersion : step.OlderVersion);
    EXPECT_EQ(Inner(result), c.after);
}

// The x element between the items stands for foreign content. It is expected to keep its place and
// gain no notes.
const std::string kSale14 = "<data><items><item><id>1</id></item><x/><item><id>2</id></item></items></data>";
const std::string kSale15 =
    "<data><items><item><id>1</id><notes/></item><x/><item><id>2</id><notes/></item></items><notes/></data>";

// Raising a sale appends empty notes to each item and to data; lowering takes away the first notes
// of each, so a second one stays. A sale or payment answer going down swaps billId and reportZId
// for an integer number: "1207" gives 1207, while "" and "B-77" give 0. A cash answer going down
// gets number 0 whatever its billId. Going up, a payment answer keeps number and gains billId 1207
// and reportZId 0, while a cash answer just loses number.
INSTANTIATE_TEST_SUITE_P(
    From14To15, VersionStep,
    testing::Values(
        StepCase{"SaleUpAddsNotes", 3, true, true, "sale", kSale14, kSale15},
        StepCase{"SaleDownRemovesFirstNotes", 3, true, false, "saleRefund",
                 "<data><notes>1</notes><items><item><notes/><notes/></item></items><notes>2</notes></data>",
                 "<data><items><item><notes/></item></items><notes>2</notes></data>"},
        StepCase{"SaleWithoutItems", 3, true, true, "sale", "<data><title/></data>", "<data><title/><notes/></data>"},
        StepCase{"SaleWithoutData", 3, true, true, "sale", "<authorMessage/>", "<authorMessage/>"},
        StepCase{"PaymentRequestUnchanged", 3, true, true, "payment", "<data><x/></data>", "<data><x/></data>"},
        StepCase{"SaleAnswerDownToNumber", 3, false, false, "sale",
                 "<data><billId>1207</billId><reportZId>35</reportZId></data>", "<data><number>1207</number></data>"},
        StepCase{"SaleAnswerEmptyBillId", 3, false, false, "sale", "<data><billId/><reportZId>35</reportZId></data>",
                 "<data><number>0</number></data>"},
        // The receipt is printed already: a bill id that is no integer still answers.
        StepCase{"PaymentAnswerBillIdWithLetters", 3, false, false, "paymentRefund",
                 "<data><billId>B-77</billId><reportZId>35</reportZId></data>", "<data><number>0</number></data>"},
        StepCase{"CashAnswerDownKeepsBillId", 3, false, false, "cashIn", "<data><billId>88</billId></data>",
                 "<data><billId>88</billId><number>0</number></data>"},
        StepCase{"ReportZAnswerDown", 3, false, false, "reportZ", "<data><reportZId>35</reportZId></data>", "<data/>"},
        StepCase{"PaymentAnswerUp", 3, false, true, "payment", "<data><number>1207</number></data>",
                 "<data><number>1207</number><billId>1207</billId><reportZId>0</reportZId></data>"},
        StepCase{"CashAnswerUp", 3, false, true, "cashOut", "<data><number>5</number></data>", "<data/>"},
        StepCase{"ReportZAnswerUp", 3, false, true, "reportZ", "<data/>", "<data><reportZId>0</reportZId></data>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Raising appends an empty article to each item without looking for one already there, so article
// A is joined by a second, empty one. Lowering removes the first article of an item and leaves the
// next. Answers pass with nothing but a new version, and a sale without items is left as it is.
INSTANTIATE_TEST_SUITE_P(
    From15To16, VersionStep,
    testing::Values(
        StepCase{"ItemsGainArticle", 2, true, true, "sale",
                 "<data><items><item><id>1</id><article>A</article></item><y/></items></data>",
                 "<data><items><item><id>1</id><article>A</article><article/></item><y/></items></data>"},
        StepCase{"ItemsLoseFirstArticle", 2, true, false, "saleRefund",
                 "<data><items><item><article>A</article><article/></item></items></data>",
                 "<data><items><item><article/></item></items></data>"},
        StepCase{"SaleAnswerUnchanged", 2, false, false, "sale", "<data><billId>1</billId></data>",
                 "<data><billId>1</billId></data>"},
        StepCase{"NoItems", 2, true, true, "sale", "<data/>", "<data/>"}),
    [](const auto& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    From16To20, VersionStep,
    testing::Values(
        StepCase{"WhenBecomesTimeInPlace", 1, true, true, "ping",
                 "<authorMessage><authorId>A</authorId><when>05.03.2012 14:07:09</when><authorName>N</authorName>"
                 "</authorMessage><data/>",
                 "<authorMessage><authorId>A</authorId><time>2012-03-05T14:07:09.000</time><authorName>N</authorName>"
                 "</authorMessage><data/>"},
        StepCase{"TimeBecomesWhen", 1, false, false, "sale",
                 "<authorMessage><time>2012-03-05T14:07:09.123+01:00</time></authorMessage><data><billId>1</billId></data>",
                 "<authorMessage><when>05.03.2012 14:07:09</when></authorMessage><data><billId>1</billId></data>"},
        StepCase{"ImpossibleDateIsZeroDate", 1, true, true, "ping",
                 "<authorMessage><when>31.02.2012 10:00:00</when></authorMessage><data/>",
                 "<authorMessage><time>0000-00-00T10:00:00.000</time></authorMessage><data/>"},
        StepCase{"WithoutWhenOnlyTheVersion", 1, true, true, "ping", "<authorMessage/><data/>", "<authorMessage/><data/>"},
        StepCase{"SaleLowering", 1, true, false, "sale",
                 "<data><paragon/><partnerInfo><name/><registrationId/><receiptRequest/></partnerInfo><items>"
                 "<item type=\"positive\"><referenceReceiptId/></item><item type=\"eliminationCorrection\"/>"
                 "<item type=\"emptyPackagesRefund\"/><item type=\"advanceDeduction\"><referenceReceiptId/></item>"
                 "<item type=\"replacementCorrection\"/><item type=\"AdvanceDeduction\"/></items></data>",
                 "<data><partnerInfo><name/></partnerInfo><items><item type=\"positive\"/><item type=\"refund\"/>"
                 "<item type=\"emptyPackagesRefund\"/><item type=\"refund\"/><item type=\"positive\"/>"
                 "<item type=\"AdvanceDeduction\"/></items></data>"},
        StepCase{"PaymentRefundLoweringWithoutPartner", 1, true, false, "paymentRefund",
                 "<data><number>N</number><paragon/><referenceReceiptId/><price>1</price></data>",
                 "<data><price>1</price></data>"},
        StepCase{"CashRequestLosesParagon", 1, true, false, "cashOut", "<data><paragon/><payments/></data>",
                 "<data><payments/></data>"},
        StepCase{"CashAnswerUpGainsBillId", 1, false, true, "cashIn", "<data/>", "<data><billId/></data>"},
        StepCase{"CashAnswerDownLosesBillId", 1, false, false, "cashOut", "<data><billId>8</billId></data>", "<data/>"},
        StepCase{"CashAnswerWithoutData", 1, false, true, "cashIn", "<messages/>", "<messages/>"},
        StepCase{"UnknownKindKeepsWhen", 1, true, true, "nothing",
                 "<authorMessage><when>05.03.2012 14:07:09</when></authorMessage>",
                 "<authorMessage><when>05.03.2012 14:07:09</when></authorMessage>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Raising writes the request's id into data as documentId, replacing a value already there;
// getInfo is exempt, and lowering does not take the attribute out. An answer going down loses
// requestAssociation, and each detailMessage turns its message attribute into plain text and drops
// its keyed items, so one without the attribute ends up empty. Raising an answer does not invent
// an association.
INSTANTIATE_TEST_SUITE_P(
    From20To21, VersionStep,
    testing::Values(
        StepCase{"DocumentIdFromRequestId", 0, true, true, "sale", "<data/>", "<data documentId=\"{R}\"/>"},
        StepCase{"DocumentIdReplaced", 0, true, true, "cashIn", "<data documentId=\"other\"/>",
                 "<data documentId=\"{R}\"/>"},
        StepCase{"GetInfoUnchanged", 0, true, true, "getInfo", "<data/>", "<data/>"},
        StepCase{"RequestDownKeepsDocumentId", 0, true, false, "sale", "<data documentId=\"D\"/>",
                 "<data documentId=\"D\"/>"},
        StepCase{"AnswerLosesAssociationAndKeyedDetail", 0, false, false, "ping",
                 "<messages><message type=\"error\" code=\"-1009\" text=\"t\"><detailMessage message=\"Chyba tlačiarne\">"
                 "<item key=\"a\">1</item><item key=\"b\">2</item></detailMessage><deviceMessage>d</deviceMessage>"
                 "</message><other/></messages><requestAssociation id=\"x\"/><data/>",
                 "<messages><message type=\"error\" code=\"-1009\" text=\"t\"><detailMessage>Chyba tlačiarne"
                 "</detailMessage><deviceMessage>d</deviceMessage></message><other/></messages><data/>"},
        StepCase{"DetailWithoutMessageEmptied", 0, false, false, "sale",
                 "<messages><message><detailMessage><item key=\"a\">1</item></detailMessage></message></messages>",
                 "<messages><message><detailMessage/></message></messages>"},
        StepCase{"AnswerUpGetsNoAssociation", 0, false, true, "sale", "<messages/>", "<messages/>"}),
    [](const auto& info) { return std::string(info.param.name); });

// Covers text that does not parse and XML whose root is not lumo. Each step returns it unchanged,
// without an exception and without touching a version, both when raising a request and when
// lowering an answer.
TEST(VersionSteps, TextThatIsNoDocumentPassesUnchanged)
{
    const TPOSAPackTransformer transformer;
    for (int index = 0; index < transformer.VersionSkips.Count(); ++index) {
        const TPOSAVersionSkip& step = *transformer.VersionSkips.GetItem(index);
        for (const std::string& text : {std::string("not xml"), kDecl + "<other><request/></other>"}) {
            EXPECT_EQ(step.TransformRequestStep(step.OlderVersion, TPOSARequestType::Sale, text), text);
            EXPECT_EQ(step.TransformResponseStep(step.NewerVersion, TPOSARequestType::CashIn, text), text);
        }
    }
}

// A request whose content does not fit the newer version keeps its version
// (the engine answers -1010); nothing raises out of the transformer.
TEST(Transformer, RequestThatCannotBeRaisedGivesFalseWithTheReason)
{
    const TPOSAPackTransformer transformer;
    struct Case {
        std::string text;
        TPOSARequestType kind;
        std::string error;
    };
    // The day is read from the first two characters, so "5.3.2012" offers "5." where "05" is
    // needed. The second request is refused with "invalid operation".
    const Case cases[] = {
        {Request("ping", "1.6", "<authorMessage><when>5.3.2012 14:07:09</when></authorMessage><data/>"),
         TPOSARequestType::Ping, "'5.' is not a valid integer value"},
        {Request("registerLocation", "1.4", "<data/>"), TPOSARequestType::RegisterLocation, "invalid operation"},
    };
    for (const Case& c : cases) {
        std::string result = "stale";
        std::string error;
        // The last argument is optional and receives the reason. The step's exception ends inside
        // the transformer, which answers false, clears the result and passes on the message.
        EXPECT_FALSE(transformer.TransformRequest(c.text, "1.6", c.kind, "2.1", result, &error));
        EXPECT_EQ(result, "");
        EXPECT_EQ(error, c.error);
    }
}

// Follows one request through all four steps. Notes come from the step to 1.5, article from the
// step to 1.6, the time element from the step to 2.0 and documentId from the step to 2.1. Notes
// standing before article in each item shows that the steps ran from the oldest up.
TEST(Transformer, RaisedFrom14ThroughEveryStep)
{
    const TPOSAPackTransformer transformer;
    std::string result;
    ASSERT_TRUE(transformer.TransformRequest(
        Request("sale", "1.4", "<authorMessage><when>05.03.2012 14:07:09</when></authorMessage>" + kSale14),
        "1.4", TPOSARequestType::Sale, "2.1", result));
    EXPECT_EQ(Version(result, "request"), "2.1");
    EXPECT_EQ(Inner(result),
              "<authorMessage><time>2012-03-05T14:07:09.000</time></authorMessage><data documentId=\"{R}\"><items>"
              "<item><id>1</id><notes/><article/></item><x/><item><id>2</id><notes/><article/></item></items><notes/>"
              "</data>");
}

// Each step may parse and write the text again, so one conversion too many or too few would garble
// the letters by the end. The first check looks at the raw windows-1250 bytes, the second at the
// text turned back to UTF-8.
TEST(Transformer, CzechLettersSurviveEveryStep)
{
    const TPOSAPackTransformer transformer;
    std::string up;
    std::string down;
    const std::string text = Request("sale", "1.4", "<data><title>Příliš žluťoučký kůň</title></data>");
    ASSERT_TRUE(transformer.TransformRequest(text, "1.4", TPOSARequestType::Sale, "2.1", up));
    EXPECT_NE(up.find(Cp1250("<title>Příliš žluťoučký kůň</title>")), std::string::npos);
    ASSERT_TRUE(transformer.TransformRequest(up, "2.1", TPOSARequestType::Sale, "1.4", down));
    // The trip down is not an exact inverse. The notes added on the way up are removed again, but
    // documentId stays, since lowering from 2.1 keeps it.
    EXPECT_EQ(Inner(down), "<data documentId=\"{R}\"><title>Příliš žluťoučký kůň</title></data>");
    // A backward search limited to position 0 tests whether the text begins with the declaration
    // and CR LF. The input had no line break there, so it was written by the transformer.
    EXPECT_EQ(down.rfind(kDecl + "\r\n", 0), 0u);
}

}  // namespace

// Reading and writing the request envelope: what makes a document a request,
// what a missing part leaves, and what a value that does not convert does.
#include <gtest/gtest.h>

#include <fstream>

#include "PosaTestUtil.h"
#include "library/PREVDtTm.h"
#include "posa/POSARequest.h"
#include "posa/payloads/POSADisplayText.h"
#include "posa/payloads/POSAPing.h"
#include "posa/payloads/POSAReportI.h"
#include "posa/payloads/POSASale.h"

namespace {

const std::string kDecl = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>";

// Both parts are inserted as they are, with no escaping or conversion. Text with accented letters
// must therefore be passed as windows-1250 bytes, to agree with the declaration.
std::string Request(const std::string& attributes, const std::string& content)
{
    return kDecl + "<lumo><request " + attributes + ">" + content + "</request></lumo>";
}

// Plain ASCII, so it needs no conversion. The time has a different value in each part, which lets
// a test notice swapped day and month or swapped hours and minutes.
const std::string kAuthor =
    "<authorMessage><time>2024-03-05T14:07:09.000</time><authorId>A1</authorId><authorName>Kasa</authorName>"
    "<responseFileName>c.ars</responseFileName></authorMessage>";

// `loads` and `kind` are separate on purpose: a document can load as a request and still have the
// kind Empty.
struct KindCase {
    const char* name;
    std::string text;
    bool loads;
    TPOSARequestType kind;
};

class RequestKind : public testing::TestWithParam<KindCase> {};

TEST_P(RequestKind, LoadsWithTheKindThatTypeAndDataGive)
{
    // A fresh object for each case, so after a failed load the kind is the Empty it started with.
    TPOSARequest request;
    EXPECT_EQ(request.LoadFromString(GetParam().text), GetParam().loads);
    EXPECT_EQ(request.GetRequestType(), GetParam().kind);
    // Neither a failed load nor an unknown type counts as invalid data; that state is kept for
    // values that do not convert.
    EXPECT_FALSE(request.HasInvalidData());
}

// The kind follows from the payload, not from the type alone: `ping` without `data` loads but
// stays Empty, and so does `data` under a missing or differently cased type. Loading fails when
// the root is not exactly `lumo`, when no `request` stands directly inside it, and when the text
// is empty or not well formed. A missing declaration is no obstacle.
INSTANTIATE_TEST_SUITE_P(
    Envelope, RequestKind,
    testing::Values(
        KindCase{"PingWithEmptyData", Request("id=\"1\" type=\"ping\"", kAuthor + "<data/>"), true, TPOSARequestType::Ping},
        KindCase{"PingWithoutData", Request("id=\"1\" type=\"ping\"", kAuthor), true, TPOSARequestType::Empty},
        KindCase{"CapitalisedType", Request("id=\"1\" type=\"Ping\"", kAuthor + "<data/>"), true, TPOSARequestType::Empty},
        KindCase{"TypeEmpty", Request("id=\"1\" type=\"empty\"", kAuthor + "<data/>"), true, TPOSARequestType::Empty},
        KindCase{"NoType", Request("id=\"1\"", kAuthor + "<data/>"), true, TPOSARequestType::Empty},
        KindCase{"RootInOtherCase", kDecl + "<Lumo><request type=\"ping\"><data/></request></Lumo>", false,
                 TPOSARequestType::Empty},
        KindCase{"RequestAtTheTop", kDecl + "<request type=\"ping\"><data/></request>", false, TPOSARequestType::Empty},
        KindCase{"ResponseInsteadOfRequest", kDecl + "<lumo><response type=\"ping\"><data/></response></lumo>", false,
                 TPOSARequestType::Empty},
        KindCase{"NotWellFormed", kDecl + "<lumo><request type=\"ping\"><data></lumo>", false, TPOSARequestType::Empty},
        KindCase{"NoText", "", false, TPOSARequestType::Empty},
        KindCase{"NoDeclarationReadAsWindows1250", "<lumo><request type=\"ping\"><data/></request></lumo>", true,
                 TPOSARequestType::Ping}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestEnvelope, ReadsIdVersionAndAuthorMessage)
{
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(Request("id=\"{X}\" type=\"ping\" version=\"1.4\"", kAuthor + "<data/>")));
    EXPECT_EQ(request.Id, "{X}");
    EXPECT_EQ(request.Version, "1.4");
    ASSERT_TRUE(request.AuthorMessage);
    EXPECT_EQ(request.AuthorMessage->AuthorId, "A1");
    EXPECT_EQ(request.AuthorMessage->AuthorName, "Kasa");
    EXPECT_EQ(request.AuthorMessage->ResponseFileName, "c.ars");
    // EncodeDayNumber takes day, month, year, so 5, 3 stands for 5 March.
    EXPECT_EQ(request.AuthorMessage->Date, EncodeDayNumber(5, 3, 2024));
    // The time of day is held in seconds since midnight: 50400 + 420 + 9 = 50829 for 14:07:09.
    EXPECT_EQ(request.AuthorMessage->Time, 14 * 3600 + 7 * 60 + 9);
}

TEST(RequestEnvelope, MissingPartsKeepWhatTheObjectHad)
{
    TPOSARequest request;
    // A new object already has an id before anything is loaded, and a request without one must
    // leave it alone.
    const std::string createdId = request.Id;
    EXPECT_EQ(createdId.size(), 38u);
    ASSERT_TRUE(request.LoadFromString(Request("type=\"ping\"", "<data/>")));
    // The version of a new object, kept because the document names none.
    EXPECT_EQ(request.Version, "2.1");
    EXPECT_EQ(request.Id, createdId);
    EXPECT_FALSE(request.AuthorMessage);  // answered -1006 by the engine

    // The same object is loaded twice more. The last document has neither id nor version, so
    // `first` and `2.0` remain from the one before it; reusing an object therefore carries these
    // values over.
    ASSERT_TRUE(request.LoadFromString(Request("id=\"first\" type=\"ping\" version=\"2.0\"", "<data/>")));
    ASSERT_TRUE(request.LoadFromString(Request("type=\"ping\"", kAuthor + "<data/>")));
    EXPECT_EQ(request.Id, "first");
    EXPECT_EQ(request.Version, "2.0");
}

TEST(RequestEnvelope, AuthorMessageWithoutResponseFileNameHasNone)
{
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(
        Request("type=\"ping\"", "<authorMessage><authorId>A</authorId></authorMessage><data/>")));
    ASSERT_TRUE(request.AuthorMessage);
    // The author message itself exists, and its missing parts read as an empty text and day 0
    // instead of failing the load.
    EXPECT_EQ(request.AuthorMessage->ResponseFileName, "");
    EXPECT_EQ(request.AuthorMessage->Date, 0);
}

TEST(RequestEnvelope, FileLinesAreJoinedWithoutSeparators)
{
    posatest::TempDir dir;
    // The text mixes CR LF, a lone LF and a lone CR. The breaks stand between elements, except for
    // one inside authorName: `Kas`, a break and `a` must come out as `Kasa`, with no space put in.
    const std::string split = kDecl +
                              "\r\n<lumo>\n  <request id=\"7\" type=\"ping\">\r"
                              "    <authorMessage><authorId>A1</authorId><authorName>Kas\r\na</authorName></authorMessage>\r\n"
                              "    <data/>\n  </request>\n</lumo>\r\n";
    // Binary mode keeps the line ends exactly as given. The temporary stream is closed at the end
    // of the statement, so the file is complete before it is read.
    std::ofstream(dir.path("split.arq"), std::ios::binary) << split;
    TPOSARequest request;
    std::string text;
    ASSERT_TRUE(request.LoadFromFileText(dir.path("split.arq"), text));
    // The caller gets the joined text, without the line ends of the file.
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(request.FileName, dir.path("split.arq"));
    EXPECT_EQ(request.Id, "7");
    EXPECT_EQ(request.GetRequestType(), TPOSARequestType::Ping);
    EXPECT_EQ(request.AuthorMessage->AuthorName, "Kasa");
}

TEST(RequestEnvelope, FileThatCannotBeOpenedGivesFalse)
{
    posatest::TempDir dir;
    TPOSARequest request;
    // Both the name and the text are given old values, to show that a failed read clears the text
    // but leaves the file name of the object unchanged.
    request.SetFileName("before");
    std::string text = "stale";
    EXPECT_FALSE(request.LoadFromFileText(dir.path("missing.arq"), text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(request.FileName, "before");
}

// A request whose envelope reads is always answered: a value that does not
// convert leaves the payload in place with the conversion text, which its
// validation reports for the -1013 answer.
struct InvalidCase {
    // `text` is the complete message expected, compared whole both on the request and from the
    // validation of its payload.
    const char* name;
    std::string type;
    std::string content;
    std::string text;
};

class InvalidPayload : public testing::TestWithParam<InvalidCase> {};

TEST_P(InvalidPayload, EnvelopeReadsAndValidationCarriesTheConversionText)
{
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(Request("id=\"9\" type=\"" + GetParam().type + "\"", GetParam().content)));
    EXPECT_EQ(request.Id, "9");
    // Reading goes on after a bad value, so the response file name needed for an answer is
    // available even when the time before it in the author message is the part that failed.
    ASSERT_TRUE(request.AuthorMessage);
    EXPECT_EQ(request.AuthorMessage->ResponseFileName, "c.ars");
    EXPECT_TRUE(request.HasInvalidData());
    EXPECT_EQ(request.InvalidDataText(), GetParam().text);
    ASSERT_TRUE(request.Data);
    // The kind is still that of the requested type; invalid data does not turn the request into
    // Empty.
    EXPECT_EQ(request.GetRequestType(), StrToPOSARequestType(GetParam().type));
    std::string text;
    // The payload reports the same text as the request, so a caller that just validates the
    // payload also learns of the failure.
    EXPECT_FALSE(request.Data->Validate(text));
    EXPECT_EQ(text, GetParam().text);
}

// A comma is no decimal separator, so 12,5 is refused, not read as 12. An empty amount is an error
// too, unlike a missing price element. The whole text has to convert: `1a` does not pass as 1. The
// reportI bound is converted because its filter type is `number`. In the last case the bad value
// is in the author message, yet the ping payload carries the text.
INSTANTIATE_TEST_SUITE_P(
    Conversion, InvalidPayload,
    testing::Values(
        InvalidCase{"AmountWithComma", "payment", kAuthor + "<data><price>12,5</price></data>",
                    "'12,5' is not a valid floating point value"},
        InvalidCase{"EmptyAmount", "cashIn", kAuthor + "<data><payments><unit name=\"H\"></unit></payments></data>",
                    "'' is not a valid floating point value"},
        InvalidCase{"LineIdWithLetters", "displayText", kAuthor + "<data><lines><line id=\"1a\">x</line></lines></data>",
                    "'1a' is not a valid integer value"},
        InvalidCase{"NumberBoundWithLetters", "reportI",
                    kAuthor + "<data><filter type=\"number\"><from>1a</from></filter></data>",
                    "'1a' is not a valid integer value"},
        InvalidCase{"AuthorTimeNotANumber", "ping",
                    "<authorMessage><time>yyyy-03-05T14:07:09</time><authorId>A1</authorId>"
                    "<responseFileName>c.ars</responseFileName></authorMessage><data/>",
                    "'yyyy' is not a valid integer value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RequestWriter, WritesEnvelopeInOrderAndBareWithoutAuthorMessage)
{
    TPOSARequest request;
    // A fixed id replaces the generated one, so the output can be compared whole.
    request.SetId("{R}");
    request.SetData(std::make_unique<TPOSAPing>());
    std::string text;
    ASSERT_TRUE(request.SaveToString(text));
    // Without an author message the request element closes at once, leaving out the payload that
    // was set; its kind still appears as the type.
    EXPECT_EQ(text, kDecl + "\r\n<lumo><request id=\"{R}\" type=\"ping\" version=\"2.1\"/></lumo>\r\n");

    // With an author message present, the same request now gets its children, `data` included.
    auto author = std::make_unique<TPOSAAuthorMessage>();
    author->SetAuthorId("A");
    author->SetAuthorName("Žltý kôň");
    request.SetAuthorMessage(std::move(author));
    request.SetVersion("2.0");
    ASSERT_TRUE(request.SaveToString(text));
    // The time was never set and is written as zeros. The response file name is empty and its
    // element is left out, while the name is written in windows-1250.
    EXPECT_EQ(text, kDecl + "\r\n<lumo><request id=\"{R}\" type=\"ping\" version=\"2.0\"><authorMessage>"
                            "<time>0000-00-00T00:00:00.000</time><authorId>A</authorId><authorName>" +
                        posatest::Cp1250("Žltý kôň") + "</authorName></authorMessage><data/></request></lumo>\r\n");

    // The zero time reads back as day 0, without a conversion error, so a request written by this
    // class can be loaded again.
    TPOSARequest back;
    ASSERT_TRUE(back.LoadFromString(text));
    EXPECT_EQ(back.AuthorMessage->Date, 0);
    EXPECT_EQ(back.AuthorMessage->AuthorName, "Žltý kôň");
}

TEST(RequestWriter, RequestWithoutPayloadIsWrittenAsEmptyKind)
{
    TPOSARequest request;
    request.SetId("{R}");
    // An author message alone is not enough to open the element: with no payload set, the request
    // is written bare and has the type `empty`.
    request.SetAuthorMessage(std::make_unique<TPOSAAuthorMessage>());
    std::string text;
    request.SaveToString(text);
    EXPECT_NE(text.find("<request id=\"{R}\" type=\"empty\" version=\"2.1\"/>"), std::string::npos) << text;
}

TEST(RequestWriter, SaveToFileEndsEveryLineWithCrLfAndReplacesTheFile)
{
    posatest::TempDir dir;
    const std::string path = dir.path("out.ars");
    // Longer than the new content, so any tail left by overwriting without truncation would show
    // in the comparison.
    std::ofstream(path) << "old content that is longer than the new one, much longer indeed";
    TPOSARequest request;
    request.SetId("{R}");
    request.SetData(std::make_unique<TPOSAPing>());
    ASSERT_TRUE(request.SaveToFile(path));
    // Read in binary mode, since text mode may turn CR LF into LF and hide the line ends being
    // checked.
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, kDecl + "\r\n<lumo><request id=\"{R}\" type=\"ping\" version=\"2.1\"/></lumo>\r\n");

    // A missing folder is not created; saving returns false.
    EXPECT_FALSE(request.SaveToFile(dir.path("no-such-folder/out.ars")));
}

}  // namespace

namespace {

TEST(RequestEnvelope, TextWithoutDeclarationIsReadInWindows1250)
{
    TPOSARequest request;
    // The name is given as windows-1250 bytes and compared as UTF-8, so the test covers both the
    // choice of encoding and the conversion.
    ASSERT_TRUE(request.LoadFromString("<lumo><request type=\"ping\"><authorMessage><authorName>" +
                                       posatest::Cp1250("Kôň Žilina") +
                                       "</authorName></authorMessage><data/></request></lumo>"));
    ASSERT_TRUE(request.AuthorMessage);
    EXPECT_EQ(request.AuthorMessage->AuthorName, "Kôň Žilina");
}

TEST(RequestEnvelope, LongAuthorTextsKeepTheirFirst255Characters)
{
    std::string name;
    // Each letter takes two bytes in UTF-8 and one in windows-1250, so a limit counted in UTF-8
    // bytes gives a different result from one counted in characters.
    for (int i = 0; i < 300; ++i) name += "č";
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(Request("type=\"ping\"", "<authorMessage><authorName>" + posatest::Cp1250(name) +
                                                                    "</authorName></authorMessage><data/>")));
    // 255 characters are 510 bytes here. A cut at 255 bytes would end in the middle of a letter,
    // after 127 whole ones.
    EXPECT_EQ(request.AuthorMessage->AuthorName, name.substr(0, 255 * 2));
}

}  // namespace

namespace {

// The declaration's UTF-8 is honoured when the bytes are UTF-8; a caller that
// declares it but writes its code page is read in windows-1250 as before.
struct EncodingCase {
    const char* name;
    std::string opening;  // what stands before <lumo>
    // The raw bytes of the name as they stand in the document. They need not be valid in the
    // declared encoding, unlike `expected`, which is UTF-8.
    std::string nameBytes;
    std::string expected;
};

class DeclaredEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(DeclaredEncoding, DecidesHowTheBytesAreRead)
{
    const EncodingCase& c = GetParam();
    TPOSARequest request;
    ASSERT_TRUE(request.LoadFromString(c.opening + "<lumo><request type=\"ping\"><authorMessage><authorName>" +
                                       c.nameBytes + "</authorName></authorMessage><data/></request></lumo>"));
    ASSERT_TRUE(request.AuthorMessage);
    EXPECT_EQ(request.AuthorMessage->AuthorName, c.expected);
}

// Each of these characters exists in windows-1250, so the same text can be written in both
// encodings and give one expected result.
const std::string kLetters = "Káva č ľ ř ž ô ů €";

// A byte order mark alone, without a declaration, selects UTF-8. Windows-1250 text under a UTF-8
// declaration falls back, as its accented bytes do not form valid UTF-8. The fallback applies to
// the whole text: in `K\x81va \xE8` the byte 81 is invalid in UTF-8 and undefined in windows-1250,
// so it becomes the replacement character EF BF BD, while E8 still reads as č. An undefined byte
// thus costs one character and does not fail the load.
INSTANTIATE_TEST_SUITE_P(
    RequestEnvelope, DeclaredEncoding,
    ::testing::Values(
        EncodingCase{"Utf8Declared", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", kLetters, kLetters},
        EncodingCase{"Utf8DeclaredInCapitalsAndSingleQuotes", "<?xml version='1.0' encoding='UTF-8'?>", kLetters,
                     kLetters},
        EncodingCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF", kLetters, kLetters},
        EncodingCase{"Windows1250Declared", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n",
                     posatest::Cp1250(kLetters), kLetters},
        EncodingCase{"NoDeclaration", "", posatest::Cp1250(kLetters), kLetters},
        EncodingCase{"Utf8DeclaredButWrittenInWindows1250", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n",
                     posatest::Cp1250("Ďakujem, kôň"), "Ďakujem, kôň"},
        EncodingCase{"Utf8DeclaredWithAByteWindows1250LacksToo", "<?xml version=\"1.0\" encoding=\"utf-8\"?>",
                     "K\x81va \xE8", "K\xEF\xBF\xBDva č"},
        EncodingCase{"Windows1250ByteItDoesNotDefine", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>",
                     "K\x98va", "K\xEF\xBF\xBDva"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace

// PegasFM06 command scripts and result files: parameter formats, the lines
// of every command, the file as PegasServer reads it, and how a result is read
// and judged, including results that stop before the script's end.
#include "deviceedge/DeviceCodePage.h"
#include "deviceedge/FileExchange.h"
#include "devices/pegasfm06/script/PegasFM06Script.h"
#include "library/PREVDtTm.h"
#include "platform/ConvertError.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

using namespace pegasfm06;

namespace {

// The raw value counts ten-thousandths and the cast drops the fraction, so half a unit is added
// away from zero first. -3.2 becomes -32000.5 and then -32000; adding +0.5 instead would give
// -31999.
Currency Money(double value)
{
    return Currency::fromRaw(static_cast<std::int64_t>(value * 10000 + (value < 0 ? -0.5 : 0.5)));
}

std::string ReadFile(const std::string& path)
{
    // Binary mode keeps \r\n as it is in the file, which the line end checks depend on. A file
    // that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct TTextCase {
    const char* name;
    std::string text;
    std::string escaped;
};

void PrintTo(const TTextCase& c, std::ostream* os)
{
    *os << c.name;
}

class PegasEscape : public testing::TestWithParam<TTextCase> {};

TEST_P(PegasEscape, KeepsTheScriptLineWhole)
{
    EXPECT_EQ(EscapeText(GetParam().text), GetParam().escaped);
}

// Unwanted bytes are replaced one for one, so CRLF gives two blanks. A backslash in the text is
// blanked as well, which leaves the ones put before commas as the sole backslashes in the result.
// The literals are split after \x1B and \xE9 because a following a or b would be read as another
// hex digit, and the explicit 4 is the byte count.
INSTANTIATE_TEST_SUITE_P(
    Texts, PegasEscape,
    testing::Values(TTextCase{"CommaGetsBackslash", "a,b", "a\\,b"}, TTextCase{"TildeBlank", "a~b", "a b"},
                    TTextCase{"BackslashBlank", "a\\b", "a b"}, TTextCase{"TabBlank", "a\tb", "a b"},
                    TTextCase{"CRLFBlank", "a\r\nb", "a  b"},
                    TTextCase{"ControlBytesBlank", std::string("a\x1B" "b\x01", 4), "a b "},
                    TTextCase{"OtherBytesStay", "P\xE9" "a;b>c", "P\xE9" "a;b>c"}),
    [](const testing::TestParamInfo<TTextCase>& info) { return std::string(info.param.name); });

TEST(PegasFormats, AmountsTendersLettersDates)
{
    EXPECT_EQ(AmountText(Money(12.5)), "12.5");
    EXPECT_EQ(AmountText(Money(100)), "100");
    EXPECT_EQ(AmountText(Money(0.05)), "0.05");
    EXPECT_EQ(AmountText(Money(-3.2)), "-3.2");
    EXPECT_EQ(AmountText(Currency()), "0");
    EXPECT_EQ(AmountText(Money(1)), "1");
    // Tender 0 and the out-of-range 20 both fall back to 16, while 7 is passed on unchanged.
    EXPECT_EQ(TenderNumber(0), 16);
    EXPECT_EQ(TenderNumber(7), 7);
    EXPECT_EQ(TenderNumber(20), 16);
    EXPECT_EQ(VatLetter(1), "A");
    // Numbers without a letter of their own, here 0 and 9, fall back to A.
    EXPECT_EQ(VatLetter(0), "A");
    EXPECT_EQ(VatLetter(9), "A");
    EXPECT_EQ(VatLetter(5), "E");
    EXPECT_EQ(DateText(EncodeDayNumber(5, 3, 2024)), "05032024");
    // The line number is reduced to one digit: 11 gives 1, and the payment case below turns 12
    // into 2.
    EXPECT_EQ(LineNumberDigit(11), 1);
    // The flag is the reverse of the argument: 1 gives 0 and 0 gives 1.
    EXPECT_EQ(IntervalDetailFlag(1), 0);
    EXPECT_EQ(IntervalDetailFlag(0), 1);
}

// The line is built while the list of cases is evaluated, so the test body has nothing left to do
// but compare two strings.
struct TLineCase {
    const char* name;
    std::string line;
    std::string expected;
};

void PrintTo(const TLineCase& c, std::ostream* os)
{
    *os << c.name;
}

class PegasLines : public testing::TestWithParam<TLineCase> {};

TEST_P(PegasLines, AreWrittenAsPegasServerReadsThem)
{
    EXPECT_EQ(GetParam().line, GetParam().expected);
}

const std::string Text45 = "123456789012345678901234567890123456789012345";
// Exactly as long as the cut allows. The case adds "xx" and expects all 40 commas back, which
// proves that the cut comes before the escaping; the other way round, 40 characters would hold
// just 20 escaped commas.
const std::string Commas40(40, ',');
// 40 commas make an 80-character parameter.
const std::string EscapedCommas40 = [] {
    std::string s;
    for (int i = 0; i < 40; ++i)
        s += "\\,";
    return s;
}();

// The page tells the item builders how to count the cut: one byte is one letter here, while on the
// UTF-8 page a letter can take several bytes.
constexpr std::uint8_t Cp1250 = devcommon::CodePage::CP1250;
constexpr std::uint8_t Utf8 = devcommon::CodePage::UTF8;

// Item arguments are line number, text, total, VAT number, quantity, unit price and unit: 2 times
// 1.2 gives 2.4, and VAT 2 is written as B. An empty unit still leaves its comma, so the number of
// parameters stays the same. itemNegative takes no page and keeps all 45 letters. Journal ids are
// padded to five digits but not shortened, so 123456 stays whole, and a single Z number is written
// as both ends of its range.
INSTANTIATE_TEST_SUITE_P(
    Commands, PegasLines,
    testing::Values(
        TLineCase{"GetVariable", GetVariableLine("E31"), "getVariable:E31"},
        TLineCase{"ParagonBegin", ParagonBeginLine(0, 4, 2), "paragonBegin:0,4,0,0,0,2"},
        TLineCase{"ItemSale", ItemSaleLine(1, "Chlieb", Money(2.4), 2, Money(2), Money(1.2), "ks", Cp1250),
                  "itemSale:1,Chlieb,2.4,B,2,1.2,ks"},
        TLineCase{"ItemSaleCutTo40", ItemSaleLine(2, Text45, Money(1), 1, Money(1), Money(1), "", Cp1250),
                  "itemSale:2," + Text45.substr(0, 40) + ",1,A,1,1,"},
        // On the UTF-8 page the cut counts letters and never splits one: the 40th is "ý".
        TLineCase{"ItemSaleCutTo40LettersOnTheUtf8Page",
                  ItemSaleLine(2, std::string(39, 'a') + "ýčž", Money(1), 1, Money(1), Money(1), "", Utf8),
                  "itemSale:2," + std::string(39, 'a') + "ý,1,A,1,1,"},
        TLineCase{"ItemReturnCutTo40", ItemReturnLine(3, Text45, Money(1), 1, Money(1.5), Money(1), "kg", Cp1250),
                  "itemReturn:3," + Text45.substr(0, 40) + ",1,A,1.5,1,kg"},
        TLineCase{"ItemNegativeWhole", ItemNegativeLine(4, Text45, Money(1), 1, Money(1), Money(1), ""),
                  "itemNegative:4," + Text45 + ",1,A,1,1,"},
        TLineCase{"CommasEscapedAfterCut", ItemSaleLine(5, Commas40 + "xx", Money(1), 1, Money(1), Money(1), "", Cp1250),
                  "itemSale:5," + EscapedCommas40 + ",1,A,1,1,"},
        TLineCase{"ItemDiscount", ItemDiscountLine(6, "Zlava", Money(0.5), 3), "itemDiscount:6,Zlava,0,0.5,C"},
        TLineCase{"Payment", PaymentLine(12, 0, Money(10), Money(4), "Hotovost"), "payment:2,16,10,4,0,Hotovost"},
        TLineCase{"Deposite", DepositeInDrawerLine(1, "Vklad Hotovost", 0, Money(100), 0),
                  "depositeInDrawer:1,Vklad Hotovost,0,100,16"},
        TLineCase{"Announcement", PrintAnnouncementLine(7, "Dakujeme, pridte"), "printAnnouncement:7,Dakujeme\\, pridte"},
        TLineCase{"ParagonEnd", ParagonEndLine(9, 3), "paragonEnd:9,3"},
        TLineCase{"Preline", SetPrelineLine("pred"), "setPreline:pred"},
        TLineCase{"Postline", SetPostlineLine("po"), "setPostline:po"},
        TLineCase{"DrawerOne", DrawerLine(0), "setEscapeSequence:~1B~70~00~20~80"},
        TLineCase{"DrawerTwo", DrawerLine(1), "setEscapeSequence:~1B~70~01~20~80"},
        TLineCase{"ClearDisplay", ClearDisplayLine(1), "clearDisplay:1"},
        TLineCase{"PrintDisplay", PrintDisplayLine(0, "Spolu"), "printDisplay:0,,Spolu"},
        TLineCase{"ReportZ", PrintReportLine("Z", 2), "printReport:Z,2"},
        TLineCase{"IntervalByDate", PrintIntervalFPDLine(0, EncodeDayNumber(1, 2, 2024), EncodeDayNumber(9, 12, 2024)),
                  "printIntervalFPD:0,01022024,09122024"},
        TLineCase{"IntervalByNumber", PrintIntervalFPCLine(1, 10, 20), "printIntervalFPC:1,10,20"},
        TLineCase{"JournalShortIds", PrintJournalStructULine("15", "99"), "printJournalStructU:0001500099"},
        TLineCase{"JournalLongId", PrintJournalStructULine("123456", "7"), "printJournalStructU:12345600007"},
        TLineCase{"JournalZ", PrintJournalStructZLine("15"), "printJournalStructZ:15,15"},
        TLineCase{"Repeat", RepeatParagonLine(), "repeatParagon:"},
        TLineCase{"Destroy", DestroyParagonLine(), "destroyParagon:1,"}),
    [](const testing::TestParamInfo<TLineCase>& info) { return std::string(info.param.name); });

TEST(PegasScriptFile, LastLineWithoutLineEndUnlessAsked)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/s.tmp";
    ASSERT_TRUE(devcommon::WriteRequestFile(file, ScriptText({"a", "b"}, false)));
    EXPECT_EQ(ReadFile(file), "a\r\nb");
    // Writes to the same path again: the earlier "a" and "b" must be gone, so the write replaces
    // the file and does not append to it.
    ASSERT_TRUE(devcommon::WriteRequestFile(file, ScriptText({"clearDisplay:0", "printDisplay:0,,x"}, true)));
    EXPECT_EQ(ReadFile(file), "clearDisplay:0\r\nprintDisplay:0,,x\r\n");
    // A folder that does not exist is not created; the write reports false.
    EXPECT_FALSE(devcommon::WriteRequestFile(dir.path().toStdString() + "/none/s.tmp", ScriptText({"a"}, false)));
}

TEST(PegasResult, LinesAndCodes)
{
    EXPECT_EQ(ResultLineCode("0/getVariable:E31"), 0);
    EXPECT_EQ(ResultLineCode("67/itemSale:1"), 67);
    // -1 stands for a line that is no status, whether the slash is absent or the part before it is
    // not a number.
    EXPECT_EQ(ResultLineCode("no slash"), -1);
    EXPECT_EQ(ResultLineCode("x/y"), -1);
    // The leading ">" is dropped and the closing semicolon adds no empty sixth field.
    EXPECT_EQ(SplitAnswerFields(">E81;57;a;b;c;"), (std::vector<std::string>{"E81", "57", "a", "b", "c"}));
    // A bare ">" gives one empty field and not an empty list.
    EXPECT_EQ(SplitAnswerFields(">"), (std::vector<std::string>{""}));
}

TEST(PegasResult, Judgement)
{
    // The second argument is the number of script lines. The 2 in Cmd(0/2) counts result lines, so
    // the answer line after the status is included.
    auto s = SummarizeResult({"0/getVariable:E31", ">E31;SN1"}, 1);
    EXPECT_FALSE(s.error);
    EXPECT_EQ(s.deviceText, "Cmd(0/2)=0 ");
    // More status lines than the given script length is not an error.
    s = SummarizeResult({"0/getVariable:E31"}, 0);
    EXPECT_FALSE(s.error);
    s = SummarizeResult({"0/paragonBegin:0,0,0,0,0,0", "67/itemSale:1,x", "0/paragonEnd:2,0"}, 3);
    EXPECT_TRUE(s.error);
    EXPECT_EQ(s.deviceText, "Cmd(2/3)=67 chyba číslovania riadkov v príkazoch");
    s = SummarizeResult({"0/a", "97/paragonBegin"}, 2);
    EXPECT_EQ(s.detailText, "Neprovedena denní závěrka.");
    s = SummarizeResult({"0/a", "bad line"}, 2);
    EXPECT_TRUE(s.error);
    EXPECT_EQ(s.deviceText, "Cmd(2/2)=-1 ");
    // An empty result is an error even for a script length of 0.
    s = SummarizeResult({}, 0);
    EXPECT_TRUE(s.error);
    EXPECT_EQ(s.deviceText, "Cmd(0/0)=0 ");
}

TEST(PegasResult, FewerStatusLinesThanTheScriptIsAnError)
{
    // Three script lines, PegasServer answered two of them.
    const auto s = SummarizeResult({"0/paragonBegin:0,0,0,0,0,0", "0/itemSale:1,x", ">E21;5"}, 3);
    EXPECT_TRUE(s.error);
    EXPECT_EQ(s.deviceText, "Cmd(3/3)=-1 bez odpovede tlačiarne");
}

TEST(PegasResult, Variables)
{
    const std::vector<std::string> lines = {"0/paragonEnd:3,0", "0/getVariable:E21", ">E21;123", "4/getVariable:E81",
                                            ">E81;56;a;b;c"};
    std::string answer;
    // The answer is the line after the status of the same variable, so statuses of other commands
    // before it do not disturb the search.
    ASSERT_TRUE(FindVariableAnswer("E21", lines, answer));
    std::int32_t number = 0;
    EXPECT_TRUE(ReadTwoFieldVariable("E21", answer, number));
    EXPECT_EQ(number, 123);
    // A failed status of the variable gives no answer.
    EXPECT_FALSE(FindVariableAnswer("E81", lines, answer));
    // The number of fields must fit exactly; a third field makes the two-field reader refuse the
    // answer.
    EXPECT_FALSE(ReadTwoFieldVariable("E21", ">E21;123;4", number));
    EXPECT_TRUE(ReadFiveFieldVariable("E81", ">E81;57;a;b;c", number));
    EXPECT_EQ(number, 57);
    // The variable name in the answer must also be the one asked for.
    EXPECT_FALSE(ReadFiveFieldVariable("E21", ">E81;57;a;b;c", number));
    // With the right name and field count but no number in the field, the reader throws instead of
    // returning false, so a caller has to be ready for both.
    EXPECT_THROW(ReadTwoFieldVariable("E21", ">E21;x", number), platform::EConvertError);
}

TEST(PegasResult, SerialNumberFromAStatusOfTwoLines)
{
    // The serial number is the second field and later fields are ignored. An absent field or an
    // absent answer line gives an empty string, not an exception.
    EXPECT_EQ(SerialNumberOfStatus({"0/getVariable:E31", ">E31;SN123;x"}), "SN123");
    EXPECT_EQ(SerialNumberOfStatus({"0/getVariable:E31", ">E31"}), "");
    EXPECT_EQ(SerialNumberOfStatus({"0/getVariable:E31"}), "");
}

}  // namespace

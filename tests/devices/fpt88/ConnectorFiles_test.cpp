// FPConnector's request and answer files: hexadecimal command lines, the
// request file as FPConnector reads it, the answer's lines and how an answer
// is judged, including answers that stop before every command was answered.
#include "deviceedge/FileExchange.h"
#include "devices/fpt88/connector/FPT88ConnectorFiles.h"

#include <gtest/gtest.h>

#include <ostream>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

using namespace fpt88;

namespace {

// Binary mode keeps CR LF as two bytes on every platform, which the request file comparisons rely
// on. A file that cannot be opened reads as an empty string, so a missing file shows up as a
// failed comparison and not as an exception.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The default open mode truncates, so a test can write a shorter answer over a longer one. The
// stream closes when the function returns, which puts the bytes in the file before the code under
// test reads it.
void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

TEST(FPT88Hex, BytesBecomeTwoUpperCaseDigits)
{
    EXPECT_EQ(ByteToHex(0xA0), "A0");
    EXPECT_EQ(ByteToHex(0x0B), "0B");
    EXPECT_EQ(TextToHex("LP"), "4C50");
    // A byte above 7F is negative where char is signed. It must be converted as an unsigned byte,
    // or the digits would come out sign-extended instead of "A0".
    EXPECT_EQ(TextToHex(std::string("\xA0", 1)), "A0");
    EXPECT_EQ(TextToHex(""), "");
}

TEST(FPT88Hex, ControlBytesLeaveRequestTexts)
{
    // Ten bytes go in and six come out: ESC, LF, tab and 1F are dropped without a blank in their
    // place.
    EXPECT_EQ(WithoutControlBytes(std::string("Ro\x1B" "hl\ni\tk\x1F", 10)), "Rohlik");
    // The blank and bytes from the upper half stay, since texts in the printer's code page need
    // both.
    EXPECT_EQ(WithoutControlBytes("a b\xA0"), "a b\xA0");
    EXPECT_EQ(TextToHex(WithoutControlBytes("A\nB")), "4142");
}

struct TLineCase {
    const char* name;
    std::string line;
    std::string expected;
};

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the same namespace
// as the struct. Without it a failure would print the raw bytes of the parameter.
void PrintTo(const TLineCase& c, std::ostream* os)
{
    *os << c.name;
}

// CommandLine is called while the parameters are built, so the test body has two finished strings
// to compare.
class FPT88CommandLines : public testing::TestWithParam<TLineCase> {};

TEST_P(FPT88CommandLines, AreWrittenPartByPart)
{
    EXPECT_EQ(GetParam().line, GetParam().expected);
}

// A line opens with 1BB0 and the command in hexadecimal, followed by the first field, then 1BB1
// with the second and 1BB2 with the third if they are passed, and closes with 1BB3. The number of
// arguments decides which separators appear: "B" with one empty field has no 1BB1, while the cash
// line passes an empty second field and gets 1BB1 directly before 1BB3. Inside the first field
// FieldPart is the byte 0A, so "X" and "1" become 58 0A 31.
INSTANTIATE_TEST_SUITE_P(
    Layouts, FPT88CommandLines,
    testing::Values(TLineCase{"ReportZ", CommandLine("B", ""), "1BB0421BB3"},
                    TLineCase{"Status", CommandLine("LP", ""), "1BB04C501BB3"},
                    // An empty second field keeps its separator.
                    TLineCase{"CashLineEmptySecondField", CommandLine("p", TextToHex("I1") + FieldPart + TextToHex("a5.00"), ""),
                              "1BB070" "4931" "0A" "61352E3030" "1BB11BB3"},
                    TLineCase{"ItemWithThreeFields",
                              CommandLine("D", TextToHex("X") + FieldPart + TextToHex("1"), TextToHex("a1"), TextToHex("A")),
                              "1BB044" "58" "0A" "31" "1BB1" "6131" "1BB2" "41" "1BB3"}),
    [](const testing::TestParamInfo<TLineCase>& info) { return std::string(info.param.name); });

TEST(FPT88RequestFile, HoldsTheIdAndEveryCommandWithItsStatusQuery)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/rq.tmp";
    ASSERT_TRUE(devcommon::WriteRequestFile(file, RequestFileText("{ID}", {CommandLine("B", "")})));
    // Each command line is followed by the status query 1B2B09. That is why an answer holds two
    // lines per command, and the id comes first so that the answer can echo it.
    EXPECT_EQ(ReadFile(file), "{ID}\r\n1BB0421BB3\r\n1B2B09\r\n");
    // A second request replaces the first.
    ASSERT_TRUE(devcommon::WriteRequestFile(file, RequestFileText("{ID2}", {"A", "B"})));
    // RequestFileText expects finished lines and adds no coding of its own: "A" is written as "A",
    // not as 41.
    EXPECT_EQ(ReadFile(file), "{ID2}\r\nA\r\n1B2B09\r\nB\r\n1B2B09\r\n");
}

TEST(FPT88RequestFile, MissingFolderWritesNothing)
{
    QTemporaryDir dir;
    // The writer reports a failure through its result and does not create the folders of the path.
    EXPECT_FALSE(devcommon::WriteRequestFile(dir.path().toStdString() + "/no/such/rq.tmp", RequestFileText("{ID}", {"A"})));
}

struct TSplitCase {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
};

void PrintTo(const TSplitCase& c, std::ostream* os)
{
    *os << c.name;
}

class FPT88AnswerText : public testing::TestWithParam<TSplitCase> {};

// LF separates lines, while CR and byte 26 end the whole text, not just the line they stand in.
TEST_P(FPT88AnswerText, IsCutIntoLinesAtLF)
{
    EXPECT_EQ(SplitAnswerText(GetParam().bytes), GetParam().lines);
}

// For "id\r\nx\r\n0\r\n" reading stops at the first CR, so "id" remains and the two later lines
// are lost. In the byte 26 case "b" has no LF after it but still counts as a line, and "c" behind
// the end mark does not. A final LF adds no empty line, whereas two in a row do.
INSTANTIATE_TEST_SUITE_P(
    Texts, FPT88AnswerText,
    testing::Values(TSplitCase{"LastLineWithoutLF", "a\nb\nc", {"a", "b", "c"}},
                    TSplitCase{"NothingAfterLastLF", "a\nb\n", {"a", "b"}},
                    TSplitCase{"TwoLFsGiveAnEmptyLine", "a\n\nb", {"a", "", "b"}},
                    TSplitCase{"CRLFEndsTheTextAtTheFirstCR", "id\r\nx\r\n0\r\n", {"id"}},
                    TSplitCase{"Byte26EndsTheText", std::string("a\nb\x1A\nc", 6), {"a", "b"}},
                    TSplitCase{"Empty", "", {}}),
    [](const testing::TestParamInfo<TSplitCase>& info) { return std::string(info.param.name); });

TEST(FPT88AnswerFile, ReadsEchoedIdAndResultCode)
{
    QTemporaryDir dir;
    const std::string file = dir.path().toStdString() + "/rs.txt";
    std::string id;
    std::vector<std::string> lines;
    int code = 0;
    // The header takes three lines: the echoed id at index 0, a line that these tests leave
    // unchecked at index 1 and the result code at index 2. The pairs of answer and status line
    // start at index 3.
    WriteFile(file, "{ID}\nx\n0\n06\n1B2B\n");
    ASSERT_TRUE(ReadAnswerFile(file, id, lines, code));
    EXPECT_EQ(id, "{ID}");
    EXPECT_EQ(code, 0);
    // The returned lines include the header, so one command gives 3 + 2 = 5.
    EXPECT_EQ(lines.size(), 5u);

    WriteFile(file, "{ID}\nx\nzz\n");
    ASSERT_TRUE(ReadAnswerFile(file, id, lines, code));
    // A result code that is not a number becomes -1, yet the read itself succeeds. Callers must
    // look at the code as well as at the return value.
    EXPECT_EQ(code, -1);

    // Fewer than three lines: no id, no code, but the file was read.
    WriteFile(file, "{ID}\nx\n");
    ASSERT_TRUE(ReadAnswerFile(file, id, lines, code));
    // The variable still held "{ID}" from the read before, so the empty string shows that the
    // outputs are reset for a short file.
    EXPECT_EQ(id, "");
    EXPECT_EQ(code, -1);

    EXPECT_FALSE(ReadAnswerFile(dir.path().toStdString() + "/none.txt", id, lines, code));
}

// Half a pair counts as covered: the four values fit (lines - 3 + 1) / 2 in whole numbers. Ten
// lines give 8 / 2 = 4, although the fourth command has its answer line and no status line.
TEST(FPT88AnswerFile, CommandsCoveredByLineCount)
{
    EXPECT_EQ(CommandsCovered(3), 0);
    EXPECT_EQ(CommandsCovered(4), 1);
    EXPECT_EQ(CommandsCovered(9), 3);
    EXPECT_EQ(CommandsCovered(10), 4);
}

// An answer of three header lines and one pair per command.
std::vector<std::string> Answer(const std::string& id, const std::string& code, std::vector<std::string> pairs)
{
    // The pairs arrive as one flat list, so the answer line of command k ends up at index 3 + 2k
    // and its status line right after it.
    std::vector<std::string> lines = {id, "x", code};
    lines.insert(lines.end(), pairs.begin(), pairs.end());
    return lines;
}

struct TCheckCase {
    const char* name;
    std::string answerLine;
    bool good;
};

void PrintTo(const TCheckCase& c, std::ostream* os)
{
    *os << c.name;
}

class FPT88AnswerLine : public testing::TestWithParam<TCheckCase> {};

// Good means exactly "06", or a line that begins with an upper-case "1B". The comparison is on
// text, so "060" and "1b72" both fail.
TEST_P(FPT88AnswerLine, IsAckOrDataStartingWithESC)
{
    int error = 0, commands = 0;
    EXPECT_EQ(CheckAnswerLine(Answer("i", "0", {GetParam().answerLine, "1B2B"}), 0, error, commands), GetParam().good);
    // The count of covered commands comes from the number of lines and is filled in for bad
    // answers too.
    EXPECT_EQ(commands, 1);
}

INSTANTIATE_TEST_SUITE_P(Lines, FPT88AnswerLine,
                         testing::Values(TCheckCase{"Ack", "06", true}, TCheckCase{"OnlySix", "6", false},
                                         TCheckCase{"AckWithMore", "060", false},
                                         TCheckCase{"DataUpperCase", "1B72", true},
                                         TCheckCase{"DataLowerCase", "1b72", false},
                                         TCheckCase{"Empty", "", false}),
                         [](const testing::TestParamInfo<TCheckCase>& info) { return std::string(info.param.name); });

TEST(FPT88StatusLine, PrinterErrorComesFromTheStatusLine)
{
    int error = 0, commands = 0;
    // The error number is the sixth byte of the status line: 1B 2B 09 00 00 A0 ends in A0, which
    // is 160.
    EXPECT_FALSE(CheckAnswerLine(Answer("i", "0", {"15", "1B2B090000A0"}), 0, error, commands));
    EXPECT_EQ(error, 160);
    EXPECT_FALSE(CheckAnswerLine(Answer("i", "0", {"15", "1B2B0900"}), 0, error, commands));
    // A status line that is too short, or whose last byte is not hexadecimal, gives -1 and does
    // not keep the 160 of the call before.
    EXPECT_EQ(error, -1);
    EXPECT_FALSE(CheckAnswerLine(Answer("i", "0", {"15", "1B2B090000ZZ"}), 0, error, commands));
    EXPECT_EQ(error, -1);
    // A bad answer without its status line; a command beyond the answer.
    EXPECT_FALSE(CheckAnswerLine(Answer("i", "0", {"15"}), 0, error, commands));
    EXPECT_EQ(error, -1);
    EXPECT_FALSE(CheckAnswerLine(Answer("i", "0", {"06", "x"}), 3, error, commands));
}

TEST(FPT88Judgement, GoodAnswerOfThreeCommands)
{
    // The last three arguments are the connector's result code, the index of the deciding command
    // and the number of commands written. With -1 no single command decides and all of them are
    // judged.
    const auto j = EvaluateAnswer("{A}", "{A}", Answer("{A}", "0", {"06", "s", "06", "s", "1B72", "s"}), 0, -1, 3);
    EXPECT_FALSE(j.error);
    EXPECT_EQ(j.deviceMessage, "RqIdCheck=OK; FPCRes=ok. (korektní provedení); Cmd(-1/3)=");
    EXPECT_EQ(j.detailMessage, "");
}

TEST(FPT88Judgement, HeaderOnlyAnswerWithUnknownCommandCount)
{
    // A written count of 0 means that the number is not known, so an answer without pairs cannot
    // be called too short and passes.
    const auto j = EvaluateAnswer("{A}", "{A}", Answer("{A}", "0", {}), 0, -1, 0);
    EXPECT_FALSE(j.error);
    EXPECT_EQ(j.deviceMessage, "RqIdCheck=OK; FPCRes=ok. (korektní provedení); Cmd(-1/0)=");
}

TEST(FPT88Judgement, FailedCommandNamesThePrinterError)
{
    const auto j = EvaluateAnswer("{A}", "{A}", Answer("{A}", "0", {"06", "s", "15", "1B2B090000A0"}), 0, -1, 2);
    EXPECT_TRUE(j.error);
    // The first number in Cmd is the failed command counted from 1 and the second is the number of
    // commands covered. Index 1 is reported as 2 of 2.
    EXPECT_EQ(j.deviceMessage, "RqIdCheck=OK; FPCRes=ok. (korektní provedení); Cmd(2/2)="
                               "closing fiscal day and/or transferring EJ data is requested");
    EXPECT_EQ(j.detailMessage, "Neprovedena denní závěrka.");
}

TEST(FPT88Judgement, OnlyTheDecidingCommandCounts)
{
    // Command index 2 is bad, command 5 decides and is good.
    std::vector<std::string> pairs;
    for (int k = 0; k < 6; ++k) {
        pairs.push_back(k == 2 ? "15" : "06");
        // 57 is 87, an error number, on each status line. It has no effect while the deciding
        // answer line is good, because the status line is consulted for a bad answer.
        pairs.push_back("1B2B09000057");
    }
    auto j = EvaluateAnswer("{A}", "{A}", Answer("{A}", "0", pairs), 0, 5, 6);
    EXPECT_FALSE(j.error);
    EXPECT_EQ(j.deviceMessage, "RqIdCheck=OK; FPCRes=ok. (korektní provedení); Cmd(-1/6)=");
    // Command 5 has its answer line at 2 * 5 = 10 in the flat list, so this turns the deciding
    // command bad.
    pairs[10] = "15";
    j = EvaluateAnswer("{A}", "{A}", Answer("{A}", "0", pairs), 0, 5, 6);
    EXPECT_TRUE(j.error);
    EXPECT_EQ(j.deviceMessage, "RqIdCheck=OK; FPCRes=ok. (korektní provedení); Cmd(6/6)="
                               "wrong format of the command or wrong format of the command parameters");
}

struct TErrorCase {
    const char* name;
    std::string requestId;
    std::vector<std::string> lines;
    int code;
    int command;
    int written;
    std::string deviceMessage;
};

void PrintTo(const TErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class FPT88FailedAnswers : public testing::TestWithParam<TErrorCase> {};

TEST_P(FPT88FailedAnswers, AreDeviceErrors)
{
    const auto& c = GetParam();
    // This follows the rule of ReadAnswerFile, which gives no id for fewer than three lines. The
    // id check then fails even though the first line matches.
    const std::string echoed = c.lines.size() >= 3 ? c.lines[0] : std::string();
    const auto j = EvaluateAnswer(c.requestId, echoed, c.lines, c.code, c.command, c.written);
    EXPECT_TRUE(j.error);
    EXPECT_EQ(j.deviceMessage, c.deviceMessage);
}

// An unanswered command is named by the first one without an answer, which is the covered count
// plus one. Seven lines cover (7 - 3 + 1) / 2 = 2 commands, so both cases with that answer report
// Cmd(3/2), even where index 3 decides. A wrong id or a connector result other than 0 is an error
// although each command was answered well, and Cmd then stays at -1. C8 is 200, which has no text
// and is shown as a number.
INSTANTIATE_TEST_SUITE_P(
    Answers, FPT88FailedAnswers,
    testing::Values(
        TErrorCase{"IdDiffersInLetterCase", "{ab}", Answer("{AB}", "0", {"06", "s"}), 0, -1, 1,
                   "RqIdCheck=NOK; FPCRes=ok. (korektní provedení); Cmd(-1/1)="},
        TErrorCase{"ConnectorResultNotZero", "{A}", Answer("{A}", "4", {"06", "s"}), 4, -1, 1,
                   "RqIdCheck=OK; FPCRes=požadavek byl již obsloužen; Cmd(-1/1)="},
        // Codes without a text are shown with their own number.
        TErrorCase{"UnknownConnectorResult", "{A}", Answer("{A}", "7", {"06", "s"}), 7, -1, 1,
                   "RqIdCheck=OK; FPCRes=7; Cmd(-1/1)="},
        TErrorCase{"UnknownPrinterError", "{A}", Answer("{A}", "0", {"15", "1B2B090000C8"}), 0, -1, 1,
                   "RqIdCheck=OK; FPCRes=ok. (korektní provedení); Cmd(1/1)=200"},
        TErrorCase{"FewerThanThreeLines", "{A}", {"{A}", "x"}, -1, -1, 1,
                   "RqIdCheck=NOK; FPCRes=; Cmd(1/0)=bez odpovede tlačiarne"},
        // FPConnector answered two of the three command lines.
        TErrorCase{"AnswerStopsBeforeTheLastCommand", "{A}", Answer("{A}", "0", {"06", "s", "06", "s"}), 0, -1, 3,
                   "RqIdCheck=OK; FPCRes=ok. (korektní provedení); Cmd(3/2)=bez odpovede tlačiarne"},
        // The end line decides but the answer has no line for it.
        TErrorCase{"DecidingCommandWithoutAnswerLine", "{A}", Answer("{A}", "0", {"06", "s", "06", "s"}), 0, 3, 4,
                   "RqIdCheck=OK; FPCRes=ok. (korektní provedení); Cmd(3/2)=bez odpovede tlačiarne"},
        // The deciding command is good but a later command line got no answer.
        TErrorCase{"DecidingGoodButDrawerUnanswered", "{A}", Answer("{A}", "0", {"06", "s"}), 0, 0, 2,
                   "RqIdCheck=OK; FPCRes=ok. (korektní provedení); Cmd(2/1)=bez odpovede tlačiarne"}),
    [](const testing::TestParamInfo<TErrorCase>& info) { return std::string(info.param.name); });

TEST(FPT88Texts, ResultAndErrorTables)
{
    EXPECT_EQ(FPT88ConnectorResultText(99), "interní chyba aplikace");
    EXPECT_EQ(FPT88ConnectorResultText(-1), "");
    EXPECT_EQ(FPT88PrinterErrorText(0), "no error (OK)");
    // "N/A" is a text of the table, whereas an empty string means that there is none.
    // EvaluateAnswer shows the bare number in the second case.
    EXPECT_EQ(FPT88PrinterErrorText(17), "N/A");
    EXPECT_EQ(FPT88PrinterErrorText(230), "N/A");
    EXPECT_EQ(FPT88PrinterErrorText(242), "unable to run task");
    EXPECT_EQ(FPT88PrinterErrorText(1), "");
    EXPECT_EQ(FPT88PrinterErrorText(243), "");
    EXPECT_EQ(FPT88PrinterErrorText(-1), "");
    EXPECT_EQ(PrinterErrorDetail(160), "Neprovedena denní závěrka.");
    // A printer error can have a text and still no detail: 87 is described in the device message
    // and leaves the detail message empty.
    EXPECT_EQ(PrinterErrorDetail(87), "");
}

}  // namespace

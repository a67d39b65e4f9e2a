// The ET line protocol: request lines byte for byte, the checks of an answer
// line, the return codes, the amount texts, the communication log, and talks
// run by the communicator against the simulated Euro-50T register.
#include "devices/euro/et/ETCommunicator.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "sim/ETRegisterSim.h"
#include "sim/PtyLine.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <functional>

namespace {

// --- request lines ---

struct LineCase {
    const char* name;
    // A factory rather than a finished command: gtest copies parameter values, and a unique_ptr
    // could not be copied along with them. Each call builds a fresh command.
    std::function<std::unique_ptr<TETCommand>()> make;
    std::string line;
};

// The parameter is one LineCase, so the single body below runs once for each entry of the table,
// under the entry's name.
class ETRequestLine : public testing::TestWithParam<LineCase> {};

TEST_P(ETRequestLine, IsBuiltByteForByte)
{
    EXPECT_EQ(GetParam().make()->GetRequestText(), GetParam().line);
}

// C stands only in the return type and in the fill type, so callers must name it. The fill
// function gets the concrete command, before it is turned into a TETCommand pointer, and can
// therefore reach the fields of its own Request(). An `auto&` lambda fits because std::function
// fixes its argument as C&.
template <class C>
std::unique_ptr<TETCommand> Make(std::function<void(C&)> fill = {})
{
    auto command = std::make_unique<C>();
    // Calling an empty std::function would throw, so a case without a fill leaves the command with
    // its default fields.
    if (fill)
        fill(*command);
    return command;
}

INSTANTIATE_TEST_SUITE_P(
    Commands, ETRequestLine,
    testing::Values(
        LineCase{"Connect", [] { return Make<TETConnectCommand>(); }, "CONNECT\tREQ\n"},
        LineCase{"PaymentWithoutFields", [] { return Make<TETPaymentAlt2Command>(); }, "PAYMENT\tREQ\n"},
        LineCase{"PaymentWithEmptyCardNumberEndsWithTab",
                 [] {
                     return Make<TETPaymentAlt1Command>([](auto& c) {
                         // Amounts are whole numbers with four implied decimals, so 125000 is
                         // written as 12.5. The card number is left empty but still takes its
                         // place, which puts a tab directly before the line feed.
                         c.Request().amount = 125000;
                         c.Request().tenderType = 2;
                     });
                 },
                 "PAYMENT\tREQ\t12.5\tE\tN\t\n"},
        LineCase{"SetHeadWithoutMembers",
                 [] { return Make<TETSetHeaderCommand>([](auto& c) { c.Request().tableName = "TAXSETTING"; }); },
                 "SETHEAD\tREQ\tTAXSETTING\n"},
        LineCase{"SetHeadWithMembers",
                 [] {
                     return Make<TETSetHeaderCommand>([](auto& c) {
                         c.Request().tableName = "TAXGROUP";
                         // Each member becomes one more tab-separated field after the table name.
                         // Without members the line ends after the table name, with no trailing
                         // tab.
                         c.Request().Members = {"TAXGROUP_RATE", "TAXGROUP_TYPE"};
                     });
                 },
                 "SETHEAD\tREQ\tTAXGROUP\tTAXGROUP_RATE\tTAXGROUP_TYPE\n"},
        LineCase{"MakeReportIsAlwaysTheDailyZ", [] { return Make<TETMakeReportCommand>(); },
                 "MAKEREPORT\tREQ\tFISCAL_Z\tDAILY\n"},
        LineCase{"SaleItemWithDefaults",
                 [] {
                     return Make<TETSaleItemCommand>([](auto& c) {
                         c.Request().description = "Chlieb";
                         // 15000 becomes 1.5 and the quantity 30000 becomes 3, both with four
                         // implied decimals. The N and the 0 after the star come from itemType and
                         // quantity2, which are left at their defaults.
                         c.Request().unitPrice = 15000;
                         c.Request().vatID = 2;
                         c.Request().quantity = 30000;
                         c.Request().unitName = "ks";
                     });
                 },
                 "SALEITEM\tREQ\tChlieb\t1.5\t2\tN\t3\t*\t0\tks\n"},
        LineCase{"ReturnItemOfAContainerWithFourDecimals",
                 [] {
                     return Make<TETReturnItemCommand>([](auto& c) {
                         c.Request().unitPrice = 1234567;
                         // Item type 1 is written as C, where the default gives N. The negative
                         // quantity -10000 keeps its sign and becomes -1, and the empty
                         // description and unit name still hold their places between the tabs.
                         c.Request().itemType = 1;
                         c.Request().quantity = -10000;
                         c.Request().quantity2 = 10000;
                     });
                 },
                 "RETURNITEM\tREQ\t\t123.4567\t0\tC\t-1\t*\t1\t\n"},
        // A description must never start a second command line.
        LineCase{"ControlBytesOfTextsBecomeBlanks",
                 [] {
                     return Make<TETSaleItemCommand>([](auto& c) {
                         // Each control byte turns into exactly one blank, so the CR LF pair
                         // leaves two blanks before PAYMENT. The field count and the single line
                         // feed at the end stay as they were.
                         c.Request().description = "A\tB\r\nPAYMENT\tREQ";
                         c.Request().unitName = "k\x01s";
                     });
                 },
                 "SALEITEM\tREQ\tA B  PAYMENT REQ\t0\t0\tN\t0\t*\t0\tk s\n"},
        LineCase{"InvoiceNumberWithoutControlBytes",
                 [] {
                     return Make<TETRegisterInvoiceCommand>([](auto& c) {
                         c.Request().invoiceNum = "FA\t1";
                         c.Request().invoicePrice = -50000;
                     });
                 },
                 "REGISTERINVOICE\tREQ\tFA 1\t-5\n"},
        LineCase{"PriceAdjustByValue",
                 [] {
                     return Make<TETPriceAdjustCommand>([](auto& c) {
                         c.Request().adjustStyle = 1;
                         c.Request().amount = 10000;
                     });
                 },
                 "PRICEADJUST\tREQ\tD\tV\t1\n"},
        LineCase{"SetRecordWithValues",
                 [] {
                     return Make<TETSetRecordCommand>([](auto& c) {
                         c.Request().tableName = "TAXSETTING";
                         c.Request().recordID = "1";
                         // The values follow the record ID in order, one field each, as raw text;
                         // they do not pass through the amount format.
                         c.Request().Values = {"0"};
                     });
                 },
                 "SETREC\tREQ\tTAXSETTING\t1\t0\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- answer checks ---

struct AnswerCase {
    const char* name;
    std::string answer;
    TTalkResult result;
    // Compared in full with the report of the command talk, so a success must leave it empty.
    std::string report;
};

class ETAnswer : public testing::TestWithParam<AnswerCase> {};

// A refusal is recorded in the command talk and raised; the ET runner keeps
// the record and goes on with the talk.
void Receive(TETCommandTalk& talk, const std::string& answer)
{
    // Only TEEException is swallowed. Any other exception type leaves the helper and fails the
    // test that called it.
    try {
        talk.SetReceived(answer);
    } catch (const TEEException&) {
    }
}

TEST_P(ETAnswer, IsJudgedInItsCommandTalk)
{
    // The talk holds a GETREC command, so this is the word the answers are measured against; a
    // well-formed SETREC answer fails on its name alone.
    TETCommandTalk talk(std::make_unique<TETGetRecordCommand>());
    Receive(talk, GetParam().answer);
    EXPECT_EQ(talk.result(), GetParam().result);
    EXPECT_EQ(talk.report(), GetParam().report);
}

// The bad answers each break one rule of the line: a closing line feed, a tab, the own command
// word, the mark RSP, a return code field, a numeric code, a successful code. A known refusal and
// an unknown number such as 12 give the same report. A carriage return before the line feed stays
// in the last field, so the code text is "0\r" and fails as a number.
INSTANTIATE_TEST_SUITE_P(
    Checks, ETAnswer,
    testing::Values(AnswerCase{"Success", "GETREC\tRSP\t0\t1\n", TTalkResult::ok, ""},
                    AnswerCase{"Missing", "", TTalkResult::error, "ET command parse error"},
                    AnswerCase{"WithoutLineFeed", "GETREC\tRSP\t0", TTalkResult::error, "ET command parse error"},
                    AnswerCase{"WithoutTab", "GETREC\n", TTalkResult::error, "ET command parse error"},
                    AnswerCase{"OtherWord", "SETREC\tRSP\t0\n", TTalkResult::error, "ET command name mismatch"},
                    AnswerCase{"RequestMark", "GETREC\tREQ\t0\n", TTalkResult::error,
                               "ET command reqres sequence mismatch"},
                    AnswerCase{"NoReturnCode", "GETREC\tRSP\n", TTalkResult::error,
                               "ET response command data structure error"},
                    AnswerCase{"RefusedCode", "GETREC\tRSP\t-2147221423\n", TTalkResult::error,
                               "ET command result bad success"},
                    AnswerCase{"UnknownCode", "GETREC\tRSP\t12\n", TTalkResult::error,
                               "ET command result bad success"},
                    AnswerCase{"CarriageReturnKeptInTheCode", "GETREC\tRSP\t0\r\n", TTalkResult::error,
                               "'0\r' is not a valid integer value"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ETAnswerFields, AreReadByPositionAndKeptWhenTheCodeRefuses)
{
    TETGetRecordCommand getRec;
    // Three values follow the return code: "20.00", an empty one and "1". The empty field counts,
    // so later values keep their positions.
    getRec.ParseResponse("GETREC\tRSP\t0\t20.00\t\t1\n");
    EXPECT_EQ(getRec.Response().GetValueCount(), 3);
    EXPECT_EQ(getRec.Response().GetValue(1), "");
    // A position past the end reads as empty text and does not throw.
    EXPECT_EQ(getRec.Response().GetValue(7), "");
    // The same object parses again, and the three values of the first answer must be gone, not
    // merely overwritten from the front.
    getRec.ParseResponse("GETREC\tRSP\t0\n");
    EXPECT_EQ(getRec.Response().GetValueCount(), 0);

    TETGetFiscalInfoCommand info;
    // The fields are stored before the refused code raises, so the report and receipt numbers of a
    // refused answer can still be read. They stay text, which keeps the leading zero of 0123.
    EXPECT_THROW(info.ParseResponse("GETFISCALINFO\tRSP\t-2130640656\t41\t0123\n"), TEEException);
    EXPECT_EQ(info.Response().ReturnCodeIndex(), ETReturnCodeClosingDue);
    EXPECT_EQ(info.Response().receiptNum, "0123");
    // This answer ends after the report number. The receipt number must become empty rather than
    // keep 0123 from the parse before.
    info.ParseResponse("GETFISCALINFO\tRSP\t0\t41\n");
    EXPECT_EQ(info.Response().reportNum, "41");
    EXPECT_EQ(info.Response().receiptNum, "");
}

TEST(ETReturnCodes, AreComparedAsSixtyFourBitCodesAndAnUnknownOneKeepsItsNumber)
{
    int index = -1;
    // Both codes lie below -2147483648, the lowest 32-bit signed value, so they need a 64-bit
    // type. The assertion stops the test when the lookup fails, before the index is compared.
    ASSERT_TRUE(TETUtils::FindReturnCode(-4278124318LL, index));
    EXPECT_EQ(index, 72);
    ASSERT_TRUE(TETUtils::FindReturnCode(-4277534708LL, index));
    EXPECT_EQ(index, 81);
    // Adding 2^32 gives 16842978, which has the same low 32 bits as the known code. A comparison
    // cut to 32 bits would wrongly find it.
    EXPECT_FALSE(TETUtils::FindReturnCode(-4278124318LL + (1LL << 32), index));

    TETCommandRsData rs;
    rs.SetReturnCode(-2147221423);
    EXPECT_EQ(rs.ReturnCodeText(), "pokladník nemá právo na vykonanie operácie");
    // A code outside the table is no success: its index is -1, and the text carries the number so
    // that it is not lost.
    rs.SetReturnCode(555);
    EXPECT_FALSE(rs.IsSuccess());
    EXPECT_EQ(rs.ReturnCodeIndex(), -1);
    EXPECT_EQ(rs.ReturnCodeText(), "neznámy návratový kód 555");
}

TEST(ETAmounts, AreWrittenInTheShortestFormAndReadBack)
{
    // The number counts ten-thousandths. Trailing zeros are dropped, and so is the point when no
    // decimals remain: 12.5000 becomes 12.5 and 3.0000 becomes 3.
    EXPECT_EQ(TETUtils::FormatAmount(125000), "12.5");
    EXPECT_EQ(TETUtils::FormatAmount(30000), "3");
    EXPECT_EQ(TETUtils::FormatAmount(1234567), "123.4567");
    // The whole part is zero here, so the sign cannot come from it and must be written separately.
    EXPECT_EQ(TETUtils::FormatAmount(-5), "-0.0005");
    EXPECT_EQ(TETUtils::FormatAmount(0), "0");
    EXPECT_EQ(TETUtils::ParseAmount("12.5"), 125000);
    // This is 0.5 of a ten-thousandth, a tie between 0 and 1, and goes to the even 0. The next
    // line is 1.5 and goes to 2; -1.23455 is -12345.5 and goes to -12346.
    EXPECT_EQ(TETUtils::ParseAmount("0.00005"), 0);   // half to even
    EXPECT_EQ(TETUtils::ParseAmount("0.00015"), 2);
    EXPECT_EQ(TETUtils::ParseAmount("-1.23455"), -12346);
    EXPECT_EQ(TETUtils::ParseAmount("3"), 30000);
    EXPECT_EQ(TETUtils::ParseAmount("20.00"), 200000);
    // A decimal comma, a lone point, an exponent and an empty text are all refused with an
    // exception instead of being read as zero or cut at the first odd character.
    EXPECT_THROW(TETUtils::ParseAmount("12,5"), TEEException);
    EXPECT_THROW(TETUtils::ParseAmount("."), TEEException);
    EXPECT_THROW(TETUtils::ParseAmount("1e3"), TEEException);
    EXPECT_THROW(TETUtils::ParseAmount(""), TEEException);
}

TEST(ETLog, ShowsEscapedLinesAndTheReturnCodeWithItsText)
{
    // Must be in force before the times are taken below; the expected log text contains this very
    // moment, with the milliseconds padded to 040.
    platform::ScopedFixedClock clock(platform::LocalDateTime{2026, 3, 5, 10, 20, 30, 40});
    TETTalk talk;
    talk.SetName("POSSReportZ");
    auto& report = talk.AddCommand<TETMakeReportCommand>();
    (void)report;
    // No communicator runs in this test, so the times, the answer and the result of the talk are
    // all set by hand.
    talk.Items(0).SetRqAt(platform::Clock::localNow());
    talk.Items(0).SetRsAt(platform::Clock::localNow());
    Receive(talk.Items(0), "MAKEREPORT\tRSP\t-2147221423\n");
    talk.SetResult(TTalkResult::error);
    const std::string log = talk.SaveToBytes();
    EXPECT_NE(log.find("<etCommunication><etTalk"), std::string::npos) << log;
    EXPECT_NE(log.find("name=\"POSSReportZ\" result=\"error\""), std::string::npos) << log;
    // Tabs and line feeds show up in the log as /t and /n, so a request stays readable within one
    // attribute.
    EXPECT_NE(log.find("sent=\"MAKEREPORT/tREQ/tFISCAL_Z/tDAILY/n\""), std::string::npos) << log;
    EXPECT_NE(log.find("rsAt=\"05.03.2026 10:20:30.040\""), std::string::npos) << log;
    // The search stops just before the first accented letter of the text and so does not depend on
    // how the log encodes it.
    EXPECT_NE(log.find("<property name=\"returnCode\">-2147221423 (pokladn"), std::string::npos) << log;
    EXPECT_NE(log.find("report=\"ET command result bad success\""), std::string::npos) << log;
    // CONNECT and DISCONNECT were never sent: no lines, no answer time.
    EXPECT_NE(log.find("name=\"CONNECT\" result=\"notSent\" rqAt="), std::string::npos) << log;
}

// --- talks on the line ---

constexpr int Port = 9;
constexpr std::uint8_t Speed9600 = 7;

// Each test gets its own fixture object, and with it a new folder and a new simulated register, so
// queued replies and recorded words do not carry over.
class ETExchange : public testing::Test {
protected:
    void SetUp() override
    {
        // A failed assertion in SetUp makes gtest skip the test body, so no talk runs without a
        // usable folder.
        ASSERT_TRUE(dir_.isValid());
        sim_.LinkAsPort(dir_.path().toStdString(), Port);
    }
    // Returns "ok" or the text of the TEEException. Other exception types pass through and fail
    // the test, so a returned text also proves the type of the failure.
    std::string Run(TETTalk& talk, std::uint32_t rsWait = 2000)
    {
        TETCommunicator communicator(Port, Speed9600, rsWait);
        try {
            communicator.Execute(talk);
        } catch (const TEEException& e) {
            return e.what();
        }
        return "ok";
    }

    // Declared before the register so that it is destroyed after it: the folder outlives the
    // simulated line linked inside it.
    QTemporaryDir dir_;
    sim::TETRegisterSim sim_;
};

TEST_F(ETExchange, RunsTheCommandsBetweenConnectAndDisconnect)
{
    TETTalk talk;
    talk.AddCommand<TETGetDeviceInfoCommand>();
    // The reference points at the command owned by the talk, so its response can be read once the
    // talk has run.
    auto& info = talk.AddCommand<TETGetFiscalInfoCommand>();
    EXPECT_EQ(Run(talk), "ok");
    EXPECT_EQ(sim_.Words(), (std::vector<std::string>{"CONNECT", "GETDEVINFO", "GETFISCALINFO", "DISCONNECT"}));
    EXPECT_EQ(talk.result(), TTalkResult::ok);
    EXPECT_EQ(talk.ConnectTalk().result(), TTalkResult::ok);
    EXPECT_EQ(info.Response().receiptNum, "122");
}

TEST_F(ETExchange, ARefusedAnswerDoesNotStopTheTalk)
{
    sim_.QueueReturnCode("GETDEVSTATE", -2130640693);
    TETTalk talk;
    talk.AddCommand<TETGetDeviceStateCommand>();
    talk.AddCommand<TETGetFiscalInfoCommand>();
    EXPECT_EQ(Run(talk), "ok");
    // CONNECT, GETDEVSTATE, GETFISCALINFO and DISCONNECT: the refusal in the middle holds back
    // neither the next command nor the closing one.
    EXPECT_EQ(sim_.Words().size(), 4u);
    EXPECT_EQ(talk.ConnectTalk().result(), TTalkResult::ok);
    EXPECT_EQ(talk.Items(0).result(), TTalkResult::error);
    EXPECT_EQ(talk.Items(1).result(), TTalkResult::ok);
    // Nothing was raised, yet one refused command is enough to make the whole talk an error.
    // Callers have to look at the result, not only at the absence of an exception.
    EXPECT_EQ(talk.result(), TTalkResult::error);
}

// A CONNECT the register refuses or leaves unanswered is passed over: the
// commands still go out and decide the talk. Only a CONNECT answer that
// overruns the line (more than an answer line holds, or one that never
// ends) breaks the talk off: nothing more is sent and the talk failed.
struct ConnectCase {
    const char* name;
    sim::TSimReply connect;
    std::string raised;  // "ok" when nothing was raised, else a part of the failure
    std::vector<std::string> words;
    TTalkResult connectResult;
    // An empty text is found in any report, so the answered case sets no demand here.
    std::string connectReport;  // a part of it
    TTalkResult talkResult;
};

// On the simulated clock: a register that never falls silent sends a byte
// every 20 ms of the program's time, however loaded the machine.
class ETConnect : public testing::TestWithParam<ConnectCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        sim_.LinkAsPort(dir_.path().toStdString(), Port);
        // The register must share the clock the program reads; otherwise its pauses between bytes
        // and the program's deadlines would run on different times.
        sim_.UseClock(clock_);
    }
    std::string Run(TETTalk& talk, std::uint32_t rsWait)
    {
        TETCommunicator communicator(Port, Speed9600, rsWait);
        try {
            communicator.Execute(talk);
        } catch (const TEEException& e) {
            return e.what();
        }
        return "ok";
    }

    // The order of these members matters. The clock must exist before it is installed, and since
    // members are destroyed in reverse, the register and the installation are gone before the
    // clock itself.
    platform::SimulatedClock clock_;
    platform::ScopedClock installed_{clock_};
    QTemporaryDir dir_;
    sim::TETRegisterSim sim_;
};

TEST_P(ETConnect, IsPassedOverUnlessItsAnswerOverrunsTheLine)
{
    const ConnectCase& c = GetParam();
    sim_.QueueReply("CONNECT", c.connect);
    TETTalk talk;
    auto& info = talk.AddCommand<TETGetDeviceInfoCommand>();
    talk.AddCommand<TETGetFiscalInfoCommand>();
    const std::string raised = Run(talk, 300);
    EXPECT_NE(raised.find(c.raised), std::string::npos) << raised;
    EXPECT_EQ(sim_.Words(), c.words);
    EXPECT_EQ(talk.ConnectTalk().result(), c.connectResult);
    EXPECT_NE(talk.ConnectTalk().report().find(c.connectReport), std::string::npos) << talk.ConnectTalk().report();
    // Holds for every case: neither silence nor an overrun may be reported as a garbled line.
    EXPECT_EQ(talk.ConnectTalk().report().find("parse error"), std::string::npos) << talk.ConnectTalk().report();
    EXPECT_EQ(talk.result(), c.talkResult);
    // Only a talk that went on past CONNECT has a device answer to read; after a break-off
    // GETDEVINFO was never sent.
    if (c.talkResult == TTalkResult::ok) {
        EXPECT_EQ(info.Response().serialNum, "ET00012345");
    }
}

// What goes out when the talk is not broken off. The two overrun cases expect CONNECT alone, so
// not even DISCONNECT follows.
const std::vector<std::string> AllWords = {"CONNECT", "GETDEVINFO", "GETFISCALINFO", "DISCONNECT"};

// Refused and Silent end with CONNECT in error but the talk ok, so its result does not count
// towards that of the talk. Flooding breaks the size limit with 6000 bytes against 4096.
// NeverEnding sends only 400 bytes, far below that limit, but spreads them over 8 s, so the
// deadline of about 4.7 s ends the read first.
INSTANTIATE_TEST_SUITE_P(
    Cases, ETConnect,
    testing::Values(
        ConnectCase{"Answered", {sim::TETRegisterSim::Answer("CONNECT", 0)}, "ok", AllWords, TTalkResult::ok, "",
                    TTalkResult::ok},
        ConnectCase{"Refused", {sim::TETRegisterSim::Answer("CONNECT", -2147024886)}, "ok", AllWords,
                    TTalkResult::error, "ET command result bad success", TTalkResult::ok},
        ConnectCase{"Silent", {"", 0, 0, 0, true}, "ok", AllWords, TTalkResult::error,
                    "CONNECT: no answer within 300 ms", TTalkResult::ok},
        ConnectCase{"Flooding", {std::string(6000, 'x')}, "4096", {"CONNECT"}, TTalkResult::error, "4096",
                    TTalkResult::error},
        // A byte every 20 ms: no quiet gap before the read's deadline
        // (300 ms, 4096 bytes at 9600 Bd, the quiet gap: 4.7 s).
        ConnectCase{"NeverEnding", {std::string(400, 'x'), 0, 1, 20}, "nepřestalo vysílat", {"CONNECT"},
                    TTalkResult::error, "nepřestalo vysílat", TTalkResult::error}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ETExchange, CommandTalksInsertedByAnEventRunBeforeTheRest)
{
    TETTalk talk;
    // Add takes a ready command talk and hands back a plain pointer to it, which is needed to
    // attach the event; the talk keeps the ownership.
    auto* first = talk.Add(std::make_unique<TETCommandTalk>(std::make_unique<TETGetDeviceStateCommand>()));
    talk.AddCommand<TETGetFiscalInfoCommand>();
    first->SetOnAfterExchange([&talk](TETCommandTalk& sender) {
        // The position is looked up when the event fires. The sender is at 0, so the insertions
        // land at 1 and 2 and push GETFISCALINFO from 1 to 3. Using the same index twice would
        // reverse the two new commands.
        const int at = talk.IndexOf(&sender) + 1;
        talk.Insert(at, std::make_unique<TETCommandTalk>(std::make_unique<TETDuplicateCommand>()));
        talk.Insert(at + 1, std::make_unique<TETCommandTalk>(std::make_unique<TETGetDeviceInfoCommand>()));
    });
    EXPECT_EQ(Run(talk), "ok");
    EXPECT_EQ(sim_.Words(), (std::vector<std::string>{"CONNECT", "GETDEVSTATE", "DUPLICATE", "GETDEVINFO",
                                                      "GETFISCALINFO", "DISCONNECT"}));
}

TEST_F(ETExchange, AnEmptyTalkSendsNothing)
{
    TETTalk talk;
    EXPECT_EQ(Run(talk), "ok");
    // Without commands not even CONNECT goes out, and the result stays at its starting value
    // instead of becoming ok.
    EXPECT_EQ(talk.result(), TTalkResult::notSent);
    EXPECT_TRUE(sim_.Received().empty());
}

// A silence is named as one, with the command and the wait, never taken for a garbled line.
TEST_F(ETExchange, ASilentRegisterIsNamedAsSilentForEveryCommand)
{
    sim_.SetDefaultReply("GETDEVSTATE", {"", 0, 0, 0, true});
    TETTalk talk;
    talk.AddCommand<TETGetDeviceStateCommand>();
    talk.AddCommand<TETGetFiscalInfoCommand>();
    // The silence is recorded in its command talk and not raised, so the run itself still returns
    // "ok".
    EXPECT_EQ(Run(talk, 300), "ok");
    EXPECT_EQ(talk.Items(0).result(), TTalkResult::error);
    EXPECT_EQ(talk.Items(0).report(), "GETDEVSTATE: no answer within 300 ms");
    EXPECT_EQ(talk.Items(0).GetReceived(), "");
    EXPECT_EQ(talk.Items(1).result(), TTalkResult::ok);
    EXPECT_EQ(talk.result(), TTalkResult::error);
}

TEST_F(ETExchange, BytesWaitingBeforeARequestAreNotTakenForItsAnswer)
{
    // Puts a refusing CONNECT answer on the line before the talk starts. Had it been taken for the
    // real answer, the CONNECT result would be an error, so an ok shows that the waiting bytes
    // were dropped.
    sim_.Line().Write(sim::TETRegisterSim::Answer("CONNECT", -2147024886));
    TETTalk talk;
    talk.AddCommand<TETGetDeviceStateCommand>();
    EXPECT_EQ(Run(talk), "ok");
    EXPECT_EQ(talk.ConnectTalk().result(), TTalkResult::ok) << talk.ConnectTalk().GetReceived();
}

TEST_F(ETExchange, APortThatCannotBeOpenedSendsNothing)
{
    TETTalk talk;
    talk.AddCommand<TETGetDeviceStateCommand>();
    // Only Port is linked in the folder, so the next number leads to no line and the opening
    // fails.
    TETCommunicator communicator(Port + 1, Speed9600, 200);
    EXPECT_THROW(communicator.Execute(talk), devstack::TSerialPortError);
    EXPECT_EQ(talk.Items(0).result(), TTalkResult::notSent);
}

TEST_F(ETExchange, AVanishedLineEndsTheTalkAsAnEEFailure)
{
    TETTalk talk;
    auto* first = talk.Add(std::make_unique<TETCommandTalk>(std::make_unique<TETGetDeviceStateCommand>()));
    talk.AddCommand<TETGetFiscalInfoCommand>();
    // The line disappears after the first exchange has finished, so the failure meets a talk
    // already under way rather than the opening of the port.
    first->SetOnAfterExchange([this](TETCommandTalk&) { sim_.Vanish(); });
    const std::string outcome = Run(talk, 300);
    EXPECT_NE(outcome, "ok");
    EXPECT_EQ(talk.result(), TTalkResult::error);
}

// 70 s taken as its low 16 bits would be 4.464 s: the answer after 69 s would be missed.
TEST(ETWait, AnAnswerWaitBeyondSixteenBitsIsUsedInFull)
{
    QTemporaryDir dir;
    // A bare line with no register behind it: the only bytes that ever arrive are those the test
    // writes itself.
    sim::TPtyLine pty;
    pty.LinkAsPort(dir.path().toStdString(), 6);
    platform::SimulatedClock clock;
    platform::ScopedClock installed(clock);
    TETCommunicator communicator(6, Speed9600, 70000);
    TETTalk talk;
    talk.AddCommand<TETGetDeviceStateCommand>();
    const std::int64_t start = clock.monotonicMs();
    // Scheduled on the simulated clock, 1 s before the wait for the CONNECT answer runs out. No
    // real time passes while the program waits for it.
    clock.At(start + 69000, [&] { pty.WriteDelivered(sim::TETRegisterSim::Answer("CONNECT", 0)); });
    EXPECT_NO_THROW(communicator.Execute(talk));
    EXPECT_EQ(talk.ConnectTalk().result(), TTalkResult::ok) << talk.ConnectTalk().report();
    EXPECT_GE(clock.monotonicMs() - start, 69000);
    // Nobody answers the rest: each waits its 70 s and fails.
    EXPECT_EQ(talk.Items(0).report(), "GETDEVSTATE: no answer within 70000 ms");
    // GETDEVSTATE and DISCONNECT each use up their full wait after the 69 s of CONNECT, so at
    // least 209 s pass on the simulated clock.
    EXPECT_GE(clock.monotonicMs() - start, 69000 + 2 * 70000);
    // The link folder is set for the whole process, so it is cleared before the temporary folder
    // is removed.
    platform::SetSerialPortLinkFolder({});
}

}  // namespace

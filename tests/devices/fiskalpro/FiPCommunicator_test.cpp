// A FiP talk on a serial line against the simulated register: the run of
// command talks, talks that grow while they run, missing and cut answers,
// check handlers, and the communication log.
#include "devices/fiskalpro/fip/FiPCommandAssembler.h"
#include "devices/fiskalpro/fip/FiPCommunicator.h"
#include "platform/Clock.h"
#include "platform/XmlDom.h"
#include "sim/PtyLine.h"
#include "sim/FiPRegisterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

namespace {

using sim::TFiPRegisterSim;
using sim::TFiPSimReply;

// The register is linked under this number and opened as "COM5"; the timing fixture below adds 10
// and uses COM15.
constexpr int Port = 5;
constexpr int RsWait = 1500;

// Each test gets a new register, a new directory for its port link and an empty failure text. Run
// leaves the outcome in two places: the states inside the talk, and the text of the exception in
// failure.
class FiPLine : public testing::Test {
protected:
    FiPLine() { reg.LinkAsPort(dir.path().toStdString() + "/ports", Port); }

    // A TFiPException ends here as text, while an exception of an unrelated type goes on to the
    // test. A run without an exception leaves failure as it was, so a test that runs twice has to
    // clear it before it expects an empty text.
    void Run(TFiPTalk& talk, int rsWait = RsWait)
    {
        TFiPCommunicator communicator("COM" + std::to_string(Port), 13, rsWait);
        try {
            communicator.Execute(talk);
        } catch (const TFiPException& e) {
            failure = e.what();
        }
    }

    // The talk goes through a real file, so the checks see what the XML parser makes of the
    // written bytes. EXPECT is used because the fatal ASSERT macros need a function that returns
    // void.
    platform::XmlDocument Log(const TFiPTalk& talk)
    {
        const std::string file = dir.path().toStdString() + "/talk.srq";
        EXPECT_TRUE(talk.SaveToFile(file));
        platform::XmlDocument document;
        EXPECT_TRUE(document.loadFromFile(file));
        return document;
    }

    static std::string ReadLog(const std::string& file)
    {
        // Binary mode keeps the CR LF pairs and the windows-1250 bytes as they are in the file,
        // which the comparison byte for byte needs.
        std::ifstream in(file, std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Members are destroyed in reverse order, so the register goes before the directory that holds
    // its port link.
    QTemporaryDir dir;
    TFiPRegisterSim reg;
    std::string failure;
};

TEST_F(FiPLine, TalkWithoutCommandTalksSendsNothing)
{
    TFiPTalk talk;
    Run(talk);
    // An empty talk does not count as a success: its state stays notSent instead of turning to ok.
    EXPECT_EQ(talk.State, TFiPTalkState::notSent);
    EXPECT_TRUE(reg.Bodies().empty());
}

TEST_F(FiPLine, CommandTalksRunInOrderAndTakeTheirAnswers)
{
    TFiPTalk talk;
    TFiPCommandAssembler::AppendInfo(talk);
    TFiPCommandAssembler::AppendOpen(talk, 0);
    Run(talk);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(talk.State, TFiPTalkState::ok);
    EXPECT_EQ(reg.Bodies(), (std::vector<std::string>{"FRINFO", "FTOPEN0"}));
    EXPECT_EQ(talk.Items(0).CommandAs<TFiPFRINFOCommand>()->Response().serioveCisloTerminalu, "FP0001");
    // A stamp that was not set has year 0, so any other year shows that the time of the answer was
    // stored.
    EXPECT_NE(talk.Items(1).RsAt.year, 0);
}

TEST_F(FiPLine, CommandTalksInsertedByACheckHandlerRunNext)
{
    TFiPTalk talk;
    // The handler holds the talk by reference and changes it while Execute is still working
    // through it. It gives its verdict through the reference parameters.
    TFiPCommandAssembler::AppendEKasaState(talk, [&](TFiPCommandTalk& sender, TFiPCommand&, bool& success, int& code,
                                                    bool& stop, std::string&) {
        success = true;
        code = 6;
        stop = false;
        // The place is looked up at the moment of the call. Here it is 0, so FTERRUID goes to 1,
        // FPAYE to 2, and the Z report that stood at 1 moves to 3. Fixed places would break as
        // soon as a command talk came before this one.
        const int at = talk.IndexOf(&sender);
        TFiPCommandAssembler::InsertErrUid(talk, at + 1, {});
        TFiPCommandAssembler::InsertPaymentEnd(talk, at + 2);
    });
    TFiPCommandAssembler::AppendZReport(talk);
    Run(talk);
    EXPECT_EQ(reg.Words(), (std::vector<std::string>{"FTEKASASTATE", "FTERRUID", "FPAYE", "FZREP"}));
    EXPECT_EQ(talk.State, TFiPTalkState::ok);
}

TEST_F(FiPLine, MissingAnswerEndsTheTalk)
{
    reg.QueueReply("FRINFO", {.silent = true});
    TFiPTalk talk;
    TFiPCommandAssembler::AppendInfo(talk);
    TFiPCommandAssembler::AppendZReport(talk);
    Run(talk, 300);
    EXPECT_EQ(failure, "chýbajúca odpoveď");
    EXPECT_EQ(talk.State, TFiPTalkState::error);
    EXPECT_EQ(talk.Items(0).State, TFiPTalkState::missingResponse);
    EXPECT_EQ(talk.Items(0).Message, "chýbajúca odpoveď");
    // The second command talk keeps its first state, which tells a command that was held back from
    // one that was sent and got no answer.
    EXPECT_EQ(talk.Items(1).State, TFiPTalkState::notSent);

    auto log = Log(talk);
    const auto root = log.root();
    EXPECT_EQ(root.name(), "Communication");
    // The talk and its command talks share one element name, etTalk; the outer element is the talk
    // and the inner ones are the commands in order.
    const auto talkElement = root.firstChild("etTalk");
    EXPECT_EQ(talkElement.attribute("result"), "error");
    const auto items = talkElement.children("etTalk");
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].attribute("result"), "missingResponse");
    EXPECT_EQ(items[0].attribute("report"), "chýbajúca odpoveď");
    EXPECT_TRUE(items[0].hasAttribute("sent"));
    EXPECT_FALSE(items[0].hasAttribute("received"));
    EXPECT_FALSE(items[1].hasAttribute("sent"));
    // An unset request time is written as the zero date, while the attributes for the bytes are
    // left out when there are none.
    EXPECT_EQ(items[1].attribute("rqAt"), "30.12.1899 00:00:00.000");
    // No answer was taken: the command shows no response element.
    EXPECT_TRUE(items[0].firstChild("Command").firstChild("request"));
    EXPECT_FALSE(items[0].firstChild("Command").firstChild("response"));
}

TEST_F(FiPLine, AnswerInPiecesIsOneTextUnlessAGapCutsIt)
{
    // The pause of 30 ms is below the quiet period of 100 ms that the timing tests below measure,
    // so the pieces are joined.
    reg.QueueReply("FRINFO", {.chunkSize = 10, .gapMs = 30});
    TFiPTalk talk;
    TFiPCommandAssembler::AppendInfo(talk);
    Run(talk);
    EXPECT_EQ(failure, "");
    // A pause of more than the quiet period cuts the answer.
    reg.QueueReply("FRINFO", {.chunkSize = 10, .gapMs = 400});
    // Here 400 ms pass after the first 10 bytes. They are taken as the whole answer, and their
    // length field promises more than has come. The result is therefore a structure error and not
    // a missing answer.
    TFiPTalk cut;
    TFiPCommandAssembler::AppendInfo(cut);
    Run(cut);
    EXPECT_EQ(failure, "chyba štruktúry dát");
    EXPECT_EQ(cut.Items(0).State, TFiPTalkState::error);
}

TEST_F(FiPLine, FailedCheckStoresCodeAndMessage)
{
    reg.QueueCode("FTCLOSE", 0x25);
    TFiPTalk talk;
    TFiPCommandAssembler::AppendClose(talk, [](TFiPCommandTalk&, TFiPCommand& command, bool& success, int& code,
                                               bool& stop, std::string& message) {
        // The handler passes the register's code on, since the value it leaves in code is what the
        // response data holds afterwards.
        code = command.RsData().Code;
        success = false;
        stop = true;
        message = "blocked";
    });
    TFiPCommandAssembler::AppendDocInfo(talk);
    Run(talk);
    EXPECT_EQ(failure, "chyba pri spracovaní príkazu");
    auto& close = talk.Items(0);
    EXPECT_EQ(close.State, TFiPTalkState::error);
    // Two texts are kept apart: the command talk gets the general failure text, and the handler's
    // own message goes to the response data. The log joins the latter to the text of the code, in
    // brackets, with 0x25 shown as 37.
    EXPECT_EQ(close.Message, "chyba pri spracovaní príkazu");
    EXPECT_EQ(close.Command->RsData().Code, 0x25);
    EXPECT_EQ(close.Command->RsData().Message, "blocked");
    EXPECT_EQ(talk.Items(1).State, TFiPTalkState::notSent);
    auto log = Log(talk);
    const auto response = log.root().firstChild("etTalk").firstChild("etTalk").firstChild("Command").firstChild("response");
    ASSERT_TRUE(response);
    EXPECT_EQ(response.firstChild("property").attribute("name"), "returnCode");
    EXPECT_EQ(response.firstChild("property").text(), "37 (Ekasa je zablokovaná chybným dokladom (blocked))");
}

TEST_F(FiPLine, LogShowsFramesInDecimalBytes)
{
    TFiPTalk talk;
    talk.SetName("POSSClose");
    // The empty braces pass no check handler, so the answer is judged without one.
    TFiPCommandAssembler::AppendClose(talk, {});
    Run(talk);
    auto log = Log(talk);
    const auto t = log.root().firstChild("etTalk");
    EXPECT_EQ(t.attribute("type"), "talk");
    EXPECT_EQ(t.attribute("name"), "POSSClose");
    const auto c = t.firstChild("etTalk");
    EXPECT_EQ(c.attribute("type"), "command");
    EXPECT_EQ(c.attribute("name"), "FTCLOSE");
    // Two bytes of 1 open the request, 0 and 7 are the length, then come the seven letters of
    // FTCLOSE as decimal codes. The last byte, 68, is the exclusive or of the letters.
    EXPECT_EQ(c.attribute("sent"), "#1#1#0#7#70#84#67#76#79#83#69#68");
    EXPECT_EQ(c.attribute("received"), "#0#1#6#6");
    // The raw attribute is built again from the parsed response, not copied from the line: code 6
    // becomes the character "6", which is byte 54, and the check byte of that one-byte body is 54
    // too.
    EXPECT_EQ(c.firstChild("Command").firstChild("response").attribute("raw"), "#0#1#54#54");
    EXPECT_EQ(c.firstChild("Command").firstChild("response").firstChild("property").text(), "6 (OK)");
}

TEST_F(FiPLine, CommunicationLogOfATalk)
{
    // With the clock held at one moment, every stamp in the log is the same and can stand in the
    // expected text.
    platform::ScopedFixedClock fixed({2024, 1, 31, 18, 30, 5, 42});
    TFiPTalk talk;
    talk.SetName("POSSOpenDrawer");
    TFiPCommandAssembler::AppendSignal(talk, 2);
    TFiPCommandAssembler::AppendInfo(talk);
    reg.QueueReply("FRINFO", {.silent = true});
    Run(talk, 200);
    const std::string file = dir.path().toStdString() + "/log.srq";
    ASSERT_TRUE(talk.SaveToFile(file));
    std::string log = ReadLog(file);
    // The ids are read from the talk and replaced by fixed marks, so that the rest can be compared
    // as one text. The check before each replacement matters because std::string::replace throws
    // when it is given npos.
    for (const auto* node : {&talk.Items(1), &talk.Items(0)}) {
        const auto at = log.find(node->Id);
        ASSERT_NE(at, std::string::npos);
        log.replace(at, node->Id.size(), node == &talk.Items(0) ? "{SIGNAL}" : "{INFO}");
    }
    log.replace(log.find(talk.Id), talk.Id.size(), "{TALK}");
    // The literals are split after \xFD and \xFA because a hex escape takes in every hex digit
    // that follows, and the next letters "ba" and "ca" are such digits. The silent command has
    // neither received nor rsAt, and its Command element ends after the request.
    EXPECT_EQ(log,
              "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n"
              "<Communication><etTalk id=\"{TALK}\" type=\"talk\" name=\"POSSOpenDrawer\" result=\"error\">"
              "<etTalk id=\"{SIGNAL}\" type=\"command\" name=\"FTSIGNAL\" result=\"ok\" "
              "sent=\"#1#1#0#9#70#84#83#73#71#78#65#76#50#62\" received=\"#0#1#6#6\" rqAt=\"31.01.2024 18:30:05.042\" "
              "rsAt=\"31.01.2024 18:30:05.042\"><Command name=\"FTSIGNAL\"><request raw=\"#1#1#0#9#70#84#83#73#71#78#65#76#50#62\">"
              "<property name=\"signalType\">2</property></request><response raw=\"#0#1#54#54\">"
              "<property name=\"returnCode\">6 (OK)</property></response></Command></etTalk>"
              "<etTalk id=\"{INFO}\" type=\"command\" name=\"FRINFO\" result=\"missingResponse\" "
              "report=\"ch\xFD" "baj\xFA" "ca odpove\xEF\" sent=\"#1#1#0#6#70#82#73#78#70#79#26\" "
              "rqAt=\"31.01.2024 18:30:05.042\"><Command name=\"FRINFO\"><request raw=\"#1#1#0#6#70#82#73#78#70#79#26\"/>"
              "</Command></etTalk></etTalk></Communication>\r\n");
}

TEST_F(FiPLine, PortThatCannotOpenSendsNothing)
{
    TFiPTalk talk;
    TFiPCommandAssembler::AppendInfo(talk);
    TFiPCommunicator communicator("COM77", 13, RsWait);
    // A port that does not open is reported by the serial port's own exception. It comes from
    // Execute, not from the constructor, and before any state has changed.
    EXPECT_THROW(communicator.Execute(talk), devstack::TSerialPortError);
    EXPECT_EQ(talk.State, TFiPTalkState::notSent);
    EXPECT_EQ(talk.Items(0).State, TFiPTalkState::notSent);
}

TEST_F(FiPLine, LateBytesOfAnEarlierAnswerAreDropped)
{
    // The first answer comes after the wait: the next request must not take it.
    reg.QueueReply("FRINFO", {.delayMs = 700});
    TFiPTalk first;
    TFiPCommandAssembler::AppendInfo(first);
    Run(first, 200);
    EXPECT_EQ(first.Items(0).State, TFiPTalkState::missingResponse);
    // The late answer comes 700 ms after its request; this pause lets it arrive before the second
    // talk starts. Without it the old bytes might not yet be on the line, and the test would prove
    // nothing.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    // Run only writes failure when it catches something, so the text of the first talk would still
    // be here.
    failure.clear();
    TFiPTalk second;
    TFiPCommandAssembler::AppendOpen(second, 0);
    Run(second);
    EXPECT_EQ(failure, "");
    EXPECT_EQ(second.State, TFiPTalkState::ok);
}

// The waits of the line on the program's simulated clock: the answer comes
// at a fixed point of that time line, however loaded the machine is.
class FiPLineTiming : public testing::Test {
protected:
    // No register stands behind this line: the answers are bytes that the test itself puts on it
    // at set times, whatever the request was.
    FiPLineTiming() { pty.LinkAsPort(dir.path().toStdString() + "/ports", Port + 10); }

    // Runs FTOPEN with the wait; the answer's pieces come at the given
    // moments after the start of the talk.
    TFiPTalkState Run(std::int32_t rsWait, std::vector<std::pair<std::int64_t, std::string>> pieces)
    {
        // The clock has to be installed before the communicator works, so that its waits run on
        // the same time line as the planned pieces.
        platform::ScopedClock installed(clock);
        const std::int64_t start = clock.monotonicMs();
        // Moments are counted from the start of this run because the clock goes on between two
        // runs of one test. Each event keeps its own copy of the bytes.
        for (const auto& [at, bytes] : pieces)
            clock.At(start + at, [this, bytes = bytes] { pty.WriteDelivered(bytes); });
        TFiPTalk talk;
        TFiPCommandAssembler::AppendOpen(talk, 0);
        TFiPCommunicator communicator("COM" + std::to_string(Port + 10), 13, rsWait);
        try {
            communicator.Execute(talk);
        } catch (const TFiPException& e) {
            failure = e.what();
        }
        // The time is taken after the catch, so a talk that failed is measured as well.
        waited = clock.monotonicMs() - start;
        return talk.Items(0).State;
    }

    QTemporaryDir dir;
    sim::TPtyLine pty;
    platform::SimulatedClock clock;
    std::string failure;
    std::int64_t waited = 0;
};

// The length is given because the first byte is zero; without it the string would end there and be
// empty.
const std::string OkAnswer("\x00\x01\x06\x06", 4);

// The limit is 50 + 300 + 100 = 450 ms after the start, and 380 lies inside it.
TEST_F(FiPLineTiming, AnswerWithinTheQuietPeriodAfterTheWaitIsTaken)
{
    // 50 ms after the write, then 300 ms of wait: the answer at 380 ms is late but within the quiet period.
    EXPECT_EQ(Run(300, {{380, OkAnswer}}), TFiPTalkState::ok);
    EXPECT_EQ(failure, "");
}

TEST_F(FiPLineTiming, SilentRegisterCostsTheWaitAndTheQuietPeriod)
{
    EXPECT_EQ(Run(300, {}), TFiPTalkState::missingResponse);
    EXPECT_EQ(failure, "chýbajúca odpoveď");
    // The lower bound of 450 ms proves that neither the wait nor the quiet period is cut short;
    // the upper one leaves 100 ms for the steps in which the line is read.
    EXPECT_GE(waited, 50 + 300 + 100);
    EXPECT_LT(waited, 50 + 300 + 100 + 100);
}

TEST_F(FiPLineTiming, WaitBeyond65535MsIsUsedInFull)
{
    // Cut to 16 bits, 70000 ms would be 4464 ms and miss the answer after 10 s.
    EXPECT_EQ(Run(70000, {{10000, OkAnswer}}), TFiPTalkState::ok);
    EXPECT_EQ(failure, "");
}

TEST_F(FiPLineTiming, PiecesWithShortPausesAreOneAnswer)
{
    // The first pair is 80 ms apart, less than the quiet period of 100, and makes one answer. The
    // second pair is 300 ms apart, so the bytes 0 and 1 are judged alone and are too short for a
    // frame.
    EXPECT_EQ(Run(1000, {{100, OkAnswer.substr(0, 2)}, {180, OkAnswer.substr(2)}}), TFiPTalkState::ok);
    EXPECT_EQ(Run(1000, {{100, OkAnswer.substr(0, 2)}, {400, OkAnswer.substr(2)}}), TFiPTalkState::error);
    EXPECT_EQ(failure, "chyba štruktúry dát");
}

// A register that never falls silent (a byte every 20 ms) fails the command
// talk once the wait, the longest FiP frame at the line's speed and the quiet
// gap have passed: the talk ends in error and the program goes on.
TEST_F(FiPLineTiming, RegisterThatNeverFallsSilentFailsTheTalkAtTheDeadline)
{
    // The bytes come every 20 ms from 100 ms to nearly a minute, so a quiet gap of 100 ms does not
    // occur before the deadline.
    std::vector<std::pair<std::int64_t, std::string>> chatter;
    for (std::int64_t at = 100; at < 60000; at += 20)
        chatter.emplace_back(at, "\x06");
    EXPECT_EQ(Run(1000, chatter), TFiPTalkState::error);
    EXPECT_NE(failure.find("did not stop sending"), std::string::npos) << failure;
    // 50 ms after the write, then 1000 + 5690 (65538 bytes at 115200 baud) + 100.
    EXPECT_GE(waited, 50 + 1000 + 5690 + 100);
    EXPECT_LT(waited, 50 + 1000 + 5690 + 100 + 20);
}

}  // namespace

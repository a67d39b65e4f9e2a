// A talk on the serial line against the simulated EuroEk register: the order
// of the exchanges, what runs after a failure, the waits for an answer, and
// a port that is busy or goes away. The register answers on the program's
// simulated clock, so its pauses are exact however busy the machine is.
#include "devices/euroek/eket/EkETCommands.h"
#include "devices/euroek/eket/EkETCommunicator.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "sim/EkETRegisterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

using sim::TEkETRegisterSim;
using sim::TEkETReply;

namespace {

// Port number for the COM name and its link. The 7 passed as the communicator's second argument is
// a speed code, which happens to have the same value.
constexpr int Port = 7;
using Words = std::vector<std::string>;

// Member order matters. The clock is built before the ScopedClock that installs it, and register_
// comes last, so it is destroyed first, while the clock and the folder it was given still exist.
class EkETLine : public testing::Test {
protected:
    EkETLine()
    {
        // Makes the simulated line reachable as port 7 through a link in the temporary folder, so
        // no real serial port is involved.
        register_.LinkAsPort(dir.path().toStdString() + "/ports", Port);
        register_.UseClock(clock);
    }

    // Positions matter to the tests below: item 0 opens the receipt, the sale items follow, and
    // the payment is last. With two items the payment is Items(3).
    std::unique_ptr<TEkETTalk> SaleTalk(int items = 2)
    {
        auto talk = std::make_unique<TEkETTalk>(false, true);
        talk->SetName("POSSSale");
        talk->AddCommand(std::make_unique<TEkETBeginReceiptCommand>());
        for (int i = 0; i < items; ++i)
            talk->AddCommand(std::make_unique<TEkETSaleItemCommand>());
        talk->AddCommand(std::make_unique<TEkETPaymentAlt2Command>());
        return talk;
    }
    // Runs the talk; the failure text, or empty.
    std::string Run(TEkETTalk& talk, std::uint32_t rsWait = 2000)
    {
        // rsWait is the time in milliseconds to wait for an answer. A new communicator is made for
        // every run.
        TEkETCommunicator communicator("COM" + std::to_string(Port), 7, rsWait);
        try {
            communicator.Execute(talk);
        } catch (const TEkETException& e) {
            return e.what();
        }
        return {};
    }

    QTemporaryDir dir;
    platform::SimulatedClock clock;
    platform::ScopedClock installed{clock};
    TEkETRegisterSim register_;
};

TEST_F(EkETLine, TalkRunsFramedByConnectAndDisconnect)
{
    register_.SetFiscalInfo({"R", "15", "O-15"});
    auto talk = SaleTalk();
    EXPECT_EQ("", Run(*talk));
    EXPECT_EQ((Words{"CONNECT", "BEGINRECEIPT", "SALEITEM", "SALEITEM", "PAYMENT", "GETFISCALINFO", "DISCONNECT"}),
              register_.Words());
    EXPECT_EQ(TEkETTalkResult::ok, talk->Result);
    EXPECT_EQ(TEkETTalkResult::ok, talk->DisconnectTalk->Result);
    // The command comes back through a general pointer, so a cast is needed to reach the fiscal
    // fields of its answer.
    auto* info = dynamic_cast<TEkETGetFiscalInfoCommand*>(talk->TrailingFiscalInfoTalk->Command());
    EXPECT_EQ("O-15", info->Response().receiptID);
    EXPECT_EQ("CONNECT\tRSP\t0\n", talk->ConnectTalk->Received);
    // A year other than zero shows that the times of the request and the answer were filled in
    // during the run.
    EXPECT_NE(0, talk->ConnectTalk->RsAt.year);
    EXPECT_NE(0, talk->ConnectTalk->RqAt.year);
}

TEST_F(EkETLine, NotificationsAroundAnExchange)
{
    // A queued reply is used once and later requests get the normal answer again; SetDefaultReply
    // changes the answer for good.
    register_.QueueReply("SALEITEM", TEkETReply::Code(-2147221481LL));
    auto talk = SaleTalk(1);
    std::vector<std::string> seen;
    // The handlers are set on the talk's own items, so CONNECT, GETFISCALINFO and DISCONNECT do
    // not appear in the list.
    for (int i = 0; i < talk->Count(); ++i) {
        talk->Items(i).OnBeforeExchange = [&](TEkETCommandTalk& t) { seen.push_back("before " + t.GetTalkName()); };
        talk->Items(i).OnAfterExchange = [&](TEkETCommandTalk& t) { seen.push_back("after " + t.GetTalkName()); };
    }
    Run(*talk);
    // A refused command gets no notification after its exchange.
    EXPECT_EQ((Words{"before BEGINRECEIPT", "after BEGINRECEIPT", "before SALEITEM"}), seen);
}

// Without an answer to CONNECT nothing else goes out, not even DISCONNECT. The connect part
// records missingResponse while the talk as a whole records error, so the precise cause has to be
// read from the part.
TEST_F(EkETLine, SilentRegisterStopsAtConnect)
{
    register_.SetDefaultReply("CONNECT", TEkETReply::Silent());
    auto talk = SaleTalk();
    EXPECT_EQ("chýbajúca odpoveď", Run(*talk, 300));
    EXPECT_EQ((Words{"CONNECT"}), register_.Words());
    EXPECT_EQ(TEkETTalkResult::missingResponse, talk->ConnectTalk->Result);
    EXPECT_EQ("chýbajúca odpoveď", talk->ConnectTalk->Report);
    EXPECT_EQ(TEkETTalkResult::notSent, talk->Items(0).Result);
    EXPECT_EQ(TEkETTalkResult::notSent, talk->TrailingFiscalInfoTalk->Result);
    EXPECT_EQ(TEkETTalkResult::notSent, talk->DisconnectTalk->Result);
    EXPECT_EQ(TEkETTalkResult::error, talk->Result);
}

// After a successful CONNECT the closing exchanges run even when an item fails. The first SALEITEM
// is refused, the second and the payment stay notSent, and the fiscal state is still asked. Its
// success does not clear the error of the talk.
TEST_F(EkETLine, RefusedItemSkipsTheRestButStillAsksTheStateAndDisconnects)
{
    register_.QueueReply("SALEITEM", TEkETReply::Code(-2147221481LL));
    auto talk = SaleTalk();
    EXPECT_EQ("ET command result bad success", Run(*talk));
    EXPECT_EQ((Words{"CONNECT", "BEGINRECEIPT", "SALEITEM", "GETFISCALINFO", "DISCONNECT"}), register_.Words());
    EXPECT_EQ(TEkETTalkResult::error, talk->Items(1).Result);
    EXPECT_EQ(TEkETTalkResult::notSent, talk->Items(2).Result);
    EXPECT_EQ(TEkETTalkResult::notSent, talk->Items(3).Result);
    EXPECT_EQ(TEkETTalkResult::ok, talk->TrailingFiscalInfoTalk->Result);
    EXPECT_EQ(TEkETTalkResult::error, talk->Result);
}

// The talk's result covers the work before DISCONNECT, so the receipt counts as done. Execute
// throws all the same, which means that an exception alone does not prove the sale failed.
TEST_F(EkETLine, FailedDisconnectLeavesTheTalkOkButIsReported)
{
    register_.QueueReply("DISCONNECT", TEkETReply::Code(-2147024887LL));
    auto talk = SaleTalk(1);
    EXPECT_EQ("ET command result bad success", Run(*talk));
    EXPECT_EQ(TEkETTalkResult::ok, talk->Result);
    EXPECT_EQ(TEkETTalkResult::error, talk->DisconnectTalk->Result);
}

TEST_F(EkETLine, EmptyTalkSendsNothing)
{
    TEkETTalk talk(false, true);
    EXPECT_EQ("", Run(talk));
    // CONNECT is missing as well: the register sees no request at all, and the talk ends without
    // an exception and without a result.
    EXPECT_FALSE(register_.WaitRequestCount(1, 300));
    EXPECT_EQ(TEkETTalkResult::notSent, talk.Result);
}

// An answer cut by a pause longer than the quiet time is read in part and fails.
TEST_F(EkETLine, AnswerCutByAPauseFails)
{
    // Sends 8 bytes, then pauses for 400 ms. That is well inside the 2000 ms answer wait, yet it
    // ends the reading: once bytes have begun to arrive, the shorter quiet time decides.
    register_.QueueReply("BEGINRECEIPT", TEkETReply::Bytes("BEGINRECEIPT\tRSP\t0\n", 8, 400));
    auto talk = SaleTalk(1);
    EXPECT_NE("", Run(*talk));
    EXPECT_EQ("BEGINREC", talk->Items(0).Received);
    EXPECT_EQ("ET command parse error", talk->Items(0).Report);
    EXPECT_EQ(TEkETTalkResult::error, talk->Items(0).Result);
    EXPECT_EQ(TEkETTalkResult::notSent, talk->Items(1).Result);
}

// Bytes that wait in the port before a request (the late end of an earlier
// answer) are thrown away: they never pass for the request's answer.
TEST_F(EkETLine, StaleBytesAreNotTakenForTheAnswer)
{
    // The stale line is a well-formed CONNECT answer with a failure code. If it were read as the
    // answer, the talk would fail at once.
    register_.SendNow("CONNECT\tRSP\t-2147024886\n");
    TEkETTalk talk(false, false);
    talk.AddCommand(std::make_unique<TEkETGetDeviceStateCommand>());
    EXPECT_EQ("", Run(talk));
    EXPECT_EQ("CONNECT\tRSP\t0\n", talk.ConnectTalk->Received);
    EXPECT_EQ(TEkETTalkResult::ok, talk.Result);
}

TEST_F(EkETLine, FirstByteJustAfterTheWaitIsStillRead)
{
    // The answer starts 50 ms after the 300 ms wait has run out, and it is still accepted.
    register_.QueueReply("CONNECT", TEkETReply::Late(350));
    TEkETTalk talk(false, false);
    talk.AddCommand(std::make_unique<TEkETGetDeviceStateCommand>());
    EXPECT_EQ("", Run(talk, 300));
    EXPECT_EQ(TEkETTalkResult::ok, talk.Result);
}

// The answer wait is used in full: 70000 ms waits 70 s for the first byte,
// not 4464 ms (its low 16 bits). The program's clock is simulated, so the
// wait takes no real time.
TEST(EkETWait, AnAnswerWaitAbove65535MsIsUsedInFull)
{
    QTemporaryDir dir;
    // A bare line without the register simulation, so nothing arrives except what the test writes
    // itself.
    sim::TPtyLine pty;
    pty.LinkAsPort(dir.path().toStdString() + "/ports", Port + 1);
    platform::SimulatedClock clock;
    platform::ScopedClock installed(clock);
    TEkETTalk talk(false, false);
    talk.AddCommand(std::make_unique<TEkETGetDeviceStateCommand>());
    TEkETCommunicator communicator("COM" + std::to_string(Port + 1), 7, 70000);
    const std::int64_t start = clock.monotonicMs();
    // Due at 20 s: later than the 4464 ms of a wait cut to 16 bits, and well within 70 s.
    clock.At(start + 20000, [&] { pty.WriteDelivered("CONNECT\tRSP\t0\n"); });
    EXPECT_THROW(communicator.Execute(talk), TEkETException);
    EXPECT_EQ(TEkETTalkResult::ok, talk.ConnectTalk->Result);
    EXPECT_EQ("CONNECT\tRSP\t0\n", talk.ConnectTalk->Received);
    // GETDEVSTATE got no answer within its own 70 s.
    EXPECT_EQ(TEkETTalkResult::missingResponse, talk.Items(0).Result);
    // The two waits add up: 20 s until CONNECT is answered, then the full 70 s for the unanswered
    // GETDEVSTATE.
    EXPECT_GE(clock.monotonicMs() - start, 20000 + 70000);
    // The link folder setting outlives the test's objects. This test does not use the fixture, so
    // it resets the setting itself before the temporary folder goes.
    platform::SetSerialPortLinkFolder({});
}

// The failed number conversion reaches the caller as a TEkETException with the converter's own
// text, so callers handle it like any other failed exchange.
TEST_F(EkETLine, UnreadableAnswerNumberBecomesAProtocolFailure)
{
    register_.QueueReply("CONNECT", TEkETReply::Bytes("CONNECT\tRSP\tx1\n"));
    TEkETTalk talk(false, false);
    talk.AddCommand(std::make_unique<TEkETGetDeviceStateCommand>());
    EXPECT_EQ("'x1' is not a valid integer value", Run(talk));
    EXPECT_EQ(TEkETTalkResult::error, talk.ConnectTalk->Result);
    EXPECT_EQ("'x1' is not a valid integer value", talk.ConnectTalk->Report);
}

TEST_F(EkETLine, PortThatCannotBeOpenedLeavesTheTalkUntouched)
{
    TEkETTalk talk(false, false);
    talk.AddCommand(std::make_unique<TEkETGetDeviceStateCommand>());
    // Nothing is linked as port 8, so opening fails before the first exchange. This is reported as
    // TEkETPortError, apart from the failures of a talk.
    TEkETCommunicator communicator("COM" + std::to_string(Port + 1), 7, 200);
    EXPECT_THROW(communicator.Execute(talk), TEkETPortError);
    EXPECT_EQ(TEkETTalkResult::notSent, talk.Result);
    EXPECT_EQ(TEkETTalkResult::notSent, talk.ConnectTalk->Result);
}

TEST_F(EkETLine, VanishedRegisterFailsTheTalk)
{
    // The loss may show when the port is opened or only during an exchange, and both are accepted.
    // What must agree is the pair: a TEkETException goes with error, a TEkETPortError with
    // notSent.
    register_.Vanish();
    TEkETTalk talk(false, false);
    talk.AddCommand(std::make_unique<TEkETGetDeviceStateCommand>());
    TEkETCommunicator communicator("COM" + std::to_string(Port), 7, 200);
    try {
        communicator.Execute(talk);
        FAIL() << "the talk ran on a vanished line";
    } catch (const TEkETException&) {
        EXPECT_EQ(TEkETTalkResult::error, talk.Result);
    } catch (const TEkETPortError&) {
        EXPECT_EQ(TEkETTalkResult::notSent, talk.Result);
    }
}

TEST(EkETSpeed, MissingSpeedOpensAt9600)
{
    EXPECT_EQ(9600, EkETBaudRate(0));
    EXPECT_EQ(9600, EkETBaudRate(7));
    EXPECT_EQ(38400, EkETBaudRate(10));
    // Speed code 0 stands for a missing setting. The rate can be read without a port being opened.
    TEkETCommunicator communicator("COM1", 0, 100);
    EXPECT_EQ(9600, communicator.Line().BaudRate());
}

}  // namespace

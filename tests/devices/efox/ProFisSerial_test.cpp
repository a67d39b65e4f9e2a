// A ProFis talk on a real serial port: the communicator against the
// simulated EFox printer on a pseudo-terminal.
#include "devices/efox/profis/PfCommunicator.h"
#include "devices/efox/profis/PfCommands.h"
#include "platform/SerialPortName.h"
#include "platform/Clock.h"
#include "sim/EFoxProFisSim.h"
#include "sim/PtyLine.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

constexpr int Port = 7;

// Runs on simulated time, so waits of seconds or minutes cost no real time. The printer is linked
// under the port number first, and the communicator is built for that same number.
class ProFisSerial : public testing::Test {
protected:
    ProFisSerial()
    {
        printer.LinkAsPort(dir.path().toStdString(), Port);
        // The printer's pauses are moments of the program's clock: exact on a busy machine.
        printer.UseClock(clock);
        line = std::make_unique<TPfCommunicator>(Port, 7, 2000);
    }
    // The destructor body runs before the members are destroyed, so the link folder is reset while
    // the temporary folder still exists.
    ~ProFisSerial() override { platform::SetSerialPortLinkFolder({}); }

    std::unique_ptr<TPfCommand> GetProperty(int id)
    {
        return MakePfCommand<TPfGetPropertyCommand>([id](auto& f) { f.propertyID = id; });
    }

    // The order of these members matters. The clock comes before the scope that installs it and
    // before the printer that uses it, and since destruction goes backwards, both are gone before
    // the clock is.
    QTemporaryDir dir;
    platform::SimulatedClock clock;
    platform::ScopedClock installed{clock};
    sim::TEFoxProFisSim printer;
    std::unique_ptr<TPfCommunicator> line;
};

// CONNECT and DISCONNECT come from Execute, not from the talk's own commands. The received text
// keeps its LF, and the port must be closed once the talk is over.
TEST_F(ProFisSerial, TalkRunsBetweenConnectAndDisconnect)
{
    TPfTalk talk;
    auto& gp = talk.Add(GetProperty(11));
    talk.Add(std::make_unique<TPfPrintReportXCommand>());
    line->Execute(talk);

    EXPECT_EQ(printer.Lines(),
              (std::vector<std::string>{"CONNECT\tREQ", "gP\tREQ\t11", "pXR\tREQ", "DISCONNECT\tREQ"}));
    EXPECT_EQ(talk.result(), TTalkResult::ok);
    EXPECT_EQ(gp.result(), TTalkResult::ok);
    EXPECT_EQ(gp.CommandAs<TPfGetPropertyCommand>()->Answer().data, "EFX0001234");
    EXPECT_EQ(gp.GetReceived(), "gP\tRSP\t0\t11\tEFX0001234\n");
    EXPECT_FALSE(line->Line().IsOpen());
}

// With no commands there is not even a CONNECT, and the result stays notSent instead of turning
// into ok.
TEST_F(ProFisSerial, EmptyTalkSendsNothing)
{
    TPfTalk talk;
    line->Execute(talk);
    EXPECT_TRUE(printer.Lines().empty());
    EXPECT_EQ(talk.result(), TTalkResult::notSent);
}

// The exception reaches the caller only after DISCONNECT went out and the port was closed. The
// command behind the failure keeps notSent, which separates it from the one that was tried and
// refused.
TEST_F(ProFisSerial, FailedCommandStopsTheTalkButDisconnectStillRuns)
{
    printer.QueueReply("pZR", sim::TProFisReply::Code(203));
    TPfTalk talk;
    talk.Add(std::make_unique<TPfPrintReportXCommand>());
    auto& failing = talk.Add(std::make_unique<TPfPrintReportZCommand>());
    auto& after = talk.Add(std::make_unique<TPfResetPrinterCommand>());
    EXPECT_THROW(line->Execute(talk), TPfException);

    EXPECT_EQ(printer.Mnemonics(), (std::vector<std::string>{"CONNECT", "pXR", "pZR", "DISCONNECT"}));
    EXPECT_EQ(failing.result(), TTalkResult::error);
    EXPECT_EQ(failing.Command()->RsData().ErrorIndex, 28);
    EXPECT_EQ(after.result(), TTalkResult::notSent);
    EXPECT_EQ(talk.result(), TTalkResult::error);
    EXPECT_FALSE(line->Line().IsOpen());
}

// The third constructor argument is the wait in milliseconds, and it reappears in the report
// together with the mnemonic. A timeout is handled like a refused command: DISCONNECT is still
// sent.
TEST_F(ProFisSerial, SilentPrinterFailsAfterTheWait)
{
    TPfCommunicator quick{Port, 7, 300};
    printer.QueueReply("gP", sim::TProFisReply::Silent());
    TPfTalk talk;
    auto& gp = talk.Add(GetProperty(11));
    EXPECT_THROW(quick.Execute(talk), TPfException);
    EXPECT_EQ(gp.result(), TTalkResult::error);
    EXPECT_EQ(gp.report(), "gP: no answer within 300 ms");
    EXPECT_EQ(printer.Mnemonics(), (std::vector<std::string>{"CONNECT", "gP", "DISCONNECT"}));
}

TEST_F(ProFisSerial, CommandInsertedAfterAnExchangeRunsBeforeDisconnect)
{
    TPfTalk talk;
    auto& gp = talk.Add(GetProperty(71));
    // Runs while Execute is walking through the talk, so the walk has to notice commands added
    // behind the current one. The insert position is looked up from the command itself: gP is at
    // 0, so sP goes to 1 and pXR moves to 2.
    gp.SetOnAfterExchange([&talk](TPfCommandTalk& self) {
        auto sp = MakePfCommand<TPfSetPropertyCommand>([](auto& f) {
            f.propertyID = 71;
            f.data = "0";
        });
        talk.Insert(talk.IndexOf(&self) + 1, std::make_unique<TPfCommandTalk>(std::move(sp)));
    });
    talk.Add(std::make_unique<TPfPrintReportXCommand>());
    line->Execute(talk);
    EXPECT_EQ(printer.Lines(), (std::vector<std::string>{"CONNECT\tREQ", "gP\tREQ\t71", "sP\tREQ\t71\t0", "pXR\tREQ",
                                                        "DISCONNECT\tREQ"}));
    // CONNECT and DISCONNECT are not counted, which leaves gP, sP and pXR.
    EXPECT_EQ(talk.Count(), 3);
}

// If the old answer were kept, the new CONNECT would accept it, and gP would then read a line with
// the wrong mnemonic. That is why gP's data is checked as well as the talk's result.
TEST_F(ProFisSerial, LateAnswerOfAnEarlierCommandIsNotTakenForTheNext)
{
    TPfCommunicator quick{Port, 7, 300};
    // The printer answers the first gP only after the program gave up on it.
    printer.QueueReply("CONNECT", sim::TProFisReply::Delayed(600));
    TPfTalk first;
    first.Add(GetProperty(11));
    EXPECT_THROW(quick.Execute(first), TPfException);
    // By now the late CONNECT answer lies in the input buffer.
    TPfTalk second;
    auto& gp = second.Add(GetProperty(11));
    // The first talk waited at least 300 ms, and with these 500 the clock is past the 600 ms at
    // which the delayed answer is written.
    clock.sleepMs(500);
    line->Execute(second);
    EXPECT_EQ(second.result(), TTalkResult::ok);
    EXPECT_EQ(gp.CommandAs<TPfGetPropertyCommand>()->Answer().data, "EFX0001234");
}

// The first-byte wait is used in full: 70000 ms would be 4464 ms when taken
// as 16 bits, so an answer after 5 s arrives only with the full wait.
TEST_F(ProFisSerial, WaitAboveSixteenBitsIsUsedInFull)
{
    TPfCommunicator patient{Port, 7, 70000};
    EXPECT_EQ(patient.RsWait(), 70000);
    printer.QueueReply("CONNECT", sim::TProFisReply::Delayed(5000));
    TPfTalk talk;
    talk.Add(GetProperty(11));
    patient.Execute(talk);
    EXPECT_EQ(talk.result(), TTalkResult::ok);
}

// The same on the program clock: answers after 69 s arrive within a 70 s wait.
TEST(ProFisWait, SeventySecondsAreWaitedOnTheProgramClock)
{
    QTemporaryDir dir;
    sim::TPtyLine pty;
    pty.LinkAsPort(dir.path().toStdString(), Port);
    platform::SimulatedClock clock;
    platform::ScopedClock installed(clock);
    TPfCommunicator communicator{Port, 7, 70000};
    TPfTalk talk;
    auto& gp = talk.Add(MakePfCommand<TPfGetPropertyCommand>([](auto& f) { f.propertyID = 11; }));
    const std::int64_t start = clock.monotonicMs();
    clock.At(start + 69000, [&] { pty.WriteDelivered("CONNECT\tRSP\t0\n"); });
    // The wait starts anew for each command: this answer comes 69500 ms after the previous one,
    // and the third again 69500 ms later. Each gap is below 70000, though the talk lasts 208 s in
    // all.
    clock.At(start + 138500, [&] { pty.WriteDelivered("gP\tRSP\t0\t11\tEFX7\n"); });
    clock.At(start + 208000, [&] { pty.WriteDelivered("DISCONNECT\tRSP\t0\n"); });
    EXPECT_NO_THROW(communicator.Execute(talk));
    EXPECT_EQ(talk.result(), TTalkResult::ok);
    EXPECT_EQ(gp.CommandAs<TPfGetPropertyCommand>()->Answer().data, "EFX7");
    // Shows that the time really passed on the simulated clock and that Execute stayed until the
    // last answer.
    EXPECT_GE(clock.monotonicMs() - start, 208000);
    // This test has no fixture to reset the link folder, so it does that itself.
    platform::SetSerialPortLinkFolder({});
}

// Port 99 has no link. The failure comes from the serial layer with its own exception type, not as
// a TPfException, and the command stays notSent because nothing was written.
TEST_F(ProFisSerial, PortThatCannotBeOpenedRaisesThePortError)
{
    TPfCommunicator absent{99, 7, 300};
    TPfTalk talk;
    talk.Add(GetProperty(11));
    EXPECT_THROW(absent.Execute(talk), devstack::TSerialPortError);
    EXPECT_EQ(talk.Items(0).result(), TTalkResult::notSent);
}

}  // namespace

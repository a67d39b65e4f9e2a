// The serial communicators against the simulated printer on a
// pseudo-terminal, through the real serial port code. The printer answers
// on the program's simulated clock: its pauses are exact on a busy machine.
#include "devices/eft4000/EFT4000Commands.h"
#include "devices/eft4000/EFT4000Communicator.h"
#include "devices/fm4000/FT4000Commands.h"
#include "devices/fm4000/FT4000Communicator.h"
#include "platform/Clock.h"
#include "sim/FT4000PrinterSim.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>

namespace {

using sim::TFT4000PrinterSim;
using sim::TSimReply;

// Exercises request and answer exchanges over a linked pseudo-terminal, checking both the bytes
// the printer got and the results left on the commands. A test prepares the simulated printer's
// replies, fills a talk with commands and hands it to a communicator, which throws when an
// exchange fails. The program and the printer share one simulated clock, so waits and reply delays
// run on the same time. The port must be linked before a communicator is constructed, and a reply
// must be prepared before the Execute that waits for it.
constexpr int Port = 7;
constexpr std::uint32_t RsWait = 800;
// A code for the line speed, not a rate: code 12, used below, gives 57600 baud.
constexpr std::uint8_t Baud9600 = 7;

class SerialExchange : public testing::Test {
protected:
    std::string PortsFolder() const { return dir.filePath("ports").toStdString(); }
    // The port name is resolved when a communicator is made: link it first.
    bool LinkPort()
    {
        printer.LinkAsPort(PortsFolder(), Port);
        printer.UseClock(clock);
        // The value lets the call stand as a member initializer, ahead of the communicator's.
        return true;
    }

    // The talk takes ownership of the command; the returned pointer is for looking at the outcome
    // and must not outlive the talk.
    template <class C>
    TFT4000CommandTalk* Add(TFT4000Talk& talk)
    {
        return talk.Add(std::make_unique<TFT4000CommandTalk>(std::make_unique<C>()));
    }
    // The cast is unchecked, so the entry must hold a TFT4000StavovaInfoICommand.
    static TFT4000StavovaInfoICommandRsData& Status(TFT4000CommandTalk* commandTalk)
    {
        return static_cast<TFT4000StavovaInfoICommandRsData&>(commandTalk->Command()->RsData());
    }

    QTemporaryDir dir;
    // Members are built in this order and destroyed in reverse: the clock exists before it is
    // installed and before LinkPort hands it to the printer, and it outlives both uses.
    platform::SimulatedClock clock;
    platform::ScopedClock installed{clock};
    TFT4000PrinterSim printer;
    bool linked = LinkPort();
    TFT4000Communicator communicator{Port, Baud9600, RsWait};
};

TEST_F(SerialExchange, OpensThePortWithThePrintersSettings)
{
    TFT4000Communicator fast(Port, 12, RsWait);
    EXPECT_EQ(fast.Line().PortName(), "COM7");
    EXPECT_EQ(fast.Line().BaudRate(), 57600);
    EXPECT_EQ(fast.Line().FlowControl(), devstack::TSerialPort::HardwareControl);
    // Construction sets the line up without opening it; that happens in Execute.
    EXPECT_FALSE(fast.Line().IsOpen());
}

TEST_F(SerialExchange, StatusAnsweredAtOnce)
{
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(12345678)});
    TFT4000Talk talk;
    auto* status = Add<TFT4000StavovaInfoICommand>(talk);
    communicator.Execute(talk);
    EXPECT_EQ(talk.Result, TTalkResult::ok);
    EXPECT_EQ(status->Result, TTalkResult::ok);
    // The serial is padded with zeros to ten digits: 12345678 becomes 0012345678.
    EXPECT_EQ(Status(status).FiskalMemorySerial, "0012345678");
    EXPECT_NE(status->RsAt.year, 0);
    EXPECT_EQ(printer.Received(), "\x1B!I");
}

TEST_F(SerialExchange, CommandsWithoutAnswersAreOnlyWritten)
{
    TFT4000Talk talk;
    Add<TFT4000ZaciatokPokladnicnehoDokladuCommand>(talk);
    Add<TFT4000KoniecPokladnicnehoDokladuCommand>(talk);
    int after = 0;
    // The hook sits on the second command and has to run once even though no answer comes back.
    talk.Items(1).SetOnAfterExchange([&](TFT4000CommandTalk&) { ++after; });
    communicator.Execute(talk);
    EXPECT_EQ(talk.Result, TTalkResult::ok);
    EXPECT_EQ(after, 1);
    // Execute returns once the bytes are written, so the printer may still be reading them. The
    // literal is split because "e" is a hex digit and would otherwise be taken into the \x escape.
    EXPECT_TRUE(printer.WaitReceivedEndsWith("\x1B" "e", 1000));
    EXPECT_EQ(printer.Received(), "\x1B" "b\x1B" "e");
    EXPECT_EQ(talk.Items(0).GetReceived(), "");
}

TEST_F(SerialExchange, SilentPrinterStopsTheRun)
{
    TFT4000Talk talk;
    auto* status = Add<TFT4000StavovaInfoICommand>(talk);
    auto* drawer = Add<TFT4000OtvoreniePenaznejZasuvkyCommand>(talk);
    bool after = false;
    status->SetOnAfterExchange([&](TFT4000CommandTalk&) { after = true; });
    try {
        communicator.Execute(talk);
        FAIL() << "silence accepted";
    } catch (const TFT4000Exception& e) {
        EXPECT_STREQ(e.what(), "FT4000 response none data error");
    }
    EXPECT_FALSE(after);
    EXPECT_EQ(status->Result, TTalkResult::error);
    // The run ends at the first failed command: the drawer command behind it keeps notSent, and
    // its bytes are missing from what the printer received.
    EXPECT_EQ(drawer->Result, TTalkResult::notSent);
    EXPECT_EQ(talk.Result, TTalkResult::error);
    EXPECT_EQ(printer.Received(), "\x1B!I");
}

TEST_F(SerialExchange, AnswerThatTricklesInWithShortGapsIsReadWhole)
{
    TSimReply reply{TFT4000PrinterSim::FT4000Status(42, "ABCDEF")};
    // Three bytes at a time, 20 ms apart: such gaps must not end the answer, and the 100 ms before
    // the first byte is well within RsWait.
    reply.chunkSize = 3;
    reply.gapMs = 20;
    reply.delayMs = 100;
    printer.QueueReply(TFT4000PrinterSim::StatusCommand, reply);
    TFT4000Talk talk;
    auto* status = Add<TFT4000StavovaInfoICommand>(talk);
    communicator.Execute(talk);
    EXPECT_EQ(Status(status).FiskalMemorySerial, "0000000042");
    // Bytes behind the known fields are kept here instead of failing the command.
    EXPECT_EQ(Status(status).Unparsed, "ABCDEF");
}

TEST_F(SerialExchange, LongGapCutsTheAnswerAndItsLateEndIsNotTakenForTheNext)
{
    TSimReply cut{TFT4000PrinterSim::FT4000Status(1, "ABCD")};
    // Six bytes arrive, then nothing for 400 ms. That is shorter than the 800 ms of RsWait, yet it
    // ends the answer, so the pause allowed inside an answer is a separate, shorter limit.
    cut.chunkSize = 6;
    cut.gapMs = 400;
    printer.QueueReply(TFT4000PrinterSim::StatusCommand, cut);
    printer.QueueReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(2)});

    TFT4000Talk first;
    auto* status = Add<TFT4000StavovaInfoICommand>(first);
    EXPECT_THROW(communicator.Execute(first), TFT4000Exception);
    EXPECT_EQ(status->Report, "FT4000 command result bad success");
    EXPECT_EQ(status->GetReceived().size(), 6u);

    // 500 ms outlasts the 400 ms gap, so late bytes are already in the port when the second
    // request starts; reading them as its answer would spoil serial 2.
    clock.sleepMs(500);  // the rest of the first answer arrives
    TFT4000Talk second;
    auto* again = Add<TFT4000StavovaInfoICommand>(second);
    communicator.Execute(second);
    EXPECT_EQ(Status(again).FiskalMemorySerial, "0000000002");
}

TEST_F(SerialExchange, StaleBytesBeforeARequestAreDropped)
{
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::FT4000Status(7)});
    TFT4000Talk open;
    Add<TFT4000ReportXCommand>(open);
    // Opens the port first, so that the bytes sent next are waiting on an open line.
    communicator.Execute(open);
    // The explicit length 6 is needed because the data starts with a zero byte, where a plain C
    // string would end.
    printer.SendNow(std::string("\x00\x04\x00\x00\x00\x09", 6));  // waits in the port on return

    TFT4000Talk talk;
    auto* status = Add<TFT4000StavovaInfoICommand>(talk);
    communicator.Execute(talk);
    EXPECT_EQ(Status(status).FiskalMemorySerial, "0000000007");
}

TEST_F(SerialExchange, PortThatCannotOpenLeavesTheTalkUnsent)
{
    // A dangling link: the port name resolves, but opening it fails.
    std::filesystem::create_symlink(dir.filePath("no-such-device").toStdString(), PortsFolder() + "/COM9");
    TFT4000Communicator missing(9, Baud9600, RsWait);
    TFT4000Talk talk;
    auto* drawer = Add<TFT4000OtvoreniePenaznejZasuvkyCommand>(talk);
    // A failed opening surfaces as the port's own error type, not as TFT4000Exception, and nothing
    // is marked as an error because no command was tried.
    EXPECT_THROW(missing.Execute(talk), devstack::TSerialPortError);
    EXPECT_EQ(talk.Result, TTalkResult::notSent);
    EXPECT_EQ(drawer->Result, TTalkResult::notSent);
}

TEST_F(SerialExchange, VanishedPrinterFailsTheExchangeAndClosesThePort)
{
    TFT4000Talk open;
    // The line has to be open already, so that the loss hits an exchange and not the opening.
    Add<TFT4000ReportXCommand>(open);
    communicator.Execute(open);
    ASSERT_TRUE(communicator.Line().IsOpen());
    printer.Vanish();

    TFT4000Talk talk;
    auto* status = Add<TFT4000StavovaInfoICommand>(talk);
    EXPECT_THROW(communicator.Execute(talk), TFT4000Exception);
    EXPECT_EQ(status->Result, TTalkResult::error);
    EXPECT_NE(status->Report.find("COM7"), std::string::npos) << status->Report;
    EXPECT_FALSE(communicator.Line().IsOpen());
}

TEST_F(SerialExchange, EmptyTalkOpensThePortAndSendsNothing)
{
    TFT4000Talk talk;
    communicator.Execute(talk);
    // With no command to run the talk stays notSent instead of becoming ok, although the port was
    // opened.
    EXPECT_EQ(talk.Result, TTalkResult::notSent);
    EXPECT_TRUE(communicator.Line().IsOpen());
    EXPECT_EQ(printer.Received(), "");
}

TEST_F(SerialExchange, EFT4000NakIsAFailedCommand)
{
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::EFT4000Status('\x15', 5)});
    // It can share the fixture's port because the fixture's own communicator is not run here and
    // so has not opened it.
    TEFT4000Communicator eft(Port, Baud9600, RsWait);
    TEFT4000Talk talk;
    auto* status = talk.Add(std::make_unique<TEFT4000CommandTalk>(std::make_unique<TEFT4000StavovaInfoICommand>()));
    try {
        eft.Execute(talk);
        FAIL() << "NAK accepted";
    } catch (const TEFT4000Exception& e) {
        // The answer itself is complete and parsed; the NAK return code in it is what fails the
        // command, as the checks below show.
        EXPECT_STREQ(e.what(), "eFT4000 command result bad success");
    }
    EXPECT_EQ(static_cast<TEFT4000StavovaInfoICommandRsData&>(status->Command()->RsData()).GetReturnCode(),
              TAckNakKind::NAK);
    EXPECT_EQ(status->Command()->RsData().GetReturnCodeText(), "NAK");
    EXPECT_EQ(talk.Result, TTalkResult::error);
}

TEST_F(SerialExchange, EFT4000AckGivesTheSerial)
{
    printer.SetDefaultReply(TFT4000PrinterSim::StatusCommand, {TFT4000PrinterSim::EFT4000Status('\x06', 12345)});
    TEFT4000Communicator eft(Port, Baud9600, RsWait);
    TEFT4000Talk talk;
    auto* status = talk.Add(std::make_unique<TEFT4000CommandTalk>(std::make_unique<TEFT4000StavovaInfoICommand>()));
    eft.Execute(talk);
    EXPECT_EQ(static_cast<TEFT4000StavovaInfoICommandRsData&>(status->Command()->RsData()).FiskalMemorySerial,
              "0000012345");
}

}  // namespace

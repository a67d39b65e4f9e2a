// EE talks run by the communicator through a pseudo-terminal against the
// simulated register: the packet sequences, the results of every level, the
// acknowledgement check, inserted command talks, waits and line faults. The
// register answers on the program's simulated clock, so its pauses are exact
// however busy the machine is.
#include "devices/euro/ee/EECommands.h"
#include "devices/euro/ee/EECommunicator.h"
#include "devices/euro/ee/EEInfoCommands.h"
#include "devices/euro/ee/EEOnlineCommands.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "sim/EERegisterSim.h"
#include "sim/PtyLine.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>


namespace {

// Number under which the simulated line is linked and with which the communicator opens it, so
// both must use this constant. The test for an unopenable port relies on Port + 1 having no link.
constexpr int Port = 7;
constexpr std::uint8_t Speed9600 = 7;

// Fixture for talks over the simulated line. The test framework builds a new object for each test,
// so the clock, the register's recorded frames and the break count start afresh and no test
// depends on another.
class EEExchange : public testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and keeps the test body from running, so no test goes on
        // without a folder for the port link.
        ASSERT_TRUE(dir_.isValid());
        sim_.LinkAsPort(dir_.path().toStdString(), Port);
        // The register must count on the same clock as the program. Otherwise its delays and the
        // communicator's waits would be measured on two unrelated time lines.
        sim_.UseClock(clock_);
    }

    // A communicator on the simulated line that counts its breaks.
    std::unique_ptr<TEECommunicator> Communicator(std::uint32_t rsWait = 2000)
    {
        auto communicator = std::make_unique<TEECommunicator>(Port, Speed9600, rsWait);
        // Counts only the switching on, so one break, on and then off, adds one. The lambda holds
        // the fixture's pointer, and breaks from several command talks add up in the same counter.
        communicator->Line().SetBreakObserver([this](bool on) { breaks_ += on ? 1 : 0; });
        return communicator;
    }

    static std::unique_ptr<TEEWriteCommandTalk> Drawer(TEEModel model, TEECommandTalk::TAckCheck check = {})
    {
        return std::make_unique<TEEWriteCommandTalk>(model, 1, std::make_unique<TEEOtvorenieZasuvkyCommand>(),
                                                     std::move(check));
    }

    static std::unique_ptr<TEEReadCommandTalk> FiscalData(TEEModel model)
    {
        return std::make_unique<TEEReadCommandTalk>(model, 1, std::make_unique<TEEReadFiscalSaleDataCommand>());
    }

    // Turns the outcome into a text, so that one comparison covers both success and the exact
    // failure message. Only TEEException is caught; an exception outside that family passes
    // through and fails the test.
    static std::string Run(TEECommunicator& communicator, TEETalk& talk)
    {
        try {
            communicator.Execute(talk);
        } catch (const TEEException& e) {
            return e.what();
        }
        return "ok";
    }

    // Declared first and so destroyed last: the folder is still there while the simulator that
    // linked into it is taken down.
    QTemporaryDir dir_;
    platform::SimulatedClock clock_;
    // Must stand after clock_, because members are built in order and destroyed in reverse. This
    // way the clock exists before it is installed and is uninstalled before it goes.
    platform::ScopedClock installed_{clock_};
    sim::TEERegisterSim sim_;
    int breaks_ = 0;
};

// One register model: typeByte is what the simulator claims to be and has to belong to model, or
// the register refuses the announcement. breaks is the number of line breaks expected for one
// command talk.
struct ModelCase {
    const char* name;
    TEEModel model;
    char typeByte;
    int breaks;
};

class EEWriteSequence : public EEExchange, public testing::WithParamInterface<ModelCase> {};

TEST_P(EEWriteSequence, ExchangesEightFramesWithABreakOnlyForTheOlderModels)
{
    sim_.SetIdentity(GetParam().typeByte, 1);
    TEETalk talk;
    auto* drawer = talk.Add(Drawer(GetParam().model));
    auto communicator = Communicator();
    EXPECT_EQ(Run(*communicator, talk), "ok");
    // A write talk sends regnum, init, datablock and eoc, and each gets an answer: four frames out
    // and four back make the eight.
    EXPECT_EQ(sim_.Frames().size(), 4u);
    EXPECT_EQ(sim_.AnswersSent(), 4);
    EXPECT_EQ(breaks_, GetParam().breaks);
    EXPECT_EQ(talk.result(), TTalkResult::ok);
    EXPECT_EQ(drawer->result(), TTalkResult::ok);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(drawer->GetPacketTalk(i).result(), TTalkResult::ok) << i;
    const auto commands = sim_.Commands();
    // Fatal on purpose, since the next lines index the first command and would read past an empty
    // list.
    ASSERT_EQ(commands.size(), 1u);
    EXPECT_EQ(commands[0].number, 0x41);
    EXPECT_EQ(commands[0].data, std::string(2, '\0'));
    EXPECT_FALSE(communicator->Line().IsOpen());
}

// The cases take both ends of the model table, 0 and 9, and both sides of the limit between 5 and
// 6, where the break before a command stops being sent.
INSTANTIATE_TEST_SUITE_P(Models, EEWriteSequence,
                         testing::Values(ModelCase{"Euro100T", 0, 'C', 1}, ModelCase{"Euro2000TEAlpha", 5, 'L', 1},
                                         ModelCase{"Euro500THandy", 6, 'M', 0}, ModelCase{"Elcom500FP", 9, 'P', 0}),
                         [](const testing::TestParamInfo<ModelCase>& info) { return std::string(info.param.name); });

TEST_F(EEExchange, ReadSequenceSendsFiveFramesAndReadsTheBlock)
{
    sim_.SetIdentity('M', 1);
    TEETalk talk;
    auto* read = talk.Add(FiscalData(6));
    EXPECT_EQ(Run(*Communicator(), talk), "ok");
    // The closing eoc of a read is not answered, so Run may return before the simulator has taken
    // it in. Waiting for the recorded command keeps the frame count below from being taken too
    // early.
    EXPECT_TRUE(sim_.WaitCommands(1, 2000));
    EXPECT_EQ(sim_.Frames().size(), 5u);
    EXPECT_EQ(sim_.AnswersSent(), 4);
    EXPECT_EQ(read->result(), TTalkResult::ok);
    // The fifth frame did go out, as the count of five shows, but its step keeps notSent because
    // there is no answer to parse that could set a result.
    EXPECT_EQ(read->GetPacketTalk(4).result(), TTalkResult::notSent);
    const auto& fiscal = static_cast<const TEEReadFiscalSaleDataCommand&>(read->command());
    EXPECT_EQ(fiscal.cisloPoslednejZUzavierky, 9);
    EXPECT_EQ(fiscal.cisloPoslednejFiskalnejUctenky, 41);

    const std::string log = talk.SaveToBytes();
    // The quote before eoc keeps the step ack/eoc from matching. The ASSERT below is needed
    // because substr throws when it starts at npos.
    const auto last = log.rfind("name=\"eoc\"");
    ASSERT_NE(last, std::string::npos);
    const std::string lastTalk = log.substr(last, log.find('>', last) - last);
    EXPECT_EQ(lastTalk.find("sent="), std::string::npos) << lastTalk;
    EXPECT_EQ(lastTalk.find("rsAt="), std::string::npos) << lastTalk;
    // The sent frame reads as lead byte 254, type 0, length 1 in two bytes, payload 1 and checksum
    // 1 in two bytes. The received text is pinned only up to its length of 32, low byte first.
    EXPECT_NE(log.find("name=\"regnum/datablock\" result=\"ok\" sent=\"#254#0#1#0#1#1#0\" received=\"#254#2#32#0"),
              std::string::npos)
        << log;
    // A read command's block stands under the response of the datablock step.
    EXPECT_NE(log.find("<response><eePacket name=\"datablock\""), std::string::npos);
    EXPECT_NE(log.find("<property name=\"cisloPoslednejFiskalnejUctenky\">41</property>"), std::string::npos);
}

TEST_F(EEExchange, PacketStampsComeFromTheProgramClock)
{
    // The last field is milliseconds, so 12 is printed as .012. Request and answer carry the same
    // stamp because simulated time does not move on between them in this exchange.
    clock_.set({2024, 3, 7, 9, 5, 4, 12});
    sim_.SetIdentity('M', 1);
    TEETalk talk;
    talk.Add(Drawer(6));
    EXPECT_EQ(Run(*Communicator(), talk), "ok");
    const std::string log = talk.SaveToBytes();
    EXPECT_NE(log.find("rqAt=\"07.03.2024 09:05:04.012\" rsAt=\"07.03.2024 09:05:04.012\""), std::string::npos)
        << log;
}

TEST_F(EEExchange, AnAckCheckCanStopACommandAfterItsAnnouncement)
{
    sim_.SetIdentity('C', 1);
    // The register answers the announcement of command 0x41 with 27. The second talk sends the
    // same command without a check and still succeeds, so this answer is given for one
    // announcement only.
    sim_.SetInitAck(0x41, 27, true);
    TEETalk talk;
    // The check sees each acknowledgement of its command, the one for the register number
    // included. It must therefore accept 0 as well as 27, or the command would fail at its first
    // step.
    auto* first = talk.Add(Drawer(0, [](TEECommandTalk&, TEEAckPacket&, TEEAckPacketData& payload, bool& ok, bool& stop) {
        ok = payload.code() == 0 || payload.code() == 27;
        stop = payload.code() == 27;
    }));
    auto* second = talk.Add(Drawer(0));
    EXPECT_EQ(Run(*Communicator(), talk), "ok");
    EXPECT_TRUE(first->stop());
    EXPECT_EQ(first->result(), TTalkResult::ok);
    EXPECT_EQ(first->GetPacketTalk(1).result(), TTalkResult::ok);
    EXPECT_EQ(first->GetPacketTalk(2).result(), TTalkResult::notSent);
    EXPECT_EQ(second->result(), TTalkResult::ok);
    // Two frames from the stopped command, regnum and init, plus the four of the complete second
    // one. Each of the two commands of model 0 begins with its own break.
    EXPECT_EQ(sim_.Frames().size(), 6u);
    EXPECT_EQ(breaks_, 2);
}

TEST_F(EEExchange, ACommandTalkInsertedAfterTheExchangeRunsInTheSamePass)
{
    sim_.SetIdentity('N', 1);
    TEETalk talk;
    auto* first = talk.Add(FiscalData(7));
    // The callback runs while the talk is being worked through and puts the new command right
    // behind the finished one. The running pass has to look at the list again after each command
    // to reach it.
    first->SetOnAfterExchange([&talk](TEECommandTalk& done) {
        talk.Insert(talk.IndexOf(&done) + 1, std::make_unique<TEEWriteCommandTalk>(
                                                 7, 1, std::make_unique<TEEDennaUzavierkaCommand>()));
    });
    EXPECT_EQ(Run(*Communicator(), talk), "ok");
    ASSERT_EQ(talk.Count(), 2);
    EXPECT_EQ(talk.Items(1).result(), TTalkResult::ok);
    EXPECT_EQ(sim_.Commands().size(), 2u);
}

TEST_F(EEExchange, ATalkWithoutCommandsOpensAndClosesThePort)
{
    TEETalk talk;
    auto communicator = Communicator();
    EXPECT_EQ(Run(*communicator, talk), "ok");
    // Run's "ok" tells only that nothing was thrown. With no command to exchange, the talk itself
    // keeps the result notSent.
    EXPECT_EQ(talk.result(), TTalkResult::notSent);
    EXPECT_FALSE(communicator->Line().IsOpen());
    EXPECT_TRUE(sim_.Frames().empty());
}

TEST_F(EEExchange, TheFirstFailingCommandEndsTheTalk)
{
    sim_.SetIdentity('M', 1);
    // Code 70 answers the data block, the third step. Without a check only 0 is accepted, so steps
    // 0 and 1 pass, step 2 fails, and step 3 and the whole later command stay notSent.
    sim_.SetDataAck(0x41, 70);
    TEETalk talk;
    auto* drawer = talk.Add(Drawer(6));
    auto* later = talk.Add(FiscalData(6));
    auto communicator = Communicator();
    EXPECT_EQ(Run(*communicator, talk), "EE packet data parse error : ack result bad success");
    EXPECT_EQ(talk.result(), TTalkResult::error);
    EXPECT_EQ(drawer->result(), TTalkResult::error);
    EXPECT_EQ(drawer->GetPacketTalk(2).result(), TTalkResult::error);
    EXPECT_EQ(drawer->GetPacketTalk(2).report(), "EE packet data parse error : ack result bad success");
    EXPECT_EQ(drawer->GetPacketTalk(3).result(), TTalkResult::notSent);
    EXPECT_EQ(later->result(), TTalkResult::notSent);
    EXPECT_FALSE(communicator->Line().IsOpen());
}

// packet is the index of the step whose answer is disturbed, rsWait the communicator's answer wait
// in milliseconds, and outcome either "ok" or the exact message that must be both thrown and
// reported on that step.
struct FaultCase {
    const char* name;
    int packet;
    sim::TEESimFault fault;
    std::uint32_t rsWait;
    std::string outcome;
};

class EELineFaults : public EEExchange, public testing::WithParamInterface<FaultCase> {};

TEST_P(EELineFaults, AreReportedOnThePacketTalk)
{
    sim_.SetIdentity('M', 1);
    sim_.QueueFault(GetParam().packet, GetParam().fault);
    TEETalk talk;
    auto* drawer = talk.Add(Drawer(6));
    EXPECT_EQ(Run(*Communicator(GetParam().rsWait), talk), GetParam().outcome);
    const auto& packetTalk = drawer->GetPacketTalk(GetParam().packet);
    if (GetParam().outcome == "ok") {
        EXPECT_EQ(talk.result(), TTalkResult::ok);
    } else {
        EXPECT_EQ(packetTalk.result(), TTalkResult::error);
        EXPECT_EQ(packetTalk.report(), GetParam().outcome);
        EXPECT_EQ(talk.result(), TTalkResult::error);
    }
}

// Garbage delivers three bytes, fewer than the smallest frame of six, so the length is refused
// although the lead byte is right. The answer after 350 ms is accepted with a wait of 300, so the
// wait is no hard cut.
INSTANTIATE_TEST_SUITE_P(
    Table, EELineFaults,
    testing::Values(
        FaultCase{"NoAnswer", 1, {sim::TEESimFault::Silent, 0, {}}, 300, "EE packet null data error"},
        FaultCase{"BrokenChecksum", 2, {sim::TEESimFault::BadChecksum, 0, {}}, 2000, "EE packet checksum error"},
        FaultCase{"Garbage", 0, {sim::TEESimFault::Garbage, 0, "\xFE\x03\x05"}, 2000, "EE packet base length error"},
        FaultCase{"AfterTheWaitWithinTheQuietTime", 1, {sim::TEESimFault::Late, 350, {}}, 300, "ok"},
        // 65836 ms taken as 16 bits would be 300 ms: the answer after 700 ms would be missed.
        FaultCase{"WaitAbove16BitsIsUsedInFull", 0, {sim::TEESimFault::Late, 700, {}}, 65836, "ok"}),
    [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(EEExchange, BytesLeftOnTheLineAreDroppedBeforeEachPacket)
{
    sim_.SetIdentity('M', 1);
    TEETalk talk;
    talk.Add(Drawer(6));
    auto communicator = Communicator();
    communicator->Line().Open();
    // A well-formed acknowledgement with code 16. Were it taken as the answer to the first packet,
    // the talk would fail, as only 0 is accepted here; "ok" therefore shows it was dropped.
    sim_.SendNow(sim::TEERegisterSim::Frame(3, "\x10"));  // a late acknowledgement of something earlier
    EXPECT_EQ(Run(*communicator, talk), "ok");
    EXPECT_EQ(talk.result(), TTalkResult::ok);
}

TEST_F(EEExchange, APortThatCannotBeOpenedLeavesTheTalkUntouched)
{
    TEETalk talk;
    talk.Add(Drawer(6));
    TEECommunicator communicator(Port + 1, Speed9600, 500);
    // Execute is called directly because the type of the exception matters here, and Run would
    // reduce a failure to its text.
    EXPECT_THROW(communicator.Execute(talk), devstack::TSerialPortError);
    EXPECT_EQ(talk.result(), TTalkResult::notSent);
}

TEST_F(EEExchange, AVanishedLineBecomesAnEEFailure)
{
    sim_.SetIdentity('M', 1);
    // The silence keeps the program waiting for its first answer when the line vanishes at 300 ms,
    // well inside the wait of 3000.
    sim_.QueueFault(0, {sim::TEESimFault::Silent, 0, {}});
    TEETalk talk;
    auto* drawer = talk.Add(Drawer(6));
    auto communicator = Communicator(3000);
    // The register is switched off while the program waits for its first answer.
    clock_.At(clock_.monotonicMs() + 300, [this] { sim_.Vanish(); });
    const std::string outcome = Run(*communicator, talk);
    EXPECT_NE(outcome, "ok");
    // A lost line must be distinguishable from a register that merely stays silent. The exact text
    // is left open; it only has to match the report of the first step.
    EXPECT_NE(outcome, "EE packet null data error");
    EXPECT_EQ(talk.result(), TTalkResult::error);
    EXPECT_EQ(drawer->GetPacketTalk(0).result(), TTalkResult::error);
    EXPECT_EQ(drawer->GetPacketTalk(0).report(), outcome);
    EXPECT_FALSE(communicator->Line().IsOpen());
}

TEST_F(EEExchange, ASaleMovesTheRegistersCounters)
{
    sim_.SetIdentity('F', 1);  // group 2
    TEETalk talk;
    auto sale = std::make_unique<TEEPredajOnlSubCommand>(1, 2, 0);
    sale->SetNazov("Chlieb");
    // Currency counts ten-thousandths: a price of 1.25 times a quantity of 2 gives the total of
    // 2.5 checked below.
    sale->SetCena(Currency::fromRaw(12500));
    sale->SetMnozstvo(Currency::fromRaw(20000));
    talk.Add(std::make_unique<TEEWriteCommandTalk>(1, 1, std::make_unique<TEEOnlineCommCommand>(false, std::move(sale))));
    // The totals have to be read while the sale is open, so this command stands between the item
    // and the end of the sale.
    auto* info = talk.Add(std::make_unique<TEEReadCommandTalk>(
        1, 1, std::make_unique<TEEPCOnlineCurrentSaleInfoCommand>(1, 2)));
    talk.Add(std::make_unique<TEEWriteCommandTalk>(
        1, 1, std::make_unique<TEEOnlineCommCommand>(false, std::make_unique<TEEUkonceniePredajaOnlSubCommand>(1))));
    talk.Add(FiscalData(1));
    EXPECT_EQ(Run(*Communicator(), talk), "ok");
    const auto& totals = static_cast<const TEEPCOnlineCurrentSaleInfoCommand&>(info->command());
    EXPECT_DOUBLE_EQ(totals.celkovaSumaPredaja, 2.5);
    const auto& fiscal = static_cast<const TEEReadFiscalSaleDataCommand&>(talk.Items(3).command());
    // One more than the 41 that an untouched register reports: finishing the sale has used one
    // receipt number.
    EXPECT_EQ(fiscal.cisloPoslednejFiskalnejUctenky, 42);
    EXPECT_FALSE(sim_.ReceiptOpen());
}

TEST_F(EEExchange, ACommandOfTheWrongLengthForTheModelIsRefused)
{
    sim_.SetIdentity('M', 1);  // group 0 expects 28 bytes
    TEETalk talk;
    talk.Add(std::make_unique<TEEWriteCommandTalk>(
        1, 1, std::make_unique<TEEOnlineCommCommand>(false, std::make_unique<TEEAnulaciaUctenkyOnlSubCommand>(1))));
    // The announcement names model 1 ('F'), which the register refuses.
    EXPECT_EQ(Run(*Communicator(), talk), "EE packet data parse error : ack result bad success");
}

}  // namespace

namespace {

// 70 s taken as 16 bits would be 4.464 s: the answer after 69 s would be missed.
TEST(EEWait, AnAnswerWaitBeyondSixteenBitsIsUsedInFull)
{
    QTemporaryDir dir;
    // A bare line without the register simulation, so nothing answers unless the test writes it,
    // and the moment of the answer is fully in its hands.
    sim::TPtyLine pty;
    pty.LinkAsPort(dir.path().toStdString(), 6);
    platform::SimulatedClock clock;
    platform::ScopedClock installed(clock);
    TEECommunicator communicator(6, Speed9600, 70000);
    TEETalk talk;
    // The check ends the command after the register number was acknowledged.
    auto* drawer = talk.Add(std::make_unique<TEEWriteCommandTalk>(
        6, 1, std::make_unique<TEEOtvorenieZasuvkyCommand>(),
        [](TEECommandTalk&, TEEAckPacket&, TEEAckPacketData& payload, bool& ok, bool& stop) {
            ok = payload.code() == 0;
            stop = true;
        }));
    const std::int64_t start = clock.monotonicMs();
    // The payload is built by count, because the literal "\0" would become an empty string and the
    // frame would lack its code. One answer is enough, as the check stops the command after it.
    clock.At(start + 69000, [&] { pty.WriteDelivered(sim::TEERegisterSim::Frame(3, std::string(1, '\0'))); });
    EXPECT_NO_THROW(communicator.Execute(talk));
    EXPECT_EQ(drawer->GetPacketTalk(0).result(), TTalkResult::ok);
    EXPECT_EQ(talk.result(), TTalkResult::ok);
    EXPECT_GE(clock.monotonicMs() - start, 69000);
    // The far end received the regnum frame for number 1 and nothing else, so the command did stop
    // before its announcement.
    EXPECT_EQ(pty.Read(1000), sim::TEERegisterSim::Frame(0, "\x01"));
    // The link folder is a setting of the whole process. It is cleared so that later tests do not
    // look for ports in a folder about to be deleted.
    platform::SetSerialPortLinkFolder({});
}

}  // namespace

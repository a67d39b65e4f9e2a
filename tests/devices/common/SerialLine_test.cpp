// The shared serial line against a pseudo-terminal, with its waits on a
// simulated clock: long first-byte waits, the open retry policy of a family,
// the break signal and repeated opening on one line object.
#include "devices/common/SerialLine.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "sim/PtyLine.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using devstack::TSerialLine;
using devstack::TSerialLineSettings;

constexpr int PortNumber = 7;
constexpr std::uint8_t Baud9600 = 7;

class SerialLine : public ::testing::Test {
protected:
    void SetUp() override { pty.LinkAsPort(dir.path().toStdString() + "/ports", PortNumber); }
    void TearDown() override { platform::SetSerialPortLinkFolder({}); }

    QTemporaryDir dir;
    sim::TPtyLine pty;
    platform::SimulatedClock clock;
};

// The first byte of an answer may be awaited longer than 65535 ms: the wait
// is used in full. Cut to its low 16 bits, 70000 ms would wait only 4464 ms
// and miss an answer that comes after 10 s.
struct LongWaitCase {
    const char* name;
    std::uint32_t firstWaitMs;
    std::int64_t answerAtMs;  // after the request went out
    bool answered;
};

class LongWait : public SerialLine, public ::testing::WithParamInterface<LongWaitCase> {};

TEST_P(LongWait, FirstByteWaitIsUsedInFull)
{
    const auto& c = GetParam();
    platform::ScopedClock installed(clock);
    TSerialLine line("COM7", 9600, TSerialLineSettings{});
    line.Open();
    line.WriteRequest("ASK\n");
    EXPECT_EQ(pty.Read(1000), "ASK\n");
    const std::int64_t sent = clock.monotonicMs();
    clock.At(sent + c.answerAtMs, [&] { pty.WriteDelivered("ANSWER\n"); });

    const std::string answer = line.ReadResponse(c.firstWaitMs);
    const std::int64_t waited = clock.monotonicMs() - sent;
    if (c.answered) {
        EXPECT_EQ(answer, "ANSWER\n");
        EXPECT_GE(waited, c.answerAtMs + 100);  // the quiet gap after the answer
        EXPECT_LT(waited, static_cast<std::int64_t>(c.firstWaitMs));
    } else {
        EXPECT_EQ(answer, "");
        // A silent line costs the first wait plus the quiet gap (and the pause after reading).
        EXPECT_GE(waited, static_cast<std::int64_t>(c.firstWaitMs) + 100);
        EXPECT_LT(waited, static_cast<std::int64_t>(c.firstWaitMs) + 200);
    }
}

INSTANTIATE_TEST_SUITE_P(
    SerialLine, LongWait,
    ::testing::Values(LongWaitCase{"wait70000_answerAfter10s", 70000, 10000, true},
                      LongWaitCase{"wait65536_answerAfter60s", 65536, 60000, true},
                      LongWaitCase{"wait4464_answerAfter10s_missed", 4464, 10000, false},
                      LongWaitCase{"wait70000_silent", 70000, 200000, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLine, AnAnswerRightAfterTheWaitIsStillTaken)
{
    platform::ScopedClock installed(clock);
    TSerialLine line("COM7", 9600, TSerialLineSettings{});
    line.Open();
    line.WriteRequest("ASK\n");
    const std::int64_t sent = clock.monotonicMs();
    clock.At(sent + 1050, [&] { pty.WriteDelivered("LATE\n"); });
    EXPECT_EQ(line.ReadResponse(1000), "LATE\n");
}

struct OpenCase {
    const char* name;
    int attempts;
    std::int64_t pausedMs;  // the retry pauses before giving up
};

class OpenPolicy : public SerialLine, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenPolicy, APortThatCannotOpenIsTriedAsOftenAsTheFamilySays)
{
    const auto& c = GetParam();
    platform::ScopedClock installed(clock);
    TSerialLineSettings settings;
    settings.OpenAttempts = c.attempts;
    // COM9 leads to a device that is not there.
    std::filesystem::create_symlink(dir.path().toStdString() + "/missing-tty", dir.path().toStdString() + "/ports/COM9");
    TSerialLine line("COM9", 9600, settings);
    const std::int64_t start = clock.monotonicMs();
    EXPECT_THROW(line.Open(), devstack::TSerialPortError);
    EXPECT_EQ(clock.monotonicMs() - start, c.pausedMs);
    EXPECT_FALSE(line.IsOpen());
}

INSTANTIATE_TEST_SUITE_P(SerialLine, OpenPolicy,
                         ::testing::Values(OpenCase{"noRetry", 1, 0}, OpenCase{"oneRetry", 2, 100},
                                           OpenCase{"twoRetries", 3, 200}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialLine, BreakIsSignalledWithItsPausesAlsoWhereTheLineCarriesNone)
{
    platform::ScopedClock installed(clock);
    TSerialLine line(PortNumber, Baud9600, TSerialLineSettings{});
    line.Open();
    std::vector<std::pair<bool, std::int64_t>> seen;
    const std::int64_t start = clock.monotonicMs();
    line.SetBreakObserver([&](bool on) { seen.emplace_back(on, clock.monotonicMs() - start); });
    EXPECT_NO_THROW(line.SendBreak({50, 15, 30}));
    EXPECT_EQ(seen, (std::vector<std::pair<bool, std::int64_t>>{{true, 50}, {false, 65}}));
    EXPECT_EQ(clock.monotonicMs() - start, 95);
    // The line is still good for an exchange.
    line.WriteRequest("X");
    EXPECT_EQ(pty.Read(1000), "X");
}

TEST_F(SerialLine, OpensAndClosesAroundEachTalkOnOneObject)
{
    TSerialLine line(PortNumber, Baud9600, TSerialLineSettings{});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        line.Reopen();
        ASSERT_TRUE(line.IsOpen());
        line.WriteRequest("R" + std::to_string(round));
        EXPECT_EQ(pty.Read(1000), "R" + std::to_string(round));
        pty.Write("OK");
        EXPECT_EQ(line.ReadResponse(2000), "OK");
        line.Close();
        EXPECT_FALSE(line.IsOpen());
    }
    // Reopen on an open line closes it first.
    line.Open();
    EXPECT_NO_THROW(line.Reopen());
    EXPECT_TRUE(line.IsOpen());
}

TEST_F(SerialLine, PortByNameOrNumberAndTheFamilysLineSettings)
{
    TSerialLineSettings hardware;
    hardware.FlowControl = QSerialPort::HardwareControl;
    TSerialLine byNumber(PortNumber, 13, hardware);
    EXPECT_EQ(byNumber.PortName(), "COM7");
    EXPECT_EQ(byNumber.BaudRate(), 115200);
    EXPECT_EQ(byNumber.FlowControl(), QSerialPort::HardwareControl);

    TSerialLine byName("COM7", 38400, TSerialLineSettings{});
    EXPECT_EQ(byName.FlowControl(), QSerialPort::NoFlowControl);
    EXPECT_EQ(byName.BaudRate(), 38400);
    byName.Open();
    byName.WriteRequest("N");
    EXPECT_EQ(pty.Read(1000), "N");
}

TEST(BaudTable, OrdinalsAndOfferedSpeeds)
{
    struct Case {
        std::uint8_t ordinal;
        std::int32_t baud;
    } cases[] = {{1, 110}, {7, 9600}, {10, 38400}, {12, 57600}, {13, 115200}, {15, 256000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        EXPECT_EQ(devstack::BaudRateOfOrdinal(c.ordinal), c.baud);
        std::uint8_t ordinal = 0;
        EXPECT_TRUE(devstack::OrdinalOfBaudRate(c.baud, ordinal));
        EXPECT_EQ(ordinal, c.ordinal);
    }
    EXPECT_EQ(devstack::BaudRateOfOrdinal(200), 9600);
    std::uint8_t ordinal = 0;
    EXPECT_FALSE(devstack::OrdinalOfBaudRate(12345, ordinal));
    // A setting that offers 9600 and 38400 only: anything else is 9600.
    EXPECT_EQ(devstack::OfferedOrdinal(38400, {7, 10}, 7), 10);
    EXPECT_EQ(devstack::OfferedOrdinal(115200, {7, 10}, 7), 7);
    EXPECT_EQ(devstack::OfferedBaudRate(13, {7, 10}, 7), 9600);
    EXPECT_EQ(devstack::OfferedBaudRate(10, {7, 10}, 7), 38400);
}

}  // namespace

// The shared serial line against a pseudo-terminal, with its waits on a
// simulated clock: long first-byte waits, answers that never end, the open
// retry policy of a family, the break signal and repeated opening on one line
// object.
#include "deviceedge/Outgoing.h"
#include "deviceedge/SerialLine.h"
#include "platform/Clock.h"
#include "platform/SerialPortName.h"
#include "sim/PtyLine.h"
#include "common/PortLocks.h"
#include "common/TestFiles.h"
#include "platform/SerialPortLock.h"

#include <QLockFile>
#include <QSerialPort>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <utility>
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

// A simulated device hands its bytes to the program's side of the line before
// a test's clock moves on. That side holds 4095 bytes unread: a hand-over of
// more is done once it is full (the rest waits in the line until the program
// reads), never a wait that runs into the time-out and reports a failure.
struct HandOverCase {
    const char* name;
    std::size_t bytes;
    std::size_t waiting;  // in the program's side on return
};

class HandOver : public SerialLine, public ::testing::WithParamInterface<HandOverCase> {};

TEST_P(HandOver, BytesWaitInTheProgramsSideOnReturn)
{
    const auto& c = GetParam();
    platform::ScopedClock installed(clock);
    TSerialLine line("COM7", 9600, TSerialLineSettings{});
    line.Open();
    const std::string bytes = std::string(c.bytes - 2, 'x') + "\xC5\xBE";  // ends with ž in UTF-8
    EXPECT_TRUE(pty.WriteDelivered(bytes));
    const int programsSide = ::open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(programsSide, 0);
    int waiting = 0;
    EXPECT_EQ(::ioctl(programsSide, FIONREAD, &waiting), 0);
    ::close(programsSide);
    EXPECT_EQ(static_cast<std::size_t>(waiting), c.waiting);
}

INSTANTIATE_TEST_SUITE_P(Line, HandOver,
                         ::testing::Values(HandOverCase{"AShortAnswer", 12, 12}, HandOverCase{"AllItHolds", 4095, 4095},
                                           HandOverCase{"MoreThanItHolds", 6000, 4095}),
                         [](const auto& info) { return std::string(info.param.name); });

// A device that keeps sending: `bytes` every `everyMs` of the simulated
// time line from `fromMs` on, for as long as `on` holds.
void Chatter(platform::SimulatedClock& clock, sim::TPtyLine& pty, std::int64_t fromMs, int everyMs,
             std::string bytes, std::shared_ptr<std::atomic<bool>> on)
{
    clock.At(fromMs, [&clock, &pty, fromMs, everyMs, bytes, on] {
        if (!*on)
            return;
        pty.WriteDelivered(bytes);
        Chatter(clock, pty, fromMs + everyMs, everyMs, bytes, on);
    });
}

// The character time of a line: start bit, data bits, parity, stop bits.
TEST(LineTime, LongestAnswersAtTheLinesSpeed)
{
    struct Case {
        const char* name;
        std::int64_t bytes;
        std::int32_t baud;
        devstack::TSerialPort::DataBits dataBits;
        devstack::TSerialPort::Parity parity;
        devstack::TSerialPort::StopBits stopBits;
        std::int64_t ms;
    } cases[] = {
        {"line4096_9600_8N1", 4096, 9600, devstack::TSerialPort::Data8, devstack::TSerialPort::NoParity, devstack::TSerialPort::OneStop, 4267},
        {"line4096_9600_8E1", 4096, 9600, devstack::TSerialPort::Data8, devstack::TSerialPort::EvenParity, devstack::TSerialPort::OneStop, 4694},
        {"line4096_9600_7N2", 4096, 9600, devstack::TSerialPort::Data7, devstack::TSerialPort::NoParity, devstack::TSerialPort::TwoStop, 4267},
        {"eePacket_9600", 65541, 9600, devstack::TSerialPort::Data8, devstack::TSerialPort::NoParity, devstack::TSerialPort::OneStop, 68272},
        {"fipFrame_115200", 65538, 115200, devstack::TSerialPort::Data8, devstack::TSerialPort::NoParity, devstack::TSerialPort::OneStop, 5690},
        {"oneByte_115200_roundsUp", 1, 115200, devstack::TSerialPort::Data8, devstack::TSerialPort::NoParity, devstack::TSerialPort::OneStop, 1},
        {"nothing", 0, 9600, devstack::TSerialPort::Data8, devstack::TSerialPort::NoParity, devstack::TSerialPort::OneStop, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TSerialLineSettings settings;
        settings.DataBits = c.dataBits;
        settings.Parity = c.parity;
        settings.StopBits = c.stopBits;
        EXPECT_EQ(devstack::LineTimeMs(c.bytes, c.baud, settings), c.ms);
    }
}

// An answer must end: at most the protocol's longest answer, and no later
// than the first-byte wait plus that answer's time on the line plus the
// quiet gap. A device that never falls silent fails the read at that
// deadline instead of holding the program for ever; a flood fails it as
// soon as it is longer than any answer.
struct RunawayCase {
    const char* name;
    std::int32_t baud;
    std::int64_t longest;     // the family's longest answer
    std::uint32_t firstWaitMs;
    std::int64_t fromMs;      // the device starts sending, after the request
    int everyMs;              // and sends again this often
    std::string bytes;        // each time
    std::int64_t sendUntilMs; // and stops after this (-1: never)
    std::int64_t failsAtMs;   // the read fails this long after it started (-1: the answer is taken)
    std::size_t answerBytes;  // the answer taken
};

class RunawayAnswer : public SerialLine, public ::testing::WithParamInterface<RunawayCase> {};

TEST_P(RunawayAnswer, ReadEndsAtTheDeadlineOrTheByteLimit)
{
    const auto& c = GetParam();
    platform::ScopedClock installed(clock);
    TSerialLineSettings settings;
    settings.LongestAnswer = c.longest;
    TSerialLine line("COM7", c.baud, settings);
    line.Open();
    line.WriteRequest("ASK\n");
    ASSERT_EQ(pty.Read(1000), "ASK\n");
    const std::int64_t sent = clock.monotonicMs();
    auto on = std::make_shared<std::atomic<bool>>(true);
    Chatter(clock, pty, sent + c.fromMs, c.everyMs, c.bytes, on);
    if (c.sendUntilMs >= 0)
        clock.At(sent + c.sendUntilMs, [on] { *on = false; });

    std::string answer;
    std::string failure;
    try {
        answer = line.ReadResponse(c.firstWaitMs);
    } catch (const devstack::TSerialAnswerOverrun& e) {
        failure = e.what();
    }
    const std::int64_t waited = clock.monotonicMs() - sent;
    *on = false;
    if (c.failsAtMs < 0) {
        EXPECT_EQ(failure, "");
        EXPECT_EQ(answer.size(), c.answerBytes);
    } else {
        EXPECT_NE(failure.find("COM7"), std::string::npos) << failure;
        EXPECT_GE(waited, c.failsAtMs);
        EXPECT_LE(waited, c.failsAtMs + 2);
    }

    // What the runaway device sent is gone: the next exchange reads its own answer.
    line.DiscardInput();
    line.WriteRequest("AGAIN\n");
    ASSERT_EQ(pty.Read(1000), "AGAIN\n");
    clock.At(clock.monotonicMs() + 10, [&] { pty.WriteDelivered("Áno\n"); });
    EXPECT_EQ(line.ReadResponse(1000), "Áno\n");
}

INSTANTIATE_TEST_SUITE_P(
    SerialLine, RunawayAnswer,
    ::testing::Values(
        // 1000 + 4267 (4096 bytes at 9600 baud) + 100
        RunawayCase{"byteEvery20ms_line4096_9600", 9600, 4096, 1000, 30, 20, "ž", -1, 5367, 0},
        // 1000 + 5690 (65538 bytes at 115200 baud) + 100
        RunawayCase{"byteEvery20ms_frame65538_115200", 115200, 65538, 1000, 30, 20, "x", -1, 6790, 0},
        // More than 64 bytes after the fifth piece, long before the deadline.
        RunawayCase{"floodBeyondTheLongestAnswer", 9600, 64, 1000, 30, 5, std::string(16, '\x7F'), -1, 50, 0},
        RunawayCase{"theLongestAnswerItselfIsTaken", 9600, 64, 1000, 30, 5, std::string(16, 'a'), 46, -1, 64},
        // 1000 + 105 (100 bytes at 9600 baud) + 100: a trickle that falls
        // silent 100 ms before the deadline is taken, 10 ms later it is not.
        RunawayCase{"trickleQuietBeforeTheDeadline", 9600, 100, 1000, 900, 30, "čľ", 1090, -1, 28},
        RunawayCase{"trickleStillComingAtTheDeadline", 9600, 100, 1000, 900, 30, "čľ", 1120, 1205, 0}),
    [](const auto& info) { return std::string(info.param.name); });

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

// What went out to the device: nothing while the port cannot be opened or
// only a break was signalled, something from the first byte of a command on.
TEST_F(SerialLine, OnlyAWrittenCommandCountsAsGoneOut)
{
    platform::ScopedClock installed(clock);
    std::filesystem::create_symlink(dir.path().toStdString() + "/missing-tty", dir.path().toStdString() + "/ports/COM9");
    const std::uint64_t before = devstack::OutgoingCount();
    TSerialLine missing("COM9", 9600, TSerialLineSettings{});
    devstack::ClearNotSentReason();
    EXPECT_THROW(missing.Open(), devstack::TSerialPortError);
    // Why, for a family that only gives up.
    EXPECT_EQ(devstack::NotSentReason().rfind("Port COM9 nelze otevřít: ", 0), 0u) << devstack::NotSentReason();
    TSerialLine line(PortNumber, Baud9600, TSerialLineSettings{});
    line.Open();
    line.SendBreak({0, 10, 0});
    EXPECT_EQ(devstack::OutgoingCount(), before);
    line.WriteRequest("čaj");
    EXPECT_EQ(devstack::OutgoingCount(), before + 1);
    EXPECT_EQ(pty.Read(1000), "čaj");
}

// A port that another program holds is said to be held, naming the holder
// when the program can tell; one that is not there is no held port.
TEST_F(SerialLine, APortHeldByAnotherProgramIsNamedSo)
{
    platform::ScopedClock installed(clock);
    QSerialPort holder(QString::fromStdString(pty.SlavePath()));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    struct TProbe {
        ~TProbe() { devstack::SetPortHolderProbe({}); }
    } resetProbe;
    for (const std::string holderText : {"", "běžící Lumo této základní složky, pid 4711"}) {
        SCOPED_TRACE(holderText);
        devstack::SetPortHolderProbe([holderText] { return holderText; });
        TSerialLine line(PortNumber, Baud9600, TSerialLineSettings{});
        try {
            line.Open();
            ADD_FAILURE() << "a held port was opened";
        } catch (const devstack::TSerialPortBusy& e) {
            const std::string expected = "Port COM7 nelze otevřít: drží ho jiný program" +
                                         (holderText.empty() ? std::string() : " (" + holderText + ")");
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
    holder.close();
    TSerialLine line(PortNumber, Baud9600, TSerialLineSettings{});
    EXPECT_NO_THROW(line.Open());
}

// Another program's lock file of the port, in the formats Qt does not take
// at its word, under the name Qt locks the port by in the folder it locks it
// in. One of a living process holds the port, whether it is an hour old or
// just made: the port is held (the holder probe knows only a Lumo, which
// locks otherwise, and names none), the file stays as it was, and the port
// is not opened. One of a process that is gone is replaced: the port opens.
enum class TLockHolder { LivingForAnHour, LivingJustNow, GoneJustNow };

struct LockFileCase {
    const char* name;
    std::string (*text)(long pid);
    TLockHolder holder;
    bool namesTheLumo = false;  // Qt's format, as a Lumo locks: the holder probe may know it
};

void PrintTo(const LockFileCase& c, std::ostream* os)
{
    *os << c.name;
}

class LockedByAFile : public SerialLine, public ::testing::WithParamInterface<LockFileCase> {};

TEST_P(LockedByAFile, OfALivingProcessHoldsThePortAndOfAGoneOneIsReplaced)
{
    const auto& c = GetParam();
    if (::access("/var/lock", W_OK) != 0)
        GTEST_SKIP() << "no lock folder to write in";
    platform::ScopedClock installed(clock);
    struct TProbe {
        ~TProbe() { devstack::SetPortHolderProbe({}); }
    } resetProbe;
    devstack::SetPortHolderProbe([] { return std::string("běžící Lumo této základní složky, pid 4711"); });
    testfiles::TChildProcess holder;
    if (c.holder == TLockHolder::GoneJustNow)
        holder.End();
    const std::string text = c.text(holder.Pid());
    testfiles::TLockFileAt lock(testfiles::QtPortLockPath("/var/lock", pty.SlavePath()), text);
    if (c.holder == TLockHolder::LivingForAnHour) {
        const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
        std::filesystem::last_write_time(lock.Path(), hourAgo);
    }

    TSerialLine line(PortNumber, Baud9600, TSerialLineSettings{});
    if (c.holder == TLockHolder::GoneJustNow) {
        ASSERT_NO_THROW(line.Open());
        line.WriteRequest("čaj");
        EXPECT_EQ(pty.Read(1000), "čaj");
        line.Close();
        EXPECT_FALSE(lock.Exists()) << "Qt's own lock went with the port";
        return;
    }
    try {
        line.Open();
        ADD_FAILURE() << "a port locked by a living process was opened";
    } catch (const devstack::TSerialPortBusy& e) {
        EXPECT_EQ(std::string(e.what()), std::string("Port COM7 nelze otevřít: drží ho jiný program") +
                                             (c.namesTheLumo ? " (běžící Lumo této základní složky, pid 4711)" : ""));
    }
    EXPECT_FALSE(line.IsOpen());
    ASSERT_TRUE(lock.Exists());
    EXPECT_EQ(lock.Bytes(), text);

    lock.Remove();
    ASSERT_NO_THROW(line.Open());
    line.WriteRequest("čaj");
    EXPECT_EQ(pty.Read(1000), "čaj");
}

INSTANTIATE_TEST_SUITE_P(
    SerialLine, LockedByAFile,
    ::testing::Values(LockFileCase{"FhsLivingForAnHour", testfiles::FhsLockText, TLockHolder::LivingForAnHour},
                      LockFileCase{"FhsLivingJustNow", testfiles::FhsLockText, TLockHolder::LivingJustNow},
                      LockFileCase{"FhsGone", testfiles::FhsLockText, TLockHolder::GoneJustNow},
                      LockFileCase{"PidLineLivingForAnHour", testfiles::PidLineLockText, TLockHolder::LivingForAnHour},
                      LockFileCase{"PidLineLivingJustNow", testfiles::PidLineLockText, TLockHolder::LivingJustNow},
                      LockFileCase{"PidLineGone", testfiles::PidLineLockText, TLockHolder::GoneJustNow},
                      LockFileCase{"BinaryLivingForAnHour", testfiles::BinaryLockText, TLockHolder::LivingForAnHour},
                      LockFileCase{"BinaryLivingJustNow", testfiles::BinaryLockText, TLockHolder::LivingJustNow},
                      LockFileCase{"BinaryGone", testfiles::BinaryLockText, TLockHolder::GoneJustNow},
                      LockFileCase{"QtLivingJustNow", testfiles::QtLockText, TLockHolder::LivingJustNow, true},
                      LockFileCase{"QtGone", testfiles::QtLockText, TLockHolder::GoneJustNow}),
    [](const auto& info) { return std::string(info.param.name); });

// Anything but a file under one of the port's lock names in the lock folder
// (open to every local user): the port is held, the text names the entry
// and what it is, the port is not opened and the entry stays; once it is
// gone the port opens. A FIFO is never read: a watch lets a reader of it go
// and tells the test (a reader would wait there for good).
class TFifoReaderWatch {
public:
    explicit TFifoReaderWatch(std::string path) : path_(std::move(path)), thread_([this] { Watch(); }) {}
    ~TFifoReaderWatch()
    {
        done_ = true;
        thread_.join();
    }
    TFifoReaderWatch(const TFifoReaderWatch&) = delete;
    TFifoReaderWatch& operator=(const TFifoReaderWatch&) = delete;

    bool SawAReader() const { return sawAReader_; }

private:
    // A writer's end opens only while someone has the reading end open.
    void Watch()
    {
        while (!done_) {
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                sawAReader_ = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::string path_;
    std::atomic<bool> done_{false};
    std::atomic<bool> sawAReader_{false};
    std::thread thread_;
};

struct LockEntryCase {
    testfiles::TLockEntryKind kind;
    testfiles::TPortLockName name;
    const char* words;  // what the text says of it
};

void PrintTo(const LockEntryCase& c, std::ostream* os)
{
    *os << testfiles::LockEntryKindName(c.kind) << " under " << testfiles::PortLockNameName(c.name);
}

class LockedByAnEntry : public SerialLine, public ::testing::WithParamInterface<LockEntryCase> {};

TEST_P(LockedByAnEntry, HoldsThePortNamedAndUntouchedWithoutAWait)
{
    const auto& c = GetParam();
    if (::access("/var/lock", W_OK) != 0)
        GTEST_SKIP() << "no lock folder to write in";
    platform::ScopedClock installed(clock);
    const std::string path = testfiles::PortLockPath("/var/lock", pty.SlavePath(), c.name);
    testfiles::TLockEntryAt entry(path, c.kind, pty.SlavePath());
    ASSERT_TRUE(entry.Made());
    TSerialLine line(PortNumber, Baud9600, TSerialLineSettings{});
    {
        std::unique_ptr<TFifoReaderWatch> watch;
        if (c.kind == testfiles::TLockEntryKind::Fifo)
            watch = std::make_unique<TFifoReaderWatch>(path);
        try {
            line.Open();
            ADD_FAILURE() << "a port with " << path << " was opened";
        } catch (const devstack::TSerialPortBusy& e) {
            EXPECT_EQ(std::string(e.what()),
                      "Port COM7 nelze otevřít: drží ho jiný program (zámek " + path + " " + c.words + ")");
        }
        EXPECT_FALSE(watch && watch->SawAReader()) << "the FIFO was read";
    }
    EXPECT_FALSE(line.IsOpen());
    EXPECT_TRUE(entry.Untouched());

    entry.Remove();
    ASSERT_NO_THROW(line.Open());
    line.WriteRequest("čaj");
    EXPECT_EQ(pty.Read(1000), "čaj");
}

INSTANTIATE_TEST_SUITE_P(
    SerialLine, LockedByAnEntry,
    ::testing::Values(
        LockEntryCase{testfiles::TLockEntryKind::Fifo, testfiles::TPortLockName::Qt,
                      "není soubor, ale pojmenovaná roura"},
        LockEntryCase{testfiles::TLockEntryKind::Fifo, testfiles::TPortLockName::Fhs,
                      "není soubor, ale pojmenovaná roura"},
        LockEntryCase{testfiles::TLockEntryKind::Fifo, testfiles::TPortLockName::Numbers,
                      "není soubor, ale pojmenovaná roura"},
        LockEntryCase{testfiles::TLockEntryKind::Fifo, testfiles::TPortLockName::QtsRemoval,
                      "není soubor, ale pojmenovaná roura"},
        LockEntryCase{testfiles::TLockEntryKind::LinkToALockFile, testfiles::TPortLockName::Qt,
                      "není soubor, ale symbolický odkaz"},
        LockEntryCase{testfiles::TLockEntryKind::DanglingLink, testfiles::TPortLockName::Qt,
                      "není soubor, ale symbolický odkaz"},
        LockEntryCase{testfiles::TLockEntryKind::Folder, testfiles::TPortLockName::Qt, "není soubor, ale složka"},
        LockEntryCase{testfiles::TLockEntryKind::Socket, testfiles::TPortLockName::Qt, "není soubor, ale socket"},
        LockEntryCase{testfiles::TLockEntryKind::LongFile, testfiles::TPortLockName::Qt,
                      "je soubor delší než zámek (2147483648 bajtů)"},
        LockEntryCase{testfiles::TLockEntryKind::LongFile, testfiles::TPortLockName::Fhs,
                      "je soubor delší než zámek (2147483648 bajtů)"}),
    [](const auto& info) {
        return std::string(testfiles::LockEntryKindName(info.param.kind)) + "Under" +
               testfiles::PortLockNameName(info.param.name);
    });

// The kernel hands a just-closed pseudo-terminal out again at once, while the
// program that used it may still hold its lock: a port is closed before its
// lock goes. A new test line steps over such a number, so that no
// test finds its own port held by another one.
TEST(PtyLineNumbers, ANumberWhoseLockIsStillHeldIsSteppedOver)
{
    if (::access("/var/lock", W_OK) != 0)
        GTEST_SKIP() << "no lock folder to write in";
    auto first = std::make_unique<sim::TPtyLine>();
    const std::string used = first->SlavePath();
    QLockFile stillHeld(QString::fromStdString(testfiles::QtPortLockPath("/var/lock", used)));
    ASSERT_TRUE(stillHeld.tryLock(0));
    first.reset();

    sim::TPtyLine next;
    EXPECT_NE(next.SlavePath(), used);
    QTemporaryDir dir;
    next.LinkAsPort(dir.path().toStdString() + "/ports", PortNumber);
    platform::SimulatedClock clock;
    platform::ScopedClock installed(clock);
    TSerialLine line(PortNumber, Baud9600, TSerialLineSettings{});
    EXPECT_NO_THROW(line.Open());
    line.WriteRequest("čaj");
    EXPECT_EQ(next.Read(1000), "čaj");
    line.Close();
    platform::SetSerialPortLinkFolder({});
}

// What holds a line's number: a lock of a living program under any of its
// names, or something there that is no file. A lock whose program is gone
// (killed on the line) holds nothing: the serial line takes it over as
// stale, so such locks do not pile up.
TEST(PtyLineNumbers, OnlyALivingLockHoldsTheNumber)
{
    if (::access("/var/lock", W_OK) != 0)
        GTEST_SKIP() << "no lock folder to write in";
    testfiles::TChildProcess living;
    testfiles::TChildProcess gone;
    gone.End();
    sim::TPtyLine line;
    const std::string device = line.SlavePath();
    const std::string fhs = testfiles::PortLockPath("/var/lock", device, testfiles::TPortLockName::Fhs);
    EXPECT_FALSE(sim::HeldUnderItsName(device));
    const struct {
        std::string path;
        std::string bytes;
        bool held;
    } cases[] = {
        {testfiles::QtPortLockPath("/var/lock", device), std::to_string(living.Pid()) + "\nlumo\nvm\n", true},
        {testfiles::QtPortLockPath("/var/lock", device), std::to_string(gone.Pid()) + "\nlumo\nvm\n", false},
        {fhs, testfiles::FhsLockText(living.Pid()), true},
        {fhs, testfiles::FhsLockText(gone.Pid()), false},
        {fhs, "", true},
    };
    for (const auto& c : cases) {
        testfiles::TLockFileAt lock(c.path, c.bytes);
        EXPECT_EQ(sim::HeldUnderItsName(device), c.held) << c.path << ": " << c.bytes;
    }
    testfiles::TLockEntryAt fifo(testfiles::QtPortLockPath("/var/lock", device), testfiles::TLockEntryKind::Fifo,
                                 device);
    ASSERT_TRUE(fifo.Made());
    EXPECT_TRUE(sim::HeldUnderItsName(device));
}

// While the line is open the program's own lock stands under Qt's name:
// Qt's format with this process's pid, kept locked, so that Qt and another
// line of the program take the port as held; the device is locked too. At
// the close the lock goes and the port is free again.
TEST_F(SerialLine, TheOpenLineHoldsItsOwnLockUntilItCloses)
{
    if (::access("/var/lock", W_OK) != 0)
        GTEST_SKIP() << "no lock folder to write in";
    platform::ScopedClock installed(clock);
    const std::string path = testfiles::QtPortLockPath("/var/lock", pty.SlavePath());
    TSerialLine line(PortNumber, Baud9600, TSerialLineSettings{});
    line.Open();
    const platform::TPortLockText text = platform::ParsePortLock(testfiles::ReadFile(path));
    EXPECT_EQ(text.format, platform::TPortLockFormat::Qt);
    EXPECT_EQ(text.pid, ::getpid());
    QLockFile qt(QString::fromStdString(path));
    EXPECT_FALSE(qt.tryLock(0)) << "Qt takes the port as held";
    QSerialPort qtPort(QString::fromStdString(pty.SlavePath()));
    EXPECT_FALSE(qtPort.open(QIODevice::ReadWrite));

    TSerialLine second(PortNumber, Baud9600, TSerialLineSettings{});
    EXPECT_THROW(second.Open(), devstack::TSerialPortBusy);
    // Also once the lock file is gone: the device itself is locked.
    ASSERT_EQ(::unlink(path.c_str()), 0);
    EXPECT_THROW(second.Open(), devstack::TSerialPortBusy);
    EXPECT_FALSE(std::filesystem::exists(path)) << "the refused line left its lock";

    line.WriteRequest("čaj");
    EXPECT_EQ(pty.Read(1000), "čaj");
    line.Close();
    EXPECT_FALSE(std::filesystem::exists(path));
    ASSERT_NO_THROW(second.Open());
    EXPECT_TRUE(std::filesystem::exists(path));
    second.Close();
    EXPECT_FALSE(std::filesystem::exists(path));
}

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
    hardware.FlowControl = devstack::TSerialPort::HardwareControl;
    TSerialLine byNumber(PortNumber, 13, hardware);
    EXPECT_EQ(byNumber.PortName(), "COM7");
    EXPECT_EQ(byNumber.BaudRate(), 115200);
    EXPECT_EQ(byNumber.FlowControl(), devstack::TSerialPort::HardwareControl);

    TSerialLine byName("COM7", 38400, TSerialLineSettings{});
    EXPECT_EQ(byName.FlowControl(), devstack::TSerialPort::NoFlowControl);
    EXPECT_EQ(byName.BaudRate(), 38400);
    byName.Open();
    byName.WriteRequest("N");
    EXPECT_EQ(pty.Read(1000), "N");
}

// The line is set as the family asks: raw bytes, the stop bits, the flow
// control and the speed, also one that the fixed list of rates lacks. (A
// pseudo-terminal keeps 8 data bits without parity whatever it is asked.)
TEST_F(SerialLine, TheLineCarriesTheFamilysFrameAndSpeed)
{
    using P = devstack::TSerialPort;
    const struct {
        std::int32_t baud;
        P::DataBits dataBits;
        P::Parity parity;
        P::StopBits stopBits;
        P::FlowControl flow;
        tcflag_t cflags;  // of CSTOPB | CRTSCTS
        tcflag_t iflags;  // of IXON | IXOFF
        speed_t speed;    // 0010000: a rate of its own
    } cases[] = {
        {9600, P::Data8, P::NoParity, P::OneStop, P::NoFlowControl, 0, 0, B9600},
        {115200, P::Data8, P::NoParity, P::OneStop, P::HardwareControl, CRTSCTS, 0, B115200},
        {19200, P::Data7, P::EvenParity, P::TwoStop, P::NoFlowControl, CSTOPB, 0, B19200},
        {2400, P::Data8, P::OddParity, P::OneStop, P::SoftwareControl, 0, IXON | IXOFF, B2400},
        {256000, P::Data8, P::NoParity, P::OneStop, P::NoFlowControl, 0, 0, 0010000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.baud);
        TSerialLineSettings settings;
        settings.DataBits = c.dataBits;
        settings.Parity = c.parity;
        settings.StopBits = c.stopBits;
        settings.FlowControl = c.flow;
        TSerialLine line("COM7", c.baud, settings);
        ASSERT_NO_THROW(line.Open());
        const int look = ::open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(look, 0);
        termios tio{};
        ASSERT_EQ(::tcgetattr(look, &tio), 0);
        ::close(look);
        EXPECT_EQ(tio.c_cflag & (CSTOPB | CRTSCTS), c.cflags);
        EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), c.iflags);
        EXPECT_EQ(tio.c_cflag & CBAUD, c.speed);
        EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw bytes";
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        line.WriteRequest("čaj\r\n");
        EXPECT_EQ(pty.Read(1000), "čaj\r\n") << "sent as it is";
        line.Close();
    }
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
    const std::uint8_t offered[] = {7, 10};
    EXPECT_EQ(devstack::OfferedOrdinal(38400, offered), 10);
    EXPECT_EQ(devstack::OfferedOrdinal(115200, offered), 7);
    EXPECT_EQ(devstack::OfferedBaudRate(13, offered), 9600);
    EXPECT_EQ(devstack::OfferedBaudRate(10, offered), 38400);
}

}  // namespace

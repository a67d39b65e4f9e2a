// The program clock as the device layer uses it: the simulated time line of
// the tests and the local time that stamps talks and port logs.
#include "devices/common/CommunicatorHolder.h"
#include "deviceedge/SerialLine.h"
#include "deviceedge/StackTypes.h"
#include "platform/Clock.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

TEST(DeviceClock, SimulatedTimeMovesOnlyWithSleepsAndRunsItsEventsInOrder)
{
    platform::SimulatedClock clock;
    platform::ScopedClock installed(clock);
    std::vector<std::string> fired;
    // Registered later-first on purpose: the expected order below must come from the due times,
    // not from the order of these calls.
    clock.At(250, [&] { fired.push_back("b@" + std::to_string(clock.monotonicMs())); });
    clock.At(100, [&] { fired.push_back("a@" + std::to_string(clock.monotonicMs())); });
    EXPECT_EQ(devstack::MonotonicMs(), 0);
    devstack::SleepMs(99);
    EXPECT_TRUE(fired.empty());
    // Brings the time from 99 to exactly 100, so an event due at 100 fires on reaching its time,
    // not only after it.
    devstack::SleepMs(1);
    devstack::SleepMs(1000);
    // The second event was due at 250 but reads 1100: the sleep from 100 moves the clock by its
    // whole 1000 before the callback runs.
    EXPECT_EQ(fired, (std::vector<std::string>{"a@100", "b@1100"}));
    devstack::SleepMs(-5);  // nothing
    EXPECT_EQ(devstack::MonotonicMs(), 1100);
}

TEST(DeviceClock, TalkStampsAndThePortLogReadTheProgramClock)
{
    platform::ScopedFixedClock fixed({2026, 12, 31, 23, 59, 58, 7});
    // The last field, 7, is milliseconds and is padded to three digits.
    EXPECT_EQ(devstack::FormatTimeStamp(devstack::DeviceNow()), "31.12.2026 23:59:58.007");
    QTemporaryDir dir;
    const std::string log = dir.path().toStdString() + "/instance.log";
    devcommon::AppendPortLog(log, "create communicator");
    devcommon::AppendPortLog(log, "free communicator");
    std::ifstream in(log, std::ios::binary);
    const std::string text(std::istreambuf_iterator<char>(in), {});
    const auto first = text.substr(0, text.find("\r\n"));
    EXPECT_EQ(first.rfind("create communicator\t", 0), 0u) << text;
    EXPECT_NE(first.find("23:59:58"), std::string::npos) << text;
    // Finding the second entry right after a line end shows that the log is appended to, not
    // overwritten.
    EXPECT_NE(text.find("\r\nfree communicator\t"), std::string::npos) << text;
}

}  // namespace

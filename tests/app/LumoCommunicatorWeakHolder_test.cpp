// The communicator holder keeps a port open across a burst of requests and
// frees it after an idle lifetime; time is driven by hand.
#include "framework/LumoCommunicatorWeakHolder.h"

#include <QCoreApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Stands in for a serial communicator: counts how often a port was opened
// and closed.
struct FakeCommunicator {
    // The log belongs to the fixture and is held by reference, so the "close" entry written by the
    // destructor can still be read after the holder has let the fake go.
    explicit FakeCommunicator(std::vector<std::string>& log) : log(log) { log.push_back("open"); }
    ~FakeCommunicator() { log.push_back("close"); }
    std::vector<std::string>& log;
};

// The callbacks set in MakeHolder capture this fixture, so a holder must be destroyed before it;
// the tests meet that by keeping their holders in local variables. The log records the callbacks
// and the life of the fake in one list, so comparing it checks their order too.
struct HolderFixture : ::testing::Test {
    std::vector<std::string> log;
    // The holder reads this through its tick source, so idle time passes only when a test changes
    // it. It is unsigned 32-bit, so adding past the top wraps to zero.
    std::uint32_t now = 1000;
    bool createFails = false;

    std::unique_ptr<TLumoCommunicatorWeakHolder> MakeHolder(std::int32_t lifetime)
    {
        auto holder = std::make_unique<TLumoCommunicatorWeakHolder>(lifetime);
        holder->SetTickSource([this] { return now; });
        holder->SetOnCreateCommunicator([this](TLumoCommunicatorWeakHolder&) {
            // Read at each creation, not when the holder is made, so a test may set createFails
            // after MakeHolder.
            if (createFails)
                return TLumoCommunicatorWeakHolder::Communicator();
            return TLumoCommunicatorWeakHolder::Communicator(std::make_unique<FakeCommunicator>(log));
        });
        // The ticket comes back as the untyped pointer given to Use, so with this callback a test
        // must pass the address of a std::string. A test that sets its own callback replaces this
        // one, and its log then has no "use sale" style entries.
        holder->SetOnUse([this](TLumoCommunicatorWeakHolder&, void* communicator, void* ticket) {
            ASSERT_NE(communicator, nullptr);
            log.push_back("use " + *static_cast<std::string*>(ticket));
        });
        holder->SetOnFreed([this](TLumoCommunicatorWeakHolder&) { log.push_back("freed"); });
        return holder;
    }
};

TEST_F(HolderFixture, UsesWithinTheLifetimeShareOneCommunicator)
{
    auto holder = MakeHolder(5000);
    std::string first = "sale", second = "drawer";
    EXPECT_TRUE(holder->Use(&first));
    now += 4999;
    holder->CheckIdle();
    EXPECT_TRUE(holder->Use(&second));
    EXPECT_EQ(log, (std::vector<std::string>{"open", "use sale", "use drawer"}));
    EXPECT_TRUE(holder->TimerActive());
}

TEST_F(HolderFixture, IdleCheckFreesAfterTheLifetimeAndNextUseOpensAgain)
{
    auto holder = MakeHolder(5000);
    std::string ticket = "ping";
    ASSERT_TRUE(holder->Use(&ticket));
    now += 4999;
    holder->CheckIdle();
    EXPECT_TRUE(holder->HasCommunicator());
    // The limit is inclusive: 4999 ticks of idling keep the communicator, exactly 5000 free it.
    now += 1;
    holder->CheckIdle();
    EXPECT_FALSE(holder->HasCommunicator());
    EXPECT_FALSE(holder->TimerActive());
    ASSERT_TRUE(holder->Use(&ticket));
    EXPECT_EQ(log, (std::vector<std::string>{"open", "use ping", "close", "freed", "open", "use ping"}));
}

TEST_F(HolderFixture, IdleTimeIsMeasuredAcrossTheWrapOfTheTickCount)
{
    // This is 256 ticks before the wrap, so adding 4000 gives 3744 and the next 1000 gives 4744.
    // Only an unsigned 32-bit difference from the use yields the true idle times of 4000 and 5000.
    now = 0xFFFFFF00u;
    auto holder = MakeHolder(5000);
    std::string ticket = "ping";
    ASSERT_TRUE(holder->Use(&ticket));
    now += 4000;  // wraps past zero
    holder->CheckIdle();
    EXPECT_TRUE(holder->HasCommunicator());
    now += 1000;
    holder->CheckIdle();
    EXPECT_FALSE(holder->HasCommunicator());
}

TEST_F(HolderFixture, UseWhileBusyIsRefusedAndChangesNothing)
{
    auto holder = MakeHolder(5000);
    std::string outer = "sale", inner = "display";
    bool innerResult = true;
    holder->SetOnUse([&](TLumoCommunicatorWeakHolder& h, void*, void*) {
        // A device wait pumps events: a second request or the idle timer
        // may come in here.
        innerResult = h.Use(&inner);
        // Twice the lifetime, so only the use still in progress can keep CheckIdle from freeing
        // the communicator under the callback.
        now += 10000;
        h.CheckIdle();
        EXPECT_TRUE(h.HasCommunicator());
    });
    EXPECT_TRUE(holder->Use(&outer));
    EXPECT_FALSE(innerResult);
    EXPECT_FALSE(holder->IsBusy());
    EXPECT_EQ(log, (std::vector<std::string>{"open"}));
}

TEST_F(HolderFixture, NoCommunicatorMeansFalseAndNoTimer)
{
    auto holder = MakeHolder(5000);
    createFails = true;
    std::string ticket = "ping";
    EXPECT_FALSE(holder->Use(&ticket));
    EXPECT_FALSE(holder->TimerActive());
    EXPECT_FALSE(holder->IsBusy());
}

TEST_F(HolderFixture, UseThatRaisesLeavesTheHolderUsableAndStampsTheUse)
{
    auto holder = MakeHolder(5000);
    holder->SetOnUse([](TLumoCommunicatorWeakHolder&, void*, void*) { throw std::runtime_error("port vanished"); });
    std::string ticket = "sale";
    now = 2000;
    EXPECT_THROW(holder->Use(&ticket), std::runtime_error);
    EXPECT_FALSE(holder->IsBusy());
    // The clock is at 6999, which is 4999 after the failed use. Counted from 1000, when the holder
    // was made, it would be 5999 and the communicator would be freed.
    now = 2000 + 4999;  // idle counted from the failed use
    holder->CheckIdle();
    EXPECT_TRUE(holder->HasCommunicator());
    holder->SetOnUse([this](TLumoCommunicatorWeakHolder&, void*, void*) { log.push_back("use again"); });
    EXPECT_TRUE(holder->Use(&ticket));
    EXPECT_EQ(log.back(), "use again");
}

// The inner scopes end each holder before the log is compared, so what its destructor reports is
// included. The first holder never opened a communicator and still reports "freed".
TEST_F(HolderFixture, DestroyingFreesTheCommunicatorAndAlwaysCallsFreedOnce)
{
    {
        auto holder = MakeHolder(5000);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"freed"}));
    log.clear();
    {
        auto holder = MakeHolder(5000);
        std::string ticket = "ping";
        holder->Use(&ticket);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"open", "use ping", "close", "freed"}));
}

struct IntervalCase {
    std::int32_t lifetime;
    int interval;
};

TEST(HolderTimer, IdleCheckRunsFiveTimesPerLifetime)
{
    // The interval is a fifth of the lifetime rounded to the nearest whole number: 12 / 5 = 2.4
    // gives 2, 13 / 5 = 2.6 gives 3, and 3 / 5 = 0.6 still gives 1. For 2 the result 0.4 becomes
    // 0, which means no idle check; a negative lifetime gives 0 as well.
    const IntervalCase cases[] = {{5000, 1000}, {7, 1}, {3, 1}, {2, 0}, {0, 0}, {-5, 0}, {12, 2}, {13, 3}};
    for (const auto& c : cases) {
        TLumoCommunicatorWeakHolder holder(c.lifetime);
        EXPECT_EQ(holder.TimerInterval(), c.interval) << "lifetime " << c.lifetime;
    }
}

TEST_F(HolderFixture, ShortLifetimeWithoutIdleCheckKeepsTheCommunicator)
{
    auto holder = MakeHolder(2);
    std::string ticket = "ping";
    ASSERT_TRUE(holder->Use(&ticket));
    EXPECT_FALSE(holder->TimerActive());
    now += 100000;
    QCoreApplication::processEvents();
    EXPECT_TRUE(holder->HasCommunicator());
}

TEST_F(HolderFixture, TheTimerFreesTheCommunicatorOnTheEventLoop)
{
    auto holder = MakeHolder(10);
    std::string ticket = "ping";
    ASSERT_TRUE(holder->Use(&ticket));
    ASSERT_TRUE(holder->TimerActive());
    // Two clocks are at work: the timer fires in real time on the event loop, but idleness is
    // measured on the fixture's clock. Without this step no firing would find the lifetime over,
    // and the wait would run out after 5 seconds.
    now += 10;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !holder->HasCommunicator(); }, 5000));
    EXPECT_EQ(log.back(), "freed");
}

TEST_F(HolderFixture, ANewLifetimeChangesTheIdleCheckOfALiveCommunicator)
{
    auto holder = MakeHolder(5000);
    std::string ticket = "ping";
    ASSERT_TRUE(holder->Use(&ticket));
    holder->SetLifetime(300);
    EXPECT_EQ(holder->Lifetime(), 300);
    EXPECT_EQ(holder->TimerInterval(), 60);
    EXPECT_TRUE(holder->TimerActive());
    // Idle time still counts from the use before SetLifetime, now against 300: 299 keeps the
    // communicator and 300 frees it.
    now += 299;
    holder->CheckIdle();
    EXPECT_TRUE(holder->HasCommunicator());
    now += 1;
    holder->CheckIdle();
    EXPECT_FALSE(holder->HasCommunicator());

    // Too short for an idle check: the communicator then lives with the holder.
    ASSERT_TRUE(holder->Use(&ticket));
    holder->SetLifetime(2);
    EXPECT_FALSE(holder->TimerActive());
    // The timer comes back without another Use, because the communicator is still alive.
    holder->SetLifetime(5000);
    EXPECT_TRUE(holder->TimerActive());
    EXPECT_EQ(holder->TimerInterval(), 1000);
}

}  // namespace

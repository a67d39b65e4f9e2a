// While the engine carries out requests, the waits and the gaps between
// requests hold the shop's clicks and keys back, and Qt delivers them once
// the requests are done: none is lost. Timers run on meanwhile. A wait of
// the user's own (a connection test from a dialog, with its "Přerušit")
// lets them in. The keys come as a window system sends them, queued.
#include "platform/Clock.h"
#include "platform/WaitCancel.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <qpa/qwindowsysteminterface.h>

namespace {

class TKeyCatcher : public QWindow {
public:
    int presses = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++presses; }
};

struct TInputCase {
    const char* name;
    bool requestsRun;  // the engine holds user input
    bool gap;          // the gap between two requests, else a wait
};

void PrintTo(const TInputCase& c, std::ostream* os)
{
    *os << c.name;
}

class InputDuringAWait : public testing::TestWithParam<TInputCase> {
protected:
    void SetUp() override { platform::Clock::setEventPumping(true); }
    void TearDown() override { platform::Clock::setEventPumping(false); }
};

TEST_P(InputDuringAWait, IsHeldBackWhileRequestsRunAndNeverLost)
{
    const TInputCase& c = GetParam();
    TKeyCatcher window;
    window.show();
    QCoreApplication::processEvents();
    std::optional<platform::Clock::UserInputHeld> held;
    std::optional<platform::WaitCancelScope> cancellable;
    if (c.requestsRun)
        held.emplace();
    else
        cancellable.emplace();
    EXPECT_EQ(platform::Clock::userInputHeld(), c.requestsRun);

    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    QWindowSystemInterface::handleKeyEvent<QWindowSystemInterface::AsynchronousDelivery>(
        &window, QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier, QStringLiteral("ž"));
    if (c.gap)
        platform::Clock::pumpEvents();
    else
        platform::Clock::current().sleepMs(50);
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(window.presses, c.requestsRun ? 0 : 1);

    held.reset();
    cancellable.reset();
    EXPECT_FALSE(platform::Clock::userInputHeld());
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.presses > 0; }, 30000)) << "delivered once the requests are done";
    EXPECT_EQ(window.presses, 1);
}

INSTANTIATE_TEST_SUITE_P(Clock, InputDuringAWait,
                         testing::Values(TInputCase{"RequestsWait", true, false},
                                         TInputCase{"GapBetweenRequests", true, true},
                                         TInputCase{"ConnectionTestsWait", false, false}),
                         [](const testing::TestParamInfo<TInputCase>& info) { return std::string(info.param.name); });

}  // namespace

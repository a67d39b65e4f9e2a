#include "platform/Clock.h"
#include "platform/ShareLock.h"
#include "platform/WaitCancel.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

namespace platform {

namespace {
std::atomic<const Clock*> g_installed{nullptr};
std::atomic<bool> g_pumping{false};
std::atomic<int> g_inputHeld{0};

// Pumping happens only on the thread of the application's event loop.
bool CanPump()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return g_pumping.load() && app && QThread::currentThread() == app->thread();
}

// What a wait or a gap lets run: user input waits while requests run.
QEventLoop::ProcessEventsFlags PumpFlags()
{
    return g_inputHeld.load() > 0 ? QEventLoop::ExcludeUserInputEvents : QEventLoop::AllEvents;
}
}  // namespace

namespace {
std::atomic<int> g_cancelScopes{0};
std::atomic<bool> g_cancelRequested{false};
QEventLoop* g_waitLoop = nullptr;  // the wait now running, to end it early
}  // namespace

void RequestWaitCancel()
{
    if (g_cancelScopes == 0)
        return;
    g_cancelRequested = true;
    if (g_waitLoop)
        g_waitLoop->quit();
}

void ThrowIfWaitCancelled()
{
    if (g_cancelScopes > 0 && g_cancelRequested)
        throw WaitCancelled();
}

WaitCancelScope::WaitCancelScope()
{
    if (g_cancelScopes++ == 0)
        g_cancelRequested = false;
}

WaitCancelScope::~WaitCancelScope()
{
    if (--g_cancelScopes == 0)
        g_cancelRequested = false;
}

void Clock::setEventPumping(bool on)
{
    g_pumping.store(on);
}

bool Clock::eventPumping()
{
    return g_pumping.load();
}

Clock::UserInputHeld::UserInputHeld()
{
    ++g_inputHeld;
}

Clock::UserInputHeld::~UserInputHeld()
{
    // What was held lies in Qt's queue of the window system's events, which
    // an event loop looks at only once it is woken: woken now, the next turn
    // of the loop delivers it, not the next event that happens to come.
    if (--g_inputHeld == 0 && CanPump())
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->wakeUp();
}

bool Clock::userInputHeld()
{
    return g_inputHeld.load() > 0;
}

void Clock::pumpEvents()
{
    // Between two requests of a batch, too, the locks held in shared folders beat.
    BeatHeldShareLocks();
    if (CanPump())
        QCoreApplication::processEvents(PumpFlags());
}

const Clock& Clock::current()
{
    static const SystemClock systemClock;
    const Clock* installed = g_installed.load();
    return installed ? *installed : systemClock;
}

bool Clock::systemInUse()
{
    return dynamic_cast<const SystemClock*>(&current()) != nullptr;
}

void Clock::install(const Clock* clock)
{
    g_installed.store(clock);
}

LocalDateTime SystemClock::now() const
{
    using namespace std::chrono;
    const auto stamp = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(stamp);
    const auto ms = duration_cast<milliseconds>(stamp.time_since_epoch()).count() % 1000;
    std::tm local{};
    localtime_r(&seconds, &local);
    LocalDateTime result;
    result.year = local.tm_year + 1900;
    result.month = local.tm_mon + 1;
    result.day = local.tm_mday;
    result.hour = local.tm_hour;
    result.minute = local.tm_min;
    result.second = local.tm_sec;
    result.millisecond = static_cast<int>(ms < 0 ? ms + 1000 : ms);
    return result;
}

}  // namespace platform

namespace platform {

std::int64_t Clock::monotonicMs() const
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::int64_t Clock::bootMs() const
{
    timespec now{};
    if (::clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return monotonicMs();
    return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

std::string Clock::bootId() const
{
    // The kernel's name of this boot; the same for every process until the
    // machine starts again. Empty where it cannot be read.
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

namespace {

// One stretch of a wait on the system's clock.
void SleepStretch(std::int64_t ms)
{
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + milliseconds(ms);
    if (CanPump()) {
        QEventLoop loop;
        QTimer::singleShot(static_cast<int>(std::min<std::int64_t>(ms, INT32_MAX)), Qt::PreciseTimer, &loop,
                           &QEventLoop::quit);
        QEventLoop* const outer = g_waitLoop;
        g_waitLoop = &loop;
        loop.exec(PumpFlags());
        g_waitLoop = outer;
        // Ended by the user: the wait is over, at once.
        ThrowIfWaitCancelled();
    }
    // A loop that was told to end early (the application quitting) does not
    // shorten a device's wait.
    const auto left = deadline - steady_clock::now();
    if (left > steady_clock::duration::zero())
        std::this_thread::sleep_for(left);
}

}  // namespace

void Clock::sleepMs(std::int64_t ms) const
{
    ThrowIfWaitCancelled();
    BeatHeldShareLocks();
    if (ms <= 0) {
        pumpEvents();
        ThrowIfWaitCancelled();
        return;
    }
    // A lock this program holds in a shared folder beats on through a long
    // wait: tills elsewhere take a lock that stops beating for a gone one.
    while (ms > 0) {
        const std::int64_t stretch = HoldsShareLocks() ? std::min(ms, TShareLock::BeatEveryMs) : ms;
        SleepStretch(stretch);
        ms -= stretch;
        BeatHeldShareLocks();
    }
}

LocalDateTime SimulatedClock::now() const
{
    std::lock_guard lock(mutex_);
    return at_;
}

void SimulatedClock::set(const LocalDateTime& at)
{
    std::lock_guard lock(mutex_);
    at_ = at;
}

std::int64_t SimulatedClock::monotonicMs() const
{
    std::lock_guard lock(mutex_);
    return nowMs_;
}

std::int64_t SimulatedClock::bootMs() const
{
    std::lock_guard lock(mutex_);
    return nowMs_ - bootStartMs_ + sleptMs_;
}

std::string SimulatedClock::bootId() const
{
    std::lock_guard lock(mutex_);
    return "simulated-boot-" + std::to_string(boots_);
}

void SimulatedClock::reboot()
{
    std::lock_guard lock(mutex_);
    bootStartMs_ = nowMs_;
    sleptMs_ = 0;
    ++boots_;
}

void SimulatedClock::suspend(std::int64_t ms)
{
    std::lock_guard lock(mutex_);
    sleptMs_ += ms > 0 ? ms : 0;
}

void SimulatedClock::sleepMs(std::int64_t ms) const
{
    ThrowIfWaitCancelled();
    std::vector<std::function<void()>> due;
    {
        std::lock_guard lock(mutex_);
        nowMs_ += ms > 0 ? ms : 0;
        for (auto it = events_.begin(); it != events_.end();) {
            if (it->first <= nowMs_) {
                due.push_back(std::move(it->second));
                it = events_.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& event : due)
        event();
    BeatHeldShareLocks();
    std::this_thread::yield();
}

void SimulatedClock::At(std::int64_t whenMs, std::function<void()> event)
{
    std::lock_guard lock(mutex_);
    events_.emplace_back(whenMs, std::move(event));
}

}  // namespace platform

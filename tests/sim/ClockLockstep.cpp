#include "sim/ClockLockstep.h"

#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace sim {

namespace {

// How long the program waits for the fake to finish its turn: far beyond
// any turn (a few file operations), short enough to end a test that hangs.
constexpr auto TurnLimit = std::chrono::seconds(20);

}  // namespace

TClockLockstep::TClockLockstep(platform::SimulatedClock* clock) : clock_(clock) {}

TClockLockstep::~TClockLockstep()
{
    Stop();
}

void TClockLockstep::Stop()
{
    std::lock_guard lock(turns_->mutex);
    turns_->stopped = true;
    turns_->fakeRunning = false;
    turns_->changed.notify_all();
}

void TClockLockstep::AwaitFirstPause()
{
    if (!clock_)
        return;
    std::unique_lock lock(turns_->mutex);
    turns_->changed.wait(lock, [&] { return turns_->paused || turns_->stopped; });
}

void TClockLockstep::Sleep(int ms)
{
    if (!clock_) {
        if (ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        return;
    }
    std::unique_lock lock(turns_->mutex);
    if (turns_->stopped) {
        turns_->fakeRunning = false;
        turns_->changed.notify_all();
        return;
    }
    const std::uint64_t pause = ++pauses_;
    // The program's thread still stands inside the fake's turn (or has not
    // reached the clock yet): its time is the start of this pause. The end
    // of the pause is on the clock before the program may go on.
    clock_->At(clock_->monotonicMs() + std::max(ms, 1), [turns = turns_, pause] {
        std::unique_lock programLock(turns->mutex);
        if (turns->stopped)
            return;
        turns->released = pause;
        turns->fakeRunning = true;
        turns->changed.notify_all();
        turns->changed.wait_for(programLock, TurnLimit, [&] { return !turns->fakeRunning || turns->stopped; });
    });
    // The fake's turn ends here: the program goes on.
    turns_->paused = true;
    turns_->fakeRunning = false;
    turns_->changed.notify_all();
    turns_->changed.wait(lock, [&] { return turns_->stopped || turns_->released == pause; });
}

}  // namespace sim

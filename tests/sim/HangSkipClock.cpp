#include "sim/HangSkipClock.h"

#include "platform/WaitCancel.h"

#include <fstream>
#include <thread>

#include <signal.h>
#include <sys/types.h>

namespace sim {

bool THangSkipClock::FakeHangs() const
{
    std::ifstream in(mark_);
    long long pid = 0;
    if (!(in >> pid) || pid <= 0)
        return false;
    // A process that was stopped and reaped is gone; its mark stays behind.
    return ::kill(static_cast<pid_t>(pid), 0) == 0;
}

void THangSkipClock::sleepMs(std::int64_t ms) const
{
    if (!FakeHangs()) {
        platform::Clock::sleepMs(ms);
        return;
    }
    platform::ThrowIfWaitCancelled();
    if (ms > 0)
        skippedMs_ += ms;
    std::this_thread::yield();
}

}  // namespace sim

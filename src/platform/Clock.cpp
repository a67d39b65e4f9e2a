#include "platform/Clock.h"

#include <chrono>
#include <ctime>

namespace platform {

namespace {
std::atomic<const Clock*> g_installed{nullptr};
}

const Clock& Clock::current()
{
    static const SystemClock systemClock;
    const Clock* installed = g_installed.load();
    return installed ? *installed : systemClock;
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

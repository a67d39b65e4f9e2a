#pragma once
// The machine's clock, but for the waits on a fake vendor program that hangs.
// The fake says that it hangs by a mark file holding its process id, once it
// has done all it does before (kept the request it was given). While that
// process lives, a pause on this clock takes no time and moves the clock on
// by the pause: a program that stops a vendor program after 120 s does so
// at once, yet only after the fake has kept the request, however loaded the
// machine is. Every other wait runs on the machine's time, so a vendor
// program that answers has the whole of the program's time to do so.
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace sim {

class THangSkipClock final : public platform::Clock {
public:
    explicit THangSkipClock(std::string markFile) : mark_(std::move(markFile)) {}

    platform::LocalDateTime now() const override { return platform::SystemClock().now(); }
    std::int64_t monotonicMs() const override { return platform::Clock::monotonicMs() + skippedMs_.load(); }
    void sleepMs(std::int64_t ms) const override;
    // The time the pauses during hangs added, in ms.
    std::int64_t SkippedMs() const { return skippedMs_.load(); }

private:
    // A process named by the mark file lives.
    bool FakeHangs() const;

    std::string mark_;
    mutable std::atomic<std::int64_t> skippedMs_{0};
};

}  // namespace sim

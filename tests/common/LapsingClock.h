#pragma once
// A till stopped (or its machine asleep) past the lease of its turn at any
// moment of an exchange: the simulated clock's time, except that from the
// n-th look at the boot's clock on the test's own thread on, the boot's
// clock stands ten minutes further, past every lease. A test runs an
// exchange once for every n, and so lapses the turn at every step in turn.
// `onLapse` runs at that look, on the test's thread, before it returns (the
// test notes the program's folders as they were then); it must not call
// Lumo's code.
#include "platform/Clock.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <utility>

namespace testfiles {

class LapsingClock final : public platform::Clock {
public:
    LapsingClock(platform::SimulatedClock& clock, int lapseAt, std::function<void()> onLapse = {})
        : clock_(clock), lapseAt_(lapseAt), onLapse_(std::move(onLapse)), thread_(std::this_thread::get_id())
    {
    }

    platform::LocalDateTime now() const override { return clock_.now(); }
    std::int64_t monotonicMs() const override { return clock_.monotonicMs(); }
    std::int64_t bootMs() const override
    {
        if (!lapsed_ && std::this_thread::get_id() == thread_ && ++looks_ >= lapseAt_) {
            if (onLapse_)
                onLapse_();
            lapsed_ = true;
        }
        return clock_.bootMs() + (lapsed_ ? StoodMs : 0);
    }
    std::string bootId() const override { return clock_.bootId(); }
    void sleepMs(std::int64_t ms) const override { clock_.sleepMs(ms); }

    // The look of the lapse came (the exchange had not ended before it).
    bool Lapsed() const { return lapsed_; }

private:
    static constexpr std::int64_t StoodMs = 10 * 60 * 1000;
    platform::SimulatedClock& clock_;
    const int lapseAt_;
    const std::function<void()> onLapse_;
    const std::thread::id thread_;
    mutable int looks_ = 0;
    mutable std::atomic<bool> lapsed_{false};
};

}  // namespace testfiles

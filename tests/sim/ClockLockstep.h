#pragma once
// The pauses of a fake vendor program's own thread. On the machine's time
// they are plain sleeps. On a simulated clock the program and the fake take
// turns: the fake sleeps until the program's time reaches the end of its
// pause, and the program's thread stops at that moment until the fake has
// done what comes next and sleeps again. A 30 ms pause between two pieces of
// an answer file is then 30 ms for the program however loaded the machine
// is, and a program that waits 5 s on its clock gives the fake those 5 s.
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace platform {
class SimulatedClock;
}

namespace sim {

class TClockLockstep {
public:
    // nullptr: the machine's own time.
    explicit TClockLockstep(platform::SimulatedClock* clock = nullptr);
    ~TClockLockstep();
    TClockLockstep(const TClockLockstep&) = delete;
    TClockLockstep& operator=(const TClockLockstep&) = delete;

    // On the fake's thread: a pause of ms (none for 0 or less on the machine's
    // time; on a simulated clock at least 1 ms, so that a polling loop gives
    // the program its turn).
    void Sleep(int ms);
    // On the thread that started the fake's thread: returns once the fake
    // sleeps on the clock, so that no wait of the program can run out before
    // the fake has had its first turn.
    void AwaitFirstPause();
    // The fake's thread is about to end: it takes no more turns and the
    // program no longer waits for it. Call before joining the thread.
    void Stop();

private:
    struct TTurns {
        std::mutex mutex;
        std::condition_variable changed;
        bool stopped = false;
        bool fakeRunning = false;     // the program waits while the fake has its turn
        std::uint64_t released = 0;   // the pause that has ended
        bool paused = false;          // the fake has hung its first pause on the clock
    };

    platform::SimulatedClock* clock_;
    std::shared_ptr<TTurns> turns_ = std::make_shared<TTurns>();
    std::uint64_t pauses_ = 0;  // the fake's thread alone counts them
};

}  // namespace sim

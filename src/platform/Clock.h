#pragma once
// The clock of the program. Everything that reads "today" or "now"
// (period codes, stamps of answers and archive names, the stamps of device
// talks and port logs) goes through Clock::localNow(), so a test can fix the
// date and time instead of waiting for midnight or the end of a quarter.
// Every wait on a device measures time with monotonicMs() and pauses with
// sleepMs(), so a test can also run long device time-outs on a simulated
// time line without waiting for them.
#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Local (wall-clock) date and time split into its parts.
struct LocalDateTime {
    int year = 0;
    int month = 0;   // 1..12
    int day = 0;     // 1..31
    int hour = 0;    // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    bool operator==(const LocalDateTime&) const = default;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual LocalDateTime now() const = 0;
    // Milliseconds of a clock that never goes back (only differences count).
    virtual std::int64_t monotonicMs() const;
    // Milliseconds since the machine started (suspends included): it runs on
    // across restarts of the program within one boot, whatever the wall
    // clock does. bootId() names that boot; another one starts from 0.
    virtual std::int64_t bootMs() const;
    virtual std::string bootId() const;
    // Pauses the calling thread; a simulated clock moves its time line
    // instead. Where the program has switched event pumping on, its event
    // loop keeps running meanwhile (the tray reacts, clients are accepted).
    virtual void sleepMs(std::int64_t ms) const;

    // The clock in use: the system clock unless a test installed another one.
    static const Clock& current();
    // Whether that is the system clock (real time runs the waits).
    static bool systemInUse();
    static LocalDateTime localNow() { return current().now(); }
    // Installs `clock` (not owned, it must outlive its use); nullptr restores
    // the system clock.
    static void install(const Clock* clock);

    // Lumo processes one request at a time on its one GUI thread; with
    // pumping on, waits and the gaps between the requests of a batch let the
    // event loop run. Whatever runs then must cope with a request in the
    // middle (the engine's busy flag makes a read tick do nothing).
    static void setEventPumping(bool on);
    static bool eventPumping();
    // Lets pending events run once, where pumping is on.
    static void pumpEvents();

    // While the engine carries out a request (or collects a batch, or runs
    // one whole where nothing carries it on from the event loop), its waits
    // let no user input in: Qt keeps clicks and keys and delivers them once
    // the request is answered (in the running program before the next
    // request of its batch begins). A click there could open a dialog,
    // whose event loop would nest inside the wait and hold the request's
    // answer until the dialog closed. Timers, sockets and repaints run on.
    // The user's own waits (a connection test from a dialog, with its
    // "Přerušit") hold nothing back.
    class UserInputHeld {
    public:
        UserInputHeld();
        ~UserInputHeld();
        UserInputHeld(const UserInputHeld&) = delete;
        UserInputHeld& operator=(const UserInputHeld&) = delete;
    };
    static bool userInputHeld();
};

// The machine's local time.
class SystemClock final : public Clock {
public:
    LocalDateTime now() const override;
};

// A clock that stands still until it is set again.
class FixedClock final : public Clock {
public:
    explicit FixedClock(const LocalDateTime& at) : at_(at) {}
    void set(const LocalDateTime& at) { at_ = at; }
    LocalDateTime now() const override { return at_; }

private:
    LocalDateTime at_;
};

// A clock for tests of device waits: the date and time stand still at the
// given moment, and the monotonic time moves only when somebody sleeps on
// it (a sleep takes no real time, it just lets other threads run). A test
// can hang an event on the time line (the simulated device answers after
// a long pause) with At().
class SimulatedClock final : public Clock {
public:
    explicit SimulatedClock(const LocalDateTime& at = {2026, 1, 1, 12, 0, 0, 0}) : at_(at) {}
    LocalDateTime now() const override;
    std::int64_t monotonicMs() const override;
    // The boot's time moves with the monotonic time, from 0 at reboot().
    std::int64_t bootMs() const override;
    std::string bootId() const override;
    void sleepMs(std::int64_t ms) const override;
    // The machine started again: another boot id, its time from 0.
    void reboot();
    // The machine slept this long: the boot's time ran on, while the
    // monotonic time (and so every wait) stood still.
    void suspend(std::int64_t ms);
    // Runs `event` once, on the sleeping thread, as soon as the monotonic
    // time reaches `whenMs`.
    void At(std::int64_t whenMs, std::function<void()> event);
    void set(const LocalDateTime& at);

private:
    mutable std::mutex mutex_;
    LocalDateTime at_;
    mutable std::int64_t nowMs_ = 0;
    std::int64_t bootStartMs_ = 0;
    std::int64_t sleptMs_ = 0;
    int boots_ = 1;
    mutable std::vector<std::pair<std::int64_t, std::function<void()>>> events_;
};

// Installs a clock for the lifetime of the object (tests).
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock) { Clock::install(&clock); }
    ~ScopedClock() { Clock::install(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

// Installs a fixed clock for the lifetime of the object (tests).
class ScopedFixedClock {
public:
    explicit ScopedFixedClock(const LocalDateTime& at) : clock_(at) { Clock::install(&clock_); }
    ~ScopedFixedClock() { Clock::install(nullptr); }
    ScopedFixedClock(const ScopedFixedClock&) = delete;
    ScopedFixedClock& operator=(const ScopedFixedClock&) = delete;
    void set(const LocalDateTime& at) { clock_.set(at); }

private:
    FixedClock clock_;
};

}  // namespace platform

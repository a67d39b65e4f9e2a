#pragma once
// The wall clock of the program. Everything that reads "today" or "now"
// (period codes, stamps of answers and archive names) goes through
// Clock::localNow(), so a test can fix the date and time instead of waiting
// for midnight or the end of a quarter.
#include <atomic>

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
    // Waits ms milliseconds. Waits for devices and retries go through here:
    // where the program has switched event pumping on, its event loop keeps
    // running meanwhile (the tray reacts, clients are accepted), else the
    // thread sleeps.
    virtual void sleep(int ms) const;

    // The clock in use: the system clock unless a test installed another one.
    static const Clock& current();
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

#pragma once
// Keeps one device communicator, and with it its open serial port, alive
// between requests and frees it once it has stood idle for its lifetime.
// Requests to one printer come in bursts (a sale, then the drawer, then the
// display), and opening the port and setting up the line for each of them
// costs more than the exchange itself.
//
// The holder knows nothing about communicators: the owning hardware
// instance creates one in OnCreateCommunicator, runs a ticket (the talk) on
// it in OnUse and hears in OnFreed that it is gone.
#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

class TLumoCommunicatorWeakHolder {
public:
    // Whatever the instance's create event makes; the holder only owns it.
    // Built from a std::unique_ptr<TCommunicator>, so freeing it runs the
    // communicator's own destructor (which closes its port).
    using Communicator = std::shared_ptr<void>;
    // Gives a communicator, or nothing when none could be made.
    using CreateCommunicatorEvent = std::function<Communicator(TLumoCommunicatorWeakHolder& holder)>;
    using UseEvent = std::function<void(TLumoCommunicatorWeakHolder& holder, void* communicator, void* ticket)>;
    using FreedEvent = std::function<void(TLumoCommunicatorWeakHolder& holder)>;
    // Milliseconds of a free-running counter; wraps around after 2^32.
    using TickSource = std::function<std::uint32_t()>;

    // The idle check runs every lifetime / 5 ms (rounded); a lifetime below
    // 3 ms gives no idle check at all, so the communicator lives as long as
    // the holder.
    explicit TLumoCommunicatorWeakHolder(std::int32_t lifetime);
    TLumoCommunicatorWeakHolder(const TLumoCommunicatorWeakHolder&) = delete;
    TLumoCommunicatorWeakHolder& operator=(const TLumoCommunicatorWeakHolder&) = delete;
    // Frees the communicator when there is one and calls OnFreed in any case.
    ~TLumoCommunicatorWeakHolder();

    void SetOnCreateCommunicator(CreateCommunicatorEvent handler) { onCreate_ = std::move(handler); }
    void SetOnUse(UseEvent handler) { onUse_ = std::move(handler); }
    void SetOnFreed(FreedEvent handler) { onFreed_ = std::move(handler); }
    // The instance's configured idle time, applied from the next use on; a
    // running idle check takes the new period at once.
    void SetLifetime(std::int32_t lifetime);
    // Replaces the system tick count (tests drive time by hand).
    void SetTickSource(TickSource source);

    // Runs the ticket on the communicator, creating one when there is none.
    // False, with nothing done, while another use or an idle check runs
    // (a device wait pumps events, so a second request can arrive in the
    // middle of one) or when no communicator could be made: the caller
    // treats that as "no answer from the device", never as success.
    // Exceptions of the events pass on after the holder is ready again.
    bool Use(void* ticket);
    // The timer's handler: frees a communicator that has stood idle for at
    // least the lifetime.
    void CheckIdle();
    // Frees the communicator now, idle or not (its settings changed: the port
    // it holds open is no longer the instance's port), and calls OnFreed.
    // False, with nothing done, while a use or an idle check runs.
    bool Release();

    bool HasCommunicator() const { return communicator_ != nullptr; }
    bool IsBusy() const { return busy_; }
    std::int32_t Lifetime() const { return lifetime_; }
    // The idle check's period in ms (0: never runs) and whether it is on.
    int TimerInterval() const { return timerInterval_; }
    bool TimerActive() const;

    // The system's free-running millisecond count.
    static std::uint32_t SystemTickCount();

private:
    void StartTimer();
    void StopTimer();

    Communicator communicator_;
    std::int32_t lifetime_;
    int timerInterval_;
    std::unique_ptr<QTimer> timer_;
    bool busy_ = false;
    std::uint32_t lastUse_ = 0;
    CreateCommunicatorEvent onCreate_;
    UseEvent onUse_;
    FreedEvent onFreed_;
    TickSource tickSource_;
};

#include "framework/LumoCommunicatorWeakHolder.h"

#include <QTimer>
#include <chrono>

namespace {

// The idle check runs five times per lifetime, so a communicator is freed at
// most a fifth of its lifetime late.
int IdleCheckInterval(std::int32_t lifetime)
{
    if (lifetime <= 0)
        return 0;
    return static_cast<int>((static_cast<std::int64_t>(lifetime) * 2 + 5) / 10);
}

// Restores the holder after a use or an idle check, also when an event raised.
class BusyScope {
public:
    explicit BusyScope(bool& busy, std::function<void()> atEnd = {}) : busy_(busy), atEnd_(std::move(atEnd))
    {
        busy_ = true;
    }
    ~BusyScope()
    {
        if (atEnd_)
            atEnd_();
        busy_ = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    bool& busy_;
    std::function<void()> atEnd_;
};

}  // namespace

TLumoCommunicatorWeakHolder::TLumoCommunicatorWeakHolder(std::int32_t lifetime)
    : lifetime_(lifetime), timerInterval_(IdleCheckInterval(lifetime)), timer_(std::make_unique<QTimer>()),
      tickSource_(&TLumoCommunicatorWeakHolder::SystemTickCount)
{
    timer_->setInterval(timerInterval_);
    QObject::connect(timer_.get(), &QTimer::timeout, [this] { CheckIdle(); });
}

TLumoCommunicatorWeakHolder::~TLumoCommunicatorWeakHolder()
{
    StopTimer();
    communicator_.reset();
    if (onFreed_) {
        try {
            onFreed_(*this);
        } catch (...) {
            // A destructor must not throw; the communicator is gone already.
        }
    }
}

void TLumoCommunicatorWeakHolder::SetLifetime(std::int32_t lifetime)
{
    if (lifetime == lifetime_)
        return;
    lifetime_ = lifetime;
    timerInterval_ = IdleCheckInterval(lifetime);
    timer_->setInterval(timerInterval_);
    if (timer_->isActive() && timerInterval_ <= 0)
        StopTimer();
    else if (communicator_ && !timer_->isActive())
        StartTimer();
}

void TLumoCommunicatorWeakHolder::SetTickSource(TickSource source)
{
    tickSource_ = source ? std::move(source) : TickSource(&TLumoCommunicatorWeakHolder::SystemTickCount);
}

bool TLumoCommunicatorWeakHolder::Use(void* ticket)
{
    if (busy_)
        return false;
    BusyScope scope(busy_, [this] { lastUse_ = tickSource_(); });
    if (!communicator_ && onCreate_) {
        communicator_ = onCreate_(*this);
        if (communicator_)
            StartTimer();
    }
    if (!communicator_)
        return false;
    if (onUse_)
        onUse_(*this, communicator_.get(), ticket);
    return true;
}

void TLumoCommunicatorWeakHolder::CheckIdle()
{
    if (busy_)
        return;
    BusyScope scope(busy_);
    if (!communicator_)
        return;
    const std::uint32_t idle = tickSource_() - lastUse_;  // wraps like the counter
    if (lifetime_ >= 0 && idle < static_cast<std::uint32_t>(lifetime_))
        return;
    StopTimer();
    communicator_.reset();
    if (onFreed_)
        onFreed_(*this);
}

bool TLumoCommunicatorWeakHolder::Release()
{
    if (busy_)
        return false;
    BusyScope scope(busy_);
    if (!communicator_)
        return true;
    StopTimer();
    communicator_.reset();
    if (onFreed_)
        onFreed_(*this);
    return true;
}

bool TLumoCommunicatorWeakHolder::TimerActive() const
{
    return timer_->isActive();
}

void TLumoCommunicatorWeakHolder::StartTimer()
{
    // A zero interval would make a Qt timer fire on every pass of the event
    // loop; here it means "never check".
    if (timerInterval_ > 0)
        timer_->start();
}

void TLumoCommunicatorWeakHolder::StopTimer()
{
    timer_->stop();
}

std::uint32_t TLumoCommunicatorWeakHolder::SystemTickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

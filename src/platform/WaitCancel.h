#pragma once
// Device waits the user may end: the wait window's "Přerušit" during a
// connection test. Every device wait pauses through Clock::sleepMs; inside a
// WaitCancelScope, RequestWaitCancel() ends the wait now running and makes
// every further one raise WaitCancelled. The request of a shop's sale is
// never in such a scope and is never cut short.
#include <stdexcept>

namespace platform {

// A device wait that the user ended.
class WaitCancelled : public std::runtime_error {
public:
    WaitCancelled() : std::runtime_error("Čekání bylo přerušeno.") {}
};

class WaitCancelScope {
public:
    WaitCancelScope();
    ~WaitCancelScope();
    WaitCancelScope(const WaitCancelScope&) = delete;
    WaitCancelScope& operator=(const WaitCancelScope&) = delete;
};

// Outside a scope nothing happens.
void RequestWaitCancel();
// Raises WaitCancelled when the user asked to end the waits of the scope.
void ThrowIfWaitCancelled();

}  // namespace platform

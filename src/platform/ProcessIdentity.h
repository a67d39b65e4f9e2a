#pragma once
// Which program run a file in the shared working folders belongs to. A
// process id alone is reused; with the start time of the process and the
// boot it ran in, a run is told from any later one.
#include <string>

namespace platform {

struct ProcessIdentity {
    long pid = 0;
    unsigned long long startTicks = 0;  // start of the process after boot, in clock ticks
    std::string bootId;

    bool operator==(const ProcessIdentity&) const = default;

    // "pid start boot"; FromText gives pid 0 for a text that is none.
    std::string ToText() const;
    static ProcessIdentity FromText(const std::string& text);
};

// This program run.
const ProcessIdentity& CurrentProcess();
// True while the process of that identity still runs (pid 0: never).
bool IsRunning(const ProcessIdentity& identity);

}  // namespace platform

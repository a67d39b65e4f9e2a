#pragma once
// Which program run a file in the shared working folders belongs to. A
// process id alone is reused; with the start time of the process and the
// boot it ran in, a run is told from any later one.
//
// Whether that run still lives is told by a lock the kernel frees the
// moment the process ends: a run that leaves files naming it in a folder
// holds its run file there ("LumoRun-<pid>-<start>-<boot>.lck") locked for
// as long as it lives. A killed process keeps its pid and start time in
// /proc until its parent reaps it (a zombie, for seconds under a launcher
// or an init that reaps late), but it holds nothing from its end on.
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
// True while the process of that identity runs: not ended, and no zombie
// waiting for its parent (pid 0: never).
bool IsRunning(const ProcessIdentity& identity);

// True while a process of that pid has ended but waits for its parent to
// reap it (a zombie): it holds nothing any more.
bool HasEndedUnreaped(long pid);

// The name of the run file of that identity (no folder).
std::string RunFileName(const ProcessIdentity& identity);
// This run holds its run file in folder locked from now until it ends; the
// file goes with a clean end. Taken once per folder; false, with the reason
// (Czech), when the file cannot be made or locked.
bool HoldRunLock(const std::string& folder, std::string* error = nullptr);
// True while the run of that identity lives by its run file in folder (the
// file is locked). Without a run file there (a run of an earlier version
// left the files, or the run ended cleanly) as IsRunning(identity). This
// run always lives.
bool IsRunning(const ProcessIdentity& identity, const std::string& folder);
// Removes the run files in folder whose runs have ended, never one that a
// living run holds; gives how many went.
int RemoveEndedRunFiles(const std::string& folder);

}  // namespace platform

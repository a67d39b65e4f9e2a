#pragma once
// Holds another process at its open of one file of a folder, the first
// time it opens it once the gate is armed, until the gate lets it go: a
// fake vendor program writes its answer in that very instant, however fast
// the other process runs on. The system holds the open (fanotify's
// permission events); it tells them only to a process that may administer
// the system (root, CAP_SYS_ADMIN): elsewhere the gate is unavailable and
// holds nothing. Every other open of the folder's files, this process's
// own among them, goes on at once.
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

class TOpenGate {
public:
    TOpenGate(std::string folder, std::string name);
    ~TOpenGate();
    TOpenGate(const TOpenGate&) = delete;
    TOpenGate& operator=(const TOpenGate&) = delete;

    bool Available() const { return fd_ >= 0; }
    // From now on, the next open of the file by another process is held.
    void Arm();
    // True once such an open is held, within timeoutMs.
    bool AwaitHeld(int timeoutMs);
    // Lets the held open go on (and disarms).
    void Release();

private:
    void Run();
    void Answer(int eventFd);
    // The name of the file an event's descriptor stands for.
    static std::string NameOf(int eventFd);

    std::string name_;
    int fd_ = -1;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool armed_ = false;
    int held_ = -1;
    bool release_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sim

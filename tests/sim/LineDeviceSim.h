#pragma once
// A simulated device on a pseudo-terminal, for any family's line protocol.
// It listens on its own thread, keeps every byte the program sent, cuts the
// requests out of the stream with the family's matcher and answers each as
// a test tells it: at once, late, in pieces with gaps, not at all, or with
// whatever bytes (a garbled answer). A family's simulator derives from it
// or uses it as it is with a matcher and a responder.
#include "sim/PtyLine.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct TSimReply {
    std::string bytes;
    int delayMs = 0;      // before the first byte
    int chunkSize = 0;    // 0: all at once; else pieces of this many bytes
    int gapMs = 0;        // between pieces
    bool silent = false;  // no answer at all
};

class TLineDeviceSim {
public:
    // Finds the first complete request at the start of `pending`: the key of
    // the replies that apply to it and its length in bytes. False while the
    // request is not complete yet.
    using TRequestMatcher = std::function<bool(const std::string& pending, std::string& key, std::size_t& length)>;
    // The device's own answer to a request when no reply is queued or set for
    // its key; false for none.
    using TResponder = std::function<bool(const std::string& key, const std::string& request, TSimReply& reply)>;

    explicit TLineDeviceSim(TRequestMatcher matcher);
    virtual ~TLineDeviceSim();
    TLineDeviceSim(const TLineDeviceSim&) = delete;
    TLineDeviceSim& operator=(const TLineDeviceSim&) = delete;

    TPtyLine& Line() { return line_; }
    void LinkAsPort(const std::string& folder, int portNumber) { line_.LinkAsPort(folder, portNumber); }

    // The next request of that key gets this reply; once the queue is empty
    // the default reply of the key applies, then the responder.
    void QueueReply(const std::string& key, TSimReply reply);
    void SetDefaultReply(const std::string& key, TSimReply reply);
    void SetResponder(TResponder responder);
    // Bytes sent now, unasked (the late end of an earlier answer).
    void SendNow(const std::string& bytes);

    // Every byte received so far, and the complete requests in order.
    std::string Received() const;
    std::vector<std::string> Requests() const;
    void ClearReceived();
    // Waits until the received bytes end with `tail` (true) or the time is up.
    bool WaitReceivedEndsWith(const std::string& tail, int timeoutMs) const;
    // Waits until at least `count` complete requests came (true) or the time is up.
    bool WaitRequestCount(std::size_t count, int timeoutMs) const;
    // The device is switched off: the line goes away.
    void Vanish();

    static bool EndsWith(const std::string& text, const std::string& tail);

protected:
    void Stop();

private:
    void Run();
    void Answer(const TSimReply& reply);

    TPtyLine line_;
    TRequestMatcher matcher_;
    TResponder responder_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string received_;
    std::string pending_;
    std::vector<std::string> requests_;
    std::map<std::string, std::deque<TSimReply>> queued_;
    std::map<std::string, TSimReply> defaults_;
    std::deque<std::string> toSend_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A request is complete when the pending bytes end with one of the commands
// (its key); it takes all pending bytes.
TLineDeviceSim::TRequestMatcher MatchEndsWith(std::vector<std::string> commands);
// One request per line ended by `terminator`; its key is the text before
// the first `keySeparator` (the whole line without one).
TLineDeviceSim::TRequestMatcher MatchLines(std::string terminator, std::string keySeparator);

}  // namespace sim

#pragma once
// A simulated device on a pseudo-terminal, for any family's line protocol.
// It listens on its own thread, keeps every byte the program sent, cuts the
// requests out of the stream with the family's matcher and answers each as
// a test tells it: at once, late, in pieces with gaps, not at all, or with
// whatever bytes (a garbled answer). A family's simulator derives from it
// or uses it as it is with a matcher and a responder.
//
// On a simulated clock (UseClock) the device keeps the program's time: it
// takes the program's requests on the program's own thread whenever that
// thread sleeps on the clock (a request written before a pause is always
// seen in that pause), an answer's delay and the gaps between its pieces are
// moments on that time line, and each piece is in the program's side of the
// line before its clock moves on. However loaded the machine, a 30 ms gap is
// then 30 ms for the program, never 130 ms, and no wait of the program runs
// out before the device has seen the request.
#include "sim/PtyLine.h"

namespace platform {
class SimulatedClock;
}

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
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
    // Bytes sent now, unasked (the late end of an earlier answer). On a
    // simulated clock they are in the program's side of the line on return.
    void SendNow(const std::string& bytes);

    // Answers from now on at moments of this clock (which the program must use
    // too, platform::ScopedClock), and no longer on the machine's own time.
    // The clock must outlive the simulator's answers.
    void UseClock(platform::SimulatedClock& clock);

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
    // Records the bytes the program sent and cuts out its complete requests: the replies to give.
    std::vector<TSimReply> Take(const std::string& bytes);
    void Answer(const TSimReply& reply);
    // On the simulated clock, on the program's thread: takes and answers
    // whatever the program has sent, and looks again at its next sleep.
    void Drain();
    void DrainAtNextSleep();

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
    std::atomic<platform::SimulatedClock*> clock_{nullptr};
    std::atomic<bool> threadLeftLine_{false};
    // Answers hung on the clock look here first: a simulator that is gone sends nothing.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
    std::thread thread_;
};

// A request is complete when the pending bytes end with one of the commands
// (its key); it takes all pending bytes.
TLineDeviceSim::TRequestMatcher MatchEndsWith(std::vector<std::string> commands);
// One request per line ended by `terminator`; its key is the text before
// the first `keySeparator` (the whole line without one).
TLineDeviceSim::TRequestMatcher MatchLines(std::string terminator, std::string keySeparator);

}  // namespace sim

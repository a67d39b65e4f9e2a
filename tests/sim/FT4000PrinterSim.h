#pragma once
// A simulated FM4000 / eFT4000 printer on a pseudo-terminal. It listens on
// its own thread, keeps every byte the program sent, and answers the two
// commands that get an answer (status ESC "!I" and document state ESC "I")
// as a test tells it: at once, late, in pieces with gaps, not at all, or
// with whatever bytes (a NAK answer, a garbled one).
#include "sim/PtyLine.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace sim {

struct TSimReply {
    std::string bytes;
    int delayMs = 0;      // before the first byte
    int chunkSize = 0;    // 0: all at once; else pieces of this many bytes
    int gapMs = 0;        // between pieces
    bool silent = false;  // no answer at all
};

class TFT4000PrinterSim {
public:
    static inline const std::string StatusCommand = "\x1B!I";
    static inline const std::string InfoFileCommand = "\x1BI";

    TFT4000PrinterSim();
    ~TFT4000PrinterSim();

    TPtyLine& Line() { return line_; }
    void LinkAsPort(const std::string& folder, int portNumber) { line_.LinkAsPort(folder, portNumber); }

    // The next request ending with `command` gets this reply; once the
    // queue is empty the default reply of the command applies.
    void QueueReply(const std::string& command, TSimReply reply);
    void SetDefaultReply(const std::string& command, TSimReply reply);
    // Bytes sent now, unasked (the late end of an earlier answer).
    void SendNow(const std::string& bytes);

    std::string Received() const;
    void ClearReceived();
    // Waits until the received bytes end with `tail` (true) or the time is up.
    bool WaitReceivedEndsWith(const std::string& tail, int timeoutMs) const;
    // The printer is switched off: the line goes away.
    void Vanish();

    // A status answer of an FM4000: two length bytes, the serial, more data.
    static std::string FT4000Status(std::uint32_t serial, const std::string& more = {});
    // An eFT4000 status answer with the given first byte (ACK 0x06, NAK 0x15).
    static std::string EFT4000Status(char answerByte, std::uint32_t serial, const std::string& more = {});
    // A document-state answer of `lines` lines joined by CR LF, with the given first lines.
    static std::string InfoFileAnswer(int lines, std::initializer_list<std::string> firstLines);

private:
    void Run();
    void Answer(const TSimReply& reply);

    TPtyLine line_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string received_;
    std::string pending_;
    std::map<std::string, std::deque<TSimReply>> queued_;
    std::map<std::string, TSimReply> defaults_;
    std::deque<std::string> toSend_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sim

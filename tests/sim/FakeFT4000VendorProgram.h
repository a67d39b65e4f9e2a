#pragma once
// A stand-in for the printer vendor's program that serves FM4000 and eFT4000
// printers in file mode. It watches the request folder on its own thread,
// takes "blocek.txt" away, and writes "fm_sts.bin" for a status request or
// "info.txt" for any other into the answer folder, keeping "info.ful" with
// the document counters. Tests make it slow, deaf, mute or a slow writer.
#include "sim/ClockLockstep.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct TFakeVendorBehaviour {
    int takeDelayMs = 0;     // before blocek.txt is taken
    int answerDelayMs = 0;   // after taking, before the answer file appears
    int writeChunks = 1;     // the answer is written in this many pieces...
    int chunkGapMs = 0;      // ...with this pause between them
    bool neverTake = false;  // blocek.txt stays where it is
    bool noAnswer = false;   // taken, but nothing written
    int ignoreRequests = 0;  // this many requests are taken without an answer
    std::uint32_t serial = 12345678;
    std::string infoText = "0\r\nUID-1\r\nOKP-1\r\n17\r\n";
    std::string displayInfoText;  // what a display text gets instead, when set
    bool keepInfoFul = true;  // write info.ful (FM4000)
};

class TFakeFT4000VendorProgram {
public:
    // With a clock, its pauses are moments of the program's simulated time (sim::TClockLockstep).
    TFakeFT4000VendorProgram(std::string requestDir, std::string answerDir, TFakeVendorBehaviour behaviour = {},
                             platform::SimulatedClock* clock = nullptr);
    ~TFakeFT4000VendorProgram();

    void SetBehaviour(const TFakeVendorBehaviour& behaviour);
    // Every request text taken so far, in order.
    std::vector<std::string> Requests() const;
    // Current counters of info.ful: last cash document and last Z report.
    void SetCounters(int documentNumber, int reportZNumber);
    void WriteInfoFul();

private:
    void Run();
    void Serve(const std::string& request, const TFakeVendorBehaviour& b);
    void WriteSlowly(const std::string& path, const std::string& bytes, const TFakeVendorBehaviour& b);

    std::string requestDir_;
    std::string answerDir_;
    mutable std::mutex mutex_;
    TFakeVendorBehaviour behaviour_;
    std::vector<std::string> requests_;
    int documentNumber_ = 100;
    int reportZNumber_ = 10;
    TClockLockstep lockstep_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sim

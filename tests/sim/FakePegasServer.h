#pragma once
// A stand-in for PegasServer, the PegasFM06 printer vendor's server program.
// On its own thread it watches the input folder for pointer files ("*.pri"),
// reads the command file a pointer names, keeps the busy file ("*.pr$")
// while it works, and writes "<command file>.result" to the output folder:
// a status line "<code>/<command line>" per script line, and after a
// getVariable line the variable's answer. Tests make it busy for a while,
// deaf, a slow writer, stop after some lines, or fail a line with a code.
#include "sim/ClockLockstep.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct TFakePegasBehaviour {
    int busyMs = 0;            // the busy file stays this long, the result already written beside it
    bool noBusyFile = false;   // works without a busy file
    int writeChunks = 1;
    int chunkGapMs = 0;
    bool noAnswer = false;     // the pointer is taken, nothing written
    int answerDelayMs = 0;     // after the pointer is taken, before anything is written
    int answeredLines = -1;    // status lines for only this many script lines (-1 all)
    int failLine = -1;         // this script line (from 0) fails...
    std::string failPrefix;    // every line starting with this fails too (when not empty)...
    int failCode = 67;         // ...with this code
    std::string serial = "PG0001";
    int lastDocument = 123;    // E21
    int lastReportZ = 56;      // E81
};

class TFakePegasServer {
public:
    // With a clock, its pauses are moments of the program's simulated time (sim::TClockLockstep).
    TFakePegasServer(std::string inputDir, std::string outputDir, TFakePegasBehaviour behaviour = {},
                     platform::SimulatedClock* clock = nullptr);
    ~TFakePegasServer();

    void SetBehaviour(const TFakePegasBehaviour& behaviour);
    // The scripts run so far and the pointer files that named them, in order.
    std::vector<std::string> Scripts() const;
    std::vector<std::string> Pointers() const;
    std::vector<std::string> CommandFileNames() const;
    // The lines of a script (CR LF separated).
    static std::vector<std::string> Lines(const std::string& script);

private:
    void Run();
    void Serve(const std::string& pointerPath, const TFakePegasBehaviour& b);

    std::string inputDir_;
    std::string outputDir_;
    mutable std::mutex mutex_;
    TFakePegasBehaviour behaviour_;
    std::vector<std::string> scripts_;
    std::vector<std::string> pointers_;
    std::vector<std::string> names_;
    TClockLockstep lockstep_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sim

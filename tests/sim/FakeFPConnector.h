#pragma once
// A stand-in for FPConnector, the FPT88 printer vendor's connector program.
// On its own thread it watches the input path, takes a request file away,
// and writes an answer of the documented layout to the output path: the
// echoed id, a line of its own, its result code, then for every command line
// the printer's answer and the status answer. Tests make it slow to take,
// deaf, a slow writer, stop after some commands, fail a command with a
// printer error code, or busy right after a readiness test.
#include "sim/ClockLockstep.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct TFakeFPConnectorBehaviour {
    int takeDelayMs = 0;
    int answerDelayMs = 0;
    int writeChunks = 1;       // the answer is written in this many pieces...
    int chunkGapMs = 0;        // ...with this pause between them
    int emptyFirstMs = 0;      // the answer file is made empty first and written this much later
    bool neverTake = false;    // the request file stays at the input path
    bool noAnswer = false;     // taken, nothing written
    // Taken, and answered only once the next request lies at the input path
    // (Lumo has given up and handed over another): that answer comes late,
    // before the next request is taken, which waits until Lumo removed it.
    bool answerWhenNextComes = false;
    int connectorResult = 0;
    bool wrongId = false;      // echoes another id
    int answeredCommands = -1; // answer only this many command lines (-1 all)
    int failCommand = -1;      // this command (from 0) is refused...
    int printerError = 0x57;   // ...with this printer error
    std::string serial = "FP1234";
    bool lineEndCRLF = false;  // writes CR LF (FPConnector's reader stops at the first CR)
    // Busy once it has answered a readiness test: another till's request
    // (this text) lies at the input path before the answer is written, and
    // nothing is taken until the behaviour is set again.
    std::string busyAfterStatus;
};

class TFakeFPConnector {
public:
    // With a clock, its pauses are moments of the program's simulated time (sim::TClockLockstep).
    TFakeFPConnector(std::string inputFile, std::string outputFile, TFakeFPConnectorBehaviour behaviour = {},
                     platform::SimulatedClock* clock = nullptr);
    ~TFakeFPConnector();

    void SetBehaviour(const TFakeFPConnectorBehaviour& behaviour);
    // Every request file taken so far, as it was.
    std::vector<std::string> Requests() const;
    // The command lines (without status queries) of a taken request.
    static std::vector<std::string> CommandLines(const std::string& request);
    // The command line of a readiness test (the status command).
    static std::string StatusCommand();
    // hex(text) as the printer's answer to the status command carries the serial number.
    static std::string StatusAnswer(const std::string& serial);

private:
    void Run();
    void Serve(const std::string& request, const TFakeFPConnectorBehaviour& b);

    std::string inputFile_;
    std::string outputFile_;
    mutable std::mutex mutex_;
    TFakeFPConnectorBehaviour behaviour_;
    std::vector<std::string> requests_;
    TClockLockstep lockstep_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sim

#pragma once
// Runs an ET talk on a serial port: 8 data bits, 1 stop bit, no parity, no
// flow control, a second attempt to open the port. The port is opened for
// the talk and closed after it; CONNECT, every command line in order (also
// those inserted while the talk runs) and DISCONNECT, each answered by one
// line. A refused or unanswered command (CONNECT too) does not stop the talk;
// a failing port, or an answer that overruns the line, does: after such a
// CONNECT nothing more is sent and the talk fails.
#include "deviceedge/SerialLine.h"
#include "deviceedge/TalkRunner.h"
#include "devices/euro/et/ETTalks.h"

#include <cstdint>

// An answer line (command word, result code, its fields) has no length of its
// own; 4096 bytes is far beyond the longest the register sends.
struct ETLine {
    static constexpr devstack::TSerialLineSettings Settings{.LongestAnswer = 4096};
};

class TETCommunicator {
public:
    // Port "COM" + number, speed as the serial component's ordinal, answer wait in ms (used in full).
    TETCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait);

    devstack::TSerialLine& Line() { return line_; }
    std::uint32_t rsWait() const { return rsWait_; }

    // Opens the port (a port that cannot be opened raises
    // devstack::TSerialPortError), runs the talk, sets its result, closes
    // the port. A port failure during the talk is recorded in its command
    // talk and travels on as TEEException after the DISCONNECT attempt.
    void Execute(TETTalk& talk);

private:
    devstack::TSerialLine line_;
    std::uint32_t rsWait_;
    devstack::TTalkRunner<TEEException, TETTalk> runner_;
};

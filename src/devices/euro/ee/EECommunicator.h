#pragma once
// Runs an EE talk on a serial port with the shared runner: 8 data bits, 1
// stop bit, no parity, no flow control, one attempt to open. The port is
// opened for the talk and closed after it; models 0 to 5 get a BREAK before
// each command; every packet is written, and when it expects an answer the
// answer is waited for and handed to its packet talk. An acknowledgement
// check may stop a command after its packet.
#include "deviceedge/SerialLine.h"
#include "deviceedge/TalkRunner.h"
#include "devices/euro/ee/EETalks.h"

#include <cstdint>
#include <string>

// The line of the EE registers and its fixed pauses.
struct EELine {
    // Lead byte, type, a two-byte payload length, the payload, the checksum.
    static constexpr std::int64_t LongestPacket = 1 + 1 + 2 + 65535 + 2;
    static constexpr devstack::TSerialLineSettings Settings{
        .OpenAttempts = 1, .Timeouts = {.OpenRetryMs = 0}, .LongestAnswer = LongestPacket};
    // 50 ms, break on for 15 ms, 30 ms after it.
    static constexpr devstack::TBreakTiming Break{50, 15, 30};
};

class TEECommunicator {
public:
    // Port "COM" + number, speed as the serial component's ordinal, answer wait in ms (used in full).
    TEECommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::uint32_t rsWait);
    TEECommunicator(const TEECommunicator&) = delete;
    TEECommunicator& operator=(const TEECommunicator&) = delete;

    devstack::TSerialLine& Line() { return line_; }
    std::uint32_t rsWait() const { return rsWait_; }

    // Opens the port, runs the command talks in order (also those inserted
    // while it runs), sets the talk's result and closes the port. The first
    // failure ends the run and travels on as TEEException; a port that
    // cannot be opened raises devstack::TSerialPortError before any result is set.
    void Execute(TEETalk& talk);

private:
    devstack::TSerialLine line_;
    std::uint32_t rsWait_;
    devstack::TTalkRunner<TEEException, TEETalk> runner_;
};

#pragma once
// Runs a ProFis talk on the printer's serial port: the port is opened at
// the start of every talk and closed at its end; CONNECT, the command talks
// in order (also those an after-exchange event inserts behind the running
// one), then DISCONNECT, also after a failed command. A command that gets
// no answer is named as silent ("pRT: no answer within 2000 ms").
#include "deviceedge/SerialLine.h"
#include "deviceedge/TalkRunner.h"
#include "devices/efox/profis/PfStack.h"

#include <cstdint>
#include <memory>

// The printer's line: 8 data bits, 1 stop bit, no flow control, two
// attempts to open the port 100 ms apart; 50 ms after writing, an answer
// ends after 100 ms without a new byte, 10 ms after reading. An answer line
// (mnemonic, direction, result code, a field or two) has no length of its
// own; 4096 bytes is far beyond the longest the printer sends.
inline constexpr devstack::TSerialLineSettings PfLineSettings{.LongestAnswer = 4096};

class TPfCommunicator {
public:
    // rsWait: milliseconds to wait for the first byte of an answer, used in full.
    TPfCommunicator(std::uint8_t portNumber, std::uint8_t baudOrdinal, std::int32_t rsWait);
    ~TPfCommunicator();

    // Raises TPfException for a failed exchange (the talk keeps the results
    // recorded until then) and the port's own error when it cannot be opened.
    void Execute(TPfTalk& talk);

    std::int32_t RsWait() const { return rsWait_; }
    devstack::TSerialLine& Line() { return *line_; }

private:
    std::unique_ptr<devstack::TSerialLine> line_;
    std::int32_t rsWait_;
    devstack::TTalkRunner<TPfException, TPfTalk> runner_;
};

#pragma once
// Runs a FiP talk on one serial port: opens the port, sends each command
// talk's request frame, takes the answer that ends with a quiet gap, lets
// the command check it, and closes the port again. Command talks that a
// check handler or an after-exchange handler inserts after the current one
// run in their turn. The first failure ends the run as a TFiPException; the
// talk keeps what was done, so its communication log shows it.
#include "deviceedge/SerialLine.h"
#include "deviceedge/TalkRunner.h"
#include "devices/fiskalpro/fip/FiPStack.h"

#include <cstdint>
#include <string>

class TFiPCommunicator {
public:
    // 8 data bits, no parity, one stop bit, no flow control; a second open
    // attempt 100 ms after the first; 50 ms after a request, an answer ends
    // after 100 ms without a new byte and is taken as it stands. The longest
    // answer frame: two length bytes, a body of at most 65535 bytes, the
    // check byte.
    static inline constexpr devstack::TSerialLineSettings LineSettings{.Timeouts = {.ReadSettleMs = 0},
                                                                       .LongestAnswer = 2 + 65535 + 1};

    // Port name as configured ("COM3"), speed as the serial component's
    // rate ordinal, the wait for the first answer byte in ms (used in full).
    // The port stays closed until Execute.
    TFiPCommunicator(const std::string& portName, std::uint8_t baudOrdinal, std::int32_t rsWait);
    virtual ~TFiPCommunicator();
    TFiPCommunicator(const TFiPCommunicator&) = delete;
    TFiPCommunicator& operator=(const TFiPCommunicator&) = delete;

    // Raises the port's own error when it cannot be opened (nothing is sent)
    // and TFiPException when a command talk fails.
    void Execute(TFiPTalk& talk);

    devstack::TSerialLine& Line() { return line_; }

    std::int32_t RsWait;

private:
    devstack::TSerialLine line_;
    devstack::TTalkRunner<TFiPException, TFiPTalk> runner_;
};

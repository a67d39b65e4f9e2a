#pragma once
// Runs one EkET talk on a serial port: opens the port, carries out CONNECT,
// the optional leading GETFISCALINFO, the listed command talks, the optional
// trailing GETFISCALINFO and DISCONNECT, and closes the port again. Every
// exchange writes one request line and reads one answer line.
#include "deviceedge/SerialLine.h"
#include "deviceedge/TalkRunner.h"
#include "devices/euroek/eket/EkETStack.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

// The serial port failed (cannot be opened, written or read).
using TEkETPortError = devstack::TSerialPortError;

// The EkET line: 8 data bits, one stop bit, no parity, no flow control, a
// second attempt to open the port after 100 ms; 50 ms after a request line,
// an answer ends after 100 ms of silence, 10 ms after reading it. An answer
// line (command word, direction, result code, a few fields) has no length of
// its own; 4096 bytes is far beyond the longest the register sends.
inline constexpr devstack::TSerialLineSettings EkETLineSettings{.LongestAnswer = 4096};

// The speeds the register offers, as ordinals of the serial component.
inline constexpr std::array<std::uint8_t, 2> EkETOfferedSpeeds{devstack::SerialSpeed::B9600,
                                                               devstack::SerialSpeed::B38400};
// Baud rate of a speed code of the configuration: 38400 for its code, every other code 9600.
std::int32_t EkETBaudRate(std::uint8_t speedCode);
// The speed code of a baud rate of the configuration file: 38400 or else 9600.
std::uint8_t EkETSpeedOfBaudRate(std::int32_t baud);

class TEkETCommunicator {
public:
    TEkETCommunicator(const std::string& portName, std::uint8_t speedCode, std::uint32_t rsWait);

    // Runs the talk; raises TEkETException when a command talk failed, or
    // TEkETPortError when the port cannot be opened (the talk is untouched).
    void Execute(TEkETTalk& talk);

    // The wait for the first byte of an answer, in ms, used in full.
    std::uint32_t RsWait;
    devstack::TSerialLine& Line() { return line_; }

private:
    devstack::TSerialLine line_;
    devstack::TTalkRunner<TEkETException, TEkETTalk> runner_;
};

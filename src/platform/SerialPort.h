#pragma once
// A serial port of our own, on the terminal interface: the device is opened
// without waiting and never as the controlling terminal, set to raw bytes
// with the line's speed, data bits, parity, stop bits and flow control, and
// kept to this program while it is open: the line is exclusive (TIOCEXCL),
// the device file is locked (flock), and the program's lock file stands in
// the system's lock folder under the name Qt's serial port gives the device
// (SerialPortLock.h). No library opens the device or the lock folder behind
// this code.
//
// Input is taken into a buffer of the port's own as it is asked for: the
// count of waiting bytes and the read see what the line delivered so far.
#include "platform/SerialPortLock.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform {

class TSerialPort {
public:
    enum DataBits { Data5 = 5, Data6 = 6, Data7 = 7, Data8 = 8 };
    enum Parity { NoParity, EvenParity, OddParity, SpaceParity, MarkParity };
    enum StopBits { OneStop = 1, TwoStop = 2, OneAndHalfStop = 3 };
    enum FlowControl { NoFlowControl, HardwareControl, SoftwareControl };

    struct TLine {
        std::int32_t Baud = 9600;
        DataBits Data = Data8;
        Parity ParityBit = NoParity;
        StopBits Stop = OneStop;
        FlowControl Flow = NoFlowControl;
    };

    // Why an open failed.
    enum class TOpenFailure {
        None,
        Held,    // another program has the line: its lock file, its flock or its exclusive open
        Failed,  // the device is missing, refused or cannot take the settings
    };

    TSerialPort() = default;
    ~TSerialPort();
    TSerialPort(const TSerialPort&) = delete;
    TSerialPort& operator=(const TSerialPort&) = delete;

    // Opens `device` (a path under /dev or wherever a port link leads) with
    // the line settings. Takes the program's lock file first and gives it up
    // again when the open fails. False with the failure and its reason.
    bool Open(const std::string& device, const TLine& line, TOpenFailure& failure, std::string& why);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // Everything the line delivered so far is taken into the buffer; the
    // count of bytes waiting there. -1 when the line failed (the device went
    // away, a read error): `why` says so and the port stays open until
    // closed.
    std::int64_t TakeInput(std::string& why);
    std::int64_t BytesAvailable() const { return static_cast<std::int64_t>(input_.size()); }
    // Up to `count` bytes from the buffer.
    std::string Read(std::int64_t count);
    // Drops what waits in the buffer and what the line holds unread.
    void ClearInput();

    // Writes all of `bytes`, waiting at most `stallMs` of the machine's time
    // whenever the line takes nothing. `onFirstByte` runs once the line took
    // the first byte. False with the reason; `stalled` tells a line that
    // took nothing in time from one that failed.
    bool Write(const std::string& bytes, int stallMs, const std::function<void()>& onFirstByte, bool& stalled,
               std::string& why);

    // Break on the line; false where the line has none (a pseudo-terminal).
    bool SetBreak(bool on);

    const TLine& Line() const { return line_; }

private:
    int fd_ = -1;
    TOwnPortLock lock_;
    TLine line_;
    std::string input_;
};

}  // namespace platform

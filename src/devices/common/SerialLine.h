#pragma once
// One serial line to a printer: the port settings the printers need, the
// write with its settle pause, and the read of one answer that ends with a
// quiet gap. Waits poll the input count on a monotonic clock; nothing here
// runs the event loop.
#include <QSerialPort>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

namespace devstack {

// A port that cannot be opened, written or read (the port component's own error).
class TSerialPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The pauses of one exchange on the line; every family keeps its values in one place.
struct TSerialTimeouts {
    int WriteSettleMs;  // after a request is written
    int QuietMs;        // an answer ends after this long without a new byte
    int ReadSettleMs;   // after an answer was read
    int OpenRetryMs;    // before the second attempt to open the port
};

// Baud rate of the serial component's rate ordinal (0 custom, 1 110 ... 7 9600 ... 15 256000).
std::int32_t BaudRateOfOrdinal(std::uint8_t ordinal);

class TSerialLine {
public:
    TSerialLine(std::uint8_t portNumber, std::uint8_t baudOrdinal, const TSerialTimeouts& timeouts);
    ~TSerialLine();
    TSerialLine(const TSerialLine&) = delete;
    TSerialLine& operator=(const TSerialLine&) = delete;

    bool IsOpen() const;
    // Opens the port; one more attempt after the retry pause. Raises TSerialPortError.
    void Open();
    void Close();
    // Forgets everything that came in before: a late answer of an earlier
    // command must never be taken for the start of the next one.
    void DiscardInput();
    // Writes all bytes and pauses; raises TSerialPortError.
    void WriteRequest(const std::string& text);
    // Waits for the first byte up to firstWaitMs, then for a quiet gap, and
    // reads what is there. Empty when nothing came.
    std::string ReadResponse(std::uint16_t firstWaitMs);
    // The two-phase wait; returns the input count seen.
    qint64 WaitForData(int firstWaitMs, int quietWaitMs);

    const std::string& PortName() const { return portName_; }
    std::int32_t BaudRate() const { return port_->baudRate(); }
    QSerialPort::FlowControl FlowControl() const { return port_->flowControl(); }

private:
    qint64 PollInputCount();
    void CheckLine(const char* during);

    std::unique_ptr<QSerialPort> port_;
    std::string portName_;
    TSerialTimeouts timeouts_;
};

void SleepMs(int ms);

}  // namespace devstack

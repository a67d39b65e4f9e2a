#pragma once
// Runs one EkET talk on a serial port: opens the port, carries out CONNECT,
// the optional leading GETFISCALINFO, the listed command talks, the optional
// trailing GETFISCALINFO and DISCONNECT, and closes the port again. Every
// exchange writes one request line and reads one answer line.
#include "devices/euroek/eket/EkETStack.h"

#include <QSerialPort>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

// The serial port failed (cannot be opened, written or read).
class TEkETPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The fixed pauses of an exchange.
struct TEkETTimeouts {
    static constexpr int OpenRetryMs = 100;   // before the second attempt to open the port
    static constexpr int WriteSettleMs = 50;  // after a request line was written
    static constexpr int QuietMs = 100;       // an answer ends after this long without a new byte
    static constexpr int ReadSettleMs = 10;   // after an answer was read
};

// Baud rate of a speed code of the configuration: 10 is 38400, every other code 9600.
std::int32_t EkETBaudRate(std::uint8_t speedCode);

// The serial line of one communicator: 8 data bits, one stop bit, no parity,
// no flow control. Waits poll the input count on a monotonic clock.
class TEkETSerialLine {
public:
    TEkETSerialLine(const std::string& portName, std::int32_t baudRate);
    ~TEkETSerialLine();

    bool IsOpen() const;
    // One more attempt after a pause; raises TEkETPortError.
    void Open();
    void Close();
    // Drops whatever arrived before (a late answer of an earlier command).
    void DiscardInput();
    void Write(const std::string& bytes);
    // Waits up to firstWaitMs for the first byte, then until the line is
    // quiet, and reads what came. False when nothing came.
    bool ReadAnswer(std::uint32_t firstWaitMs, std::string& answer);

    const std::string& PortName() const { return portName_; }
    std::int32_t BaudRate() const { return baudRate_; }

private:
    qint64 PollInputCount();
    void CheckLine(const char* during);

    std::unique_ptr<QSerialPort> port_;
    std::string portName_;
    std::int32_t baudRate_;
};

class TEkETCommunicator {
public:
    TEkETCommunicator(const std::string& portName, std::uint8_t speedCode, std::uint32_t rsWait);

    // Runs the talk; raises TEkETException when a command talk failed, or
    // TEkETPortError when the port cannot be opened (the talk is untouched).
    void Execute(TEkETTalk& talk);

    // The wait for the first byte of an answer, in ms, used in full.
    std::uint32_t RsWait;
    TEkETSerialLine& Line() { return line_; }

    static TEkETTalkResult GetTalkResult(const TEkETTalk& talk);

private:
    void ExecuteCommandTalk(TEkETCommandTalk& commandTalk);

    TEkETSerialLine line_;
};

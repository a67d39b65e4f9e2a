#pragma once
// Runs an EE talk on a serial port: 8 data bits, 1 stop bit, no parity, no
// flow control. The port is opened for the talk and closed after it; models
// 0 to 5 get a BREAK before each command; every packet is written, the
// answer waited for and handed to its packet talk.
#include "devices/euro/ee/EETalks.h"

#include <QSerialPort>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// The fixed pauses of the EE line.
struct TEETimeouts {
    int WriteSettleMs = 50;  // after every write
    int BreakLeadMs = 50;    // before the break is set
    int BreakHoldMs = 15;    // break held
    int BreakTrailMs = 30;   // after the break is cleared
    int QuietMs = 100;       // an answer ends after this long without a new byte
    int ReadSettleMs = 10;   // after an answer was read
};

// The serial line of the EE communicator. A port that cannot be opened,
// written or read raises TEESerialError (not a TEEException).
class TEESerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TEESerialLine {
public:
    TEESerialLine(std::uint8_t portNumber, std::int32_t baudRate, const TEETimeouts& timeouts);
    ~TEESerialLine();
    TEESerialLine(const TEESerialLine&) = delete;
    TEESerialLine& operator=(const TEESerialLine&) = delete;

    const std::string& PortName() const { return portName_; }
    std::int32_t BaudRate() const;
    bool IsOpen() const;
    // One attempt; raises TEESerialError.
    void Open();
    void Close();
    // Drops whatever came in before: a late answer is never taken for the next one.
    void DiscardInput();
    void Write(const std::string& bytes);
    // Break on, held, off, with the pauses around it.
    void SendBreak();
    // Waits up to firstWaitMs (in full) for the first byte, then until the
    // line stays quiet, and reads what is there (possibly nothing).
    std::string ReadAnswer(std::uint32_t firstWaitMs);
    // Called after each break (pseudo-terminals carry none; tests count them).
    void SetOnBreak(std::function<void()> handler) { onBreak_ = std::move(handler); }

private:
    qint64 PollInputCount();
    void CheckLine(const char* during);

    std::unique_ptr<QSerialPort> port_;
    std::string portName_;
    TEETimeouts timeouts_;
    std::function<void()> onBreak_;
};

class TEECommunicator {
public:
    // Port "COM" + number, baud rate in bits per second, answer wait in ms.
    TEECommunicator(std::uint8_t portNumber, std::int32_t baudRate, std::uint32_t rsWait,
                    const TEETimeouts& timeouts = {});

    TEESerialLine& Line() { return line_; }
    std::uint32_t rsWait() const { return rsWait_; }

    // Opens the port, runs the command talks in order (also those inserted
    // while it runs), sets the talk's result and closes the port. The first
    // failure ends the run and travels on (TEEException; a port that cannot
    // be opened raises TEESerialError before any result is set).
    void Execute(TEETalk& talk);

private:
    void ExecuteCommandTalk(TEECommandTalk& commandTalk);
    void ExecutePacketTalk(TEEPacketTalk& packetTalk);

    TEESerialLine line_;
    std::uint32_t rsWait_;
};

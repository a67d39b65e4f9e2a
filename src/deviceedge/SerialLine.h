#pragma once
// One serial line to a device: the port settings its family needs, opening
// with the family's retry policy, the write with its settle pause, the read
// of one answer that ends with a quiet gap (within an overall deadline and a
// byte limit, so a device that never falls silent cannot hold the program),
// and the break signal. Waits poll the input count against the program's
// monotonic clock (platform::Clock); nothing here runs the event loop.
#include "platform/SerialPort.h"
#include "platform/SerialPortName.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

namespace devstack {

// A port that cannot be opened, written or read (the port component's own error).
class TSerialPortError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A port that another program holds open (or locked): the port itself would
// take us, so it is no missing or forbidden port.
class TSerialPortBusy : public TSerialPortError {
public:
    using TSerialPortError::TSerialPortError;
};

// Who may hold a busy port, as the program can tell ("běžící Lumo (pid 4711)
// v této základní složce"); empty when it knows none. The program sets it
// once at its start; without it a busy port names no holder.
using TPortHolderProbe = std::function<std::string()>;
void SetPortHolderProbe(TPortHolderProbe probe);

// An answer that does not end: more bytes than the protocol's longest answer,
// or no quiet gap before the read's deadline. The exchange fails; whatever
// came is dropped.
class TSerialAnswerOverrun : public TSerialPortError {
public:
    using TSerialPortError::TSerialPortError;
};

// The pauses of one exchange on the line. These are the usual ones; a family's
// line settings name only the pause its device needs otherwise.
struct TSerialTimeouts {
    int WriteSettleMs = 50;  // after a request is written
    int QuietMs = 100;       // an answer ends after this long without a new byte
    int ReadSettleMs = 10;   // after an answer was read
    int OpenRetryMs = 100;   // before the next attempt to open the port
};

// The port of our own (platform/SerialPort.h) and the names of its settings.
using TSerialPort = platform::TSerialPort;

// Everything a family fixes about its line besides the port and the speed.
struct TSerialLineSettings {
    TSerialPort::DataBits DataBits = TSerialPort::Data8;
    TSerialPort::Parity Parity = TSerialPort::NoParity;
    TSerialPort::StopBits StopBits = TSerialPort::OneStop;
    TSerialPort::FlowControl FlowControl = TSerialPort::NoFlowControl;
    int OpenAttempts = 2;  // 1: no retry
    TSerialTimeouts Timeouts{};
    // The longest answer the device's protocol allows, in bytes. A read gives
    // up on an answer that grows beyond it, or that has not ended once the
    // wait for its first byte, the time this many bytes take at the line's
    // speed and the quiet gap have passed.
    std::int64_t LongestAnswer = 4096;
};

// Milliseconds that `bytes` characters take on a line of this speed and
// character frame (start bit, data bits, parity, stop bits); rounded up.
std::int64_t LineTimeMs(std::int64_t bytes, std::int32_t baudRate, const TSerialLineSettings& settings);

// The break signal before a command: pause, break on, pause, break off, pause.
struct TBreakTiming {
    int BeforeMs = 0;
    int OnMs = 0;
    int AfterMs = 0;
};

// The one table of the serial component's rate ordinals, their names and
// the port names (platform/SerialPortName.h).
using platform::BaudRateOfOrdinal;
using platform::OrdinalOfBaudRate;
using platform::PortNameOfNumber;
namespace SerialSpeed = platform::SerialSpeed;
// The speeds a family offers, the first its fallback; a dialog lists these.
using TOfferedSpeeds = std::span<const std::uint8_t>;
// A setting that offers only some speeds: the baud rate of `ordinal` when
// it is one of `offered`, else that of the first offered (and the other way round).
std::int32_t OfferedBaudRate(std::uint8_t ordinal, TOfferedSpeeds offered);
std::uint8_t OfferedOrdinal(std::int32_t baud, TOfferedSpeeds offered);
// The ordinal a line of this setting runs at: `ordinal` when it is offered,
// else the first offered.
std::uint8_t LineOrdinal(std::uint8_t ordinal, TOfferedSpeeds offered);
// The ordinal a speed read from the configuration keeps: that of its rate
// whenever the table has the rate, also one the family does not offer, so
// that writing the setting back stores the rate read (the line still runs at
// LineOrdinal); the first offered for a rate the table lacks.
std::uint8_t StoredOrdinal(std::int32_t baud, TOfferedSpeeds offered);
// The rate a setting writes back: that of `ordinal` when the table has it,
// else the rate its line runs at.
std::int32_t StoredBaudRate(std::uint8_t ordinal, TOfferedSpeeds offered);

class TSerialLine {
public:
    // Sees the break state change (on true, off false) whether or not the port
    // carries it: a pseudo-terminal in a test has no break at all.
    using TBreakObserver = std::function<void(bool on)>;

    TSerialLine(const std::string& portName, std::int32_t baudRate, const TSerialLineSettings& settings);
    TSerialLine(std::uint8_t portNumber, std::uint8_t baudOrdinal, const TSerialLineSettings& settings);
    ~TSerialLine();
    TSerialLine(const TSerialLine&) = delete;
    TSerialLine& operator=(const TSerialLine&) = delete;

    bool IsOpen() const;
    // Opens the port, with as many attempts as the settings allow, the retry
    // pause between them. Raises TSerialPortError after the last one
    // (TSerialPortBusy when another program holds it: opened, or locked by
    // a lock file of a living process in any of the usual formats,
    // platform/SerialPortLock.h, which stays as it is; or with anything but
    // a file, or a file longer than any lock, under one of its lock names,
    // which is named in the text and left untouched, and which nothing here
    // waits on).
    void Open();
    // Closes the port when it is open, then opens it: the start of a talk
    // for the families that hold the port only while a talk runs.
    void Reopen();
    void Close();
    // Forgets everything that came in before: a late answer of an earlier
    // command must never be taken for the start of the next one.
    void DiscardInput();
    // Writes all bytes and pauses; raises TSerialPortError.
    void WriteRequest(const std::string& text);
    // Waits for the first byte up to firstWaitMs (used in full, never cut to
    // 16 bits), then for a quiet gap, and reads what is there. Empty when
    // nothing came: the answer is missing. Raises TSerialAnswerOverrun for an
    // answer longer than the settings' LongestAnswer or one still coming at
    // AnswerDeadlineMs(firstWaitMs).
    std::string ReadResponse(std::uint32_t firstWaitMs);
    // The two-phase wait; returns the input count seen (0: nothing came).
    // Raises TSerialAnswerOverrun as ReadResponse does.
    std::int64_t WaitForData(std::int64_t firstWaitMs, std::int64_t quietWaitMs);
    // The longest a read of one answer may take: the first-byte wait, the
    // longest answer at the line's speed and the quiet gap.
    std::int64_t AnswerDeadlineMs(std::int64_t firstWaitMs) const;
    // Pause, break on, pause, break off, pause.
    void SendBreak(const TBreakTiming& timing);
    void SetBreakObserver(TBreakObserver observer) { breakObserver_ = std::move(observer); }

    const std::string& PortName() const { return portName_; }
    std::int32_t BaudRate() const { return baudRate_; }
    TSerialPort::FlowControl FlowControl() const { return settings_.FlowControl; }
    const TSerialLineSettings& Settings() const { return settings_; }

private:
    std::int64_t PollInputCount();
    [[noreturn]] void FailOverrun(const std::string& why);
    [[noreturn]] void FailLine(const char* during, const std::string& why);
    void SetBreak(bool on);

    std::unique_ptr<TSerialPort> port_;
    std::string portName_;
    std::int32_t baudRate_;
    TSerialLineSettings settings_;
    TBreakObserver breakObserver_;
};

// Milliseconds of the program's monotonic clock, and a pause on it.
std::int64_t MonotonicMs();
void SleepMs(std::int64_t ms);

}  // namespace devstack

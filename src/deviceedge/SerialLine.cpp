#include "deviceedge/SerialLine.h"

#include "deviceedge/Outgoing.h"
#include "platform/SerialPortLock.h"
#include "platform/SerialPortName.h"

#include "platform/Clock.h"

#include <algorithm>


namespace devstack {

namespace {

// The input is looked at this often while an answer is awaited.
constexpr int PollStepMs = 1;

bool IsOffered(std::uint8_t ordinal, TOfferedSpeeds offered)
{
    for (auto o : offered)
        if (o == ordinal)
            return true;
    return false;
}

std::uint8_t Fallback(TOfferedSpeeds offered) { return offered.empty() ? SerialSpeed::B9600 : offered.front(); }

TPortHolderProbe& HolderProbe()
{
    static TPortHolderProbe probe;
    return probe;
}

// The device a port name opens, with its folder.
std::string DeviceOfPort(const std::string& portName)
{
    std::string device = platform::ResolveSerialPortName(portName);
    if (!device.empty() && device.front() != '/')
        device = "/dev/" + device;
    return device;
}

enum class THeld {
    No,
    ByLockFile,  // another program's lock file in one of the formats of a pid alone
    ByEntry,     // something other than a lock file under a lock name: nobody can judge it
    ByOpener,    // the port is taken: a lock in Qt's format under its name, or the line in use
};

}  // namespace

std::int64_t MonotonicMs()
{
    return platform::Clock::current().monotonicMs();
}

void SleepMs(std::int64_t ms)
{
    if (ms > 0)
        platform::Clock::current().sleepMs(ms);
}

std::int32_t OfferedBaudRate(std::uint8_t ordinal, TOfferedSpeeds offered)
{
    return BaudRateOfOrdinal(IsOffered(ordinal, offered) ? ordinal : Fallback(offered));
}

std::uint8_t OfferedOrdinal(std::int32_t baud, TOfferedSpeeds offered)
{
    std::uint8_t ordinal = 0;
    return OrdinalOfBaudRate(baud, ordinal) && IsOffered(ordinal, offered) ? ordinal : Fallback(offered);
}

std::uint8_t LineOrdinal(std::uint8_t ordinal, TOfferedSpeeds offered)
{
    return IsOffered(ordinal, offered) ? ordinal : Fallback(offered);
}

std::uint8_t StoredOrdinal(std::int32_t baud, TOfferedSpeeds offered)
{
    std::uint8_t ordinal = 0;
    return OrdinalOfBaudRate(baud, ordinal) && ordinal != 0 ? ordinal : Fallback(offered);
}

std::int32_t StoredBaudRate(std::uint8_t ordinal, TOfferedSpeeds offered)
{
    std::uint8_t back = 0;
    const std::int32_t baud = BaudRateOfOrdinal(ordinal);
    return OrdinalOfBaudRate(baud, back) && back == ordinal ? baud : OfferedBaudRate(ordinal, offered);
}

std::int64_t LineTimeMs(std::int64_t bytes, std::int32_t baudRate, const TSerialLineSettings& settings)
{
    if (bytes <= 0)
        return 0;
    // A speed the port does not report counts as the slowest usual one.
    const std::int64_t baud = baudRate > 0 ? baudRate : 110;
    const std::int64_t dataBits = settings.DataBits >= TSerialPort::Data5 && settings.DataBits <= TSerialPort::Data8
                                      ? static_cast<std::int64_t>(settings.DataBits)
                                      : 8;
    const std::int64_t parityBits = settings.Parity == TSerialPort::NoParity ? 0 : 1;
    // One and a half stop bits count as two.
    const std::int64_t stopBits = settings.StopBits == TSerialPort::OneStop ? 1 : 2;
    const std::int64_t bits = bytes * (1 + dataBits + parityBits + stopBits);
    return (bits * 1000 + baud - 1) / baud;
}

TSerialLine::TSerialLine(const std::string& portName, std::int32_t baudRate, const TSerialLineSettings& settings)
    : port_(std::make_unique<TSerialPort>()), portName_(portName), baudRate_(baudRate), settings_(settings)
{
}

TSerialLine::TSerialLine(std::uint8_t portNumber, std::uint8_t baudOrdinal, const TSerialLineSettings& settings)
    : TSerialLine(PortNameOfNumber(portNumber), BaudRateOfOrdinal(baudOrdinal), settings)
{
}

TSerialLine::~TSerialLine() = default;

bool TSerialLine::IsOpen() const
{
    return port_->IsOpen();
}

void SetPortHolderProbe(TPortHolderProbe probe)
{
    HolderProbe() = std::move(probe);
}

void TSerialLine::Open()
{
    const int attempts = settings_.OpenAttempts > 0 ? settings_.OpenAttempts : 1;
    std::string why;
    THeld held = THeld::No;
    std::string entry;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt > 1)
            SleepMs(settings_.Timeouts.OpenRetryMs);
        const std::string device = DeviceOfPort(portName_);
        const platform::TPortLock lock = platform::ForeignPortLock(device);
        if (lock.format == platform::TPortLockFormat::NotAFile) {
            held = THeld::ByEntry;
            entry = "zámek " + lock.path + " není soubor, ale " + platform::EntryKindWords(lock.entry);
            continue;
        }
        if (lock.format == platform::TPortLockFormat::TooLong) {
            held = THeld::ByEntry;
            entry = "zámek " + lock.path + " je soubor delší než zámek (" + std::to_string(lock.size) + " bajtů)";
            continue;
        }
        if (!lock.path.empty()) {
            held = THeld::ByLockFile;
            continue;
        }
        const TSerialPort::TLine line{baudRate_, settings_.DataBits, settings_.Parity, settings_.StopBits,
                                      settings_.FlowControl};
        TSerialPort::TOpenFailure failure = TSerialPort::TOpenFailure::None;
        if (port_->Open(device, line, failure, why))
            return;
        held = failure == TSerialPort::TOpenFailure::Held ? THeld::ByOpener : THeld::No;
    }
    if (held != THeld::No) {
        // The probe knows the Lumo on this base folder, which locks in Qt's
        // format: another program's lock file is none of its.
        const std::string holder = held == THeld::ByEntry                        ? entry
                                   : held == THeld::ByOpener && HolderProbe() ? HolderProbe()()
                                                                              : std::string();
        const std::string text = "Port " + portName_ + " nelze otevřít: drží ho jiný program" +
                                 (holder.empty() ? std::string() : " (" + holder + ")");
        NoteNotSent(text);
        throw TSerialPortBusy(text);
    }
    NoteNotSent("Port " + portName_ + " nelze otevřít: " + why);
    throw TSerialPortError(NotSentReason());
}

void TSerialLine::Reopen()
{
    Close();
    Open();
}

void TSerialLine::Close()
{
    port_->Close();
}

void TSerialLine::FailLine(const char* during, const std::string& why)
{
    // A port whose far end went away stays open: close it so the next
    // communicator starts from a clean open.
    Close();
    throw TSerialPortError("Port " + portName_ + " selhal při " + during + ": " + why);
}

void TSerialLine::DiscardInput()
{
    PollInputCount();
    port_->ClearInput();
}

void TSerialLine::WriteRequest(const std::string& text)
{
    bool stalled = false;
    std::string why;
    // From the first byte the port took, the device may have the command.
    if (!port_->Write(text, 1000, NoteOutgoing, stalled, why)) {
        if (stalled)
            throw TSerialPortError("Port " + portName_ + " nepřevzal požadavek");
        FailLine("zápisu", why);
    }
    SleepMs(settings_.Timeouts.WriteSettleMs);
}

std::int64_t TSerialLine::PollInputCount()
{
    std::string why;
    const std::int64_t count = port_->TakeInput(why);
    if (count < 0)
        FailLine("čtení", why);
    return count;
}

std::int64_t TSerialLine::AnswerDeadlineMs(std::int64_t firstWaitMs) const
{
    return std::max<std::int64_t>(firstWaitMs, 0) + LineTimeMs(settings_.LongestAnswer, BaudRate(), settings_) +
           std::max(settings_.Timeouts.QuietMs, 0);
}

void TSerialLine::FailOverrun(const std::string& why)
{
    // The rest of a runaway answer must not become the start of the next one.
    port_->ClearInput();
    throw TSerialAnswerOverrun("Port " + portName_ + ": " + why);
}

std::int64_t TSerialLine::WaitForData(std::int64_t firstWaitMs, std::int64_t quietWaitMs)
{
    const std::int64_t start = MonotonicMs();
    const std::int64_t limitMs = AnswerDeadlineMs(firstWaitMs);
    const std::int64_t longest = std::max<std::int64_t>(settings_.LongestAnswer, 1);
    std::int64_t seen = 0;
    const auto look = [&](std::int64_t& noted) {
        const std::int64_t count = PollInputCount();
        if (count != seen) {
            seen = count;
            noted = MonotonicMs();
        }
        if (seen > longest)
            FailOverrun("zařízení poslalo víc než " + std::to_string(longest) +
                        " bajtů, víc než nejdelší odpověď jeho protokolu");
    };
    auto noted = MonotonicMs();
    for (;;) {
        look(noted);
        if (seen > 0 || MonotonicMs() - noted > firstWaitMs)
            break;
        SleepMs(PollStepMs);
    }
    noted = MonotonicMs();
    for (;;) {
        look(noted);
        if (MonotonicMs() - noted > quietWaitMs)
            break;
        if (MonotonicMs() - start >= limitMs)
            FailOverrun("zařízení nepřestalo vysílat do " + std::to_string(limitMs) + " ms (přišlo " +
                        std::to_string(seen) + " bajtů)");
        SleepMs(PollStepMs);
    }
    return seen;
}

std::string TSerialLine::ReadResponse(std::uint32_t firstWaitMs)
{
    WaitForData(firstWaitMs, settings_.Timeouts.QuietMs);
    std::string bytes = port_->Read(port_->BytesAvailable());
    SleepMs(settings_.Timeouts.ReadSettleMs);
    return bytes;
}

void TSerialLine::SetBreak(bool on)
{
    // A line without break (a pseudo-terminal) refuses it; that is no failure of the exchange.
    port_->SetBreak(on);
    if (breakObserver_)
        breakObserver_(on);
}

void TSerialLine::SendBreak(const TBreakTiming& timing)
{
    SleepMs(timing.BeforeMs);
    SetBreak(true);
    SleepMs(timing.OnMs);
    SetBreak(false);
    SleepMs(timing.AfterMs);
}

}  // namespace devstack

#include "deviceedge/SerialLine.h"

#include "deviceedge/Outgoing.h"
#include "platform/SerialPortLock.h"
#include "platform/SerialPortName.h"

#include "platform/Clock.h"

#include <algorithm>

#include <unistd.h>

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

// The component says "permission" both for a port we may not use and for one
// that another program holds (its lock, or the line opened exclusively). A
// device node we may read and write is the second.
bool HeldByAnother(const QSerialPort& port, const std::string& portName)
{
    if (port.error() != QSerialPort::PermissionError)
        return false;
    return ::access(DeviceOfPort(portName).c_str(), R_OK | W_OK) == 0;
}

enum class THeld {
    No,
    ByLockFile,  // another program's lock file in a format Qt would take for stale
    ByEntry,     // something other than a file under a lock name: nobody can judge it
    ByOpener,    // Qt refused the port: its own lock, or the line opened exclusively
};

// What lies under a lock name in the port's stead, in the words of the answer.
const char* EntryWords(platform::TLockEntry entry)
{
    switch (entry) {
    case platform::TLockEntry::Fifo:
        return "pojmenovaná roura";
    case platform::TLockEntry::CharacterDevice:
        return "znakové zařízení";
    case platform::TLockEntry::BlockDevice:
        return "blokové zařízení";
    case platform::TLockEntry::Socket:
        return "socket";
    case platform::TLockEntry::Folder:
        return "složka";
    case platform::TLockEntry::Link:
        return "symbolický odkaz";
    default:
        return "neznámá položka";
    }
}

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
    const std::int64_t dataBits = settings.DataBits >= QSerialPort::Data5 && settings.DataBits <= QSerialPort::Data8
                                      ? static_cast<std::int64_t>(settings.DataBits)
                                      : 8;
    const std::int64_t parityBits = settings.Parity == QSerialPort::NoParity ? 0 : 1;
    // One and a half stop bits count as two.
    const std::int64_t stopBits = settings.StopBits == QSerialPort::OneStop ? 1 : 2;
    const std::int64_t bits = bytes * (1 + dataBits + parityBits + stopBits);
    return (bits * 1000 + baud - 1) / baud;
}

TSerialLine::TSerialLine(const std::string& portName, std::int32_t baudRate, const TSerialLineSettings& settings)
    : port_(std::make_unique<QSerialPort>()), portName_(portName), settings_(settings)
{
    port_->setDataBits(settings.DataBits);
    port_->setStopBits(settings.StopBits);
    port_->setParity(settings.Parity);
    port_->setFlowControl(settings.FlowControl);
    port_->setPortName(QString::fromStdString(platform::ResolveSerialPortName(portName_)));
    port_->setBaudRate(baudRate);
}

TSerialLine::TSerialLine(std::uint8_t portNumber, std::uint8_t baudOrdinal, const TSerialLineSettings& settings)
    : TSerialLine(PortNameOfNumber(portNumber), BaudRateOfOrdinal(baudOrdinal), settings)
{
}

TSerialLine::~TSerialLine() = default;

bool TSerialLine::IsOpen() const
{
    return port_->isOpen();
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
        // Qt would delete such a lock and open the port under its holder:
        // two programs would talk to one device. Under a lock name that is
        // no file Qt itself would wait for good in reading it.
        const platform::TPortLock lock = platform::ForeignPortLock(DeviceOfPort(portName_));
        if (lock.format == platform::TPortLockFormat::NotAFile) {
            held = THeld::ByEntry;
            entry = "zámek " + lock.path + " není soubor, ale " + EntryWords(lock.entry);
            continue;
        }
        if (!lock.path.empty()) {
            held = THeld::ByLockFile;
            continue;
        }
        if (port_->open(QIODevice::ReadWrite))
            return;
        why = port_->errorString().toStdString();
        held = HeldByAnother(*port_, portName_) ? THeld::ByOpener : THeld::No;
        port_->clearError();
    }
    if (held != THeld::No) {
        // The probe knows the Lumo on this base folder, which locks the way
        // Qt does: another program's lock file is none of its.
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
    if (port_->isOpen())
        port_->close();
}

void TSerialLine::CheckLine(const char* during)
{
    const auto error = port_->error();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
        port_->clearError();
        return;
    }
    const std::string why = port_->errorString().toStdString();
    port_->clearError();
    // A port whose far end went away stays open in the component: close it
    // so the next communicator starts from a clean open.
    Close();
    throw TSerialPortError("Port " + portName_ + " selhal při " + during + ": " + why);
}

void TSerialLine::DiscardInput()
{
    port_->waitForReadyRead(0);
    CheckLine("čtení");
    port_->readAll();
    port_->clear(QSerialPort::Input);
}

void TSerialLine::WriteRequest(const std::string& text)
{
    qint64 written = 0;
    const auto total = static_cast<qint64>(text.size());
    while (written < total) {
        const qint64 n = port_->write(text.data() + written, total - written);
        if (n < 0)
            CheckLine("zápisu");
        if (n <= 0)
            throw TSerialPortError("Port " + portName_ + " odmítl požadavek");
        // From the first byte the port took, the device may have the command.
        if (written == 0)
            NoteOutgoing();
        written += n;
    }
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(1000)) {
            CheckLine("zápisu");
            throw TSerialPortError("Port " + portName_ + " nepřevzal požadavek");
        }
    }
    SleepMs(settings_.Timeouts.WriteSettleMs);
}

qint64 TSerialLine::PollInputCount()
{
    port_->waitForReadyRead(0);
    CheckLine("čtení");
    return port_->bytesAvailable();
}

std::int64_t TSerialLine::AnswerDeadlineMs(std::int64_t firstWaitMs) const
{
    return std::max<std::int64_t>(firstWaitMs, 0) + LineTimeMs(settings_.LongestAnswer, BaudRate(), settings_) +
           std::max(settings_.Timeouts.QuietMs, 0);
}

void TSerialLine::FailOverrun(const std::string& why)
{
    // The rest of a runaway answer must not become the start of the next one.
    port_->readAll();
    port_->clear(QSerialPort::Input);
    throw TSerialAnswerOverrun("Port " + portName_ + ": " + why);
}

qint64 TSerialLine::WaitForData(std::int64_t firstWaitMs, std::int64_t quietWaitMs)
{
    const std::int64_t start = MonotonicMs();
    const std::int64_t limitMs = AnswerDeadlineMs(firstWaitMs);
    const qint64 longest = std::max<std::int64_t>(settings_.LongestAnswer, 1);
    qint64 seen = 0;
    const auto look = [&](std::int64_t& noted) {
        const qint64 count = PollInputCount();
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
    const qint64 count = port_->bytesAvailable();
    const QByteArray bytes = port_->read(count);
    SleepMs(settings_.Timeouts.ReadSettleMs);
    return bytes.toStdString();
}

void TSerialLine::SetBreak(bool on)
{
    // A line without break (a pseudo-terminal) refuses it; that is no failure of the exchange.
    if (port_->isOpen() && !port_->setBreakEnabled(on))
        port_->clearError();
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

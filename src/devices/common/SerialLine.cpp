/*
 * Drives one serial port with blocking calls for a request and answer exchange. A caller opens the
 * line, discards old input, writes a request and reads the response, which ends when the line
 * falls quiet. The waits on the port are followed by CheckLine, which turns a port error into
 * TSerialPortError and closes the port, so the line must be opened again after such a failure.
 */
#include "devices/common/SerialLine.h"

#include "platform/SerialPortName.h"

#include <chrono>
#include <thread>

namespace devstack {

namespace {

// Indexed by the rate ordinal. Entry 0 has no rate of its own and gets 9600, the same as an
// ordinal past the end.
constexpr std::int32_t BaudRates[] = {9600,  110,   300,   600,   1200,   2400,   4800,   9600,
                                      14400, 19200, 38400, 56000, 57600, 115200, 128000, 256000};

using Clock = std::chrono::steady_clock;

long long ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

}  // namespace

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::int32_t BaudRateOfOrdinal(std::uint8_t ordinal)
{
    return ordinal < std::size(BaudRates) ? BaudRates[ordinal] : 9600;
}

TSerialLine::TSerialLine(std::uint8_t portNumber, std::uint8_t baudOrdinal, const TSerialTimeouts& timeouts)
    : port_(std::make_unique<QSerialPort>()), portName_("COM" + std::to_string(portNumber)), timeouts_(timeouts)
{
    port_->setDataBits(QSerialPort::Data8);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setParity(QSerialPort::NoParity);
    port_->setFlowControl(QSerialPort::HardwareControl);
    port_->setPortName(QString::fromStdString(platform::ResolveSerialPortName(portName_)));
    port_->setBaudRate(BaudRateOfOrdinal(baudOrdinal));
}

TSerialLine::~TSerialLine() = default;

bool TSerialLine::IsOpen() const
{
    return port_->isOpen();
}

void TSerialLine::Open()
{
    if (port_->open(QIODevice::ReadWrite))
        return;
    // The first failure is cleared so that the text read below belongs to the second attempt.
    port_->clearError();
    SleepMs(timeouts_.OpenRetryMs);
    if (port_->open(QIODevice::ReadWrite))
        return;
    const std::string why = port_->errorString().toStdString();
    port_->clearError();
    throw TSerialPortError("Port " + portName_ + " cannot be opened: " + why);
}

void TSerialLine::Close()
{
    if (port_->isOpen())
        port_->close();
}

// A timeout counts as no error, because the short polls of an idle line end in one all the time.
// It is cleared like the rest, so the next check sees only what happened after this one.
void TSerialLine::CheckLine(const char* during)
{
    const auto error = port_->error();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
        port_->clearError();
        return;
    }
    // The text must be taken before clearError and Close, which reset it.
    const std::string why = port_->errorString().toStdString();
    port_->clearError();
    // A port whose far end went away stays open in the component: close it
    // so the next communicator starts from a clean open.
    Close();
    throw TSerialPortError("Port " + portName_ + " failed while " + during + ": " + why);
}

void TSerialLine::DiscardInput()
{
    // A zero wait lets the port take over bytes already received by the system, as no event loop
    // does it; only then can readAll drop them.
    port_->waitForReadyRead(0);
    CheckLine("reading");
    port_->readAll();
    port_->clear(QSerialPort::Input);
}

void TSerialLine::WriteRequest(const std::string& text)
{
    qint64 written = 0;
    const auto total = static_cast<qint64>(text.size());
    // The port may accept only part of the text, so each pass goes on from the first byte not yet
    // taken.
    while (written < total) {
        const qint64 n = port_->write(text.data() + written, total - written);
        // CheckLine throws with the port's own reason if it has one; otherwise the next test ends
        // the loop, also for a write that took 0 bytes.
        if (n < 0)
            CheckLine("writing");
        if (n <= 0)
            throw TSerialPortError("Port " + portName_ + " refused the request");
        written += n;
    }
    // The 1000 ms apply to each wait for progress, not to the whole request, so a long text at a
    // low rate may take longer in total.
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(1000)) {
            CheckLine("writing");
            throw TSerialPortError("Port " + portName_ + " did not take the request");
        }
    }
    SleepMs(timeouts_.WriteSettleMs);
}

qint64 TSerialLine::PollInputCount()
{
    port_->waitForReadyRead(1);
    CheckLine("reading");
    return port_->bytesAvailable();
}

// The first phase ends at the first byte or after firstWaitMs. The second restarts the clock and
// ends once the count has stood still for more than quietWaitMs. With 500 and 50, a silent line
// returns 0 after about 550 ms, and a byte arriving at 520 ms is still taken and extends the wait.
qint64 TSerialLine::WaitForData(int firstWaitMs, int quietWaitMs)
{
    qint64 seen = 0;
    auto noted = Clock::now();
    for (;;) {
        const qint64 count = PollInputCount();
        if (count != seen) {
            seen = count;
            noted = Clock::now();
        }
        if (seen > 0 || ElapsedMs(noted) > firstWaitMs)
            break;
    }
    noted = Clock::now();
    for (;;) {
        const qint64 count = PollInputCount();
        if (count != seen) {
            seen = count;
            noted = Clock::now();
        }
        if (ElapsedMs(noted) > quietWaitMs)
            break;
    }
    return seen;
}

std::string TSerialLine::ReadResponse(std::uint16_t firstWaitMs)
{
    WaitForData(firstWaitMs, timeouts_.QuietMs);
    const qint64 count = port_->bytesAvailable();
    const QByteArray bytes = port_->read(count);
    SleepMs(timeouts_.ReadSettleMs);
    return bytes.toStdString();
}

}  // namespace devstack

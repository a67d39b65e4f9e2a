#include "devices/euro/ee/EECommunicator.h"

#include "platform/SerialPortName.h"

#include <chrono>
#include <thread>

namespace {

using SteadyClock = std::chrono::steady_clock;

long long ElapsedMs(SteadyClock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - since).count();
}

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

TTalkResult ResultOf(const std::vector<TTalkResult>& results)
{
    bool anyOk = false;
    for (auto r : results) {
        if (r == TTalkResult::error)
            return TTalkResult::error;
        anyOk = anyOk || r == TTalkResult::ok;
    }
    return anyOk ? TTalkResult::ok : TTalkResult::notSent;
}

}  // namespace

// --- serial line ---

TEESerialLine::TEESerialLine(std::uint8_t portNumber, std::int32_t baudRate, const TEETimeouts& timeouts)
    : port_(std::make_unique<QSerialPort>()), portName_("COM" + std::to_string(portNumber)), timeouts_(timeouts)
{
    port_->setPortName(QString::fromStdString(platform::ResolveSerialPortName(portName_)));
    port_->setBaudRate(baudRate);
    port_->setDataBits(QSerialPort::Data8);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setParity(QSerialPort::NoParity);
    port_->setFlowControl(QSerialPort::NoFlowControl);
}

TEESerialLine::~TEESerialLine() = default;

std::int32_t TEESerialLine::BaudRate() const
{
    return port_->baudRate();
}

bool TEESerialLine::IsOpen() const
{
    return port_->isOpen();
}

void TEESerialLine::Open()
{
    if (port_->open(QIODevice::ReadWrite))
        return;
    const std::string why = port_->errorString().toStdString();
    port_->clearError();
    throw TEESerialError("Port " + portName_ + " cannot be opened: " + why);
}

void TEESerialLine::Close()
{
    if (port_->isOpen())
        port_->close();
}

void TEESerialLine::CheckLine(const char* during)
{
    const auto error = port_->error();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
        port_->clearError();
        return;
    }
    const std::string why = port_->errorString().toStdString();
    port_->clearError();
    Close();
    throw TEESerialError("Port " + portName_ + " failed while " + during + ": " + why);
}

void TEESerialLine::DiscardInput()
{
    port_->waitForReadyRead(0);
    CheckLine("reading");
    port_->readAll();
    port_->clear(QSerialPort::Input);
}

void TEESerialLine::Write(const std::string& bytes)
{
    qint64 written = 0;
    const auto total = static_cast<qint64>(bytes.size());
    while (written < total) {
        const qint64 n = port_->write(bytes.data() + written, total - written);
        if (n < 0)
            CheckLine("writing");
        if (n <= 0)
            throw TEESerialError("Port " + portName_ + " refused the packet");
        written += n;
    }
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(1000)) {
            CheckLine("writing");
            throw TEESerialError("Port " + portName_ + " did not take the packet");
        }
    }
    SleepMs(timeouts_.WriteSettleMs);
}

void TEESerialLine::SendBreak()
{
    SleepMs(timeouts_.BreakLeadMs);
    // A pseudo-terminal refuses the break state; the register on a real line takes it.
    port_->setBreakEnabled(true);
    SleepMs(timeouts_.BreakHoldMs);
    port_->setBreakEnabled(false);
    port_->clearError();
    SleepMs(timeouts_.BreakTrailMs);
    if (onBreak_)
        onBreak_();
}

qint64 TEESerialLine::PollInputCount()
{
    port_->waitForReadyRead(1);
    CheckLine("reading");
    return port_->bytesAvailable();
}

std::string TEESerialLine::ReadAnswer(std::uint32_t firstWaitMs)
{
    qint64 seen = 0;
    const auto start = SteadyClock::now();
    while (seen == 0 && ElapsedMs(start) <= static_cast<long long>(firstWaitMs))
        seen = PollInputCount();
    auto noted = SteadyClock::now();
    while (ElapsedMs(noted) <= timeouts_.QuietMs) {
        const qint64 count = PollInputCount();
        if (count != seen) {
            seen = count;
            noted = SteadyClock::now();
        }
    }
    const QByteArray bytes = port_->read(port_->bytesAvailable());
    SleepMs(timeouts_.ReadSettleMs);
    return bytes.toStdString();
}

// --- communicator ---

TEECommunicator::TEECommunicator(std::uint8_t portNumber, std::int32_t baudRate, std::uint32_t rsWait,
                                 const TEETimeouts& timeouts)
    : line_(portNumber, baudRate, timeouts), rsWait_(rsWait)
{
}

void TEECommunicator::Execute(TEETalk& talk)
{
    line_.Close();
    line_.Open();
    const auto finish = [&] {
        std::vector<TTalkResult> results;
        for (int i = 0; i < talk.Count(); ++i)
            results.push_back(talk.Items(i).result());
        const TTalkResult result = ResultOf(results);
        // A talk whose command talks never ran is not sent; one that ran without a failure is ok.
        talk.SetResult(talk.Count() == 0 ? TTalkResult::notSent
                                         : result == TTalkResult::error ? TTalkResult::error : TTalkResult::ok);
        line_.Close();
    };
    try {
        for (int i = 0; i < talk.Count(); ++i)
            ExecuteCommandTalk(talk.Items(i));
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TEECommunicator::ExecuteCommandTalk(TEECommandTalk& commandTalk)
{
    const auto finish = [&] {
        std::vector<TTalkResult> results;
        for (int i = 0; i < commandTalk.GetPacketTalkCount(); ++i)
            results.push_back(commandTalk.GetPacketTalk(i).result());
        commandTalk.SetResult(ResultOf(results));
    };
    try {
        const int count = commandTalk.GetPacketTalkCount();
        for (int i = 0; i < count; ++i) {
            if (i == 0 && TEEUtils::SendsBreak(commandTalk.eeModel()))
                line_.SendBreak();
            auto& packetTalk = commandTalk.GetPacketTalk(i);
            try {
                ExecutePacketTalk(packetTalk);
            } catch (const TEEException&) {
                throw;
            } catch (const std::exception& e) {
                packetTalk.SetResult(TTalkResult::error);
                packetTalk.SetReport(e.what());
                throw TEEException(e.what());
            }
            if (commandTalk.stop())
                break;
        }
        if (commandTalk.OnAfterExchange())
            commandTalk.OnAfterExchange()(commandTalk);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TEECommunicator::ExecutePacketTalk(TEEPacketTalk& packetTalk)
{
    packetTalk.SetRqAt(platform::Clock::localNow());
    line_.DiscardInput();
    line_.Write(packetTalk.GetSentFrame());
    if (!packetTalk.response())
        return;
    const std::string answer = line_.ReadAnswer(rsWait_);
    packetTalk.SetRsAt(platform::Clock::localNow());
    packetTalk.SetReceived(answer);
}

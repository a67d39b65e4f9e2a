#include "devices/euroek/eket/EkETCommunicator.h"

#include "devices/euroek/eket/EkETCommands.h"
#include "platform/DateTime.h"
#include "platform/SerialPortName.h"

#include <chrono>
#include <exception>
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

}  // namespace

std::int32_t EkETBaudRate(std::uint8_t speedCode)
{
    // A configuration without a speed keeps the code 0: the register's usual 9600.
    return speedCode == 10 ? 38400 : 9600;
}

// --- serial line ---

TEkETSerialLine::TEkETSerialLine(const std::string& portName, std::int32_t baudRate)
    : port_(std::make_unique<QSerialPort>()), portName_(portName), baudRate_(baudRate)
{
    port_->setDataBits(QSerialPort::Data8);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setParity(QSerialPort::NoParity);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    std::string device = platform::ResolveSerialPortName(portName);
    if (device.empty())
        device = portName;
    port_->setPortName(QString::fromStdString(device));
    port_->setBaudRate(baudRate);
}

TEkETSerialLine::~TEkETSerialLine() = default;

bool TEkETSerialLine::IsOpen() const
{
    return port_->isOpen();
}

void TEkETSerialLine::Open()
{
    if (port_->open(QIODevice::ReadWrite))
        return;
    port_->clearError();
    SleepMs(TEkETTimeouts::OpenRetryMs);
    if (port_->open(QIODevice::ReadWrite))
        return;
    const std::string why = port_->errorString().toStdString();
    port_->clearError();
    throw TEkETPortError("Port " + portName_ + " cannot be opened: " + why);
}

void TEkETSerialLine::Close()
{
    if (port_->isOpen())
        port_->close();
}

void TEkETSerialLine::CheckLine(const char* during)
{
    const auto error = port_->error();
    if (error == QSerialPort::NoError || error == QSerialPort::TimeoutError) {
        port_->clearError();
        return;
    }
    const std::string why = port_->errorString().toStdString();
    port_->clearError();
    // The component keeps a port whose far end went away open: close it.
    Close();
    throw TEkETPortError("Port " + portName_ + " failed while " + during + ": " + why);
}

void TEkETSerialLine::DiscardInput()
{
    port_->waitForReadyRead(0);
    CheckLine("reading");
    port_->readAll();
    port_->clear(QSerialPort::Input);
}

void TEkETSerialLine::Write(const std::string& bytes)
{
    qint64 written = 0;
    const auto total = static_cast<qint64>(bytes.size());
    while (written < total) {
        const qint64 n = port_->write(bytes.data() + written, total - written);
        if (n < 0)
            CheckLine("writing");
        if (n <= 0)
            throw TEkETPortError("Port " + portName_ + " refused the request");
        written += n;
    }
    while (port_->bytesToWrite() > 0) {
        if (!port_->waitForBytesWritten(1000)) {
            CheckLine("writing");
            throw TEkETPortError("Port " + portName_ + " did not take the request");
        }
    }
    SleepMs(TEkETTimeouts::WriteSettleMs);
}

qint64 TEkETSerialLine::PollInputCount()
{
    port_->waitForReadyRead(1);
    CheckLine("reading");
    return port_->bytesAvailable();
}

bool TEkETSerialLine::ReadAnswer(std::uint32_t firstWaitMs, std::string& answer)
{
    answer.clear();
    bool arrived = false;
    qint64 seen = 0;
    auto noted = SteadyClock::now();
    // The first byte within the wait...
    for (;;) {
        const qint64 count = PollInputCount();
        if (count != seen) {
            seen = count;
            noted = SteadyClock::now();
            arrived = true;
        }
        if (seen > 0 || ElapsedMs(noted) > static_cast<long long>(firstWaitMs))
            break;
    }
    // ...then until the line stays quiet (a first byte may still come now).
    noted = SteadyClock::now();
    for (;;) {
        const qint64 count = PollInputCount();
        if (count != seen) {
            seen = count;
            noted = SteadyClock::now();
            arrived = true;
        }
        if (ElapsedMs(noted) > TEkETTimeouts::QuietMs)
            break;
    }
    if (!arrived)
        return false;
    answer = port_->read(port_->bytesAvailable()).toStdString();
    SleepMs(TEkETTimeouts::ReadSettleMs);
    return true;
}

// --- communicator ---

TEkETCommunicator::TEkETCommunicator(const std::string& portName, std::uint8_t speedCode, std::uint32_t rsWait)
    : RsWait(rsWait), line_(portName, EkETBaudRate(speedCode))
{
}

TEkETTalkResult TEkETCommunicator::GetTalkResult(const TEkETTalk& talk)
{
    if (talk.Count() == 0)
        return TEkETTalkResult::notSent;
    const auto failed = [](const TEkETCommandTalk* t) {
        return t && (t->Result == TEkETTalkResult::error || t->Result == TEkETTalkResult::missingResponse);
    };
    if (failed(talk.ConnectTalk))
        return TEkETTalkResult::error;
    for (int i = 0; i < talk.Count(); ++i)
        if (failed(&talk.Items(i)))
            return TEkETTalkResult::error;
    return TEkETTalkResult::ok;
}

void TEkETCommunicator::ExecuteCommandTalk(TEkETCommandTalk& commandTalk)
{
    bool arrived = false;
    try {
        commandTalk.SetRqAt(platform::Now());
        TEkETCommand* command = commandTalk.Command();
        const std::string request = command ? command->GetRequestText() : std::string();
        line_.DiscardInput();
        line_.Write(request);
        std::string answer;
        arrived = line_.ReadAnswer(RsWait, answer);
        if (arrived) {
            commandTalk.SetRsAt(platform::Now());
            commandTalk.SetReceived(answer);
        }
    } catch (const TEkETException&) {
        throw;
    } catch (const std::exception& e) {
        commandTalk.SetResult(TEkETTalkResult::error);
        commandTalk.SetReport(e.what());
        throw TEkETException(e.what());
    }
    if (!arrived) {
        commandTalk.SetResult(TEkETTalkResult::missingResponse);
        commandTalk.SetReport(TEkETUtils::Text(EkETText::NoResponse));
        TEkETUtils::Raise(EkETText::NoResponse);
    }
}

void TEkETCommunicator::Execute(TEkETTalk& talk)
{
    if (line_.IsOpen())
        line_.Close();
    line_.Open();

    std::exception_ptr failure;
    const auto run = [&](TEkETCommandTalk* commandTalk) {
        try {
            ExecuteCommandTalk(*commandTalk);
            return true;
        } catch (...) {
            failure = std::current_exception();
            return false;
        }
    };

    if (talk.Count() > 0 && run(talk.ConnectTalk)) {
        bool skipList = false;
        if (talk.LeadingFiscalInfoTalk) {
            if (!run(talk.LeadingFiscalInfoTalk)) {
                skipList = true;
            } else {
                auto* info = dynamic_cast<TEkETGetFiscalInfoCommand*>(talk.LeadingFiscalInfoTalk->Command());
                skipList = info && info->Response().receiptStatus != eketRsRegistered;
            }
        }
        if (!skipList) {
            // The count is read anew: a command talk may add to the list.
            for (int i = 0; i < talk.Count(); ++i)
                if (!run(&talk.Items(i)))
                    break;
            if (talk.TrailingFiscalInfoTalk)
                run(talk.TrailingFiscalInfoTalk);
        }
        run(talk.DisconnectTalk);
    }

    talk.SetResult(GetTalkResult(talk));
    line_.Close();
    if (line_.IsOpen())
        line_.Close();
    if (failure)
        std::rethrow_exception(failure);
}

// What one exchange on a serial line costs: the port opened, a request
// written, the answer read and the port closed, as the families that open
// the port for every request do it; on a pseudo-terminal whose far end
// answers each request at once. Side by side: the program's own port
// (termios, its own lock file) and the way it went before, through Qt's
// serial port with its lock file, after the same look at the lock folder.
#include "deviceedge/SerialLine.h"
#include "platform/Clock.h"
#include "platform/SerialPortLock.h"
#include "platform/SerialPortName.h"
#include "sim/PtyLine.h"

#include <QSerialPort>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

constexpr int PortNumber = 7;
const std::string Request = "\x1B" "bRožok ľanový 1 ks 12.50 č ř ž ô ů €\n";
const std::string Reply = "OK 00042 Ďakujeme\n";

// The far end: answers every request that ends with a newline.
class TAnsweringLine {
public:
    TAnsweringLine() : thread_([this] { Run(); })
    {
        pty_.LinkAsPort(dir_.path().toStdString() + "/ports", PortNumber);
    }
    ~TAnsweringLine()
    {
        stop_ = true;
        thread_.join();
        platform::SetSerialPortLinkFolder({});
    }
    const std::string& Device() const { return pty_.SlavePath(); }

private:
    void Run()
    {
        std::string pending;
        while (!stop_) {
            pending += pty_.Read(20);
            if (pending.find('\n') != std::string::npos) {
                pending.clear();
                pty_.Write(Reply);
            }
        }
    }

    QTemporaryDir dir_;
    sim::TPtyLine pty_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

devstack::TSerialLineSettings QuickLine()
{
    devstack::TSerialLineSettings settings;
    settings.Timeouts = {0, 0, 0, 0};
    return settings;
}

void BM_ExchangeOwnPort(benchmark::State& state)
{
    TAnsweringLine far;
    devstack::TSerialLine line("COM7", 115200, QuickLine());
    for (auto _ : state) {
        line.Open();
        line.WriteRequest(Request);
        std::string answer;
        while (answer.find('\n') == std::string::npos)
            answer += line.ReadResponse(2000);
        line.Close();
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_ExchangeOwnPort)->Unit(benchmark::kMicrosecond);

// The same steps as the line took them through Qt's serial port.
void BM_ExchangeQtSerialPort(benchmark::State& state)
{
    TAnsweringLine far;
    QSerialPort port;
    port.setPortName(QString::fromStdString(far.Device()));
    port.setBaudRate(115200);
    for (auto _ : state) {
        if (!platform::ForeignPortLock(far.Device()).path.empty() || !port.open(QIODevice::ReadWrite)) {
            state.SkipWithError("the port did not open");
            break;
        }
        port.write(Request.data(), static_cast<qint64>(Request.size()));
        while (port.bytesToWrite() > 0)
            port.waitForBytesWritten(1000);
        std::string answer;
        while (answer.find('\n') == std::string::npos) {
            qint64 seen = 0;
            for (;;) {
                port.waitForReadyRead(0);
                const qint64 count = port.bytesAvailable();
                if (count > 0 && count == seen)
                    break;
                seen = count;
                platform::Clock::current().sleepMs(1);
            }
            answer += port.readAll().toStdString();
        }
        port.close();
        benchmark::DoNotOptimize(answer);
    }
}
BENCHMARK(BM_ExchangeQtSerialPort)->Unit(benchmark::kMicrosecond);

}  // namespace

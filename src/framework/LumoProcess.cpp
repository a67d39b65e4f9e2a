#include "framework/LumoProcess.h"

#include "platform/Clock.h"

#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <cstdint>

namespace {

// How often a running program is looked at; between two looks the wait
// pauses on the program clock, so the event loop runs where pumping is on
// (the tray menu opens, "Přerušit" is heard).
constexpr std::int64_t PollMs = 100;

void Stop(QProcess& process)
{
    process.kill();
    process.waitForFinished(1000);
}

}  // namespace

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments, bool hidden, int timeoutMs,
               std::string* startFailure)
{
    // There are no windows to hide on this platform; the flag stays for the callers.
    (void)hidden;
    QStringList args;
    for (const std::string& argument : arguments)
        args << QString::fromStdString(argument);
    QProcess process;
    // The program shares Lumo's standard channels: no pipe is opened, and
    // none is redirected behind the forwarding's back.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(QString::fromStdString(program), args);
    if (!process.waitForStarted()) {
        if (startFailure)
            *startFailure = process.errorString().toStdString();
        return 0;
    }
    const platform::Clock& clock = platform::Clock::current();
    const std::int64_t start = clock.monotonicMs();
    for (;;) {
        if (process.state() == QProcess::NotRunning || process.waitForFinished(0))
            return 1;
        const std::int64_t left = timeoutMs - (clock.monotonicMs() - start);
        if (left <= 0) {
            Stop(process);
            return -1;
        }
        try {
            clock.sleepMs(std::min(PollMs, left));
        } catch (...) {
            // The user ended the wait: the program does not run on unseen.
            Stop(process);
            throw;
        }
    }
}

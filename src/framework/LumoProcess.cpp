#include "framework/LumoProcess.h"

#include <QProcess>
#include <QStringList>

int RunAndWait(const std::string& program, const std::vector<std::string>& arguments, bool hidden, int timeoutMs)
{
    // There are no windows to hide on this platform; the flag stays for the callers.
    (void)hidden;
    QStringList args;
    for (const std::string& argument : arguments)
        args << QString::fromStdString(argument);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    process.start(QString::fromStdString(program), args, QIODevice::NotOpen);
    if (!process.waitForStarted())
        return 0;
    if (process.waitForFinished(timeoutMs))
        return 1;
    process.kill();
    process.waitForFinished(1000);
    return -1;
}

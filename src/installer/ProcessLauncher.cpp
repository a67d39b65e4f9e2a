#include "installer/ProcessLauncher.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace installer {
namespace {

// The program to start and its arguments: the file itself when it is an
// executable file, a program found on the search path when only a name is
// given, else xdg-open with the file.
bool ResolveCommand(const QString& file, const QString& parameters, QString& program, QStringList& arguments)
{
    const QFileInfo info(file);
    if (info.exists()) {
        if (info.isFile() && info.isExecutable()) {
            program = info.absoluteFilePath();
            arguments = QProcess::splitCommand(parameters);
        } else {
            program = QStringLiteral("xdg-open");
            arguments = {info.absoluteFilePath()};
        }
        return true;
    }
    if (!file.contains(QLatin1Char('/'))) {
        program = QStandardPaths::findExecutable(file);
        arguments = QProcess::splitCommand(parameters);
        return !program.isEmpty();
    }
    return false;
}

} // namespace

// Linux has no hidden start of a desktop program: the flag is accepted and has
// no effect. The exit code of a waited-for program is not read.
bool TShellLauncher::ExecuteFile(const std::string& file, const std::string& parameters, bool, bool wait)
{
    QString program;
    QStringList arguments;
    if (file.empty() || !ResolveCommand(QString::fromStdString(file), QString::fromStdString(parameters), program, arguments))
        return false;
    if (!wait)
        return QProcess::startDetached(program, arguments);
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return false;
    process.waitForFinished(-1);
    return true;
}

} // namespace installer

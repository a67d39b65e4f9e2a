/*
 * Asks systemctl for the state of a local service and maps the word it prints to a number.
 */
#include "framework/LumoServiceState.h"

#include <QProcess>
#include <QStringList>

namespace {

struct StateName {
    const char* name;
    int state;
};

// A failed service counts as stopped and a reloading one as running; a word not listed ends as 0.
constexpr StateName States[] = {
    {"active", 4}, {"reloading", 4}, {"activating", 2}, {"deactivating", 3}, {"inactive", 1}, {"failed", 1},
};

constexpr int QueryTimeoutMs = 5000;

}  // namespace

int GetServiceState(const std::string& machineName, const std::string& serviceName)
{
    if (!machineName.empty() || serviceName.empty())
        return 0;
    QProcess process;
    // The -- ends the options, so a name beginning with a dash is still taken as a name.
    process.start(QStringLiteral("systemctl"),
                  {QStringLiteral("is-active"), QStringLiteral("--"), QString::fromStdString(serviceName)});
    if (!process.waitForStarted() || !process.waitForFinished(QueryTimeoutMs)) {
        process.kill();
        process.waitForFinished(1000);
        return 0;
    }
    // The printed word ends in a line break, which would make every comparison below fail.
    const QByteArray answer = process.readAllStandardOutput().trimmed();
    for (const StateName& entry : States)
        if (answer == entry.name)
            return entry.state;
    return 0;
}

#include "platform/ProcessIdentity.h"

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace platform {

namespace {

std::string BootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// Field 22 of /proc/<pid>/stat; 0 when the process is gone.
unsigned long long StartTicks(long pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name (field 2) may hold blanks and parentheses: count from its end.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(stat.substr(close + 1));
    std::string field;
    for (int n = 3; n <= 22 && fields >> field; ++n)
        if (n == 22)
            return std::stoull(field);
    return 0;
}

}  // namespace

std::string ProcessIdentity::ToText() const
{
    return std::to_string(pid) + " " + std::to_string(startTicks) + " " + bootId;
}

ProcessIdentity ProcessIdentity::FromText(const std::string& text)
{
    ProcessIdentity identity;
    std::istringstream in(text);
    if (!(in >> identity.pid >> identity.startTicks >> identity.bootId))
        return {};
    return identity;
}

const ProcessIdentity& CurrentProcess()
{
    // Worked out again in a forked child, which is a process of its own.
    thread_local ProcessIdentity self;
    const long pid = static_cast<long>(::getpid());
    if (self.pid != pid) {
        self.pid = pid;
        self.startTicks = StartTicks(pid);
        self.bootId = BootId();
    }
    return self;
}

bool IsRunning(const ProcessIdentity& identity)
{
    if (identity.pid <= 0 || identity.bootId != CurrentProcess().bootId)
        return false;
    try {
        return StartTicks(identity.pid) == identity.startTicks;
    } catch (...) {
        return false;
    }
}

}  // namespace platform

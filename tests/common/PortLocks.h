#pragma once
// Another program's lock of a serial port, for tests: the lock file it
// leaves (removed with the test, and Qt's ".rmlock" beside it), and a
// process whose pid it names, living until the test ends it (killed and
// reaped: a pid whose process is gone).
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testfiles {

// A child process that waits until it is killed.
class TChildProcess {
public:
    TChildProcess()
    {
        std::fflush(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            for (;;)
                ::pause();
        }
    }
    ~TChildProcess() { End(); }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    pid_t Pid() const { return pid_; }
    // Kills and reaps it: its pid names no process any more.
    void End()
    {
        if (pid_ > 0 && !ended_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
            ended_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// A lock file the test wrote.
class TLockFileAt {
public:
    TLockFileAt(std::string path, const std::string& bytes) : path_(std::move(path))
    {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    ~TLockFileAt() { Remove(); }
    TLockFileAt(const TLockFileAt&) = delete;
    TLockFileAt& operator=(const TLockFileAt&) = delete;

    const std::string& Path() const { return path_; }
    bool Exists() const { return std::filesystem::exists(path_); }
    std::string Bytes() const
    {
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The other program ends and takes its lock with it.
    void Remove()
    {
        ::unlink(path_.c_str());
        ::unlink((path_ + ".rmlock").c_str());
    }

private:
    std::string path_;
};

// The lock file's text in the formats other programs write: the FHS one
// (the pid in ten ASCII characters and a newline), the pid with the
// program and the user on one line (as minicom writes it), and the pid as
// the 4 bytes of a C int (old UUCP).
inline std::string FhsLockText(long pid)
{
    char text[32];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}
inline std::string PidLineLockText(long pid)
{
    char text[64];
    std::snprintf(text, sizeof text, "%10ld minicom jan\n", pid);
    return text;
}
inline std::string BinaryLockText(long pid)
{
    const std::int32_t value = static_cast<std::int32_t>(pid);
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The name Qt's serial port locks a device by ("/dev/pts/3" -> "LCK..pts_3"),
// in `folder`.
inline std::string QtPortLockPath(const std::string& folder, std::string device)
{
    if (device.rfind("/dev/", 0) == 0)
        device.erase(0, 5);
    for (char& c : device)
        if (c == '/')
            c = '_';
    return folder + "/LCK.." + device;
}

}  // namespace testfiles

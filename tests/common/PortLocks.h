#pragma once
// Another program's lock of a serial port, for tests: the lock file it
// leaves (removed with the test, and Qt's ".rmlock" beside it), and a
// process whose pid it names, living until the test ends it (killed and
// reaped: a pid whose process is gone). Also what else anyone may leave
// under a lock name in the lock folder every local user may write in.
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <utility>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>
#include <sys/un.h>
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
// As Qt 6 writes its own: the pid, the program, the host, the machine and the boot.
inline std::string QtLockText(long pid)
{
    return std::to_string(pid) + "\nlumo\npokladna-č1\n0f1e2d3c\n6b5a4938-2716\n";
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

// The names a lock of a device goes by, beside Qt's: the FHS one (its base
// name), the one by its numbers, and the one Qt removes a stale lock of its
// own name under.
enum class TPortLockName { Qt, Fhs, Numbers, QtsRemoval };

inline const char* PortLockNameName(TPortLockName name)
{
    switch (name) {
    case TPortLockName::Qt: return "QtsName";
    case TPortLockName::Fhs: return "FhsName";
    case TPortLockName::Numbers: return "NumbersName";
    case TPortLockName::QtsRemoval: return "QtsRemovalName";
    }
    return "";
}

inline void PrintTo(TPortLockName name, std::ostream* os)
{
    *os << PortLockNameName(name);
}

inline std::string PortLockPath(const std::string& folder, const std::string& device, TPortLockName name)
{
    switch (name) {
    case TPortLockName::Qt:
        return QtPortLockPath(folder, device);
    case TPortLockName::Fhs:
        return folder + "/LCK.." + device.substr(device.find_last_of('/') + 1);
    case TPortLockName::Numbers: {
        struct stat st {};
        ::stat(device.c_str(), &st);
        char name[32];
        std::snprintf(name, sizeof name, "/LCK.%03u.%03u", ::major(st.st_rdev), ::minor(st.st_rdev));
        return folder + name;
    }
    case TPortLockName::QtsRemoval:
        return QtPortLockPath(folder, device) + ".rmlock";
    }
    return {};
}

// Something other than a lock file under a lock name.
enum class TLockEntryKind {
    Fifo,             // with no writer: a reader waits in open() for good
    LinkToTheDevice,  // a reader waits on the port itself
    LinkToALockFile,  // to a lock file of a living process beside it
    DanglingLink,
    Folder,
    Socket,
    Device,  // a node of the port's own device numbers (needs the right to make one)
    LongFile,  // a file of 2 GiB (sparse): a reader of it all would take its whole size
};

// The size of a LongFile.
inline constexpr std::int64_t LongLockFileSize = 2LL << 30;

inline const char* LockEntryKindName(TLockEntryKind kind)
{
    switch (kind) {
    case TLockEntryKind::Fifo: return "Fifo";
    case TLockEntryKind::LinkToTheDevice: return "LinkToTheDevice";
    case TLockEntryKind::LinkToALockFile: return "LinkToALockFile";
    case TLockEntryKind::DanglingLink: return "DanglingLink";
    case TLockEntryKind::Folder: return "Folder";
    case TLockEntryKind::Socket: return "Socket";
    case TLockEntryKind::Device: return "Device";
    case TLockEntryKind::LongFile: return "LongFile";
    }
    return "";
}

inline void PrintTo(TLockEntryKind kind, std::ostream* os)
{
    *os << LockEntryKindName(kind);
}

// An entry of that kind the test made at `path` for `device`; it is gone with
// the test (or when the test removes it).
class TLockEntryAt {
public:
    TLockEntryAt(std::string path, TLockEntryKind kind, const std::string& device)
        : path_(std::move(path)), kind_(kind)
    {
        switch (kind) {
        case TLockEntryKind::Fifo:
            made_ = ::mkfifo(path_.c_str(), 0644) == 0;
            break;
        case TLockEntryKind::LinkToTheDevice:
            made_ = ::symlink(device.c_str(), path_.c_str()) == 0;
            break;
        case TLockEntryKind::LinkToALockFile: {
            target_ = path_ + "-zámek-č1";
            std::ofstream(target_, std::ios::binary) << FhsLockText(::getpid());
            made_ = ::symlink(target_.c_str(), path_.c_str()) == 0;
            break;
        }
        case TLockEntryKind::DanglingLink:
            made_ = ::symlink((path_ + "-nikde-ž").c_str(), path_.c_str()) == 0;
            break;
        case TLockEntryKind::Folder:
            made_ = ::mkdir(path_.c_str(), 0755) == 0;
            break;
        case TLockEntryKind::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (path_.size() >= sizeof address.sun_path)
                break;
            path_.copy(address.sun_path, path_.size());
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            made_ = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0)
                ::close(fd);
            break;
        }
        case TLockEntryKind::Device: {
            struct stat st {};
            made_ = ::stat(device.c_str(), &st) == 0 &&
                    ::mknod(path_.c_str(), S_IFCHR | 0600, st.st_rdev) == 0;
            break;
        }
        case TLockEntryKind::LongFile:
            std::ofstream(path_, std::ios::binary) << "      4711\n";
            made_ = ::truncate(path_.c_str(), LongLockFileSize) == 0;
            break;
        }
        made_ = made_ && ::lstat(path_.c_str(), &made_as_) == 0;
        link_ = ReadLink();
    }
    ~TLockEntryAt() { Remove(); }
    TLockEntryAt(const TLockEntryAt&) = delete;
    TLockEntryAt& operator=(const TLockEntryAt&) = delete;

    const std::string& Path() const { return path_; }
    bool Made() const { return made_; }
    // It is there as it was made: the same entry, a link leading where it led,
    // a file of the same size and time.
    bool Untouched() const
    {
        struct stat now {};
        return made_ && ::lstat(path_.c_str(), &now) == 0 && now.st_ino == made_as_.st_ino &&
               now.st_mode == made_as_.st_mode && now.st_rdev == made_as_.st_rdev && ReadLink() == link_ &&
               now.st_size == made_as_.st_size && now.st_mtim.tv_sec == made_as_.st_mtim.tv_sec &&
               now.st_mtim.tv_nsec == made_as_.st_mtim.tv_nsec;
    }
    // What the port's busy text says of it after "(zámek <path> ".
    std::string HeldWords() const
    {
        switch (kind_) {
        case TLockEntryKind::Fifo: return "není soubor, ale pojmenovaná roura";
        case TLockEntryKind::LinkToTheDevice:
        case TLockEntryKind::LinkToALockFile:
        case TLockEntryKind::DanglingLink: return "není soubor, ale symbolický odkaz";
        case TLockEntryKind::Folder: return "není soubor, ale složka";
        case TLockEntryKind::Socket: return "není soubor, ale socket";
        case TLockEntryKind::Device: return "není soubor, ale znakové zařízení";
        case TLockEntryKind::LongFile:
            return "je soubor delší než zámek (" + std::to_string(LongLockFileSize) + " bajtů)";
        }
        return {};
    }
    // Once: the name may be another's lock by the next time.
    void Remove()
    {
        if (std::exchange(removed_, true))
            return;
        if (kind_ == TLockEntryKind::Folder)
            ::rmdir(path_.c_str());
        else
            ::unlink(path_.c_str());
        ::unlink((path_ + ".rmlock").c_str());
        if (!target_.empty())
            ::unlink(target_.c_str());
    }

private:
    std::string ReadLink() const
    {
        char target[4096];
        const ssize_t n = ::readlink(path_.c_str(), target, sizeof target);
        return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
    }

    std::string path_;
    TLockEntryKind kind_;
    std::string target_;  // the lock file a link leads to
    std::string link_;    // where a link leads
    struct stat made_as_ {};
    bool made_ = false;
    bool removed_ = false;
};

}  // namespace testfiles

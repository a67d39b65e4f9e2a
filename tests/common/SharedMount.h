#pragma once
// A folder another machine shares, as a till sees it: the machine's own
// folder (where a vendor program of that machine works) mounted through
// FUSE (bindfs) on a folder of the till's. What the program changes in its
// own folder raises no change events on the till's mount, as on an SMB or
// NFS share. Without a cache every look sees the folder as it is now; with
// bindfs's default caches (`caching`), as SMB and sshfs keep them, the
// mount shows a name and size it saw for a second after they changed. Where
// bindfs cannot mount (not installed, no /dev/fuse, no right to mount), the
// test is skipped.
//
// A share client that breaks the exchange stands in as the test share
// (tests/sim/ShareStandIn, its path given as SHARE_STAND_IN) with its
// switches ("--busy-open", "--not-exclusive"); it runs beside the test,
// and once Cut the mount answers every look with ENOTCONN, as a share
// whose server or connection went. Dropped, it answers so until it is
// Reconnected, as a share whose network drops out and whose client
// connects again (what was open through it stays open).
//
// sshfs itself (`Sshfs`) mounts the folder from an sshd of the test's own
// (its own keys and port on the loopback, ended with the mount); where
// sshd or sshfs cannot run here, the test is skipped.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace testfiles {

// What lies in a shared folder on its own machine. A file removed while
// open through a FUSE mount that hides it (".fuse_hidden…") goes once the
// share hears of its close, a moment after it: waited for, bounded.
inline std::vector<std::string> LeftIn(const std::string& folder)
{
    std::vector<std::string> names;
    for (int look = 0; look < 100; ++look) {
        names.clear();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        if (names.empty())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return names;
}

class SharedMount {
public:
    explicit SharedMount(bool caching = false) : SharedMount(NoMount{})
    {
        if (!scratch_.isValid())
            return;
        QProcess bindfs;
        QStringList arguments;
        if (!caching)
            arguments << "-o" << "attr_timeout=0,entry_timeout=0,negative_timeout=0";
        arguments << QString::fromStdString(own_) << QString::fromStdString(mount_);
        bindfs.start("bindfs", arguments);
        mounted_ = bindfs.waitForFinished(20000) && bindfs.exitStatus() == QProcess::NormalExit &&
                   bindfs.exitCode() == 0;
    }
    explicit SharedMount(const QStringList& standInSwitches) : SharedMount(NoMount{})
    {
#ifdef SHARE_STAND_IN
        if (!scratch_.isValid())
            return;
        standIn_.start(SHARE_STAND_IN, QStringList(standInSwitches)
                                           << QString::fromStdString(own_) << QString::fromStdString(mount_));
        // Mounted once the mount point is a FUSE mount, within a bound.
        for (int wait = 0; wait < 400 && standIn_.state() != QProcess::NotRunning; ++wait) {
            struct statfs info {};
            if (::statfs(mount_.c_str(), &info) == 0 && info.f_type == FuseType) {
                mounted_ = true;
                return;
            }
            standIn_.waitForFinished(50);
        }
#else
        (void)standInSwitches;
#endif
    }
    struct Sshfs {};
    explicit SharedMount(Sshfs) : SharedMount(NoMount{})
    {
        const QString keys = QString::fromStdString(scratch_.path().toStdString() + "/ssh");
        const int port = FreePort();
        const passwd* user = ::getpwuid(::geteuid());
        if (!scratch_.isValid() || port <= 0 || !user || !QDir().mkpath(keys))
            return;
        // sshd's privilege separation needs its folder.
        ::mkdir("/run/sshd", 0755);
        for (const char* key : {"/host_key", "/user_key"})
            if (!Ran("ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", keys + key}))
                return;
        QFile::copy(keys + "/user_key.pub", keys + "/authorized_keys");
        QFile config(keys + "/sshd_config");
        if (!config.open(QIODevice::WriteOnly))
            return;
        config.write(QString("Port %1\nListenAddress 127.0.0.1\nHostKey %2/host_key\nAuthorizedKeysFile %2/authorized_keys\n"
                             "PermitRootLogin prohibit-password\nPasswordAuthentication no\nUsePAM no\nStrictModes no\n"
                             "PidFile none\nSubsystem sftp internal-sftp\n")
                         .arg(port)
                         .arg(keys)
                         .toUtf8());
        config.close();
        sshd_.start("/usr/sbin/sshd", {"-D", "-e", "-f", keys + "/sshd_config"});
        if (!sshd_.waitForStarted(10000))
            return;
        // Mounted once sshd answers, within a bound.
        for (int attempt = 0; attempt < 20 && sshd_.state() == QProcess::Running && !mounted_; ++attempt) {
            mounted_ = Ran("sshfs", {"-p", QString::number(port), "-o",
                                     "IdentityFile=" + keys + "/user_key,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,"
                                     "BatchMode=yes,dir_cache=no",
                                     QString(user->pw_name) + "@127.0.0.1:" + QString::fromStdString(own_),
                                     QString::fromStdString(mount_)});
            if (!mounted_)
                sshd_.waitForFinished(250);
        }
    }
    ~SharedMount()
    {
        if (sshd_.state() != QProcess::NotRunning) {
            if (mounted_)
                Unmount();
            sshd_.terminate();
            if (!sshd_.waitForFinished(5000)) {
                sshd_.kill();
                sshd_.waitForFinished(5000);
            }
            return;
        }
        if (!mounted_)
            return;
        Unmount();
        if (standIn_.state() != QProcess::NotRunning && !standIn_.waitForFinished(5000)) {
            standIn_.kill();
            standIn_.waitForFinished(5000);
        }
    }
    SharedMount(const SharedMount&) = delete;
    SharedMount& operator=(const SharedMount&) = delete;

    // False where the share cannot be mounted: the test is then skipped.
    bool Available() const { return mounted_; }
    // The sharing machine's own folder, and the till's mount of it (both with a trailing "/").
    const std::string& Own() const { return own_; }
    const std::string& Mount() const { return mount_; }
    // The stand-in share's connection goes: its process ends, its mount stays.
    void Cut()
    {
        standIn_.kill();
        standIn_.waitForFinished(5000);
    }
    // The stand-in share's connection drops out, and comes back: each
    // returns once a look through the mount finds it so (within a bound).
    bool Drop() { return Signal(SIGUSR1, false); }
    bool Reconnect() { return Signal(SIGUSR2, true); }

private:
    static constexpr long FuseType = 0x65735546;
    bool Signal(int signal, bool connected)
    {
        if (standIn_.state() != QProcess::Running || ::kill(static_cast<pid_t>(standIn_.processId()), signal) != 0)
            return false;
        for (int wait = 0; wait < 1000; ++wait) {
            struct statfs info {};
            if ((::statfs(mount_.c_str(), &info) == 0) == connected)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }
    struct NoMount {};
    static bool Ran(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(20000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    // A port of the loopback that nothing listens on now.
    static int FreePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        int port = 0;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        if (fd >= 0)
            ::close(fd);
        return port;
    }
    explicit SharedMount(NoMount)
    {
        if (!scratch_.isValid())
            return;
        own_ = scratch_.path().toStdString() + "/počítač s programom/";
        mount_ = scratch_.path().toStdString() + "/zdieľaná č. 1/";
        QDir().mkpath(QString::fromStdString(own_));
        QDir().mkpath(QString::fromStdString(mount_));
    }
    void Unmount()
    {
        QProcess unmount;
        unmount.start("fusermount", {"-u", "-z", QString::fromStdString(mount_)});
        if (!unmount.waitForFinished(20000) || unmount.exitCode() != 0) {
            QProcess force;
            force.start("umount", {"-l", QString::fromStdString(mount_)});
            force.waitForFinished(20000);
        }
    }

    QTemporaryDir scratch_;
    std::string own_;
    std::string mount_;
    bool mounted_ = false;
    QProcess standIn_;
    QProcess sshd_;
};

}  // namespace testfiles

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
// whose server or connection went.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

#include <sys/vfs.h>

namespace testfiles {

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
    ~SharedMount()
    {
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

private:
    static constexpr long FuseType = 0x65735546;
    struct NoMount {};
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
};

}  // namespace testfiles

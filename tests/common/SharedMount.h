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
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <string>

namespace testfiles {

class SharedMount {
public:
    explicit SharedMount(bool caching = false)
    {
        if (!scratch_.isValid())
            return;
        own_ = scratch_.path().toStdString() + "/počítač s programom/";
        mount_ = scratch_.path().toStdString() + "/zdieľaná č. 1/";
        QDir().mkpath(QString::fromStdString(own_));
        QDir().mkpath(QString::fromStdString(mount_));
        QProcess bindfs;
        QStringList arguments;
        if (!caching)
            arguments << "-o" << "attr_timeout=0,entry_timeout=0,negative_timeout=0";
        arguments << QString::fromStdString(own_) << QString::fromStdString(mount_);
        bindfs.start("bindfs", arguments);
        mounted_ = bindfs.waitForFinished(20000) && bindfs.exitStatus() == QProcess::NormalExit &&
                   bindfs.exitCode() == 0;
    }
    ~SharedMount()
    {
        if (!mounted_)
            return;
        QProcess unmount;
        unmount.start("fusermount", {"-u", "-z", QString::fromStdString(mount_)});
        if (!unmount.waitForFinished(20000) || unmount.exitCode() != 0) {
            QProcess force;
            force.start("umount", {"-l", QString::fromStdString(mount_)});
            force.waitForFinished(20000);
        }
    }
    SharedMount(const SharedMount&) = delete;
    SharedMount& operator=(const SharedMount&) = delete;

    // False where the share cannot be mounted: the test is then skipped.
    bool Available() const { return mounted_; }
    // The sharing machine's own folder, and the till's mount of it (both with a trailing "/").
    const std::string& Own() const { return own_; }
    const std::string& Mount() const { return mount_; }

private:
    QTemporaryDir scratch_;
    std::string own_;
    std::string mount_;
    bool mounted_ = false;
};

}  // namespace testfiles

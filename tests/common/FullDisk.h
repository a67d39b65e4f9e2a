#pragma once
// A file system that is full: a small tmpfs mounted on a scratch folder
// (where the tests may mount one: as root with the right to mount), filled
// to its last block by a filler file. Files made before Fill() stay
// readable; every new byte written after it fails with "No space left on
// device", as on a shop's full disk.
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>

namespace testfiles {

class FullDisk {
public:
    explicit FullDisk(const char* size = "512k")
    {
        if (!scratch_.isValid() || ::geteuid() != 0)
            return;
        path_ = scratch_.path().toStdString();
        const std::string options = std::string("size=") + size + ",mode=0777";
        mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    ~FullDisk()
    {
        if (mounted_)
            ::umount2(path_.c_str(), MNT_DETACH);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    // False where no tmpfs can be mounted: the test is then skipped.
    bool Available() const { return mounted_; }
    // The mounted folder (no trailing "/").
    const std::string& Path() const { return path_; }
    std::string Sub(const std::string& name) const
    {
        QDir().mkpath(QString::fromStdString(path_ + "/" + name));
        return path_ + "/" + name + "/";
    }

    // Writes the filler until the file system takes no more; true when it is full.
    bool Fill()
    {
        const std::string filler = path_ + "/.filler";
        const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0)
            return false;
        static const std::string block(4096, 'f');
        bool full = false;
        // At most 64 MiB: a size the tmpfs could never hold.
        for (int i = 0; i < 16384 && !full; ++i) {
            if (::write(fd, block.data(), block.size()) < 0)
                full = errno == ENOSPC;
        }
        // The last bytes of a partly filled block.
        for (int i = 0; i < 4096 && full; ++i)
            if (::write(fd, "f", 1) < 0)
                break;
        ::close(fd);
        return full;
    }
    // Remounts the file system read-only: every file made afterwards is refused
    // ("Read-only file system"), whoever asks, root as well.
    bool MakeReadOnly()
    {
        const std::string options = "mode=0777";
        return ::mount("tmpfs", path_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, options.c_str()) == 0;
    }
    // Frees the room the filler took.
    void Free() { ::unlink((path_ + "/.filler").c_str()); }

private:
    QTemporaryDir scratch_;
    std::string path_;
    bool mounted_ = false;
};

}  // namespace testfiles

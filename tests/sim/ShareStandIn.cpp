// A share for tests that stands in for share clients that break the
// exchange with a vendor program: a FUSE file system that passes everything
// through to a folder of this machine (as a share passes it to the folder of
// the machine that shares it), without caches, with two switches:
//
//   --busy-open      a file held open through the mount cannot be removed
//                    (EBUSY), as smbnetfs answers its own client;
//   --not-exclusive  names are known only from the folder's last listing, as
//                    a client that keeps a listing of it, and a create under
//                    a name the listing lacks opens what lies there: an
//                    exclusive create succeeds over a file already there.
//
//   share_stand_in [--busy-open] [--not-exclusive] <folder> <mount point>
//
// Runs in the foreground until unmounted (or killed, which leaves the mount
// cut: every look through it then answers ENOTCONN).
#define FUSE_USE_VERSION 31
#include <fuse3/fuse.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

struct TStandIn {
    std::string backing;
    bool busyOpen = false;
    bool notExclusive = false;
    // Files held open through the mount: (device, inode) -> opens.
    std::map<std::pair<dev_t, ino_t>, int> open;
    // --not-exclusive: the names the last listings showed.
    std::set<std::string> listed;
};

TStandIn& Share()
{
    static TStandIn share;
    return share;
}

std::string Real(const char* path)
{
    return Share().backing + path;
}

int Result(int returned)
{
    return returned < 0 ? -errno : returned;
}

std::pair<dev_t, ino_t> KeyOf(const struct stat& info)
{
    return {info.st_dev, info.st_ino};
}

void* Init(fuse_conn_info*, fuse_config* config)
{
    config->use_ino = 1;
    // Removed at once, never hidden as ".fuse_hidden…" while open: the
    // removal is this file system's own to answer.
    config->hard_remove = 1;
    config->entry_timeout = 0;
    config->attr_timeout = 0;
    config->negative_timeout = 0;
    config->kernel_cache = 0;
    return nullptr;
}

int GetAttr(const char* path, struct stat* info, fuse_file_info* file)
{
    if (file)
        return Result(::fstat(static_cast<int>(file->fh), info));
    if (::lstat(Real(path).c_str(), info) != 0)
        return -errno;
    if (Share().notExclusive && S_ISREG(info->st_mode) && !Share().listed.count(path))
        return -ENOENT;
    return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info*, fuse_readdir_flags)
{
    DIR* dir = ::opendir(Real(path).c_str());
    if (!dir)
        return -errno;
    const std::string prefix = std::string(path) == "/" ? "/" : std::string(path) + "/";
    while (const dirent* entry = ::readdir(dir)) {
        fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
        Share().listed.insert(prefix + entry->d_name);
    }
    ::closedir(dir);
    return 0;
}

int Opened(int fd, fuse_file_info* file)
{
    if (fd < 0)
        return -errno;
    struct stat info {};
    ::fstat(fd, &info);
    ++Share().open[KeyOf(info)];
    file->fh = static_cast<std::uint64_t>(fd);
    file->direct_io = 1;
    return 0;
}

// A share's server opens its file without the client's O_DIRECT (which
// only keeps the client's own cache out; the folder's file system may not
// take it at all).
int Open(const char* path, fuse_file_info* file)
{
    return Opened(::open(Real(path).c_str(), file->flags & ~O_DIRECT), file);
}

int Create(const char* path, mode_t mode, fuse_file_info* file)
{
    const int flags = (Share().notExclusive ? file->flags & ~O_EXCL : file->flags) & ~O_DIRECT;
    return Opened(::open(Real(path).c_str(), flags, mode), file);
}

int Release(const char*, fuse_file_info* file)
{
    const int fd = static_cast<int>(file->fh);
    struct stat info {};
    if (::fstat(fd, &info) == 0) {
        const auto held = Share().open.find(KeyOf(info));
        if (held != Share().open.end() && --held->second <= 0)
            Share().open.erase(held);
    }
    ::close(fd);
    return 0;
}

int Read(const char*, char* buffer, size_t size, off_t at, fuse_file_info* file)
{
    const ssize_t done = ::pread(static_cast<int>(file->fh), buffer, size, at);
    return done < 0 ? -errno : static_cast<int>(done);
}

int Write(const char*, const char* bytes, size_t size, off_t at, fuse_file_info* file)
{
    const ssize_t done = ::pwrite(static_cast<int>(file->fh), bytes, size, at);
    return done < 0 ? -errno : static_cast<int>(done);
}

int Unlink(const char* path)
{
    struct stat info {};
    if (Share().busyOpen && ::lstat(Real(path).c_str(), &info) == 0 && Share().open.count(KeyOf(info)))
        return -EBUSY;
    return Result(::unlink(Real(path).c_str()));
}

int Rename(const char* from, const char* to, unsigned int flags)
{
    return Result(::renameat2(AT_FDCWD, Real(from).c_str(), AT_FDCWD, Real(to).c_str(), flags));
}

int MakeDir(const char* path, mode_t mode)
{
    return Result(::mkdir(Real(path).c_str(), mode));
}

int RemoveDir(const char* path)
{
    return Result(::rmdir(Real(path).c_str()));
}

int Truncate(const char* path, off_t size, fuse_file_info* file)
{
    return Result(file ? ::ftruncate(static_cast<int>(file->fh), size) : ::truncate(Real(path).c_str(), size));
}

int SetTimes(const char* path, const struct timespec times[2], fuse_file_info* file)
{
    return Result(file ? ::futimens(static_cast<int>(file->fh), times)
                       : ::utimensat(AT_FDCWD, Real(path).c_str(), times, AT_SYMLINK_NOFOLLOW));
}

int ChangeMode(const char* path, mode_t mode, fuse_file_info* file)
{
    return Result(file ? ::fchmod(static_cast<int>(file->fh), mode) : ::chmod(Real(path).c_str(), mode));
}

int ChangeOwner(const char* path, uid_t uid, gid_t gid, fuse_file_info* file)
{
    return Result(file ? ::fchown(static_cast<int>(file->fh), uid, gid)
                       : ::lchown(Real(path).c_str(), uid, gid));
}

int Sync(const char*, int dataOnly, fuse_file_info* file)
{
    const int fd = static_cast<int>(file->fh);
    return Result(dataOnly ? ::fdatasync(fd) : ::fsync(fd));
}

int SyncDir(const char*, int, fuse_file_info*)
{
    return 0;
}

int FsStat(const char* path, struct statvfs* info)
{
    return Result(::statvfs(Real(path).c_str(), info));
}

int ReadLink(const char* path, char* buffer, size_t size)
{
    const ssize_t length = ::readlink(Real(path).c_str(), buffer, size - 1);
    if (length < 0)
        return -errno;
    buffer[length] = '\0';
    return 0;
}

int SymLink(const char* target, const char* path)
{
    return Result(::symlink(target, Real(path).c_str()));
}

int Link(const char* from, const char* to)
{
    return Result(::link(Real(from).c_str(), Real(to).c_str()));
}

// Every operation through one gate: it waits the round trip, then is done
// alone and counted.
struct TTrips {
    int delayMs = 0;
    std::string countFile;
    std::mutex gate;
    std::map<std::string, long> counts;
    long total = 0;
};

TTrips& Trips()
{
    static TTrips trips;
    return trips;
}

void WriteCounts()
{
    TTrips& trips = Trips();
    if (trips.countFile.empty())
        return;
    const std::string temporary = trips.countFile + ".new";
    {
        std::ofstream out(temporary, std::ios::trunc);
        for (const auto& [kind, count] : trips.counts)
            out << kind << ' ' << count << '\n';
        out << "total " << trips.total << '\n';
    }
    std::rename(temporary.c_str(), trips.countFile.c_str());
}

// An operation of fuse_operations (the member `Field`) as the gate does it:
// the operation set there before is called through it.
template <auto Field>
struct TTrip;

template <class R, class... A, R (*fuse_operations::*Field)(A...)>
struct TTrip<Field> {
    static inline R (*done)(A...) = nullptr;
    static inline const char* kind = "";

    static R Call(A... arguments)
    {
        TTrips& trips = Trips();
        if (trips.delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(trips.delayMs));
        const std::lock_guard<std::mutex> alone(trips.gate);
        const R result = done(arguments...);
        ++trips.counts[kind];
        ++trips.total;
        WriteCounts();
        return result;
    }

    static void Wrap(fuse_operations& ops, const char* name)
    {
        if (!(ops.*Field))
            return;
        done = ops.*Field;
        kind = name;
        ops.*Field = Call;
    }
};

// The operations, each through the gate.
fuse_operations Gated(fuse_operations ops)
{
    TTrip<&fuse_operations::getattr>::Wrap(ops, "getattr");
    TTrip<&fuse_operations::readlink>::Wrap(ops, "readlink");
    TTrip<&fuse_operations::mkdir>::Wrap(ops, "mkdir");
    TTrip<&fuse_operations::unlink>::Wrap(ops, "unlink");
    TTrip<&fuse_operations::rmdir>::Wrap(ops, "rmdir");
    TTrip<&fuse_operations::symlink>::Wrap(ops, "symlink");
    TTrip<&fuse_operations::rename>::Wrap(ops, "rename");
    TTrip<&fuse_operations::link>::Wrap(ops, "link");
    TTrip<&fuse_operations::chmod>::Wrap(ops, "chmod");
    TTrip<&fuse_operations::chown>::Wrap(ops, "chown");
    TTrip<&fuse_operations::truncate>::Wrap(ops, "truncate");
    TTrip<&fuse_operations::open>::Wrap(ops, "open");
    TTrip<&fuse_operations::read>::Wrap(ops, "read");
    TTrip<&fuse_operations::write>::Wrap(ops, "write");
    TTrip<&fuse_operations::statfs>::Wrap(ops, "statfs");
    TTrip<&fuse_operations::flush>::Wrap(ops, "flush");
    TTrip<&fuse_operations::release>::Wrap(ops, "release");
    TTrip<&fuse_operations::fsync>::Wrap(ops, "fsync");
    TTrip<&fuse_operations::opendir>::Wrap(ops, "opendir");
    TTrip<&fuse_operations::readdir>::Wrap(ops, "readdir");
    TTrip<&fuse_operations::releasedir>::Wrap(ops, "releasedir");
    TTrip<&fuse_operations::fsyncdir>::Wrap(ops, "fsyncdir");
    TTrip<&fuse_operations::access>::Wrap(ops, "access");
    TTrip<&fuse_operations::create>::Wrap(ops, "create");
    TTrip<&fuse_operations::utimens>::Wrap(ops, "utimens");
    return ops;
}

fuse_operations Operations()
{
    fuse_operations ops {};
    ops.init = Init;
    ops.getattr = GetAttr;
    ops.readdir = ReadDir;
    ops.open = Open;
    ops.create = Create;
    ops.release = Release;
    ops.read = Read;
    ops.write = Write;
    ops.unlink = Unlink;
    ops.rename = Rename;
    ops.mkdir = MakeDir;
    ops.rmdir = RemoveDir;
    ops.truncate = Truncate;
    ops.utimens = SetTimes;
    ops.chmod = ChangeMode;
    ops.chown = ChangeOwner;
    ops.fsync = Sync;
    ops.fsyncdir = SyncDir;
    ops.statfs = FsStat;
    ops.readlink = ReadLink;
    ops.symlink = SymLink;
    ops.link = Link;
    return ops;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> places;
    for (int i = 1; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "--busy-open")
            Share().busyOpen = true;
        else if (word == "--not-exclusive")
            Share().notExclusive = true;
        else if (word == "--delay-ms" && i + 1 < argc)
            Trips().delayMs = std::stoi(argv[++i]);
        else if (word == "--count-file" && i + 1 < argc)
            Trips().countFile = argv[++i];
        else
            places.push_back(word);
    }
    if (places.size() != 2) {
        std::fprintf(stderr, "share_stand_in [--busy-open] [--not-exclusive] [--delay-ms N] [--count-file PATH] "
                             "<folder> <mount point>\n");
        return 2;
    }
    Share().backing = places[0];
    while (Share().backing.size() > 1 && Share().backing.back() == '/')
        Share().backing.pop_back();
    // Multi-threaded, as libfuse runs by default.
    std::vector<std::string> words = {argv[0], "-f", "-o", "fsname=lumo-share-stand-in,subtype=lumo-share-stand-in",
                                      places[1]};
    std::vector<char*> args;
    for (std::string& word : words)
        args.push_back(word.data());
    WriteCounts();
    const fuse_operations ops = Gated(Operations());
    return fuse_main(static_cast<int>(args.size()), args.data(), &ops, nullptr);
}

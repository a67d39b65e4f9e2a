#pragma once
// Programs that use a serial port leave a lock file for it in the system's
// lock folder ("LCK..ttyS0" in /var/lock, which Debian links to /run/lock),
// written by whoever holds the port, in one of several formats:
//   - the pid in ASCII alone on its line, as lockdev, cu and the FHS write
//     it ("%10d\n": ten characters and a newline);
//   - the pid and more words on one line ("      4711 minicom jan\n");
//   - the pid as the 4 bytes of a C int (old UUCP);
//   - Qt's own lock (the serial port component's): the pid, the program, the
//     host and more, each on a line of its own.
// The program keeps its own lock in Qt's format under Qt's name, so that
// other programs judge it as they always did; it judges every other lock
// here, and nothing but this code opens, reads, makes or removes anything in
// the lock folders.
//
// The lock folder is open to every local user, and anything may lie under
// a lock name. Only a regular file is read, without waiting and without
// following a link, and no further than a lock's length: a FIFO without a
// writer, or a link to the port itself, would hold a reader in open() or
// read() for good, and a huge file would cost its whole size to read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SharedFolderFile.h"

namespace platform {

enum class TPortLockFormat {
    None,     // no file, or none of the formats below
    Ascii,    // the pid alone on its line (FHS: "%10d\n")
    PidLine,  // the pid and more words on one line
    Binary,   // the pid as the 4 bytes of a C int
    Qt,       // Qt's own lock: the pid, then the program on the next line, and on
    NotAFile, // no regular file under the lock name: no holder can be read from it
    TooLong,  // a file longer than any lock: no holder can be read from it either
};

// What lies under a lock name: nothing (or a file we may not read, whose
// holder Qt judges as before), a regular file, or something else.
using TLockEntry = TEntryKind;

struct TPortLockText {
    TPortLockFormat format = TPortLockFormat::None;
    long pid = 0;  // > 0 with every format but None
};

// What the bytes of a lock file say.
TPortLockText ParsePortLock(std::string_view bytes);

// True while a process of that pid exists: kill(pid, 0) succeeds, or is
// refused because it runs under another user. False for pid <= 0.
bool ProcessExists(long pid);

// The folders programs lock serial ports in: /var/lock and /run/lock, once
// when the one leads to the other.
std::vector<std::string> SerialLockFolders();

// The file names a lock of `device` goes by: the name Qt gives it (the path
// below /dev/ with '/' as '_': "LCK..pts_3" for /dev/pts/3), the FHS one
// (its base name: "LCK..3"), both also for the device a link leads to, and
// the one by the device's numbers ("LCK.136.003"). Qt's name comes first.
std::vector<std::string> SerialLockNames(const std::string& device);

struct TPortLock {
    std::string path;  // empty: none
    TPortLockFormat format = TPortLockFormat::None;
    long pid = 0;
    TLockEntry entry = TLockEntry::None;  // what lies at `path`
    std::int64_t size = 0;                // of a TooLong file, in bytes
};

// The longest lock file any format writes; a longer file is none of them.
inline constexpr std::size_t LongestLockFile = 512;

// A lock in Qt's format that no program keeps locked is stale after this
// long, as Qt judges it (also while its process lives).
inline constexpr std::int64_t StaleQtLockMs = 30000;

// The lock by which another program holds `device`: a lock file under one
// of its names in one of the folders, in a format other than Qt's, whose
// process exists. Such a lock is never touched.
// A stale lock under Qt's name goes, so that the program's own can take the
// name: one whose process is gone, in any format, and one in Qt's format
// (or in none) that no program keeps locked and that is older than
// StaleQtLockMs. It is removed only while the same file stands under the
// name. A lock in Qt's format that is not stale is left, and the name it
// takes keeps the program's own lock out (TOwnPortLock). A stale lock under
// any other name is its program's to clear; it holds nothing. A lock file of
// a device that does not exist holds nothing.
// Anything but a regular file under one of the names, or under the
// ".rmlock" Qt removes a stale lock of its own name under, and a file longer
// than any lock, is a lock that cannot be judged (format NotAFile or
// TooLong, its kind in `entry`): the device counts as held, the entry is
// not touched. Non-files hold also a device that does not exist. Nothing
// here waits.
TPortLock ForeignPortLock(const std::string& device, const std::vector<std::string>& folders = SerialLockFolders());

// The program's own lock of a port: Qt's format (the pid, the program, the
// host, the machine's and the boot's ids, a line each) under Qt's name in
// the first of the lock folders. It is written whole into a file of its own
// and linked into place, which fails when the name is taken: no program ever
// sees half a lock, and a link or anything else under the name is never
// followed. The file stays locked (flock) for as long as it is held, and
// goes when it is given up, only while the name still leads to it.
class TOwnPortLock {
public:
    TOwnPortLock() = default;
    ~TOwnPortLock() { Release(); }
    TOwnPortLock(const TOwnPortLock&) = delete;
    TOwnPortLock& operator=(const TOwnPortLock&) = delete;

    // False when the name is taken (`taken`) or the lock cannot be made
    // (`why`, with the folder named).
    bool Take(const std::string& device, bool& taken, std::string& why,
              const std::vector<std::string>& folders = SerialLockFolders());
    void Release();
    bool Held() const { return fd_ >= 0; }
    const std::string& Path() const { return path_; }

private:
    int fd_ = -1;
    std::string path_;
};

// The text of the program's own lock in Qt's format, for this process.
std::string OwnLockText();

}  // namespace platform

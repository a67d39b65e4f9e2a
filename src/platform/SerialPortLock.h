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
// Qt takes only its own format at its word. In the FHS format it reads the
// pid but finds no program name, which never matches the one of a running
// process: it deletes the lock of a living process at once and opens the
// port under it. The other two it cannot read and judges by their age: it
// deletes them once they are half a minute old, whether their process lives
// or not, and refuses the port while one of a gone process is younger. Its
// own lock it judges rightly: the holder keeps the file locked for as long
// as it lives, and Qt deletes it only once that lock is free.
//
// The lock folder is open to every local user, and anything may lie under
// a lock name. Only a regular file is read, without waiting and without
// following a link: a FIFO without a writer, or a link to the port itself,
// would hold a reader in open() or read() for good.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class TPortLockFormat {
    None,     // no file, or none of the formats below
    Ascii,    // the pid alone on its line (FHS: "%10d\n")
    PidLine,  // the pid and more words on one line
    Binary,   // the pid as the 4 bytes of a C int
    Qt,       // Qt's own lock: the pid, then the program on the next line, and on
    NotAFile, // no regular file under the lock name: no holder can be read from it
};

// What lies under a lock name.
enum class TLockEntry {
    None,  // nothing; or a file we may not read, whose holder Qt judges as before
    File,  // a regular file
    Fifo,
    CharacterDevice,
    BlockDevice,
    Socket,
    Folder,
    Link,  // a symbolic link, whether it leads anywhere or not
    Other,
};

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
};

// The lock by which another program holds `device`: a lock file under one
// of its names in one of the folders, in a format other than Qt's, whose
// process exists. Such a lock is never touched. One of a process that is
// gone, under the name Qt locks the device by, is stale and goes (as Qt
// itself removes a stale lock, under its ".rmlock"), so that Qt's open can
// take the port; nothing else is removed. Qt's own lock and a file of no
// known format are left to Qt; a lock file of a device that does not exist
// holds nothing.
// Anything but a regular file under one of the names, or under the
// ".rmlock" Qt removes a stale lock of its own name under, is a lock that
// cannot be judged (format NotAFile, its kind in `entry`): the device counts
// as held, also when it does not exist (Qt reads its own name before it
// looks for the device), and the entry is not touched. Nothing here waits.
TPortLock ForeignPortLock(const std::string& device, const std::vector<std::string>& folders = SerialLockFolders());

}  // namespace platform

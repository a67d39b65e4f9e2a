#pragma once
// Changes of the files in a few folders, in the order they happened, as the
// system tells them (inotify): one queue for every folder watched, so a file
// written in one folder and a file removed in another come in the order the
// two happened, however close, and whenever Lumo looks. Only changes made on
// this machine raise them: a folder of a network file system (NFS, SMB/CIFS,
// a FUSE mount such as sshfs) changed by another machine raises none.
#include "platform/SharedFolderFile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Whether every change of the folder's files raises an event here: false
// for a network file system, whose changes made on another machine raise
// none (nor those made through another mount of it), and for a folder
// that cannot be looked at.
bool FolderRaisesAllEvents(const std::string& folder);
// The same for a file system of that type (statfs's f_type).
bool TypeRaisesAllEvents(std::uint32_t type);

// What happened to a file of a watched folder.
enum class TFileChange {
    // Made, written to (or cut), or renamed into place: its content changed.
    Written,
    // Deleted, or renamed away.
    Removed,
};

struct TFileEvent {
    std::size_t folder = 0;  // the index Watch gave the folder
    std::string name;        // the file's name in it
    TFileChange change = TFileChange::Written;
};

// Why the events tell no order (any more).
enum class TEventsLoss {
    None,
    NoWatch,     // a folder could not be watched (Reason() says why)
    Overflow,    // the system's queue of events overflowed: some were dropped
    FolderGone,  // a watched folder itself was moved, removed or unmounted
};

// The events of the run. The system gives a user few instances (128 on
// Debian), shared with every other program of that user: the run's one,
// and each watch it once had, is kept for the run, so that no other
// program takes them from under a later wait. One look at a time.
class TFolderEvents {
public:
    TFolderEvents();
    TFolderEvents(const TFolderEvents&) = delete;
    TFolderEvents& operator=(const TFolderEvents&) = delete;

    // The run's own (made at its first use).
    static TFolderEvents& OfThisRun();

    // A new look begins: what came before it is dropped, an overflow of the
    // queue before it no longer counts, and where the run has no instance
    // yet (none was left to it before) one is asked for again.
    void Begin();
    // Watches the folder from now on (a folder watched before keeps its
    // watch); `index` tells its events apart (the same folder under two
    // names is watched once, under one index). False when it cannot be
    // watched.
    bool Watch(const std::string& folder, std::size_t& index);
    // The events since the last call, in the order they happened, added to
    // `events`, without waiting. False once some were lost: from then on
    // the events tell no order.
    bool Take(std::vector<TFileEvent>& events);
    TEventsLoss Loss() const { return loss_; }
    // The system's reason where a folder could not be watched.
    const std::string& Reason() const { return reason_; }

private:
    TFd fd_;
    TEventsLoss loss_ = TEventsLoss::None;
    std::string reason_;
    std::vector<int> watches_;  // the watch of each index (-1: gone)
};

}  // namespace platform

#include "platform/FolderEvents.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include <sys/inotify.h>
#include <sys/vfs.h>

namespace platform {

namespace {

// File systems whose files another machine changes: the changes it makes
// raise no event here. FUSE counts whole, as sshfs, a CIFS client in user
// space and the like are FUSE mounts.
constexpr std::uint32_t RemoteFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x65735546,  // FUSE
    0x01021997,  // 9P
    0x00C36400,  // Ceph
    0x5346414F,  // AFS
    0x6B414653,  // kAFS
    0x73757245,  // Coda
    0x564C,      // NCP
    0x0BD00BD0,  // Lustre
    0x7461636F,  // OCFS2
    0x01161970,  // GFS2
};

constexpr std::uint32_t WatchedChanges = IN_CREATE | IN_MODIFY | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM |
                                         IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string ReasonOf(int error)
{
    return std::generic_category().message(error);
}

}  // namespace

bool TypeRaisesAllEvents(std::uint32_t type)
{
    return std::find(std::begin(RemoteFileSystems), std::end(RemoteFileSystems), type) == std::end(RemoteFileSystems);
}

bool FolderRaisesAllEvents(const std::string& folder)
{
    const std::optional<std::uint32_t> type = folder.empty() ? std::nullopt : FolderTypeNow(folder);
    return type && TypeRaisesAllEvents(*type);
}

TFolderEvents::TFolderEvents() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
{
    if (fd_.get() < 0) {
        loss_ = TEventsLoss::NoWatch;
        reason_ = ReasonOf(errno);
    }
}

TFolderEvents& TFolderEvents::OfThisRun()
{
    static TFolderEvents events;
    return events;
}

void TFolderEvents::Begin()
{
    if (fd_.get() < 0) {
        fd_ = TFd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
        if (fd_.get() < 0) {
            loss_ = TEventsLoss::NoWatch;
            reason_ = ReasonOf(errno);
            return;
        }
    }
    loss_ = TEventsLoss::None;
    reason_.clear();
    // Dropped unread; a watch whose folder went is gone for good, and the
    // folder's name is watched anew when asked.
    alignas(inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_IGNORED)
                std::replace(watches_.begin(), watches_.end(), event->wd, -1);
        }
    }
}

bool TFolderEvents::Watch(const std::string& folder, std::size_t& index)
{
    if (loss_ != TEventsLoss::None)
        return false;
    const int watch = ::inotify_add_watch(fd_.get(), folder.c_str(), WatchedChanges);
    if (watch < 0) {
        loss_ = TEventsLoss::NoWatch;
        reason_ = ReasonOf(errno);
        return false;
    }
    const auto known = std::find(watches_.begin(), watches_.end(), watch);
    index = static_cast<std::size_t>(known - watches_.begin());
    if (known == watches_.end())
        watches_.push_back(watch);
    return true;
}

bool TFolderEvents::Take(std::vector<TFileEvent>& events)
{
    alignas(inotify_event) char buffer[16384];
    while (loss_ == TEventsLoss::None) {
        const ssize_t got = ::read(fd_.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        for (ssize_t at = 0; at < got && loss_ == TEventsLoss::None;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                loss_ = TEventsLoss::Overflow;
                break;
            }
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED)) {
                if (event->mask & IN_IGNORED)
                    std::replace(watches_.begin(), watches_.end(), event->wd, -1);
                loss_ = TEventsLoss::FolderGone;
                break;
            }
            const auto watch = std::find(watches_.begin(), watches_.end(), event->wd);
            if (watch == watches_.end() || event->len == 0)
                continue;
            TFileEvent one;
            one.folder = static_cast<std::size_t>(watch - watches_.begin());
            one.name = std::string(event->name, ::strnlen(event->name, event->len));
            one.change = event->mask & (IN_DELETE | IN_MOVED_FROM) ? TFileChange::Removed : TFileChange::Written;
            events.push_back(std::move(one));
        }
    }
    return loss_ == TEventsLoss::None;
}

}  // namespace platform

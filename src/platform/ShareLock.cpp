#include "platform/ShareLock.h"

#include "platform/Clock.h"
#include "platform/FolderEvents.h"
#include "platform/ProcessIdentity.h"
#include "platform/SharedFolderFile.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr const char* RecordMark = "lumo-lock";
constexpr const char* HeldState = "held";
constexpr const char* FreeState = "free";  // as long as HeldState: written over it in place
constexpr std::size_t BeatDigits = 10;
constexpr std::uint64_t BeatModulo = 10000000000ULL;
constexpr std::size_t TokenChars = 32;
// Tries before a take gives up on a name that keeps changing under it.
constexpr int TakeAttempts = 8;
// A break file of a breaker that ended is replaced under a break file of its
// own; that far and no further.
constexpr int MaxBreakDepth = 2;
// Of a lock file, as much as a holder's line needs and more.
constexpr std::size_t ReadLimit = 4096;
constexpr std::size_t HostMax = 64;
constexpr const char* BreakInfix = ".break-";
// The name of a break file for a lock file that names nobody.
constexpr const char* NoToken = "0";

std::string FolderOf(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Reason(const std::string& path, int error)
{
    return path + ": " + std::strerror(error ? error : EIO);
}

std::int64_t NowMs()
{
    return Clock::current().monotonicMs();
}

// The boot's clock, which runs on while this process is stopped or the
// machine sleeps: a lease is counted on it.
std::int64_t BootNowMs()
{
    return Clock::current().bootMs();
}

// ---- who holds a lock ----

// The pid namespace of this process: pids of another one (a container on
// the same kernel) name other processes.
const std::string& OwnPidNamespace()
{
    static const std::string ns = [] {
        std::array<char, 64> said{};
        const ssize_t length = ::readlink("/proc/self/ns/pid", said.data(), said.size() - 1);
        std::string digits;
        for (ssize_t i = 0; i < length; ++i)
            if (said[static_cast<std::size_t>(i)] >= '0' && said[static_cast<std::size_t>(i)] <= '9')
                digits += said[static_cast<std::size_t>(i)];
        return digits;
    }();
    return ns;
}

std::string HostName()
{
    std::array<char, 256> name{};
    if (::gethostname(name.data(), name.size() - 1) != 0)
        return "-";
    std::string host;
    for (const char c : std::string(name.data())) {
        if (host.size() == HostMax)
            break;
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                           c == '-' || c == '_';
        host += plain ? c : '_';
    }
    return host.empty() ? "-" : host;
}

// The machine's own name that stays over its boots (systemd's machine id),
// "-" where there is none.
const std::string& MachineId()
{
    static const std::string id = [] {
        for (const char* file : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
            TFd fd(::open(file, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
            std::array<char, 64> text{};
            const ssize_t got = fd.get() >= 0 ? ::read(fd.get(), text.data(), text.size() - 1) : -1;
            std::string hex;
            for (ssize_t i = 0; i < got; ++i) {
                const char c = text[static_cast<std::size_t>(i)];
                if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))
                    hex += c;
            }
            if (hex.size() == 32)
                return hex;
        }
        return std::string("-");
    }();
    return id;
}

// New for every take, never again: a forked child draws its own.
std::string NewToken()
{
    static constexpr char Hex[] = "0123456789abcdef";
    std::random_device random;
    std::string token;
    while (token.size() < TokenChars) {
        std::uint32_t bits = random();
        for (int i = 0; i < 8; ++i, bits >>= 4)
            token += Hex[bits & 0xF];
    }
    return token;
}

struct TRecord {
    std::string token;
    ProcessIdentity identity;
    std::string pidNamespace;
    std::string state;
    std::uint64_t beat = 0;
    std::string machine;  // none in an earlier build's line
    std::string host;
};

std::string OrDash(const std::string& text)
{
    return text.empty() ? "-" : text;
}

// This process's line for a lock file, with where its state and its beat lie.
std::string RecordText(const std::string& token, std::size_t& stateAt, std::size_t& beatAt)
{
    const ProcessIdentity& self = CurrentProcess();
    std::string text = std::string(RecordMark) + " token=" + token + " pid=" + std::to_string(self.pid) +
                       " start=" + std::to_string(self.startTicks) + " boot=" + OrDash(self.bootId) +
                       " pidns=" + OrDash(OwnPidNamespace()) + " state=";
    stateAt = text.size();
    text += HeldState;
    text += " beat=";
    beatAt = text.size();
    text += std::string(BeatDigits, '0');
    text += " machine=" + MachineId() + " host=" + HostName() + "\n";
    return text;
}

template <class T>
bool NumberOf(const std::string& text, T& value)
{
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

bool IsToken(const std::string& text)
{
    return text.size() == TokenChars &&
           text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The holder a lock file names; nothing for a file that names nobody we can
// read (empty, an earlier build's, cut or garbled).
std::optional<TRecord> ParseRecord(const std::string& bytes)
{
    if (bytes.empty() || bytes.back() != '\n' || bytes.find('\n') != bytes.size() - 1)
        return std::nullopt;
    std::map<std::string, std::string> fields;
    std::size_t at = 0;
    bool first = true;
    while (at < bytes.size() - 1) {
        const std::size_t end = std::min(bytes.find(' ', at), bytes.size() - 1);
        const std::string word = bytes.substr(at, end - at);
        at = end + 1;
        if (first) {
            if (word != RecordMark)
                return std::nullopt;
            first = false;
            continue;
        }
        const std::size_t equals = word.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        fields[word.substr(0, equals)] = word.substr(equals + 1);
    }
    TRecord record;
    record.token = fields["token"];
    record.identity.bootId = fields["boot"];
    record.pidNamespace = fields["pidns"];
    record.state = fields["state"];
    record.machine = fields["machine"];
    record.host = fields["host"];
    if (!IsToken(record.token) || !NumberOf(fields["pid"], record.identity.pid) ||
        !NumberOf(fields["start"], record.identity.startTicks) || !NumberOf(fields["beat"], record.beat) ||
        record.identity.bootId.empty() || record.pidNamespace.empty() ||
        (record.state != HeldState && record.state != FreeState))
        return std::nullopt;
    return record;
}

// The holder runs on this machine, where its process can be looked at: the
// same boot and the same pid namespace.
bool OnThisMachine(const TRecord& record)
{
    return record.identity.bootId != "-" && record.identity.bootId == CurrentProcess().bootId &&
           record.pidNamespace != "-" && record.pidNamespace == OwnPidNamespace();
}

// The holder ran on this machine in an earlier boot (the machine lost its
// power while it held the lock): it names this machine and another boot,
// and its file, on this machine's own disk, last changed before this boot
// began by this machine's clock. A till elsewhere that beat through a share
// of this folder changed the file since, unless this machine's start cut
// its share for longer than its lease.
bool OfAnEarlierBoot(const TRecord& record, const struct stat& file, bool shared)
{
    if (shared || record.machine.empty() || record.machine == "-" || record.machine != MachineId() ||
        record.host != HostName() || record.identity.bootId == CurrentProcess().bootId)
        return false;
    timespec wall{};
    timespec boot{};
    if (::clock_gettime(CLOCK_REALTIME, &wall) != 0 || ::clock_gettime(CLOCK_BOOTTIME, &boot) != 0)
        return false;
    const std::int64_t bootBegan = (static_cast<std::int64_t>(wall.tv_sec) - boot.tv_sec) * 1000 +
                                   (wall.tv_nsec - boot.tv_nsec) / 1000000;
    const std::int64_t changed =
        static_cast<std::int64_t>(file.st_mtim.tv_sec) * 1000 + file.st_mtim.tv_nsec / 1000000;
    return changed < bootBegan;
}

// ---- what this process holds and has seen ----

struct THeldEntry {
    std::string path;
    int fd = -1;
    std::string token;
    bool written = false;  // its line is in the file
    std::size_t stateAt = 0;
    std::size_t beatAt = 0;
    std::uint64_t beat = 0;
    std::int64_t lastBeatMs = 0;
    bool sync = false;
    // A till elsewhere takes the lock over once the file stood still this
    // long; where it may (the file names its holder, or lies on a share,
    // where no flock tells), the holder acts only under its lease.
    std::int64_t spanMs = 0;
    bool leased = false;
    // On the boot's clock: when the last beat that reached the folder began
    // (the take's own create is the first), and, once the lease ran out,
    // how long the holder had stood still by then.
    std::int64_t beatBootMs = 0;
    bool lapsed = false;
    std::int64_t stoodMs = 0;
};

struct TSeen {
    std::string fingerprint;
    std::int64_t sinceMs = 0;
};

// The lease of a holder ran out: it is said so (lapsed) from now on.
bool LeaseRanOut(THeldEntry& entry)
{
    if (!entry.leased)
        return false;
    const std::int64_t stood = BootNowMs() - entry.beatBootMs;
    if (entry.lapsed || stood < TShareLock::LeaseMs(entry.spanMs))
        return entry.lapsed;
    entry.lapsed = true;
    entry.stoodMs = stood;
    return true;
}

// Process-wide: every lock of this process beats from any of its waits.
class TLocks {
public:
    std::unique_lock<std::mutex> Lock()
    {
        std::unique_lock lock(mutex_);
        // A forked child holds none of its parent's locks (the descriptors
        // it inherited would keep their flocks on after the parent's end).
        const long pid = static_cast<long>(::getpid());
        if (owner_ != pid) {
            if (owner_ != 0)
                for (const auto& [id, entry] : held_)
                    ::close(entry.fd);
            held_.clear();
            breaking_.clear();
            seen_.clear();
            count_ = 0;
            owner_ = pid;
        }
        return lock;
    }
    // Under Lock():
    std::map<std::uint64_t, THeldEntry>& Held() { return held_; }
    std::set<std::string>& Breaking() { return breaking_; }
    std::map<std::string, TSeen>& Seen() { return seen_; }
    std::uint64_t NextId() { return ++nextId_; }
    void Count() { count_ = static_cast<int>(held_.size()); }
    bool Any() const { return count_.load() > 0; }
    bool IsLive(const std::string& token) const
    {
        if (breaking_.count(token))
            return true;
        for (const auto& [id, entry] : held_)
            if (entry.token == token)
                return true;
        return false;
    }

private:
    std::mutex mutex_;
    long owner_ = 0;
    std::uint64_t nextId_ = 0;
    std::atomic<int> count_{0};
    std::map<std::uint64_t, THeldEntry> held_;
    std::set<std::string> breaking_;
    std::map<std::string, TSeen> seen_;
};

TLocks& Locks()
{
    static TLocks locks;
    return locks;
}

std::function<void(TShareLockStep, const std::string&)>& StepHook()
{
    static std::function<void(TShareLockStep, const std::string&)> hook;
    return hook;
}

void Step(TShareLockStep step, const std::string& path)
{
    if (StepHook())
        StepHook()(step, path);
}

// True once the file has looked the same for spanMs on this till's clock,
// counted from the first look of this process that saw it so.
bool UnchangedFor(const std::string& path, const std::string& fingerprint, std::int64_t spanMs)
{
    const std::int64_t now = NowMs();
    auto lock = Locks().Lock();
    auto [seen, added] = Locks().Seen().try_emplace(path, TSeen{fingerprint, now});
    if (!added && seen->second.fingerprint != fingerprint)
        seen->second = TSeen{fingerprint, now};
    return now - seen->second.sinceMs >= spanMs;
}

// How long the file at path has looked as it looks now (after UnchangedFor).
std::int64_t SeenStillMs(const std::string& path)
{
    auto lock = Locks().Lock();
    const auto seen = Locks().Seen().find(path);
    return seen == Locks().Seen().end() ? 0 : NowMs() - seen->second.sinceMs;
}

void Forget(const std::string& path)
{
    auto lock = Locks().Lock();
    Locks().Seen().erase(path);
}

// A token of this process that counts as held while a lock or break file
// naming it is being made, or a break file naming it lies there.
class TBreaking {
public:
    explicit TBreaking(std::string token) : token_(std::move(token))
    {
        auto lock = Locks().Lock();
        Locks().Breaking().insert(token_);
    }
    ~TBreaking()
    {
        auto lock = Locks().Lock();
        Locks().Breaking().erase(token_);
    }
    TBreaking(const TBreaking&) = delete;
    TBreaking& operator=(const TBreaking&) = delete;
    const std::string& Token() const { return token_; }

private:
    std::string token_;
};

// ---- the folder ----

struct TFolder {
    // Another machine may change it (a network file system or FUSE): its
    // files are read past the client's cache and written through.
    bool shared = false;
    // A flock there becomes a byte-range lock on the server, which a
    // Windows server enforces against reads of the holder's line.
    bool smb = false;
};

TFolder FolderAt(const std::string& path)
{
    TFolder folder;
    const std::string dir = FolderOf(path);
    folder.shared = !FolderRaisesAllEvents(dir);
    struct statfs info {};
    if (::statfs(dir.c_str(), &info) == 0) {
        const auto type = static_cast<std::uint32_t>(info.f_type);
        folder.smb = type == 0x517B || type == 0xFF534D42 || type == 0xFE534D42;
    }
    return folder;
}

// ---- a look at a lock file ----

struct TLook {
    bool gone = false;
    TEntryKind kind = TEntryKind::None;
    std::string bytes;
    // What tells one state of the file from the next: its bytes, size and
    // change time as the folder's own machine has them (and its inode on
    // this machine's folders).
    std::string fingerprint;
    dev_t dev = 0;
    ino_t ino = 0;
    struct stat st {};    // as the folder's own machine has it
    TFd fd;               // the regular file looked at
    bool flocked = false;  // its flock taken here: nobody holds it so
};

struct TFreeDeleter {
    void operator()(char* p) const { std::free(p); }
};

// Reads the file open at fd from its start; false when the read fails.
bool ReadFromStart(int fd, std::string& bytes)
{
    // Aligned for a read past the cache (O_DIRECT).
    std::unique_ptr<char, TFreeDeleter> buffer(static_cast<char*>(std::aligned_alloc(ReadLimit, ReadLimit)));
    if (!buffer)
        return false;
    ssize_t got = -1;
    do
        got = ::pread(fd, buffer.get(), ReadLimit, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return false;
    bytes.assign(buffer.get(), static_cast<std::size_t>(got));
    return true;
}

// Opens and reads the regular file under path; on a share past the
// client's cache (an SMB client under a lease, FUSE and NFS keep pages).
int OpenAndRead(const std::string& path, bool shared, TEntryKind& found, std::string& bytes)
{
    if (shared) {
        TFd direct(OpenSharedFile(path, O_RDONLY | O_DIRECT, &found));
        if (direct.get() >= 0 && ReadFromStart(direct.get(), bytes))
            return direct.release();
        if (direct.get() < 0 && found != TEntryKind::File && found != TEntryKind::None)
            return -1;
    }
    TFd fd(OpenSharedFile(path, O_RDONLY, &found));
    if (fd.get() < 0 || !ReadFromStart(fd.get(), bytes))
        return -1;
    return fd.release();
}

TLook Look(const std::string& path, const TFolder& folder)
{
    TLook look;
    TEntryKind found = TEntryKind::None;
    TFd fd(OpenAndRead(path, folder.shared, found, look.bytes));
    struct stat st {};
    if (fd.get() < 0) {
        // No regular file, or one we may not read: the entry alone says.
        if (::lstat(path.c_str(), &st) != 0) {
            look.gone = true;
            return look;
        }
        look.kind = EntryKindOfMode(st.st_mode);
        look.bytes.clear();
    } else {
        look.kind = TEntryKind::File;
        if (::fstat(fd.get(), &st) != 0)
            st = {};
        // Attributes from the folder's own machine, not the client's cache.
        struct statx fresh {};
        if (::statx(fd.get(), "", AT_EMPTY_PATH | AT_STATX_FORCE_SYNC, STATX_SIZE | STATX_MTIME, &fresh) == 0) {
            st.st_size = static_cast<off_t>(fresh.stx_size);
            st.st_mtim.tv_sec = fresh.stx_mtime.tv_sec;
            st.st_mtim.tv_nsec = fresh.stx_mtime.tv_nsec;
        }
    }
    look.dev = st.st_dev;
    look.ino = st.st_ino;
    look.st = st;
    look.fd = std::move(fd);
    look.fingerprint = look.bytes + '\n' + std::to_string(static_cast<int>(look.kind)) + ' ' +
                       std::to_string(st.st_size) + ' ' + std::to_string(st.st_mtim.tv_sec) + '.' +
                       std::to_string(st.st_mtim.tv_nsec);
    // A share may number its files anew from one look to the next (sshfs):
    // there the inode tells nothing.
    if (!folder.shared)
        look.fingerprint += ' ' + std::to_string(st.st_ino);
    return look;
}

// The entry is still the one looked at: a break file's holder removes only
// that. A holder's token is never used again; a file naming nobody is told
// from the next one by its inode.
bool StillTheSame(const std::string& path, const TLook& looked, const TFolder& folder)
{
    if (looked.flocked && !StillNamed(looked.fd.get(), path))
        return false;
    const TLook now = Look(path, folder);
    const bool named = looked.kind == TEntryKind::File && ParseRecord(looked.bytes).has_value();
    return !now.gone && now.kind == looked.kind && now.bytes == looked.bytes &&
           ((named && folder.shared) || (now.dev == looked.dev && now.ino == looked.ino));
}

// A process of this machine that this till may not look at (/proc mounted
// with hidepid) but that is there.
bool HiddenButThere(long pid)
{
    struct stat st {};
    if (::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0)
        return false;
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// Whether the holder of the lock file is gone (see the header).
bool IsStale(const std::string& path, TLook& look, std::int64_t spanMs, const TFolder& folder)
{
    // A link, FIFO or device under the name is nobody's lock: replaced
    // (what a link leads to is untouched).
    if (look.kind != TEntryKind::File)
        return true;
    if (const std::optional<TRecord> record = ParseRecord(look.bytes)) {
        if (record->state == FreeState || OfAnEarlierBoot(*record, look.st, folder.shared))
            return true;
        if (OnThisMachine(*record)) {
            if (record->identity == CurrentProcess()) {
                auto lock = Locks().Lock();
                return !Locks().IsLive(record->token);
            }
            if (IsRunning(record->identity))
                return false;
            // Where its process cannot be looked at, its beat tells.
            if (HiddenButThere(record->identity.pid))
                return UnchangedFor(path, look.fingerprint, spanMs);
            return true;
        }
        return UnchangedFor(path, look.fingerprint, spanMs);
    }
    // On a share no flock tells; nor on a file this till may not open.
    if (folder.shared || look.fd.get() < 0)
        return UnchangedFor(path, look.fingerprint, spanMs);
    // An earlier build's file on this machine: its holder keeps it locked.
    // One unlocked and empty for a moment is a lock being made (its maker
    // locks it, or writes its line, the next moment): only one left so is
    // a leftover.
    const bool settled = UnchangedFor(path, look.fingerprint, TShareLock::BreakSpanMs);
    if (::flock(look.fd.get(), LOCK_EX | LOCK_NB) != 0)
        return false;
    look.flocked = true;
    return settled;
}

// A new file under path, made only where nothing lies: -1 with errno.
int MakeExclusive(const std::string& path)
{
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
}


// Writes the line of this process under token into the new file fd.
bool WriteRecord(int fd, const TFolder& folder, const std::string& token, std::size_t& stateAt, std::size_t& beatAt)
{
    const std::string text = RecordText(token, stateAt, beatAt);
    // Through a share the line goes to the folder's machine now, not when
    // the client flushes its pages.
    return WriteAllAt(fd, text, 0) && (!folder.shared || ::fdatasync(fd) == 0 || errno == EINVAL);
}

// The name leads to this holder's file (a share's inode numbers may not
// tell: there its line does, or, for a holder whose line the disk did not
// take, that the file there names nobody).
bool NamesOurs(int fd, const std::string& path, const std::string& token, bool written, const TFolder& folder)
{
    if (!folder.shared)
        return StillNamed(fd, path);
    const TLook now = Look(path, folder);
    const std::optional<TRecord> record = ParseRecord(now.bytes);
    return written ? record && record->token == token : !now.gone && !record;
}

std::string BreakFileName(const std::string& path, const std::string& bytes)
{
    const std::optional<TRecord> record = ParseRecord(bytes);
    return path + BreakInfix + (record ? record->token : std::string(NoToken));
}

// What became of a gone holder's entry.
enum class TRemoval {
    Done,   // this breaker did its part: the entry is gone, or no longer the one looked at
    Busy,   // another breaker is at it
    Stuck,  // the entry cannot be removed (error says why)
};

// Why the gone holder's entry at path cannot be removed: the file, the
// system's reason and, where it is so, its owner and the folder's sticky bit.
std::string StuckText(const std::string& path, int error)
{
    return Reason(path, error) + ForeignFileCause(path);
}

// Removes the entry at path, as looked at, where it still is that one: it
// goes (Done), or it cannot go (Stuck). On a share the look's own descriptor
// is closed first, and what the share's client hid of the file is removed
// too: no file of the turn is left behind as ".fuse_hidden…".
TRemoval RemoveIfSame(const std::string& path, TLook& looked, const TFolder& folder, std::string& error)
{
    if (!StillTheSame(path, looked, folder))
        return TRemoval::Done;
    if (folder.shared && !looked.flocked)
        looked.fd = TFd();
    if (RemoveFileAndHidden(path) || errno == ENOENT)
        return TRemoval::Done;
    error = StuckText(path, errno);
    return TRemoval::Stuck;
}

// Removes the gone holder's entry at path, as looked at, under the right to
// replace that one entry: its break file, made by one breaker alone. Break
// files of breakers that ended nest no deeper than MaxBreakDepth: the
// deepest one, gone stale, is removed where it lies, so that no leftovers,
// however many, hold the lock for good.
TRemoval RemoveStale(const std::string& path, TLook& looked, const TFolder& folder, int depth,
                     std::string& error)
{
    const std::string breakPath = BreakFileName(path, looked.bytes);
    for (int attempt = 0; attempt < TakeAttempts; ++attempt) {
        TFd made(MakeExclusive(breakPath));
        if (made.get() >= 0) {
            // Its token counts as held here before any look can find it.
            const TBreaking breaking(NewToken());
            std::size_t stateAt = 0;
            std::size_t beatAt = 0;
            // A full disk takes no line: the break file alone still
            // keeps other breakers out.
            WriteRecord(made.get(), folder, breaking.Token(), stateAt, beatAt);
            Step(TShareLockStep::BreakMade, path);
            const TRemoval removal = RemoveIfSame(path, looked, folder, error);
            // A share may refuse to remove a file its client holds open.
            made = TFd();
            RemoveFileAndHidden(breakPath);
            Forget(breakPath);
            return removal;
        }
        if (errno != EEXIST)
            return TRemoval::Busy;
        TLook other = Look(breakPath, folder);
        if (other.gone)
            continue;
        if (other.kind == TEntryKind::Folder || !IsStale(breakPath, other, TShareLock::BreakSpanMs, folder))
            return TRemoval::Busy;
        Step(TShareLockStep::Judged, breakPath);
        const TRemoval removal = depth >= MaxBreakDepth ? RemoveIfSame(breakPath, other, folder, error)
                                                        : RemoveStale(breakPath, other, folder, depth + 1, error);
        if (removal != TRemoval::Done)
            return removal;
    }
    return TRemoval::Busy;
}

// Who holds the lock at path, as look found it held.
TShareLock::THolder HolderOf(const std::string& path, const TLook& look, std::int64_t spanMs)
{
    TShareLock::THolder holder;
    const std::optional<TRecord> record = ParseRecord(look.bytes);
    if (record) {
        holder.host = record->host;
        holder.pid = record->identity.pid;
        holder.here = OnThisMachine(*record) && IsRunning(record->identity);
    }
    if (!holder.here)
        holder.goneInMs = std::max<std::int64_t>(spanMs - SeenStillMs(path), 0);
    return holder;
}

}  // namespace

TShareLock::~TShareLock()
{
    Leave();
}

TShareLock::TShareLock(TShareLock&& other) noexcept
    : id_(std::exchange(other.id_, 0)), path_(std::move(other.path_)), holder_(std::move(other.holder_))
{
}

TShareLock& TShareLock::operator=(TShareLock&& other) noexcept
{
    if (this != &other) {
        Leave();
        id_ = std::exchange(other.id_, 0);
        path_ = std::move(other.path_);
        holder_ = std::move(other.holder_);
    }
    return *this;
}

TShareLock::TTake TShareLock::Take(const std::string& path, std::int64_t staleSpanMs, std::string& error)
{
    Leave();
    error.clear();
    const TFolder folder = FolderAt(path);
    const std::int64_t spanMs = std::max(staleSpanMs, MinSpanMs);
    holder_ = {};
    for (int attempt = 0; attempt < TakeAttempts; ++attempt) {
        // A till elsewhere counts the span from its first sight of the new
        // file, which is after this moment.
        const std::int64_t createdBootMs = BootNowMs();
        TFd made(MakeExclusive(path));
        if (made.get() < 0) {
            if (errno != EEXIST) {
                error = Reason(path, errno);
                return TTake::Failed;
            }
            TLook look = Look(path, folder);
            if (look.gone)
                continue;
            if (look.kind == TEntryKind::Folder) {
                error = Reason(path, EISDIR);
                return TTake::Failed;
            }
            if (!IsStale(path, look, spanMs, folder)) {
                holder_ = HolderOf(path, look, spanMs);
                return TTake::Held;
            }
            Step(TShareLockStep::Judged, path);
            switch (RemoveStale(path, look, folder, 0, error)) {
            case TRemoval::Done:
                continue;
            case TRemoval::Busy:
                return TTake::Held;
            case TRemoval::Stuck:
                return TTake::Stuck;
            }
        }
        // Readable to every user's till on this machine, whatever the
        // umask: one that can read who holds it need not guess.
        ::fchmod(made.get(), 0644);
        // An earlier build's till on this machine locks the file it finds:
        // one that opened this new file and locked it first holds it.
        if (!folder.smb && ::flock(made.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
            return TTake::Held;
        THeldEntry entry;
        entry.token = NewToken();
        const TBreaking making(entry.token);
        // On a full disk the file holds the lock without its line, locked
        // as an earlier build's: a till of this machine waits for it, one
        // through a share for its span. The intake must go on there: it
        // keeps the results a full disk holds up.
        entry.written = WriteRecord(made.get(), folder, entry.token, entry.stateAt, entry.beatAt);
        // A breaker that took the file for a leftover before the line was
        // in it removed it: another try.
        if (!NamesOurs(made.get(), path, entry.token, entry.written, folder))
            continue;
        entry.path = path;
        entry.fd = made.release();
        entry.sync = folder.shared;
        entry.lastBeatMs = NowMs();
        entry.spanMs = spanMs;
        entry.leased = entry.written || folder.shared;
        entry.beatBootMs = createdBootMs;
        auto lock = Locks().Lock();
        Locks().Seen().erase(path);
        id_ = Locks().NextId();
        Locks().Held().emplace(id_, std::move(entry));
        Locks().Count();
        path_ = path;
        return TTake::Taken;
    }
    return TTake::Held;
}

void TShareLock::Leave()
{
    if (id_ == 0)
        return;
    THeldEntry entry;
    {
        auto lock = Locks().Lock();
        const auto held = Locks().Held().find(std::exchange(id_, 0));
        if (held == Locks().Held().end()) {
            path_.clear();
            return;
        }
        entry = std::move(held->second);
        Locks().Held().erase(held);
        Locks().Count();
    }
    path_.clear();
    TFd fd(entry.fd);
    const TFolder folder = FolderAt(entry.path);
    // Said free in this holder's own file first: where the name cannot be
    // removed now (a breaker is at it), the next taker need not wait for it.
    if (entry.written && WriteAllAt(fd.get(), FreeState, entry.stateAt) && folder.shared)
        ::fdatasync(fd.get());
    // Removed under the break file of this take, as a breaker would: the
    // name goes only while it still leads to this holder's file.
    const std::string breakPath = entry.path + BreakInfix + entry.token;
    TFd made(MakeExclusive(breakPath));
    if (made.get() < 0)
        return;
    const TBreaking breaking(NewToken());
    std::size_t breakStateAt = 0;
    std::size_t breakBeatAt = 0;
    WriteRecord(made.get(), folder, breaking.Token(), breakStateAt, breakBeatAt);
    const bool ours = NamesOurs(fd.get(), entry.path, entry.token, entry.written, folder);
    // A share may refuse to remove a file its client holds open; there no
    // flock holds anything either.
    if (folder.shared)
        fd = TFd();
    // Closed just before: through a FUSE client the removal may meet the
    // file still open there and hide it, which RemoveFileAndHidden clears.
    if (ours)
        RemoveFileAndHidden(entry.path);
    made = TFd();
    RemoveFileAndHidden(breakPath);
}

bool TShareLock::Lapsed() const
{
    auto lock = Locks().Lock();
    const auto held = Locks().Held().find(id_);
    return held == Locks().Held().end() || LeaseRanOut(held->second);
}

namespace {

// Whether the lock this process holds under that id (or, with id 0, at that
// path) may still be acted under; `held` false where it holds none.
bool LeaseHolds(std::uint64_t id, const std::string& path, bool& held, std::string& why)
{
    why.clear();
    THeldEntry entry;
    std::uint64_t found = id;
    {
        auto lock = Locks().Lock();
        auto& all = Locks().Held();
        auto at = id != 0 ? all.find(id)
                          : std::find_if(all.begin(), all.end(), [&](const auto& one) { return one.second.path == path; });
        held = at != all.end();
        if (!held)
            return false;
        found = at->first;
        THeldEntry& one = at->second;
        if (LeaseRanOut(one)) {
            why = "Lumo stál " + std::to_string((one.stoodMs + 999) / 1000) + " s, déle než " +
                  std::to_string(TShareLock::LeaseMs(one.spanMs) / 1000) + " s, a jiná pokladna mohla jeho zámek " +
                  one.path + " mezitím převzít jako po skončeném";
            return false;
        }
        entry.path = one.path;
        entry.token = one.token;
        entry.written = one.written;
        entry.fd = ::dup(one.fd);
    }
    TFd fd(entry.fd);
    if (NamesOurs(fd.get(), entry.path, entry.token, entry.written, FolderAt(entry.path)))
        return true;
    auto lock = Locks().Lock();
    if (const auto at = Locks().Held().find(found); at != Locks().Held().end())
        at->second.lapsed = true;
    why = "zámek " + entry.path + " už nepatří tomuto Lumo: jiná pokladna ho převzala jako po skončeném";
    return false;
}

}  // namespace

bool TShareLock::StillHolds(std::string& why) const
{
    bool held = false;
    if (LeaseHolds(id_, path_, held, why))
        return true;
    if (!held)
        why = "zámek " + path_ + " Lumo nedrží";
    return false;
}

bool StillHoldsShareLock(const std::string& path, std::string& why)
{
    bool held = false;
    return LeaseHolds(0, path, held, why) || !held;
}

void WatchShareLock(const std::string& path)
{
    const TFolder folder = FolderAt(path);
    const TLook look = Look(path, folder);
    if (look.gone)
        Forget(path);
    else
        UnchangedFor(path, look.fingerprint, 0);
}

void BeatHeldShareLocks()
{
    if (!Locks().Any())
        return;
    const std::int64_t now = NowMs();
    auto lock = Locks().Lock();
    for (auto& [id, entry] : Locks().Held()) {
        // A holder that stood still past its lease beats no more: a till
        // elsewhere may have taken the lock for ended meanwhile.
        if (entry.lapsed || LeaseRanOut(entry))
            continue;
        // (A clock that went back, a test's clock put in, beats at once.)
        if (!entry.written || (now >= entry.lastBeatMs && now - entry.lastBeatMs < TShareLock::BeatEveryMs))
            continue;
        entry.lastBeatMs = now;
        const std::int64_t began = BootNowMs();
        entry.beat = (entry.beat + 1) % BeatModulo;
        std::string digits = std::to_string(entry.beat);
        digits.insert(0, BeatDigits - digits.size(), '0');
        if (WriteAllAt(entry.fd, digits, entry.beatAt) && (!entry.sync || ::fdatasync(entry.fd) == 0 || errno == EINVAL))
            entry.beatBootMs = began;
    }
}

bool HoldsShareLocks()
{
    return Locks().Any();
}

void SetShareLockStepHook(std::function<void(TShareLockStep step, const std::string& path)> hook)
{
    StepHook() = std::move(hook);
}

}  // namespace platform


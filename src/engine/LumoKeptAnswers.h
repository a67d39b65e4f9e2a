#pragma once
// The answers of requests that reached their device, kept for a day under
// their caller and request id. Ledra makes a new request id for each
// request; when it sends a request again (its connection broke, its answer
// was late, Lumo ended), the resend is answered from here and never reaches
// the device a second time. A request that failed before its device had it
// keeps nothing: sent again, it is carried out as new.
//
// Each entry lies in "Kept/<hour>/<name>.kept" of the temporary folder: one
// folder per hour of writing, so that a day's old entries go by whole
// folders instead of a look at every file. An entry that cannot be written
// (a full disk) stays in memory until it can; the engine keeps its
// request's journal record until then, so that a restart never loses it.
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

class TPOSARequest;
struct stat;

struct TLumoKeptAnswer {
    std::string authorId;   // the caller
    std::string requestId;
    // The request's kind and data, without its author's stamp and answer
    // name: a resend says the same; another request under the id does not.
    std::string content;
    // Where the first send came from (its file), for the log.
    std::string source;
    // It was on the device when Lumo ended: a resend is answered -1008.
    bool outcomeUnknown = false;
    // Otherwise the answer (interface 2.1), as the request first got it.
    std::string answer;

    // The key and content of a request; nothing without a caller or an id.
    static std::optional<TLumoKeptAnswer> Of(const TPOSARequest& request);
    // The key alone (no content): what a lookup needs, without writing the
    // request out and hashing it.
    static std::optional<TLumoKeptAnswer> KeyOf(const TPOSARequest& request);
    bool SameRequest(const TLumoKeptAnswer& other) const { return content == other.content; }
};

class TLumoKeptAnswers {
public:
    // How long an entry is kept after it was written.
    static constexpr std::int64_t KeepSeconds = 24 * 60 * 60;
    // Entries of one folder: written within one hour.
    static constexpr std::int64_t BucketSeconds = 60 * 60;
    // At most this many entries (about 4 KiB each on disk, about 200 MB);
    // a day of more requests gives up its oldest hours early, but never an
    // entry younger than YoungSeconds: a resend comes within minutes.
    static constexpr int MaxEntries = 50000;
    static constexpr std::int64_t YoungSeconds = 60 * 60;
    // Entries removed at most per Expire(): the rest go at the next one.
    static constexpr int RemovalsPerExpire = 1000;

    // Reads the hours of writing present in the temporary folder's "Kept"
    // (their names, no entry's content). The store's time is the boot's
    // clock (platform::Clock::bootMs) from a start noted once per boot in
    // "Kept/boot-<boot id>": every Lumo of one boot (a one-shot beside a
    // running one, the runs after a restart) counts the same time, and no
    // wall clock set back or forward changes an entry's age. The first
    // start of a boot begins at the later of the wall clock and the newest
    // entry's own time, so an entry is never older than its day, nor
    // younger than the newest one.
    explicit TLumoKeptAnswers(std::string dirTmp, int removalsPerExpire = RemovalsPerExpire,
                              int maxEntries = MaxEntries);

    // Writes the entry (whole or not at all); false, with the reason, when
    // it is kept in memory only (until WritePending manages it).
    bool Keep(const TLumoKeptAnswer& kept, std::string* error = nullptr);
    // The live entry (younger than KeepSeconds) of a caller's request id,
    // whichever Lumo wrote it, newest first. Looks only in the hours that
    // hold entries; hours another Lumo added are noticed by the change of
    // the "Kept" folder itself.
    std::optional<TLumoKeptAnswer> Find(const std::string& authorId, const std::string& requestId);
    // False while the entry of that caller's request id lies in memory only.
    bool OnDisk(const std::string& authorId, const std::string& requestId) const;
    // Writes the entries that only memory holds; gives how many still wait.
    int WritePending(std::string* error = nullptr);
    bool HasPending() const { return !inMemory_.empty(); }
    // Gives up the hours older than KeepSeconds (whole folders) and removes
    // up to removalsPerExpire of their files; gives the entries removed.
    int Expire();

    // Removes the partial entries ("<entry>.<GUID>.part") that a run killed
    // while it wrote them left in the hours listed, once they are older
    // than minAgeSeconds (a younger one may be another Lumo's write in
    // progress); gives the files removed. Such files never count as
    // entries; an hour is looked at again only while it still holds one.
    std::vector<std::string> RemoveLeftParts(std::int64_t minAgeSeconds);

    // The store's time in seconds (for tests).
    std::int64_t NowSeconds() const;
    // Entries counted on disk and in memory.
    int Count() const;
    std::string Folder() const { return folder_; }

private:
    using TKey = std::pair<std::string, std::string>;
    std::string BucketFolder(std::int64_t hour) const;
    bool Write(const TLumoKeptAnswer& kept, std::string* error);
    void GiveUpBucket(std::int64_t hour);
    void MakeRoom();
    // Reads the hour folders anew when "Kept" changed since the last look.
    void Refresh();
    void List(bool atStart);
    // The store's time at the boot's time 0, shared through the boot file.
    std::int64_t BootStart(const std::string& bootId, std::int64_t bootSeconds);
    std::int64_t NewestWritten() const;

    std::string folder_;  // "<dirTmp>/Kept/"
    int removalsPerExpire_ = RemovalsPerExpire;
    int maxEntries_ = MaxEntries;
    std::int64_t bootStart_ = 0;  // store seconds = bootStart_ + bootMs / 1000
    // The hours with entries and how many each holds.
    std::map<std::int64_t, int> buckets_;
    // The hours whose folders held partial entries when listed.
    std::set<std::int64_t> partHours_;
    struct TInMemory {
        TLumoKeptAnswer kept;
        std::int64_t written = 0;  // the store's seconds
    };
    std::map<TKey, TInMemory> inMemory_;
    // Folders given up, still to be emptied.
    std::vector<std::string> goneFolders_;
    // "Kept" as last listed; unknown (listed again) while a change may have
    // come within the file system's time stamp of that listing.
    struct TFolderStamp {
        std::int64_t modified = 0, changed = 0;
        std::uint64_t links = 0, inode = 0;
        bool operator==(const TFolderStamp&) const = default;
    };
    static TFolderStamp StampOf(const struct stat& st);
    std::optional<TFolderStamp> listed_;
    bool overCapSaid_ = false;
};

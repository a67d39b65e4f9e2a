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
#include <string>
#include <utility>
#include <vector>

class TPOSARequest;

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
    bool SameRequest(const TLumoKeptAnswer& other) const { return content == other.content; }
};

class TLumoKeptAnswers {
public:
    // How long an entry is kept after it was written.
    static constexpr std::int64_t KeepSeconds = 24 * 60 * 60;
    // Entries of one folder: written within one hour.
    static constexpr std::int64_t BucketSeconds = 60 * 60;
    // At most this many entries (about 4 KiB each on disk, about 200 MB);
    // a day of more requests gives up its oldest hour early.
    static constexpr int MaxEntries = 50000;
    // Entries removed at most per Expire(): the rest go at the next one.
    static constexpr int RemovalsPerExpire = 1000;

    // Reads the hours of writing present in the temporary folder's "Kept"
    // (their names, no entry's content). The store's time goes on from the
    // later of the wall clock and the newest hour found, by the monotonic
    // clock (platform::Clock): a clock set back or forward while Lumo runs
    // changes no entry's age, and one set back before a start makes the
    // entries it dated in the future as young as "now", not eternal.
    explicit TLumoKeptAnswers(std::string dirTmp, int removalsPerExpire = RemovalsPerExpire);

    // Writes the entry (whole or not at all); false, with the reason, when
    // it is kept in memory only (until WritePending manages it).
    bool Keep(const TLumoKeptAnswer& kept, std::string* error = nullptr);
    // The live entry of a caller's request id, newest first.
    std::optional<TLumoKeptAnswer> Find(const std::string& authorId, const std::string& requestId);
    // False while the entry of that caller's request id lies in memory only.
    bool OnDisk(const std::string& authorId, const std::string& requestId) const;
    // Writes the entries that only memory holds; gives how many still wait.
    int WritePending(std::string* error = nullptr);
    bool HasPending() const { return !inMemory_.empty(); }
    // Gives up the hours older than KeepSeconds (whole folders) and removes
    // up to removalsPerExpire of their files; gives the entries removed.
    int Expire();

    // The store's time in seconds (for tests).
    std::int64_t NowSeconds() const;
    // Entries counted on disk and in memory.
    int Count() const;
    std::string Folder() const { return folder_; }

private:
    using TKey = std::pair<std::string, std::string>;
    std::string BucketFolder(std::int64_t hour) const;
    std::string FileOf(std::int64_t hour, const TKey& key) const;
    bool Write(const TLumoKeptAnswer& kept, std::string* error);
    void GiveUpBucket(std::int64_t hour);
    void MakeRoom();

    std::string folder_;  // "<dirTmp>/Kept/"
    int removalsPerExpire_ = RemovalsPerExpire;
    std::int64_t anchorSeconds_ = 0;
    std::int64_t anchorMs_ = 0;
    // The hours with entries and how many each holds.
    std::map<std::int64_t, int> buckets_;
    struct TInMemory {
        TLumoKeptAnswer kept;
        std::int64_t hour = 0;
    };
    std::map<TKey, TInMemory> inMemory_;
    // Folders given up, still to be emptied.
    std::vector<std::string> goneFolders_;
};

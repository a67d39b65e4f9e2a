#pragma once
// Reads one request file: from Ledra's input folder, the command line, or
// the copy a TCP request is stored as. The file is read through a private
// copy in the temporary folder, raised to the interface version the engine
// works in, and removed from where it came once it has been read.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/LumoAnswerFile.h"
#include "engine/LumoPOSARequestsContainer.h"

class TPOSAPackTransformer;
class TPOSARequest;
struct TLumoTakenRequest;

// What a load found out about the file, whether it was taken or not.
struct TLumoRequestFileInfo {
    bool regular = false;  // a regular file (not a link) was opened
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    std::uint64_t device = 0;   // with the inode: which file it was
    std::uint64_t inode = 0;
    TLumoFileOwner owner;
    std::string failure;  // why it was not taken
    // The failure was the storage's (a full disk, a temporary folder that
    // may not be written), not the request's.
    bool storageFailure = false;
    bool noRequest = false;  // read, but no POSA request
    // A request file named on the command line that could not be removed
    // (its folder may be read but not written): why; it was taken anyway.
    std::string sourceKept;
    // Taken with its source left for RemoveTakenSources (a batch).
    bool sourcePending = false;
};

class TLumoRequestFileLoader {
public:
    static constexpr const char* EngineVersion = "2.1";
    static constexpr int RetryWaitMs = 100;
    // No request of Ledra comes near this; a larger file is not read at all.
    static constexpr std::int64_t MaxRequestBytes = 10 * 1024 * 1024;

    // Blocks for the given milliseconds between the two tries of LoadRetry.
    using Wait = std::function<void(int ms)>;

    TLumoRequestFileLoader(std::string dirTmp, const TPOSAPackTransformer* transformer);

    void SetWait(Wait wait);
    // A request named on the command line is answered even when its file
    // cannot be removed: no read tick will find it again.
    void SetSourceMayStay(bool mayStay) { sourceMayStay_ = mayStay; }
    // A batch: the sources of the requests taken stay where they are until
    // RemoveTakenSources, which flushes the temporary folder once for all
    // of them first (instead of once per file).
    void SetSourceRemovalDeferred(bool deferred) { sourceRemovalDeferred_ = deferred; }
    // Flushes the names of the working copies and records written since the
    // last call, then removes the source of every (path, working copy)
    // given. False for the whole batch when the flush fails; else the
    // requests whose source could not be removed are given up (record and
    // copy gone, the file stays) and their positions returned in failed.
    bool RemoveTakenSources(const std::vector<std::pair<std::string, std::string>>& taken,
                            std::vector<std::size_t>& failed, std::string& error) const;

    // The request, or nothing when the file is missing, cannot be copied,
    // is no POSA request yet (its writer may still be writing) or cannot be
    // removed after reading; the file then stays for a later try and no
    // temporary copy is left behind. Never raises.
    std::unique_ptr<TPOSARequest> Load(const std::string& path, std::string& receivedVersion,
                                       std::optional<TLumoFileTime>& fileTime) const;
    // The same, telling what it found. Only a regular file is read, never
    // one through a symbolic link. A request that is taken gets its record
    // in the journal of taken requests (with the client's mark and
    // address, if any) before its source is removed.
    std::unique_ptr<TPOSARequest> Load(const std::string& path, std::string& receivedVersion,
                                       std::optional<TLumoFileTime>& fileTime, TLumoRequestFileInfo& info,
                                       const std::string& socketMark = {}, const std::string& client = {}) const;
    // A request received as a document (a TCP/IP client's): taken from its
    // bytes under the name given, no file of that name being made. Nothing
    // reads its request after a run that ended unless it reached its device,
    // and then the device's mark flushes the folder: its working copy and
    // record are flushed (contents), the folder is not.
    std::unique_ptr<TPOSARequest> LoadDocument(const std::string& bytes, const std::string& name,
                                               std::string& receivedVersion, std::optional<TLumoFileTime>& fileTime,
                                               TLumoRequestFileInfo& info, const std::string& socketMark,
                                               const std::string& client) const;
    // Reads a working copy left in the temporary folder again (raised to
    // the engine's version); nothing when it is no request.
    std::unique_ptr<TPOSARequest> LoadCopy(const std::string& copy, std::string& receivedVersion) const;
    // One load of a file and what it found.
    struct TLoaded {
        std::string path;
        std::unique_ptr<TPOSARequest> request;  // nothing when not taken
        std::string receivedVersion;
        std::optional<TLumoFileTime> fileTime;
        TLumoRequestFileInfo info;
    };
    // Loads each file; a regular file that is no request yet (its writer
    // may just be finishing) is loaded once more after one short wait for
    // all of them. `handle` gets each request taken and each file given up,
    // with its last load; `stop`, asked before each file of the first
    // round, ends it early.
    void LoadRetry(const std::vector<std::string>& paths, const std::function<void(TLoaded&)>& handle,
                   const std::function<bool()>& stop = {}) const;
    // The same for one file.
    TLoaded LoadRetry(const std::string& path) const;
    std::unique_ptr<TPOSARequest> LoadRetry(const std::string& path, std::string& receivedVersion,
                                            std::optional<TLumoFileTime>& fileTime) const;

    // A new name "<GUID>.tmp" in the temporary folder.
    std::string NewTempFileName() const;
    const std::string& DirTmp() const { return dirTmp_; }

    // Creation time of a file (its change time where the file system keeps
    // no birth time); nothing when it cannot be read.
    static std::optional<TLumoFileTime> FileCreationTime(const std::string& path);

private:
    // Removes the source of a taken request; false (the request given up:
    // its record and copy gone) when it stays and may not.
    bool RemoveSource(const std::string& path, const std::string& copy, TLumoRequestFileInfo& info) const;

    // Writes the working copy named in the record, reads the request from
    // it and writes the record; nothing (info says why) when a write fails
    // or the bytes are no request.
    std::unique_ptr<TPOSARequest> Record(const std::string& bytes, const TLumoTakenRequest& record, std::string& text,
                                         TLumoRequestFileInfo& info) const;
    std::unique_ptr<TPOSARequest> Take(const std::string& path, const std::string& copy, std::string& receivedVersion,
                                       std::optional<TLumoFileTime>& fileTime, TLumoRequestFileInfo& info,
                                       const std::string& socketMark, const std::string& client) const;
    std::unique_ptr<TPOSARequest> Raise(std::unique_ptr<TPOSARequest> request, const std::string& text) const;

    std::string dirTmp_;  // with its trailing separator
    const TPOSAPackTransformer* transformer_;
    Wait wait_;
    bool sourceMayStay_ = false;
    bool sourceRemovalDeferred_ = false;
};

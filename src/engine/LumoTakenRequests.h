#pragma once
// The journal of requests taken from where they came (the input folder, a
// TCP connection, the command line) but not yet answered. Next to a
// request's working copy "<GUID>.tmp" in the temporary folder lies
// "<GUID>.taken", naming the program run that holds it, the source file
// and its identity, the client's mark, the source's creation time and
// owner. Before the request goes to the device, and once it is answered,
// the record says so in a line added at its end (one flush, no new file);
// answered, it stays until the archive copies are written, and then goes.
//
// A run that ends in the middle of a batch (killed, a power cut) leaves its
// records behind; the next run takes those requests again, and answers one
// that was on the device without sending it there a second time.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/LumoAnswerFile.h"
#include "platform/ProcessIdentity.h"
#include "platform/SafeFile.h"

// Which file a request was taken from: a new file dropped under the same
// name (a resend after a crash) is another request.
struct TLumoSourceIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds
    bool operator==(const TLumoSourceIdentity&) const = default;
};

// What an answered request still needs when the run ends before its
// archive copies are written: its answer copy and the archive's names.
struct TLumoAnsweredRequest {
    std::string answerCopy;     // the answer "<GUID>.tmp" in the temporary folder
    std::string archiveFolder;  // the month folder of the archive; empty: not archived
    std::string requestGuid;
    double start = 0;           // the processing start (the archive names carry it)
};

struct TLumoLeftovers {
    std::vector<std::string> parts;
    std::vector<std::string> copies;
};

struct TLumoTakenRequest {
    std::string copy;        // the working copy "<GUID>.tmp"
    platform::ProcessIdentity holder;  // pid 0: held by no run (to be taken again)
    std::string source;      // where the request came from
    std::string socketMark;  // the client of a TCP/IP request
    std::string client;      // that client's address, for the log
    std::optional<std::int64_t> fileTime;
    std::optional<TLumoFileOwner> owner;
    std::optional<TLumoSourceIdentity> sourceIdentity;
    std::optional<TLumoAnsweredRequest> answered;  // answered, its archive copies not yet written
    bool running = false;    // it was on the device when the record was read
};

namespace LumoTakenRequests {

std::string RecordName(const std::string& copy);
std::string RunningName(const std::string& copy);

// Writes the record (whole or not at all); held by this run, it first takes
// this run's run file in the record's folder. Error (when given) names the
// file and the reason. With SafeSync::File only its content
// is flushed: a record new to the folder then needs the folder flushed before
// anything relies on it; a record that replaces one is as good lost as
// kept (the old one says the same to a recovery).
bool Write(const TLumoTakenRequest& record, std::string* error = nullptr,
           platform::SafeSync sync = platform::SafeSync::FileAndFolder);
// Reads the record of a working copy (and whether its request is running).
std::optional<TLumoTakenRequest> Read(const std::string& copy);
// The request is answered: the record goes, then the running mark.
void Remove(const std::string& copy);
// Gives the request up for a later tick of any run (its answer could not be
// written); the running mark stays.
void Release(const std::string& copy);
// Marks the request as being on the device; false when the mark cannot be
// written. A request without a record gets a mark file "<GUID>.running".
bool MarkRunning(const std::string& copy);
// Notes in the record that the request was answered (never to be answered
// again) and what its archive copies need; false when it cannot be written.
bool MarkAnswered(const std::string& copy, const TLumoAnsweredRequest& answered);
// Both marks reach the disk before they return true; so does the record's
// name when it was last replaced with SafeSync::File (its folder is
// flushed then, once for every record replaced in it).

// The identity of a file (not followed through a link); nothing when it is gone.
std::optional<TLumoSourceIdentity> SourceIdentity(const std::string& path);

// What a killed run leaves in the temporary folder besides its records,
// once it is older than minAgeSeconds (younger ones may belong to a running
// program's write in progress), by the names Lumo itself gives, never
// another's file: partial files of a replacement ("<name>.<GUID>.part"),
// the answer writer's ".lumo-<GUID>.tmp", running marks without a record, and,
// when no record names them, working copies and device exchange files
// "<GUID>.tmp" (and "<GUID>_<GUID>.tmp") and stored TCP/IP requests
// "<author>_<GUID>.arq". Working copies and exchange files must be older
// than copyMinAgeSeconds: a device's program may read its file that long.
TLumoLeftovers Leftovers(const std::string& dirTmp, std::int64_t minAgeSeconds, std::int64_t copyMinAgeSeconds);

// The temporary files of Lumo's writes elsewhere, older than minAgeSeconds:
// in folder, the answer writer's ".lumo-<GUID>.tmp" (with answerTemps: a
// folder this run wrote answers into) and, for each of the file names
// given (the configuration file and its backup), "<name>.<GUID>.part";
// with anyPart (a folder only Lumo writes: the archive), every
// "<name>.<GUID>.part".
std::vector<std::string> ForeignLeftovers(const std::string& folder, const std::vector<std::string>& fileNames,
                                          std::int64_t minAgeSeconds, bool anyPart = false, bool answerTemps = true);

// Records in the temporary folder that no living run holds: left by a run
// that ended (killed and not yet reaped by its parent too), or released. A
// run lives while it holds its run file there locked (platform::HoldRunLock);
// a record of an earlier version, with no run file, by its process.
std::vector<TLumoTakenRequest> Orphans(const std::string& dirTmp);

}  // namespace LumoTakenRequests

#pragma once
// The journal of requests taken from where they came (the input folder, a
// TCP connection, the command line) but not yet answered. Next to a
// request's working copy "<GUID>.tmp" in the temporary folder lies
// "<GUID>.taken", naming the program run that holds it, the source file,
// the client's mark, the source's creation time and owner. While the
// request is on the device, "<GUID>.running" lies there too.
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

struct TLumoTakenRequest {
    std::string copy;        // the working copy "<GUID>.tmp"
    platform::ProcessIdentity holder;  // pid 0: held by no run (to be taken again)
    std::string source;      // where the request came from
    std::string socketMark;  // the client of a TCP/IP request
    std::optional<std::int64_t> fileTime;
    std::optional<TLumoFileOwner> owner;
    bool running = false;    // it was on the device when the record was read
};

namespace LumoTakenRequests {

std::string RecordName(const std::string& copy);
std::string RunningName(const std::string& copy);

// Writes the record (whole or not at all), held by this run.
bool Write(const TLumoTakenRequest& record);
// Reads the record of a working copy (and whether its request is running).
std::optional<TLumoTakenRequest> Read(const std::string& copy);
// The request is answered: the record goes, then the running mark.
void Remove(const std::string& copy);
// Gives the request up for a later tick of any run (its answer could not be
// written); the running mark stays.
void Release(const std::string& copy);
// Marks the request as being on the device; false when the mark cannot be written.
bool MarkRunning(const std::string& copy);

// Records in the temporary folder that no running program holds: left by
// a run that ended, or released.
std::vector<TLumoTakenRequest> Orphans(const std::string& dirTmp);

}  // namespace LumoTakenRequests

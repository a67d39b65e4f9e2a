#pragma once
// Writing an answer file where Ledra asked for it, safely: the file appears
// whole or not at all, never through a symbolic link (neither the file nor,
// for a place a request named, any folder on the way to it), never over a
// folder nor a device; a link or a FIFO under its name is replaced by the
// answer without being opened (what a link led to stays as it was); and,
// when Lumo runs as root, only where the owner of the request file could
// have written it.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/SafeFile.h"

// Who wrote a request file; its answer is written with this identity when
// Lumo runs as root.
struct TLumoFileOwner {
    std::uint32_t uid = 0;
    std::uint32_t gid = 0;
};

enum class TLumoWriteResult {
    Written,
    // The target may not be written there (no folder, no right, a link on
    // the way, a folder or a device under its name): the answer belongs in
    // the output folder instead.
    Refused,
    // Writing itself failed (a full disk, an input/output error): nothing
    // that looks like an answer was left, and trying later may work.
    Failed,
};

// The answer writer's temporary file in the target's folder is named
// ".lumo-<GUID>.tmp": a mark of Lumo's own, so that the sweep after a run
// that ended never takes another program's file for one of these.
constexpr const char* LumoAnswerTempPrefix = ".lumo-";
constexpr const char* LumoAnswerTempExtension = ".tmp";
bool IsLumoAnswerTempName(const std::string& fileName);

// Writes bytes to path through a new file in the same folder and a rename.
// With an owner (the answer goes where the request named), a link in any
// component of the folder refuses the place; with an owner and Lumo running
// as root, every check and write is made with the owner's identity. error
// says what went wrong. sync: what reaches the disk before Written is
// reported (an answer delivered: its content and its name; a copy that only
// the archive reads: nothing). begun, when given, is set once the
// temporary file was made in the folder (the folder has Lumo's files).
TLumoWriteResult LumoWriteAnswerFile(const std::string& path, const std::string& bytes,
                                     const std::optional<TLumoFileOwner>& owner, std::string& error,
                                     platform::SafeSync sync = platform::SafeSync::FileAndFolder,
                                     bool* begun = nullptr);

// The answer's file name with a mark of its own before the extension
// ("účtenka.ars" → "účtenka.<GUID>.ars"), within the file system's limit.
std::string LumoOwnAnswerName(const std::string& fileName);

// For an answer that can go neither where it was asked nor under its name
// in the output folder: writes it into folder (one of Lumo's own) under a
// name of its own made from fileName, never over anything that is there.
// path is where it went.
TLumoWriteResult LumoWriteAnswerUnderOwnName(const std::string& folder, const std::string& fileName,
                                             const std::string& bytes, std::string& path, std::string& error);

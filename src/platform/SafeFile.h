#pragma once
// Replacing a file safely: the new content goes to a temporary file in the
// target's folder; every write, the flush to the disk and the close are
// checked, and only a file that holds all of it is renamed over the target.
// On any failure (a full disk, a folder that may not be written) the old
// file stays as it was, no temporary file is left, and the error names the
// file and the system's reason ("No space left on device").
#include <string>
#include <string_view>

namespace platform {

// Writes bytes as the new content of target. A file that exists keeps its
// permissions (and its owner, when this program may give it away); a new
// one is made with newMode (less the process's umask).
bool SafeWriteFile(const std::string& target, std::string_view bytes, std::string* error = nullptr,
                   unsigned newMode = 0666);

// Copies the content of source over target in the same safe way.
bool SafeCopyFileContent(const std::string& source, const std::string& target, std::string* error = nullptr);

// The temporary file of a replacement is named "<target>.<GUID>.part"; a
// program killed in the middle of one leaves it behind.
constexpr const char* SafeWritePartExtension = ".part";

}  // namespace platform

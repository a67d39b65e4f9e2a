#pragma once
// Reading a file of the user's own configuration (lumo.cfg, lumo.ini, their
// backups), which may lie behind the user's link. The name is opened without
// waiting, so a FIFO or a device under it never holds the program, and only
// what was opened is judged (not what an earlier look found): it is read
// when it is a regular file no longer than the caller's limit.
#include <cstdint>
#include <string>

namespace platform {

struct TRegularFileRead {
    // 0: read whole. Else why not: the open's errno (ENOENT: nothing there),
    // EISDIR for a folder, EINVAL for anything else that is no regular file
    // (`mode` says what), EFBIG for a file longer than the limit (`size`
    // says how long), or the read's errno.
    int failure = 0;
    // The type and permission bits of what was opened; 0 when nothing was.
    unsigned mode = 0;
    std::uint64_t size = 0;
};

// Reads the file into bytes (cleared unless read whole). With bytes null,
// only opens and judges it.
TRegularFileRead ReadRegularFile(const std::string& path, std::string* bytes, std::uint64_t maxBytes);

// Reads from the open file fd until its end, but never more than `limit`
// bytes, appended to bytes; 0, or the read's errno.
int ReadAtMost(int fd, std::uint64_t limit, std::string& bytes);

// What the opened thing is, in the shop's words ("pojmenovaná roura",
// "zařízení", "složka", ...), for a mode that is no regular file.
std::string FileKindText(unsigned mode);

}  // namespace platform

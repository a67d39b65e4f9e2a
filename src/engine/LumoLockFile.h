#pragma once
// The lock that lets only one Lumo at a time work on folders that several
// Lumo instances share (a terminal server, or a second copy started by
// hand): whoever holds "UniqLck.acc" in the temporary folder runs its
// batch, the others skip their tick and try again on the next one.
#include <string>

class TLumoLockFile {
public:
    static constexpr const char* FileName = "UniqLck.acc";

    // The lock file of a temporary folder (with or without its trailing separator).
    static std::string LockFileName(const std::string& dirTmp);

    explicit TLumoLockFile(std::string dirTmp);
    TLumoLockFile(const TLumoLockFile&) = delete;
    TLumoLockFile& operator=(const TLumoLockFile&) = delete;
    ~TLumoLockFile();  // releases a lock still held

    // Creates the lock file empty when it is missing; false with the
    // system's text when it cannot be created. A link or FIFO under the name
    // is not followed; a folder there is no lock file.
    bool EnsureLockFile(std::string& error) const;
    // Takes the lock without waiting; false when another holder has it or
    // the file cannot be created or opened (error then names why). A link,
    // FIFO or device under the name is replaced by a new lock file (what a
    // link led to is untouched): Replaced() then says what it was.
    bool AcquireLock(std::string& error);
    const std::string& Replaced() const { return replaced_; }
    void ReleaseLock();
    bool IsHeld() const { return fd_ >= 0; }

private:
    std::string dirTmp_;
    int fd_ = -1;
    std::string replaced_;
};

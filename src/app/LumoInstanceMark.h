#pragma once
// One Lumo runs in the background per base folder. It marks the folder for
// its whole life with a lock on Tmp/LumoInstance.lck, whose text is its pid,
// so that a second one started on the same folder can name it and end. The
// file goes when that Lumo ends cleanly.
// Request files given on the command line are answered beside it (the lock
// file of the read tick keeps the two from processing at the same time).
#include <string>
#include <sys/types.h>

class TLumoInstanceMark {
public:
    static constexpr const char* FileName = "LumoInstance.lck";

    // `tmpFolder` ends with "/".
    explicit TLumoInstanceMark(std::string tmpFolder);
    ~TLumoInstanceMark();
    TLumoInstanceMark(const TLumoInstanceMark&) = delete;
    TLumoInstanceMark& operator=(const TLumoInstanceMark&) = delete;

    enum class TTake {
        Taken,           // this Lumo holds the mark
        HeldByAnother,   // another Lumo runs on the folder: Holder() says which
        Failed,          // the mark file cannot be made or locked (no other Lumo)
    };
    TTake Take();
    bool Held() const { return fd_ >= 0; }
    // The pid of the Lumo holding the mark, as it wrote it; 0 when unknown.
    pid_t Holder() const { return holder_; }
    const std::string& Path() const { return path_; }
    // What Take() found under the name in a mark's stead (a link, a FIFO)
    // and replaced, for the error output; empty when nothing.
    const std::string& Replaced() const { return replaced_; }

    // What a second Lumo says before it ends (Czech, like the tray).
    static std::string SecondLumoText(const std::string& baseFolder, pid_t holder);

    // Whether a Lumo other than this process holds the mark of `tmpFolder`
    // now, looked up without touching the lock (a Lumo starting meanwhile
    // must still get it); its pid as it wrote it (0 when unknown).
    static bool HeldElsewhere(const std::string& tmpFolder, pid_t& holder);
    // Who may hold a busy serial port, for its error text: the Lumo running
    // on this base folder when there is one ("běžící Lumo této základní
    // složky, pid 4711"), else empty.
    static std::string PortHolderText(const std::string& tmpFolder);

private:
    std::string path_;
    int fd_ = -1;
    pid_t holder_ = 0;
    std::string replaced_;
};

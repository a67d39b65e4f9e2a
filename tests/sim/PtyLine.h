#pragma once
// The far end of a serial line for tests: a pseudo-terminal whose slave side
// the program opens as its serial port (linked as COMN), and whose master
// side a simulator reads and writes.
#include <string>

namespace sim {

// Whether a living program holds the device under one of the names it is
// locked by (Qt's "LCK..pts_3", the base name "LCK..3", the numbers
// "LCK.136.003") in /var/lock, /run/lock or /tmp: a lock file naming a
// living process, or anything there that is no file.
bool HeldUnderItsName(const std::string& device);

class TPtyLine {
public:
    TPtyLine();
    ~TPtyLine();
    TPtyLine(const TPtyLine&) = delete;
    TPtyLine& operator=(const TPtyLine&) = delete;

    bool IsOpen() const { return master_ >= 0; }
    const std::string& SlavePath() const { return slavePath_; }
    // Makes COM<portNumber> open this line: a link <folder>/COM<N> to the
    // slave device, and the program's serial link folder set to folder.
    void LinkAsPort(const std::string& folder, int portNumber) const;

    // Bytes that arrived within timeoutMs (empty when none).
    std::string Read(int timeoutMs);
    void Write(const std::string& bytes);
    // Writes and waits (up to timeoutMs of the machine's time) until the bytes
    // wait in the program's side of the line, or as many of them as it holds:
    // a test on a simulated clock needs them there before its clock moves on.
    bool WriteDelivered(const std::string& bytes, int timeoutMs = 60000);
    // The device goes away: the program's next read or write on the port fails.
    void Close();

private:
    int master_ = -1;
    int slaveKeeper_ = -1;
    std::string slavePath_;
};

}  // namespace sim

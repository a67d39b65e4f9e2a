#pragma once
// A simulated EFox printer speaking ProFis on a pseudo-terminal. It keeps
// every request line, answers each with "mnemonic TAB RSP TAB code ..." and
// keeps the few things a printer remembers: properties (serial number,
// automatic drawer opening, training and tender registration), the receipt
// and Z report numbers, the tender names. Tests queue a result code, a
// delay, garbage or silence for the next line of a mnemonic.
#include "sim/PtyLine.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

struct TProFisReply {
    int code = 0;            // result code of the answer
    int delayMs = 0;         // before the answer
    bool silent = false;     // no answer at all
    std::string raw;         // when set, sent instead of a built answer

    static TProFisReply Code(int code) { return {code, 0, false, {}}; }
    static TProFisReply Delayed(int ms) { return {0, ms, false, {}}; }
    static TProFisReply Silent() { return {0, 0, true, {}}; }
    static TProFisReply Raw(std::string bytes) { return {0, 0, false, std::move(bytes)}; }
};

class TEFoxProFisSim {
public:
    TEFoxProFisSim();
    ~TEFoxProFisSim();

    void LinkAsPort(const std::string& folder, int portNumber) { line_.LinkAsPort(folder, portNumber); }
    TPtyLine& Line() { return line_; }

    // The next request of the mnemonic gets this reply.
    void QueueReply(const std::string& mnemonic, TProFisReply reply);
    void SetProperty(int id, const std::string& value);
    std::string Property(int id) const;
    void SetCounters(int receiptNumber, int reportZNumber);
    void SetTenderName(int id, const std::string& name);

    // Request lines received so far (each without its LF).
    std::vector<std::string> Lines() const;
    // Mnemonics of the lines received so far.
    std::vector<std::string> Mnemonics() const;
    void Clear();
    bool WaitForLines(std::size_t count, int timeoutMs) const;

private:
    void Run();
    std::string Answer(const std::vector<std::string>& fields, int code);

    TPtyLine line_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::string pending_;
    std::vector<std::string> lines_;
    std::map<std::string, std::deque<TProFisReply>> queued_;
    std::map<int, std::string> properties_;
    std::map<int, std::string> tenders_;
    int receiptNumber_ = 100;
    int reportZNumber_ = 10;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sim

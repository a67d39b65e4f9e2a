#pragma once
// A simulated EFox printer speaking ProFis on a pseudo-terminal: one
// request per line, each answered with "mnemonic TAB RSP TAB code ..." from
// what a printer keeps: its properties (serial number, automatic drawer
// opening, training and tender registration), the receipt and Z report
// numbers, the tender names. Tests queue a result code, a delay, garbage
// or silence for the next line of a mnemonic.
#include "sim/LineDeviceSim.h"

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct TProFisReply {
    int code = 0;         // result code of the answer
    int delayMs = 0;      // before the answer
    bool silent = false;  // no answer at all
    std::string raw;      // when set, sent instead of a built answer

    static TProFisReply Code(int code) { return {code, 0, false, {}}; }
    static TProFisReply Delayed(int ms) { return {0, ms, false, {}}; }
    static TProFisReply Silent() { return {0, 0, true, {}}; }
    static TProFisReply Raw(std::string bytes) { return {0, 0, false, std::move(bytes)}; }
};

class TEFoxProFisSim : public TLineDeviceSim {
public:
    TEFoxProFisSim();
    ~TEFoxProFisSim() override;

    // The next request of the mnemonic gets this reply.
    void QueueReply(const std::string& mnemonic, TProFisReply reply);
    void SetProperty(int id, const std::string& value);
    std::string Property(int id) const;
    void SetCounters(int receiptNumber, int reportZNumber);
    // "gD" of the receipt number answers these bytes instead of the counter:
    // a printer's own text, letters and all.
    void SetReceiptNumberText(const std::string& bytes);
    void SetTenderName(int id, const std::string& name);

    // Request lines received so far (each without its LF), and their mnemonics.
    std::vector<std::string> Lines() const;
    std::vector<std::string> Mnemonics() const;

private:
    bool Respond(const std::string& mnemonic, const std::string& request, TSimReply& reply);
    std::string Answer(const std::vector<std::string>& fields, int code);

    mutable std::mutex state_;
    std::map<std::string, std::deque<TProFisReply>> replies_;
    std::map<int, std::string> properties_;
    std::map<int, std::string> tenders_;
    int receiptNumber_ = 100;
    int reportZNumber_ = 10;
    std::string receiptNumberText_;
};

}  // namespace sim

#pragma once
// A simulated Euro-50T register of the ET line protocol on a pseudo-terminal.
// Every request line gets one answer line: the word, "RSP", the return code
// (0 unless a test queued another) and the command's answer fields. It keeps
// a little state of its own: the open receipt (items and payments), the
// receipt and Z report counters, and the records of its tables PRICECONFIG,
// TAXGROUP and TAXSETTING, which GETREC reads and SETREC writes.
#include "sim/LineDeviceSim.h"

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

class TETRegisterSim : public TLineDeviceSim {
public:
    TETRegisterSim();
    ~TETRegisterSim() override;

    // One answer line: word, RSP, code, fields, LF.
    static std::string Answer(const std::string& word, std::int64_t code, const std::vector<std::string>& fields = {});
    // The next request with this word is answered with the code (and no fields).
    void QueueReturnCode(const std::string& word, std::int64_t code);
    void SetSerialNumber(const std::string& value);
    void SetCounters(int lastReport, int lastReceipt);
    // GETFISCALINFO reports these bytes as the receipt number
    // instead of the counter: a register's own text, letters and all.
    void SetReceiptNumberText(const std::string& bytes);
    // A record of a table, its values in member order.
    void SetRecord(const std::string& table, const std::string& id, const std::vector<std::string>& values);
    std::vector<std::string> Record(const std::string& table, const std::string& id) const;

    // The request lines received, without their LF.
    std::vector<std::string> Lines() const;
    // The words of the request lines, in order.
    std::vector<std::string> Words() const;
    int LastReport() const;
    int LastReceipt() const;
    bool ReceiptOpen() const;

private:
    bool Respond(const std::string& word, const std::string& line, TSimReply& reply);

    mutable std::mutex stateMutex_;
    std::string serial_ = "ET00012345";
    int lastReport_ = 41;
    int lastReceipt_ = 122;
    std::string receiptNumberText_;
    bool receiptOpen_ = false;
    bool paying_ = false;
    std::map<std::string, std::vector<std::string>> records_;  // "table/id"
};

}  // namespace sim

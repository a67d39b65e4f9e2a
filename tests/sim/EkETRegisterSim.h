#pragma once
// A simulated EuroEk register on a pseudo-terminal. It takes EkET request
// lines and answers each one like the register: CONNECT, DISCONNECT and the
// document commands with return code 0, GETDEVINFO with its serial number,
// GETFISCALINFO with the state of the last document, and SETHEAD / GETREC /
// SETREC on its own tables. A test can make it refuse a command with a
// return code, stay silent, answer late or in pieces, or answer with any
// bytes.
#include "sim/LineDeviceSim.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct TEkETReply {
    std::string bytes;            // empty: the register's own answer
    std::int64_t returnCode = 0;  // with empty bytes: the code of the own answer
    int delayMs = 0;              // before the first byte
    int chunkSize = 0;            // 0: all at once; else pieces of this many bytes
    int gapMs = 0;                // between pieces
    bool silent = false;          // no answer at all

    static TEkETReply Silent() { TEkETReply r; r.silent = true; return r; }
    static TEkETReply Code(std::int64_t code) { TEkETReply r; r.returnCode = code; return r; }
    static TEkETReply Late(int delayMs) { TEkETReply r; r.delayMs = delayMs; return r; }
    static TEkETReply Bytes(std::string bytes, int chunkSize = 0, int gapMs = 0)
    {
        TEkETReply r;
        r.bytes = std::move(bytes);
        r.chunkSize = chunkSize;
        r.gapMs = gapMs;
        return r;
    }
};

class TEkETRegisterSim : public TLineDeviceSim {
public:
    TEkETRegisterSim();
    ~TEkETRegisterSim() override;

    // The next request line with this command word gets the reply; then the
    // register answers on its own again.
    void QueueReply(const std::string& word, TEkETReply reply);
    // Every request line with this word gets the reply.
    void SetDefaultReply(const std::string& word, TEkETReply reply);

    // The register's data.
    void SetSerialNumber(const std::string& serial);
    // The GETFISCALINFO answer fields after the return code.
    void SetFiscalInfo(const std::vector<std::string>& fields);
    // A record of one of the register's tables, member by member.
    void SetRecord(const std::string& table, const std::string& record, const std::map<std::string, std::string>& values);
    std::string RecordValue(const std::string& table, const std::string& record, const std::string& member) const;

    // The command words received, in order.
    std::vector<std::string> Words() const;

private:
    bool Respond(const std::string& word, const std::string& request, TSimReply& reply);
    std::string OwnAnswer(const std::string& word, const std::vector<std::string>& fields, std::int64_t code);

    mutable std::mutex dataMutex_;
    std::map<std::string, std::deque<TEkETReply>> queued_;
    std::map<std::string, TEkETReply> defaults_;
    std::string serial_ = "EK000001";
    std::vector<std::string> fiscalInfo_ = {"R", "1", "O-0000-0001"};
    std::string headTable_;
    std::vector<std::string> headMembers_;
    std::map<std::string, std::map<std::string, std::map<std::string, std::string>>> tables_;
};

}  // namespace sim

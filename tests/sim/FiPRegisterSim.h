#pragma once
// A simulated FiskalPro register on a pseudo-terminal. It reads FiP request
// frames (0x01 0x01, length, body, XOR check byte), keeps every request body
// it took, and answers like a register: a result code for the document
// commands, data for the queries, the VAT sums of the open document, its
// eKasa state, and the erroneous document that blocks it. A test can queue
// its own answer for a command word: another result code, any bytes (a bad
// check byte, a refusal), late, in pieces, or none at all.
#include "sim/LineDeviceSim.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace sim {

struct TFiPSimReply {
    std::string raw{};    // the bytes sent as they are (when not empty)
    std::string body{};   // else an answer frame around this body; with
                          // neither, the register's own answer
    int delayMs = 0;      // before the first byte
    int chunkSize = 0;    // 0: all at once; else pieces of this many bytes
    int gapMs = 0;        // between pieces
    bool silent = false;  // no answer at all
};

class TFiPRegisterSim : public TLineDeviceSim {
public:
    TFiPRegisterSim();
    ~TFiPRegisterSim() override;

    // The next request of that word gets this reply instead of the register's own.
    void QueueReply(const std::string& word, TFiPSimReply reply);
    // Shorthand: the next request of that word is answered with this result code.
    void QueueCode(const std::string& word, std::uint8_t code);

    // The eKasa state FTEKASASTATE reports (0 ok, 6 blocked).
    void SetEKasaState(int state);
    // An erroneous document blocks the register: FTEKASASTATE reports 6 and
    // FTERRUID names this UID and eKasa error.
    void SetBlockingDocument(const std::string& uid, int eKasaError);
    void SetSerialNumber(const std::string& serial);
    void SetVatRates(const std::array<std::string, 5>& rates);
    void SetTenderName(int tender, const std::string& name);
    // The journal number the next closed document gets.
    void SetNextJournalNumber(int number);
    // FTDOCINFO reports an empty UID and this OKP.
    void SetOkpOnly(const std::string& okp);

    // Every request body taken, in order.
    std::vector<std::string> Bodies() const;
    // The command words of the bodies (the upper-case letters in front).
    std::vector<std::string> Words() const;
    void ClearBodies();

    static std::string AnswerFrame(const std::string& body);
    static std::string WordOf(const std::string& body);

private:
    bool Respond(const std::string& word, const std::string& frame, TSimReply& reply);
    std::string OwnAnswer(const std::string& word, const std::string& value);

    mutable std::mutex mutex_;
    std::size_t skipped_ = 0;  // requests before the last ClearBodies
    std::map<std::string, std::deque<TFiPSimReply>> queued_;

    // The register's own state.
    int eKasaState_ = 0;
    std::string blockingUid_;
    int blockingError_ = 0;
    std::string serial_ = "FP0001";
    std::array<std::string, 5> rates_{"20.00", "10.00", "0.00", "0.00", "0.00"};
    std::array<std::string, 10> tenders_{"Hotovost", "Karta", "Stravenky", "", "", "", "", "", "", ""};
    int journal_ = 1;
    std::string okpOnly_;
    std::string uid_;
    std::array<long long, 5> vatSums_{};  // hundredths per VAT index
    long long itemAmount_ = 0;
    long long discountAmount_ = 0;
};

}  // namespace sim

#pragma once
// Answers kept by request id for a while, for requests whose sender may send
// them again: a TCP/IP client whose connection broke before it read its
// answer, Ledra after Lumo ended with its request in hand. A resend with the
// same request id is answered from here and never reaches the device a
// second time. Each lies in the folder "Kept" of the temporary folder as
// "<id in hex>.kept".
#include <cstdint>
#include <optional>
#include <string>

struct TLumoKeptAnswer {
    std::string requestId;
    // It was on the device when Lumo ended: a resend is answered -1008.
    bool outcomeUnknown = false;
    // Otherwise the answer (interface 2.1), as the request first got it.
    std::string answer;
};

namespace LumoKeptAnswers {

// How long an answer is kept after it was written.
constexpr std::int64_t KeepSeconds = 24 * 60 * 60;

// The file of a request id; empty for an empty id.
std::string FileName(const std::string& dirTmp, const std::string& requestId);
// Writes the entry (whole or not at all); error (when given) says why not.
bool Keep(const std::string& dirTmp, const TLumoKeptAnswer& kept, std::string* error = nullptr);
// The entry of a request id that is younger than KeepSeconds.
std::optional<TLumoKeptAnswer> Find(const std::string& dirTmp, const std::string& requestId);
// Removes the entries older than maxAgeSeconds, and partial files of
// writes that a killed run left there; gives how many entries went.
int Expire(const std::string& dirTmp, std::int64_t maxAgeSeconds = KeepSeconds);

}  // namespace LumoKeptAnswers

/*
 * Answers ProFis request lines from a printer state held in memory. Each line reaches Respond,
 * which takes the oldest reply queued for its mnemonic, or a plain one with code 0, and has Answer
 * build the text and change the state unless the reply is silent or raw. Tests set and read the
 * same state from their own thread, so after construction both sides go through the mutex state_.
 */
#include "sim/EFoxProFisSim.h"

#include <chrono>

namespace sim {

namespace {

// Empty fields are kept, so positions stay fixed: "a", two tabs and "b" give "a", "" and "b". An
// empty line gives one empty part, which is why Answer may read fields[0] unchecked.
std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

std::string Field(const std::vector<std::string>& fields, std::size_t index)
{
    return index < fields.size() ? fields[index] : std::string();
}

// std::stoi reads a leading number, so "12x" gives 12. Text without one, or out of range, throws
// and becomes -1, which the maps then take as an ordinary key.
int ToInt(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return -1;
    }
}

}  // namespace

TEFoxProFisSim::TEFoxProFisSim() : TLineDeviceSim(MatchLines("\n", "\t"))
{
    properties_[11] = "EFX0001234";
    properties_[71] = "0";
    properties_[4] = "0";
    properties_[35] = "0";
    properties_[36] = "4";
    SetResponder([this](const std::string& key, const std::string& request, TSimReply& reply) {
        return Respond(key, request, reply);
    });
}

TEFoxProFisSim::~TEFoxProFisSim()
{
    // The responder uses members that are destroyed before the base class part, so the line has to
    // stop while they still exist.
    Stop();
}

void TEFoxProFisSim::QueueReply(const std::string& mnemonic, TProFisReply reply)
{
    std::lock_guard lock(state_);
    replies_[mnemonic].push_back(std::move(reply));
}

void TEFoxProFisSim::SetProperty(int id, const std::string& value)
{
    std::lock_guard lock(state_);
    properties_[id] = value;
}

std::string TEFoxProFisSim::Property(int id) const
{
    std::lock_guard lock(state_);
    const auto found = properties_.find(id);
    return found == properties_.end() ? std::string() : found->second;
}

void TEFoxProFisSim::SetCounters(int receiptNumber, int reportZNumber)
{
    std::lock_guard lock(state_);
    receiptNumber_ = receiptNumber;
    reportZNumber_ = reportZNumber;
}

void TEFoxProFisSim::SetReceiptNumberText(const std::string& bytes)
{
    std::lock_guard lock(state_);
    receiptNumberText_ = bytes;
}

void TEFoxProFisSim::SetTenderName(int id, const std::string& name)
{
    std::lock_guard lock(state_);
    tenders_[id] = name;
}

std::vector<std::string> TEFoxProFisSim::Lines() const
{
    std::vector<std::string> lines = Requests();
    for (auto& line : lines)
        if (!line.empty() && line.back() == '\n')
            line.pop_back();
    return lines;
}

std::vector<std::string> TEFoxProFisSim::Mnemonics() const
{
    std::vector<std::string> result;
    for (const auto& line : Lines())
        result.push_back(line.substr(0, line.find('\t')));
    return result;
}

bool TEFoxProFisSim::Respond(const std::string& mnemonic, const std::string& request, TSimReply& reply)
{
    std::string line = request;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    std::lock_guard lock(state_);
    TProFisReply planned;
    // A mnemonic without queued replies gets an empty queue here, which counts as nothing planned.
    auto& queue = replies_[mnemonic];
    if (!queue.empty()) {
        planned = queue.front();
        queue.pop_front();
    }
    reply.silent = planned.silent;
    reply.delayMs = planned.delayMs;
    // Silent and raw replies skip Answer, so such a request leaves no trace in the state: a silent
    // "eFR" does not count a receipt.
    if (!planned.silent)
        reply.bytes = planned.raw.empty() ? Answer(SplitTabs(line), planned.code) : planned.raw;
    return true;
}

// Builds the answer of one request line and updates the printer's state.
std::string TEFoxProFisSim::Answer(const std::vector<std::string>& fields, int code)
{
    const std::string& mnemonic = fields[0];
    std::string answer = mnemonic + "\tRSP\t" + std::to_string(code);
    // A refused command returns before the branches below and changes nothing.
    if (code != 0)
        return answer + "\n";
    if (mnemonic == "gP") {
        const std::string id = Field(fields, 2);
        answer += "\t" + id + "\t" + properties_[ToInt(id)];
    } else if (mnemonic == "sP") {
        properties_[ToInt(Field(fields, 2))] = Field(fields, 3);
    } else if (mnemonic == "gD") {
        const int item = ToInt(Field(fields, 2));
        std::string data;
        if (item == 75)
            data = std::to_string(reportZNumber_);
        else if (item == 46)
            data = receiptNumberText_.empty() ? std::to_string(receiptNumber_) : receiptNumberText_;
        else if (item == 26)
            data = tenders_[ToInt(Field(fields, 3))];
        answer += "\t" + data;
    } else if (mnemonic == "eFR") {
        ++receiptNumber_;
    } else if (mnemonic == "pZR") {
        ++reportZNumber_;
    } else if (mnemonic == "bT") {
        // Training is kept as property 4, so "gP" of 4 answers 1 after "bT" and 0 after "eT", and
        // "sP" can change it too.
        properties_[4] = "1";
    } else if (mnemonic == "eT") {
        properties_[4] = "0";
    } else if (mnemonic == "sPT") {
        tenders_[ToInt(Field(fields, 2))] = Field(fields, 3);
    }
    return answer + "\n";
}

}  // namespace sim

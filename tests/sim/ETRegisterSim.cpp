/*
 * Answers ET request lines from records, counters and a receipt state that follow the commands
 * received. Respond splits a line, first closes a receipt whose payments are over, then handles
 * the word and formats the result with Answer. Items open a receipt, payments mark it as being
 * paid, and the next other command counts it, so the order of the requests decides what the
 * counters say. The mutex guards this state between the responder and the test's calls.
 */
#include "sim/ETRegisterSim.h"

#include <algorithm>

namespace sim {

namespace {

std::vector<std::string> SplitTabs(const std::string& line)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const auto tab = line.find('\t', start);
        parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            break;
        start = tab + 1;
    }
    return parts;
}

std::string Field(const std::vector<std::string>& parts, std::size_t index)
{
    return index < parts.size() ? parts[index] : std::string();
}

}  // namespace

TETRegisterSim::TETRegisterSim() : TLineDeviceSim(MatchLines("\n", "\t"))
{
    // Keys are "table/id" and values stand in member order, the form in which GETREC sends them
    // and SETREC stores them.
    records_["PRICECONFIG/1"] = {"2", "2", "2"};
    records_["TAXGROUP/1"] = {"20.00", "1"};
    records_["TAXGROUP/2"] = {"10.00", "1"};
    records_["TAXGROUP/3"] = {"0.00", "0"};
    records_["TAXGROUP/4"] = {"20.00", "2"};
    records_["TAXSETTING/1"] = {"1"};
    SetResponder([this](const std::string& key, const std::string& request, TSimReply& reply) {
        return Respond(key, request, reply);
    });
}

TETRegisterSim::~TETRegisterSim()
{
    // The responder captures this object, so the line stops before the members it reads are
    // destroyed.
    Stop();
}

// Answer("GETREC", 0, {"20.00", "1"}) gives GETREC, RSP, 0, 20.00 and 1 joined by tabs, with an LF
// at the end. An empty field still adds its tab, so later fields keep their place.
std::string TETRegisterSim::Answer(const std::string& word, std::int64_t code, const std::vector<std::string>& fields)
{
    std::string line = word + "\tRSP\t" + std::to_string(code);
    for (const auto& field : fields)
        line += "\t" + field;
    return line + "\n";
}

void TETRegisterSim::QueueReturnCode(const std::string& word, std::int64_t code)
{
    // The line is built now, as finished bytes, so it carries none of the register's fields.
    QueueReply(word, {Answer(word, code)});
}

void TETRegisterSim::SetSerialNumber(const std::string& value)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    serial_ = value;
}

void TETRegisterSim::SetCounters(int lastReport, int lastReceipt)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    lastReport_ = lastReport;
    lastReceipt_ = lastReceipt;
}

void TETRegisterSim::SetReceiptNumberText(const std::string& bytes)
{
    std::lock_guard lock(stateMutex_);
    receiptNumberText_ = bytes;
}

void TETRegisterSim::SetRecord(const std::string& table, const std::string& id, const std::vector<std::string>& values)
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    records_[table + "/" + id] = values;
}

std::vector<std::string> TETRegisterSim::Record(const std::string& table, const std::string& id) const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    const auto it = records_.find(table + "/" + id);
    // A missing record and one stored without values both come back empty.
    return it == records_.end() ? std::vector<std::string>() : it->second;
}

std::vector<std::string> TETRegisterSim::Lines() const
{
    std::vector<std::string> lines;
    for (auto request : Requests()) {
        if (!request.empty() && request.back() == '\n')
            request.pop_back();
        lines.push_back(request);
    }
    return lines;
}

std::vector<std::string> TETRegisterSim::Words() const
{
    std::vector<std::string> words;
    for (const auto& line : Lines())
        words.push_back(line.substr(0, line.find('\t')));
    return words;
}

int TETRegisterSim::LastReport() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    return lastReport_;
}

int TETRegisterSim::LastReceipt() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    // A paid receipt is not in this number until a command other than PAYMENT has followed it.
    return lastReceipt_;
}

bool TETRegisterSim::ReceiptOpen() const
{
    std::lock_guard<std::mutex> lock(stateMutex_);
    // Still true after the last payment, since the receipt is closed by the next other command.
    return receiptOpen_;
}

bool TETRegisterSim::Respond(const std::string& word, const std::string& request, TSimReply& reply)
{
    std::string line = request;
    if (!line.empty() && line.back() == '\n')
        line.pop_back();
    const auto parts = SplitTabs(line);
    std::lock_guard<std::mutex> lock(stateMutex_);
    // A line it cannot read as a request gets the "missing parameter" code.
    if (Field(parts, 1) != "REQ") {
        // Returning here, before the payment step, keeps an unreadable line from closing a receipt
        // that is being paid.
        reply.bytes = Answer(word, -2147352571);
        return true;
    }
    // The payments of a receipt end it; the next command sees it counted.
    if (paying_ && word != "PAYMENT") {
        // From a count of 122, SALEITEM, PAYMENT, PAYMENT and GETFISCALINFO come through here
        // once, at the last word, so that answer already says 123.
        paying_ = false;
        receiptOpen_ = false;
        ++lastReceipt_;
    }
    std::vector<std::string> fields;
    if (word == "GETDEVINFO") {
        fields = {"E50T", "SK", "1.02", "3", "F", serial_};
    } else if (word == "GETFISCALINFO") {
        fields = {std::to_string(lastReport_),
                  receiptNumberText_.empty() ? std::to_string(lastReceipt_) : receiptNumberText_};
    } else if (word == "DUPLICATE") {
        if (lastReceipt_ == 0) {
            reply.bytes = Answer(word, -2147221470);  // no sale to copy
            return true;
        }
        fields = {std::to_string(lastReport_), std::to_string(lastReceipt_)};
    } else if (word == "MAKEREPORT") {
        ++lastReport_;
    } else if (word == "SALEITEM" || word == "RETURNITEM" || word == "REGISTERINVOICE" ||
               word == "RETURNINVOICE" || word == "PRICEADJUST") {
        // Further items only set the flag again, so a receipt counts once however many items it
        // has.
        receiptOpen_ = true;
    } else if (word == "PAYMENT") {
        // A payment without an open receipt leaves this false, and nothing is counted afterwards.
        paying_ = receiptOpen_;
    } else if (word == "GETREC") {
        const auto it = records_.find(Field(parts, 2) + "/" + Field(parts, 3));
        if (it == records_.end()) {
            reply.bytes = Answer(word, -2147090425);  // no such record
            return true;
        }
        fields = it->second;
    } else if (word == "SETREC") {
        // The whole record is replaced, not merged. Values start at the fifth part: SETREC, REQ,
        // TAXGROUP, 1, 20.00, 1 stores {"20.00", "1"} under "TAXGROUP/1". The minimum keeps the
        // start inside a shorter line, which stores an empty record.
        records_[Field(parts, 2) + "/" + Field(parts, 3)] =
            std::vector<std::string>(parts.begin() + std::min<std::size_t>(parts.size(), 4), parts.end());
    }
    reply.bytes = Answer(word, 0, fields);
    return true;
}

}  // namespace sim

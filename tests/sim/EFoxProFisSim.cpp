#include "sim/EFoxProFisSim.h"

#include <chrono>

namespace sim {

namespace {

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

int ToInt(const std::string& text)
{
    try {
        return std::stoi(text);
    } catch (...) {
        return -1;
    }
}

}  // namespace

TEFoxProFisSim::TEFoxProFisSim() : thread_([this] { Run(); })
{
    properties_[11] = "EFX0001234";
    properties_[71] = "0";
    properties_[4] = "0";
    properties_[35] = "0";
    properties_[36] = "4";
}

TEFoxProFisSim::~TEFoxProFisSim()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TEFoxProFisSim::QueueReply(const std::string& mnemonic, TProFisReply reply)
{
    std::lock_guard lock(mutex_);
    queued_[mnemonic].push_back(std::move(reply));
}

void TEFoxProFisSim::SetProperty(int id, const std::string& value)
{
    std::lock_guard lock(mutex_);
    properties_[id] = value;
}

std::string TEFoxProFisSim::Property(int id) const
{
    std::lock_guard lock(mutex_);
    const auto found = properties_.find(id);
    return found == properties_.end() ? std::string() : found->second;
}

void TEFoxProFisSim::SetCounters(int receiptNumber, int reportZNumber)
{
    std::lock_guard lock(mutex_);
    receiptNumber_ = receiptNumber;
    reportZNumber_ = reportZNumber;
}

void TEFoxProFisSim::SetTenderName(int id, const std::string& name)
{
    std::lock_guard lock(mutex_);
    tenders_[id] = name;
}

std::vector<std::string> TEFoxProFisSim::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> TEFoxProFisSim::Mnemonics() const
{
    std::vector<std::string> result;
    for (const auto& line : Lines())
        result.push_back(line.substr(0, line.find('\t')));
    return result;
}

void TEFoxProFisSim::Clear()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

bool TEFoxProFisSim::WaitForLines(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lines_.size() >= count; });
}

// Builds the answer of one request line and updates the printer's state.
std::string TEFoxProFisSim::Answer(const std::vector<std::string>& fields, int code)
{
    const std::string& mnemonic = fields[0];
    std::string answer = mnemonic + "\tRSP\t" + std::to_string(code);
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
            data = std::to_string(receiptNumber_);
        else if (item == 26)
            data = tenders_[ToInt(Field(fields, 3))];
        answer += "\t" + data;
    } else if (mnemonic == "eFR") {
        ++receiptNumber_;
    } else if (mnemonic == "pZR") {
        ++reportZNumber_;
    } else if (mnemonic == "bT") {
        properties_[4] = "1";
    } else if (mnemonic == "eT") {
        properties_[4] = "0";
    } else if (mnemonic == "sPT") {
        tenders_[ToInt(Field(fields, 2))] = Field(fields, 3);
    }
    return answer + "\n";
}

void TEFoxProFisSim::Run()
{
    while (!stop_) {
        const std::string bytes = line_.Read(20);
        if (bytes.empty())
            continue;
        pending_ += bytes;
        std::size_t end;
        while ((end = pending_.find('\n')) != std::string::npos) {
            const std::string line = pending_.substr(0, end);
            pending_.erase(0, end + 1);
            const auto fields = SplitTabs(line);
            TProFisReply reply;
            std::string answer;
            {
                std::lock_guard lock(mutex_);
                lines_.push_back(line);
                auto& queue = queued_[fields[0]];
                if (!queue.empty()) {
                    reply = queue.front();
                    queue.pop_front();
                }
                if (!reply.silent)
                    answer = reply.raw.empty() ? Answer(fields, reply.code) : reply.raw;
            }
            changed_.notify_all();
            if (reply.silent)
                continue;
            if (reply.delayMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(reply.delayMs));
            line_.Write(answer);
        }
    }
}

}  // namespace sim

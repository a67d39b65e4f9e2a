#include "sim/EkETRegisterSim.h"

#include <chrono>

namespace sim {

namespace {

void Sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

std::vector<std::string> SplitTabs(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t tab = text.find('\t', start);
        parts.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return parts;
        start = tab + 1;
    }
}

}  // namespace

TEkETRegisterSim::TEkETRegisterSim() : thread_([this] { Run(); }) {}

TEkETRegisterSim::~TEkETRegisterSim()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TEkETRegisterSim::QueueReply(const std::string& word, TEkETReply reply)
{
    std::lock_guard lock(mutex_);
    queued_[word].push_back(std::move(reply));
}

void TEkETRegisterSim::SetDefaultReply(const std::string& word, TEkETReply reply)
{
    std::lock_guard lock(mutex_);
    defaults_[word] = std::move(reply);
}

void TEkETRegisterSim::SendNow(const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    toSend_.push_back(bytes);
}

void TEkETRegisterSim::SetSerialNumber(const std::string& serial)
{
    std::lock_guard lock(mutex_);
    serial_ = serial;
}

void TEkETRegisterSim::SetFiscalInfo(const std::vector<std::string>& fields)
{
    std::lock_guard lock(mutex_);
    fiscalInfo_ = fields;
}

void TEkETRegisterSim::SetRecord(const std::string& table, const std::string& record,
                                 const std::map<std::string, std::string>& values)
{
    std::lock_guard lock(mutex_);
    for (const auto& [member, value] : values)
        tables_[table][record][member] = value;
}

std::string TEkETRegisterSim::RecordValue(const std::string& table, const std::string& record,
                                          const std::string& member) const
{
    std::lock_guard lock(mutex_);
    const auto t = tables_.find(table);
    if (t == tables_.end())
        return {};
    const auto r = t->second.find(record);
    if (r == t->second.end())
        return {};
    const auto m = r->second.find(member);
    return m == r->second.end() ? std::string() : m->second;
}

std::vector<std::string> TEkETRegisterSim::Lines() const
{
    std::lock_guard lock(mutex_);
    return lines_;
}

std::vector<std::string> TEkETRegisterSim::Words() const
{
    std::lock_guard lock(mutex_);
    std::vector<std::string> words;
    for (const auto& line : lines_)
        words.push_back(line.substr(0, line.find_first_of("\t\n")));
    return words;
}

void TEkETRegisterSim::ClearLines()
{
    std::lock_guard lock(mutex_);
    lines_.clear();
}

bool TEkETRegisterSim::WaitForLines(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return lines_.size() >= count; });
}

void TEkETRegisterSim::Vanish()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    line_.Close();
}

void TEkETRegisterSim::Run()
{
    while (!stop_) {
        {
            std::unique_lock lock(mutex_);
            while (!toSend_.empty()) {
                const std::string bytes = toSend_.front();
                toSend_.pop_front();
                lock.unlock();
                line_.Write(bytes);
                lock.lock();
            }
        }
        const std::string bytes = line_.Read(5);
        if (bytes.empty())
            continue;
        pending_ += bytes;
        for (std::size_t lf = pending_.find('\n'); lf != std::string::npos; lf = pending_.find('\n')) {
            const std::string line = pending_.substr(0, lf + 1);
            pending_.erase(0, lf + 1);
            HandleLine(line);
        }
    }
}

void TEkETRegisterSim::HandleLine(const std::string& line)
{
    const std::vector<std::string> parts = SplitTabs(line.substr(0, line.size() - 1));
    const std::string word = parts[0];
    const std::vector<std::string> fields(parts.size() > 2 ? parts.begin() + 2 : parts.end(), parts.end());
    TEkETReply reply;
    std::string bytes;
    {
        std::lock_guard lock(mutex_);
        lines_.push_back(line);
        auto& queue = queued_[word];
        if (!queue.empty()) {
            reply = queue.front();
            queue.pop_front();
        } else if (auto it = defaults_.find(word); it != defaults_.end()) {
            reply = it->second;
        }
        bytes = reply.bytes.empty() ? OwnAnswer(word, fields, reply.returnCode) : reply.bytes;
    }
    changed_.notify_all();
    Answer(reply, bytes);
}

std::string TEkETRegisterSim::OwnAnswer(const std::string& word, const std::vector<std::string>& fields,
                                        std::int64_t code)
{
    std::string answer = word + "\tRSP\t" + std::to_string(code);
    const auto add = [&](const std::string& value) { answer += "\t" + value; };
    if (word == "GETDEVINFO" && code == 0) {
        for (const char* value : {"EURO-150", "SK", "1.05", "2", "EKASA"})
            add(value);
        add(serial_);
    } else if (word == "GETFISCALINFO") {
        for (const auto& value : fiscalInfo_)
            add(value);
    } else if (word == "DUPLICATE" && code == 0) {
        add("12");
        add(fiscalInfo_.size() > 1 ? fiscalInfo_[1] : "1");
    } else if (word == "SETHEAD" && code == 0) {
        headTable_ = fields.empty() ? std::string() : fields[0];
        headMembers_.assign(fields.size() > 1 ? fields.begin() + 1 : fields.end(), fields.end());
    } else if (word == "GETREC" && code == 0) {
        const std::string record = fields.size() > 1 ? fields[1] : std::string();
        for (const auto& member : headMembers_)
            add(tables_[headTable_][record][member]);
    } else if (word == "SETREC" && code == 0) {
        const std::string record = fields.size() > 1 ? fields[1] : std::string();
        for (std::size_t i = 0; i < headMembers_.size() && i + 2 < fields.size(); ++i)
            tables_[headTable_][record][headMembers_[i]] = fields[i + 2];
    }
    return answer + "\n";
}

void TEkETRegisterSim::Answer(const TEkETReply& reply, const std::string& bytes)
{
    if (reply.silent)
        return;
    Sleep(reply.delayMs);
    if (reply.chunkSize <= 0) {
        line_.Write(bytes);
        return;
    }
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(reply.chunkSize)) {
        if (at > 0)
            Sleep(reply.gapMs);
        line_.Write(bytes.substr(at, static_cast<std::size_t>(reply.chunkSize)));
    }
}

}  // namespace sim

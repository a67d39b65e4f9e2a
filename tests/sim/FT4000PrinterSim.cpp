#include "sim/FT4000PrinterSim.h"

#include <chrono>

namespace sim {

namespace {

void Sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

std::string BigEndian32(std::uint32_t v)
{
    return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

std::string BigEndian16(std::size_t v)
{
    return {static_cast<char>((v >> 8) & 0xFF), static_cast<char>(v & 0xFF)};
}

}  // namespace

TFT4000PrinterSim::TFT4000PrinterSim() : thread_([this] { Run(); }) {}

TFT4000PrinterSim::~TFT4000PrinterSim()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TFT4000PrinterSim::QueueReply(const std::string& command, TSimReply reply)
{
    std::lock_guard lock(mutex_);
    queued_[command].push_back(std::move(reply));
}

void TFT4000PrinterSim::SetDefaultReply(const std::string& command, TSimReply reply)
{
    std::lock_guard lock(mutex_);
    defaults_[command] = std::move(reply);
}

void TFT4000PrinterSim::SendNow(const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    toSend_.push_back(bytes);
}

std::string TFT4000PrinterSim::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

void TFT4000PrinterSim::ClearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
}

bool TFT4000PrinterSim::WaitReceivedEndsWith(const std::string& tail, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return EndsWith(received_, tail); });
}

void TFT4000PrinterSim::Vanish()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
    line_.Close();
}

void TFT4000PrinterSim::Run()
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
        TSimReply reply;
        bool answer = false;
        {
            std::lock_guard lock(mutex_);
            received_ += bytes;
            pending_ += bytes;
            for (const std::string& command : {StatusCommand, InfoFileCommand}) {
                if (!EndsWith(pending_, command))
                    continue;
                pending_.clear();
                auto& queue = queued_[command];
                if (!queue.empty()) {
                    reply = queue.front();
                    queue.pop_front();
                    answer = true;
                } else if (auto it = defaults_.find(command); it != defaults_.end()) {
                    reply = it->second;
                    answer = true;
                }
                break;
            }
        }
        changed_.notify_all();
        if (answer)
            Answer(reply);
    }
}

void TFT4000PrinterSim::Answer(const TSimReply& reply)
{
    if (reply.silent)
        return;
    Sleep(reply.delayMs);
    if (reply.chunkSize <= 0) {
        line_.Write(reply.bytes);
        return;
    }
    for (std::size_t at = 0; at < reply.bytes.size(); at += static_cast<std::size_t>(reply.chunkSize)) {
        if (at > 0)
            Sleep(reply.gapMs);
        line_.Write(reply.bytes.substr(at, static_cast<std::size_t>(reply.chunkSize)));
    }
}

std::string TFT4000PrinterSim::FT4000Status(std::uint32_t serial, const std::string& more)
{
    const std::string data = BigEndian32(serial) + more;
    return BigEndian16(data.size()) + data;
}

std::string TFT4000PrinterSim::EFT4000Status(char answerByte, std::uint32_t serial, const std::string& more)
{
    return std::string(1, answerByte) + FT4000Status(serial, more);
}

std::string TFT4000PrinterSim::InfoFileAnswer(int lines, std::initializer_list<std::string> firstLines)
{
    std::string out;
    int i = 0;
    for (const auto& line : firstLines) {
        out += (i ? "\r\n" : "") + line;
        ++i;
    }
    for (; i < lines; ++i)
        out += (i ? "\r\n" : "") + std::string("L") + std::to_string(i + 1);
    return out;
}

}  // namespace sim

/*
 * Simulates a device on a serial-like line with one thread that does all the reading and writing.
 * Run collects incoming bytes, lets the matcher cut requests off the front, and picks each reply
 * from the key's queue, then its default, then the responder. Tests queue replies, push bytes and
 * wait for traffic from their own threads, sharing the state under mutex_. Replies are sent with
 * the lock released, so a slow answer does not block a test.
 */
#include "sim/LineDeviceSim.h"

#include <chrono>

namespace sim {

namespace {

void Sleep(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace

bool TLineDeviceSim::EndsWith(const std::string& text, const std::string& tail)
{
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// Run can start before construction is finished, so the members it uses must be declared ahead of
// thread_. A responder may be set later, under the lock.
TLineDeviceSim::TLineDeviceSim(TRequestMatcher matcher) : matcher_(std::move(matcher)), thread_([this] { Run(); }) {}

TLineDeviceSim::~TLineDeviceSim()
{
    Stop();
}

// Waits for the pass in progress, including a reply's full initial delay. A second call finds
// nothing to join, so a derived destructor may call it before the base's does.
void TLineDeviceSim::Stop()
{
    stop_ = true;
    if (thread_.joinable())
        thread_.join();
}

void TLineDeviceSim::QueueReply(const std::string& key, TSimReply reply)
{
    std::lock_guard lock(mutex_);
    queued_[key].push_back(std::move(reply));
}

void TLineDeviceSim::SetDefaultReply(const std::string& key, TSimReply reply)
{
    std::lock_guard lock(mutex_);
    defaults_[key] = std::move(reply);
}

void TLineDeviceSim::SetResponder(TResponder responder)
{
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

// Only queues the bytes; Run writes them ahead of its next read, so they never land in the middle
// of a reply sent in pieces.
void TLineDeviceSim::SendNow(const std::string& bytes)
{
    std::lock_guard lock(mutex_);
    toSend_.push_back(bytes);
}

std::string TLineDeviceSim::Received() const
{
    std::lock_guard lock(mutex_);
    return received_;
}

std::vector<std::string> TLineDeviceSim::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

// Bytes of a request that is still incomplete stay in pending_, so it can be completed afterwards;
// queued replies stay too.
void TLineDeviceSim::ClearReceived()
{
    std::lock_guard lock(mutex_);
    received_.clear();
    requests_.clear();
}

bool TLineDeviceSim::WaitReceivedEndsWith(const std::string& tail, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return EndsWith(received_, tail); });
}

// The count is raised before the replies go out, so true means the request was taken, not that it
// was answered.
bool TLineDeviceSim::WaitRequestCount(std::size_t count, int timeoutMs) const
{
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return requests_.size() >= count; });
}

void TLineDeviceSim::Vanish()
{
    // The thread must be finished before the line is closed under it.
    Stop();
    line_.Close();
}

void TLineDeviceSim::Run()
{
    while (!stop_) {
        {
            std::unique_lock lock(mutex_);
            while (!toSend_.empty()) {
                const std::string bytes = toSend_.front();
                toSend_.pop_front();
                // Released for the write, so other threads can use the object meanwhile; the bytes
                // were already copied and taken off the queue.
                lock.unlock();
                line_.Write(bytes);
                lock.lock();
            }
        }
        const std::string bytes = line_.Read(5);
        if (bytes.empty())
            continue;
        std::vector<TSimReply> replies;
        {
            std::lock_guard lock(mutex_);
            received_ += bytes;
            pending_ += bytes;
            std::string key;
            std::size_t length = 0;
            // One read may bring several requests, or only part of one; what the matcher does not
            // accept waits for more bytes.
            while (!pending_.empty() && matcher_(pending_, key, length)) {
                const std::string request = pending_.substr(0, length);
                pending_.erase(0, length);
                requests_.push_back(request);
                auto& queue = queued_[key];
                TSimReply reply;
                if (!queue.empty()) {
                    replies.push_back(queue.front());
                    queue.pop_front();
                } else if (auto it = defaults_.find(key); it != defaults_.end()) {
                    replies.push_back(it->second);
                } else if (responder_ && responder_(key, request, reply)) {
                    replies.push_back(reply);
                }
                // A match of length 0 removes nothing and would repeat forever, as MatchLines with
                // an empty terminator would.
                if (length == 0)
                    break;
            }
        }
        changed_.notify_all();
        // Nothing is read until these are sent, so a delayed reply also holds up the requests
        // behind it.
        for (const auto& reply : replies)
            Answer(reply);
    }
}

void TLineDeviceSim::Answer(const TSimReply& reply)
{
    if (reply.silent)
        return;
    Sleep(reply.delayMs);
    if (reply.chunkSize <= 0) {
        line_.Write(reply.bytes);
        return;
    }
    // Ten bytes with chunkSize 4 go out as 4, 4 and 2, with gapMs before the second and third
    // piece.
    for (std::size_t at = 0; at < reply.bytes.size(); at += static_cast<std::size_t>(reply.chunkSize)) {
        // A long answer in pieces (a device that keeps sending) ends when the device is switched off.
        if (stop_)
            return;
        if (at > 0)
            Sleep(reply.gapMs);
        line_.Write(reply.bytes.substr(at, static_cast<std::size_t>(reply.chunkSize)));
    }
}

// A match takes everything pending, including bytes ahead of the command. The first hit in the
// list wins, so of "AB" and "B" the longer must come first to be found.
TLineDeviceSim::TRequestMatcher MatchEndsWith(std::vector<std::string> commands)
{
    return [commands = std::move(commands)](const std::string& pending, std::string& key, std::size_t& length) {
        for (const auto& command : commands)
            if (TLineDeviceSim::EndsWith(pending, command)) {
                key = command;
                length = pending.size();
                return true;
            }
        return false;
    };
}

// With terminator "\n" and separator " ", "GET 5\nPUT" gives key "GET" and length 6, and "PUT"
// stays pending. A line without the separator is its own key.
TLineDeviceSim::TRequestMatcher MatchLines(std::string terminator, std::string keySeparator)
{
    return [terminator = std::move(terminator), keySeparator = std::move(keySeparator)](
               const std::string& pending, std::string& key, std::size_t& length) {
        const auto end = pending.find(terminator);
        if (end == std::string::npos)
            return false;
        length = end + terminator.size();
        const std::string line = pending.substr(0, end);
        key = keySeparator.empty() ? line : line.substr(0, line.find(keySeparator));
        return true;
    };
}

}  // namespace sim

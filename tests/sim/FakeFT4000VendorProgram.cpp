#include "sim/FakeFT4000VendorProgram.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace sim {

namespace {

std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool StartsWith(const std::string& text, const std::string& head)
{
    return text.compare(0, head.size(), head) == 0;
}

}  // namespace

TFakeFT4000VendorProgram::TFakeFT4000VendorProgram(std::string requestDir, std::string answerDir,
                                                   TFakeVendorBehaviour behaviour, platform::SimulatedClock* clock)
    : requestDir_(std::move(requestDir)), answerDir_(std::move(answerDir)), behaviour_(std::move(behaviour)),
      lockstep_(clock)
{
    WriteInfoFul();
    thread_ = std::thread([this] { Run(); });
    lockstep_.AwaitFirstPause();
}

TFakeFT4000VendorProgram::~TFakeFT4000VendorProgram()
{
    stop_ = true;
    lockstep_.Stop();
    thread_.join();
}

void TFakeFT4000VendorProgram::SetBehaviour(const TFakeVendorBehaviour& behaviour)
{
    std::lock_guard lock(mutex_);
    behaviour_ = behaviour;
}

std::vector<std::string> TFakeFT4000VendorProgram::Requests() const
{
    std::lock_guard lock(mutex_);
    return requests_;
}

void TFakeFT4000VendorProgram::SetCounters(int documentNumber, int reportZNumber)
{
    {
        std::lock_guard lock(mutex_);
        documentNumber_ = documentNumber;
        reportZNumber_ = reportZNumber;
    }
    WriteInfoFul();
}

void TFakeFT4000VendorProgram::WriteInfoFul()
{
    std::lock_guard lock(mutex_);
    if (!behaviour_.keepInfoFul)
        return;
    std::ofstream out(fs::path(answerDir_) / "info.ful", std::ios::binary | std::ios::trunc);
    out << "FT4000 0001\r\n" << documentNumber_ << "\r\n" << reportZNumber_ << "\r\n";
}

void TFakeFT4000VendorProgram::Run()
{
    const fs::path request = fs::path(requestDir_) / "blocek.txt";
    while (!stop_) {
        lockstep_.Sleep(10);
        std::error_code ec;
        if (!fs::exists(request, ec))
            continue;
        TFakeVendorBehaviour b;
        {
            std::lock_guard lock(mutex_);
            b = behaviour_;
        }
        if (b.neverTake)
            continue;
        lockstep_.Sleep(b.takeDelayMs);
        const std::string text = ReadAll(request);
        bool ignore = false;
        {
            // Noted before the file goes: the program may end the moment it
            // sees the request taken, and the test then reads the requests.
            std::lock_guard lock(mutex_);
            requests_.push_back(text);
            if (behaviour_.ignoreRequests > 0) {
                --behaviour_.ignoreRequests;
                ignore = true;
            }
        }
        fs::remove(request, ec);
        if (ignore)
            continue;
        if (!b.noAnswer)
            Serve(text, b);
    }
}

void TFakeFT4000VendorProgram::Serve(const std::string& request, const TFakeVendorBehaviour& b)
{
    lockstep_.Sleep(b.answerDelayMs);
    if (StartsWith(request, "\x1B!I")) {
        const std::uint32_t v = b.serial;
        const std::string serial = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                                    static_cast<char>(v >> 8), static_cast<char>(v)};
        WriteSlowly((fs::path(answerDir_) / "fm_sts.bin").string(), serial + std::string(12, '\0'), b);
        return;
    }
    // A document moves the counters of info.ful before the answer appears.
    const bool zReport = StartsWith(request, "\x1B" "d");
    const bool document = StartsWith(request, "\x1B" "b") || StartsWith(request, "\x1B" "B") ||
                          StartsWith(request, "\x1BV") || StartsWith(request, "\x1Bv");
    if (zReport || document) {
        {
            std::lock_guard lock(mutex_);
            (zReport ? reportZNumber_ : documentNumber_) += 1;
        }
        WriteInfoFul();
    }
    const bool display = StartsWith(request, "\x1B>");
    WriteSlowly((fs::path(answerDir_) / "info.txt").string(),
                display && !b.displayInfoText.empty() ? b.displayInfoText : b.infoText, b);
}

void TFakeFT4000VendorProgram::WriteSlowly(const std::string& path, const std::string& bytes,
                                           const TFakeVendorBehaviour& b)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const int chunks = b.writeChunks < 1 ? 1 : b.writeChunks;
    const std::size_t size = (bytes.size() + chunks - 1) / chunks;
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        if (at > 0)
            lockstep_.Sleep(b.chunkGapMs);
        out.write(bytes.data() + at, static_cast<std::streamsize>(std::min(size, bytes.size() - at)));
        out.flush();
    }
}

}  // namespace sim

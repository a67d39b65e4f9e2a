/*
 * Looks through the input folder on its own thread for .pri files, each naming a command file, and
 * answers every command line in a .result file in the output folder. Run collects the pointers of
 * a round and hands them one by one to Serve, which notes the request, then writes the result
 * between making and removing a busy file. The behaviour and the three records the test reads are
 * shared with that thread under mutex_.
 */
#include "sim/FakePegasServer.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace sim {

namespace {

// A file that can't be opened reads as an empty text.
std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace

// Members are set up in the order of their declaration, not of this list, so thread_ has to be
// declared after everything Run uses; otherwise the thread could start on members not yet built.
TFakePegasServer::TFakePegasServer(std::string inputDir, std::string outputDir, TFakePegasBehaviour behaviour,
                                   platform::SimulatedClock* clock)
    : inputDir_(std::move(inputDir)), outputDir_(std::move(outputDir)), behaviour_(std::move(behaviour)),
      lockstep_(clock), thread_([this] { Run(); })
{
    lockstep_.AwaitFirstPause();
}

TFakePegasServer::~TFakePegasServer()
{
    // Set before the join, which waits for Run to see it at the end of its round.
    stop_ = true;
    lockstep_.Stop();
    thread_.join();
}

void TFakePegasServer::SetBehaviour(const TFakePegasBehaviour& behaviour)
{
    // Counts from the next round: pointers already collected are served with the copy Run holds.
    std::lock_guard<std::mutex> lock(mutex_);
    behaviour_ = behaviour;
}

std::vector<std::string> TFakePegasServer::Scripts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return scripts_;
}

std::vector<std::string> TFakePegasServer::Pointers() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return pointers_;
}

std::vector<std::string> TFakePegasServer::CommandFileNames() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return names_;
}

std::vector<std::string> TFakePegasServer::Lines(const std::string& script)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // A closing CR LF adds no empty line: "a\r\nb\r\n" gives "a" and "b". An empty line in between
    // is kept, and a last line without CR LF counts too.
    while (start < script.size()) {
        auto at = script.find("\r\n", start);
        if (at == std::string::npos) {
            lines.push_back(script.substr(start));
            break;
        }
        lines.push_back(script.substr(start, at - start));
        start = at + 2;
    }
    return lines;
}

void TFakePegasServer::Run()
{
    while (!stop_) {
        TFakePegasBehaviour b;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            b = behaviour_;
        }
        std::error_code ec;
        std::vector<std::string> pointers;
        // The paths are gathered first because Serve removes and adds files in this folder, which
        // must not happen under a running iterator.
        for (fs::directory_iterator it(inputDir_, ec), end; !ec && it != end; it.increment(ec))
            if (it->path().extension() == ".pri")
                pointers.push_back(it->path().string());
        // A folder lists its files in no fixed order; sorting makes it repeatable. It compares
        // characters, so "10.pri" comes before "2.pri".
        std::sort(pointers.begin(), pointers.end());
        for (const auto& pointer : pointers)
            Serve(pointer, b);
        lockstep_.Sleep(10);
    }
}

void TFakePegasServer::Serve(const std::string& pointerPath, const TFakePegasBehaviour& b)
{
    const std::string pointer = Read(pointerPath);
    std::error_code ec;
    // Removed at once, so the next round doesn't serve the same pointer again.
    fs::remove(pointerPath, ec);
    // "-d <device> -b <command file>\r\n"
    std::string name;
    const auto at = pointer.find(" -b ");
    if (at != std::string::npos) {
        // Skips the 4 characters of " -b ": "-d 1 -b 0001.cmd\r\n" gives "0001.cmd". Without that
        // mark the name stays empty and no answer follows.
        name = pointer.substr(at + 4);
        while (!name.empty() && (name.back() == '\r' || name.back() == '\n'))
            name.pop_back();
    }
    const std::string command = inputDir_ + "/" + name;
    const std::string script = Read(command);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // All three go in under one lock, so the same index in each list belongs to the same
        // request.
        pointers_.push_back(pointer);
        scripts_.push_back(script);
        names_.push_back(name);
    }
    if (b.noAnswer || name.empty())
        return;
    lockstep_.Sleep(b.answerDelayMs);
    // Lies beside the command file, so "0001.cmd" has "0001.pr$".
    const std::string busy = fs::path(command).replace_extension(".pr$").string();
    if (!b.noBusyFile)
        std::ofstream(busy) << "busy";
    const auto lines = Lines(script);
    std::string result;
    const std::size_t count =
        b.answeredLines < 0 ? lines.size() : std::min(lines.size(), std::size_t(b.answeredLines));
    for (std::size_t i = 0; i < count; ++i) {
        // failLine counts from 0. The empty prefix is ruled out because every line starts with it
        // and all would fail.
        const bool failed = static_cast<int>(i) == b.failLine ||
                            (!b.failPrefix.empty() && lines[i].rfind(b.failPrefix, 0) == 0);
        const int code = failed ? b.failCode : 0;
        result += std::to_string(code) + "/" + lines[i] + "\r\n";
        if (code != 0 || lines[i].rfind("getVariable:", 0) != 0)
            continue;
        // 12 is the length of "getVariable:". With lastDocument 5, "getVariable:E21" gives
        // "0/getVariable:E21" and then ">E21;5"; a variable not listed here gets just its echo.
        const std::string variable = lines[i].substr(12);
        if (variable == "E31")
            result += ">E31;" + b.serial + ";1\r\n";
        else if (variable == "E21")
            result += ">E21;" + std::to_string(b.lastDocument) + "\r\n";
        else if (variable == "E81")
            result += ">E81;" + std::to_string(b.lastReportZ) + ";0;0;0\r\n";
    }
    const std::string resultPath = outputDir_ + "/" + name + ".result";
    {
        // The block closes the result file before the busyMs pause, so the result is whole while
        // the busy file still lies there.
        std::ofstream out(resultPath, std::ios::binary | std::ios::trunc);
        const int chunks = std::max(1, b.writeChunks);
        // Rounded up and at least 1, so the loop always moves on: 10 bytes in 4 pieces go as 3, 3,
        // 3 and 1.
        const std::size_t step = std::max<std::size_t>(1, (result.size() + chunks - 1) / chunks);
        for (std::size_t pos = 0; pos < result.size(); pos += step) {
            out.write(result.data() + pos, static_cast<std::streamsize>(std::min(step, result.size() - pos)));
            out.flush();
            if (pos + step < result.size())
                lockstep_.Sleep(b.chunkGapMs);
        }
    }
    lockstep_.Sleep(b.busyMs);
    fs::remove(busy, ec);
}

}  // namespace sim

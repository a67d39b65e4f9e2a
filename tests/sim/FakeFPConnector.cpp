/*
 * Plays a connector that exchanges files: a thread waits for a request file, records and removes
 * it, then writes an answer file. Run does the waiting and taking, Serve builds the answer, and
 * the behaviour settings decide on delays, errors and partial writes. The thread copies those
 * settings each round under the mutex that also guards the recorded requests, so a test can change
 * them while it runs. Pauses go through lockstep_, which is given the simulated clock.
 */
#include "sim/FakeFPConnector.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace sim {

namespace {

// Two digits for each byte, so "LP" gives "4C50". The unsigned type keeps bytes above 127 from
// turning into negative indexes.
std::string Hex(const std::string& text)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string hex;
    for (const unsigned char c : text) {
        hex += Digits[c >> 4];
        hex += Digits[c & 15];
    }
    return hex;
}

// Takes LF and CR LF endings alike and keeps empty lines, because CommandLines goes by line
// position.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

}  // namespace

TFakeFPConnector::TFakeFPConnector(std::string inputFile, std::string outputFile, TFakeFPConnectorBehaviour behaviour,
                                   platform::SimulatedClock* clock)
    : inputFile_(std::move(inputFile)), outputFile_(std::move(outputFile)), behaviour_(std::move(behaviour)),
      lockstep_(clock), thread_([this] { Run(); })
{
    lockstep_.AwaitFirstPause();
}

TFakeFPConnector::~TFakeFPConnector()
{
    // The flag is set before the lockstep is stopped, so a thread leaving its pause finds it set.
    // The join then keeps the members alive until Run has returned.
    stop_ = true;
    lockstep_.Stop();
    thread_.join();
}

void TFakeFPConnector::SetBehaviour(const TFakeFPConnectorBehaviour& behaviour)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // A request already being served keeps its copy, and the new settings count from the next
    // round.
    behaviour_ = behaviour;
}

std::vector<std::string> TFakeFPConnector::Requests() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::vector<std::string> TFakeFPConnector::CommandLines(const std::string& request)
{
    std::vector<std::string> commands;
    const auto lines = Lines(request);
    for (std::size_t i = 1; i < lines.size(); i += 2)
        commands.push_back(lines[i]);
    return commands;
}

std::string TFakeFPConnector::StatusCommand()
{
    return "1BB0" + Hex("LP") + "1BB3";
}

std::string TFakeFPConnector::StatusAnswer(const std::string& serial)
{
    // For the serial "A1" this gives "1B7200" "30" "4131" "0A" "30" in one string.
    return "1B" + Hex("r") + "00" + "30" + Hex(serial) + "0A" + Hex("0");
}

void TFakeFPConnector::Run()
{
    while (!stop_) {
        TFakeFPConnectorBehaviour b;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            b = behaviour_;
        }
        std::error_code ec;
        // With the error code given, a missing file reads as false and does not throw on this
        // thread.
        if (!b.neverTake && std::filesystem::is_regular_file(inputFile_, ec)) {
            lockstep_.Sleep(b.takeDelayMs);
            std::ifstream in(inputFile_, std::ios::binary);
            const std::string request((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            in.close();
            // Recorded before the file goes, so a test that sees it gone sees the request.
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            std::filesystem::remove(inputFile_, ec);
            if (b.answerWhenNextComes) {
                // The answer is held back until another request lies at the input path.
                while (!stop_ && !std::filesystem::exists(inputFile_, ec))
                    lockstep_.Sleep(10);
                b.answerWhenNextComes = false;
                Serve(request, b);
                // The waiting request is not taken until this answer has been collected, so the
                // next answer cannot overwrite it.
                while (!stop_ && std::filesystem::exists(outputFile_, ec))
                    lockstep_.Sleep(10);
                continue;
            }
            Serve(request, b);
        }
        lockstep_.Sleep(10);
    }
}

void TFakeFPConnector::Serve(const std::string& request, const TFakeFPConnectorBehaviour& b)
{
    // The request is already recorded and removed at this point; just the answer file is left out.
    if (b.noAnswer)
        return;
    lockstep_.Sleep(b.answerDelayMs);
    const auto lines = Lines(request);
    const std::string id = lines.empty() ? std::string() : lines[0];
    const auto commands = CommandLines(request);
    const std::string end = b.lineEndCRLF ? "\r\n" : "\n";
    std::string answer = (b.wrongId ? std::string("{00000000-0000-0000-0000-000000000000}") : id) + end + "FPC 1.0" +
                         end + std::to_string(b.connectorResult) + end;
    // A negative setting answers all commands, and a larger one than the request has is cut to its
    // number.
    const std::size_t count =
        b.answeredCommands < 0 ? commands.size() : std::min(commands.size(), std::size_t(b.answeredCommands));
    for (std::size_t k = 0; k < count; ++k) {
        static constexpr char Digits[] = "0123456789ABCDEF";
        // The index counts from 0, so a negative setting fails no command.
        const bool failed = static_cast<int>(k) == b.failCommand;
        const std::string& command = commands[k];
        std::string reply = "06";
        // A failure comes before the status check, so a failed status command gets "15" and no
        // serial.
        if (failed)
            reply = "15";
        else if (command == StatusCommand())
            reply = StatusAnswer(b.serial);
        const int error = failed ? b.printerError : 0;
        // The error goes in as two hex digits: 42 gives "2A", and the line reads "1B2B0900002A00".
        // Just the low eight bits are used.
        answer += reply + end + "1B2B090000" + Digits[(error >> 4) & 15] + Digits[error & 15] + "00" + end;
    }
    if (!b.busyAfterStatus.empty() && std::find(commands.begin(), commands.end(), StatusCommand()) != commands.end()) {
        // Lumo reads the answer only once it is there: by then the other
        // till's request waits at the input path, and stays.
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // This changes the shared settings, not the copy b, so Run sees it in its next round.
            // It holds until SetBehaviour replaces it.
            behaviour_.neverTake = true;
        }
        // The temporary stream closes at the end of this statement, so the file is complete before
        // the answer file is opened.
        std::ofstream(inputFile_, std::ios::binary | std::ios::trunc) << b.busyAfterStatus;
    }
    std::ofstream out(outputFile_, std::ios::binary | std::ios::trunc);
    if (b.emptyFirstMs > 0) {
        // Made, and left empty for a while (written through a share, to a slow disk).
        out.flush();
        lockstep_.Sleep(b.emptyFirstMs);
    }
    // At least one piece, which also keeps the division below from dividing by zero.
    const int chunks = std::max(1, b.writeChunks);
    // Rounded up so that no bytes are left over: 100 bytes in 3 pieces are written as 34, 34 and
    // 32.
    const std::size_t step = (answer.size() + chunks - 1) / chunks;
    for (std::size_t at = 0; at < answer.size(); at += step) {
        out.write(answer.data() + at, static_cast<std::streamsize>(std::min(step, answer.size() - at)));
        // Each piece is flushed, so a reader can meet a partly written answer during the gap. No
        // gap follows the last piece.
        out.flush();
        if (at + step < answer.size())
            lockstep_.Sleep(b.chunkGapMs);
    }
}

}  // namespace sim

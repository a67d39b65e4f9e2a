/*
 * Polls the request folder about every 10 ms on one thread and turns each blocek.txt it finds into
 * an answer file. Run copies the behaviour once a round, then either serves the request to its end
 * (NoteTaken, Serve) or, when queued, hands it to TakeQueued and lets AnswerPrinted write the
 * answer in a later round. NoteTaken comes before any answer to that request, as it gives the
 * numbers the answer text carries. Answer files go through WriteSlowly, while info.ful is written
 * apart. The test's thread shares the behaviour, the request list and the counters, which mutex_
 * guards.
 */
#include "sim/FakeFT4000VendorProgram.h"

#include "platform/Clock.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace sim {

namespace {

// A file that can't be opened gives an empty text, not an error.
std::string ReadAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool StartsWith(const std::string& text, const std::string& head)
{
    // compare cuts the range to the text's length, so a text shorter than head is simply unequal
    // and nothing is thrown.
    return text.compare(0, head.size(), head) == 0;
}

bool IsStatusRequest(const std::string& request)
{
    return StartsWith(request, "\x1B!I");
}

bool IsReceipt(const std::string& request)
{
    // The literals are split before b and B because both are hex digits: written in one piece, the
    // escape would go on and swallow the letter. V and v are no hex digits, so they need no split.
    return StartsWith(request, "\x1B" "b") || StartsWith(request, "\x1B" "B") || StartsWith(request, "\x1BV") ||
           StartsWith(request, "\x1Bv");
}

// The answer text with "{n}" as the document's number and "{last}" as the
// last receipt's before it.
std::string Numbered(std::string text, int number, int lastReceipt)
{
    // The search goes on behind the value just put in, so inserted text is not searched again for
    // the same mark. With number 12, "UID-{n} OKP-{n}" becomes "UID-12 OKP-12".
    for (const auto& [mark, value] : {std::pair<std::string, std::string>{"{n}", std::to_string(number)},
                                      std::pair<std::string, std::string>{"{last}", std::to_string(lastReceipt)}})
        for (auto at = text.find(mark); at != std::string::npos; at = text.find(mark, at + value.size()))
            text.replace(at, mark.size(), value);
    return text;
}

}  // namespace

TFakeFT4000VendorProgram::TFakeFT4000VendorProgram(std::string requestDir, std::string answerDir,
                                                   TFakeVendorBehaviour behaviour, platform::SimulatedClock* clock)
    : requestDir_(std::move(requestDir)), answerDir_(std::move(answerDir)), behaviour_(std::move(behaviour)),
      clock_(clock), lockstep_(clock)
{
    // Written before the thread starts, so the counters are there before the first request can be
    // taken.
    WriteInfoFul();
    thread_ = std::thread([this] { Run(); });
    lockstep_.AwaitFirstPause();
}

TFakeFT4000VendorProgram::~TFakeFT4000VendorProgram()
{
    // stop_ is set first, so that the loops in Run and AnswerWhileAway end at their next check.
    // The join must come before the members go, since the thread uses them until it returns.
    stop_ = true;
    lockstep_.Stop();
    thread_.join();
}

void TFakeFT4000VendorProgram::SetBehaviour(const TFakeVendorBehaviour& behaviour)
{
    // Run works on a copy, so a request being served keeps its old pauses and texts and the next
    // round sees the new ones. keepInfoFul and ignoreRequests are read from the shared behaviour
    // itself and count at once; setting a behaviour also starts the ignoreRequests count anew.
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
        // The inner block gives the lock back before WriteInfoFul, which takes mutex_ itself; the
        // mutex is not recursive, so calling it under the lock would hang.
        std::lock_guard lock(mutex_);
        documentNumber_ = documentNumber;
        reportZNumber_ = reportZNumber;
    }
    WriteInfoFul();
}

void TFakeFT4000VendorProgram::WriteInfoFul()
{
    // Both the test and the program's thread come here. The stream is declared after the lock, so
    // it is closed before the lock is released and two writers can't mix their lines.
    std::lock_guard lock(mutex_);
    if (!behaviour_.keepInfoFul)
        return;
    std::ofstream out(fs::path(answerDir_) / "info.ful", std::ios::binary | std::ios::trunc);
    out << "FT4000 0001\r\n" << documentNumber_ << "\r\n" << reportZNumber_ << "\r\n";
}

std::int64_t TFakeFT4000VendorProgram::NowMs() const
{
    // The origin of this time differs between the two clocks, so just differences and comparisons
    // of its values mean something.
    if (clock_)
        return clock_->monotonicMs();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void TFakeFT4000VendorProgram::Run()
{
    const fs::path request = fs::path(requestDir_) / "blocek.txt";
    while (!stop_) {
        lockstep_.Sleep(10);
        TFakeVendorBehaviour b;
        {
            std::lock_guard lock(mutex_);
            b = behaviour_;
        }
        // Comes before the look for a request, so a queued document is answered at its end even
        // when no blocek.txt lies there or neverTake is set.
        AnswerPrinted(b);
        std::error_code ec;
        if (!fs::exists(request, ec)) {
            // An empty place ends the wait of the request before, so the next one gets its own
            // full takeDelayMs and its own single repeat.
            seenAtMs_ = -1;
            repeatedLying_ = false;
            continue;
        }
        if (b.neverTake) {
            // repeatedLying_ keeps this to one repeat for a request that stays; without it the
            // answer would be written again each round.
            if (b.repeatBeforeTake && !repeatedLying_ && !lastAnswer_.empty() &&
                !IsStatusRequest(ReadAll(request))) {
                WriteSlowly((fs::path(answerDir_) / "info.txt").string(), lastAnswer_, b);
                repeatedLying_ = true;
            }
            continue;
        }
        // No pause here: the queued way keeps its waits as times compared in each round, so that
        // documents can end while a request waits.
        if (b.queued) {
            TakeQueued(request.string(), b);
            continue;
        }
        // The request is read after the pause, so what lies there at the end of takeDelayMs is
        // what gets served.
        lockstep_.Sleep(b.takeDelayMs);
        const std::string text = ReadAll(request);
        bool wrote = false;
        if (!IsStatusRequest(text) && b.completeLast == TCompletion::BeforeTake)
            wrote = CompleteLastReceipt(b);
        if (b.repeatBeforeTake && !IsStatusRequest(text) && !lastAnswer_.empty()) {
            // The gate has to be armed before the repeated answer appears, because Lumo may read
            // it and open the watched file at once.
            ArmGate(b);
            WriteSlowly((fs::path(answerDir_) / "info.txt").string(), lastAnswer_, b);
            wrote = true;
        }
        if (wrote)
            lockstep_.Sleep(b.beforeTakeGapMs);
        const TTaken taken = NoteTaken(text);
        if (b.removeAfterAnswerMs <= 0)
            fs::remove(request, ec);
        if (!IsStatusRequest(text) && b.completeLast == TCompletion::WhilePrinting)
            CompleteLastReceipt(b);
        if (!taken.ignore && !b.noAnswer)
            Serve(text, b, taken);
        // The request lies there all through its answer, and must be gone before the next round or
        // the loop would take it a second time.
        if (b.removeAfterAnswerMs > 0) {
            lockstep_.Sleep(b.removeAfterAnswerMs);
            fs::remove(request, ec);
        }
    }
}

namespace {

// What the printer behind the program remembers, kept in its answer folder
// ("<n> <last receipt>"): the number of its last document and of its last
// receipt. A program started again on the same folders (the same printer)
// numbers on; fresh folders are a fresh printer.
constexpr const char* PrinterMemory = "fake-printer.txt";

}  // namespace

TFakeFT4000VendorProgram::TTaken TFakeFT4000VendorProgram::NoteTaken(const std::string& request)
{
    // Noted before the file goes: the program may end the moment it sees
    // the request taken, and the test then reads the requests.
    std::lock_guard lock(mutex_);
    requests_.push_back(request);
    TTaken taken;
    // Counted down in the shared behaviour, since Run's copy is made anew each round and would
    // forget the count. Status requests use it up too.
    if (behaviour_.ignoreRequests > 0) {
        --behaviour_.ignoreRequests;
        taken.ignore = true;
    }
    if (IsStatusRequest(request))
        return taken;
    taken.index = ++documents_;
    const fs::path memory = fs::path(answerDir_) / PrinterMemory;
    // These zeros stand when the memory file doesn't exist yet, as reading from an unopened stream
    // leaves them alone. With "4 3" in the file, a receipt gets number 5 and last receipt 3 and
    // leaves "5 5"; another document leaves "5 3".
    int documents = 0;
    int lastReceipt = 0;
    std::ifstream(memory) >> documents >> lastReceipt;
    // Kept before lastReceipt may change below, so that "{last}" names the receipt before this one
    // and not the document itself.
    taken.lastReceipt = lastReceipt;
    taken.number = ++documents;
    if (IsReceipt(request))
        lastReceipt = taken.number;
    std::ofstream(memory, std::ios::trunc) << documents << " " << lastReceipt << "\n";
    return taken;
}

void TFakeFT4000VendorProgram::TakeQueued(const std::string& path, const TFakeVendorBehaviour& b)
{
    const std::int64_t now = NowMs();
    // The first round that sees the request just notes the time; later rounds compare with it. A
    // sleep here would hold up the answers of documents whose printing ends meanwhile.
    if (seenAtMs_ < 0)
        seenAtMs_ = now;
    if (now - seenAtMs_ < b.takeDelayMs)
        return;
    seenAtMs_ = -1;
    const std::string text = ReadAll(path);
    const TTaken taken = NoteTaken(text);
    std::error_code ec;
    fs::remove(path, ec);
    if (taken.ignore || b.noAnswer)
        return;
    if (taken.index == 0) {
        // Answered at once, whatever prints meanwhile.
        AnswerStatus(b);
        return;
    }
    // index counts from 1, so the first document this program took uses printMs[0]; documents past
    // the list last answerDelayMs.
    const std::size_t index = static_cast<std::size_t>(taken.index - 1);
    const int lasts = index < b.printMs.size() ? b.printMs[index] : b.answerDelayMs;
    // A document starts at its take or at the end of the one before, whichever is later. Taken at
    // 1000 for 300 ms it ends at 1300; the next, taken at 1100 for 200 ms, ends at 1500. End times
    // thus never go down, and AnswerPrinted need look no further than the front of the queue.
    printedUntilMs_ = std::max(now, printedUntilMs_) + std::max(lasts, 0);
    printing_.push_back({printedUntilMs_, text, taken});
}

void TFakeFT4000VendorProgram::AnswerPrinted(const TFakeVendorBehaviour& b)
{
    // The time is read anew for each document, as writing an answer can itself take time and let
    // the next one end. The answer follows the behaviour of this round, not that of the take.
    while (!printing_.empty() && printing_.front().endMs <= NowMs()) {
        const TPrinting done = printing_.front();
        printing_.erase(printing_.begin());
        AnswerDocument(done.request, b, done.taken);
    }
}

void TFakeFT4000VendorProgram::MoveAway(int ms)
{
    if (ms <= 0)
        return;
    std::string folder = requestDir_;
    // Without this, a folder given as "req/" would get the new name as an entry inside itself, and
    // a folder can't be moved into itself.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string away = folder + " (pryč)";
    std::error_code ec;
    fs::rename(folder, away, ec);
    // Raised after the rename, so a test that waits for the count finds the move already tried;
    // awaysEnded_ follows the move back in the same way.
    ++awaysBegun_;
    lockstep_.Sleep(ms);
    fs::rename(away, folder, ec);
    ++awaysEnded_;
}

void TFakeFT4000VendorProgram::AnswerWhileAway(const std::string& request, const TFakeVendorBehaviour& b,
                                               const TTaken& taken)
{
    std::string folder = requestDir_;
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    const std::string away = folder + " (pryč)";
    const std::int64_t start = NowMs();
    // Cleared before awaysBegun_ goes up: a PutBack meant for an earlier absence doesn't count for
    // this one, and a test that waits for AwaysBegun and then calls PutBack can't have its call
    // wiped out.
    putBack_ = false;
    std::error_code ec;
    fs::rename(folder, away, ec);
    if (b.awayReplaced)
        fs::create_directory(folder, ec);
    ++awaysBegun_;
    lockstep_.Sleep(b.answerDelayMs);
    AnswerDocument(request, b, taken);
    // Both the time and the test's word are needed: with awayAfterTakeMs 500, a PutBack after 200
    // ms still waits for the 500. stop_ ends the wait, so the destructor can join without a
    // PutBack, and the folder is still moved back below.
    while (!stop_ && (NowMs() - start < b.awayAfterTakeMs || !putBack_))
        lockstep_.Sleep(10);
    // The folder standing in must go first with all it holds, since a rename onto a folder that
    // isn't empty fails.
    if (b.awayReplaced)
        fs::remove_all(folder, ec);
    fs::rename(away, folder, ec);
    ++awaysEnded_;
}

void TFakeFT4000VendorProgram::Serve(const std::string& request, const TFakeVendorBehaviour& b, const TTaken& taken)
{
    if (!IsStatusRequest(request) && b.answerWhileAway && b.awayAfterTakeMs > 0) {
        AnswerWhileAway(request, b, taken);
        return;
    }
    if (!IsStatusRequest(request))
        MoveAway(b.awayAfterTakeMs);
    const bool atOpen = gateArmed_ && !IsStatusRequest(request);
    // A held open takes the place of the answer delay. If Lumo opens nothing within the 10000 ms,
    // the delay follows and the answer is written all the same. gate_ is touched only when armed,
    // so it is never null here.
    if (!atOpen || !gate_->AwaitHeld(10000))
        lockstep_.Sleep(b.answerDelayMs);
    if (IsStatusRequest(request)) {
        AnswerStatus(b);
    } else {
        AnswerDocument(request, b, taken);
        MoveAway(b.awayAfterAnswerMs);
    }
    if (atOpen) {
        // Released after the answer is whole, so Lumo goes on from its open with the new info.txt
        // already in place.
        gate_->Release();
        gateArmed_ = false;
    }
}

void TFakeFT4000VendorProgram::ArmGate(const TFakeVendorBehaviour& b)
{
    if (b.answerAtOpenOf.empty())
        return;
    // Made at the first use and kept for later documents, which just arm it again.
    if (!gate_)
        gate_ = std::make_unique<TOpenGate>(requestDir_, b.answerAtOpenOf);
    gateArmed_ = gate_->Available();
    if (gateArmed_)
        gate_->Arm();
}

void TFakeFT4000VendorProgram::AnswerStatus(const TFakeVendorBehaviour& b)
{
    const std::uint32_t v = b.serial;
    // The serial goes out highest byte first: 12345678 is 0x00BC614E and gives 00 BC 61 4E. The
    // list of characters keeps a zero byte, where a C string would end at it. With the 12 zero
    // bytes the file is 16 bytes long.
    const std::string serial = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                                static_cast<char>(v)};
    WriteSlowly((fs::path(answerDir_) / "fm_sts.bin").string(), serial + std::string(12, '\0'), b);
}

void TFakeFT4000VendorProgram::AnswerDocument(const std::string& request, const TFakeVendorBehaviour& b,
                                              const TTaken& taken)
{
    WriteDocumentAnswer(request, b, taken);
    // Must run before the block below: it still needs the earlier receipt's answer and number,
    // which a new receipt replaces there.
    if (b.completeLast == TCompletion::AfterLumosCopy && completionDue_) {
        AwaitCopy(b.copiesDir, lastAnswer_);
        CompleteLastReceipt(b);
    }
    if (IsReceipt(request)) {
        lastReceiptAnswer_ = lastAnswer_;
        lastReceiptNumber_ = taken.number;
        completionDue_ = true;
    }
}

bool TFakeFT4000VendorProgram::CompleteLastReceipt(const TFakeVendorBehaviour& b)
{
    if (!completionDue_)
        return false;
    // Cleared before writing, so each receipt is completed at most once; the next answered receipt
    // sets it again.
    completionDue_ = false;
    // Both marks get the receipt's own number here, so "{n}" doesn't name the document now being
    // taken.
    const std::string bytes = b.completionText.empty()
                                  ? lastReceiptAnswer_
                                  : Numbered(b.completionText, lastReceiptNumber_, lastReceiptNumber_);
    const fs::path info = fs::path(answerDir_) / "info.txt";
    if (b.completionInPlace) {
        WriteSlowly(info.string(), bytes, b);
        return true;
    }
    const fs::path next = fs::path(answerDir_) / "info.txt.new";
    WriteSlowly(next.string(), bytes, b);
    std::error_code ec;
    fs::rename(next, info, ec);
    return true;
}

void TFakeFT4000VendorProgram::AwaitCopy(const std::string& folder, const std::string& bytes)
{
    // Gives up after 10000 ms, and the completion is then written anyway. A folder that doesn't
    // exist yet just ends the inner loop, and the next round looks again.
    for (const std::int64_t until = NowMs() + 10000; NowMs() < until; lockstep_.Sleep(10)) {
        std::error_code ec;
        for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code sizeError;
            if (it->is_regular_file(sizeError) && it->file_size(sizeError) == bytes.size() &&
                ReadAll(it->path()) == bytes)
                return;
        }
    }
}

void TFakeFT4000VendorProgram::WriteDocumentAnswer(const std::string& request, const TFakeVendorBehaviour& b,
                                                   const TTaken& taken)
{
    const int number = taken.number;
    const int lastReceipt = taken.lastReceipt;
    // A document moves the counters of info.ful before the answer appears.
    const bool zReport = StartsWith(request, "\x1B" "d");
    // A Z report moves one counter and a receipt the other; X reports and display texts leave
    // info.ful as it is.
    if (zReport || IsReceipt(request)) {
        {
            std::lock_guard lock(mutex_);
            (zReport ? reportZNumber_ : documentNumber_) += 1;
        }
        WriteInfoFul();
    }
    const fs::path info = fs::path(answerDir_) / "info.txt";
    const bool display = StartsWith(request, "\x1B>");
    if (display && !b.displayInfoText.empty()) {
        WriteAnswer(info.string(), Numbered(b.displayInfoText, number, lastReceipt), b);
        return;
    }
    if (zReport && !b.reportInfoText.empty()) {
        WriteAnswer(info.string(), Numbered(b.reportInfoText, number, lastReceipt), b);
        return;
    }
    if (StartsWith(request, "\x1Bx") && !b.reportXInfoText.empty()) {
        WriteAnswer(info.string(), Numbered(b.reportXInfoText, number, lastReceipt), b);
        return;
    }
    const std::string answer = Numbered(b.infoText, number, lastReceipt);
    if (b.rewriteAfterMs <= 0) {
        WriteAnswer(info.string(), answer, b);
        return;
    }
    // The eKasa state settles later: the first answer is replaced whole, in
    // one step, and nothing else is taken meanwhile.
    WriteSlowly(info.string(), Numbered(b.firstInfoText, number, lastReceipt), b);
    lockstep_.Sleep(b.rewriteAfterMs);
    const fs::path next = fs::path(answerDir_) / "info.txt.new";
    WriteSlowly(next.string(), answer, b);
    // The settled answer is remembered, not firstInfoText, so a repeat or a completion byte for
    // byte brings back the final state.
    lastAnswer_ = answer;
    std::error_code ec;
    fs::rename(next, info, ec);
}

void TFakeFT4000VendorProgram::WriteAnswer(const std::string& path, const std::string& bytes,
                                           const TFakeVendorBehaviour& b)
{
    lastAnswer_ = bytes;
    WriteSlowly(path, bytes, b);
}

void TFakeFT4000VendorProgram::WriteSlowly(const std::string& path, const std::string& bytes,
                                           const TFakeVendorBehaviour& b)
{
    // Opening cuts the file to nothing at once, which is all that leftEmpty needs.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!b.leftEmpty.empty() && fs::path(path).filename() == b.leftEmpty)
        return;
    if (b.emptyFirstMs > 0) {
        // Made, and left empty for a while.
        out.flush();
        lockstep_.Sleep(b.emptyFirstMs);
    }
    const int chunks = b.writeChunks < 1 ? 1 : b.writeChunks;
    // Rounded up, so the pieces never exceed writeChunks: 10 bytes in 3 pieces go as 4, 4 and 2.
    // Short answers may need fewer, as 5 bytes in 4 go as 2, 2 and 1. An empty answer gives size
    // 0, but the loop then doesn't run.
    const std::size_t size = (bytes.size() + chunks - 1) / chunks;
    for (std::size_t at = 0; at < bytes.size(); at += size) {
        if (at > 0)
            lockstep_.Sleep(b.chunkGapMs);
        out.write(bytes.data() + at, static_cast<std::streamsize>(std::min(size, bytes.size() - at)));
        // Without the flush the piece could stay in the stream's buffer, and a reader would see
        // nothing of it during the gap.
        out.flush();
    }
}

}  // namespace sim

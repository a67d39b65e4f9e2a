#pragma once
// A stand-in for the printer vendor's program that serves FM4000 and eFT4000
// printers in file mode. It watches the request folder on its own thread,
// takes "blocek.txt" away, and writes "fm_sts.bin" for a status request or
// "info.txt" for any other into the answer folder, keeping "info.ful" with
// the document counters. Tests make it slow, deaf, mute or a slow writer.
// It serves one request at a time; queued, it takes every request as it
// comes, answers a status request at once even while it prints, and prints
// the documents one after another, each answered as it ends. An eKasa
// answer may settle later: info.txt is written first with what the printer
// knows at once (OFFLINE) and rewritten whole a moment later, while the
// program takes nothing else; or the program completes the last receipt's
// answer while it goes on to the next document (TCompletion). Like a real
// program, it never waits for Lumo between its steps.
#include "sim/ClockLockstep.h"
#include "sim/OpenGate.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace sim {

// When a program that completes the last receipt's eKasa state while it goes
// on to the next document writes that receipt's answer again.
enum class TCompletion {
    None,
    // Right before it takes the next document's blocek.txt, in the step
    // before the take.
    BeforeTake,
    // Right after it took the next document, before it prints it.
    WhilePrinting,
    // Right after it answered the next document, once Lumo copied that
    // answer (between Lumo's two reads of it).
    AfterLumosCopy,
};

struct TFakeVendorBehaviour {
    int takeDelayMs = 0;     // before blocek.txt is taken
    int answerDelayMs = 0;   // after taking, before the answer file appears
    int writeChunks = 1;     // the answer is written in this many pieces...
    int chunkGapMs = 0;      // ...with this pause between them
    // Given: every answer file is made empty first and written this much
    // later (a program that writes through its own network folder, or to a
    // slow disk), by the program's own timer.
    int emptyFirstMs = 0;
    // Given ("fm_sts.bin" or "info.txt"): that answer file is made and
    // left empty for good, the others written as ever.
    std::string leftEmpty;
    bool neverTake = false;  // blocek.txt stays where it is
    bool noAnswer = false;   // taken, but nothing written
    int ignoreRequests = 0;  // this many requests are taken without an answer
    std::uint32_t serial = 12345678;
    // "{n}" in every answer text is the document's number: 1 for the first
    // request other than a status request a program took on these answer
    // folders, 2 for the next (a program started again numbers on, as its
    // printer does), so each receipt gets an eKasa document of its own, as
    // an eKasa gives it. "{last}" is the number of the last receipt before it.
    std::string infoText = "0\r\nUID-{n}\r\nOKP-{n}\r\n17\r\n";
    std::string displayInfoText;  // what a display text gets instead, when set
    // What a Z report gets instead, when set: an eKasa printer's names the
    // last receipt's document, with a number line of its own.
    std::string reportInfoText;
    bool keepInfoFul = true;  // write info.ful (FM4000)
    // Takes every blocek.txt as it comes (after takeDelayMs), answers a status
    // request at once, and prints the documents one after another: each
    // starts when the one before ended (or when taken) and is answered when
    // it ends.
    bool queued = false;
    std::vector<int> printMs;  // queued: how long the i-th document prints (answerDelayMs past the list)
    // Given: a document's info.txt says firstInfoText first and is rewritten
    // whole as infoText this much later; the program takes nothing meanwhile.
    std::string firstInfoText;
    int rewriteAfterMs = 0;
    // Given: blocek.txt is removed only this long after the answer was
    // written (not queued); the program reads it when it starts on it.
    int removeAfterAnswerMs = 0;
    // Right before it takes a document, the program writes the last
    // document's answer once more, byte for byte (one that never takes
    // writes it once all the same).
    bool repeatBeforeTake = false;
    // The pause between what it writes right before a take (that answer,
    // or a completion) and the take.
    int beforeTakeGapMs = 0;
    // What an X report gets instead, when set.
    std::string reportXInfoText;
    // The last receipt's answer written again once, at that moment, as
    // completionText ("{last}": that receipt's number; empty: byte for byte
    // as the receipt's answer was written), whole under another name and
    // renamed over info.txt; with completionInPlace, into info.txt itself in
    // writeChunks pieces (a program on another machine writing to a share).
    TCompletion completeLast = TCompletion::None;
    std::string completionText;
    bool completionInPlace = false;
    // AfterLumosCopy: the folder (with its subfolders) Lumo copies the
    // answers it reads into.
    std::string copiesDir;
    // Given (a file of the request folder that Lumo opens as it judges an
    // answer it read: its notes of the answers read), the document's answer
    // after a repeatBeforeTake is written into info.txt at the very moment
    // Lumo, having read that answer written again, opens the file, before
    // Lumo may remove what it read: the system holds Lumo at that open
    // until the answer is written whole (sim::TOpenGate; where it holds no
    // opens, the answer comes after answerDelayMs as ever).
    std::string answerAtOpenOf;
    // Given: the program's folder (the request folder, the answer folder
    // with it where it is the same) is moved away under another name and
    // put back, as a folder on a share that drops out for a moment: this
    // long right after the take (the answer is written answerDelayMs after
    // it is back), and this long right after a document's answer.
    int awayAfterTakeMs = 0;
    int awayAfterAnswerMs = 0;
    // With awayAfterTakeMs, the request folder alone (the answer folder
    // being another) is away while the program answers: the answer is
    // written answerDelayMs after the take, and the folder is put back
    // awayAfterTakeMs after the take at the earliest, and not before the
    // test says so (PutBack). With awayReplaced an empty folder stands
    // under its name meanwhile, removed with whatever was put into it as
    // the folder comes back.
    bool answerWhileAway = false;
    bool awayReplaced = false;
};

class TFakeFT4000VendorProgram {
public:
    // With a clock, its pauses are moments of the program's simulated time (sim::TClockLockstep).
    TFakeFT4000VendorProgram(std::string requestDir, std::string answerDir, TFakeVendorBehaviour behaviour = {},
                             platform::SimulatedClock* clock = nullptr);
    ~TFakeFT4000VendorProgram();

    void SetBehaviour(const TFakeVendorBehaviour& behaviour);
    // Every request text taken so far, in order.
    std::vector<std::string> Requests() const;
    // How often its folder was moved away and put back so far.
    int AwaysEnded() const { return awaysEnded_.load(); }
    // How often it was moved away so far (put back or not).
    int AwaysBegun() const { return awaysBegun_.load(); }
    // Lets a folder away while the program answers (answerWhileAway) come back.
    void PutBack() { putBack_ = true; }
    // Current counters of info.ful: last cash document and last Z report.
    void SetCounters(int documentNumber, int reportZNumber);
    void WriteInfoFul();

private:
    // A request taken: its document number ("{n}", 0 for a status
    // request), the last receipt's number before it ("{last}"), its place
    // among the documents this program took (from 1; 0 for a status
    // request), and whether it is one to leave unanswered.
    struct TTaken {
        int number = 0;
        int lastReceipt = 0;
        int index = 0;
        bool ignore = false;
    };
    // A document being printed by a queued program, answered at endMs.
    struct TPrinting {
        std::int64_t endMs = 0;
        std::string request;
        TTaken taken;
    };

    void Run();
    TTaken NoteTaken(const std::string& request);
    // Takes the request lying there, as the queued program does.
    void TakeQueued(const std::string& path, const TFakeVendorBehaviour& b);
    // Answers the queued documents whose printing has ended.
    void AnswerPrinted(const TFakeVendorBehaviour& b);
    void Serve(const std::string& request, const TFakeVendorBehaviour& b, const TTaken& taken);
    // Moves the program's folder away for that long and puts it back.
    void MoveAway(int ms);
    std::atomic<int> awaysEnded_{0};
    std::atomic<int> awaysBegun_{0};
    std::atomic<bool> putBack_{false};
    // The document answered while its request folder is away (answerWhileAway).
    void AnswerWhileAway(const std::string& request, const TFakeVendorBehaviour& b, const TTaken& taken);
    void AnswerStatus(const TFakeVendorBehaviour& b);
    void AnswerDocument(const std::string& request, const TFakeVendorBehaviour& b, const TTaken& taken);
    void WriteDocumentAnswer(const std::string& request, const TFakeVendorBehaviour& b, const TTaken& taken);
    // Holds Lumo's next open of the behaviour's answerAtOpenOf, where given.
    void ArmGate(const TFakeVendorBehaviour& b);
    // Writes the last receipt's answer again when that is still due (true then).
    bool CompleteLastReceipt(const TFakeVendorBehaviour& b);
    // Waits until a file under the folder holds exactly these bytes.
    void AwaitCopy(const std::string& folder, const std::string& bytes);
    // Writes a document's answer (remembered for repeatBeforeTake).
    void WriteAnswer(const std::string& path, const std::string& bytes, const TFakeVendorBehaviour& b);
    void WriteSlowly(const std::string& path, const std::string& bytes, const TFakeVendorBehaviour& b);
    // The program's time in ms: the simulated clock's, else the machine's.
    std::int64_t NowMs() const;

    std::string requestDir_;
    std::string answerDir_;
    mutable std::mutex mutex_;
    TFakeVendorBehaviour behaviour_;
    std::vector<std::string> requests_;
    int documentNumber_ = 100;
    int reportZNumber_ = 10;
    int documents_ = 0;  // requests other than status requests this program took so far
    std::string lastAnswer_;  // the last document's answer as written (the program's thread alone)
    // The program's thread alone: the last receipt's answer as written, its
    // number, and whether its completion is still to be written.
    std::string lastReceiptAnswer_;
    int lastReceiptNumber_ = 0;
    bool completionDue_ = false;
    // The program's thread alone: the queued documents and when the last one ends.
    std::vector<TPrinting> printing_;
    std::int64_t printedUntilMs_ = 0;
    std::int64_t seenAtMs_ = -1;  // when the request lying there was first seen (queued)
    bool repeatedLying_ = false;  // the last answer written again for the request lying there
    // The program's thread alone: the gate at Lumo's open of answerAtOpenOf,
    // and whether it holds the next open.
    std::unique_ptr<TOpenGate> gate_;
    bool gateArmed_ = false;
    platform::SimulatedClock* clock_;
    TClockLockstep lockstep_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace sim

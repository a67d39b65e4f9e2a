// Which came first, a vendor program's take of its request file or the
// answer lying in its answer file: from the folders' change events on this
// machine's file systems, however close the two come; from the polls on a
// share of another machine, and where the events were lost.
#include "deviceedge/Outgoing.h"
#include "deviceedge/TakeOrder.h"
#include "common/SharedMount.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void Write(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Written whole under another name and renamed into place.
void Replace(const std::string& path, const std::string& bytes)
{
    Write(path + ".new", bytes);
    fs::rename(path + ".new", path);
}

const std::string Receipt = "0\r\nUID-1\r\nOKP-1\r\n17\r\n";
const std::string Failed = "5\r\nNONE\r\nNONE\r\n0\r\n";

class TakeOrder : public ::testing::Test {
public:
    // The program's folders: the request folder, and the answer folder
    // (the same one, or one of its own).
    void Folders(const std::string& requests, const std::string& answers)
    {
        requestFile = requests + "blocek.txt";
        answerFile = answers + "info.txt";
        fs::create_directories(requests);
        fs::create_directories(answers);
    }
    std::unique_ptr<devcommon::TTakeOrder> Looking()
    {
        return std::make_unique<devcommon::TTakeOrder>(requestFile, answerFile, devcommon::TTextLanguage::Czech,
                                                       "Program výrobce", "blocek.txt");
    }
    // Lumo's hand-over of the request file, as it puts it (renamed into place).
    void HandOver() { Replace(requestFile, "\x1Bx"); }
    void Take() { fs::remove(requestFile); }

    QTemporaryDir dir;
    std::string requestFile;
    std::string answerFile;
};

// On this machine's folders the events tell the order whenever Lumo reads,
// with no pause between the program's steps: the answer written (in place,
// or renamed into place) before the file was taken, or lying there from
// before the hand-over, is before the take; written after the take (also
// over an earlier one), after it. A file the program moves away is taken.
TEST_F(TakeOrder, OnThisMachinesFoldersTheEventsTellIt)
{
    struct Case {
        const char* name;
        std::function<void(TakeOrder&)> program;
        bool beforeTake;
        std::string answer;
    };
    using devcommon::TAnswerTime;
    const Case cases[] = {
        {"written, then taken", [](TakeOrder& t) { Write(t.answerFile, Receipt); t.Take(); }, true, Receipt},
        {"renamed into place, then taken", [](TakeOrder& t) { Replace(t.answerFile, Receipt); t.Take(); }, true,
         Receipt},
        {"taken, then written", [](TakeOrder& t) { t.Take(); Write(t.answerFile, Failed); }, false, Failed},
        {"moved away, then renamed into place",
         [](TakeOrder& t) { fs::rename(t.requestFile, t.requestFile + ".tisk"); Replace(t.answerFile, Failed); },
         false, Failed},
        {"written, taken, written over", [](TakeOrder& t) { Write(t.answerFile, Receipt); t.Take();
             Write(t.answerFile, Failed); }, false, Failed},
        {"written, not taken yet", [](TakeOrder& t) { Write(t.answerFile, Receipt); }, true, Receipt},
    };
    for (const bool oneFolder : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (oneFolder ? ", one folder" : ", two folders"));
            const std::string root = dir.path().toStdString() + "/" + c.name + (oneFolder ? " č/" : " ž/");
            Folders(root + "požiadavky/", oneFolder ? root + "požiadavky/" : root + "odpovede ľ/");
            const auto order = Looking();
            ASSERT_TRUE(order->FromEvents());
            HandOver();
            c.program(*this);
            std::string bytes;
            TAnswerTime when = TAnswerTime::WithTake;
            ASSERT_TRUE(order->Read(bytes, when));
            EXPECT_EQ(when, c.beforeTake ? TAnswerTime::BeforeTake : TAnswerTime::AfterTake);
            EXPECT_EQ(bytes, c.answer);
        }
    }
}

// An answer lying there before the look began (before the hand-over) was
// written before the take.
TEST_F(TakeOrder, AnAnswerFromBeforeTheHandOverIsBeforeTheTake)
{
    Folders(dir.path().toStdString() + "/pokladňa č. 1/", dir.path().toStdString() + "/pokladňa č. 1/");
    Write(answerFile, Receipt);
    const auto order = Looking();
    HandOver();
    Take();
    std::string bytes;
    devcommon::TAnswerTime when = devcommon::TAnswerTime::AfterTake;
    ASSERT_TRUE(order->Read(bytes, when));
    EXPECT_EQ(when, devcommon::TAnswerTime::BeforeTake);
}

// On another machine's share no event comes of what that machine's program
// does: the answer and the request file are looked at every few
// milliseconds, past the share's cache. Seen while the file lies there, the
// answer was written before the take, also once it has grown and the file
// went since; a new answer first seen after a look found the file gone is
// after it. An answer first seen in the look that first finds the file gone
// came with the take: which came first cannot be told. A share that caches
// names and sizes (bindfs with its defaults, as SMB and sshfs do) shows
// the file it cached for a second after the program removed it: the looks
// ask the share itself.
TEST_F(TakeOrder, OnAShareTheLooksTellIt)
{
    using devcommon::TAnswerTime;
    for (const bool caching : {false, true}) {
        SCOPED_TRACE(caching ? "a share with its cache" : "a share without a cache");
        testfiles::SharedMount share(caching);
        if (!share.Available())
            GTEST_SKIP() << "no share can be mounted here (bindfs)";
        Folders(share.Mount(), share.Mount());
        const std::string programsInfo = share.Own() + "info.txt";
        const std::string programsRequest = share.Own() + "blocek.txt";
        const auto order = Looking();
        EXPECT_FALSE(order->FromEvents());
        EXPECT_EQ(order->LookMs(), 5);
        HandOver();
        order->Look();
        Write(programsInfo, "0\r\nUID-1");
        order->Look();
        std::ofstream(programsInfo, std::ios::binary | std::ios::app) << "\r\nOKP-1\r\n17\r\n";
        fs::remove(programsRequest);
        order->Look();
        std::string bytes;
        TAnswerTime when = TAnswerTime::AfterTake;
        ASSERT_TRUE(order->Read(bytes, when));
        EXPECT_EQ(when, TAnswerTime::BeforeTake) << "seen while blocek.txt lay there";
        EXPECT_EQ(bytes, Receipt) << "read whole, not at the size the share showed before";

        Replace(programsInfo, Failed);
        order->Look();
        ASSERT_TRUE(order->Read(bytes, when));
        EXPECT_EQ(when, TAnswerTime::AfterTake) << "a new answer, first seen after the take";
        EXPECT_EQ(bytes, Failed);

        // The look that finds the file gone, then the answer.
        fs::remove(programsInfo);
        const auto next = Looking();
        HandOver();
        next->Look();
        fs::remove(programsRequest);
        next->Look();
        Write(programsInfo, Receipt);
        next->Look();
        ASSERT_TRUE(next->Read(bytes, when));
        EXPECT_EQ(when, TAnswerTime::AfterTake) << "the file was seen gone first, though the share had it cached";
        // Once the take was seen, blocek.txt is looked at again only with an
        // answer seen anew: one lying there again (an earlier build's till
        // put its own) makes a new answer one from before its take; the
        // answer seen before, grown since, stays after it.
        HandOver();
        std::ofstream(programsInfo, std::ios::binary | std::ios::app) << "č";
        next->Look();
        ASSERT_TRUE(next->Read(bytes, when));
        EXPECT_EQ(when, TAnswerTime::AfterTake) << "the same answer, grown";
        Replace(programsInfo, Failed);
        next->Look();
        ASSERT_TRUE(next->Read(bytes, when));
        EXPECT_EQ(when, TAnswerTime::BeforeTake) << "a new answer while blocek.txt lies there";
        EXPECT_EQ(bytes, Failed);
        fs::remove(programsRequest);

        // Both between two looks.
        fs::remove(programsInfo);
        const auto third = Looking();
        HandOver();
        third->Look();
        Replace(programsInfo, Receipt);
        fs::remove(programsRequest);
        third->Look();
        ASSERT_TRUE(third->Read(bytes, when));
        EXPECT_EQ(when, TAnswerTime::WithTake) << "within one look";
        fs::remove(programsInfo);
    }
}

// An answer the program wrote between Lumo's read and Lumo's removal of
// what it read (judged another's), put back by RemoveJudgedAnswer, counts
// as written after the take only where the take came before that read:
// Lumo's own moves of the file tell nothing of when it was written. Where
// the program took the file after the read, it counts as before the take
// (with it, on a share that shows the file gone): the safe side. On this
// machine's folder (the events) and through a share without cache (the looks).
TEST_F(TakeOrder, AnAnswerPutBackCountsFromLumosRead)
{
    using devcommon::TAnswerTime;
    struct Case {
        const char* name;
        bool takenBeforeRead;
        bool takenBeforePutBack;
        TAnswerTime events;
        TAnswerTime looks;
    };
    const Case cases[] = {
        {"taken before the read", true, true, TAnswerTime::AfterTake, TAnswerTime::AfterTake},
        {"taken after the read", false, true, TAnswerTime::BeforeTake, TAnswerTime::WithTake},
        {"not taken yet", false, false, TAnswerTime::BeforeTake, TAnswerTime::BeforeTake},
    };
    for (const bool shared : {false, true}) {
        testfiles::SharedMount share;
        if (shared && !share.Available())
            GTEST_SKIP() << "no share can be mounted here (bindfs)";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (shared ? ", through a share" : ", on this machine"));
            const std::string own = shared ? share.Own() : dir.path().toStdString() + "/" + c.name + "/";
            Folders(shared ? share.Mount() : own, shared ? share.Mount() : own);
            const auto order = Looking();
            HandOver();
            order->Look();
            Write(own + "info.txt", Receipt);
            if (c.takenBeforeRead)
                fs::remove(own + "blocek.txt");
            order->Look();
            std::string bytes;
            TAnswerTime when = TAnswerTime::AfterTake;
            ASSERT_TRUE(order->Read(bytes, when));
            ASSERT_EQ(bytes, Receipt);
            Write(own + "info.txt", Failed);
            if (c.takenBeforePutBack && !c.takenBeforeRead)
                fs::remove(own + "blocek.txt");
            ASSERT_EQ(devcommon::RemoveJudgedAnswer(answerFile, bytes), devcommon::TJudgedRemoval::Another);
            order->PutBack();
            order->Look();
            ASSERT_TRUE(order->Read(bytes, when));
            EXPECT_EQ(bytes, Failed);
            EXPECT_EQ(when, shared ? c.looks : c.events);
            fs::remove(own + "info.txt");
            fs::remove(own + "blocek.txt");
        }
    }
}

// Events the system dropped (its queue overflowed) tell no order: the wait
// goes on by its polls, which looked all along, and Lumo says so once a run,
// naming the folder and the cause.
TEST_F(TakeOrder, LostEventsFallBackToThePollsAndAreSaidOnce)
{
    std::ifstream limitFile("/proc/sys/fs/inotify/max_queued_events");
    long limit = 0;
    if (!(limitFile >> limit) || limit <= 0 || limit > 200000)
        GTEST_SKIP() << "the event queue's length is not known here";
    const std::string folder = dir.path().toStdString() + "/pokladňa ž/";
    Folders(folder, folder);
    devstack::SetRequestInRun("pokladňa.arq: požadavek PRODEJ-č-2");
    std::ostringstream said;
    const struct TCaught {
        std::streambuf* errors;
        ~TCaught() { std::cerr.rdbuf(errors); }
    } caught{std::cerr.rdbuf(said.rdbuf())};
    std::string bytes;
    devcommon::TAnswerTime when = devcommon::TAnswerTime::AfterTake;
    for (int round = 0; round < 2; ++round) {
        fs::remove(answerFile);
        const auto order = Looking();
        HandOver();
        Write(answerFile, Receipt);
        order->Look();
        // Another till's files, and more: more events than the queue holds.
        for (long i = 0; i <= limit / 2 + 16; ++i) {
            Write(folder + "x", "");
            fs::remove(folder + "x");
        }
        Take();
        order->Look();
        EXPECT_FALSE(order->FromEvents());
        ASSERT_TRUE(order->Read(bytes, when));
        EXPECT_EQ(when, devcommon::TAnswerTime::BeforeTake) << "seen while blocek.txt lay there";
        Replace(answerFile, Failed);
        order->Look();
        ASSERT_TRUE(order->Read(bytes, when));
        EXPECT_EQ(when, devcommon::TAnswerTime::AfterTake);
    }
    devstack::SetRequestInRun({});
    const std::string text = "lumo: pokladňa.arq: požadavek PRODEJ-č-2: Lumo nezná pořadí změn ve složce " + folder +
                             " (fronta událostí systému přetekla): zda Program výrobce převzal dokument blocek.txt "
                             "dřív, než zapsal odpověď, posuzuje při tomto čekání jen podle prohlížení složky každých "
                             "5 ms (Lumo to říká jednou za běh)\n";
    EXPECT_EQ(said.str(), text);
}

// The system gives a user few event instances (128 on Debian), shared with
// every program of that user. The run keeps the one it had, and its
// watches: once other programs of the till's user have taken every other,
// a later wait still tells the order from the events, also on a folder it
// had not watched before. Run as a user of its own (nobody), so that no
// other program of the machine is short of an instance meanwhile.
TEST_F(TakeOrder, TheRunKeepsItsEventsWhenTheUserHasNoneLeft)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root, to run the till as a user of its own";
    // Folders that user may write.
    const std::string root = dir.path().toStdString() + "/pokladňa č. 3/";
    fs::create_directories(root + "predaj ž/");
    fs::create_directories(root + "reklamácie ô/");
    for (const std::string& folder : {dir.path().toStdString(), root, root + "predaj ž/", root + "reklamácie ô/"})
        fs::permissions(folder, fs::perms::all);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(10);
        Folders(root + "predaj ž/", root + "predaj ž/");
        if (!Looking()->FromEvents())
            ::_exit(11);
        std::vector<int> taken;
        for (int fd; (fd = ::inotify_init1(IN_CLOEXEC)) >= 0;)
            taken.push_back(fd);
        if (errno != EMFILE)
            ::_exit(12);
        Folders(root + "reklamácie ô/", root + "reklamácie ô/");
        const auto order = Looking();
        const bool fromEvents = order->FromEvents();
        HandOver();
        Write(answerFile, Receipt);
        Take();
        std::string bytes;
        devcommon::TAnswerTime when = devcommon::TAnswerTime::AfterTake;
        const bool read = order->Read(bytes, when);
        for (const int fd : taken)
            ::close(fd);
        ::_exit(!fromEvents ? 13 : !read || when != devcommon::TAnswerTime::BeforeTake ? 14 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "11: no events at the first wait, 12: the instances did not run out, "
                                         "13: the later wait had no events, 14: the order was wrong";
}

}  // namespace

// The file exchange helpers on a simulated clock: a vendor's program that
// takes a request file late, writes its answer in pieces, or never does.
#include "deviceedge/FileExchange.h"
#include "deviceedge/Outgoing.h"
#include "framework/LumoCfg.h"
#include "framework/VersionCtrl.h"
#include "platform/Clock.h"
#include "platform/ShareLock.h"
#include "platform/SharedFolderFile.h"
#include "common/SharedMount.h"
#include "common/TestFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <ostream>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

void Append(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << bytes;
}

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class FileExchange : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return dir.path().toStdString() + "/" + name; }

    QTemporaryDir dir;
    platform::SimulatedClock clock;
    platform::ScopedClock installed{clock};
};

TEST_F(FileExchange, WaitsUntilTheVendorTookTheRequestFile)
{
    struct Case {
        const char* what;
        std::int64_t takenAtMs;  // -1: never
        bool taken;
        std::int64_t waitedMs;
    } cases[] = {
        {"gone already", -1, true, 0},
        {"taken after 300 ms", 300, true, 300},
        {"never taken", 100000, false, 20000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string request = Path("blocek.txt");
        if (c.takenAtMs >= 0)
            Append(request, "x");
        const std::int64_t start = clock.monotonicMs();
        if (c.takenAtMs >= 0)
            clock.At(start + c.takenAtMs, [&] { fs::remove(request); });
        EXPECT_EQ(devcommon::WaitUntilFileGone(request, 20000, 100), c.taken);
        EXPECT_EQ(clock.monotonicMs() - start, c.waitedMs);
        fs::remove(request);
    }
}

TEST_F(FileExchange, AnAnswerCountsOnlyOnceItsSizeStoodStillOverOnePoll)
{
    const std::string answer = Path("info.txt");
    const std::int64_t start = clock.monotonicMs();
    clock.At(start + 250, [&] { Append(answer, "12"); });
    clock.At(start + 350, [&] { Append(answer, "34"); });
    clock.At(start + 450, [&] { Append(answer, "56\r\n"); });
    EXPECT_TRUE(devcommon::WaitForSettledFile(answer, 10000, 100));
    EXPECT_EQ(Read(answer), "123456\r\n");
    EXPECT_EQ(clock.monotonicMs() - start, 600);  // seen at 500, unchanged at 600

    // An answer that never comes: false after the time-out.
    const std::int64_t again = clock.monotonicMs();
    EXPECT_FALSE(devcommon::WaitForSettledFile(Path("fm_sts.bin"), 2000, 100));
    EXPECT_EQ(clock.monotonicMs() - again, 2000);
}

// Through a share the wait's looks come one after another, each a few
// round trips (here 40 ms of the clock): the answer counts once every look
// for one poll at least found it at the same size, something in it, and the
// wait ends right after the look that tells it, with no look more. A size
// that changed meanwhile, or an empty file, starts the count anew.
TEST_F(FileExchange, ThroughAShareTheLooksTellASettledAnswerAsSoonAsTheyCan)
{
    const std::string answer = Path("info.txt");
    const std::int64_t start = clock.monotonicMs();
    clock.At(start + 250, [&] { std::ofstream(answer, std::ios::binary).flush(); });
    clock.At(start + 350, [&] { Append(answer, "0\r\nUID-1\r\n"); });
    clock.At(start + 470, [&] { Append(answer, "OKP-1 č ľ ř ž ô ů €\r\n17\r\n"); });
    std::vector<std::pair<std::int64_t, std::int64_t>> looks;  // when each look ended, and the size it found
    const auto look = [&] {
        clock.sleepMs(40);
        std::error_code error;
        const auto size = fs::file_size(answer, error);
        looks.emplace_back(clock.monotonicMs(), error ? -1 : static_cast<std::int64_t>(size));
    };
    const auto seen = [&](const std::string& file, std::int64_t& size) {
        if (file != answer || looks.empty())
            return false;
        size = looks.back().second;
        return true;
    };
    EXPECT_EQ(devcommon::WaitForAnySettledFile({answer}, 5000, 100, look, 5, seen), answer);
    ASSERT_GE(looks.size(), 3U);
    const std::int64_t whole = static_cast<std::int64_t>(fs::file_size(answer));
    // The first look that found it whole, and the last one.
    const auto first = std::find_if(looks.begin(), looks.end(), [&](const auto& one) { return one.second == whole; });
    ASSERT_NE(first, looks.end());
    EXPECT_GE(first->first, start + 470);
    EXPECT_TRUE(std::all_of(first, looks.end(), [&](const auto& one) { return one.second == whole; }));
    EXPECT_GE(looks.back().first - first->first, 100) << "one poll of looks at least";
    EXPECT_LT(looks[looks.size() - 2].first - first->first, 100) << "the look that told it was the last";
    EXPECT_EQ(clock.monotonicMs(), looks.back().first) << "the wait ended with it";
    EXPECT_EQ(Read(answer), "0\r\nUID-1\r\nOKP-1 č ľ ř ž ô ů €\r\n17\r\n");
}

// A program writing through its own network folder, or to a slow disk,
// makes its answer file first and writes it later: lying there empty, it
// is no answer (nor a file to copy) while the wait lasts, however long it
// stays so; what the program writes into it within the wait is. Left empty
// to the wait's end, the wait finds no answer, and the answer file is
// named where the document is kept unanswered.
TEST_F(FileExchange, AnEmptyAnswerFileIsNoAnswerWhileTheWaitLasts)
{
    const struct {
        const char* what;
        std::int64_t writtenAtMs;  // -1: never
    } cases[] = {{"written 0.6 s later", 600}, {"written 3 s later", 3000}, {"left empty", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string answer = Path("info.txt");
        const std::string source = Path("info čačky.ful");
        for (const std::string& file : {answer, source})
            std::ofstream(file, std::ios::binary | std::ios::trunc).flush();
        const std::int64_t start = clock.monotonicMs();
        if (c.writtenAtMs >= 0)
            clock.At(start + c.writtenAtMs, [&] { Append(answer, "0\r\nUID-1\r\nOKP-1\r\n17\r\n"); });
        EXPECT_EQ(devcommon::WaitForSettledFile(answer, 5000, 100), c.writtenAtMs >= 0);
        if (c.writtenAtMs >= 0) {
            EXPECT_EQ(clock.monotonicMs() - start, c.writtenAtMs + 100);
            EXPECT_EQ(Read(answer), "0\r\nUID-1\r\nOKP-1\r\n17\r\n");
        } else {
            EXPECT_EQ(clock.monotonicMs() - start, 5000);
            EXPECT_EQ(devcommon::EmptyAnswerOf(answer), "info.txt");
            EXPECT_NE(devcommon::TakenUnansweredText(devcommon::TTextLanguage::Czech, "Program výrobce", "blocek.txt",
                                                     devcommon::EmptyAnswerOf(answer))
                          .find("Program výrobce převzal dokument blocek.txt a jeho odpověď info.txt zůstala "
                                "prázdná, tiskárna ho mohla vytisknout"),
                      std::string::npos);
        }

        const std::int64_t copyStart = clock.monotonicMs();
        if (c.writtenAtMs >= 0)
            clock.At(copyStart + c.writtenAtMs, [&] { Append(source, "FT4000 0001\r\n41\r\n7\r\n"); });
        const std::string copy = devcommon::NewTempFileName(dir.path().toStdString());
        EXPECT_TRUE(devcommon::CopySettledFile(source, copy, 100, 5000));
        EXPECT_EQ(Read(copy), c.writtenAtMs >= 0 ? "FT4000 0001\r\n41\r\n7\r\n" : "");
        fs::remove(copy);
        fs::remove(answer);
        fs::remove(source);
    }
    EXPECT_EQ(devcommon::EmptyAnswerOf(Path("info.txt")), "") << "a missing answer is no empty one";
}

TEST_F(FileExchange, ACopyWaitsForTheWriterToFinish)
{
    const std::string source = Path("info.ful");
    Append(source, "part one;");
    const std::int64_t start = clock.monotonicMs();
    clock.At(start + 100, [&] { Append(source, "part two;"); });
    const std::string copy = devcommon::NewTempFileName(dir.path().toStdString());
    EXPECT_TRUE(devcommon::CopySettledFile(source, copy, 100, 5000));
    EXPECT_EQ(Read(copy), "part one;part two;");
    EXPECT_FALSE(devcommon::CopySettledFile(Path("missing"), Path("copy"), 100, 5000));

    // A read settled a moment ago: a first read with its very bytes is
    // settled at once; other bytes (the file rewritten since, or being
    // written now) are read again a poll later, as without it.
    struct {
        const char* what;
        std::string before;
        std::int64_t readsMs;
    } cases[] = {
        {"the same bytes", "0\r\nUID-č\r\nOKP-ž\r\n17\r\n", 0},
        {"rewritten since", "0\r\nUID-ô\r\nOKP-ř\r\n17\r\n", 100},
        {"the same size, other bytes", "0\r\nUID-č\r\nOKP-ž\r\n18\r\n", 100},
        {"more written since", "0\r\nUID-č\r\n", 100},
    };
    const std::string answer = Path("info ľ.txt");
    Append(answer, "0\r\nUID-č\r\nOKP-ž\r\n17\r\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t at = clock.monotonicMs();
        const std::string again = devcommon::NewTempFileName(dir.path().toStdString());
        EXPECT_TRUE(devcommon::CopySettledFile(answer, again, 100, 5000, &c.before));
        EXPECT_EQ(clock.monotonicMs() - at, c.readsMs);
        EXPECT_EQ(Read(again), "0\r\nUID-č\r\nOKP-ž\r\n17\r\n");
    }
    // One still empty is never settled by it.
    std::ofstream(answer, std::ios::binary | std::ios::trunc).flush();
    const std::string empty;
    const std::int64_t at = clock.monotonicMs();
    clock.At(at + 300, [&] { Append(answer, "0\r\nUID-ů\r\n"); });
    const std::string again = devcommon::NewTempFileName(dir.path().toStdString());
    EXPECT_TRUE(devcommon::CopySettledFile(answer, again, 100, 5000, &empty));
    EXPECT_EQ(Read(again), "0\r\nUID-ů\r\n");
    EXPECT_EQ(clock.monotonicMs() - at, 400);

    // Its first read made a moment ago (ahead): taken as that read, the
    // file not read now where it is settled so; else read again a poll later.
    const std::string read = "0\r\nUID-č\r\nOKP-ž\r\n17\r\n";
    const std::string rewritten = "0\r\nUID-ř\r\nOKP-ô\r\n17\r\n";
    for (const bool settled : {true, false}) {
        SCOPED_TRACE(settled ? "as settled before" : "not as settled before");
        std::ofstream(answer, std::ios::binary | std::ios::trunc) << rewritten;
        const std::string before = settled ? read : "0\r\n";
        const std::int64_t start = clock.monotonicMs();
        const std::string copy = devcommon::NewTempFileName(dir.path().toStdString());
        EXPECT_TRUE(devcommon::CopySettledFile(answer, copy, 100, 5000, &before, &read));
        EXPECT_EQ(Read(copy), settled ? read : rewritten);
        EXPECT_EQ(clock.monotonicMs() - start, settled ? 0 : 100);
    }
}

// A read made ahead is made where the system's clock runs the waits (not
// under a test's), of the file it was begun for, at its moment, and taken
// once; one taken for another file, let go, or of a file that is not
// there gives nothing; one never taken is waited for at its end.
TEST_F(FileExchange, AReadAheadIsTakenOnceForItsFile)
{
    const std::string answer = Path("info č. 1.txt");
    const std::string bytes = "0\r\nUID-č ľ ř\r\nOKP-ž ô ů €\r\n17\r\n";
    Append(answer, bytes);
    devcommon::TReadAhead ahead;
    ahead.Begin(answer, clock.monotonicMs());
    EXPECT_EQ(ahead.Take(answer), std::nullopt) << "a test's clock";

    platform::Clock::install(nullptr);
    const auto now = [] { return platform::Clock::current().monotonicMs(); };
    ahead.Begin(answer, now() + 20);
    EXPECT_EQ(ahead.Take(answer), bytes);
    EXPECT_EQ(ahead.Take(answer), std::nullopt) << "taken once";
    ahead.Begin(answer, now());
    EXPECT_EQ(ahead.Take(Path("fm_sts.bin")), std::nullopt);
    EXPECT_EQ(ahead.Take(answer), std::nullopt) << "let go by another file's take";
    ahead.Begin(answer, now());
    ahead.Drop();
    EXPECT_EQ(ahead.Take(answer), std::nullopt) << "let go";
    ahead.Begin(Path("nie je tu.txt"), now());
    EXPECT_EQ(ahead.Take(Path("nie je tu.txt")), std::nullopt);
    {
        devcommon::TReadAhead untaken;
        untaken.Begin(answer, now() + 20);
    }
    platform::Clock::install(&clock);
    EXPECT_EQ(Read(answer), bytes);
}

// A hand-over held back until the note before it is made beside its name
// (through a FUSE share a folder's names change one at a time, and the
// note is wanted first): nothing of it is made before; let go then, and
// placed once the note is. One never let go nor placed makes nothing; one
// placed without being let go goes out all the same.
TEST_F(FileExchange, AHandOverHeldBackGoesOnceTheNoteIsMadeBesideItsName)
{
    const std::string folder = Path("pokladňa č. 2") + "/";
    fs::create_directories(folder);
    const std::string request = Path("požadavek.txt");
    Append(request, "Rožok ľanový €\r\nčaj ô ů\r\n");
    const std::string target = folder + "blocek.txt";
    const auto names = [&] {
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.push_back(entry.path().filename().string());
        std::sort(found.begin(), found.end());
        return found;
    };
    const devcommon::THeldDocuments owed(target + ".lumo-held");
    {
        devcommon::TRequestHandOver handOver(request, target, false);
        bool made = false;
        const std::string token =
            owed.Hold("blocek.txt", "info.txt", devcommon::THeldKind::Held, nullptr, 0, devcommon::THeldType::Receipt,
                      [&] {
                          const std::vector<std::string> beside = names();
                          ASSERT_EQ(beside.size(), 1u) << "the request's copy waits";
                          EXPECT_EQ(beside[0].rfind("blocek.txt.lumo-held.", 0), 0u) << beside[0];
                          made = true;
                          handOver.Go();
                      });
        EXPECT_FALSE(token.empty());
        EXPECT_TRUE(made);
        handOver.Place();
    }
    EXPECT_EQ(Read(target), "Rožok ľanový €\r\nčaj ô ů\r\n");
    EXPECT_EQ(owed.All().size(), 1u);
    {
        const devcommon::TRequestHandOver idle(request, folder + "iný.txt", false);
    }
    {
        devcommon::TRequestHandOver late(request, folder + "neskôr.txt", false);
        late.Place();
    }
    EXPECT_EQ(Read(folder + "neskôr.txt"), "Rožok ľanový €\r\nčaj ô ů\r\n");
    EXPECT_EQ(names(), (std::vector<std::string>{"blocek.txt", "blocek.txt.lumo-held", "neskôr.txt"}));
}

// Whether nothing at all lies under the names (and what else must hold
// does): anything under one of them, of whatever kind, or a check that
// fails, sends the caller step by step.
TEST_F(FileExchange, NothingThereIsToldOfEveryKind)
{
    const std::string folder = Path("pokladňa ř") + "/";
    fs::create_directories(folder + "složka.txt");
    Append(folder + "info.txt", "0\r\nUID-č\r\n");
    ASSERT_EQ(::mkfifo((folder + "rúra.txt").c_str(), 0600), 0);
    fs::create_symlink(folder + "nikde", folder + "odkaz.txt");
    const auto yes = [] { return true; };
    const auto no = [] { return false; };
    struct {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::function<bool()>> holds;
        bool nothing;
    } cases[] = {
        {"none there", {folder + "blocek.txt", folder + "fm_sts.bin"}, {yes, yes}, true},
        {"no names", {}, {}, true},
        {"an empty name is none", {std::string(), folder + "blocek.txt"}, {}, true},
        {"an answer", {folder + "blocek.txt", folder + "info.txt"}, {yes}, false},
        {"a folder", {folder + "složka.txt"}, {}, false},
        {"a pipe", {folder + "rúra.txt"}, {}, false},
        {"a link leading nowhere", {folder + "odkaz.txt"}, {}, false},
        {"the folder itself missing", {Path("chýba") + "/blocek.txt"}, {}, true},
        {"a check that fails", {folder + "blocek.txt"}, {yes, no}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(devcommon::NothingThereAtOnce(c.names, c.holds), c.nothing);
    }
    // What a check raises comes through, once every look has ended.
    std::atomic<bool> ended {false};
    EXPECT_THROW(devcommon::NothingThereAtOnce({folder + "blocek.txt"},
                                                {[]() -> bool { throw std::runtime_error("ľ"); },
                                                 [&ended] {
                                                     ended = true;
                                                     return true;
                                                 }}),
                 std::runtime_error);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(devcommon::NoJudgedLeftovers(folder + "info.txt"));
    Append(folder + "info.txt.lumo-judged-0123", "0\r\n");
    EXPECT_FALSE(devcommon::NoJudgedLeftovers(folder + "info.txt"));
}

TEST_F(FileExchange, NamesAndSmallFiles)
{
    EXPECT_EQ(devcommon::FolderOf("/data/fm/blocek.txt"), "/data/fm/");
    EXPECT_EQ(devcommon::FolderOf("C:\\FM\\blocek.txt"), "C:\\FM\\");
    EXPECT_EQ(devcommon::FolderOf("blocek.txt"), "");
    const std::string a = devcommon::NewTempFileName("/tmp/x");
    EXPECT_EQ(a.rfind("/tmp/x/{", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".tmp");
    EXPECT_NE(a, devcommon::NewTempFileName("/tmp/x"));

    const std::string request = Path("request.tmp");
    EXPECT_TRUE(devcommon::WriteRequestFile(request, std::string("\x1B" "x\r\n", 4)));
    EXPECT_EQ(Read(request), std::string("\x1B" "x\r\n", 4));
    EXPECT_TRUE(devcommon::WriteRequestFile(request, "short"));
    EXPECT_EQ(Read(request), "short");  // replaced, not appended
    EXPECT_FALSE(devcommon::WriteRequestFile(Path("no/such/folder/r.tmp"), "x"));

    std::string word;
    Append(Path("words"), "  \r\n 4711 rest");
    EXPECT_TRUE(devcommon::ReadFirstWord(Path("words"), word));
    EXPECT_EQ(word, "4711");
    EXPECT_FALSE(devcommon::ReadFirstWord(Path("none"), word));

    EXPECT_TRUE(devcommon::FileExists(request));
    devcommon::DeleteTempFile(request);
    EXPECT_FALSE(devcommon::FileExists(request));
    EXPECT_NO_THROW(devcommon::DeleteTempFile(request));
    EXPECT_NO_THROW(devcommon::DeleteTempFile(""));

    // A folder named where a file belongs stays, empty or not, with or without its slash.
    for (const std::string& folder : {Path("prázdny priečinok"), Path("plný priečinok")}) {
        fs::create_directories(folder);
        if (folder == Path("plný priečinok"))
            Append(folder + "/súbor.txt", "č");
        devcommon::DeleteTempFile(folder);
        devcommon::DeleteTempFile(folder + "/");
        EXPECT_TRUE(devcommon::FolderExists(folder)) << folder;
    }
    EXPECT_TRUE(devcommon::FileExists(Path("plný priečinok/súbor.txt")));
}

TEST_F(FileExchange, AnAnswerIsCopiedToANewTemporaryNameOrNotAtAll)
{
    const std::string folder = dir.path().toStdString();
    Append(Path("answer.txt"), "0\r\nOK\r\n");
    const std::string copy = devcommon::CopyAnswerToTemp(Path("answer.txt"), folder);
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(copy.rfind(folder + "/{", 0), 0u);
    EXPECT_EQ(Read(copy), "0\r\nOK\r\n");
    EXPECT_NE(devcommon::CopyAnswerToTemp(Path("answer.txt"), folder), copy);
    EXPECT_EQ(devcommon::CopyAnswerToTemp(Path("missing"), folder), "");

    EXPECT_TRUE(devcommon::FolderExists(folder));
    EXPECT_FALSE(devcommon::FolderExists(Path("answer.txt")));
    EXPECT_FALSE(devcommon::FolderExists(Path("none")));
    EXPECT_FALSE(devcommon::FolderExists(""));
}

// Whoever may write the vendor's folder can put anything where the answer is
// expected. Only a regular file is an answer: a link (also to a readable
// file), a pipe or a folder is none, is never read or copied, and a pipe
// does not hold Lumo.
TEST_F(FileExchange, OnlyARegularFileIsAVendorsAnswer)
{
    const std::string folder = dir.path().toStdString();
    const std::string secret = Path("secret.txt");
    Append(secret, "tajné heslo: žltý kôň\n");
    ASSERT_EQ(::chmod(secret.c_str(), 0600), 0);
    Append(Path("plain.txt"), "Odpoveď č. 1\n");
    fs::create_symlink(secret, Path("link.txt"));
    fs::create_symlink(Path("plain.txt"), Path("linkToPlain.txt"));
    fs::create_symlink(Path("nowhere"), Path("dangling.txt"));
    ASSERT_EQ(::mkfifo(Path("fifo.txt").c_str(), 0644), 0);
    fs::create_directory(Path("folder.txt"));
    struct Case {
        const char* what;
        const char* name;
        bool answer;
    } cases[] = {
        {"regular file", "plain.txt", true},
        {"link to a file only root may read", "link.txt", false},
        {"link to a readable file", "linkToPlain.txt", false},
        {"dangling link", "dangling.txt", false},
        {"pipe nobody writes", "fifo.txt", false},
        {"folder", "folder.txt", false},
        {"missing", "missing.txt", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = Path(c.name);
        std::string bytes = "left over";
        EXPECT_EQ(devcommon::ReadVendorFile(name, bytes), c.answer);
        EXPECT_EQ(bytes, c.answer ? "Odpoveď č. 1\n" : "");
        std::int64_t size = -1;
        EXPECT_EQ(devcommon::VendorFileSize(name, size), c.answer);
        EXPECT_EQ(devcommon::VendorFileExists(name), c.answer);
        const std::string copy = devcommon::CopyAnswerToTemp(name, folder);
        EXPECT_EQ(!copy.empty(), c.answer);
        if (c.answer) {
            EXPECT_EQ(Read(copy), "Odpoveď č. 1\n");
        }
        // A copy to a name of ours (an archive, a counter copy) keeps the old target when there is no answer.
        const std::string target = Path("target.out");
        fs::remove(target);
        Append(target, "staré");
        EXPECT_EQ(devcommon::CopyVendorFile(name, target), c.answer);
        EXPECT_EQ(Read(target), c.answer ? "Odpoveď č. 1\n" : "staré");
        fs::remove(target);
        Append(target, "staré");
        EXPECT_EQ(devcommon::CopySettledFile(name, target, 100, 500), c.answer);
        EXPECT_EQ(Read(target), c.answer ? "Odpoveď č. 1\n" : "staré");
        std::string word = "left over";
        EXPECT_EQ(devcommon::ReadFirstWord(name, word), c.answer);
        EXPECT_EQ(word, c.answer ? "Odpoveď" : "");
        // A link or a pipe never settles into an answer: the wait runs out as for a missing one.
        EXPECT_EQ(devcommon::WaitForSettledFile(name, 500, 100), c.answer);
    }
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file() && !entry.is_symlink() && entry.path() != secret) {
            EXPECT_EQ(Read(entry.path().string()).find("tajné"), std::string::npos) << entry.path();
        }
    EXPECT_EQ(fs::status(secret).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

}  // namespace

namespace {

// A request handed to a vendor's program went out once it stands under the
// name the program watches, and only then; a hand-over that fails names the
// file and the reason and leaves the program nothing.
struct THandOverCase {
    const char* name;
    std::function<void(const std::string& folder)> prepare;
    const char* target;   // below the folder
    const char* failure;  // the reason; empty: handed over
};

void PrintTo(const THandOverCase& c, std::ostream* os)
{
    *os << c.name;
}

class HandOver : public FileExchange, public ::testing::WithParamInterface<THandOverCase> {};

TEST_P(HandOver, GoesOutWholeOrNotAtAll)
{
    const THandOverCase& c = GetParam();
    const std::string folder = Path("pokladňa č. 1") + "/";
    fs::create_directories(folder);
    c.prepare(folder);
    const std::string request = Path("request.txt");
    Append(request, "Rožok ľanový €\r\n");
    const std::string target = folder + c.target;
    // Given as a file, as its text, and begun before what must come first
    // (its copy written meanwhile, put there only once Place is called).
    for (const char* how : {"file", "text", "begun"}) {
        SCOPED_TRACE(how);
        const std::uint64_t before = devstack::OutgoingCount();
        try {
            if (how == std::string("text")) {
                devcommon::HandOverRequestText(target, "Rožok ľanový €\r\n");
            } else if (how == std::string("file")) {
                devcommon::HandOverRequestFile(request, target);
            } else {
                devcommon::TRequestHandOver begun(request, target);
                EXPECT_FALSE(fs::exists(target) && fs::is_regular_file(target));
                EXPECT_EQ(devstack::OutgoingCount(), before);
                begun.Place();
            }
            EXPECT_STREQ(c.failure, "");
            EXPECT_EQ(devstack::OutgoingCount(), before + 1);
            EXPECT_EQ(Read(target), "Rožok ľanový €\r\n");
            fs::remove(target);
        } catch (const devcommon::TRequestFileError& e) {
            EXPECT_EQ(e.FileName(), target);
            EXPECT_EQ(e.Reason(), c.failure);
            EXPECT_NE(std::string(e.what()).find(target), std::string::npos);
            EXPECT_EQ(devstack::OutgoingCount(), before);
        }
    }
    // One begun and never placed (the note before it could not be
    // written, the turn was lost) goes nowhere.
    const std::uint64_t before = devstack::OutgoingCount();
    std::make_unique<devcommon::TRequestHandOver>(request, target).reset();
    EXPECT_FALSE(fs::exists(target) && fs::is_regular_file(target));
    EXPECT_EQ(devstack::OutgoingCount(), before);
    // Nothing half-written is left beside the name.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_TRUE(entry.is_directory()) << entry.path();
}

INSTANTIATE_TEST_SUITE_P(
    FileExchange, HandOver,
    ::testing::Values(THandOverCase{"IntoTheWatchedName", [](const std::string&) {}, "fpc_req.txt", ""},
                      THandOverCase{"NameTakenByAFolder",
                                    [](const std::string& folder) { fs::create_directory(folder + "fpc_req.txt"); },
                                    "fpc_req.txt", "Is a directory"},
                      THandOverCase{"FolderGone", [](const std::string&) {}, "in/fpc_req.txt",
                                    "No such file or directory"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileExchange, AMissingRequestFileIsNotHandedOver)
{
    const std::uint64_t before = devstack::OutgoingCount();
    try {
        devcommon::HandOverRequestFile(Path("none.txt"), Path("blocek.txt"));
        ADD_FAILURE() << "handed over";
    } catch (const devcommon::TRequestFileError& e) {
        EXPECT_EQ(e.FileName(), Path("none.txt"));
    }
    EXPECT_EQ(devstack::OutgoingCount(), before);
    EXPECT_FALSE(fs::exists(Path("blocek.txt")));
}


// What a program owes is measured on the clock of the till's own boot: on
// the boot that noted it the boot's own time counts, so a wall clock set
// forward or back neither releases a document early nor holds it longer. A
// till on another boot (another machine, a restart) never reads the wall
// clock noted there: it measures the whole span from the moment it first
// met the document, and so does every till of that boot after it.
TEST_F(FileExchange, AnOwedDocumentsSpanCountsOnTheTillsOwnBoot)
{
    const devcommon::THeldDocuments owed(Path("blocek.txt.lumo-held"));
    clock.set({2026, 12, 16, 23, 59, 50, 0});
    const std::string token = owed.Hold("blocek.txt", "info.txt", devcommon::THeldKind::Held, nullptr, 40000,
                                          devcommon::THeldType::Receipt);
    ASSERT_FALSE(token.empty());
    const auto remaining = [&] {
        devcommon::THeldDocument held;
        EXPECT_TRUE(owed.Find("blocek.txt", held));
        return devcommon::RemainingMs(held);
    };
    EXPECT_EQ(remaining(), 40000);
    EXPECT_EQ(devcommon::LocalTimeIn(40000), "17.12.2026 00:00:30") << "the date where it is not today";
    EXPECT_EQ(devcommon::LocalTimeIn(5000), "23:59:55");

    struct Step {
        const char* what;
        platform::LocalDateTime wall;
        std::int64_t sleepMs;
        std::int64_t remainingMs;
    } steps[] = {
        {"the wall clock set an hour forward", {2026, 12, 17, 0, 59, 50, 0}, 0, 40000},
        {"and back before the note", {2026, 12, 16, 22, 0, 0, 0}, 15000, 25000},
        {"the span passed on the boot's time", {2026, 12, 16, 22, 0, 0, 0}, 25000, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        clock.set(step.wall);
        clock.sleepMs(step.sleepMs);
        EXPECT_EQ(remaining(), step.remainingMs);
    }
    ASSERT_EQ(owed.Meet().size(), 1u);
    devcommon::THeldDocument own;
    ASSERT_TRUE(owed.Find("blocek.txt", own));
    EXPECT_TRUE(own.met.empty()) << "the boot that noted it has nothing to meet";
    EXPECT_EQ(own.type, devcommon::THeldType::Receipt);

    // Restamped (Lumo stopped waiting now): the span counts from now.
    owed.Restamp(token, 30000);
    EXPECT_EQ(remaining(), 30000);

    // Another boot, whose wall clock is an hour ahead or behind: until it
    // meets the document the whole span lies ahead, and from then on it
    // counts on this boot's own time.
    clock.reboot();
    for (const platform::LocalDateTime wall : {platform::LocalDateTime{2026, 12, 16, 23, 0, 0, 0},
                                               platform::LocalDateTime{2026, 12, 16, 21, 0, 0, 0}}) {
        clock.set(wall);
        EXPECT_EQ(remaining(), 30000);
    }
    clock.sleepMs(5000);
    EXPECT_EQ(remaining(), 30000) << "not met yet";
    owed.Meet();
    const std::string firstMet = [&] {
        devcommon::THeldDocument held;
        EXPECT_TRUE(owed.Find("blocek.txt", held));
        return held.met;
    }();
    EXPECT_FALSE(firstMet.empty());
    clock.set({2026, 12, 17, 2, 0, 0, 0});
    clock.sleepMs(10000);
    owed.Meet();
    EXPECT_EQ(remaining(), 20000) << "measured from the first meeting, whatever the wall clock says";
    devcommon::THeldDocument met;
    ASSERT_TRUE(owed.Find("blocek.txt", met));
    EXPECT_EQ(met.met, firstMet) << "met once a boot";
    EXPECT_EQ(met.type, devcommon::THeldType::Receipt);
    clock.sleepMs(20000);
    EXPECT_EQ(remaining(), 0);
    // A third boot meets it anew; the second one's meeting stays.
    clock.reboot();
    owed.Meet();
    ASSERT_TRUE(owed.Find("blocek.txt", met));
    EXPECT_EQ(met.met.rfind(firstMet + " ", 0), 0u) << met.met;
    EXPECT_EQ(remaining(), 30000);

    // A note of an earlier Lumo has no moment: nothing to wait for.
    std::ofstream(Path("earlier.lumo-held")) << "blocek.txt\tpožadavek PRODEJ-1\tinfo.txt\theld\tT1\n";
    devcommon::THeldDocument earlier;
    ASSERT_TRUE(devcommon::THeldDocuments(Path("earlier.lumo-held")).Find("blocek.txt", earlier));
    EXPECT_EQ(devcommon::RemainingMs(earlier), 0);
    EXPECT_EQ(earlier.type, devcommon::THeldType::Other);
}

// A Z report's answer is noted with its number line after the receipt
// mark's column, where an earlier Lumo, which reads nine columns, sees a
// document that is no receipt; a receipt's line keeps its nine columns
// unless it has a number.
TEST_F(FileExchange, ANotedZReportKeepsItsNumberLine)
{
    const devcommon::THeldDocuments noted(Path("blocek.txt.lumo-answered"), false);
    devcommon::THeldDocument receipt;
    receipt.document = "OKP-č1";
    receipt.request = "požadavek PRODEJ-1";
    receipt.answer = "UID-1";
    receipt.kind = devcommon::THeldKind::Answered;
    receipt.type = devcommon::THeldType::Receipt;
    devcommon::THeldDocument report = receipt;
    report.request = "požadavek UZÁVIERKA-1";
    report.type = devcommon::THeldType::ReportZ;
    report.number = "18";
    ASSERT_FALSE(noted.Add(receipt).empty());
    ASSERT_FALSE(noted.Add(report).empty());
    const std::vector<devcommon::THeldDocument> all = noted.All();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].type, devcommon::THeldType::Receipt);
    EXPECT_TRUE(all[0].number.empty());
    EXPECT_EQ(all[1].type, devcommon::THeldType::ReportZ);
    EXPECT_EQ(all[1].number, "18");
    EXPECT_EQ(all[1].request, "požadavek UZÁVIERKA-1");
    std::ifstream file(Path("blocek.txt.lumo-answered"));
    std::string first, second;
    std::getline(file, first);
    std::getline(file, second);
    EXPECT_EQ(std::count(first.begin(), first.end(), '\t'), 8) << first;
    EXPECT_EQ(second.substr(second.size() - std::string("\treportZ\t18").size()), "\treportZ\t18") << second;
}

// The note of answered documents keeps the last 32 receipts however many
// reports, copies and display texts are noted after them, and the last 32
// of those beside them.
TEST_F(FileExchange, TheAnsweredNoteKeepsItsReceiptsWhateverMoreIsNoted)
{
    const devcommon::THeldDocuments noted(Path("blocek.txt.lumo-answered"), false, true);
    const auto add = [&](const std::string& document, devcommon::THeldType type, const std::string& number) {
        devcommon::THeldDocument one;
        one.document = document;
        one.request = "požadavek " + document + "-" + number;
        one.kind = devcommon::THeldKind::Answered;
        one.type = type;
        one.number = number;
        ASSERT_FALSE(noted.Add(one).empty());
    };
    for (int i = 1; i <= 40; ++i)
        add("OKP-č" + std::to_string(i), devcommon::THeldType::Receipt, "17");
    for (int i = 1; i <= 50; ++i)
        add("OKP-č40", i % 2 ? devcommon::THeldType::Other : devcommon::THeldType::ReportZ, "X" + std::to_string(i));
    const std::vector<devcommon::THeldDocument> all = noted.All();
    std::vector<std::string> receipts, others;
    for (const devcommon::THeldDocument& one : all)
        (one.type == devcommon::THeldType::Receipt ? receipts : others).push_back(one.request);
    ASSERT_EQ(receipts.size(), 32u);
    EXPECT_EQ(receipts.front(), "požadavek OKP-č9-17");
    EXPECT_EQ(receipts.back(), "požadavek OKP-č40-17");
    ASSERT_EQ(others.size(), 32u);
    EXPECT_EQ(others.front(), "požadavek OKP-č40-X19");
    EXPECT_EQ(others.back(), "požadavek OKP-č40-X50");
}

// A share that caches names and sizes (bindfs with its defaults, as SMB
// and sshfs keep them) shows for a while what it saw: a file the program
// removed on its own machine, the old size of one it lengthened or
// replaced. Every look at the program's files asks the share itself.
TEST(ShareLook, TheProgramsFilesAreSeenAsTheyAreNowThroughACachingShare)
{
    testfiles::SharedMount share(true);
    if (!share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    const std::string own = share.Own() + "info č.txt";
    const std::string seen = share.Mount() + "info č.txt";
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    struct Case {
        const char* name;
        std::function<void()> program;
        bool there;
        std::string bytes;
    };
    const std::string first = "0\r\nUID-1";
    const std::string whole = "0\r\nUID-1\r\nOKP-1\r\nž 17\r\n";
    const Case cases[] = {
        {"lengthened", [&] { Append(own, whole.substr(first.size())); }, true, whole},
        {"replaced whole", [&] { write(own + ".new", "5\r\nNONE\r\nNONE\r\n0\r\n+ ľ"); fs::rename(own + ".new", own); },
         true, "5\r\nNONE\r\nNONE\r\n0\r\n+ ľ"},
        {"removed", [&] { fs::remove(own); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(own, first);
        std::int64_t size = 0;
        ASSERT_TRUE(devcommon::VendorFileSize(seen, size));
        ASSERT_EQ(size, static_cast<std::int64_t>(first.size()));
        ASSERT_TRUE(devcommon::FileExists(seen));
        c.program();
        EXPECT_EQ(devcommon::FileExists(seen), c.there);
        EXPECT_EQ(devcommon::VendorFileExists(seen), c.there);
        std::string bytes;
        EXPECT_EQ(devcommon::ReadVendorFile(seen, bytes), c.there);
        EXPECT_EQ(bytes, c.bytes);
        if (c.there) {
            ASSERT_TRUE(devcommon::VendorFileSize(seen, size));
            EXPECT_EQ(size, static_cast<std::int64_t>(c.bytes.size()));
        }
    }
}

// Tills on one program alternate: a till waiting for the turn holds the
// place next in line, so the till that had the turn and comes again at
// once waits behind it. Real time, bounded: each step waits on the other's
// file, never on a moment.
TEST(ProgramTurn, AWaitingTillGoesBeforeTheOneThatHadTheTurn)
{
    QTemporaryDir dir;
    const std::string watched = dir.path().toStdString() + "/pokladňa č. 1/blocek.txt";
    fs::create_directories(fs::path(watched).parent_path());
    std::string why;
    auto first = std::make_unique<devcommon::TProgramTurn>();
    ASSERT_TRUE(first->Take(watched, 30000, 10, devcommon::TTextLanguage::Czech, "Program výrobce", why)) << why;
    EXPECT_FALSE(fs::exists(devcommon::TProgramTurn::NextFileName(watched))) << "a till alone keeps no place";

    std::atomic<bool> otherHad{false};
    std::atomic<bool> otherDone{false};
    std::thread other([&] {
        devcommon::TProgramTurn turn;
        std::string otherWhy;
        if (turn.Take(watched, 30000, 10, devcommon::TTextLanguage::Czech, "Program výrobce", otherWhy)) {
            otherHad = true;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        otherDone = true;
    });
    for (int i = 0; i < 3000 && !fs::exists(devcommon::TProgramTurn::NextFileName(watched)); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(devcommon::TProgramTurn::NextFileName(watched))) << "the other till waits next in line";

    // The first till ends its turn and comes again at once.
    first.reset();
    devcommon::TProgramTurn again;
    ASSERT_TRUE(again.Take(watched, 30000, 10, devcommon::TTextLanguage::Czech, "Program výrobce", why)) << why;
    EXPECT_TRUE(otherHad) << "the waiting till went first";
    EXPECT_TRUE(otherDone);
    other.join();

    // One that never gets it is told, naming the lock, and nothing went out.
    devcommon::TProgramTurn late;
    EXPECT_FALSE(late.Take(watched, 50, 10, devcommon::TTextLanguage::Slovak, "Program výrobcu", why));
    EXPECT_NE(why.find("Program výrobcu práve obsluhuje inú pokladnicu"), std::string::npos) << why;
    EXPECT_NE(why.find(".lumo-"), std::string::npos) << why;
}

// Through a share the place next in line is looked at beside the request's
// first look at its folder (one round trip for both). A till whose own
// turn was held until this exchange (what the exchange before it, in the
// same request of the intake, left was done after the answer) looks at
// that place anew as it takes the turn: a till elsewhere that began waiting
// for that very turn meanwhile goes first.
TEST(ProgramTurn, ThroughAShareATillThatLeftItsTurnJustNowLooksInLineAnew)
{
    testfiles::SharedMount share;
    if (!share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    const std::string watched = share.Mount() + "blocek.txt";
    const std::string nextOwn = share.Own() + "blocek.txt.lumo-next";
    const std::string waiting = "lumo-lock token=" + std::string(32, 'c') +
                                " pid=4242 start=1 boot=iný pidns=1 state=held beat=0000000003 host=pokladňa-č-2\n";
    const auto take = [&](devcommon::TProgramTurn& turn, std::string& why, std::int64_t waitMs = 300) {
        return turn.Take(watched, waitMs, 10, devcommon::TTextLanguage::Czech, "Program výrobce", why, 60000);
    };
    std::string why;
    {
        // One request of the intake, with two exchanges at the program.
        const devcommon::TIntakeRequest intakeRequest;
        {
            // Its first turn, taken in line behind a till elsewhere that then gave up waiting.
            const platform::TFolderLooksOfRequest request;
            struct stat folder {};
            ASSERT_TRUE(platform::FolderStatOfRequest(share.Mount(), folder));
            std::ofstream(nextOwn, std::ios::binary) << waiting;
            std::thread gaveUp([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                fs::remove(nextOwn);
            });
            devcommon::TProgramTurn turn;
            const bool taken = take(turn, why, 30000);
            gaveUp.join();
            ASSERT_TRUE(taken) << why;
            devcommon::LeaveAfterTheAnswer(std::move(turn), [] {});
        }
        ASSERT_TRUE(fs::exists(devcommon::TProgramTurn::LockFileName(share.Own() + "blocek.txt")));
        {
            const platform::TFolderLooksOfRequest request;
            struct stat folder {};
            ASSERT_TRUE(platform::FolderStatOfRequest(share.Mount(), folder));
            // A till elsewhere begins to wait for this till's turn.
            std::ofstream(nextOwn, std::ios::binary) << waiting;
            devcommon::TProgramTurn turn;
            EXPECT_FALSE(take(turn, why)) << "the waiting till goes first";
            EXPECT_NE(why.find("Program výrobce právě obsluhuje jinou pokladnu"), std::string::npos) << why;
            EXPECT_NE(why.find("blocek.txt.lumo-next"), std::string::npos) << why;
        }
    }
    EXPECT_FALSE(fs::exists(devcommon::TProgramTurn::LockFileName(share.Own() + "blocek.txt"))) << "its turn left";
    fs::remove(nextOwn);
    {
        const platform::TFolderLooksOfRequest request;
        struct stat folder {};
        ASSERT_TRUE(platform::FolderStatOfRequest(share.Mount(), folder));
        devcommon::TProgramTurn turn;
        EXPECT_TRUE(take(turn, why)) << "nobody waits: taken at once; " << why;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(share.Own()), fs::directory_iterator()), 0) << "nothing left";
}

// A till through a share of the program's folders (bindfs standing in for
// SMB, NFS or sshfs, whose flocks never meet the folders' own) and a till
// on the folders' machine take turns, whichever of them has the turn.
TEST_F(FileExchange, ATillThroughAShareAndATillOnTheProgramsMachineTakeTurns)
{
    testfiles::SharedMount share;
    if (!share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    for (const bool holderThroughShare : {false, true}) {
        SCOPED_TRACE(holderThroughShare ? "the turn taken through the share" : "the turn taken on the folders");
        const std::string own = share.Own() + "blocek.txt";
        const std::string through = share.Mount() + "blocek.txt";
        std::string why;
        devcommon::TProgramTurn holder;
        ASSERT_TRUE(holder.Take(holderThroughShare ? through : own, 30000, 100, devcommon::TTextLanguage::Czech,
                                "Program výrobce", why))
            << why;
        devcommon::TProgramTurn other;
        EXPECT_FALSE(other.Take(holderThroughShare ? own : through, 30000, 100, devcommon::TTextLanguage::Czech,
                                "Program výrobce", why));
        EXPECT_NE(why.find("Program výrobce právě obsluhuje jinou pokladnu"), std::string::npos) << why;
        EXPECT_NE(why.find("blocek.txt.lumo-turn"), std::string::npos) << why;
        holder = devcommon::TProgramTurn();
        EXPECT_TRUE(other.Take(holderThroughShare ? own : through, 30000, 100, devcommon::TTextLanguage::Czech,
                               "Program výrobce", why))
            << why;
    }
}

// The turn of a till on another machine that ended holding it goes once its
// lock file has not changed for the span the program's documents stay owed,
// counted on this till's clock across its requests' waits; never before.
TEST_F(FileExchange, ATurnHeldByATillElsewhereThatEndedGoesAfterTheOwedSpan)
{
    const std::string watched = Path("pokladňa č. 2 blocek.txt");
    std::ofstream(devcommon::TProgramTurn::LockFileName(watched))
        << "lumo-lock token=0123456789abcdef0123456789abcdef pid=4242 start=17 "
           "boot=0b8c7e62-1b2a-4c3d-9e8f-000000000042 pidns=4026531836 state=held beat=0000000005 host=pokladna-b\n";
    constexpr std::int64_t WaitMs = 30000;  // one request's wait for the turn
    constexpr std::int64_t OwedMs = 90000;
    const std::int64_t start = clock.monotonicMs();
    std::string why;
    devcommon::TProgramTurn turn;
    for (int request = 1; request <= 2; ++request) {
        EXPECT_FALSE(turn.Take(watched, WaitMs, 100, devcommon::TTextLanguage::Czech, "Program výrobce", why, OwedMs))
            << "request " << request;
        EXPECT_NE(why.find("právě obsluhuje jinou pokladnu"), std::string::npos) << why;
    }
    ASSERT_TRUE(turn.Take(watched, WaitMs, 100, devcommon::TTextLanguage::Czech, "Program výrobce", why, OwedMs))
        << why;
    EXPECT_GE(clock.monotonicMs() - start, OwedMs);
    EXPECT_LE(clock.monotonicMs() - start, OwedMs + 100);
    EXPECT_EQ(Read(devcommon::TProgramTurn::LockFileName(watched)).find("pid=4242"), std::string::npos);
}

// A till elsewhere that stopped holding both the place next in line and the
// turn is passed over after one span, not two: while a till waits for the
// place, the turn's own file is counted too. The refusal before that names
// who holds the turn and when it counts as gone at the latest.
TEST_F(FileExchange, ATillElsewhereHoldingThePlaceAndTheTurnIsPassedOverAfterOneSpan)
{
    const std::string watched = Path("pokladňa č. 2 blocek.txt");
    const std::string holder =
        "lumo-lock token=0123456789abcdef0123456789abcdef pid=4242 start=17 "
        "boot=0b8c7e62-1b2a-4c3d-9e8f-000000000042 pidns=4026531836 state=held beat=0000000005 host=pokladna-b\n";
    std::ofstream(devcommon::TProgramTurn::LockFileName(watched)) << holder;
    std::string next = holder;
    next.replace(next.find("0123456789abcdef"), 16, "fedcba9876543210");
    std::ofstream(devcommon::TProgramTurn::NextFileName(watched)) << next;
    constexpr std::int64_t WaitMs = 30000;
    constexpr std::int64_t OwedMs = 40000;
    const std::int64_t start = clock.monotonicMs();
    std::string why;
    devcommon::TProgramTurn turn;
    EXPECT_FALSE(turn.Take(watched, WaitMs, 100, devcommon::TTextLanguage::Czech, "Program výrobce", why, OwedMs));
    EXPECT_NE(why.find("drží ho Lumo pid 4242 na počítači pokladna-b"), std::string::npos) << why;
    EXPECT_NE(why.find("přestane-li se hlásit, uvolní se nejpozději v "), std::string::npos) << why;
    ASSERT_TRUE(turn.Take(watched, WaitMs, 100, devcommon::TTextLanguage::Czech, "Program výrobce", why, OwedMs))
        << why;
    EXPECT_LE(clock.monotonicMs() - start, OwedMs + 200) << "one span";
}

// A lock of this computer's own Lumo from before its restart that cannot
// be passed over at once (its file changed since this boot began: a
// machine started again from a snapshot, a clock behind at its start) is
// named as such in the refusal, with when it is passed over.
TEST_F(FileExchange, ALockOfThisComputersEarlierBootIsNamedAsSuch)
{
    std::ifstream idFile("/etc/machine-id");
    std::string machine;
    std::getline(idFile, machine);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string hostName(host);
    if (machine.size() != 32 || hostName.empty() ||
        hostName.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") !=
            std::string::npos)
        GTEST_SKIP() << "this machine has no machine id or a host name the line keeps as it is";
    const std::string watched = Path("pokladňa č. 3 blocek.txt");
    std::ofstream(devcommon::TProgramTurn::LockFileName(watched))
        << "lumo-lock token=0123456789abcdef0123456789abcdef pid=9 start=17 "
           "boot=0b8c7e62-1b2a-4c3d-9e8f-000000000042 pidns=4026531836 state=held beat=0000000005 machine="
        << machine << " host=" << hostName << "\n";
    std::string why;
    devcommon::TProgramTurn turn;
    EXPECT_FALSE(turn.Take(watched, 1000, 100, devcommon::TTextLanguage::Czech, "Program výrobce", why, 20000));
    EXPECT_NE(why.find("drží ho Lumo pid 9 na tomto počítači z doby před jeho restartem"), std::string::npos) << why;
    EXPECT_NE(why.find("přestane-li se hlásit, uvolní se nejpozději v "), std::string::npos) << why;
    EXPECT_EQ(why.find("na počítači " + hostName), std::string::npos) << why;
}

// A till whose turn lapsed while it stood still (its machine slept past the
// lease), and whose lock a till elsewhere took over meanwhile, touches
// nothing more of the program's folders: no document handed over or taken
// back, nothing noted as owed, no answer read as its own. Where nobody took
// it, the stall costs nothing: the till goes on.
TEST_F(FileExchange, ATillWhoseTurnLapsedTouchesNothingOfTheProgramsFolders)
{
    const std::string watched = Path("blocek.txt");
    const std::string request = Path("požadavek čačky.txt");
    std::ofstream(request) << "1 Čučoriedky ľadové";
    std::ofstream(Path("info.txt")) << "0 UID-2 OKP-2 17";
    // What a killed Lumo left aside: the program's answer, to be put back.
    const std::string aside = Path("info.txt.lumo-judged-00000000000000000000000000000000-a");
    std::ofstream(aside) << "0 UID-3 OKP-3 17";
    const devcommon::THeldDocuments owed(watched + ".lumo-held");
    const struct {
        const char* what;
        std::function<void()> step;
    } steps[] = {
        {"hand over", [&] { devcommon::HandOverRequestFile(request, watched); }},
        {"hand over a text", [&] { devcommon::HandOverRequestText(watched, "Čučoriedky"); }},
        {"take back", [&] { devcommon::TakeBackRequestFile(watched); }},
        {"note owed", [&] { owed.Hold("blocek.txt"); }},
        {"read an answer", [&] {
             std::string bytes;
             devcommon::ReadVendorFile(Path("info.txt"), bytes);
         }},
        {"await an answer", [&] { devcommon::WaitForSettledFile(Path("info.txt"), 1000, 100); }},
        {"remove an answer read", [&] { devcommon::RemoveProgramFile(Path("info.txt")); }},
        {"remove a stale answer", [&] {
             std::string why;
             devcommon::RemoveStaleAnswer(Path("info.txt"), why);
         }},
        {"remove a judged answer", [&] { devcommon::RemoveJudgedAnswer(Path("info.txt"), "0 UID-2 OKP-2 17"); }},
        {"settle leftovers", [&] { devcommon::SettleJudgedLeftovers(Path("info.txt")); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        std::string why;
        devcommon::TProgramTurn turn;
        ASSERT_TRUE(turn.Take(watched, 30000, 100, devcommon::TTextLanguage::Czech, "Program výrobce", why, 10000))
            << why;
        clock.suspend(10000);
        // A till elsewhere judged it gone and made its own lock file.
        const std::string lockFile = devcommon::TProgramTurn::LockFileName(watched);
        fs::remove(lockFile);
        std::ofstream(lockFile) << "lumo-lock token=0123456789abcdef0123456789abcdef pid=4242 start=17 "
                                   "boot=0b8c7e62-1b2a-4c3d-9e8f-000000000042 pidns=4026531836 state=held "
                                   "beat=0000000000 host=pokladna-b\n";
        try {
            step.step();
            ADD_FAILURE() << "went on in another till's turn";
        } catch (const devcommon::TTurnLost& lost) {
            EXPECT_FALSE(lost.Away());
            EXPECT_NE(std::string(lost.what()).find("převzala"), std::string::npos) << lost.what();
        }
        EXPECT_FALSE(fs::exists(watched));
        EXPECT_FALSE(fs::exists(watched + ".lumo-held"));
        // The answers lie there as they were: another till's by now.
        EXPECT_EQ(Read(Path("info.txt")), "0 UID-2 OKP-2 17");
        EXPECT_EQ(Read(aside), "0 UID-3 OKP-3 17");
        // Nothing beside them but the turn's own files.
        for (const auto& entry : fs::directory_iterator(dir.path().toStdString())) {
            const std::string name = entry.path().filename().string();
            EXPECT_TRUE(entry.path() == fs::path(request) || entry.path() == fs::path(Path("info.txt")) ||
                        entry.path() == fs::path(aside) || name.rfind("blocek.txt.lumo-", 0) == 0)
                << name;
        }
        fs::remove(lockFile);
    }
    {
        SCOPED_TRACE("nobody took it");
        std::string why;
        devcommon::TProgramTurn turn;
        ASSERT_TRUE(turn.Take(watched, 30000, 100, devcommon::TTextLanguage::Czech, "Program výrobce", why, 10000))
            << why;
        clock.suspend(60000);
        EXPECT_NO_THROW(owed.Hold("blocek.txt"));
        EXPECT_TRUE(fs::exists(watched + ".lumo-held"));
        owed.Release("blocek.txt");
    }
    // Without a turn in hand (a family that has none), nothing is checked.
    EXPECT_NO_THROW(devcommon::HandOverRequestFile(request, watched));
    EXPECT_TRUE(fs::exists(watched));
}

// An answer file another user left in a folder with the sticky bit cannot
// be removed by this till: the request is refused naming the file, its
// owner and the cause, never read with that answer. As "nobody" in a
// child, when root.
TEST(ProgramFolders, AnotherUsersAnswerInAStickyFolderIsNamedWithItsCause)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/složka programu";
    fs::create_directories(folder);
    ::chmod(dir.path().toStdString().c_str(), 0755);
    ::chmod(folder.c_str(), 01777);
    const std::string answer = folder + "/info.txt";
    std::ofstream(answer) << "0\r\nUID-1\r\nOKP-1\r\n17\r\n";
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        std::string why;
        bool removed = false;
        if (::setgid(65534) == 0 && ::setuid(65534) == 0)
            removed = devcommon::RemoveStaleAnswer(answer, why);
        const std::string said = (removed ? "1" : "0") + why;
        [[maybe_unused]] const auto written = ::write(pipeFds[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string said;
    char buffer[4096];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<std::size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said[0], '0') << said;
    EXPECT_NE(said.find("Starou odpověď " + answer + " programu výrobce nelze odstranit"), std::string::npos) << said;
    // The owner is named (this test's root made the file), and the folder must lose the bit: the
    // vendor's program may run as a user of its own.
    EXPECT_NE(said.find(answer + " patří uživateli root a složka má nastaven sticky bit"), std::string::npos) << said;
    EXPECT_NE(said.find("složce sticky bit odeberte (chmod -t \"" + folder + "/\")"), std::string::npos) << said;
    EXPECT_TRUE(fs::exists(answer));

    // This till's own file goes, and so does one that is not there.
    std::string why;
    EXPECT_TRUE(devcommon::RemoveStaleAnswer(answer, why)) << why;
    EXPECT_TRUE(devcommon::RemoveStaleAnswer(answer, why)) << why;
}

// An answer judged another document's is removed as the bytes judged and
// only those: what the program wrote since Lumo's read (whole under another
// name and renamed into place, or into the file itself) stays under the
// answer's name, and a link there is neither followed nor removed. Nothing
// is left aside. On the program's own folder and through a share without
// cache (a FUSE mount, which renames only by replacing: the answer is put
// back by a second name there).
class JudgedAnswer : public ::testing::TestWithParam<bool> {};

TEST_P(JudgedAnswer, IsRemovedOnlyAsTheBytesJudged)
{
    const bool shared = GetParam();
    QTemporaryDir dir;
    testfiles::SharedMount share;
    if (shared && !share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    const std::string folder = shared ? share.Mount() : dir.path().toStdString() + "/";
    const std::string answer = folder + "info.txt";
    const std::string judged = "0\r\nUID-1\r\nOKP-1\r\n17\r\n";
    const std::string next = "0\r\nUID-2\r\nOKP-2\r\n17\r\n";
    const std::string elsewhere = folder + "kniha tržeb.txt";
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    using devcommon::TJudgedRemoval;
    struct Case {
        const char* name;
        std::function<void()> meanwhile;  // after Lumo's read of the judged bytes
        TJudgedRemoval result;
        std::string left;  // what lies under the answer's name then ("": nothing)
    };
    const Case cases[] = {
        {"as judged", [] {}, TJudgedRemoval::Removed, ""},
        {"gone already", [&] { fs::remove(answer); }, TJudgedRemoval::Removed, ""},
        {"renamed over it", [&] { write(answer + ".new", next); fs::rename(answer + ".new", answer); },
         TJudgedRemoval::Another, next},
        {"written into it", [&] { write(answer, next); }, TJudgedRemoval::Another, next},
        {"grown by a line", [&] { Append(answer, "\r\n"); }, TJudgedRemoval::Another, judged + "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(answer, judged);
        c.meanwhile();
        EXPECT_EQ(devcommon::RemoveJudgedAnswer(answer, judged), c.result);
        EXPECT_EQ(fs::exists(answer), !c.left.empty());
        EXPECT_EQ(Read(answer), c.left);
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), c.left.empty() ? 0 : 1)
            << "nothing left aside";
        fs::remove(answer);
    }

    // A link to a file holding the very bytes judged is no answer: it stays as it was, and so does its file.
    write(elsewhere, judged);
    fs::create_symlink(elsewhere, answer);
    EXPECT_EQ(devcommon::RemoveJudgedAnswer(answer, judged), TJudgedRemoval::Another);
    EXPECT_TRUE(fs::is_symlink(answer));
    EXPECT_EQ(fs::read_symlink(answer), elsewhere);
    EXPECT_EQ(Read(elsewhere), judged);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);
}

// What a Lumo killed between moving an answer aside and removing it left
// there: the bytes its name says were judged are removed; the program's
// answer moved aside in that instant goes back under the answer's name, or
// waits aside while another answer holds the name.
TEST_P(JudgedAnswer, ALeftoverOfAKilledLumoIsRemovedOrPutBack)
{
    const bool shared = GetParam();
    QTemporaryDir dir;
    testfiles::SharedMount share;
    if (shared && !share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    const std::string folder = shared ? share.Mount() : dir.path().toStdString() + "/";
    const std::string answer = folder + "info.txt";
    const std::string judged = "0\r\nUID-1\r\nOKP-1\r\n17\r\n";
    const std::string next = "0\r\nUID-2\r\nOKP-2\r\n17\r\n";
    const std::string digest = QCryptographicHash::hash(QByteArray::fromStdString(judged), QCryptographicHash::Sha256)
                                   .toHex()
                                   .left(32)
                                   .toStdString();
    const std::string judgedAside = answer + ".lumo-judged-" + digest + "-a";
    const std::string answerAside = answer + ".lumo-judged-" + digest + "-b";
    const auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    write(judgedAside, judged);
    write(answerAside, next);
    write(answer, "5\r\nNONE\r\nNONE\r\n0\r\n");
    devcommon::SettleJudgedLeftovers(answer);
    EXPECT_FALSE(fs::exists(judgedAside));
    EXPECT_EQ(Read(answerAside), next) << "the name is another answer's";
    EXPECT_EQ(Read(answer), "5\r\nNONE\r\nNONE\r\n0\r\n");

    fs::remove(answer);
    devcommon::SettleJudgedLeftovers(answer);
    EXPECT_EQ(Read(answer), next);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

INSTANTIATE_TEST_SUITE_P(Folders, JudgedAnswer, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "ThroughAShare" : "OwnFolder");
});

// Through a share the turn's look that its lock file is its own runs beside
// the looks that nothing lies there (one listing of a FUSE share's folder):
// where the lock file was another till's by then and something lies there,
// the turn is lost at the end of those looks, before anything is done, and
// what lies there stays. Where nothing does, the look runs on beside the
// writes of the note and the request next to their names, and the note's
// rename, the first act, meets it: nothing of either is left. Found so,
// nothing under the names (in any case of their letters), no note and
// nothing left aside is nothing to settle.
TEST(ProgramTurn, ThroughAShareItsLockIsMadeSureOfBeforeAnythingIsDone)
{
    testfiles::SharedMount share;
    if (!share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    const std::string own = share.Own();
    const std::string watched = share.Mount() + "blocek.txt";
    const std::string answer = share.Mount() + "info.txt";
    const devcommon::THeldDocuments owed(watched + ".lumo-held");
    const std::string lockOwn = own + "blocek.txt.lumo-turn";
    const std::string another = "lumo-lock token=" + std::string(32, 'b') +
                                " pid=4242 start=1 boot=iný pidns=1 state=held beat=0000000007 host=pokladna-b\n";
    const std::string stale = "0\r\nUID-1\r\nOKP-1 č ř ž\r\n17\r\n";
    std::ofstream(own + "info.txt", std::ios::binary) << stale;
    const auto take = [&](devcommon::TProgramTurn& turn) {
        std::string why;
        EXPECT_TRUE(turn.Take(watched, 30000, 10, devcommon::TTextLanguage::Czech, "Program výrobce", why)) << why;
    };
    // Taken, and its lock file another till's the moment its line is written.
    const auto takeOverTaken = [&](devcommon::TProgramTurn& turn) {
        platform::SetShareLockStepHook([&](platform::TShareLockStep step, const std::string&) {
            if (step != platform::TShareLockStep::Written)
                return;
            fs::remove(lockOwn);
            std::ofstream(lockOwn, std::ios::binary) << another;
        });
        take(turn);
        platform::SetShareLockStepHook(nullptr);
    };
    {
        devcommon::TProgramTurn turn;
        takeOverTaken(turn);
        EXPECT_THROW(devcommon::NothingToSettle({watched, answer}, owed, answer), devcommon::TTurnLost);
    }
    EXPECT_EQ(testfiles::ReadFile(lockOwn), another) << "the other till's lock stays";
    EXPECT_EQ(testfiles::ReadFile(own + "info.txt"), stale) << "nothing was done";
    fs::remove(lockOwn);
    fs::remove(own + "info.txt");

    QTemporaryDir local;
    const std::string request = local.path().toStdString() + "/požadavek č. 1.txt";
    std::ofstream(request, std::ios::binary) << "DOKLAD\r\nčľřžôů €\r\n";
    {
        devcommon::TProgramTurn turn;
        takeOverTaken(turn);
        EXPECT_TRUE(devcommon::NothingToSettle({watched, answer}, owed, answer));
        const devcommon::TRequestHandOver handOver(request, watched);
        std::string error;
        EXPECT_THROW(owed.Hold("blocek.txt", "info.txt", devcommon::THeldKind::Held, &error), devcommon::TTurnLost);
    }
    EXPECT_EQ(testfiles::ReadFile(lockOwn), another) << "the other till's lock stays";
    EXPECT_EQ(std::distance(fs::directory_iterator(own), fs::directory_iterator()), 1) << "no note, no request";
    fs::remove(lockOwn);

    struct Case {
        const char* name;
        std::string lying;  // under the own folder
        bool nothing;
    };
    const Case cases[] = {
        {"an answer", "info.txt", false},
        {"an answer in capitals", "INFO.TXT", false},
        {"the note", "blocek.txt.lumo-held", false},
        {"a request", "blocek.txt", false},
        {"left aside", "info.txt.lumo-judged-0123", false},
        {"another file", "účtenka č. 2.txt", true},
        {"nothing", "", true},
    };
    fs::remove(own + "info.txt");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.lying.empty())
            std::ofstream(own + c.lying, std::ios::binary) << stale;
        {
            devcommon::TProgramTurn turn;
            take(turn);
            EXPECT_EQ(devcommon::NothingToSettle({watched, answer}, owed, answer), c.nothing);
        }
        if (!c.lying.empty()) {
            EXPECT_EQ(testfiles::ReadFile(own + c.lying), stale);
            fs::remove(own + c.lying);
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(own), fs::directory_iterator()), 0) << "nothing of Lumo's left";
}

// What is left of an exchange once its answer is whole: done as the
// exchange ends wherever no answer of the intake waits to go back (a device
// dialog's identification, copy or test), also through a share, and on the
// program's own folder; through a share, for a request the intake runs,
// once its answer went back (as the intake's request closes), or before
// the next turn is taken, the turn held until then and never past the
// request. A turn lost meanwhile ends it quietly, the turn left.
class LeftExchange : public ::testing::TestWithParam<bool> {};

TEST_P(LeftExchange, IsDoneAsTheExchangeEndsOutsideTheIntakeAndAfterTheAnswerThroughAShare)
{
    const bool shared = GetParam();
    QTemporaryDir dir;
    testfiles::SharedMount share;
    if (shared && !share.Available())
        GTEST_SKIP() << "no share can be mounted here (bindfs)";
    const std::string folder = shared ? share.Mount() : dir.path().toStdString() + "/pokladňa č. 1/";
    fs::create_directories(folder);
    const std::string watched = folder + "blocek.txt";
    const std::string lock = devcommon::TProgramTurn::LockFileName(watched);
    const std::string answer = folder + "info.txt";
    const auto take = [&](devcommon::TProgramTurn& turn) {
        std::string why;
        EXPECT_TRUE(turn.Take(watched, 30000, 10, devcommon::TTextLanguage::Czech, "Program výrobce", why)) << why;
    };
    // An exchange with its answer lying there, left after the answer.
    int done = 0;
    const auto exchange = [&] {
        std::ofstream(answer, std::ios::binary) << "0\r\nUID-1\r\nOKP-1\r\n17\r\n";
        devcommon::TProgramTurn turn;
        take(turn);
        EXPECT_EQ(turn.OnShare(), shared);
        devcommon::LeaveAfterTheAnswer(std::move(turn), [&] {
            devcommon::RemoveProgramFile(answer);
            ++done;
        });
    };

    // Outside the intake: done as it ends.
    exchange();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(fs::exists(lock)) << "no turn held past the exchange";
    EXPECT_FALSE(fs::exists(answer));

    {
        const devcommon::TIntakeRequest request;
        exchange();
        EXPECT_EQ(done, shared ? 1 : 2);
        EXPECT_EQ(fs::exists(lock), shared) << "the turn holds until what is left is done";
        EXPECT_EQ(fs::exists(answer), shared);
    }
    EXPECT_EQ(done, 2);
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_FALSE(fs::exists(answer));

    {
        const devcommon::TIntakeRequest request;
        // Left again: the next turn does it before it is taken.
        exchange();
        devcommon::TProgramTurn next;
        take(next);
        EXPECT_EQ(done, 3);
        EXPECT_TRUE(fs::exists(lock));
        // A turn lost meanwhile: the rest ends there, and the turn is left.
        devcommon::LeaveAfterTheAnswer(std::move(next), [&] {
            ++done;
            throw devcommon::TTurnLost("Lumo stál");
        });
    }
    EXPECT_EQ(done, 4);
    EXPECT_FALSE(fs::exists(lock));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 0) << "nothing of Lumo's left";
}

INSTANTIATE_TEST_SUITE_P(Folders, LeftExchange, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return std::string(info.param ? "ThroughAShare" : "OwnFolder");
});

// A share refused by its trial is named with the moment it is tried
// again: a minute after that trial, rounded up to the second, the same in
// every refusal of that verdict whenever it is said; and, since every
// request is refused until then, the text invites no resend before it.
TEST_F(FileExchange, ARefusedSharesRetryTimeIsTheVerdictsOwnAndNoResendIsInvitedBeforeIt)
{
    clock.set({2026, 12, 18, 14, 31, 4, 300});
    const platform::LocalDateTime triedAt = clock.now();
    const std::string folder = "/mnt/pokladňa č. 2 – Žilina";
    std::set<std::string> said;
    for (const std::int64_t laterMs : {0, 700, 1500, 30000, 58000}) {
        SCOPED_TRACE(laterMs);
        clock.sleepMs(laterMs);
        const std::string text = devcommon::ShareLacksText(folder, "fuse.sshfs", "ukazuje odstraněný soubor dál", triedAt);
        EXPECT_NE(text.find("Sdílená složka " + folder + " (fuse.sshfs) ukazuje odstraněný soubor dál."),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("jinak až v 14:32:05; do té doby Lumo každý požadavek přes ni odmítne."), std::string::npos)
            << text;
        EXPECT_NE(text.find(devcommon::ResendWhenSaidWords), std::string::npos) << text;
        EXPECT_EQ(text.find("pošlete"), std::string::npos) << text;
        said.insert(text);
    }
    EXPECT_EQ(said.size(), 1u) << "one text for the one verdict";
}

// What a till read and returned is kept on this machine until the rest of
// its exchange landed: where the owed note's folder went away meanwhile,
// the note's release says it did not land, the answer stays, and the file
// is kept; the next turn settles the document as answered (noted, its line
// released, the answer with the bytes read removed, one the program wrote
// since left) and forgets it. A rest that landed keeps nothing.
TEST(ReturnedAnswer, IsKeptUntilTheRestLandedAndTheNextTurnSettlesIt)
{
    QTemporaryDir dir;
    const std::string base = dir.path().toStdString();
    const std::string folder = base + "/pokladňa č. 1";
    const std::string answers = base + "/odpovědi – ľ/";
    const std::string tmp = base + "/Tmp/";
    for (const std::string& one : {folder, answers, tmp})
        fs::create_directories(one);
    const std::string watched = folder + "/blocek.txt";
    const std::string answer = answers + "info.txt";
    const devcommon::THeldDocuments owed(watched + ".lumo-held");
    const std::string kept = devcommon::ReturnedAnswerFile(tmp, owed.FileName());
    const std::string read = "0\r\nUID-1\r\nOKP-1\r\n17\r\n";
    const auto take = [&](devcommon::TProgramTurn& turn) {
        std::string why;
        EXPECT_TRUE(turn.Take(watched, 30000, 10, devcommon::TTextLanguage::Czech, "Program výrobce", why)) << why;
    };
    // An exchange answered with `read`, its rest left with the turn.
    const auto answered = [&](const std::function<void()>& meanwhile) {
        devcommon::TProgramTurn turn;
        take(turn);
        const std::string token = owed.Hold("blocek.txt", "info.txt");
        EXPECT_FALSE(token.empty());
        std::ofstream(answer, std::ios::binary) << read;
        meanwhile();
        devcommon::LeaveAfterTheAnswer(
            std::move(turn), [&, token] { return owed.ReleaseToken(token) && devcommon::RemoveReadAnswer(answer); },
            {kept, owed.FileName(), token, answer, devcommon::AnswerDigest(read), {"OKP-1", "žádost č. 1"}});
    };
    int noted = 0;
    const auto settle = [&] {
        devcommon::TProgramTurn turn;
        take(turn);
        EXPECT_TRUE(devcommon::SettleReturnedAnswer(kept, owed, [&](const devcommon::TReturnedAnswer& one) {
            EXPECT_EQ(one.named, (std::vector<std::string>{"OKP-1", "žádost č. 1"}));
            ++noted;
        }));
    };

    // The note's folder away while the rest runs.
    const std::string away = folder + " (pryč)";
    answered([&] { fs::rename(folder, away); });
    fs::rename(away, folder);
    ASSERT_TRUE(devcommon::ReturnedAnswerIn(kept).has_value());
    EXPECT_EQ(owed.All().size(), 1u);
    EXPECT_TRUE(fs::exists(answer)) << "no answer is removed while its document stays owed";
    settle();
    EXPECT_EQ(noted, 1);
    EXPECT_TRUE(owed.All().empty());
    EXPECT_FALSE(fs::exists(answer));
    EXPECT_FALSE(fs::exists(kept));

    // Landed: nothing kept.
    answered([] {});
    EXPECT_FALSE(fs::exists(kept));
    EXPECT_FALSE(fs::exists(answer));
    EXPECT_TRUE(owed.All().empty());

    // Away again, and the program wrote another answer since: that one stays.
    answered([&] { fs::rename(folder, away); });
    fs::rename(away, folder);
    std::ofstream(answer, std::ios::binary | std::ios::trunc) << "0\r\nUID-2\r\nOKP-2\r\n17\r\n";
    settle();
    EXPECT_EQ(noted, 2);
    EXPECT_TRUE(owed.All().empty());
    EXPECT_EQ(testfiles::ReadFile(answer), "0\r\nUID-2\r\nOKP-2\r\n17\r\n");
    EXPECT_FALSE(fs::exists(kept));
}

}  // namespace

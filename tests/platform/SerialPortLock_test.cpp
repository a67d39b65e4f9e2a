// Another program's lock file of a serial port, in each format programs
// write: one of a living process keeps the port from us and is never
// touched; one of a process that is gone is stale, and under the name Qt
// locks the port by it goes so that the port can be opened. Qt's own lock is
// Qt's to judge. The device is a pseudo-terminal of the test's own, so its
// lock names are no other test's.
#include "platform/SerialPortLock.h"
#include "common/PortLocks.h"
#include "common/TestFiles.h"

#include <QTemporaryDir>
#include <QLockFile>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <chrono>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using platform::TPortLockFormat;

namespace {

// A pseudo-terminal's slave device, there while the test holds its master.
class TPtyDevice {
public:
    TPtyDevice()
    {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0)
            path_ = ::ptsname(master_);
    }
    ~TPtyDevice()
    {
        if (master_ >= 0)
            ::close(master_);
    }
    TPtyDevice(const TPtyDevice&) = delete;
    TPtyDevice& operator=(const TPtyDevice&) = delete;

    const std::string& Path() const { return path_; }
    // "pts/3" -> "3".
    std::string BaseName() const { return path_.substr(path_.find_last_of('/') + 1); }
    std::string QtLockName() const { return "LCK..pts_" + BaseName(); }
    std::string FhsLockName() const { return "LCK.." + BaseName(); }
    std::string NumberLockName() const
    {
        struct stat st {};
        ::stat(path_.c_str(), &st);
        char name[32];
        std::snprintf(name, sizeof name, "LCK.%03u.%03u", ::major(st.st_rdev), ::minor(st.st_rdev));
        return name;
    }

private:
    int master_ = -1;
    std::string path_;
};

using testfiles::TChildProcess;
using testfiles::TLockFileAt;

std::string AsciiFhs(long pid)
{
    return testfiles::FhsLockText(pid);
}
std::string AsciiShort(long pid)
{
    return std::to_string(pid) + "\n";
}
std::string PidLine(long pid)
{
    return testfiles::PidLineLockText(pid);
}
std::string Binary(long pid)
{
    return testfiles::BinaryLockText(pid);
}
std::string QtLines(long pid)
{
    return testfiles::QtLockText(pid);
}
std::string NotALock(long)
{
    return "zámek pokladny č. 1\n";
}
std::string Empty(long)
{
    return {};
}

struct TParseCase {
    const char* name;
    std::string bytes;
    TPortLockFormat format;
    long pid;
};

void PrintTo(const TParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParsePortLock : public testing::TestWithParam<TParseCase> {};

TEST_P(ParsePortLock, ReadsThePidOfEachFormat)
{
    const TParseCase& c = GetParam();
    const platform::TPortLockText text = platform::ParsePortLock(c.bytes);
    EXPECT_EQ(text.format, c.format);
    EXPECT_EQ(text.pid, c.pid);
}

INSTANTIATE_TEST_SUITE_P(
    SerialPortLock, ParsePortLock,
    testing::Values(TParseCase{"FhsTenCharacters", "      4711\n", TPortLockFormat::Ascii, 4711},
                    TParseCase{"AsciiUnpadded", "4711\n", TPortLockFormat::Ascii, 4711},
                    TParseCase{"AsciiWithoutNewline", "4711", TPortLockFormat::Ascii, 4711},
                    TParseCase{"AsciiWithCarriageReturn", "      4711\r\n", TPortLockFormat::Ascii, 4711},
                    TParseCase{"PidNameUser", "      4711 minicom jan\n", TPortLockFormat::PidLine, 4711},
                    TParseCase{"PidAndProgram", "4711 cu\n", TPortLockFormat::PidLine, 4711},
                    TParseCase{"Binary", Binary(4711), TPortLockFormat::Binary, 4711},
                    TParseCase{"BinaryOfAPidWithADigitByte", Binary(0x31), TPortLockFormat::Binary, 0x31},
                    TParseCase{"BinaryOfAPidWithANewlineByte", Binary(0x0A), TPortLockFormat::Binary, 0x0A},
                    TParseCase{"QtSixFiveLines", QtLines(4711), TPortLockFormat::Qt, 4711},
                    TParseCase{"QtFiveThreeLines", "4711\nlumo\npokladna\n", TPortLockFormat::Qt, 4711},
                    TParseCase{"Empty", "", TPortLockFormat::None, 0},
                    TParseCase{"Words", "zámek č. 1\n", TPortLockFormat::None, 0},
                    TParseCase{"PidZero", "         0\n", TPortLockFormat::None, 0},
                    TParseCase{"NegativePid", "-4711\n", TPortLockFormat::None, 0},
                    TParseCase{"PidBeyondAnyProcess", "99999999999\n", TPortLockFormat::None, 0},
                    TParseCase{"DigitsThenLetters", "4711č\n", TPortLockFormat::None, 0},
                    TParseCase{"PidLineWithMoreLines", "4711 minicom jan\nřádek\n", TPortLockFormat::None, 0},
                    TParseCase{"NegativeBinary", Binary(-2), TPortLockFormat::None, 0}),
    [](const testing::TestParamInfo<TParseCase>& info) { return std::string(info.param.name); });

// Whose pid the lock names.
enum class THolder { Living, Gone };

// Which of the port's names the lock goes by, and in which folder.
enum class TName { Qt, Fhs, Numbers, QtOfTheDeviceALinkLeadsTo, QtInTheSecondFolder };

// How old the lock is, and whether a program keeps it locked (flock).
enum class TAge { JustNow, HalfAMinuteAgo, AnHourAgo, AnHourAhead, AnHourAgoKeptLocked };

struct TLockCase {
    const char* name;
    std::string (*bytes)(long pid);
    THolder holder;
    TName lockName;
    bool held;  // the port is kept from us
    bool kept;  // the file is there as it was
    TAge age = TAge::JustNow;
};

void PrintTo(const TLockCase& c, std::ostream* os)
{
    *os << c.name;
}

class ForeignPortLock : public testing::TestWithParam<TLockCase> {
protected:
    QTemporaryDir folders;
};

TEST_P(ForeignPortLock, OfALivingProcessHoldsThePortAndOfAGoneOneGoesUnderQtsName)
{
    const TLockCase& c = GetParam();
    TPtyDevice device;
    ASSERT_FALSE(device.Path().empty());
    TChildProcess holder;
    if (c.holder == THolder::Gone)
        holder.End();
    const std::string first = folders.path().toStdString() + "/lock";
    const std::string second = folders.path().toStdString() + "/run-lock";
    fs::create_directories(first);
    fs::create_directories(second);

    std::string opened = device.Path();
    std::string path = first + "/" + device.QtLockName();
    switch (c.lockName) {
    case TName::Qt:
        break;
    case TName::Fhs:
        path = first + "/" + device.FhsLockName();
        break;
    case TName::Numbers:
        path = first + "/" + device.NumberLockName();
        break;
    case TName::QtOfTheDeviceALinkLeadsTo:
        opened = folders.path().toStdString() + "/COM7";
        fs::create_symlink(device.Path(), opened);
        break;
    case TName::QtInTheSecondFolder:
        path = second + "/" + device.QtLockName();
        break;
    }
    const std::string bytes = c.bytes(holder.Pid());
    TLockFileAt lock(path, bytes);
    const auto now = fs::file_time_type::clock::now();
    switch (c.age) {
    case TAge::JustNow:
        break;
    case TAge::HalfAMinuteAgo:
        fs::last_write_time(path, now - std::chrono::seconds(29));
        break;
    case TAge::AnHourAgo:
    case TAge::AnHourAgoKeptLocked:
        fs::last_write_time(path, now - std::chrono::hours(1));
        break;
    case TAge::AnHourAhead:
        fs::last_write_time(path, now + std::chrono::hours(1));
        break;
    }
    int kept = -1;
    if (c.age == TAge::AnHourAgoKeptLocked) {
        kept = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        ASSERT_EQ(::flock(kept, LOCK_EX | LOCK_NB), 0);
    }

    const platform::TPortLock found = platform::ForeignPortLock(opened, {first, second});
    if (kept >= 0)
        ::close(kept);
    if (c.held) {
        EXPECT_EQ(found.path, path);
        EXPECT_EQ(found.pid, holder.Pid());
    } else {
        EXPECT_EQ(found.path, "");
    }
    if (c.kept) {
        ASSERT_TRUE(lock.Exists());
        EXPECT_EQ(lock.Bytes(), bytes);
    } else {
        EXPECT_FALSE(lock.Exists());
    }
    EXPECT_FALSE(fs::exists(path + ".rmlock"));
}

INSTANTIATE_TEST_SUITE_P(
    SerialPortLock, ForeignPortLock,
    testing::Values(
        TLockCase{"FhsOfALivingProcess", AsciiFhs, THolder::Living, TName::Qt, true, true},
        TLockCase{"FhsOfAGoneProcess", AsciiFhs, THolder::Gone, TName::Qt, false, false},
        TLockCase{"AsciiOfALivingProcess", AsciiShort, THolder::Living, TName::Qt, true, true},
        TLockCase{"PidLineOfALivingProcess", PidLine, THolder::Living, TName::Qt, true, true},
        TLockCase{"PidLineOfAGoneProcess", PidLine, THolder::Gone, TName::Qt, false, false},
        TLockCase{"BinaryOfALivingProcess", Binary, THolder::Living, TName::Qt, true, true},
        TLockCase{"BinaryOfAGoneProcess", Binary, THolder::Gone, TName::Qt, false, false},
        // Qt's own format is judged as Qt judges it: its holder keeps the file
        // locked while it lives; one nobody keeps locked is stale after 30 s,
        // one of a gone process at once. A lock that is not stale is left:
        // it keeps the name from the program's own lock, which holds the port.
        TLockCase{"QtOfALivingProcess", QtLines, THolder::Living, TName::Qt, false, true},
        TLockCase{"QtOfALivingProcessHalfAMinuteOld", QtLines, THolder::Living, TName::Qt, false, true,
                  TAge::HalfAMinuteAgo},
        TLockCase{"QtOfALivingProcessAnHourOld", QtLines, THolder::Living, TName::Qt, false, false,
                  TAge::AnHourAgo},
        TLockCase{"QtOfALivingProcessFromAnHourAhead", QtLines, THolder::Living, TName::Qt, false, false,
                  TAge::AnHourAhead},
        TLockCase{"QtKeptLockedAnHourOld", QtLines, THolder::Living, TName::Qt, false, true,
                  TAge::AnHourAgoKeptLocked},
        TLockCase{"QtOfAGoneProcess", QtLines, THolder::Gone, TName::Qt, false, false},
        TLockCase{"QtOfAGoneProcessKeptLocked", QtLines, THolder::Gone, TName::Qt, false, true,
                  TAge::AnHourAgoKeptLocked},
        TLockCase{"NoKnownFormat", NotALock, THolder::Living, TName::Qt, false, true},
        TLockCase{"NoKnownFormatAnHourOld", NotALock, THolder::Living, TName::Qt, false, false, TAge::AnHourAgo},
        TLockCase{"EmptyFile", Empty, THolder::Living, TName::Qt, false, true},
        TLockCase{"EmptyFileAnHourOld", Empty, THolder::Living, TName::Qt, false, false, TAge::AnHourAgo},
        // Under another name, Qt's format and none are nobody's to judge.
        TLockCase{"QtByTheBaseNameOfAGoneProcess", QtLines, THolder::Gone, TName::Fhs, false, true},
        TLockCase{"NoKnownFormatByTheBaseNameAnHourOld", NotALock, THolder::Living, TName::Fhs, false, true,
                  TAge::AnHourAgo},
        TLockCase{"FhsByTheBaseNameOfALivingProcess", AsciiFhs, THolder::Living, TName::Fhs, true, true},
        TLockCase{"FhsByTheDeviceNumbersOfALivingProcess", AsciiFhs, THolder::Living, TName::Numbers, true, true},
        TLockCase{"FhsOfTheDeviceALinkLeadsTo", AsciiFhs, THolder::Living, TName::QtOfTheDeviceALinkLeadsTo, true,
                  true},
        TLockCase{"FhsInTheSecondFolder", AsciiFhs, THolder::Living, TName::QtInTheSecondFolder, true, true},
        TLockCase{"PidLineInTheSecondFolder", PidLine, THolder::Living, TName::QtInTheSecondFolder, true, true},
        // A stale lock that is not in Qt's way is another program's to clear.
        TLockCase{"FhsByTheBaseNameOfAGoneProcess", AsciiFhs, THolder::Gone, TName::Fhs, false, true},
        TLockCase{"FhsByTheDeviceNumbersOfAGoneProcess", AsciiFhs, THolder::Gone, TName::Numbers, false, true}),
    [](const testing::TestParamInfo<TLockCase>& info) { return std::string(info.param.name); });

// Anything but a file under one of the port's lock names (the lock folder
// is open to every local user): a FIFO, a link to the port itself or
// anywhere, a folder, a socket, a device. Nobody can tell from it whether
// and by whom the port is held: it holds the port, named as no file, and is
// left as it was. Nothing waits on it: the look runs in a child process
// that a signal ends should it wait, so a wait fails the test at once.
using testfiles::TLockEntryKind;
using testfiles::TPortLockName;
// The name, and whether it lies in the second folder.
using TEntryCase = std::tuple<TLockEntryKind, TPortLockName, bool>;

platform::TLockEntry EntrySeen(TLockEntryKind kind)
{
    switch (kind) {
    case TLockEntryKind::Fifo: return platform::TLockEntry::Fifo;
    case TLockEntryKind::LinkToTheDevice:
    case TLockEntryKind::LinkToALockFile:
    case TLockEntryKind::DanglingLink: return platform::TLockEntry::Link;
    case TLockEntryKind::Folder: return platform::TLockEntry::Folder;
    case TLockEntryKind::Socket: return platform::TLockEntry::Socket;
    case TLockEntryKind::Device: return platform::TLockEntry::CharacterDevice;
    case TLockEntryKind::LongFile: return platform::TLockEntry::File;
    }
    return platform::TLockEntry::None;
}

struct TLookedAt {
    bool ended = false;  // the look came to its end
    platform::TPortLock lock;
};

// ForeignPortLock in a child process that SIGALRM ends should it wait.
TLookedAt ForeignPortLockInAChild(const std::string& device, const std::vector<std::string>& folders)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return {};
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        ::alarm(20);
        const platform::TPortLock lock = platform::ForeignPortLock(device, folders);
        const std::string said = lock.path + '\n' + std::to_string(static_cast<int>(lock.format)) + '\n' +
                                 std::to_string(static_cast<int>(lock.entry)) + '\n' + std::to_string(lock.pid);
        const bool written = ::write(pipe[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
        _exit(written ? 0 : 1);
    }
    ::close(pipe[1]);
    std::string said;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            said.append(buffer, static_cast<std::size_t>(n));
        else if (errno != EINTR)
            break;
    ::close(pipe[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return {};
    TLookedAt looked{true, {}};
    std::istringstream lines(said);
    std::string format, entry, pid;
    std::getline(lines, looked.lock.path);
    std::getline(lines, format);
    std::getline(lines, entry);
    std::getline(lines, pid);
    looked.lock.format = static_cast<TPortLockFormat>(std::stoi(format));
    looked.lock.entry = static_cast<platform::TLockEntry>(std::stoi(entry));
    looked.lock.pid = std::stol(pid);
    return looked;
}

class ForeignPortLockEntry : public testing::TestWithParam<TEntryCase> {
protected:
    QTemporaryDir folders;
};

TEST_P(ForeignPortLockEntry, HoldsThePortUntouchedWithoutAWait)
{
    const auto [kind, name, inTheSecond] = GetParam();
    TPtyDevice device;
    ASSERT_FALSE(device.Path().empty());
    const std::string first = folders.path().toStdString() + "/zámky č. 1";
    const std::string second = folders.path().toStdString() + "/run-lock";
    fs::create_directories(first);
    fs::create_directories(second);
    const std::string path = testfiles::PortLockPath(inTheSecond ? second : first, device.Path(), name);
    testfiles::TLockEntryAt entry(path, kind, device.Path());
    if (!entry.Made() && kind == TLockEntryKind::Device)
        GTEST_SKIP() << "no device node can be made here";
    ASSERT_TRUE(entry.Made());

    const TLookedAt looked = ForeignPortLockInAChild(device.Path(), {first, second});
    ASSERT_TRUE(looked.ended) << "the look waited on " << path;
    EXPECT_EQ(looked.lock.path, path);
    EXPECT_EQ(looked.lock.format, TPortLockFormat::NotAFile);
    EXPECT_EQ(looked.lock.entry, EntrySeen(kind));
    EXPECT_EQ(looked.lock.pid, 0);
    EXPECT_TRUE(entry.Untouched());
    EXPECT_FALSE(fs::exists(fs::symlink_status(path + ".rmlock")));

    entry.Remove();
    const TLookedAt freed = ForeignPortLockInAChild(device.Path(), {first, second});
    ASSERT_TRUE(freed.ended);
    EXPECT_EQ(freed.lock.path, "") << "a link's lock file is no lock under the name";
}

INSTANTIATE_TEST_SUITE_P(
    SerialPortLock, ForeignPortLockEntry,
    testing::Combine(testing::Values(TLockEntryKind::Fifo, TLockEntryKind::LinkToTheDevice,
                                     TLockEntryKind::LinkToALockFile, TLockEntryKind::DanglingLink,
                                     TLockEntryKind::Folder, TLockEntryKind::Socket, TLockEntryKind::Device),
                     testing::Values(TPortLockName::Qt, TPortLockName::Fhs, TPortLockName::Numbers,
                                     TPortLockName::QtsRemoval),
                     testing::Bool()),
    [](const testing::TestParamInfo<TEntryCase>& info) {
        return std::string(testfiles::LockEntryKindName(std::get<0>(info.param))) + "Under" +
               testfiles::PortLockNameName(std::get<1>(info.param)) +
               (std::get<2>(info.param) ? "InTheSecondFolder" : "");
    });

// Qt reads its own name before it looks for the device: an entry there
// holds also a port whose device is missing, where a lock file does not.
TEST(SerialPortLock, AnEntryUnderQtsNameHoldsAMissingDevice)
{
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const std::string device = folder + "/ttyGoneČ";
    testfiles::TLockEntryAt entry(testfiles::QtPortLockPath(folder, device), TLockEntryKind::Fifo, {});
    ASSERT_TRUE(entry.Made());
    const TLookedAt looked = ForeignPortLockInAChild(device, {folder});
    ASSERT_TRUE(looked.ended) << "the look waited on the FIFO";
    EXPECT_EQ(looked.lock.path, entry.Path());
    EXPECT_EQ(looked.lock.entry, platform::TLockEntry::Fifo);
    EXPECT_TRUE(entry.Untouched());
}

// A lock file we may not read (another user's, mode 600) under another name
// than Qt's holds nothing: no holder can be read from it. (Under Qt's name it
// keeps the program's own lock from the name.)
TEST(SerialPortLock, ALockFileWeMayNotReadIsLeftToQt)
{
    TPtyDevice device;
    ASSERT_FALSE(device.Path().empty());
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
    TChildProcess holder;
    TLockFileAt lock(folder + "/" + device.FhsLockName(), AsciiFhs(holder.Pid()));
    // Root reads any file: as root the look runs as nobody.
    ASSERT_EQ(::chmod(lock.Path().c_str(), ::getuid() == 0 ? 0600 : 0), 0);
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && ::setuid(65534) != 0)
            _exit(2);
        if (::access(lock.Path().c_str(), R_OK) == 0)
            _exit(3);
        _exit(platform::ForeignPortLock(device.Path(), {folder}).path.empty() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "the file can be read here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(lock.Bytes(), AsciiFhs(holder.Pid()));
}

// The system's lock folders are looked in: a lock there under the device's
// name (the pseudo-terminal's, no other test's) holds the port.
TEST(SerialPortLock, TheSystemsLockFoldersAreLookedIn)
{
    TPtyDevice device;
    ASSERT_FALSE(device.Path().empty());
    TChildProcess holder;
    for (const std::string folder : {"/var/lock", "/run/lock"}) {
        if (!fs::is_directory(folder) || ::access(folder.c_str(), W_OK) != 0)
            continue;
        SCOPED_TRACE(folder);
        TLockFileAt lock(folder + "/" + device.FhsLockName(), AsciiFhs(holder.Pid()));
        const platform::TPortLock found = platform::ForeignPortLock(device.Path());
        EXPECT_FALSE(found.path.empty());
        EXPECT_EQ(found.pid, holder.Pid());
        EXPECT_EQ(lock.Bytes(), AsciiFhs(holder.Pid()));
    }
}

TEST(SerialPortLock, AMissingDeviceHasNoLock)
{
    QTemporaryDir dir;
    TChildProcess holder;
    const std::string device = dir.path().toStdString() + "/ttyGone";
    TLockFileAt lock(dir.path().toStdString() + "/LCK..ttyGone", AsciiFhs(holder.Pid()));
    EXPECT_EQ(platform::ForeignPortLock(device, {dir.path().toStdString()}).path, "");
    EXPECT_EQ(lock.Bytes(), AsciiFhs(holder.Pid()));
}

// A process that ended but was not reaped yet (its parent has not waited for
// it) holds nothing: its lock is stale like that of a gone one.
TEST(SerialPortLock, AnEndedProcessNotYetReapedIsGone)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0)
        _exit(0);
    ASSERT_GT(child, 0);
    // Until it has ended, it lives; a signal 0 still reaches it afterwards.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    EXPECT_EQ(::kill(child, 0), 0);
    EXPECT_FALSE(platform::ProcessExists(child));
    ::waitpid(child, nullptr, 0);
}

// A process lives also when it runs under another user, whom we may not
// signal (kill answers EPERM).
TEST(SerialPortLock, AProcessOfAnotherUserExists)
{
    TChildProcess gone;
    gone.End();
    EXPECT_TRUE(platform::ProcessExists(::getpid()));
    EXPECT_FALSE(platform::ProcessExists(gone.Pid()));
    EXPECT_FALSE(platform::ProcessExists(0));
    EXPECT_FALSE(platform::ProcessExists(-1));

    // A child that runs as nobody asks about a process of root: this one when
    // the test runs as root, else the system's first.
    const pid_t rootProcess = ::getuid() == 0 ? ::getpid() : 1;
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::getuid() == 0 && ::setuid(65534) != 0)
            _exit(2);
        errno = 0;
        const bool refused = ::kill(rootProcess, 0) == -1 && errno == EPERM;
        _exit(refused ? (platform::ProcessExists(rootProcess) ? 0 : 1) : 3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 3)
        GTEST_SKIP() << "the process of root may be signalled here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A file longer than any lock under one of the port's names (every local
// user may write there; a sparse one costs no disk): no holder can be read
// from it. It holds the port, named with its size, unread and untouched; one
// of a lock's length is read as before.
TEST(SerialPortLock, AFileLongerThanALockHoldsThePortUnread)
{
    TPtyDevice device;
    ASSERT_FALSE(device.Path().empty());
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString();
    const struct {
        TPortLockName name;
        std::int64_t size;
        bool held;
    } cases[] = {
        {TPortLockName::Qt, 2LL << 30, true},
        {TPortLockName::Fhs, 2LL << 30, true},
        {TPortLockName::Numbers, 6LL << 30, true},
        {TPortLockName::Qt, platform::LongestLockFile + 1, true},
        {TPortLockName::Qt, platform::LongestLockFile, false},
    };
    for (const auto& c : cases) {
        const std::string path = testfiles::PortLockPath(folder, device.Path(), c.name);
        SCOPED_TRACE(path + " of " + std::to_string(c.size) + " bytes");
        {
            std::ofstream(path, std::ios::binary) << "      4711\n";
        }
        fs::resize_file(path, static_cast<std::uintmax_t>(c.size));
        const auto written = fs::last_write_time(path) - std::chrono::seconds(10);
        fs::last_write_time(path, written);
        const platform::TPortLock found = platform::ForeignPortLock(device.Path(), {folder});
        if (c.held) {
            EXPECT_EQ(found.path, path);
            EXPECT_EQ(found.format, TPortLockFormat::TooLong);
            EXPECT_EQ(found.entry, platform::TLockEntry::File);
            EXPECT_EQ(found.size, c.size);
        } else {
            EXPECT_EQ(found.path, "");
        }
        ASSERT_TRUE(fs::exists(path)) << "a file nobody can judge stays";
        EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(path)), c.size);
        EXPECT_EQ(fs::last_write_time(path), written);
        fs::remove(path);
    }
}

// The program's own lock: Qt's format under Qt's name in the first folder,
// kept locked, so that Qt and the program's judges take it as held; made
// whole under a name of its own and linked into place, so nothing else is
// left in the folder; given up only while the name still leads to it.
class OwnPortLock : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(device.Path().empty());
        fs::create_directories(first);
        fs::create_directories(second);
    }

    // What lies in a folder besides `except`.
    static std::vector<std::string> Others(const std::string& folder, const std::string& except = {})
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().string() != except)
                names.push_back(entry.path().filename().string());
        return names;
    }

    TPtyDevice device;
    QTemporaryDir dir;
    const std::string first = dir.path().toStdString() + "/zámky č. 1";
    const std::string second = dir.path().toStdString() + "/run-lock";
};

TEST_F(OwnPortLock, TakesQtsNameInQtsFormatKeptLockedAndGivesItUp)
{
    platform::TOwnPortLock own;
    bool taken = true;
    std::string why;
    ASSERT_TRUE(own.Take(device.Path(), taken, why, {first, second})) << why;
    EXPECT_FALSE(taken);
    const std::string path = first + "/" + device.QtLockName();
    EXPECT_EQ(own.Path(), path);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    const platform::TPortLockText text = platform::ParsePortLock(bytes);
    EXPECT_EQ(text.format, TPortLockFormat::Qt) << bytes;
    EXPECT_EQ(text.pid, ::getpid());
    EXPECT_EQ(std::count(bytes.begin(), bytes.end(), '\n'), 5) << bytes;
    EXPECT_EQ(Others(first, path), std::vector<std::string>{}) << "nothing but the lock is left";
    EXPECT_TRUE(Others(second).empty());

    // Kept locked: another program's look finds it held, also an hour on.
    const int look = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(look, 0);
    EXPECT_NE(::flock(look, LOCK_EX | LOCK_NB), 0);
    ::close(look);
    fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(1));
    EXPECT_EQ(platform::ForeignPortLock(device.Path(), {first, second}).path, "");
    EXPECT_TRUE(fs::exists(path));
    QLockFile qt(QString::fromStdString(path));
    EXPECT_FALSE(qt.tryLock(0)) << "Qt takes it as held";

    // Nobody takes the name twice.
    platform::TOwnPortLock again;
    EXPECT_FALSE(again.Take(device.Path(), taken, why, {first, second}));
    EXPECT_TRUE(taken);

    own.Release();
    EXPECT_FALSE(own.Held());
    EXPECT_TRUE(Others(first).empty());
}

// Whatever stands under the name (a lock, a FIFO, a link wherever it leads,
// a folder) keeps the name from the program's own lock: nothing is followed,
// opened or replaced, and nothing is left beside it.
TEST_F(OwnPortLock, AnythingUnderTheNameKeepsItTaken)
{
    const std::string path = first + "/" + device.QtLockName();
    for (const TLockEntryKind kind : {TLockEntryKind::Fifo, TLockEntryKind::DanglingLink,
                                      TLockEntryKind::LinkToALockFile, TLockEntryKind::LinkToTheDevice,
                                      TLockEntryKind::Folder}) {
        SCOPED_TRACE(testfiles::LockEntryKindName(kind));
        testfiles::TLockEntryAt entry(path, kind, device.Path());
        ASSERT_TRUE(entry.Made());
        const std::string target = kind == TLockEntryKind::LinkToALockFile ? path + "-zámek-č1" : "";
        const std::string before = target.empty() ? "" : testfiles::ReadFile(target);
        platform::TOwnPortLock own;
        bool taken = false;
        std::string why;
        EXPECT_FALSE(own.Take(device.Path(), taken, why, {first}));
        EXPECT_TRUE(taken) << why;
        EXPECT_TRUE(entry.Untouched());
        EXPECT_FALSE(fs::exists(path + "-nikde-ž")) << "a dangling link's target was made";
        if (!target.empty()) {
            EXPECT_EQ(testfiles::ReadFile(target), before);
        }
        std::vector<std::string> left = Others(first, path);
        std::erase(left, fs::path(target).filename().string());
        EXPECT_TRUE(left.empty()) << left.front();
    }
    {
        TLockFileAt lock(path, AsciiFhs(::getpid()));
        platform::TOwnPortLock own;
        bool taken = false;
        std::string why;
        EXPECT_FALSE(own.Take(device.Path(), taken, why, {first}));
        EXPECT_TRUE(taken);
        EXPECT_EQ(lock.Bytes(), AsciiFhs(::getpid()));
    }
}

// Given up, the lock goes only while the name still leads to it: another
// program's lock that took its place (after someone removed ours) stays.
TEST_F(OwnPortLock, AnotherFileUnderTheNameIsLeftWhenItIsGivenUp)
{
    platform::TOwnPortLock own;
    bool taken = false;
    std::string why;
    ASSERT_TRUE(own.Take(device.Path(), taken, why, {first})) << why;
    const std::string path = own.Path();
    ASSERT_EQ(::unlink(path.c_str()), 0);
    TLockFileAt other(path, AsciiFhs(::getpid()));
    own.Release();
    ASSERT_TRUE(other.Exists());
    EXPECT_EQ(other.Bytes(), AsciiFhs(::getpid()));
}

// A lock folder that is missing or refuses the file: no lock, and why,
// naming the folder; the name is not taken.
TEST_F(OwnPortLock, AFolderWithoutRoomForItSaysWhy)
{
    platform::TOwnPortLock own;
    bool taken = true;
    std::string why;
    const std::string missing = dir.path().toStdString() + "/chýba";
    EXPECT_FALSE(own.Take(device.Path(), taken, why, {missing}));
    EXPECT_FALSE(taken);
    EXPECT_NE(why.find(missing), std::string::npos) << why;
}

}  // namespace

// Another program's lock file of a serial port, in each format programs
// write: one of a living process keeps the port from us and is never
// touched; one of a process that is gone is stale, and under the name Qt
// locks the port by it goes so that the port can be opened. Qt's own lock is
// Qt's to judge. The device is a pseudo-terminal of the test's own, so its
// lock names are no other test's.
#include "platform/SerialPortLock.h"
#include "common/PortLocks.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <fcntl.h>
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
// As Qt 6 writes it: the pid, the program, the host, the machine and the boot.
std::string QtLines(long pid)
{
    return std::to_string(pid) + "\nlumo\npokladna-č1\n0f1e2d3c\n6b5a4938-2716\n";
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

struct TLockCase {
    const char* name;
    std::string (*bytes)(long pid);
    THolder holder;
    TName lockName;
    bool held;  // the port is kept from us
    bool kept;  // the file is there as it was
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

    const platform::TPortLock found = platform::ForeignPortLock(opened, {first, second});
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
        // Qt judges its own: its holder keeps the file locked while it lives.
        TLockCase{"QtOfALivingProcess", QtLines, THolder::Living, TName::Qt, false, true},
        TLockCase{"QtOfAGoneProcess", QtLines, THolder::Gone, TName::Qt, false, true},
        TLockCase{"NoKnownFormat", NotALock, THolder::Living, TName::Qt, false, true},
        TLockCase{"EmptyFile", Empty, THolder::Living, TName::Qt, false, true},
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

// A lock file we may not read (another user's, mode 600) is judged as it
// was before: by Qt, which reads it without a wait; it holds nothing here.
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

}  // namespace

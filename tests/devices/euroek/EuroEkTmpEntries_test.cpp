// What someone may leave in a folder that others write, through the built
// program and the simulated EuroEk register. In Tmp, in place of Lumo's own
// files (its instance mark, the lock file, the boot's note and that note's
// temporary name): a link to a file outside, a FIFO, a link to a FIFO or to
// /dev/zero. Lumo follows none of them, waits on none, writes nothing
// outside, says what it found, and answers the sale. Under the answer's name,
// where Ledra asked for it or in the output folder, a link or a FIFO: the
// answer replaces it, opening none; a device keeps its name, unopened. A
// folder under the name in both places: the answer goes to the output
// folder under a name of its own. A lumo.cfg the shop's tills share through
// a link: answers go into its folder and below, never in place of the
// configuration; when that folder is another till's base folder, only into
// that till's output folder, never over either till's port link.
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "library/POSAGlProcs.h"
#include "platform/CodePage1250.h"
#include "sim/EkETRegisterSim.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using sim::TEkETRegisterSim;

namespace {

constexpr int Port = 14;
// What lies outside, under the shop's name for it: it stays byte for byte.
const std::string OutsideText = "Pokladňa č. 2 – dôležité: ľ ř ž ô ů €\r\n";

// A sale of Ledra's, in windows-1250, with Slovak letters.
std::string Sale(char id, const std::string& responseFileName)
{
    const std::string requestId = std::string("{7E5A0000-0000-4000-8000-00000000000") + id + "}";
    return platform::Utf8ToCp1250(
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"" + requestId +
        "\" type=\"sale\" version=\"2.1\"><authorMessage><time>2026-12-14T10:00:05.000</time><authorId>LEDRA"
        "</authorId><authorName>Ledra pokladňa</authorName><responseFileName>" + responseFileName +
        "</responseFileName></authorMessage><data documentId=\"" + requestId +
        "\"><title>Predaj</title><vat><level id=\"0\">20</level><level id=\"1\">10</level><level id=\"2\">0"
        "</level><level id=\"3\">0</level><level id=\"4\">0</level></vat><currencySymbol>EUR</currencySymbol>"
        "<items><item type=\"positive\"><id>1</id><price vatRate=\"20\" nullVatRateReason=\"\">2.4</price>"
        "<unitPrice>1.2</unitPrice><unitName>ks</unitName><quantity>2</quantity><description>Žemľa ružová"
        "</description></item></items><prices><price vatLevel=\"0\">2.4</price><price vatLevel=\"1\">0</price>"
        "<price vatLevel=\"2\">0</price><price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices>"
        "<payments><unit name=\"EUR\">5</unit></payments></data></request></lumo>\r\n");
}

std::string BootId()
{
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string id;
    std::getline(in, id);
    return id;
}

// Plants the entry under Tmp/<name> ("@PID@" in it: the pid the program
// will have), then becomes the program: the name is known before it starts.
// An empty name plants nothing.
const char* const PlantThenRun = R"(n=$(printf '%s' "$2" | sed "s/@PID@/$$/g")
if [ -n "$n" ]; then case "$3" in fifo) mkfifo "$1/$n" ;; *) ln -s "$3" "$1/$n" ;; esac || exit 99; fi
shift 3
exec "$@")";

class TmpEntryFixture : public testing::Test {
protected:
    TmpEntryFixture()
    {
        RegisterEuroEkFamily();
        root = dir.path().toStdString();
        base = programtest::MakeProgramFolders(root, {"ports", "Tmp/Kept"});
        device.LinkAsPort(base + "ports", Port);
        device.SetFiscalInfo({"R", "31", "O-7F3A-0031"});
        outside = root + "/cudzia zložka/";
        fs::create_directories(outside);
        testfiles::WriteFile(outside + "dôležitý súbor.txt", OutsideText);
        EXPECT_EQ(::mkfifo((outside + "rúra").c_str(), 0644), 0);
        Configure();
        lumo.setProcessEnvironment(programtest::ProgramEnvironment(dir.path()));
        lumo.setProgram("/bin/sh");
    }
    ~TmpEntryFixture() override
    {
        if (lumo.state() != QProcess::NotRunning) {
            lumo.kill();
            lumo.waitForFinished(5000);
        }
    }

    void Configure()
    {
        auto cfg = programtest::NewProgramCfg(base);
        // Folders named relative to the base folder, as a file the tills share names them.
        cfg->SetBaseFolder(base);
        programtest::AddCaller(*cfg, "LEDRA", "EK");
        auto& instance = programtest::AddInstance<TLumoEuroEkHwInstance>(*cfg, "EK");
        instance.comPort = "COM" + std::to_string(Port);
        instance.vatSetup.Level(1).SetRate(StrDotToCurr("20"));
        instance.vatSetup.Level(1).SetEketType(1);
        instance.vatSetup.Level(2).SetRate(StrDotToCurr("10"));
        instance.vatSetup.Level(2).SetEketType(1);
        programtest::SaveProgramCfg(*cfg, base);
    }

    // Starts `lumo <arguments>` with the entry planted under Tmp/`name`:
    // `leadsTo` is a link's target, or "fifo" for a FIFO.
    void Start(const std::string& name, const std::string& leadsTo, const QStringList& arguments)
    {
        lumo.setArguments(QStringList{"-c", PlantThenRun, "sh", QString::fromStdString(base + "Tmp"),
                                      QString::fromStdString(name), QString::fromStdString(leadsTo), LUMO_PROGRAM} +
                          arguments);
        lumo.start();
        ASSERT_TRUE(lumo.waitForStarted(10000));
    }

    // Ends without waiting: a Lumo held by the entry stops the test at its timeout.
    void Finish()
    {
        ASSERT_TRUE(lumo.waitForFinished(-1));
        errors += lumo.readAllStandardError().toStdString();
    }

    // A one-shot sale answered into Data/Out/`answerName`: its answer.
    std::string OneShot(const std::string& name, const std::string& leadsTo, char id, const std::string& answerName)
    {
        SellOnce(id, answerName, name, leadsTo);
        return Answer(answerName);
    }

    // A one-shot sale whose answer is asked for at `responseFileName`.
    void SellOnce(char id, const std::string& responseFileName, const std::string& name = {},
                  const std::string& leadsTo = {})
    {
        const std::string request = root + "/predaj " + id + ".arq";
        testfiles::WriteFile(request, Sale(id, responseFileName));
        Start(name, leadsTo, {QString::fromStdString(request)});
        Finish();
        EXPECT_EQ(lumo.exitCode(), 0) << errors;
    }

    // A sale dropped into Data/In of a Lumo running in the background: its
    // answer, once Lumo ended on SIGTERM.
    std::string InBackground(const std::string& name, const std::string& leadsTo, char id,
                             const std::string& answerName)
    {
        Start(name, leadsTo, {});
        const std::string in = base + "Data/In/";
        testfiles::WriteFile(in + "predaj.part", Sale(id, answerName));
        fs::rename(in + "predaj.part", in + "predaj ř.arq");
        const bool answered =
            QTest::qWaitFor([&] { return fs::exists(base + "Data/Out/" + answerName); }, 60000);
        ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
        Finish();
        EXPECT_TRUE(answered) << errors;
        EXPECT_EQ(lumo.exitCode(), 0) << errors;
        return Answer(answerName);
    }

    std::string Answer(const std::string& answerName) const { return FileAt(base + "Data/Out/" + answerName); }

    // The answer Data/Out got under a name of its own ("<stem>.<GUID>.ars")
    // since the names in `seen`; empty when there is none.
    std::string AnswerUnderOwnName(const std::string& stem, std::set<std::string>& seen) const
    {
        for (const auto& entry : fs::directory_iterator(base + "Data/Out")) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file() && name.starts_with(stem + ".") && name.ends_with(".ars") &&
                seen.insert(entry.path().string()).second)
                return entry.path().string();
        }
        return {};
    }

    // What a regular file holds; nothing for anything else.
    static std::string FileAt(const std::string& path)
    {
        return fs::is_regular_file(fs::symlink_status(path)) ? programtest::ReadFile(path) : std::string();
    }

    int Printed() const
    {
        const auto words = device.Words();
        return static_cast<int>(std::count(words.begin(), words.end(), std::string("BEGINRECEIPT")));
    }

    // The folder outside holds what it held: the file byte for byte, the FIFO.
    void ExpectOutsideUntouched() const
    {
        EXPECT_EQ(programtest::ReadFile(outside + "dôležitý súbor.txt"), OutsideText);
        EXPECT_TRUE(fs::is_fifo(outside + "rúra"));
        std::size_t entries = 0;
        for ([[maybe_unused]] const auto& entry : fs::directory_iterator(outside))
            ++entries;
        EXPECT_EQ(entries, 2u);
    }

    QTemporaryDir dir;
    std::string root;
    std::string base;
    std::string outside;
    TEkETRegisterSim device;
    QProcess lumo;
    std::string errors;
};

enum class TEntry { LinkToFile, Fifo, LinkToFifo, LinkToDevZero };

struct TmpEntryCase {
    const char* name;
    const char* file;  // under Tmp; "@BOOT@" the boot's id, "@PID@" the program's pid
    bool background;   // the file is Lumo's in the background only
    bool replaced;     // the entry is replaced (said on the error output) rather than left
    TEntry entry;
};

class TmpEntry : public TmpEntryFixture, public testing::WithParamInterface<TmpEntryCase> {
protected:
    std::string LeadsTo(TEntry entry) const
    {
        switch (entry) {
        case TEntry::LinkToFile:
            return outside + "dôležitý súbor.txt";
        case TEntry::Fifo:
            return "fifo";
        case TEntry::LinkToFifo:
            return outside + "rúra";
        case TEntry::LinkToDevZero:
            return "/dev/zero";
        }
        return {};
    }
};

TEST_P(TmpEntry, IsNeitherFollowedNorWaitedOnAndTheSaleIsAnswered)
{
    const TmpEntryCase& c = GetParam();
    std::string file = c.file;
    if (const auto at = file.find("@BOOT@"); at != std::string::npos)
        file.replace(at, 6, BootId());
    const std::string leadsTo = LeadsTo(c.entry);
    const std::string answer = c.background ? InBackground(file, leadsTo, '1', "odpoveď ž.ars")
                                            : OneShot(file, leadsTo, '1', "odpoveď ž.ars");
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << errors;
    EXPECT_NE(answer.find("O-7F3A-0031"), std::string::npos) << answer;
    EXPECT_EQ(Printed(), 1);
    ExpectOutsideUntouched();
    if (c.replaced) {
        // Said once, naming the entry; the name now holds Lumo's own file
        // (the mark goes with a clean end).
        const std::string said = programtest::LineWith(errors, base + "Tmp/" + file + ": místo souboru je tu ");
        EXPECT_NE(said, "") << errors;
        EXPECT_NE(said.find("Lumo dalo pod to jméno nový soubor"), std::string::npos) << said;
        const std::string what = c.entry == TEntry::Fifo ? "pojmenovaná roura" : "symbolický odkaz na " + leadsTo;
        EXPECT_NE(said.find(what), std::string::npos) << said;
        const fs::file_status now = fs::symlink_status(base + "Tmp/" + file);
        EXPECT_TRUE(fs::is_regular_file(now) || !fs::exists(now)) << file;
    }
    // Nothing half made stays beside it.
    for (const auto& entry : fs::directory_iterator(base + "Tmp"))
        EXPECT_EQ(entry.path().filename().string().find(".lumo-"), std::string::npos) << entry.path();
}

#define TMP_ENTRY_CASES(label, file, background, replaced)                                      \
    TmpEntryCase{label "LinkToAFileOutside", file, background, replaced, TEntry::LinkToFile},  \
        TmpEntryCase{label "Fifo", file, background, replaced, TEntry::Fifo},                   \
        TmpEntryCase{label "LinkToAFifo", file, background, replaced, TEntry::LinkToFifo},      \
        TmpEntryCase{label "LinkToDevZero", file, background, replaced, TEntry::LinkToDevZero}

INSTANTIATE_TEST_SUITE_P(
    EuroEk, TmpEntry,
    testing::Values(TMP_ENTRY_CASES("InstanceMark", "LumoInstance.lck", true, true),
                    TMP_ENTRY_CASES("LockFile", "UniqLck.acc", true, true),
                    TMP_ENTRY_CASES("BootNote", "Kept/boot-@BOOT@", false, true),
                    // The note is made under another name of its own; what lies here stays.
                    TMP_ENTRY_CASES("BootNotesTemporaryName", "Kept/boot-@BOOT@.@PID@.part", false, false)),
    [](const testing::TestParamInfo<TmpEntryCase>& info) { return std::string(info.param.name); });

// A link left in the output folder under the answer's name (to a file
// outside): the answer takes the name as a file of its own, the file the
// link led to stays byte for byte, and the sale prints once. Sent again, the
// sale gets the same answer without the register.
TEST_F(TmpEntryFixture, LinkUnderTheAnswersNameIsReplacedByTheAnswer)
{
    const std::string answerPath = base + "Data/Out/odpoveď č. 7.ars";
    fs::create_symlink(outside + "dôležitý súbor.txt", answerPath);
    const std::string first = OneShot({}, {}, '7', "odpoveď č. 7.ars");
    EXPECT_NE(first.find("code=\"2001\""), std::string::npos) << first << errors;
    EXPECT_EQ(first.find("code=\"1001\""), std::string::npos) << first;
    EXPECT_NE(first.find("O-7F3A-0031"), std::string::npos) << first;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(answerPath)));
    EXPECT_EQ(programtest::LineWith(errors, "sem odpověď zapsat nelze"), "") << errors;
    ExpectOutsideUntouched();
    EXPECT_EQ(Printed(), 1);

    fs::remove(answerPath);
    fs::create_symlink(outside + "dôležitý súbor.txt", answerPath);
    errors.clear();
    const std::string again = OneShot({}, {}, '7', "odpoveď č. 7.ars");
    EXPECT_NE(again.find("code=\"2001\""), std::string::npos) << again << errors;
    EXPECT_NE(again.find("O-7F3A-0031"), std::string::npos) << again;
    EXPECT_NE(programtest::LineWith(errors, "poslán znovu"), "") << errors;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(answerPath)));
    ExpectOutsideUntouched();
    EXPECT_EQ(Printed(), 1) << "a resend is answered without the register";
}

enum class TNoFile { Fifo, Device };

struct NoFileUnderNameCase {
    const char* name;
    TNoFile entry;
    bool inOutput;  // under the answer's bare name in Data/Out, else where Ledra asked
};

class NoFileUnderTheAnswersName : public TmpEntryFixture, public testing::WithParamInterface<NoFileUnderNameCase> {
protected:
    // Puts the entry under path; false where this test may not make it.
    static bool Plant(TNoFile entry, const std::string& path)
    {
        if (entry == TNoFile::Fifo)
            return ::mkfifo(path.c_str(), 0666) == 0;
        // /dev/null's numbers: an answer written into it would be gone.
        return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0;
    }
};

// Nothing waits (a hang fails at the test's timeout) and the sale prints
// once. A FIFO is replaced by the answer's rename: the answer is the
// register's without 1001. A device keeps its name: the answer goes to
// Data/Out under its name, or, where the device is that name, under a
// name of its own, with 1001, said. Sent again (a FIFO back in place), the
// sale gets the kept answer without the register.
TEST_P(NoFileUnderTheAnswersName, IsNeverOpenedAndTheSaleIsAnsweredOnce)
{
    const NoFileUnderNameCase& c = GetParam();
    if (c.entry == TNoFile::Device && ::geteuid() != 0)
        GTEST_SKIP() << "a device node is made by root only";
    const bool kept = c.entry == TNoFile::Device;
    const std::string answerName = "odpoveď č. 8 – ž.ars";
    const std::string asked = c.inOutput ? answerName : root + "/Ledra odpovede/" + answerName;
    const std::string path = c.inOutput ? base + "Data/Out/" + answerName : asked;
    fs::create_directories(fs::path(path).parent_path());
    std::set<std::string> own;
    for (const bool resend : {false, true}) {
        SCOPED_TRACE(resend ? "sent again" : "first");
        if (!resend || !kept) {
            ASSERT_TRUE(Plant(c.entry, path)) << std::strerror(errno);
        }
        errors.clear();
        SellOnce('8', asked);
        const std::string delivered = !kept ? path
                                      : c.inOutput ? AnswerUnderOwnName("odpoveď č. 8 – ž", own)
                                                   : base + "Data/Out/" + answerName;
        const std::string answer = FileAt(delivered);
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << errors;
        EXPECT_EQ(answer.find("code=\"1001\"") != std::string::npos, kept) << answer;
        EXPECT_NE(answer.find("O-7F3A-0031"), std::string::npos) << answer;
        EXPECT_EQ(programtest::LineWith(errors, path + ": sem odpověď zapsat nelze") != "", kept) << errors;
        EXPECT_EQ(programtest::LineWith(errors, "poslán znovu") != "", resend) << errors;
        EXPECT_EQ(Printed(), 1);
        const fs::file_status there = fs::symlink_status(path);
        EXPECT_TRUE(kept ? fs::is_character_file(there) : fs::is_regular_file(there));
        for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
            EXPECT_EQ(entry.path().filename().string().find(".lumo-"), std::string::npos) << entry.path();
        if (!kept)
            fs::remove(path);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EuroEk, NoFileUnderTheAnswersName,
    testing::Values(NoFileUnderNameCase{"FifoWhereAsked", TNoFile::Fifo, false},
                    NoFileUnderNameCase{"FifoInTheOutputFolder", TNoFile::Fifo, true},
                    NoFileUnderNameCase{"DeviceWhereAsked", TNoFile::Device, false},
                    NoFileUnderNameCase{"DeviceInTheOutputFolder", TNoFile::Device, true}),
    [](const testing::TestParamInfo<NoFileUnderNameCase>& info) { return std::string(info.param.name); });

// A folder holds the answer's name where Ledra asked and in Data/Out: the
// answer goes to Data/Out under a name of its own, with 1001, and the error
// output names it. The resend's answer takes another name of its own and
// leaves the first as it is; the sale prints once.
TEST_F(TmpEntryFixture, AnswerThatFitsNeitherPlaceTakesANameOfItsOwn)
{
    const std::string answerName = "odpoveď č. 9.ars";
    const std::string asked = root + "/Ledra odpovede/" + answerName;
    fs::create_directories(asked);
    fs::create_directories(base + "Data/Out/" + answerName);
    std::set<std::string> own;
    for (const bool resend : {false, true}) {
        SCOPED_TRACE(resend ? "sent again" : "first");
        errors.clear();
        SellOnce('9', asked);
        const std::string written = AnswerUnderOwnName("odpoveď č. 9", own);
        ASSERT_NE(written, "") << errors;
        const std::string answer = programtest::ReadFile(written);
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << errors;
        EXPECT_NE(answer.find("code=\"1001\""), std::string::npos) << answer;
        EXPECT_NE(answer.find("O-7F3A-0031"), std::string::npos) << answer;
        const std::string said = programtest::LineWith(errors, "odpověď zapsána pod vlastním názvem " + written);
        EXPECT_NE(said.find(asked), std::string::npos) << errors;
        EXPECT_TRUE(fs::is_directory(asked));
        EXPECT_TRUE(fs::is_directory(base + "Data/Out/" + answerName));
        EXPECT_EQ(Printed(), 1);
    }
    EXPECT_EQ(own.size(), 2u);
}

// lumo.cfg is a link to the file the shop's tills share in <shop>/conf/.
// Answers asked there or below are written there as asked; the
// configuration's own names (the file, its backup) are never taken: those
// answers go to Data/Out with 1001, and the shared file stays as it was.
TEST_F(TmpEntryFixture, AnswersGoBesideASharedConfiguration)
{
    const std::string conf = root + "/obchod Žilina/conf/";
    fs::create_directories(conf + "out");
    fs::rename(base + "lumo.cfg", conf + "lumo.cfg");
    fs::create_symlink(conf + "lumo.cfg", base + "lumo.cfg");
    const std::string shared = programtest::ReadFile(conf + "lumo.cfg");
    const struct {
        char id;
        std::string asked;
        std::string delivered;
        bool warning;  // with 1001
    } cases[] = {
        {'2', conf + "out/odpoveď ř.ars", conf + "out/odpoveď ř.ars", false},
        {'3', conf + "odpoveď ô.ars", conf + "odpoveď ô.ars", false},
        {'4', conf + "lumo.cfg", base + "Data/Out/lumo.cfg", true},
        {'5', conf + "lumo.cfg.bak", base + "Data/Out/lumo.cfg.bak", true},
    };
    int sales = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        errors.clear();
        SellOnce(c.id, c.asked);
        const std::string answer = FileAt(c.delivered);
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << errors;
        EXPECT_EQ(answer.find("code=\"1001\"") != std::string::npos, c.warning) << answer;
        EXPECT_EQ(programtest::LineWith(errors, c.asked + ": sem odpověď zapsat nelze") != "", c.warning) << errors;
        EXPECT_EQ(Printed(), ++sales);
    }
    EXPECT_TRUE(fs::is_symlink(base + "lumo.cfg"));
    EXPECT_EQ(programtest::ReadFile(conf + "lumo.cfg"), shared);
    EXPECT_FALSE(fs::exists(conf + "lumo.cfg.bak"));
}

// Till B's lumo.cfg is a link to till A's, in A's base folder (its
// lumo.ini, its folders). Answers asked anywhere in that folder but A's
// Data/Out (A's Tmp with its lock and the file of what a vendor's program
// holds, A's input or archive folder, A's port link, a file of its own),
// or at B's own port link, go to B's Data/Out under their names with 1001,
// said: A's files stay byte for byte, nothing lands in its folders, and
// both port links still lead where they led. An answer asked in A's
// Data/Out is written there.
TEST_F(TmpEntryFixture, AnswersNeverGoToAnotherTillsPlacesNorOverTheBaseFoldersLinks)
{
    const std::string tillA = root + "/pokladňa A/Lumo/";
    for (const char* sub : {"Tmp", "Data/In", "Data/Out", "Data/Archive", "ports"})
        fs::create_directories(tillA + sub);
    const std::string lock = "zámok pokladne A\n";
    const std::string held = "držané doklady: ľ ř ž ô ů\n";
    const std::string ini = "[Lumo]\nCfgFileName=lumo.cfg\n";
    const std::string notes = "Poznámky pokladne A: ľ ř ž ô ů, 2,40 €\n";
    testfiles::WriteFile(tillA + "Tmp/UniqLck.acc", lock);
    testfiles::WriteFile(tillA + "Tmp/EK.held", held);
    testfiles::WriteFile(tillA + "lumo.ini", ini);
    testfiles::WriteFile(tillA + "poznámky č. 1.txt", notes);
    // A's port: the file outside stands for A's register.
    const std::string portA = tillA + "ports/COM1";
    fs::create_symlink(outside + "dôležitý súbor.txt", portA);
    fs::rename(base + "lumo.cfg", tillA + "lumo.cfg");
    fs::create_symlink(tillA + "lumo.cfg", base + "lumo.cfg");
    const std::string shared = programtest::ReadFile(tillA + "lumo.cfg");
    const std::string port = base + "ports/COM" + std::to_string(Port);
    const fs::path leadsTo = fs::read_symlink(port);
    const std::string answeredInA = tillA + "Data/Out/odpoveď ů.ars";
    const struct {
        char id;
        std::string asked;
        bool refused;  // else written where asked
    } cases[] = {
        {'2', tillA + "Tmp/UniqLck.acc", true},
        {'3', tillA + "Tmp/EK.held", true},
        {'4', tillA + "Data/In/predaj ž.arq", true},
        {'5', tillA + "Data/Archive/odpoveď ô.ars", true},
        {'6', port, true},
        {'7', portA, true},
        {'8', tillA + "poznámky č. 1.txt", true},
        {'9', answeredInA, false},
    };
    int sales = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        errors.clear();
        SellOnce(c.id, c.asked);
        const std::string answer = c.refused ? Answer(fs::path(c.asked).filename().string()) : FileAt(c.asked);
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << errors;
        EXPECT_EQ(answer.find("code=\"1001\"") != std::string::npos, c.refused) << answer;
        EXPECT_EQ(programtest::LineWith(errors, c.asked + ": sem odpověď zapsat nelze") != "", c.refused) << errors;
        EXPECT_EQ(Printed(), ++sales);
    }
    EXPECT_EQ(programtest::ReadFile(tillA + "Tmp/UniqLck.acc"), lock);
    EXPECT_EQ(programtest::ReadFile(tillA + "Tmp/EK.held"), held);
    EXPECT_EQ(programtest::ReadFile(tillA + "lumo.ini"), ini);
    EXPECT_EQ(programtest::ReadFile(tillA + "lumo.cfg"), shared);
    EXPECT_EQ(programtest::ReadFile(tillA + "poznámky č. 1.txt"), notes);
    for (const char* sub : {"Data/In", "Data/Archive"})
        EXPECT_TRUE(fs::is_empty(tillA + sub)) << sub;
    std::vector<std::string> outA;
    for (const auto& entry : fs::directory_iterator(tillA + "Data/Out"))
        outA.push_back(entry.path().string());
    EXPECT_EQ(outA, std::vector<std::string>{answeredInA});
    EXPECT_TRUE(fs::is_symlink(base + "lumo.cfg"));
    ASSERT_TRUE(fs::is_symlink(port));
    EXPECT_EQ(fs::read_symlink(port), leadsTo);
    ASSERT_TRUE(fs::is_symlink(portA));
    EXPECT_EQ(fs::read_symlink(portA), outside + "dôležitý súbor.txt");
    ExpectOutsideUntouched();
}

}  // namespace

// Kills, stops and resends through the built program and the simulated
// EuroEk register: a sale reaches the register at most once, whatever Lumo
// went through, and Ledra's resend (the same request id) is answered once.
// The register holds a command unanswered until the test lets it go, so no
// step races against the clock.
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "sim/EkETRegisterSim.h"
#include "common/LumoProgramCfg.h"
#include "common/FullDisk.h"
#include "common/LumoProgramRun.h"
#include "app/MainForm.h"
#include "engine/LumoMachine.h"
#include "app/dialogs/FormCfg.h"
#include "platform/IniFile.h"
#include "library/Fce32.h"
#include "library/POSAGlProcs.h"
#include "platform/XmlDom.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QCheckBox>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <memory>
#include <set>
#include <sys/mount.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using sim::TEkETRegisterSim;
using sim::TEkETReply;

namespace {

constexpr int Port = 12;
// Long enough that a held command is never given up before the test acts.
constexpr int RsWait = 60000;

// A sale of Ledra's with its own request id, in windows-1250, with Slovak letters.
std::string Sale(const std::string& id, const std::string& responseFileName)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"" + id +
        "\" type=\"sale\" version=\"2.1\"><authorMessage><time>2026-12-14T10:00:05.000</time><authorId>LEDRA"
        "</authorId><authorName>Ledra pokladňa</authorName><responseFileName>" + responseFileName +
        "</responseFileName></authorMessage><data documentId=\"" + id +
        "\"><title>Predaj</title><vat><level id=\"0\">20</level><level id=\"1\">10</level><level id=\"2\">0"
        "</level><level id=\"3\">0</level><level id=\"4\">0</level></vat><currencySymbol>EUR</currencySymbol>"
        "<items><item type=\"positive\"><id>1</id><price vatRate=\"20\" nullVatRateReason=\"\">2.4</price>"
        "<unitPrice>1.2</unitPrice><unitName>ks</unitName><quantity>2</quantity><description>Rožok čerstvý"
        "</description></item></items><prices><price vatLevel=\"0\">2.4</price><price vatLevel=\"1\">0</price>"
        "<price vatLevel=\"2\">0</price><price vatLevel=\"3\">0</price><price vatLevel=\"4\">0</price></prices>"
        "<payments><unit name=\"EUR\">5</unit></payments></data></request></lumo>\r\n";
    return platform::Utf8ToCp1250(text);
}

// The same sale with another unit price (and total): another request.
std::string OtherSale(const std::string& id, const std::string& responseFileName)
{
    std::string sale = Sale(id, responseFileName);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{">1.2<", ">1.5<"}, {">2.4<", ">3<"}})
        for (std::size_t at = sale.find(from); at != std::string::npos; at = sale.find(from, at + to.size()))
            sale.replace(at, from.size(), to);
    return sale;
}

// The request of another caller.
std::string OfCaller(std::string request, const std::string& caller)
{
    const std::size_t at = request.find(">LEDRA<");
    return request.replace(at, 7, ">" + caller + "<");
}

// A ping of Ledra's under the given id, in windows-1250.
std::string Ping(const std::string& id, const std::string& responseFileName)
{
    return platform::Utf8ToCp1250("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"" + id +
           "\" type=\"ping\" version=\"2.1\"><authorMessage><time>2026-12-14T10:00:09.000</time><authorId>LEDRA"
           "</authorId><authorName>Ledra</authorName><responseFileName>" + responseFileName +
           "</responseFileName></authorMessage><data/></request></lumo>\r\n");
}

std::string Id(char letter)
{
    return std::string("{5A1E0000-0000-4000-8000-00000000000") + letter + "}";
}

class ResendFixture : public testing::Test {
protected:
    ResendFixture()
    {
        RegisterEuroEkFamily();
        base = programtest::MakeProgramFolders(dir.path().toStdString(), {"ports"});
        device.LinkAsPort(base + "ports", Port);
        device.SetFiscalInfo({"R", "31", "O-7F3A-0031"});
        lumo.setProcessEnvironment(programtest::ProgramEnvironment(dir.path()));
        lumo.setProgram(LUMO_PROGRAM);
    }
    ~ResendFixture() override
    {
        if (lumo.state() != QProcess::NotRunning) {
            lumo.kill();
            lumo.waitForFinished(5000);
        }
    }

    // Lumo's lumo.cfg: the register on port `comPort` prints Ledra's sales.
    void Configure(bool tcp, const std::string& dirOut = {}, int comPort = Port)
    {
        auto cfg = std::make_unique<TLumoCfg>(TVersionCtrl(ProgramVersionText()), base + "Data/In/",
                                              dirOut.empty() ? base + "Data/Out/" : dirOut, base + "Tmp/",
                                              base + "Data/Archive/");
        if (tcp) {
            QTcpServer free;
            ASSERT_TRUE(free.listen(QHostAddress::LocalHost, 0));
            port = free.serverPort();
            cfg->machine().SetCommunicationMode(LumoCommMode::TCPIP);
            cfg->machine().SetPort(port);
        }
        programtest::AddCaller(*cfg, "LEDRA", "EK");
        programtest::AddCaller(*cfg, "OTHER", "EK");
        auto& instance = programtest::AddInstance<TLumoEuroEkHwInstance>(*cfg, "EK");
        instance.comPort = "COM" + std::to_string(comPort);
        instance.rsWait = RsWait;
        instance.vatSetup.Level(1).SetRate(StrDotToCurr("20"));
        instance.vatSetup.Level(1).SetEketType(1);
        instance.vatSetup.Level(2).SetRate(StrDotToCurr("10"));
        instance.vatSetup.Level(2).SetEketType(1);
        programtest::SaveProgramCfg(*cfg, base);
    }

    // Starts Lumo; in TCP/IP mode it is ready once its port takes connections.
    void Start()
    {
        log.clear();
        lumo.start();
        ASSERT_TRUE(lumo.waitForStarted(10000));
        if (port == 0)
            return;
        ASSERT_TRUE(programtest::WaitUntilListening(port)) << Log();
    }

    void End(int signal)
    {
        ::kill(static_cast<pid_t>(lumo.processId()), signal);
        ASSERT_TRUE(lumo.waitForFinished(30000)) << Log();
        Log();
    }

    // What Lumo said on its error output so far in this run.
    const std::string& Log()
    {
        log += lumo.readAllStandardError().toStdString();
        return log;
    }
    // What Lumo and the register did, for a failure's message.
    std::string Trace()
    {
        std::string trace = "log: " + Log() + "\nregister:";
        for (const auto& word : device.Words())
            trace += " " + word;
        for (const auto& entry : fs::recursive_directory_iterator(base + "Data"))
            if (entry.is_regular_file())
                trace += "\n" + entry.path().string() + ": " + programtest::ReadFile(entry.path().string());
        return trace;
    }

    int Sent(const std::string& word) const
    {
        const auto words = device.Words();
        return static_cast<int>(std::count(words.begin(), words.end(), word));
    }

    bool WaitForWord(const std::string& word, int count = 1)
    {
        return QTest::qWaitFor([&] { return Sent(word) >= count; }, 30000);
    }

    // A one-shot `lumo <request file>` on a sale of its own (file `fileName`
    // beside the base folder, answered into Data/Out/`answerName`): its answer.
    std::string OneShotSale(const std::string& fileName, char id, const std::string& answerName,
                            programtest::TRunOptions options = {})
    {
        const std::string request = dir.path().toStdString() + "/" + fileName;
        testfiles::WriteFile(request, Sale(Id(id), answerName));
        return programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                             base + "Data/Out/" + answerName, options);
    }

    // A sale of its own dropped while the main window runs Lumo: its answer
    // (empty when Lumo could not start or never answered).
    std::string SellOnDesktop(TMainForm& form, const std::string& fileName, char id, const std::string& answerName)
    {
        std::string error;
        if (!form.Start(error)) {
            ADD_FAILURE() << error;
            return {};
        }
        Drop(fileName, Sale(Id(id), answerName));
        const std::string answer = AwaitFile(base + "Data/Out/" + answerName);
        form.Stop();
        return answer;
    }

    // Drops a request file into Data/In whole, as Ledra does.
    void Drop(const std::string& name, const std::string& bytes)
    {
        const std::string in = base + "Data/In/";
        std::ofstream(in + name + ".part", std::ios::binary) << bytes;
        fs::rename(in + name + ".part", in + name);
    }
    // The answer file once it is there; empty when it never came.
    static std::string AwaitFile(const std::string& path)
    {
        if (!QTest::qWaitFor([&] { return fs::exists(path); }, 30000))
            return {};
        return programtest::ReadFile(path);
    }
    // Lumo took what lay in Data/In.
    bool Taken() const
    {
        return QTest::qWaitFor([&] { return fs::is_empty(base + "Data/In/"); }, 30000);
    }
    // Copies of requests in the archive whose name holds `mark`.
    int Archived(const std::string& mark) const
    {
        int count = 0;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(base + "Data/Archive", ec))
            if (entry.path().extension() == ".arq" && entry.path().filename().string().find(mark) != std::string::npos)
                ++count;
        return count;
    }

    int Records() const { return static_cast<int>(QDir(QString::fromStdString(base + "Tmp")).entryList({"*.taken"}, QDir::Files).size()); }

    std::unique_ptr<QTcpSocket> Send(const std::string& bytes) { return programtest::SendOnNewConnection(port, bytes); }

    // The answer on a connection, or what came until it was closed.
    static std::string Answer(QTcpSocket& client) { return programtest::AnswerOn(client); }

    QTemporaryDir dir;
    std::string base;
    quint16 port = 0;
    TEkETRegisterSim device;
    QProcess lumo;
    std::string log;
};

// One line of the log names the request and says what happened to it.
bool Said(const std::string& log, const std::string& id, const std::string& what)
{
    for (std::size_t at = log.find(id); at != std::string::npos; at = log.find(id, at + 1)) {
        const std::size_t end = log.find('\n', at);
        if (log.substr(at, end - at).find(what) != std::string::npos)
            return true;
    }
    return false;
}

// Killed with one sale on the register and two queued: the next start
// carries none of them out. Each client sends its sale again: the one the
// register had is answered -1008 with its id, a queued one is printed once,
// and its next resend gets the same answer without the register.
TEST_F(ResendFixture, TcpRequestsOfAKilledRunAreNeverCarriedOutForAGoneClient)
{
    Configure(true);
    Start();
    device.QueueReply("BEGINRECEIPT", TEkETReply::Silent());
    auto a = Send(Sale(Id('A'), "a.ars"));
    ASSERT_TRUE(WaitForWord("BEGINRECEIPT")) << Trace();
    auto b = Send(Sale(Id('B'), "b.ars"));
    auto c = Send(Sale(Id('C'), "c.ars"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 3; }, 30000)) << Log();
    End(SIGKILL);

    Start();
    // Its first tick goes through the journal.
    EXPECT_TRUE(QTest::qWaitFor([&] { return Said(Log(), Id('A'), "výsledek není znám"); }, 30000)) << Log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Said(Log(), Id('B'), "zahozen"); }, 30000)) << Log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Said(Log(), Id('C'), "zahozen"); }, 30000)) << Log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Records() == 0; }, 30000)) << Log();
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1);

    const std::string againA = Answer(*Send(Sale(Id('A'), "a.ars")));
    EXPECT_NE(againA.find("code=\"-1008\""), std::string::npos) << againA;
    EXPECT_NE(againA.find("<requestAssociation id=\"" + Id('A') + "\""), std::string::npos) << againA;
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1) << "the sale the register had is not sent again";

    const std::string againB = Answer(*Send(Sale(Id('B'), "b.ars")));
    EXPECT_NE(againB.find("code=\"2001\""), std::string::npos) << againB;
    EXPECT_NE(againB.find("O-7F3A-0031"), std::string::npos) << againB;
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2);
    // Its connection broke before it read the answer: it sends it once more.
    const std::string onceMore = Answer(*Send(Sale(Id('B'), "b.ars")));
    EXPECT_NE(onceMore.find("code=\"2001\""), std::string::npos) << onceMore;
    EXPECT_NE(onceMore.find("O-7F3A-0031"), std::string::npos) << onceMore;
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2) << "an answered sale is not printed again";
    End(SIGTERM);
    EXPECT_EQ(lumo.exitCode(), 0) << Log();
}

// SIGTERM with one sale on the register and two queued: Lumo takes nothing
// new, finishes the sale in hand and answers it, drops the queued ones with
// their ids and ends. The next start carries nothing out.
TEST_F(ResendFixture, SigtermFinishesTheSaleInHandAndDropsTheQueuedOnes)
{
    Configure(true);
    Start();
    device.QueueReply("BEGINRECEIPT", TEkETReply::Silent());
    auto a = Send(Sale(Id('A'), "a.ars"));
    ASSERT_TRUE(WaitForWord("BEGINRECEIPT")) << Trace();
    auto b = Send(Sale(Id('B'), "b.ars"));
    auto c = Send(Sale(Id('C'), "c.ars"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 3; }, 30000)) << Log();
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Said(Log(), Id('B'), "zahozen"); }, 30000)) << Log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Said(Log(), Id('C'), "zahozen"); }, 30000)) << Log();
    EXPECT_EQ(lumo.state(), QProcess::Running) << "the sale in hand is finished first";

    device.SendNow("BEGINRECEIPT\tRSP\t0\n");  // the register goes on with the sale in hand
    const std::string answerA = Answer(*a);
    EXPECT_NE(answerA.find("code=\"2001\""), std::string::npos) << answerA << Log();
    ASSERT_TRUE(programtest::Ended(lumo, 30000)) << Log();
    EXPECT_EQ(lumo.exitCode(), 0) << Log();
    EXPECT_EQ(Answer(*b).find("<response"), std::string::npos);
    EXPECT_EQ(Answer(*c).find("<response"), std::string::npos);
    EXPECT_EQ(Records(), 0);

    Start();
    // A's resend gets the answer A had; B's is printed once.
    const std::string againA = Answer(*Send(Sale(Id('A'), "a.ars")));
    EXPECT_NE(againA.find("code=\"2001\""), std::string::npos) << againA;
    EXPECT_NE(againA.find("O-7F3A-0031"), std::string::npos) << againA;
    const std::string againB = Answer(*Send(Sale(Id('B'), "b.ars")));
    EXPECT_NE(againB.find("code=\"2001\""), std::string::npos) << againB;
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2) << "A once before the stop, B once after it; C never";
    End(SIGTERM);
}

struct FileResendCase {
    const char* name;
    const char* heldWord;   // the register holds this command when Lumo is killed
    const char* code;       // in the answer to the resend
    int salesAfterRestart;  // sales that reached the register after the restart
};

class FileResend : public ResendFixture, public testing::WithParamInterface<FileResendCase> {};

// Lumo took a sale file and was killed with it in hand; Ledra drops the
// same file again (the same name and request id, another answer name). The
// sale is carried out at most once and answered once, to the resend's file.
TEST_P(FileResend, IsAnsweredOnceToTheResendsFile)
{
    const FileResendCase& c = GetParam();
    Configure(false);
    device.QueueReply(c.heldWord, TEkETReply::Silent());
    Start();
    const std::string in = base + "Data/In/";
    std::ofstream(in + "predaj.part", std::ios::binary) << Sale(Id('F'), "prvá.ars");
    fs::rename(in + "predaj.part", in + "predaj.arq");
    ASSERT_TRUE(WaitForWord(c.heldWord)) << Trace();
    ASSERT_EQ(Records(), 1);
    End(SIGKILL);
    const int salesBefore = Sent("BEGINRECEIPT");

    std::ofstream(in + "predaj.part", std::ios::binary) << Sale(Id('F'), "druhá.ars");
    fs::rename(in + "predaj.part", in + "predaj.arq");
    Start();
    const std::string resendAnswer = base + "Data/Out/druhá.ars";
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(resendAnswer); }, 60000)) << Log();
    const std::string answer = programtest::ReadFile(resendAnswer);
    EXPECT_NE(answer.find(std::string("code=\"") + c.code + "\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("<requestAssociation id=\"" + Id('F') + "\""), std::string::npos) << answer;
    EXPECT_TRUE(Said(Log(), Id('F'), "poslán znovu")) << Log();
    End(SIGTERM);
    EXPECT_FALSE(fs::exists(base + "Data/Out/prvá.ars")) << "answered once";
    EXPECT_EQ(Sent("BEGINRECEIPT") - salesBefore, c.salesAfterRestart);
    EXPECT_EQ(Records(), 0);
    EXPECT_TRUE(fs::is_empty(in));
}

INSTANTIATE_TEST_SUITE_P(
    EuroEk, FileResend,
    testing::Values(FileResendCase{"KilledBeforeTheRegisterHadIt", "GETDEVINFO", "2001", 1},
                    FileResendCase{"KilledWhileTheRegisterHadIt", "BEGINRECEIPT", "-1008", 0}),
    [](const testing::TestParamInfo<FileResendCase>& info) { return std::string(info.param.name); });

// A sale file dropped again under its name and request id without any
// crash between is one sale: the register has it once and each send is
// answered in its own answer file with the receipt, whether the resend
// came after the answer, while the register had the sale, or while it
// waited behind another sale.
struct FileResendWithoutCrashCase {
    const char* name;
    bool holdOnRegister;  // the register holds the first send until both are in
    bool behindAnother;   // the first waits behind another sale meanwhile
};

class FileResendWithoutCrash : public ResendFixture,
                               public testing::WithParamInterface<FileResendWithoutCrashCase> {};

TEST_P(FileResendWithoutCrash, PrintsOnceAndAnswersEachSend)
{
    const FileResendWithoutCrashCase& c = GetParam();
    Configure(false);
    if (c.holdOnRegister)
        device.QueueReply("BEGINRECEIPT", TEkETReply::Silent());
    // Taken in one batch: one of them is on the register, the other waits.
    if (c.behindAnother)
        Drop("predaj-g.arq", Sale(Id('G'), "g.ars"));
    Drop("predaj-č.arq", Sale(Id('F'), "prvá ľ.ars"));
    Start();
    if (c.holdOnRegister)
        ASSERT_TRUE(WaitForWord("BEGINRECEIPT")) << Trace();
    else
        ASSERT_NE(AwaitFile(base + "Data/Out/prvá ľ.ars"), "") << Log();
    ASSERT_TRUE(Taken()) << Log();
    // While the register has a sale, Lumo reads no new file: the resend
    // waits in Data/In for the batch to end.
    Drop("predaj-č.arq", Sale(Id('F'), "druhá ř.ars"));
    if (c.holdOnRegister)
        device.SendNow("BEGINRECEIPT\tRSP\t0\n");

    for (const char* answerName : {"prvá ľ.ars", "druhá ř.ars"}) {
        const std::string answer = AwaitFile(base + "Data/Out/" + answerName);
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answerName << ": " << answer << Log();
        EXPECT_NE(answer.find("O-7F3A-0031"), std::string::npos) << answerName << ": " << answer;
    }
    EXPECT_TRUE(Said(Log(), Id('F'), "poslán znovu")) << Log();
    End(SIGTERM);
    EXPECT_EQ(Sent("BEGINRECEIPT"), c.behindAnother ? 2 : 1) << Trace();
    EXPECT_EQ(Archived("predaj-č__"), 1) << "the sale is archived once";
    EXPECT_EQ(Archived("predaj-č.znovu__"), 1) << "its resend is archived as one";
    EXPECT_EQ(Records(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    EuroEk, FileResendWithoutCrash,
    testing::Values(FileResendWithoutCrashCase{"AfterItsAnswer", false, false},
                    FileResendWithoutCrashCase{"WhileOnTheRegister", true, false},
                    FileResendWithoutCrashCase{"WhileQueued", true, true}),
    [](const testing::TestParamInfo<FileResendWithoutCrashCase>& info) { return std::string(info.param.name); });

// A Ledra-like client drops its file again whenever its answer is late,
// under the same name, id and answer name, while the register takes its
// time: the sale is printed once and its answer is there.
TEST_F(ResendFixture, FileSentAgainOnTheClientsOwnTimeoutIsPrintedOnce)
{
    Configure(false);
    device.QueueReply("BEGINRECEIPT", TEkETReply::Silent());
    Start();
    Drop("účtenka.arq", Sale(Id('T'), "účtenka.ars"));
    ASSERT_TRUE(WaitForWord("BEGINRECEIPT")) << Trace();
    ASSERT_TRUE(Taken()) << Log();
    // Late: sent again; it waits in Data/In while the register works.
    Drop("účtenka.arq", Sale(Id('T'), "účtenka.ars"));
    device.SendNow("BEGINRECEIPT\tRSP\t0\n");
    ASSERT_TRUE(Taken()) << Log();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 0; }, 30000)) << Log();
    // Its answer was not read in time either: once more.
    Drop("účtenka.arq", Sale(Id('T'), "účtenka.ars"));
    ASSERT_TRUE(Taken()) << Log();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 0 && fs::exists(base + "Data/Out/účtenka.ars"); }, 30000))
        << Log();
    const std::string answer = programtest::ReadFile(base + "Data/Out/účtenka.ars");
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer;
    EXPECT_NE(answer.find("O-7F3A-0031"), std::string::npos) << answer;
    End(SIGTERM);
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1) << Trace();
}

// A request id names one request of one caller: the same caller's other
// request under it is refused with -1013 naming why (and never gets the
// first one's answer), and another caller's request under it is its own.
// The log names both requests as they came, by their file or their TCP/IP
// client, and says that the refused one is answered -1013.
struct SameIdCase {
    const char* name;
    std::string (*second)(const std::string& id, const std::string& responseFileName);
    const char* code;
    int sales;  // sales the register had in all
    bool tcp;   // sent over TCP/IP, else dropped as files
};

class SameId : public ResendFixture, public testing::WithParamInterface<SameIdCase> {
protected:
    // Sends the request and gives its answer: on its connection, or in
    // Data/Out under its answer name, its file named `file` in Data/In.
    std::string Exchange(bool tcp, const std::string& file, const std::string& request, const std::string& answer)
    {
        if (tcp)
            return Answer(*Send(request));
        Drop(file, request);
        return AwaitFile(base + "Data/Out/" + answer);
    }
};

TEST_P(SameId, IsAnsweredByItsOwnRequest)
{
    const SameIdCase& c = GetParam();
    Configure(c.tcp);
    Start();
    ASSERT_NE(Exchange(c.tcp, "prvý nákup.arq", Sale(Id('S'), "prvá.ars"), "prvá.ars").find("code=\"2001\""),
              std::string::npos)
        << Log();
    const std::string answer =
        Exchange(c.tcp, "druhý nákup č. 2.arq", c.second(Id('S'), "druhá.ars"), "druhá.ars");
    EXPECT_NE(answer.find(std::string("code=\"") + c.code + "\""), std::string::npos) << answer << Log();
    End(SIGTERM);
    EXPECT_EQ(Sent("BEGINRECEIPT"), c.sales) << Trace();
    if (std::string(c.code) != "-1013")
        return;
    EXPECT_NE(answer.find(platform::Utf8ToCp1250("patří jinému požadavku")), std::string::npos) << answer;
    EXPECT_EQ(answer.find("O-7F3A-0031"), std::string::npos) << "never the other request's answer";
    EXPECT_NE(answer.find("<requestAssociation id=\"" + Id('S') + "\""), std::string::npos) << answer;
    const std::string line = programtest::LineWith(Log(), "id jiného požadavku");
    ASSERT_FALSE(line.empty()) << Log();
    // Named as it came, and so is the request sent first; never by Lumo's own copies.
    EXPECT_NE(line.find(c.tcp ? "lumo: požadavek TCP/IP " + Id('S') + " klienta 127.0.0.1:"
                              : "lumo: " + base + "Data/In/druhý nákup č. 2.arq: požadavek " + Id('S')),
              std::string::npos)
        << line;
    EXPECT_NE(line.find(c.tcp ? std::string("poslaného dříve klientem TCP/IP 127.0.0.1:")
                              : "poslaného dříve jako " + base + "Data/In/prvý nákup.arq"),
              std::string::npos)
        << "names the request sent first: " << line;
    EXPECT_EQ(line.find(base + "Tmp/"), std::string::npos) << line;
    EXPECT_NE(line.find("neprovádí se a dostane odpověď -1013"), std::string::npos) << line;
    EXPECT_EQ(line.find("nedostane"), std::string::npos) << line;
}

INSTANTIATE_TEST_SUITE_P(
    EuroEk, SameId,
    testing::Values(SameIdCase{"OtherSaleOfTheSameCaller", &OtherSale, "-1013", 1, true},
                    SameIdCase{"PingOfTheSameCaller", &Ping, "-1013", 1, true},
                    SameIdCase{"SaleOfAnotherCaller",
                               [](const std::string& id, const std::string& answer) {
                                   return OfCaller(Sale(id, answer), "OTHER");
                               },
                               "2001", 2, true},
                    SameIdCase{"OtherSaleOfTheSameCallerInFiles", &OtherSale, "-1013", 1, false},
                    SameIdCase{"PingOfTheSameCallerInFiles", &Ping, "-1013", 1, false}),
    [](const testing::TestParamInfo<SameIdCase>& info) { return std::string(info.param.name); });

// A sale that failed before the register had it (its port was missing)
// keeps nothing: sent again once the register is back, it is printed.
TEST_F(ResendFixture, SaleThatNeverReachedTheRegisterIsCarriedOutWhenSentAgain)
{
    Configure(true);
    const std::string link = base + "ports/COM" + std::to_string(Port);
    const std::string target = fs::read_symlink(link).string();
    fs::remove(link);
    Start();
    const std::string failed = Answer(*Send(Sale(Id('P'), "prvá.ars")));
    EXPECT_EQ(failed.find("code=\"2001\""), std::string::npos) << failed;
    EXPECT_NE(failed.find("code=\"-10"), std::string::npos) << failed;

    fs::create_symlink(target, link);
    const std::string answer = Answer(*Send(Sale(Id('P'), "druhá.ars")));
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << Log();
    EXPECT_NE(answer.find("O-7F3A-0031"), std::string::npos) << answer;
    End(SIGTERM);
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1) << Trace();
}

// What only memory held is not lost with the run: a sale printed while
// Tmp/Kept could not be written, or whose answer waited for room in the
// output folder at a kill -9, is never printed again for its resend after
// the next start, and gets its receipt (-1008 at worst).
struct FullDiskCase {
    const char* name;
    bool keptFull;  // else the output folder is full
    int signal;
};

class FullDiskResend : public ResendFixture, public testing::WithParamInterface<FullDiskCase> {};

TEST_P(FullDiskResend, IsNeverPrintedAgainAfterARestart)
{
    const FullDiskCase& c = GetParam();
    testfiles::FullDisk disk;
    if (!disk.Available())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    const std::string out = c.keptFull ? base + "Data/Out/" : disk.Sub("Out");
    Configure(false, out);
    if (c.keptFull)
        fs::create_directory_symlink(disk.Sub("Kept"), base + "Tmp/Kept");
    ASSERT_TRUE(disk.Fill());
    Start();
    Drop("predaj.arq", Sale(Id('D'), "prvá.ars"));
    if (c.keptFull) {
        ASSERT_NE(AwaitFile(out + "prvá.ars").find("code=\"2001\""), std::string::npos) << Log();
        // Ended once its answer is settled (archived); a kill between the
        // answer and that leaves a record of unknown outcome (-1008).
        ASSERT_TRUE(QTest::qWaitFor([&] { return Archived("predaj__") == 1; }, 30000)) << Trace();
    } else
        ASSERT_TRUE(QTest::qWaitFor([&] { return Log().find("Odpovědi nelze zapsat") != std::string::npos; }, 30000))
            << Log();
    ASSERT_EQ(Sent("BEGINRECEIPT"), 1) << Trace();
    End(c.signal);
    disk.Free();

    Start();
    Drop("predaj.arq", Sale(Id('D'), "druhá.ars"));
    const std::string answer = AwaitFile(out + "druhá.ars");
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << Log();
    EXPECT_NE(answer.find("O-7F3A-0031"), std::string::npos) << answer;
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 0; }, 30000)) << Trace();
    End(SIGTERM);
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1) << Trace();
}

INSTANTIATE_TEST_SUITE_P(
    EuroEk, FullDiskResend,
    testing::Values(FullDiskCase{"KeptFolderFullThenStopped", true, SIGTERM},
                    FullDiskCase{"KeptFolderFullThenKilled", true, SIGKILL},
                    FullDiskCase{"AnswerWaitingForRoomThenKilled", false, SIGKILL}),
    [](const testing::TestParamInfo<FullDiskCase>& info) { return std::string(info.param.name); });

// Lumo started by a parent that does not wait for it (a launcher, a
// container's first process, an init that reaps every few seconds). Killed
// right after the register closed the receipt, it stays a zombie, with its
// pid and start time, until that parent reaps it; its instance lock is free
// at once. The next Lumo, started at once, takes the killed run's record
// all the same: Ledra's resend is answered -1008 with its id, and the
// register never has the sale a second time.
struct UnreapedCase {
    const char* name;
    bool tcp;
};

class UnreapedRun : public ResendFixture, public testing::WithParamInterface<UnreapedCase> {
protected:
    // The register's last word of the sale, after it closed the receipt.
    static constexpr const char* HeldWord = "GETFISCALINFO";

    ~UnreapedRun() override
    {
        if (first_ > 0) {
            ::kill(first_, SIGKILL);
            ::waitpid(first_, nullptr, 0);
        }
    }

    // Started as the parent that never waits for it starts it: this test
    // reaps it only at its end (QProcess would reap it at once).
    void SpawnUnwaited()
    {
        std::vector<std::string> environment;
        for (const QString& entry : programtest::ProgramEnvironment(dir.path()).toStringList())
            environment.push_back(entry.toStdString());
        std::vector<char*> envp;
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::string program = LUMO_PROGRAM;
        char* argv[] = {program.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        const std::string log = base + "first-run.log";
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_EQ(posix_spawn(&first_, program.c_str(), &actions, nullptr, argv, envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
    }

    // kill -9; returns once it has ended, a zombie nobody reaps.
    void KillUnreaped()
    {
        ::kill(first_, SIGKILL);
        siginfo_t ended{};
        ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(first_), &ended, WEXITED | WNOWAIT), 0);
        std::ifstream stat("/proc/" + std::to_string(first_) + "/stat");
        std::string line;
        std::getline(stat, line);
        ASSERT_EQ(line.substr(line.rfind(')') + 2, 1), "Z") << "the test's premise: " << line;
    }

    bool ListensOnItsPort() const
    {
        return QTest::qWaitFor(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(200);
            },
            30000);
    }

    pid_t first_ = -1;
};

TEST_P(UnreapedRun, ItsSaleIsNeverPrintedAgainForAResend)
{
    const UnreapedCase& c = GetParam();
    Configure(c.tcp);
    device.QueueReply(HeldWord, TEkETReply::Silent());
    SpawnUnwaited();
    std::unique_ptr<QTcpSocket> first;
    if (c.tcp) {
        ASSERT_TRUE(ListensOnItsPort()) << programtest::ReadFile(base + "first-run.log");
        first = Send(Sale(Id('Z'), "prvá ľ.ars"));
    } else {
        Drop("predaj-č.arq", Sale(Id('Z'), "prvá ľ.ars"));
    }
    ASSERT_TRUE(WaitForWord(HeldWord)) << Trace();
    ASSERT_EQ(Sent("PAYMENT"), 1) << "the register closed the receipt before; " << Trace();
    ASSERT_EQ(Records(), 1);
    KillUnreaped();
    ASSERT_EQ(Sent("BEGINRECEIPT"), 1);

    // The same sale again, over its own connection or its file dropped
    // again, to the Lumo started at once.
    if (!c.tcp)
        Drop("predaj-č.arq", Sale(Id('Z'), "druhá ř.ars"));
    Start();
    const std::string answer =
        c.tcp ? Answer(*Send(Sale(Id('Z'), "druhá ř.ars"))) : AwaitFile(base + "Data/Out/druhá ř.ars");
    EXPECT_NE(answer.find("code=\"-1008\""), std::string::npos) << answer << Trace();
    EXPECT_NE(answer.find("<requestAssociation id=\"" + Id('Z') + "\""), std::string::npos) << answer;
    EXPECT_TRUE(QTest::qWaitFor([&] { return Records() == 0; }, 30000)) << Log();
    End(SIGTERM);
    EXPECT_EQ(lumo.exitCode(), 0) << Log();
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1) << "one receipt; " << Trace();
    EXPECT_FALSE(fs::exists(base + "Data/Out/prvá ľ.ars")) << "answered once";
}

INSTANTIATE_TEST_SUITE_P(EuroEk, UnreapedRun,
                         testing::Values(UnreapedCase{"OverFiles", false}, UnreapedCase{"OverTcp", true}),
                         [](const testing::TestParamInfo<UnreapedCase>& info) { return std::string(info.param.name); });

class Storm : public ResendFixture {
protected:
    bool tcp = false;

    // One send of a sale: over a new connection, or as a file under the
    // sale's own name (the same name and id each time it is sent again).
    struct TSent {
        std::unique_ptr<QTcpSocket> client;
        std::string answerFile;
    };

    // Each sale's unit price is its own (1.1, 1.2, 1.3 for A, B, C), so
    // the register's item lines tell the sales apart.
    static std::string UnitPrice(char letter) { return "1." + std::to_string(letter - 'A' + 1); }
    static std::string Mark(char letter) { return "\t" + UnitPrice(letter) + "\t"; }
    static std::string StormSale(char letter, const std::string& responseFileName)
    {
        std::string sale = Sale(Id(letter), responseFileName);
        const std::string total = "2." + std::to_string(2 * (letter - 'A' + 1));
        for (const auto& [from, to] : {std::pair<std::string, std::string>{">1.2<", ">" + UnitPrice(letter) + "<"},
                                       {">2.4<", ">" + total + "<"}})
            for (std::size_t at = sale.find(from); at != std::string::npos; at = sale.find(from, at + to.size()))
                sale.replace(at, from.size(), to);
        return sale;
    }

    TSent SendSale(char letter, int round)
    {
        const std::string answerName = std::string("účtenka ľ ř ô ů ") + letter + std::to_string(round) + ".ars";
        const std::string bytes = StormSale(letter, answerName);
        TSent sent;
        if (tcp) {
            sent.client = Send(bytes);
            return sent;
        }
        const std::string in = base + "Data/In/";
        const std::string name = std::string("predaj-ž-") + letter;
        std::ofstream(in + name + ".part", std::ios::binary) << bytes;
        fs::rename(in + name + ".part", in + name + ".arq");
        sent.answerFile = base + "Data/Out/" + answerName;
        return sent;
    }

    // The answer to a send, or what came until its connection was closed.
    std::string AnswerTo(TSent& sent)
    {
        if (sent.client)
            return Answer(*sent.client);
        if (!QTest::qWaitFor([&] { return fs::exists(sent.answerFile); }, 30000))
            return {};
        return programtest::ReadFile(sent.answerFile);
    }

    // Times a sale's item reached the register.
    int Carried(char letter) const
    {
        const auto lines = device.Requests();
        return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
            return line.find(Mark(letter)) != std::string::npos;
        }));
    }

    // The receipts the register began, each with the sales whose items came
    // into it; "-" for one held at its beginning and never gone on with.
    std::vector<std::string> Receipts() const
    {
        std::vector<std::string> receipts;
        for (const std::string& line : device.Requests()) {
            if (line.rfind("BEGINRECEIPT", 0) == 0)
                receipts.emplace_back();
            else if (!receipts.empty())
                for (const char letter : {'A', 'B', 'C'})
                    if (line.find(Mark(letter)) != std::string::npos)
                        receipts.back() += letter;
        }
        for (std::string& receipt : receipts)
            if (receipt.empty())
                receipt = "-";
        return receipts;
    }

    std::string Counts() const
    {
        std::string text = "receipts:";
        for (const std::string& receipt : Receipts())
            text += " " + receipt;
        return text;
    }
};

// The answer Ledra must get to a send: the sale printed, or -1008 with its
// id when Lumo ended while the register had it.
void ExpectAnswer(const std::string& answer, const std::string& id, bool outcomeUnknown, const std::string& what)
{
    if (outcomeUnknown) {
        EXPECT_NE(answer.find("code=\"-1008\""), std::string::npos) << what << ": " << answer;
        EXPECT_NE(answer.find("<requestAssociation id=\"" + id + "\""), std::string::npos) << what << ": " << answer;
    } else {
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << what << ": " << answer;
        EXPECT_NE(answer.find("O-7F3A-0031"), std::string::npos) << what << ": " << answer;
    }
}

// A run of Ledra's over TCP/IP through a kill -9, an orderly stop and
// resends of every sale under its id. A was on the register at the kill, B
// waited behind it: the restart carries neither out for the gone clients;
// A's resend gets -1008, B's is printed and is on the register at the
// stop, C waiting behind it is dropped; after the next start all three are
// sent again. Each sale reaches the register at most once, every send
// whose connection lasts is answered.
TEST_F(Storm, OverTcpEverySaleReachesTheRegisterAtMostOnce)
{
    tcp = true;
    Configure(true);

    device.QueueReply("BEGINRECEIPT", TEkETReply::Silent());
    Start();
    TSent a1 = SendSale('A', 1);
    ASSERT_TRUE(WaitForWord("BEGINRECEIPT")) << Trace();
    TSent b1 = SendSale('B', 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 2; }, 30000)) << Log();
    End(SIGKILL);
    ASSERT_EQ(Receipts(), std::vector<std::string>{"-"}) << "A held at its beginning; " << Counts();

    device.QueueReply("BEGINRECEIPT", TEkETReply::Silent());
    Start();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Said(Log(), Id('A'), "výsledek není znám"); }, 30000)) << Log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Said(Log(), Id('B'), "zahozen"); }, 30000)) << Log();
    EXPECT_TRUE(QTest::qWaitFor([&] { return Records() == 0; }, 30000)) << Log();
    EXPECT_EQ(Carried('B'), 0) << "its client went with the killed run; " << Counts();
    EXPECT_EQ(Answer(*a1.client).find("<response"), std::string::npos);
    EXPECT_EQ(Answer(*b1.client).find("<response"), std::string::npos);
    TSent a2 = SendSale('A', 2);
    ExpectAnswer(AnswerTo(a2), Id('A'), true, "A sent again after the kill");
    TSent b2 = SendSale('B', 2);
    ASSERT_TRUE(WaitForWord("BEGINRECEIPT", 2)) << Trace();

    // Stopped with B on the register and C waiting behind it.
    TSent c1 = SendSale('C', 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Records() == 2; }, 30000)) << Log();
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return Said(Log(), Id('C'), "zahozen"); }, 30000)) << Log();
    EXPECT_EQ(lumo.state(), QProcess::Running) << "the sale in hand is finished first";
    device.SendNow("BEGINRECEIPT\tRSP\t0\n");
    ExpectAnswer(AnswerTo(b2), Id('B'), false, "B on the register at the stop");
    ASSERT_TRUE(programtest::Ended(lumo, 30000)) << Log();
    EXPECT_EQ(lumo.exitCode(), 0) << Log();
    EXPECT_EQ(Answer(*c1.client).find("<response"), std::string::npos);
    EXPECT_EQ(Records(), 0);
    EXPECT_EQ(Carried('C'), 0) << Counts();

    Start();
    TSent a3 = SendSale('A', 3);
    ExpectAnswer(AnswerTo(a3), Id('A'), true, "A sent again after the stop");
    TSent b3 = SendSale('B', 3);
    ExpectAnswer(AnswerTo(b3), Id('B'), false, "B sent again after the stop");
    TSent c3 = SendSale('C', 3);
    ExpectAnswer(AnswerTo(c3), Id('C'), false, "C sent again after the stop");
    TSent c4 = SendSale('C', 4);
    ExpectAnswer(AnswerTo(c4), Id('C'), false, "C sent once more");
    End(SIGTERM);
    EXPECT_EQ(lumo.exitCode(), 0) << Log();

    EXPECT_EQ(Receipts(), (std::vector<std::string>{"-", "B", "C"})) << Counts();
    EXPECT_EQ(Carried('A'), 0) << Counts();
    EXPECT_EQ(Records(), 0) << Trace();
}

// The same run of Ledra's over files, each dropped again under its own
// name and id. A was on the register at the kill and B lay in Data/In:
// both are dropped again before the restart, which answers A -1008 and
// prints B, held on the register at the stop while C lies in Data/In; the
// next start prints C and all three are dropped once more. Each sale
// reaches the register at most once and every file is answered.
TEST_F(Storm, OverFilesEverySaleReachesTheRegisterAtMostOnce)
{
    Configure(false);

    device.QueueReply("BEGINRECEIPT", TEkETReply::Silent());
    Start();
    TSent a1 = SendSale('A', 1);
    ASSERT_TRUE(WaitForWord("BEGINRECEIPT")) << Trace();
    TSent b1 = SendSale('B', 1);
    End(SIGKILL);
    ASSERT_EQ(Receipts(), std::vector<std::string>{"-"}) << "A held at its beginning; " << Counts();

    // Both dropped again (B's over its first file, never taken); the
    // restart finds them. A may wait behind B on the register.
    device.QueueReply("BEGINRECEIPT", TEkETReply::Silent());
    TSent a2 = SendSale('A', 2);
    TSent b2 = SendSale('B', 2);
    Start();
    ASSERT_TRUE(WaitForWord("BEGINRECEIPT", 2)) << Trace();

    // Stopped with B on the register and C in Data/In.
    TSent c1 = SendSale('C', 1);
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    EXPECT_EQ(lumo.state(), QProcess::Running) << "the sale in hand is finished first";
    device.SendNow("BEGINRECEIPT\tRSP\t0\n");
    ExpectAnswer(AnswerTo(b2), Id('B'), false, "B on the register at the stop");
    ASSERT_TRUE(programtest::Ended(lumo, 30000)) << Log();
    EXPECT_EQ(lumo.exitCode(), 0) << Log();
    EXPECT_EQ(Carried('C'), 0) << "nothing new is taken to the register after the stop; " << Counts();

    // The start prints C and answers A's second file; then everything is
    // dropped once more.
    Start();
    ExpectAnswer(AnswerTo(c1), Id('C'), false, "C's first file, taken at the start");
    ExpectAnswer(AnswerTo(a2), Id('A'), true, "A's file dropped after the kill");
    TSent a3 = SendSale('A', 3);
    ExpectAnswer(AnswerTo(a3), Id('A'), true, "A dropped again after the stop");
    TSent b3 = SendSale('B', 3);
    ExpectAnswer(AnswerTo(b3), Id('B'), false, "B dropped again after the stop");
    TSent c3 = SendSale('C', 3);
    ExpectAnswer(AnswerTo(c3), Id('C'), false, "C dropped again after its answer");
    End(SIGTERM);
    EXPECT_EQ(lumo.exitCode(), 0) << Log();

    EXPECT_FALSE(fs::exists(a1.answerFile)) << "A is answered once, to the file dropped again";
    EXPECT_FALSE(fs::exists(b1.answerFile)) << "B's first file was replaced before it was taken";
    EXPECT_EQ(Receipts(), (std::vector<std::string>{"-", "B", "C"})) << Counts();
    EXPECT_EQ(Carried('A'), 0) << Counts();
    EXPECT_EQ(Records(), 0) << Trace();
    EXPECT_TRUE(fs::is_empty(base + "Data/In/")) << Trace();
}

// Thirty sales, each by a Lumo started for it (started again after every
// sale, or one-shot runs `lumo file.arq` beside a Lumo that runs all
// along): the resends of the first sales and of the last one, dropped to
// the running Lumo, are answered from what their sales kept and never
// printed again. The register holds each sale a second, as a shop's does.
struct ManyStartsCase {
    const char* name;
    bool oneShots;  // else Lumo is started again for every sale
};

class ManyStarts : public ResendFixture, public testing::WithParamInterface<ManyStartsCase> {
protected:
    static std::string SaleId(int n)
    {
        const std::string digits = std::to_string(n);
        return "{5A1E0000-0000-4000-8000-" + std::string(12 - digits.size(), '0') + digits + "}";
    }
    // Lets the held sale go once the register has it.
    bool PrintHeld(int sales)
    {
        if (!WaitForWord("BEGINRECEIPT", sales))
            return false;
        QTest::qWait(1100);
        device.SendNow("BEGINRECEIPT\tRSP\t0\n");
        return true;
    }
};

TEST_P(ManyStarts, ResendsOfTheirSalesArePrintedOnce)
{
    constexpr int Sales = 30;
    const ManyStartsCase& c = GetParam();
    Configure(false);
    const std::string asked = base + "jednorázovo ž/";
    fs::create_directories(asked);
    if (c.oneShots) {
        Start();
        // The running Lumo has answered a request before the one-shots come.
        Drop("ping.arq", Ping(SaleId(99), "ping ô.ars"));
        ASSERT_NE(AwaitFile(base + "Data/Out/ping ô.ars"), "") << Log();
    }
    for (int n = 0; n < Sales; ++n) {
        const std::string answerName = "účtenka ľ " + std::to_string(n) + ".ars";
        device.QueueReply("BEGINRECEIPT", TEkETReply::Silent());
        if (c.oneShots) {
            const std::string file = asked + "predaj č " + std::to_string(n) + ".arq";
            std::ofstream(file, std::ios::binary) << Sale(SaleId(n), answerName);
            QProcess oneShot;
            oneShot.setProcessEnvironment(programtest::ProgramEnvironment(dir.path()));
            oneShot.setProgram(LUMO_PROGRAM);
            oneShot.setArguments({QString::fromStdString(file)});
            oneShot.start();
            ASSERT_TRUE(PrintHeld(n + 1)) << Trace();
            ASSERT_TRUE(QTest::qWaitFor([&] { return oneShot.state() == QProcess::NotRunning; }, 60000));
            ASSERT_EQ(oneShot.exitCode(), 0) << oneShot.readAllStandardError().toStdString();
        } else {
            Start();
            Drop("predaj č " + std::to_string(n) + ".arq", Sale(SaleId(n), answerName));
            ASSERT_TRUE(PrintHeld(n + 1)) << Trace();
        }
        ASSERT_NE(AwaitFile(base + "Data/Out/" + answerName).find("code=\"2001\""), std::string::npos) << Log();
        if (!c.oneShots)
            End(SIGTERM);
    }
    if (!c.oneShots)
        Start();
    for (const int n : {0, 1, 2, Sales - 1}) {
        const std::string answerName = "znovu ř " + std::to_string(n) + ".ars";
        Drop("predaj č " + std::to_string(n) + ".arq", Sale(SaleId(n), answerName));
        const std::string answer = AwaitFile(base + "Data/Out/" + answerName);
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << n << ": " << answer << Log();
        EXPECT_NE(answer.find("O-7F3A-0031"), std::string::npos) << n << ": " << answer;
        EXPECT_TRUE(Said(Log(), SaleId(n), "poslán znovu")) << n << ": " << Log();
    }
    End(SIGTERM);
    EXPECT_EQ(Sent("BEGINRECEIPT"), Sales) << "each sale printed once";
}

INSTANTIATE_TEST_SUITE_P(EuroEk, ManyStarts,
                         testing::Values(ManyStartsCase{"StartedAgainAfterEachSale", false},
                                         ManyStartsCase{"OneShotsBesideARunningLumo", true}),
                         [](const testing::TestParamInfo<ManyStartsCase>& info) {
                             return std::string(info.param.name);
                         });

// Folder names of a lumo.cfg, each in each of the four folder elements, with
// Lumo started from two working folders (an autostart from the home folder,
// a terminal elsewhere, a one-shot): a name from "/" is used as it stands, a
// backslash in it included; a relative Linux name lies under the base
// folder; a Windows name (a drive, a server, a backslash in a relative name)
// or an empty one takes the default. Every sale is answered once and printed
// once, and its resend from the other working folder is answered from what
// it kept, never printed again. Nothing lands in either working folder, and
// no file or folder is named with a backslash but the one lumo.cfg names.
struct FolderNameCase {
    const char* name;
    const char* text;      // the element's text (UTF-8); "@" stands for the test's own folder
    const char* expected;  // the folder used, under the base folder; nullptr: the default
};

const FolderNameCase FolderNames[] = {
    {"TmpWithABackslash", "Tmp\\", nullptr},
    {"TwoPartsWithBackslashes", "Kasa\\Tmp\\", nullptr},
    {"TwoPartsWithABackslash", "Kasa\\Tmp", nullptr},
    {"DataBackslashIn", "Data\\In", nullptr},
    {"Relative", "Tmp2/", "Tmp2/"},
    {"RelativeWithLetters", "Pokladňa ž/Dočasné", "Pokladňa ž/Dočasné/"},
    {"AbsoluteWithABackslash", "@/abs/x\\1/", nullptr},
    {"DriveLetter", "C:\\Pokladňa\\Tmp\\", nullptr},
    {"Server", "\\\\server\\pokladňa\\", nullptr},
    {"Empty", "", nullptr},
};

class FolderNamesOfTheCfg : public ResendFixture, public testing::WithParamInterface<const char*> {
protected:
    // The folder the element names, as Lumo uses it.
    std::string Used(const FolderNameCase& c, const std::string& defaultFolder) const
    {
        const std::string text = c.text;
        if (!text.empty() && text.front() == '@')
            return dir.path().toStdString() + text.substr(1);
        return c.expected ? base + c.expected : defaultFolder;
    }
    // lumo.cfg with the element naming `text` (UTF-8; written in windows-1250).
    void Name(const char* element, const std::string& text)
    {
        platform::XmlDocument cfg;
        std::string error;
        ASSERT_TRUE(cfg.loadFromFile(base + "lumo.cfg", &error)) << error;
        platform::XmlNode node = cfg.root().firstChild("cfg").firstChild("machine").firstChild(element);
        ASSERT_TRUE(node) << element;
        node.setText(text);
        ASSERT_TRUE(cfg.saveToFile(base + "lumo.cfg", &error)) << error;
    }
    static std::vector<std::string> Entries(const std::string& folder)
    {
        std::vector<std::string> names;
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
            names.push_back(entry.path().string());
        return names;
    }
};

TEST_P(FolderNamesOfTheCfg, SalesAreAnsweredAndPrintedOnceFromEitherWorkingFolder)
{
    const std::string element = GetParam();
    const std::string root = dir.path().toStdString();
    const std::string first = root + "/pracovná A/";
    const std::string second = root + "/pracovná B/";
    fs::create_directories(first);
    fs::create_directories(second);
    const std::map<std::string, std::string> defaults = {{"dirIn", base + "Data/In/"},
                                                         {"dirOut", base + "Data/Out/"},
                                                         {"dirTmp", base + "Tmp/"},
                                                         {"dirArchive", base + "Data/Archive/"}};
    int sales = 0;
    for (const FolderNameCase& c : FolderNames) {
        SCOPED_TRACE(c.name);
        Configure(false);
        std::string text = c.text;
        if (!text.empty() && text.front() == '@')
            text = root + text.substr(1);
        Name(element.c_str(), text);
        std::map<std::string, std::string> used = defaults;
        used[element] = Used(c, defaults.at(element));
        const std::string id = "{5A1E0000-0000-4000-8000-0000000001" + std::to_string(10 + sales) + "}";

        // Started from the first working folder, the sale dropped into its input folder.
        lumo.setWorkingDirectory(QString::fromStdString(first));
        Start();
        const std::string in = used["dirIn"];
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::is_directory(in); }, 30000)) << in << Log();
        std::ofstream(in + "predaj.part", std::ios::binary) << Sale(id, "účtenka č " + std::string(c.name) + ".ars");
        fs::rename(in + "predaj.part", in + "predaj ž.arq");
        const std::string answer = AwaitFile(used["dirOut"] + "účtenka č " + c.name + ".ars");
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << Log();
        End(SIGTERM);
        ++sales;
        EXPECT_EQ(Sent("BEGINRECEIPT"), sales) << Trace();
        EXPECT_TRUE(fs::is_directory(used["dirTmp"] + "Kept")) << used["dirTmp"];
        bool archived = false;
        for (const std::string& entry : Entries(used["dirArchive"]))
            archived = archived || entry.find(".arq") != std::string::npos;
        EXPECT_TRUE(archived) << used["dirArchive"];

        // Sent again, a one-shot from the second working folder: the kept answer.
        const std::string resend = second + "znovu ô.arq";
        std::ofstream(resend, std::ios::binary) << Sale(id, "znovu ř " + std::string(c.name) + ".ars");
        QProcess oneShot;
        oneShot.setProcessEnvironment(programtest::ProgramEnvironment(dir.path()));
        oneShot.setProgram(LUMO_PROGRAM);
        oneShot.setWorkingDirectory(QString::fromStdString(second));
        oneShot.setArguments({QString::fromStdString(resend)});
        oneShot.start();
        ASSERT_TRUE(oneShot.waitForFinished(60000));
        const std::string oneShotLog = oneShot.readAllStandardError().toStdString();
        EXPECT_EQ(oneShot.exitCode(), 0) << oneShotLog;
        const std::string again = programtest::ReadFile(used["dirOut"] + "znovu ř " + c.name + ".ars");
        EXPECT_NE(again.find("code=\"2001\""), std::string::npos) << again << oneShotLog;
        EXPECT_NE(again.find("O-7F3A-0031"), std::string::npos) << again;
        EXPECT_TRUE(Said(oneShotLog, id, "poslán znovu")) << oneShotLog;
        EXPECT_EQ(Sent("BEGINRECEIPT"), sales) << "the resend is not printed again";

        // Neither working folder got anything; no name holds a backslash but lumo.cfg's own.
        EXPECT_TRUE(fs::is_empty(first)) << Entries(first).front();
        EXPECT_TRUE(fs::is_empty(second)) << Entries(second).front();
        for (const std::string& entry : Entries(root)) {
            const std::string own = root + "/abs/x\\1";
            if (entry.rfind(own, 0) == 0)
                continue;
            EXPECT_EQ(entry.find('\\'), std::string::npos) << entry;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EuroEk, FolderNamesOfTheCfg, testing::Values("dirIn", "dirOut", "dirTmp", "dirArchive"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// lumo.ini's CfgFileName stays as the shop wrote it through a run in the
// background and a one-shot: a relative name, one of "./", a Windows one
// (said at every start, the base folder's lumo.cfg used) and a whole one.
// Then the base folder moves to a new PROGRAMDATA: the relative names still
// name the configuration and its sale is printed once; the whole name, which
// names the old place, is said, and the base folder's configuration prints.
// No line is ever written anew.
struct CfgFileNameCase {
    const char* name;
    const char* text;  // CfgFileName's text; "@" stands for the base folder
    const char* cfg;   // where the configuration lies, under the base folder
    bool renamed;      // after the move the name leads nowhere: Lumo says so and uses the one it carries
};

const CfgFileNameCase CfgFileNames[] = {
    {"Relative", "nastavenie č/lumo2.cfg", "nastavenie č/lumo2.cfg", false},
    {"DotSlash", "./lumo.cfg", "lumo.cfg", false},
    {"Windows", "C:\\Pokladňa ž\\lumo.cfg", "lumo.cfg", false},
    {"Whole", "@lumo.cfg", "lumo.cfg", true},
};

class CfgFileNameOfLumoIni : public ResendFixture, public testing::WithParamInterface<CfgFileNameCase> {
protected:
    // The machine's folders named relatively, as the shop may write them,
    // so that the configuration serves wherever the base folder lies.
    void RelativeFolders()
    {
        platform::XmlDocument cfg;
        std::string error;
        ASSERT_TRUE(cfg.loadFromFile(base + "lumo.cfg", &error)) << error;
        platform::XmlNode machine = cfg.root().firstChild("cfg").firstChild("machine");
        for (const auto& [element, text] : {std::pair<const char*, const char*>{"dirIn", "Data/In/"},
                                            {"dirOut", "Data/Out/"},
                                            {"dirTmp", "Tmp/"},
                                            {"dirArchive", "Data/Archive/"}})
            machine.firstChild(element).setText(text);
        ASSERT_TRUE(cfg.saveToFile(base + "lumo.cfg", &error)) << error;
    }
    std::string Line(const std::string& folder) const
    {
        std::string text = GetParam().text;
        if (text.front() == '@')
            text = folder + text.substr(1);
        return "CfgFileName=" + text;
    }
    // A sale dropped into the input folder, answered 2001.
    void Sell(const std::string& id, const std::string& answer)
    {
        Drop("predaj ž.arq", Sale(id, answer));
        const std::string text = AwaitFile(base + "Data/Out/" + answer);
        EXPECT_NE(text.find("code=\"2001\""), std::string::npos) << text << Log();
    }
};

TEST_P(CfgFileNameOfLumoIni, IsKeptAsWrittenAndServesAMovedBaseFolder)
{
    const CfgFileNameCase& c = GetParam();
    Configure(false);
    RelativeFolders();
    if (std::string(c.cfg) != "lumo.cfg") {
        fs::create_directories(fs::path(base + c.cfg).parent_path());
        fs::rename(base + "lumo.cfg", base + c.cfg);
    }
    const std::string ini = "[Lumo]\n" + Line(base) + "\n";
    testfiles::WriteFile(base + "lumo.ini", ini);
    const std::string cfg = programtest::ReadFile(base + c.cfg);

    // In the background.
    Start();
    Sell(Id('1'), "prvá.ars");
    End(SIGTERM);
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1) << Trace();
    EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"), ini);
    if (std::string(c.name) == "Windows") {
        EXPECT_NE(Log().find("CfgFileName \"C:\\Pokladňa ž\\lumo.cfg\" je název souboru z Windows"),
                  std::string::npos)
            << Log();
    }

    // A one-shot.
    const std::string request = dir.path().toStdString() + "/druhá ô.arq";
    testfiles::WriteFile(request, Sale(Id('2'), "druhá.ars"));
    std::string oneShotLog;
    programtest::TRunOptions options;
    options.errorOutput = &oneShotLog;
    const std::string second = programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                                             base + "Data/Out/druhá.ars", options);
    EXPECT_NE(second.find("code=\"2001\""), std::string::npos) << second << oneShotLog;
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2) << Trace();
    EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"), ini);

    // The base folder moves to a new PROGRAMDATA.
    const QString moved = dir.path() + "/nová pokladňa";
    fs::create_directories(moved.toStdString());
    fs::rename(base, moved.toStdString() + "/Lumo");
    const std::string old = base;
    base = moved.toStdString() + "/Lumo/";
    QProcessEnvironment env = programtest::ProgramEnvironment(dir.path());
    env.insert("PROGRAMDATA", moved);
    lumo.setProcessEnvironment(env);
    Start();
    Sell(Id('3'), "tretia.ars");
    End(SIGTERM);
    EXPECT_EQ(Sent("BEGINRECEIPT"), 3) << Trace();
    EXPECT_EQ(programtest::ReadFile(base + c.cfg), cfg) << "the configuration is read, not written";
    if (c.renamed) {
        EXPECT_NE(Log().find("Soubor konfigurace " + old + "lumo.cfg (CfgFileName v " + base +
                             "lumo.ini) neexistuje"),
                  std::string::npos)
            << Log();
    }
    // Also the whole name of the old place: the ini may be one the tills share.
    EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"), ini);
    EXPECT_FALSE(fs::exists(old)) << "nothing is made at the old place";
}

INSTANTIATE_TEST_SUITE_P(EuroEk, CfgFileNameOfLumoIni, testing::ValuesIn(CfgFileNames),
                         [](const testing::TestParamInfo<CfgFileNameCase>& info) { return info.param.name; });

// lumo.ini's CfgFileName is its line's text, as the Windows profile
// functions read it, through the built program in a one-shot and in the
// background, and through its main window on a desktop, with two registers:
// the named configuration prints on one, the base folder's lumo.cfg on the
// other. A comma, a semicolon and windows-1250 letters are part of the name:
// the named register prints each sale once, the other nothing, and lumo.ini
// stays byte for byte but for the window's place. A named configuration
// that is not there is never replaced by the base folder's: Lumo says so at
// every start and prints nothing anywhere.
struct NamedCfgCase {
    const char* name;
    std::string text;  // CfgFileName's bytes in lumo.ini
    const char* file;  // the configuration it names, under the base folder; nullptr: none is there
};

const NamedCfgCase NamedCfgs[] = {
    {"Comma", "conf/lumo2, sklad.cfg", "conf/lumo2, sklad.cfg"},
    {"Semicolon", "conf/lumo2;sklad.cfg", "conf/lumo2;sklad.cfg"},
    {"Windows1250", "conf/\xFA\xE8ty \xE8.2.cfg", "conf/účty č.2.cfg"},
    {"Missing", "conf/missing.cfg", nullptr},
};

constexpr int OtherPort = 13;

// This process's environment as the program's, while it lives.
class TEnvironment {
public:
    explicit TEnvironment(const QString& root)
    {
        const QProcessEnvironment env = programtest::ProgramEnvironment(root);
        for (const char* name : {"PROGRAMDATA", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) {
            saved_.emplace_back(name, qgetenv(name));
            qputenv(name, env.value(name).toUtf8());
        }
    }
    ~TEnvironment()
    {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    TEnvironment(const TEnvironment&) = delete;
    TEnvironment& operator=(const TEnvironment&) = delete;

private:
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

class NamedCfgOfLumoIni : public ResendFixture, public testing::WithParamInterface<NamedCfgCase> {
protected:
    TEkETRegisterSim other;  // prints what the base folder's lumo.cfg sends
};

TEST_P(NamedCfgOfLumoIni, ItsRegisterPrintsOnceAndTheIniStaysAsWritten)
{
    const NamedCfgCase& c = GetParam();
    other.LinkAsPort(base + "ports", OtherPort);
    Configure(false);
    fs::create_directories(base + "conf");
    if (c.file)
        fs::rename(base + "lumo.cfg", base + c.file);
    else
        fs::remove(base + "lumo.cfg");
    Configure(false, {}, OtherPort);
    const std::string baseCfg = programtest::ReadFile(base + "lumo.cfg");
    const std::string ini = "; Poklad\xF2" "a \xE8. 2\r\n[Lumo]\r\nACE=1\r\nCfgFileName=" + c.text +
                            "\r\n\r\n[FormMain]\r\ntop=200\r\nleft=300\r\n";
    testfiles::WriteFile(base + "lumo.ini", ini);
    const std::string missing = "Soubor konfigurace " + base + "conf/missing.cfg (CfgFileName v " + base +
                                "lumo.ini) neexistuje; Lumo pracuje s prázdnou konfigurací";

    // A one-shot.
    const std::string request = dir.path().toStdString() + "/predaj ô.arq";
    testfiles::WriteFile(request, Sale(Id('1'), "prvá.ars"));
    std::string oneShotLog;
    programtest::TRunOptions options;
    options.errorOutput = &oneShotLog;
    const std::string first = programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                                            base + "Data/Out/prvá.ars", options);
    EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"), ini);

    // In the background.
    Start();
    Drop("predaj ž.arq", Sale(Id('2'), "druhá.ars"));
    const std::string second = AwaitFile(base + "Data/Out/druhá.ars");
    End(SIGTERM);
    EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"), ini);

    // On a desktop: the main window in this process, offscreen, shown as
    // where no tray host runs; at its end it keeps its place in lumo.ini.
    std::string third;
    std::string notice;
    {
        const TEnvironment env(dir.path());
        TMainForm form(dir.path().toStdString() + "/bin/lumo");
        ASSERT_TRUE(form.Machine());
        form.TrayHostChanged(false);
        ASSERT_TRUE(form.isVisible());
        form.move(120, 140);
        third = SellOnDesktop(form, "predaj ž.arq", '3', "tretia.ars");
        notice = form.CfgNotice();
    }
    const platform::TIniFile kept(base + "lumo.ini", LumoIniMaxBytes);
    EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"),
              ini.substr(0, ini.find("top=200")) + "top=" + std::to_string(kept.ReadInteger("FormMain", "top", -1)) +
                  "\r\nleft=" + std::to_string(kept.ReadInteger("FormMain", "left", -1)) + "\r\n")
        << "only the window's place is written, in place";
    EXPECT_NE(kept.ReadInteger("FormMain", "left", 300), 300);

    for (const auto& [answer, said] :
         {std::pair<std::string, std::string>{first, oneShotLog}, {second, Log()}, {third, notice}}) {
        if (c.file) {
            EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << said;
            EXPECT_EQ(said.find("neexistuje"), std::string::npos) << said;
        } else {
            EXPECT_NE(answer.find("<response "), std::string::npos) << answer << said;
            EXPECT_EQ(answer.find("code=\"2001\""), std::string::npos) << answer;
            EXPECT_NE(said.find(missing), std::string::npos) << said;
        }
    }
    EXPECT_EQ(Sent("BEGINRECEIPT"), c.file ? 3 : 0) << Trace();
    EXPECT_TRUE(other.Words().empty()) << other.Words().front();
    EXPECT_EQ(programtest::ReadFile(base + "lumo.cfg"), baseCfg);
    EXPECT_EQ(fs::exists(base + "conf/missing.cfg"), false) << "no configuration is made in its place";
}

INSTANTIATE_TEST_SUITE_P(EuroEk, NamedCfgOfLumoIni, testing::ValuesIn(NamedCfgs),
                         [](const testing::TestParamInfo<NamedCfgCase>& info) { return info.param.name; });

// A base folder as an earlier Lumo made it: lumo.ini names its lumo.cfg
// whole, and lumo.cfg names the four folders whole; a sale printed there
// keeps its answer in Tmp/Kept.
class EarlierLumosBaseFolder : public ResendFixture {
protected:
    void SetUp() override
    {
        // Its place holds a backslash and Slovak letters.
        const std::string root = dir.path().toStdString() + "/stará\\pokladňa ř";
        fs::create_directories(root);
        fs::rename(base, root + "/Lumo");
        base = root + "/Lumo/";
        lumo.setProcessEnvironment(Environment(root));
        Configure(false);
        ASSERT_NE(programtest::ReadFile(base + "lumo.cfg").find(platform::Utf8ToCp1250("<dirIn>" + base + "Data/In/</dirIn>")),
                  std::string::npos);
        ini = "; Pokladn\xF2" "a \xE8. 1\r\n[Lumo]\r\nCfgFileName=" + base + "lumo.cfg\r\nACE=1\r\n";
        testfiles::WriteFile(base + "lumo.ini", ini);
        Start();
        Drop("predaj ž.arq", Sale(Id('1'), "prvá.ars"));
        first = AwaitFile(base + "Data/Out/prvá.ars");
        End(SIGTERM);
        ASSERT_NE(first.find("code=\"2001\""), std::string::npos) << first << Trace();
        ASSERT_EQ(Sent("BEGINRECEIPT"), 1);
        cfg = programtest::ReadFile(base + "lumo.cfg");
        ini = programtest::ReadFile(base + "lumo.ini");
    }
    QProcessEnvironment Environment(const std::string& root) const
    {
        QProcessEnvironment env = programtest::ProgramEnvironment(dir.path());
        env.insert("PROGRAMDATA", QString::fromStdString(root));
        return env;
    }
    // Sale 1 sent again, under its id and another answer name.
    std::string Resend(const std::string& answer) const { return Sale(Id('1'), answer); }
    static std::string Folder(const std::string& folder) { return folder.substr(0, folder.size() - 1); }

    std::string ini;
    std::string cfg;
    std::string first;  // sale 1's answer
};

// Moved to a new PROGRAMDATA, over three starts (in the background, a
// one-shot from another working folder, on a desktop after someone made
// the old place again): each uses the moved lumo.cfg and works in the moved
// folders, which it says; a request dropped into the new Data/In is read,
// answers and archive copies go to the new folders, sale 1's resend gets
// its kept answer and prints nothing; nothing is made at the old place, and
// lumo.ini and lumo.cfg stay byte for byte.
TEST_F(EarlierLumosBaseFolder, MovedItWorksInItsOwnFoldersAtEveryStart)
{
    const std::string old = base;
    const std::string root = dir.path().toStdString() + "/nová pokladňa ô";
    fs::create_directories(root);
    fs::rename(old, root + "/Lumo");
    base = root + "/Lumo/";
    const std::string moved = "Soubor konfigurace " + old + "lumo.cfg (CfgFileName v " + base +
                              "lumo.ini) neexistuje; složka Lumo byla zřejmě přesunuta nebo zkopírována. Lumo použije "
                              "konfiguraci " + base + "lumo.cfg. Zapište v ní nejprve složky relativně (dirIn Data/In/, "
                              "dirOut Data/Out/, dirTmp Tmp/, dirArchive Data/Archive/) a potom v CfgFileName uveďte "
                              "lumo.cfg, nebo řádek smažte.\n";
    const std::string folders = "Složky konfigurace " + base + "lumo.cfg, které leží ve staré základní složce " +
                                Folder(old) + ", Lumo používá na stejném místě v základní složce " + Folder(base) +
                                ": dirIn " + base + "Data/In/, dirOut " + base + "Data/Out/, dirTmp " + base +
                                "Tmp/, dirArchive " + base + "Data/Archive/; ve staré složce nic nevytváří.";
    const auto filesAsWritten = [&] {
        EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"), ini);
        EXPECT_EQ(programtest::ReadFile(base + "lumo.cfg"), cfg);
    };
    const int archived = Archived("predaj");

    // In the background: the resend, then a new sale.
    lumo.setProcessEnvironment(Environment(root));
    Start();
    Drop("znovu ž.arq", Resend("znovu 1.ars"));
    const std::string again = AwaitFile(base + "Data/Out/znovu 1.ars");
    Drop("predaj ž.arq", Sale(Id('2'), "druhá.ars"));
    const std::string second = AwaitFile(base + "Data/Out/druhá.ars");
    End(SIGTERM);
    EXPECT_NE(again.find("code=\"2001\""), std::string::npos) << again << Trace();
    EXPECT_NE(second.find("code=\"2001\""), std::string::npos) << second << Trace();
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2) << "the resend is not printed again: " << Trace();
    EXPECT_NE(Log().find(moved), std::string::npos) << Log();
    EXPECT_NE(Log().find(folders), std::string::npos) << Log();
    EXPECT_GT(Archived("predaj"), archived);
    EXPECT_FALSE(fs::exists(old)) << "nothing is made at the old place";
    filesAsWritten();

    // A one-shot from another working folder: sale 2 sent again.
    const std::string elsewhere = dir.path().toStdString() + "/pracovná ľ";
    fs::create_directories(elsewhere);
    testfiles::WriteFile(elsewhere + "/znovu 2.arq", Sale(Id('2'), "znovu 2.ars"));
    std::string oneShotLog;
    programtest::TRunOptions options;
    options.errorOutput = &oneShotLog;
    options.workingFolder = elsewhere;
    options.environment = {{"PROGRAMDATA", QString::fromStdString(root)}};
    const std::string third = programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(),
                                                            elsewhere + "/znovu 2.arq", base + "Data/Out/znovu 2.ars",
                                                            options);
    EXPECT_NE(third.find("code=\"2001\""), std::string::npos) << third << oneShotLog;
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2) << Trace();
    EXPECT_NE(oneShotLog.find(folders), std::string::npos) << oneShotLog;
    EXPECT_FALSE(fs::exists(old)) << "nothing is made at the old place";
    filesAsWritten();

    // Someone made the old place again (as a run of an earlier build did):
    // it is still the old place. On a desktop, where the window says it.
    fs::create_directories(old + "Data/In");
    std::string fourth;
    std::string notice;
    {
        const TEnvironment env(QString::fromStdString(root));
        TMainForm form(dir.path().toStdString() + "/bin/lumo");
        ASSERT_TRUE(form.Machine());
        notice = form.CfgNotice();
        std::string error;
        ASSERT_TRUE(form.Start(error)) << error;
        Drop("znovu ž.arq", Resend("znovu 3.ars"));
        fourth = AwaitFile(base + "Data/Out/znovu 3.ars");
        form.Stop();
    }
    EXPECT_NE(fourth.find("code=\"2001\""), std::string::npos) << fourth << Trace();
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2) << Trace();
    EXPECT_NE(notice.find(moved), std::string::npos) << notice;
    EXPECT_NE(notice.find(folders), std::string::npos) << notice;
    std::vector<std::string> atOld;
    for (const auto& entry : fs::recursive_directory_iterator(old))
        atOld.push_back(entry.path().string());
    EXPECT_EQ(atOld, (std::vector<std::string>{old + "Data", old + "Data/In"}));
    filesAsWritten();
}

// Copied while the original stays: the copy works on the original's
// lumo.cfg, as its lumo.ini says, and so in the original's folders; every
// start says which configuration and which folders lie outside its base
// folder. Sale 1's resend gets the answer the original kept.
TEST_F(EarlierLumosBaseFolder, CopiedItSaysTheOriginalsFoldersItWorksIn)
{
    const std::string root = dir.path().toStdString() + "/kópia č";
    fs::create_directories(root + "/Lumo");
    fs::copy(base, root + "/Lumo", fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    const std::string copy = root + "/Lumo/";
    const std::string said = "Složky, ve kterých Lumo pracuje podle konfigurace " + base + "lumo.cfg, leží mimo "
                             "základní složku " + Folder(copy) + ": dirIn " + base + "Data/In/, dirOut " + base +
                             "Data/Out/, dirTmp " + base + "Tmp/, dirArchive " + base + "Data/Archive/.";
    for (int start = 0; start < 2; ++start) {
        const std::string answer = "kópia " + std::to_string(start) + ".ars";
        testfiles::WriteFile(dir.path().toStdString() + "/znovu.arq", Resend(answer));
        std::string errors;
        programtest::TRunOptions options;
        options.errorOutput = &errors;
        options.environment = {{"PROGRAMDATA", QString::fromStdString(root)}};
        const std::string again = programtest::RunOnRequestFile(
            LUMO_PROGRAM, dir.path().toStdString(), dir.path().toStdString() + "/znovu.arq", base + "Data/Out/" + answer,
            options);
        EXPECT_NE(again.find("code=\"2001\""), std::string::npos) << again << errors;
        EXPECT_NE(errors.find("Lumo používá soubor konfigurace " + base + "lumo.cfg (CfgFileName v " + copy +
                              "lumo.ini), který leží mimo základní složku " + Folder(copy)),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find(said), std::string::npos) << errors;
    }
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1) << Trace();
    EXPECT_EQ(programtest::ReadFile(copy + "lumo.ini"), ini);
    EXPECT_EQ(programtest::ReadFile(base + "lumo.cfg"), cfg);
    EXPECT_FALSE(fs::exists(copy + "Data/Out/kópia 0.ars"));
}


// The ini names a lumo.cfg, whole, that is not there, in a folder that is
// there: empty, or holding only the folders an earlier run made. Only the
// earlier Lumo's base folder, moved from that place (its lumo.cfg names all
// four folders whole there), works with the lumo.cfg beside the ini, in its
// own folders. A share the tills take their configuration from, not
// mounted, gives the empty configuration, said, and the base folder's own
// lumo.cfg (an earlier Lumo's, naming its folders whole in its own place,
// or one naming a folder whole on the share and the others relative)
// reaches no device. So does a base folder moved while its old place stays,
// whose lumo.cfg names only dirIn whole there. An empty share is said to be
// not connected first; the base folder's own lumo.cfg comes second, only
// where it names a folder whole there. Where the base folder's lumo.cfg
// names a folder whole at that place, the notice says to write it
// relatively first and only then to name lumo.cfg (named first, it would
// work in that place's folder). Nothing is made where the ini points, from
// any working folder.
struct MissingCfgCase {
    const char* name;
    bool moved;         // the base folder moved from the place the ini names; else that place is a share
    bool lumosFolders;  // that place holds Data/In, Data/Out, Data/Archive and Tmp, made by an earlier run
    const char* dirInThere;  // the base folder's lumo.cfg names dirIn whole at that place, under this
                             // name, and the others relative; unchanged where null
};

const MissingCfgCase MissingCfgs[] = {
    {"EmptyShare", false, false, nullptr},
    {"ShareWithLumosFolders", false, true, nullptr},
    {"EmptyShareNamedForOneFolder", false, false, "Data/In/"},
    {"EmptyOldPlace", true, false, nullptr},
    {"OldPlaceMadeAgain", true, true, nullptr},
    {"OldPlaceNamedForOneFolder", true, true, "pokladňa č. 2 – Žilina/Vstup/"},
};

class MissingCfgOfAnIni : public EarlierLumosBaseFolder, public testing::WithParamInterface<MissingCfgCase> {};

// What the notice says of a share not connected at `place`, and where the
// base folder's own lumo.cfg names folders whole there (`ownFolders`, with
// the till's own places), how to use that one instead.
std::string NotConnected(const std::string& place, const std::string& ownFolders, const std::string& base)
{
    std::string said = "Složka " + place.substr(0, place.size() - 1) +
                       " je prázdná nebo je to přípojný bod, ke kterému není nic připojeno: sdílená složka se "
                       "souborem konfigurace zřejmě není připojena. Připojte ji (nebo soubor vraťte na místo) a "
                       "Lumo spusťte znovu.";
    if (!ownFolders.empty())
        said += " Chcete-li místo sdílené konfigurace trvale používat konfiguraci " + base +
                "lumo.cfg v základní složce (změny ve sdílené se pak do pokladny nedostanou), zapište v ní "
                "nejprve složky relativně (" + ownFolders + ") a potom v CfgFileName uveďte lumo.cfg, nebo řádek "
                "smažte; pak Lumo spusťte znovu.";
    return said;
}

TEST_P(MissingCfgOfAnIni, IsAMovedBaseFolderOnlyWhereItsLumoCfgNamesItsFoldersThere)
{
    const MissingCfgCase& c = GetParam();
    std::string root = fs::path(Folder(base)).parent_path().string();
    std::string place;  // the folder of the configuration the ini names
    if (c.moved) {
        place = base;
        root = dir.path().toStdString() + "/nová pokladňa ô";
        fs::create_directories(root);
        fs::rename(base, root + "/Lumo");
        base = root + "/Lumo/";
    } else {
        place = dir.path().toStdString() + "/zdieľané pokladne ž/";
        ini = "; Pokladn\xF2" "a \xE8. 1\r\n[Lumo]\r\nCfgFileName=" + place + "lumo.cfg\r\nACE=1\r\n";
        testfiles::WriteFile(base + "lumo.ini", ini);
    }
    if (c.dirInThere) {
        const std::string earlier = c.moved ? place : base;  // where the earlier Lumo named them
        const std::pair<std::string, std::string> folders[] = {
            {"dirIn", "Data/In/"}, {"dirOut", "Data/Out/"}, {"dirTmp", "Tmp/"}, {"dirArchive", "Data/Archive/"}};
        for (const auto& folder : folders) {
            const std::string& element = folder.first;
            const std::string& relative = folder.second;
            const auto named = [&](const std::string& text) {
                return platform::Utf8ToCp1250("<" + element + ">" + text + "</" + element + ">");
            };
            const std::size_t at = cfg.find(named(earlier + relative));
            ASSERT_NE(at, std::string::npos) << element;
            cfg.replace(at, named(earlier + relative).size(),
                        named(element == "dirIn" ? place + c.dirInThere : relative));
        }
        testfiles::WriteFile(base + "lumo.cfg", cfg);
    }
    fs::create_directories(place);
    if (c.lumosFolders) {
        for (const char* folder : {"Data/In", "Data/Out", "Data/Archive", "Tmp"})
            fs::create_directories(place + folder);
    }
    const auto entries = [&] {
        std::set<std::string> found;
        for (const auto& entry : fs::recursive_directory_iterator(place))
            found.insert(entry.path().string());
        return found;
    };
    const std::set<std::string> held = entries();
    const std::string missing = "Soubor konfigurace " + place + "lumo.cfg (CfgFileName v " + base + "lumo.ini) neexistuje; ";

    const std::string elsewhere = dir.path().toStdString() + "/pracovná ľ";
    fs::create_directories(elsewhere);
    std::string errors;
    programtest::TRunOptions options;
    options.errorOutput = &errors;
    options.workingFolder = elsewhere;
    options.environment = {{"PROGRAMDATA", QString::fromStdString(root)}};
    const std::size_t words = device.Words().size();
    const std::string answer = OneShotSale("predaj č.arq", '2', "druhá.ars", options);

    const bool takenAsMoved = c.moved && !c.dirInThere;
    if (takenAsMoved) {
        EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << errors;
        EXPECT_NE(errors.find(missing + "složka Lumo byla zřejmě přesunuta nebo zkopírována. Lumo použije "
                                        "konfiguraci " + base + "lumo.cfg. Zapište v ní nejprve složky relativně "
                                        "(dirIn Data/In/, dirOut Data/Out/, dirTmp Tmp/, dirArchive Data/Archive/) a "
                                        "potom v CfgFileName uveďte lumo.cfg, nebo řádek smažte.\n"),
                  std::string::npos)
            << errors;
        EXPECT_NE(errors.find("Lumo používá na stejném místě v základní složce " + Folder(base) + ": dirIn " + base +
                              "Data/In/, dirOut " + base + "Data/Out/, dirTmp " + base + "Tmp/, dirArchive " + base +
                              "Data/Archive/;"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(Archived("predaj"), 2) << "sale 1's copy came along, sale 2's joined it";
    } else {
        EXPECT_NE(answer.find("code=\"-1003\""), std::string::npos) << answer << errors;
        EXPECT_EQ(answer.find("code=\"2001\""), std::string::npos) << answer;
        // An empty share is one not connected. Relative first, then CfgFileName.
        const bool emptyShare = !c.moved && !c.lumosFolders;
        const std::string steps =
            emptyShare ? NotConnected(place, c.dirInThere ? "dirIn Data/In/" : "", base)
            : c.dirInThere
                ? "Konfigurace " + base + "lumo.cfg v základní složce uvádí složky ve složce " + Folder(place) +
                      ": chcete-li ji používat, zapište v ní nejprve složky relativně (dirIn " + c.dirInThere +
                      ") a potom v CfgFileName uveďte lumo.cfg, nebo řádek smažte; jinak soubor vraťte na místo. "
                      "Lumo spusťte znovu."
                : "Opravte CfgFileName, nebo soubor vraťte na místo, a Lumo spusťte znovu.";
        EXPECT_NE(errors.find(missing + "Lumo pracuje s prázdnou konfigurací bez volajících a bez zařízení a nic "
                                        "nevytiskne. " + steps + "\n"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(errors.find("přesunuta"), std::string::npos) << errors;
        EXPECT_EQ(device.Words().size(), words) << "the sale reaches no device: " << Trace();
    }
    EXPECT_EQ(Sent("BEGINRECEIPT"), takenAsMoved ? 2 : 1) << Trace();
    EXPECT_EQ(entries(), held) << "nothing is made where the ini points";
    EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"), ini);
    EXPECT_EQ(programtest::ReadFile(base + "lumo.cfg"), cfg);
}

INSTANTIATE_TEST_SUITE_P(EuroEk, MissingCfgOfAnIni, testing::ValuesIn(MissingCfgs),
                         [](const testing::TestParamInfo<MissingCfgCase>& info) { return info.param.name; });

// The shop's share, mounted on the till's folder for it (a tmpfs standing
// for the shop's server), holds the lumo.cfg the tills share: connected,
// its register prints. Unmounted, the folder stays behind, empty: the next
// sale gets the empty configuration, and the notice says first that the
// share is not connected. Only where the base folder's own lumo.cfg names a
// folder whole on the share (in the share's layout) does it go on to using
// that lumo.cfg instead, with the till's own folder for it. Nothing is made
// in the empty folder; lumo.ini and both lumo.cfg stay as written.
class UnmountedShare : public EarlierLumosBaseFolder, public testing::WithParamInterface<bool> {
protected:
    ~UnmountedShare() override
    {
        for (auto point = mounts.rbegin(); point != mounts.rend(); ++point)
            ::umount2(point->c_str(), MNT_DETACH);
    }
    std::vector<std::string> mounts;
};

TEST_P(UnmountedShare, IsSaidNotConnectedBeforeTheOwnCfgIsOffered)
{
    const bool ownNamesTheShare = GetParam();
    const std::string server = dir.path().toStdString() + "/server obchodu ô";
    const std::string share = dir.path().toStdString() + "/zdieľané pokladne ž/";
    fs::create_directories(server);
    fs::create_directories(share);
    if (::geteuid() != 0 || ::mount("tmpfs", server.c_str(), "tmpfs", 0, "size=512k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    mounts.push_back(server);
    ASSERT_EQ(::mount(server.c_str(), share.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    mounts.push_back(share);
    const std::string shared = cfg;  // the till's, working
    testfiles::WriteFile(share + "lumo.cfg", shared);
    ini = "; Pokladn\xF2" "a \xE8. 1\r\n[Lumo]\r\nCfgFileName=" + share + "lumo.cfg\r\nACE=1\r\n";
    testfiles::WriteFile(base + "lumo.ini", ini);
    if (ownNamesTheShare) {
        const std::string dirIn = platform::Utf8ToCp1250("<dirIn>" + base + "Data/In/</dirIn>");
        const std::size_t at = cfg.find(dirIn);
        ASSERT_NE(at, std::string::npos);
        cfg.replace(at, dirIn.size(), platform::Utf8ToCp1250("<dirIn>" + share + "pokladňa č. 2/Vstup/</dirIn>"));
        testfiles::WriteFile(base + "lumo.cfg", cfg);
    }
    std::string errors;
    programtest::TRunOptions options;
    options.errorOutput = &errors;
    options.environment = {{"PROGRAMDATA", QString::fromStdString(fs::path(Folder(base)).parent_path().string())}};

    const std::string second = OneShotSale("predaj č.arq", '2', "druhá.ars", options);
    EXPECT_NE(second.find("code=\"2001\""), std::string::npos) << second << errors;
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2) << Trace();

    ASSERT_EQ(::umount2(share.c_str(), 0), 0) << std::strerror(errno);
    mounts.pop_back();
    ASSERT_TRUE(fs::is_empty(share));
    errors.clear();
    const std::size_t words = device.Words().size();
    const std::string third = OneShotSale("predaj ô.arq", '3', "tretia.ars", options);
    EXPECT_NE(third.find("code=\"-1003\""), std::string::npos) << third << errors;
    EXPECT_NE(errors.find("Soubor konfigurace " + share + "lumo.cfg (CfgFileName v " + base +
                          "lumo.ini) neexistuje; Lumo pracuje s prázdnou konfigurací bez volajících a bez zařízení a "
                          "nic nevytiskne. " + NotConnected(share, ownNamesTheShare ? "dirIn Data/In/" : "", base) +
                          "\n"),
              std::string::npos)
        << errors;
    EXPECT_EQ(device.Words().size(), words) << "the sale reaches no device: " << Trace();
    EXPECT_TRUE(fs::is_empty(share)) << "nothing is made in the empty folder";
    EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"), ini);
    EXPECT_EQ(programtest::ReadFile(base + "lumo.cfg"), cfg);
    EXPECT_EQ(programtest::ReadFile(server + "/lumo.cfg"), shared);
}

INSTANTIATE_TEST_SUITE_P(EuroEk, UnmountedShare, testing::Bool(), [](const testing::TestParamInfo<bool>& info) {
    return info.param ? std::string("OwnCfgNamesAFolderThere") : std::string("OwnCfgNamesNoneThere");
});

// Moved, and a fresh Lumo made its own lumo.cfg at the old place since: the
// ini names that one, without callers and devices, so every request is
// answered -1003 and nothing prints. Every start says, on the error output
// and in the window's notice, that the base folder's own lumo.cfg, with its
// devices, is not used, and how to use it again.
TEST_F(EarlierLumosBaseFolder, MovedWithAFreshConfigurationAtTheOldPlaceSaysItsOwnIsUnused)
{
    const std::string old = base;
    const std::string oldRoot = fs::path(Folder(old)).parent_path().string();
    const std::string root = dir.path().toStdString() + "/nová pokladňa ô";
    fs::create_directories(root);
    fs::rename(old, root + "/Lumo");
    base = root + "/Lumo/";
    testfiles::WriteFile(dir.path().toStdString() + "/čerstvá.arq", Sale(Id('2'), "čerstvá.ars"));
    programtest::TRunOptions fresh;
    fresh.environment = {{"PROGRAMDATA", QString::fromStdString(oldRoot)}};
    const std::string freshAnswer = programtest::RunOnRequestFile(
        LUMO_PROGRAM, dir.path().toStdString(), dir.path().toStdString() + "/čerstvá.arq",
        old + "Data/Out/čerstvá.ars", fresh);
    ASSERT_NE(freshAnswer.find("code=\"-1003\""), std::string::npos) << freshAnswer;
    ASSERT_TRUE(fs::is_regular_file(old + "lumo.cfg"));

    const std::string unused = "Konfigurace " + base + "lumo.cfg v základní složce se svými volajícími a zařízeními "
                               "se nepoužívá. Chcete-li ji používat, zapište v ní nejprve složky relativně (dirIn "
                               "Data/In/, dirOut Data/Out/, dirTmp Tmp/, dirArchive Data/Archive/) a potom v "
                               "CfgFileName uveďte lumo.cfg, nebo řádek smažte.";
    std::string errors;
    programtest::TRunOptions options;
    options.errorOutput = &errors;
    options.environment = {{"PROGRAMDATA", QString::fromStdString(root)}};
    const std::string answer = OneShotSale("predaj č.arq", '2', "druhá.ars", options);
    EXPECT_NE(answer.find("code=\"-1003\""), std::string::npos) << answer << errors;
    EXPECT_NE(errors.find("Lumo používá soubor konfigurace " + old + "lumo.cfg (CfgFileName v " + base +
                          "lumo.ini), který leží mimo základní složku " + Folder(base) +
                          "; změny v Konfiguraci se zapíšou do něj. " + unused),
              std::string::npos)
        << errors;

    std::string notice;
    {
        const TEnvironment env(QString::fromStdString(root));
        TMainForm form(dir.path().toStdString() + "/bin/lumo");
        ASSERT_TRUE(form.Machine());
        notice = form.CfgNotice();
    }
    EXPECT_NE(notice.find(unused), std::string::npos) << notice;
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1) << Trace();
    EXPECT_EQ(programtest::ReadFile(base + "lumo.ini"), ini);
    EXPECT_EQ(programtest::ReadFile(base + "lumo.cfg"), cfg);
}

// lumo.ini and lumo.cfg made links by the shop, to the files its tills share
// in a folder of their own (absolute, or relative as a dotfile tool makes
// them). A desktop Lumo that keeps its window's place and its configuration
// dialog's, and saves the configuration from that dialog, writes the files
// the links lead to: each keeps every other line and byte, and the links
// stay, so the shop's later edit of the shared configuration reaches this
// till. Each sale prints once, on the register the shared configuration names.
struct LinkCase {
    const char* name;
    bool relative;
};

class UsersLinks : public ResendFixture, public testing::WithParamInterface<LinkCase> {
protected:
    TEkETRegisterSim other;  // prints what the shared configuration names after the shop's edit
};

TEST_P(UsersLinks, StayLinksAndTheFilesTheyLeadToTakeEveryChange)
{
    other.LinkAsPort(base + "ports", OtherPort);
    const std::string shared = dir.path().toStdString() + "/zdieľané pokladne/";
    fs::create_directories(shared);
    Configure(false, {}, OtherPort);
    fs::rename(base + "lumo.cfg", shared + "druhá pokladňa.cfg");
    Configure(false);
    fs::rename(base + "lumo.cfg", shared + "lumo.cfg");
    const std::string ini = "; Pokladne \xE8. 1 a 2 \x96 spolo\xE8n\xE9 nastavenie\r\n[Lumo]\r\nACE=1\r\nCfgFileName=lumo.cfg"
                            "\r\n\r\n[FormMain]\r\ntop=200\r\nleft=300\r\n";
    testfiles::WriteFile(shared + "lumo.ini", ini);
    std::map<std::string, fs::path> links;
    for (const char* file : {"lumo.cfg", "lumo.ini"}) {
        links[file] = GetParam().relative ? fs::relative(shared + file, base) : fs::path(shared + file);
        fs::create_symlink(links[file], base + file);
    }

    // On a desktop: the main window and the configuration dialog, moved,
    // the dialog's switch flipped; then a sale.
    std::string answer;
    QRect dialogPlace;
    {
        const TEnvironment env(dir.path());
        TMainForm form(dir.path().toStdString() + "/bin/lumo");
        ASSERT_TRUE(form.Machine());
        // The shop's link lies in the base folder: no configuration outside it is said.
        EXPECT_EQ(form.CfgNotice(), "");
        form.TrayHostChanged(false);
        ASSERT_TRUE(form.isVisible());
        form.move(120, 140);
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<TCfgForm*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            dialog->move(dialog->x() + 37, dialog->y() + 23);
            dialogPlace = dialog->geometry();
            dialog->chbLaunchOnStartUp()->click();
            dialog->close();
        });
        form.MenuItemCfg()->trigger();
        ASSERT_TRUE(dialogPlace.isValid()) << "the dialog came up";
        answer = SellOnDesktop(form, "predaj č. 1.arq", '1', "prvá.ars");
    }
    EXPECT_NE(answer.find("code=\"2001\""), std::string::npos) << answer << Trace();
    for (const auto& [file, leadsTo] : links) {
        EXPECT_TRUE(fs::is_symlink(base + file)) << file;
        EXPECT_EQ(fs::read_symlink(base + file), leadsTo) << file;
    }
    // lumo.ini: the window's place in place, the dialog's added, every other byte as it was.
    const platform::TIniFile kept(shared + "lumo.ini", LumoIniMaxBytes);
    const auto value = [&](const char* section, const char* key) {
        return std::to_string(kept.ReadInteger(section, key, -1));
    };
    EXPECT_EQ(programtest::ReadFile(shared + "lumo.ini"),
              ini.substr(0, ini.find("top=200")) + "top=" + value("FormMain", "top") + "\r\nleft=" +
                  value("FormMain", "left") + "\r\n[CfgForm]\r\nleft=" + std::to_string(dialogPlace.x()) +
                  "\r\ntop=" + std::to_string(dialogPlace.y()) + "\r\nwidth=" + std::to_string(dialogPlace.width()) +
                  "\r\nheight=" + std::to_string(dialogPlace.height()) + "\r\n");
    EXPECT_NE(value("FormMain", "left"), "300");
    // lumo.cfg: the dialog's change in the shared file; nothing else was made beside it.
    EXPECT_NE(programtest::ReadFile(shared + "lumo.cfg").find("<launchOnStartUp>1</launchOnStartUp>"),
              std::string::npos);
    std::set<std::string> sharedFiles;
    for (const auto& entry : fs::directory_iterator(shared))
        sharedFiles.insert(entry.path().filename().string());
    EXPECT_EQ(sharedFiles, (std::set<std::string>{"druhá pokladňa.cfg", "lumo.cfg", "lumo.ini"}));
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1) << Trace();

    // The shop edits the shared configuration: the till follows it.
    fs::copy_file(shared + "druhá pokladňa.cfg", shared + "lumo.cfg", fs::copy_options::overwrite_existing);
    const std::string sharedIni = programtest::ReadFile(shared + "lumo.ini");
    const std::string second = OneShotSale("predaj č. 2.arq", '2', "druhá.ars");
    EXPECT_NE(second.find("code=\"2001\""), std::string::npos) << second;
    const auto words = other.Words();
    EXPECT_EQ(std::count(words.begin(), words.end(), std::string("BEGINRECEIPT")), 1);
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1);
    EXPECT_EQ(programtest::ReadFile(shared + "lumo.ini"), sharedIni);
    EXPECT_TRUE(fs::is_symlink(base + "lumo.ini"));
    EXPECT_TRUE(fs::is_symlink(base + "lumo.cfg"));
}

INSTANTIATE_TEST_SUITE_P(EuroEk, UsersLinks, testing::Values(LinkCase{"Absolute", false}, LinkCase{"Relative", true}),
                         [](const testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// Two tills, each with its own base folder and its own register behind its
// ports/COM12, whose lumo.ini and lumo.cfg are the shop's links to the files
// its tills share: a lumo.ini that names no configuration, and a lumo.cfg
// written by hand without the machine's version or folders. Every run of
// either till (a one-shot, in the background, on a desktop with a look into
// Konfigurace after the shop's edit) works in its own folders and prints on
// its own register, and nothing of either base folder's whole name goes
// into the shared files. The desktop till runs since before the edit; its
// Konfigurace shows the edit and, closed untouched, leaves it as it is.
TEST_F(ResendFixture, TillsSharingTheirFilesKeepTheirOwnFoldersAndEachOthersChanges)
{
    const std::string rootB = dir.path().toStdString() + "/druhá pokladňa";
    const std::string baseB = programtest::MakeProgramFolders(rootB, {"ports"});
    TEkETRegisterSim registerB;
    registerB.LinkAsPort(baseB + "ports", Port);
    registerB.SetFiscalInfo({"R", "31", "O-7F3A-0032"});
    const std::string shared = dir.path().toStdString() + "/zdieľané nastavenie/";
    fs::create_directories(shared);
    Configure(false);
    std::string cfg = programtest::ReadFile(base + "lumo.cfg");
    fs::remove(base + "lumo.cfg");
    cfg = std::regex_replace(cfg, std::regex("<version static=\"1\">.*?</version>|<dir[A-Za-z]+>[^<]*</dir[A-Za-z]+>"),
                             "");
    ASSERT_EQ(cfg.find(base), std::string::npos) << cfg;
    testfiles::WriteFile(shared + "lumo.cfg", cfg);
    const std::string ini = "; Pokladne \xE8. 1 a 2 \x96 spolo\xE8n\xE9 nastavenie\r\n[Lumo]\r\nACE=1\r\n";
    testfiles::WriteFile(shared + "lumo.ini", ini);
    for (const std::string& till : {base, baseB})
        for (const char* file : {"lumo.cfg", "lumo.ini"})
            fs::create_symlink(shared + file, till + file);
    const auto sharedNamesNoTill = [&] {
        for (const char* file : {"lumo.cfg", "lumo.ini"}) {
            const std::string text = programtest::ReadFile(shared + file);
            EXPECT_EQ(text.find(dir.path().toStdString()), std::string::npos) << file << ": " << text;
        }
    };

    // Till A, a one-shot.
    const std::string first = OneShotSale("predaj č. 1.arq", '1', "prvá.ars");
    EXPECT_NE(first.find("code=\"2001\""), std::string::npos) << first << Trace();
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1);
    EXPECT_EQ(programtest::ReadFile(shared + "lumo.ini"), ini);
    EXPECT_NE(programtest::ReadFile(shared + "lumo.cfg").find("<dirIn>Data/In/</dirIn>"), std::string::npos);
    sharedNamesNoTill();

    // Till B, in the background.
    QProcess lumoB;
    lumoB.setProcessEnvironment(programtest::ProgramEnvironment(QString::fromStdString(rootB)));
    lumoB.setProgram(LUMO_PROGRAM);
    lumoB.start();
    ASSERT_TRUE(lumoB.waitForStarted(10000));
    {
        const std::string in = baseB + "Data/In/";
        testfiles::WriteFile(in + "predaj ž.part", Sale(Id('2'), "druhá.ars"));
        fs::rename(in + "predaj ž.part", in + "predaj ž.arq");
    }
    const std::string second = AwaitFile(baseB + "Data/Out/druhá.ars");
    ::kill(static_cast<pid_t>(lumoB.processId()), SIGTERM);
    ASSERT_TRUE(lumoB.waitForFinished(30000));
    const std::string logB = lumoB.readAllStandardError().toStdString();
    EXPECT_NE(second.find("code=\"2001\""), std::string::npos) << second << logB;
    const auto wordsB = registerB.Words();
    EXPECT_EQ(std::count(wordsB.begin(), wordsB.end(), std::string("BEGINRECEIPT")), 1) << logB;
    EXPECT_EQ(Sent("BEGINRECEIPT"), 1);
    EXPECT_EQ(logB.find("mimo základní složku"), std::string::npos) << logB;
    EXPECT_EQ(programtest::ReadFile(shared + "lumo.ini"), ini);
    sharedNamesNoTill();

    // Till A on a desktop, running since before the shop's edit.
    std::string third;
    std::string edited;
    {
        const TEnvironment env(dir.path());
        TMainForm form(dir.path().toStdString() + "/bin/lumo");
        ASSERT_TRUE(form.Machine());
        EXPECT_EQ(form.CfgNotice(), "");
        edited = std::regex_replace(programtest::ReadFile(shared + "lumo.cfg"),
                                    std::regex("<POSAReadInterval>[0-9]+</POSAReadInterval>"),
                                    "<POSAReadInterval>250</POSAReadInterval>");
        testfiles::WriteFile(shared + "lumo.cfg", edited);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            if (QWidget* dialog = QApplication::activeModalWidget()) {
                seen = true;
                dialog->close();
            }
        });
        form.MenuItemCfg()->trigger();
        EXPECT_TRUE(seen);
        EXPECT_EQ(form.Machine()->cfg().machine().POSAReadInterval(), 250);
        third = SellOnDesktop(form, "predaj ô.arq", '3', "tretia.ars");
    }
    EXPECT_NE(third.find("code=\"2001\""), std::string::npos) << third << Trace();
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2);
    EXPECT_EQ(programtest::ReadFile(shared + "lumo.cfg"), edited) << "closed untouched, the edit stays";
    EXPECT_EQ(programtest::ReadFile(shared + "lumo.ini"), ini);
    std::set<std::string> sharedFiles;
    for (const auto& entry : fs::directory_iterator(shared))
        sharedFiles.insert(entry.path().filename().string());
    EXPECT_EQ(sharedFiles, (std::set<std::string>{"lumo.cfg", "lumo.ini"}));
    for (const std::string& till : {base, baseB})
        for (const char* file : {"lumo.cfg", "lumo.ini"})
            EXPECT_TRUE(fs::is_symlink(till + file)) << till << file;
    sharedNamesNoTill();
}

// A link of the shop's that leads nowhere (the shared folder's disk is not
// there) is neither followed nor replaced, and Lumo names it: lumo.ini's
// gives the defaults, and the sale prints once on the base folder's
// configuration; lumo.cfg's gives the empty configuration, and nothing
// prints, also with the configuration's backup beside the link, which is
// not taken. lumo.ini's is said once a run, at the start. So does a lumo.cfg link to a folder or to a FIFO nobody
// writes: it is never waited on, and the sale is answered. Nothing is made
// where a link leads, and each link stays as it was.
struct NoFileCase {
    const char* name;
    const char* file;  // the link
    enum Target { Gone, Folder, Fifo } target;
    bool backup;  // the configuration's backup beside the link
    bool printed;
    bool startLine;  // said once, at the start, as a file that is not read
};

class LinkToNoFile : public ResendFixture, public testing::WithParamInterface<NoFileCase> {};

TEST_P(LinkToNoFile, IsNeitherFollowedNorReplacedAndIsNamed)
{
    const NoFileCase& c = GetParam();
    Configure(false);
    const std::string root = dir.path().toStdString();
    std::string target = root + "/odpojený disk/" + c.file;
    std::string said = base + c.file + ": symbolický odkaz na " + target + " nevede k žádnému souboru";
    if (c.target == NoFileCase::Folder) {
        target = root + "/zdieľaný priečinok č. 1";
        fs::create_directory(target);
        said = "Soubor konfigurace " + base + c.file + " (symbolický odkaz na " + target +
               ") není obyčejný soubor (složka); Lumo pracuje s prázdnou konfigurací";
    } else if (c.target == NoFileCase::Fifo) {
        target = root + "/rúra ž";
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
        said = "Soubor konfigurace " + base + c.file + " (symbolický odkaz na " + target +
               ") není obyčejný soubor (pojmenovaná roura); Lumo pracuje s prázdnou konfigurací";
    }
    const std::string backup = base + c.file + ".bak";
    if (c.backup)
        fs::copy_file(base + c.file, backup);
    const std::string backupBytes = c.backup ? programtest::ReadFile(backup) : std::string();
    fs::remove(base + c.file);
    fs::create_symlink(target, base + c.file);
    std::string errors;
    programtest::TRunOptions options;
    options.errorOutput = &errors;
    const std::string answer = OneShotSale("predaj ř.arq", '4', "štvrtá.ars", options);
    EXPECT_NE(answer.find("<response "), std::string::npos) << answer << errors;
    EXPECT_EQ(answer.find("code=\"2001\"") != std::string::npos, c.printed) << answer;
    EXPECT_EQ(Sent("BEGINRECEIPT"), c.printed ? 1 : 0);
    const std::size_t at = errors.find(said);
    EXPECT_NE(at, std::string::npos) << errors;
    if (c.startLine) {
        // Said at the start as an ini that is not read, once a run: no
        // write of it is tried at the end.
        EXPECT_NE(errors.find("lumo: " + said + " (" + std::strerror(ENOENT) + "); Lumo použije výchozí nastavení.\n"),
                  std::string::npos)
            << errors;
        EXPECT_EQ(errors.find(said, at + 1), std::string::npos) << "once a run: " << errors;
        EXPECT_EQ(errors.find("nelze zapsat"), std::string::npos) << errors;
    }
    EXPECT_EQ(fs::read_symlink(base + c.file), target);
    EXPECT_FALSE(fs::exists(root + "/odpojený disk"));
    if (c.target == NoFileCase::Folder) {
        EXPECT_TRUE(fs::is_empty(target));
    }
    if (c.target == NoFileCase::Fifo) {
        EXPECT_TRUE(fs::is_fifo(target));
    }
    if (c.backup) {
        EXPECT_EQ(programtest::ReadFile(backup), backupBytes);
    }
}

INSTANTIATE_TEST_SUITE_P(
    EuroEk, LinkToNoFile,
    testing::Values(NoFileCase{"LumoIniLeadingNowhere", "lumo.ini", NoFileCase::Gone, false, true, true},
                    NoFileCase{"LumoCfgLeadingNowhere", "lumo.cfg", NoFileCase::Gone, false, false, false},
                    NoFileCase{"LumoCfgLeadingNowhereBesideItsBackup", "lumo.cfg", NoFileCase::Gone, true, false, false},
                    NoFileCase{"LumoCfgToAFolder", "lumo.cfg", NoFileCase::Folder, false, false, false},
                    NoFileCase{"LumoCfgToAFifo", "lumo.cfg", NoFileCase::Fifo, false, false, false}),
    [](const testing::TestParamInfo<NoFileCase>& info) { return std::string(info.param.name); });

// A lumo.ini of several GiB (a sparse file beginning "[Lumo]") is no ini:
// it is not read, so a one-shot sale is answered with the program's data
// held to 256 MiB, and a background run answers too. Each start names the
// file and its size and goes on with the defaults (the base folder's
// lumo.cfg, not the configuration the file names), and the file stays as
// it was.
class LumoIniTooBig : public ResendFixture {};

TEST_F(LumoIniTooBig, IsNotReadAndEverySaleIsAnsweredWithTheDefaults)
{
    Configure(false);
    const std::string path = base + "lumo.ini";
    testfiles::WriteFile(path, "[Lumo]\r\nACE=0\r\nCfgFileName=conf/chýba.cfg\r\n");
    const off_t size = off_t(3) << 30;
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
    struct stat before {};
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    const std::string said = "lumo: " + path + ": soubor je delší než jakýkoli soubor ini (3221225472 bajtů, nejvýš "
                             "1048576); nečte se; Lumo použije výchozí nastavení.\n";

    std::string errors;
    programtest::TRunOptions options;
    options.errorOutput = &errors;
    options.dataLimitBytes = std::uint64_t(256) << 20;
    const std::string first = OneShotSale("predaj ľ.arq", '5', "piata.ars", options);
    EXPECT_NE(first.find("code=\"2001\""), std::string::npos) << first << errors;
    EXPECT_NE(errors.find(said), std::string::npos) << errors;
    EXPECT_EQ(errors.find("nelze zapsat"), std::string::npos) << "no line of it is written: " << errors;

    Start();
    Drop("predaj ô.arq", Sale(Id('6'), "šiesta.ars"));
    const std::string second = AwaitFile(base + "Data/Out/šiesta.ars");
    End(SIGTERM);
    EXPECT_NE(second.find("code=\"2001\""), std::string::npos) << second << Log();
    EXPECT_NE(Log().find(said), std::string::npos) << Log();
    EXPECT_EQ(Sent("BEGINRECEIPT"), 2) << Trace();

    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_size, size);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    EXPECT_FALSE(fs::exists(base + "conf"));
}

}  // namespace

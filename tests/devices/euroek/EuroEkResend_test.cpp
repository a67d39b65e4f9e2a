// Kills, stops and resends through the built program and the simulated
// EuroEk register: a sale reaches the register at most once, whatever Lumo
// went through, and Ledra's resend (the same request id) is answered once.
// The register holds a command unanswered until the test lets it go, so no
// step races against the clock.
#include "devices/euroek/LumoEuroEkFamily.h"
#include "devices/euroek/LumoEuroEkHwInstance.h"
#include "sim/EkETRegisterSim.h"
#include "common/LumoProgramCfg.h"
#include "common/LumoProgramRun.h"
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

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>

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

    void Configure(bool tcp)
    {
        auto cfg = programtest::NewProgramCfg(base);
        if (tcp) {
            QTcpServer free;
            ASSERT_TRUE(free.listen(QHostAddress::LocalHost, 0));
            port = free.serverPort();
            cfg->machine().SetCommunicationMode(LumoCommMode::TCPIP);
            cfg->machine().SetPort(port);
        }
        programtest::AddCaller(*cfg, "LEDRA", "EK");
        auto& instance = programtest::AddInstance<TLumoEuroEkHwInstance>(*cfg, "EK");
        instance.comPort = "COM" + std::to_string(Port);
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
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(200);
            },
            30000))
            << Log();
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

    int Records() const { return static_cast<int>(QDir(QString::fromStdString(base + "Tmp")).entryList({"*.taken"}, QDir::Files).size()); }

    std::unique_ptr<QTcpSocket> Send(const std::string& bytes)
    {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(client->waitForConnected(10000));
        client->write(bytes.data(), static_cast<qint64>(bytes.size()));
        client->flush();
        return client;
    }

    // The answer on a connection, or what came until it was closed.
    static std::string Answer(QTcpSocket& client)
    {
        std::string answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += client.readAll().toStdString();
                return answer.find("</lumo>") != std::string::npos ||
                       client.state() == QAbstractSocket::UnconnectedState;
            },
            30000);
        return answer + client.readAll().toStdString();
    }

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
    ASSERT_TRUE(lumo.waitForFinished(30000)) << Log();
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

}  // namespace

// The engine's intake end to end inside one process: requests dropped into
// the input folder or sent over TCP/IP are answered by the real engine.
// No caller is configured, so every answer carries the "unknown caller"
// messages; what matters here is which requests are answered, in what
// order, in what version, and where.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include "IntakeTestSupport.h"
#include "common/FullDisk.h"
#include "engine/LumoIntake.h"
#include "engine/LumoKeptAnswers.h"
#include "engine/LumoLockFile.h"
#include "engine/LumoMachine.h"
#include "platform/XmlDom.h"
#include "posa/POSARequest.h"
#include "posa/POSAResponse.h"

using namespace intake_test;

namespace {

struct MachineFixture : ::testing::Test {
    QTemporaryDir dir;
    std::string base, in, out, tmp, archive;
    std::unique_ptr<TLumoMachine> machine;
    std::unique_ptr<TLumoIntake> intake;  // freed before the machine it feeds
    std::vector<std::string> processed;  // request ids in the order answered

    void SetUp() override
    {
        base = dir.path().toStdString() + "/";
        in = base + "Data/In/";
        out = base + "Data/Out/";
        archive = base + "Data/Archive/";
        tmp = base + "Tmp/";
        for (const auto& f : {in, out, archive, tmp})
            QDir().mkpath(Q(f));
        std::string error;
        machine = TLumoMachine::Create(base + "lumo.cfg", in, out, tmp, archive, error);
        ASSERT_TRUE(machine) << error;
        intake = std::make_unique<TLumoIntake>(*machine);
        intake->SetRetryWait([](int) {});
        machine->SetOnProcessed([this](TLumoMachine&, const TPOSARequest& r) { processed.push_back(r.Id); });
    }

    static QString Q(const std::string& s) { return QString::fromStdString(s); }

    void Drop(const std::string& name, const RequestText& r) { WriteFile(in + name, MakeRequest(r)); }

    QStringList ArchivedFiles() const
    {
        QStringList files;
        QDirIterator it(Q(archive), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << QFileInfo(it.next()).fileName();
        files.sort();
        return files;
    }

    void UseTcp()
    {
        machine->cfg().machine().SetCommunicationMode(LumoCommMode::TCPIP);
        machine->cfg().machine().SetPort(0);
        std::string error;
        ASSERT_TRUE(intake->StartServer(error)) << error;
    }

    std::unique_ptr<QTcpSocket> Connect()
    {
        auto client = std::make_unique<QTcpSocket>();
        client->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(intake->server().ServerPort()));
        EXPECT_TRUE(client->waitForConnected(5000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return intake->server().Sockets().Count() > 0; }, 5000));
        return client;
    }

    // Runs ticks until the TCP queue had something or the time is up.
    int TickUntilQueued()
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return intake->tcpQueue().Count() > 0; }, 5000));
        return intake->ReadTick();
    }

    // The answer that arrives on a connection: everything up to the end of its document.
    static std::string ReadAnswer(QTcpSocket& client)
    {
        std::string answer;
        (void)QTest::qWaitFor(
            [&] {
                answer += client.readAll().toStdString();
                return answer.find("</lumo>") != std::string::npos;
            },
            5000);
        return answer;
    }
};

std::string Id(int n)
{
    return "{00000000-0000-0000-0000-" + std::string(11, '0') + std::to_string(n) + "}";
}

TEST_F(MachineFixture, FilesAreAnsweredInTheDocumentedOrder)
{
    // Same caller and stamp: the order the files were created in decides.
    for (int n : {1, 2, 3}) {
        RequestText r;
        r.id = Id(n);
        r.responseFileName = std::to_string(n) + ".ars";
        Drop("same-" + std::to_string(4 - n) + ".arq", r);
        QThread::msleep(20);  // distinct creation stamps on coarse file system clocks
    }
    RequestText other;
    other.id = Id(0);
    other.authorId = "A10";  // byte order: "A10" < "A9" < "LEDRA"
    Drop("z.arq", other);
    other.id = Id(9);
    other.authorId = "A9";
    Drop("y.arq", other);
    RequestText earlier;
    earlier.id = Id(8);
    earlier.time = "2026-12-13T23:59:59.000";  // an earlier day of the same caller comes first
    Drop("x.arq", earlier);

    EXPECT_EQ(intake->ReadTick(), 6);
    EXPECT_EQ(processed, (std::vector<std::string>{Id(0), Id(9), Id(8), Id(1), Id(2), Id(3)}));
    EXPECT_EQ(CountFiles(in), 0);
    EXPECT_EQ(CountFiles(tmp), 1) << "only the lock file stays";
    EXPECT_NE(ReadFile(out + "1.ars").find("<response "), std::string::npos);
}

// A batch takes its files first and removes them together: a file that may
// not leave the input folder is given up (answering it would print it again
// on every tick), and nothing of it stays in the temporary folder.
TEST_F(MachineFixture, BatchWhoseFilesCannotLeaveTheInputFolderTakesNone)
{
    for (int n : {1, 2}) {
        RequestText r;
        r.id = Id(n);
        r.authorName = "Pokladňa č. " + std::to_string(n);
        Drop("objednávka-" + std::to_string(n) + ".arq", r);
    }
    // Root may remove files from a read-only folder: the tick runs as an
    // unprivileged user in a child process.
    ASSERT_EQ(chmod(in.c_str(), 0555), 0);
    ASSERT_EQ(chmod(tmp.c_str(), 0777), 0);
    ASSERT_EQ(chmod(dir.path().toUtf8().constData(), 0755), 0);
    const int taken = RunUnprivileged([&] { return intake->ReadTick(); });
    chmod(in.c_str(), 0755);
    EXPECT_EQ(taken, 0);
    EXPECT_EQ(CountFiles(in), 2);
    EXPECT_TRUE(QDir(Q(tmp)).entryList({"*.taken", "*.tmp"}, QDir::Files | QDir::Hidden).isEmpty())
        << QDir(Q(tmp)).entryList(QDir::Files | QDir::Hidden).join(' ').toStdString();
    EXPECT_EQ(CountFiles(out), 0);
}

TEST_F(MachineFixture, RequestOfAnOlderVersionIsAnsweredInItsVersion)
{
    RequestText r;
    r.version = "1.5";
    Drop("old.arq", r);
    ASSERT_EQ(intake->ReadTick(), 1);
    EXPECT_NE(ReadFile(out + "answer.ars").find("version=\"1.5\""), std::string::npos);
    EXPECT_NE(ReadFile(out + "answer.ars").find("-1003"), std::string::npos) << "validated as 2.1";
}

TEST_F(MachineFixture, BadFileDoesNotBlockTheOthersAndIsTriedAgainLater)
{
    WriteFile(in + "a-bad.arq", MakeRequest({}).substr(0, 120));
    RequestText good;
    good.responseFileName = "good.ars";
    Drop("b-good.ARQ", good);  // the extension in any case
    WriteFile(in + "notes.txt", "not a request");

    EXPECT_EQ(intake->ReadTick(), 1);
    EXPECT_TRUE(QFileInfo::exists(Q(out + "good.ars")));
    EXPECT_TRUE(QFileInfo::exists(Q(in + "a-bad.arq")));
    EXPECT_TRUE(QFileInfo::exists(Q(in + "notes.txt")));
    EXPECT_FALSE(intake->busy());

    RequestText finished;
    finished.responseFileName = "late.ars";
    WriteFile(in + "a-bad.arq", MakeRequest(finished));  // its writer has finished
    EXPECT_EQ(intake->ReadTick(), 1);
    EXPECT_TRUE(QFileInfo::exists(Q(out + "late.ars")));
}

TEST_F(MachineFixture, LinksAndOtherNonFilesInTheInputFolderAreSkipped)
{
    const std::string outside = base + "shadow";
    WriteFile(outside, MakeRequest({}));
    QFile::link(Q(outside), Q(in + "x.arq"));
    ASSERT_EQ(mkfifo((in + "fifo.arq").c_str(), 0644), 0);
    QDir().mkpath(Q(in + "folder.arq"));
    for (int tick = 0; tick < 2; ++tick) {
        EXPECT_EQ(intake->ReadTick(), 0);
        EXPECT_TRUE(QFileInfo(Q(in + "x.arq")).isSymLink());
        EXPECT_EQ(ReadFile(outside), MakeRequest({}));
        EXPECT_EQ(CountFiles(tmp), 1);  // the lock file only: nothing was copied
        EXPECT_EQ(CountFiles(out), 0);
    }
    EXPECT_TRUE(processed.empty());
}

TEST_F(MachineFixture, UnreadableFilesMoveToRejectedOnceTheyStopChanging)
{
    intake->SetRejectRule(3, 0);
    int waits = 0;
    intake->SetRetryWait([&](int) { ++waits; });
    const std::string doctype = "<?xml version=\"1.0\" encoding=\"windows-1250\"?><!DOCTYPE lumo>" +
                                MakeRequest({}).substr(MakeRequest({}).find("<lumo>"));
    // Each with its reason, in Czech like every other.
    const struct {
        std::string name;
        std::string bytes;
        std::string reason;
    } bad[] = {
        {"garbage.arq", "\x01\x02 not a request at all", "není to dokument XML"},
        {"empty.arq", "", "soubor je prázdný"},
        {"doctype.arq", doctype, "dokument XML s deklarací typu dokumentu (<!DOCTYPE>) Lumo nepřijímá"},
        {"huge.arq", "<lumo>" + std::string(10 * 1024 * 1024, ' '), "je větší než"},
    };
    std::map<std::string, std::string> reasons;  // by file name
    intake->SetOnFileRejected([&](const std::string& path, const std::string& reason) {
        reasons[QFileInfo(Q(path)).fileName().toStdString()] = reason;
    });
    for (const auto& [name, bytes, reason] : bad)
        WriteFile(in + name, bytes);
    WriteFile(in + "growing.arq", "<lumo>");
    RequestText good;
    good.responseFileName = "good.ars";
    Drop("good.arq", good);

    for (int tick = 1; tick <= 3; ++tick) {
        EXPECT_EQ(intake->ReadTick(), tick == 1 ? 1 : 0);
        EXPECT_EQ(waits, tick) << "one retry wait per tick, not one per file";
        // Still being written: it changes every tick and is never rejected.
        WriteFile(in + "growing.arq", "<lumo>" + std::string(static_cast<std::size_t>(tick), ' '));
        if (tick < 3) {
            EXPECT_EQ(CountFiles(in), 5) << tick;
        }
    }
    EXPECT_TRUE(QFileInfo::exists(Q(out + "good.ars")));
    const std::string rejected = intake->DirRejected();
    EXPECT_EQ(rejected, base + "Data/Rejected/");
    for (const auto& [name, bytes, reason] : bad) {
        EXPECT_FALSE(QFileInfo::exists(Q(in + name))) << name;
        EXPECT_TRUE(ReadFile(rejected + name) == bytes) << name << ": kept as it was";
        EXPECT_EQ(reasons[name].find(reason), 0u) << name << ": " << reasons[name];
    }
    EXPECT_TRUE(QFileInfo::exists(Q(in + "growing.arq")));
    EXPECT_EQ(CountFiles(tmp), 1);  // no copies and no records left behind

    // Once its writer stopped, the unfinished file goes too; a second file
    // of a name already rejected does not replace the first.
    WriteFile(in + "empty.arq", "");
    for (int tick = 0; tick < 3; ++tick)
        intake->ReadTick();
    EXPECT_EQ(CountFiles(in), 0);
    EXPECT_EQ(CountFiles(rejected), 6);
    EXPECT_EQ(ReadFile(rejected + "growing.arq"), "<lumo>   ");
}

TEST_F(MachineFixture, LockHeldByAnotherInstanceBlocksTheBatchUntilReleased)
{
    LockHolderProcess other(intake->LockFileName());
    ASSERT_TRUE(other.Holding());
    Drop("a.arq", {});
    EXPECT_EQ(intake->ReadTick(), 0);
    EXPECT_EQ(CountFiles(in), 1);
    EXPECT_EQ(CountFiles(out), 0);

    other.Release();
    EXPECT_EQ(intake->ReadTick(), 1);
    EXPECT_EQ(CountFiles(out), 1);
}

TEST_F(MachineFixture, FailureAfterOneAnswerDoesNotLoseTheRestOfTheBatch)
{
    for (int n : {1, 2}) {
        RequestText r;
        r.id = Id(n);
        r.time = "2026-12-14T10:00:0" + std::to_string(n) + ".000";
        r.responseFileName = std::to_string(n) + ".ars";
        Drop(std::to_string(n) + ".arq", r);
    }
    machine->SetOnProcessed([this](TLumoMachine&, const TPOSARequest& r) {
        processed.push_back(r.Id);
        if (processed.size() == 1)
            throw std::runtime_error("window gone");
    });
    EXPECT_EQ(intake->ReadTick(), 2);
    EXPECT_EQ(processed, (std::vector<std::string>{Id(1), Id(2)}));
    EXPECT_TRUE(QFileInfo::exists(Q(out + "2.ars")));
    EXPECT_FALSE(intake->busy());
}

TEST_F(MachineFixture, RequestWithoutResponseFileNameIsProcessedButNotAnswered)
{
    RequestText r;
    r.responseFileName.clear();
    Drop("quiet.arq", r);
    EXPECT_EQ(intake->ReadTick(), 1);
    EXPECT_EQ(processed.size(), 1u);
    EXPECT_EQ(CountFiles(out), 0);
}

TEST_F(MachineFixture, OneShotFileIsAnsweredWithoutTheLock)
{
    const std::string file = base + "single.arq";
    WriteFile(file, MakeRequest({}));
    std::string error;
    ASSERT_TRUE(intake->AcquireLock(error));  // held, as by another instance
    ASSERT_EQ(intake->ProcessFile(file), 1);
    intake->ProcessAll();
    EXPECT_TRUE(QFileInfo::exists(Q(out + "answer.ars")));
    EXPECT_FALSE(QFileInfo::exists(Q(file)));
}

TEST_F(MachineFixture, TcpRequestIsAnsweredOnItsConnectionAndArchivedUnderItsAuthor)
{
    UseTcp();
    auto client = Connect();
    RequestText r;
    r.authorName = "Ledra POS";
    client->write(MakeRequest(r).c_str());
    ASSERT_EQ(TickUntilQueued(), 1);
    const std::string answer = ReadAnswer(*client);
    TPOSAResponse response;
    ASSERT_TRUE(response.LoadFromString(answer)) << answer;
    EXPECT_EQ(response.GetResponseType(), TPOSARequestType(1));
    EXPECT_EQ(CountFiles(out), 0) << "over TCP/IP the answer goes on the connection only";
    const QStringList archived = ArchivedFiles();
    ASSERT_EQ(archived.size(), 2);
    EXPECT_TRUE(archived[0].contains("__Ledra_POS_{")) << archived[0].toStdString();
    EXPECT_EQ(CountFiles(tmp), 1) << "only the lock file stays";
}

TEST_F(MachineFixture, TcpServerListensOnTheConfiguredAddressOnly)
{
    machine->cfg().machine().SetCommunicationMode(LumoCommMode::TCPIP);
    machine->cfg().machine().SetPort(0);
    machine->cfg().machine().SetListenAddress("127.0.0.2");
    std::string error;
    ASSERT_TRUE(intake->StartServer(error)) << error;
    const auto port = static_cast<quint16>(intake->server().ServerPort());
    QTcpSocket configured;
    configured.connectToHost(QHostAddress("127.0.0.2"), port);
    EXPECT_TRUE(configured.waitForConnected(5000));
    QTcpSocket other;
    other.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(other.waitForConnected(2000));
}

TEST_F(MachineFixture, TcpDocumentInTwoPiecesIsAnswered)
{
    UseTcp();
    auto client = Connect();
    const std::string request = MakeRequest({});
    client->write(request.substr(0, request.size() / 2).c_str());
    client->flush();
    QTest::qWait(300);  // longer than the old 200 ms read window
    EXPECT_EQ(intake->ReadTick(), 0);
    client->write(request.substr(request.size() / 2).c_str());
    ASSERT_EQ(TickUntilQueued(), 1);
    EXPECT_NE(ReadAnswer(*client).find("<response"), std::string::npos);
}

TEST_F(MachineFixture, TcpDocumentsOfOneWriteAreAnsweredEachInOrder)
{
    UseTcp();
    auto client = Connect();
    RequestText first;
    first.id = Id(1);
    first.time = "2026-12-14T10:00:01.000";
    RequestText second = first;
    second.id = Id(2);
    second.time = "2026-12-14T10:00:02.000";
    client->write((MakeRequest(first) + MakeRequest(second)).c_str());
    client->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return intake->tcpQueue().Count() == 2; }, 5000));
    EXPECT_EQ(intake->ReadTick(), 2);
    std::string answers;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            answers += client->readAll().toStdString();
            return answers.find("</lumo>") != answers.rfind("</lumo>");
        },
        5000));
    EXPECT_EQ(processed, (std::vector<std::string>{Id(1), Id(2)}));
}

TEST_F(MachineFixture, TcpClientThatShutsItsSendingSideGetsItsAnswer)
{
    UseTcp();
    auto client = Connect();
    client->write(MakeRequest({}).c_str());
    client->flush();
    ASSERT_TRUE(QTest::qWaitFor([&] { return intake->tcpQueue().Count() > 0; }, 5000));
    ASSERT_EQ(::shutdown(static_cast<int>(client->socketDescriptor()), SHUT_WR), 0);
    QTest::qWait(100);  // the server sees the end of the client's input first
    EXPECT_EQ(intake->ReadTick(), 1);
    EXPECT_NE(ReadAnswer(*client).find("<response"), std::string::npos);
}

TEST_F(MachineFixture, TcpTextThatIsNoRequestIsDroppedWithoutTrace)
{
    UseTcp();
    const std::string texts[] = {"hello\r\n", "<lumo><garbage/></lumo>", "<foo>bar</foo>",
                                 "<?xml version=\"1.0\"?><lumo><request type=\"ping\"></lumo>",
                                 // a request behind a document type whose entities would blow up
                                 "<?xml version=\"1.0\"?><!DOCTYPE lumo [<!ENTITY a \"aaaaaaaaaaaaaaaa\">"
                                 "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]>" +
                                     MakeRequest({}).substr(MakeRequest({}).find("<lumo>"))};
    for (const auto& text : texts) {
        auto client = Connect();
        client->write(text.c_str());
        client->flush();
        QTest::qWait(100);
        EXPECT_EQ(intake->ReadTick(), 0) << text;
        client->waitForReadyRead(50);
        EXPECT_EQ(client->bytesAvailable(), 0) << text;
        EXPECT_EQ(CountFiles(tmp), 1) << text;  // the lock file only
        client->disconnectFromHost();
        EXPECT_TRUE(QTest::qWaitFor([&] { return intake->server().Sockets().Count() == 0; }, 5000));
    }
}

TEST_F(MachineFixture, TcpRequestWithoutResponseFileNameGetsNoAnswer)
{
    UseTcp();
    auto client = Connect();
    RequestText r;
    r.responseFileName.clear();
    client->write(MakeRequest(r).c_str());
    ASSERT_EQ(TickUntilQueued(), 1);
    EXPECT_EQ(processed.size(), 1u);
    EXPECT_FALSE(client->waitForReadyRead(200));
}

TEST_F(MachineFixture, TcpClientThatLeftBeforeTheTickIsStillProcessed)
{
    UseTcp();
    auto client = Connect();
    client->write(MakeRequest({}).c_str());
    ASSERT_TRUE(QTest::qWaitFor([&] { return intake->tcpQueue().Count() > 0; }, 5000));
    client->disconnectFromHost();
    client.reset();
    EXPECT_EQ(intake->ReadTick(), 1);
    EXPECT_EQ(processed.size(), 1u);
    // A client that stopped sending may still read, so its connection stays
    // until the answer is out; then it ends.
    EXPECT_TRUE(QTest::qWaitFor([&] { return intake->server().Sockets().Count() == 0; }, 5000));
}

// Answers that arrived on a connection so far (whole documents).
int AnswersIn(const std::string& text)
{
    int count = 0;
    for (std::size_t at = text.find("</lumo>"); at != std::string::npos; at = text.find("</lumo>", at + 1))
        ++count;
    return count;
}

// One client pipelining many requests neither starves the others nor fills
// the queue: a batch serves every client in turn, and reading from the
// busy client stops while it has its share queued.
TEST_F(MachineFixture, TcpPipeliningClientDoesNotStarveTheOthers)
{
    UseTcp();
    constexpr int Pipelined = 60;
    auto busy = Connect();
    std::string burst;
    for (int n = 0; n < Pipelined; ++n) {
        RequestText r;
        r.id = Id(1000 + n);
        burst += MakeRequest(r);
    }
    busy->write(burst.data(), static_cast<qint64>(burst.size()));
    busy->flush();
    std::vector<std::unique_ptr<QTcpSocket>> others;
    for (int n = 0; n < 5; ++n) {
        auto client = Connect();
        RequestText r;
        r.id = Id(n);
        r.authorName = "Pokladna " + std::to_string(n);
        client->write(MakeRequest(r).c_str());
        client->flush();
        others.push_back(std::move(client));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return intake->tcpQueue().Count() >= TLumoTCPIPServer::MaxQueuedPerClient + 5; },
                                5000));
    QTest::qWait(100);
    // The busy client's share is queued, no more.
    EXPECT_EQ(intake->tcpQueue().Count(), TLumoTCPIPServer::MaxQueuedPerClient + 5);

    // One batch answers every other client.
    EXPECT_EQ(intake->ReadTick(), TLumoIntake::TcpRequestsPerClientAndBatch + 5);
    for (auto& client : others)
        EXPECT_EQ(AnswersIn(ReadAnswer(*client)), 1);

    // And the busy client gets every answer in the end, in its order.
    std::string answers;
    // Ticks until every answer is in (a minute at most): a busy machine only takes longer.
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired() && AnswersIn(answers) < Pipelined;) {
        QCoreApplication::processEvents();
        QTest::qWait(intake->tcpQueue().Count() == 0 ? 20 : 0);
        EXPECT_LE(intake->tcpQueue().Count(), TLumoTCPIPServer::MaxQueuedPerClient);
        intake->ReadTick();
        answers += busy->readAll().toStdString();
    }
    EXPECT_EQ(AnswersIn(answers), Pipelined);
    std::vector<std::string> busyOrder;  // its ids have four digits, the others' one
    for (const std::string& id : processed)
        if (id.size() == Id(1000).size())
            busyOrder.push_back(id);
    EXPECT_EQ(busyOrder.size(), static_cast<std::size_t>(Pipelined));
    EXPECT_TRUE(std::is_sorted(busyOrder.begin(), busyOrder.end()));
}

// Many clients connecting together: every one that sent a request gets its
// answer; none is reset, whatever the connection cap.
TEST_F(MachineFixture, TcpManyClientsConnectingTogetherAreAllAnswered)
{
    UseTcp();
    constexpr int Clients = 150;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    std::vector<std::string> received(Clients);
    int errors = 0;
    ::testing::internal::CaptureStderr();
    for (int n = 0; n < Clients; ++n) {
        auto client = std::make_unique<QTcpSocket>();
        QObject::connect(client.get(), &QAbstractSocket::errorOccurred, [&](QAbstractSocket::SocketError error) {
            if (error != QAbstractSocket::RemoteHostClosedError)
                ++errors;
        });
        RequestText r;
        r.id = Id(n);
        const std::string request = MakeRequest(r);
        QTcpSocket* raw = client.get();
        QObject::connect(raw, &QTcpSocket::connected, [raw, request] { raw->write(request.c_str()); });
        QObject::connect(raw, &QTcpSocket::readyRead,
                         [raw, &received, n] { received[static_cast<std::size_t>(n)] += raw->readAll().toStdString(); });
        client->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(intake->server().ServerPort()));
        clients.push_back(std::move(client));
    }
    const auto answered = [&] {
        return static_cast<int>(std::count_if(received.begin(), received.end(),
                                              [](const std::string& text) { return AnswersIn(text) == 1; }));
    };
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired() && answered() < Clients;) {
        QTest::qWait(10);
        intake->ReadTick();
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(answered(), Clients);
    EXPECT_EQ(errors, 0);
    EXPECT_EQ(log.find("spojení přerušeno"), std::string::npos) << log;
}

// A request that arrives while it cannot be stored (a full disk) gets a
// coded answer on its connection at once and a line in the log; nothing of
// it is left behind.
struct UnstorableTmp {
    const char* name;
    // The temporary folder that takes no file; "" to skip the case here.
    std::function<std::string(const std::string& base, std::unique_ptr<testfiles::FullDisk>& disk)> make;
    const char* reason;
};

class TcpUnstorable : public MachineFixture, public ::testing::WithParamInterface<UnstorableTmp> {};

TEST_P(TcpUnstorable, RequestIsAnsweredWithTheReasonAndLogged)
{
    std::unique_ptr<testfiles::FullDisk> disk;
    const std::string folder = GetParam().make(base, disk);
    if (folder.empty())
        GTEST_SKIP() << "no tmpfs can be mounted here";
    UseTcp();
    machine->cfg().machine().SetDirTmp(folder);
    auto client = Connect();
    RequestText r;
    r.id = "{0BADD15C-0000-4000-8000-00000000F011}";
    r.type = "sale";
    ::testing::internal::CaptureStderr();
    client->write(MakeRequest(r).c_str());
    const std::string answer = ReadAnswer(*client);
    const std::string log = ::testing::internal::GetCapturedStderr();
    TPOSAResponse response;
    ASSERT_TRUE(response.LoadFromString(answer)) << answer;
    EXPECT_EQ(response.GetResponseType(), TPOSARequestType::Sale);
    ASSERT_EQ(response.Messages.Count(), 1);
    EXPECT_EQ(response.Messages.Items(0)->Code, -1000);
    const std::string detail = response.Messages.Items(0)->DetailMessage.Message;
    EXPECT_NE(detail.find("nemůže požadavek uložit"), std::string::npos) << detail;
    EXPECT_NE(detail.find(GetParam().reason), std::string::npos) << detail;
    EXPECT_EQ(response.RequestAssociation.Id, r.id);
    EXPECT_NE(log.find(r.id), std::string::npos) << log;
    EXPECT_NE(log.find(GetParam().reason), std::string::npos) << log;
    EXPECT_EQ(intake->tcpQueue().Count(), 0);
    EXPECT_TRUE(processed.empty());
    if (disk) {
        disk->Free();
        EXPECT_EQ(CountFiles(folder), 0) << "nothing of it is left";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Storage, TcpUnstorable,
    ::testing::Values(UnstorableTmp{"FullDisk",
                                    [](const std::string&, std::unique_ptr<testfiles::FullDisk>& disk) {
                                        disk = std::make_unique<testfiles::FullDisk>();
                                        if (!disk->Available())
                                            return std::string();
                                        const std::string folder = disk->Sub("Tmp");
                                        return disk->Fill() ? folder : std::string();
                                    },
                                    "No space left on device"},
                      UnstorableTmp{"FolderThatIsAFile",
                                    [](const std::string& base, std::unique_ptr<testfiles::FullDisk>&) {
                                        WriteFile(base + "Dočasné", "no folder");
                                        return base + "Dočasné/";
                                    },
                                    "Not a directory"}),
    [](const ::testing::TestParamInfo<UnstorableTmp>& info) { return std::string(info.param.name); });

// ---- how a document's bytes are read: in files and over TCP/IP alike ----

const std::string kLetters = "Káva č ľ ř ž ô ů €";

// The request text with another opening in place of its declaration.
std::string WithOpening(const std::string& request, const std::string& opening)
{
    return opening + request.substr(request.find("<lumo>"));
}

struct EncodingCase {
    const char* name;
    std::string opening;   // what stands before <lumo>
    std::string nameBytes;  // the author name as written
};

class RequestEncoding : public MachineFixture, public ::testing::WithParamInterface<EncodingCase> {
protected:
    std::string Text() const
    {
        RequestText r;
        r.authorName = GetParam().nameBytes;
        return WithOpening(MakeRequest(r), GetParam().opening);
    }
    std::vector<std::string> names;  // author names as the engine read them

    void SetUp() override
    {
        MachineFixture::SetUp();
        machine->SetOnProcessed([this](TLumoMachine&, const TPOSARequest& r) {
            names.push_back(r.AuthorMessage ? r.AuthorMessage->AuthorName : std::string());
        });
    }
};

TEST_P(RequestEncoding, FileAndTcpReadTheLettersAlike)
{
    WriteFile(in + "letters.arq", Text());
    ASSERT_EQ(intake->ReadTick(), 1);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], kLetters) << "file";

    UseTcp();
    auto client = Connect();
    const std::string text = Text();
    client->write(text.data(), static_cast<qint64>(text.size()));
    ASSERT_EQ(TickUntilQueued(), 1);
    EXPECT_NE(ReadAnswer(*client).find("<response"), std::string::npos);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], kLetters) << "TCP/IP";
}

INSTANTIATE_TEST_SUITE_P(
    Intake, RequestEncoding,
    ::testing::Values(
        EncodingCase{"DeclaredUtf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n", kLetters},
        EncodingCase{"DeclaredUtf8InLowerCase", "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n", kLetters},
        EncodingCase{"Utf8ByteOrderMark", "\xEF\xBB\xBF", kLetters},
        EncodingCase{"DeclaredWindows1250", "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n",
                     platform::Utf8ToCp1250(kLetters)},
        EncodingCase{"NoDeclaration", "", platform::Utf8ToCp1250(kLetters)}),
    [](const auto& info) { return std::string(info.param.name); });

// A document with bytes its encoding does not define is read as a request
// file is (the byte as U+FFFD, printed "?") and answered; one with a
// character reference to no XML character cannot be read and is answered
// -1013 on its connection, the log naming the client.
struct UndecodableCase {
    const char* name;
    std::string opening;
    std::string nameBytes;
    bool readable;
    std::string readName;  // the author name as read, when readable
};

const std::string kUtf8Declaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";
const std::string kCp1250Declaration = "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n";
const std::string kReplacement = "\xEF\xBF\xBD";

class TcpDocumentThatDoesNotDecode : public MachineFixture, public ::testing::WithParamInterface<UndecodableCase> {};

TEST_P(TcpDocumentThatDoesNotDecode, IsAnsweredAndLoggedWithItsClient)
{
    const UndecodableCase& c = GetParam();
    std::vector<std::string> names;
    machine->SetOnProcessed([&](TLumoMachine&, const TPOSARequest& r) {
        names.push_back(r.AuthorMessage ? r.AuthorMessage->AuthorName : std::string());
    });
    RequestText r;
    r.id = "{0BADC0DE-0000-4000-8000-0000000000C5}";
    r.type = "sale";
    r.authorName = c.nameBytes;
    const std::string text = WithOpening(MakeRequest(r), c.opening);

    // As a file in the input folder.
    WriteFile(in + "bytes.arq", text);
    intake->ReadTick();
    EXPECT_EQ(QFileInfo::exists(Q(out + "answer.ars")), c.readable) << "file";
    if (c.readable) {
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], c.readName);
    }
    names.clear();
    QFile::remove(Q(in + "bytes.arq"));

    // Over TCP/IP.
    UseTcp();
    auto client = Connect();
    ::testing::internal::CaptureStderr();
    client->write(text.data(), static_cast<qint64>(text.size()));
    if (c.readable) {
        EXPECT_EQ(TickUntilQueued(), 1);
    }
    const std::string answer = ReadAnswer(*client);
    const std::string log = ::testing::internal::GetCapturedStderr();
    TPOSAResponse response;
    ASSERT_TRUE(response.LoadFromString(answer)) << "an answer comes: " << answer << log;
    EXPECT_EQ(response.GetResponseType(), TPOSARequestType::Sale);
    ASSERT_GE(response.Messages.Count(), 1);
    if (c.readable) {
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0], c.readName);
        EXPECT_NE(response.Messages.Items(0)->Code, -1013) << answer;
    } else {
        EXPECT_TRUE(names.empty()) << "never taken further";
        ASSERT_EQ(response.Messages.Count(), 1);
        EXPECT_EQ(response.Messages.Items(0)->Code, -1013);
        const std::string detail = response.Messages.Items(0)->DetailMessage.Message;
        EXPECT_NE(detail.find("Požadavek nelze přečíst"), std::string::npos) << detail;
        EXPECT_EQ(response.RequestAssociation.Id, r.id);
        EXPECT_NE(log.find("klient TCP/IP 127.0.0.1:"), std::string::npos) << log;
        EXPECT_NE(log.find(r.id + " nelze přečíst ("), std::string::npos) << log;
        EXPECT_EQ(intake->tcpQueue().Count(), 0);
        EXPECT_EQ(CountFiles(tmp), 1) << "the lock file only";
    }
}

UndecodableCase UndefinedByte(const char* name, char byte)
{
    return UndecodableCase{name, kCp1250Declaration, std::string("K") + byte + "va " + platform::Utf8ToCp1250("čľřžôů€"),
                           true, "K" + kReplacement + "va čľřžôů€"};
}

UndecodableCase BadReference(const char* name, const std::string& reference)
{
    return UndecodableCase{name, kCp1250Declaration, "K" + reference + "va " + platform::Utf8ToCp1250("čľřžôů€"), false,
                           ""};
}

INSTANTIATE_TEST_SUITE_P(
    Intake, TcpDocumentThatDoesNotDecode,
    ::testing::Values(UndefinedByte("Byte81", '\x81'), UndefinedByte("Byte83", '\x83'),
                      UndefinedByte("Byte88", '\x88'), UndefinedByte("Byte90", '\x90'),
                      UndefinedByte("Byte98", '\x98'),
                      // Declared UTF-8 but no UTF-8: its writer wrote its code page after all.
                      UndecodableCase{"NoUtf8UnderAUtf8Declaration", kUtf8Declaration,
                                      "K\x81va " + platform::Utf8ToCp1250("čľřžôů€"), true,
                                      "K" + kReplacement + "va čľřžôů€"},
                      BadReference("ReferenceToASurrogate", "&#xD800;"), BadReference("ReferenceToZero", "&#0;"),
                      BadReference("ReferenceToAControl", "&#x1;"), BadReference("ReferenceToFFFF", "&#xFFFF;")),
    [](const auto& info) { return std::string(info.param.name); });

// A document that cannot be read and holds no request either gets no answer
// (there is nothing to answer to); the log names its client and the reason.
TEST_F(MachineFixture, TcpDocumentThatCannotBeReadAndHoldsNoRequestIsDroppedAndLogged)
{
    UseTcp();
    auto client = Connect();
    RequestText r;
    r.id = "{0BADC0DE-0000-4000-8000-0000000000D6}";
    const std::string broken =
        kCp1250Declaration + "<poznamka>&#0;" + platform::Utf8ToCp1250("čľřžôů€") + "</poznamka>";
    ::testing::internal::CaptureStderr();
    client->write(broken.data(), static_cast<qint64>(broken.size()));
    // A request after it: once that is answered, the document before it was handled.
    client->write(MakeRequest(r).c_str());
    EXPECT_EQ(TickUntilQueued(), 1);
    const std::string answers = ReadAnswer(*client);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(AnswersIn(answers), 1) << answers;
    EXPECT_EQ(processed, std::vector<std::string>{r.id});
    const std::size_t said = log.find("lumo: klient TCP/IP 127.0.0.1:");
    ASSERT_NE(said, std::string::npos) << log;
    const std::string line = log.substr(said, log.find('\n', said) - said);
    EXPECT_NE(line.find(": dokument, který nelze přečíst ("), std::string::npos) << line;
    EXPECT_NE(line.find(") a který neobsahuje žádný požadavek, se zahazuje"), std::string::npos) << line;
    EXPECT_EQ(CountFiles(tmp), 1) << "the lock file only";
}

// A request whose one part is larger than Lumo or the XML library reads (a
// document over 10 MiB, or a comment, text or attribute value over the XML
// library's 10,000,000 bytes) is never carried out: it is answered -1013
// under the request id its start holds. A document over 10 MiB also ends
// its connection at once, and what its client still sends (the rest of
// it, a request behind it) is read no more and says nothing more. The
// server's clock stands still: only that close can end the connection.
// Other clients are served as before, and a new connection afterwards too.
enum class BigPart { Comment, Text, Attribute };

struct BigPartCase {
    const char* name;
    BigPart part;
    std::size_t bytes;  // of the big part
    bool overTheLimit;  // the document is over 10 MiB
};

// The request with its big part: a note of the shop's, again and again,
// "Poznámka: čľřžôů€ " in windows-1250.
std::string WithBigPart(const RequestText& request, const BigPartCase& c)
{
    const std::string note = "Pozn\xE1mka: \xE8\xBE\xF8\x9E\xF4\xF9\x80 ";
    std::string filler;
    filler.reserve(c.bytes + note.size());
    while (filler.size() < c.bytes)
        filler += note;
    RequestText r = request;
    r.type = "sale";
    const std::string items = "<items><item type=\"positive\"><id>1</id><price vatRate=\"20\">1.5</price>"
                              "<quantity>1</quantity><description>" +
                              std::string(c.part == BigPart::Text ? filler : "\xC8okol\xE1" "da") +
                              "</description></item></items>";
    r.data = "<data documentId=\"" + std::string(c.part == BigPart::Attribute ? filler : "{A1B2C3D4-0000-1111-2222-333344445555}") +
             "\"><currencySymbol>EUR</currencySymbol>" +
             (c.part == BigPart::Comment ? "<!--" + filler + "-->" : std::string()) + items + "</data>";
    return MakeRequest(r);
}

class TcpRequestWithABigPart : public MachineFixture, public ::testing::WithParamInterface<BigPartCase> {};

TEST_P(TcpRequestWithABigPart, IsAnswered1013WithItsIdAndNeverCarriedOut)
{
    const BigPartCase& c = GetParam();
    UseTcp();
    intake->server().SetClock([] { return std::int64_t(1'000'000); });
    auto other = Connect();
    auto client = Connect();
    RequestText r;
    r.id = "{0B5E11A4-7C2D-4E5F-8A9B-0C1D2E3F4A61}";
    r.authorName = "Poklad\xF2" "a \xE8. 3";
    const std::string big = WithBigPart(r, c);
    ASSERT_EQ(big.size() > TLumoTCPIPDocumentBuffer::MaxBytes, c.overTheLimit) << big.size();
    RequestText behind;
    behind.id = Id(7);
    ::testing::internal::CaptureStderr();
    const std::string sent = big + (c.overTheLimit ? MakeRequest(behind) : std::string());
    client->write(sent.data(), static_cast<qint64>(sent.size()));

    std::string answers;
    const bool ended = QTest::qWaitFor(
        [&] {
            answers += client->readAll().toStdString();
            return c.overTheLimit ? client->state() == QAbstractSocket::UnconnectedState
                                  : answers.find("</lumo>") != std::string::npos;
        },
        20000);
    answers += client->readAll().toStdString();
    EXPECT_TRUE(ended) << (c.overTheLimit ? "the connection ends at once" : "an answer comes");
    if (!c.overTheLimit) {
        QTest::qWait(200);
        EXPECT_EQ(client->state(), QAbstractSocket::ConnectedState) << "a document within the limit ends nothing";
    }
    // Other clients are served as before, one connected then and one new.
    RequestText then;
    then.id = Id(8);
    other->write(MakeRequest(then).c_str());
    EXPECT_EQ(TickUntilQueued(), 1);
    EXPECT_EQ(AnswersIn(ReadAnswer(*other)), 1);
    auto next = Connect();
    RequestText later;
    later.id = Id(9);
    next->write(MakeRequest(later).c_str());
    EXPECT_EQ(TickUntilQueued(), 1);
    EXPECT_EQ(AnswersIn(ReadAnswer(*next)), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(AnswersIn(answers), 1) << answers.substr(0, 2000);
    TPOSAResponse response;
    ASSERT_TRUE(response.LoadFromString(answers)) << answers.substr(0, 2000);
    EXPECT_EQ(response.GetResponseType(), TPOSARequestType::Sale);
    ASSERT_EQ(response.Messages.Count(), 1);
    EXPECT_EQ(response.Messages.Items(0)->Code, -1013);
    EXPECT_NE(response.Messages.Items(0)->DetailMessage.Message.find("Požadavek nelze přečíst"), std::string::npos);
    EXPECT_EQ(response.RequestAssociation.Id, r.id);
    EXPECT_EQ(processed, (std::vector<std::string>{then.id, later.id})) << "never carried out";

    // One line on the error output, naming the client, the request and the answer.
    int lines = 0;
    for (std::size_t at = log.find("lumo: "); at != std::string::npos; at = log.find("lumo: ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1) << log.substr(0, 4000);
    const std::size_t said = log.find("lumo: klient TCP/IP 127.0.0.1:");
    ASSERT_NE(said, std::string::npos) << log.substr(0, 4000);
    const std::string line = log.substr(said, log.find('\n', said) - said);
    EXPECT_NE(line.find("požadavek " + r.id + " nelze přečíst ("), std::string::npos) << line;
    EXPECT_NE(line.find("; odpověď -1013"), std::string::npos) << line;
    EXPECT_EQ(line.find("přesáhl 10 MiB") != std::string::npos, c.overTheLimit) << line;
    EXPECT_EQ(line.find("spojení se ukončuje") != std::string::npos, c.overTheLimit) << line;
}

INSTANTIATE_TEST_SUITE_P(
    Intake, TcpRequestWithABigPart,
    ::testing::Values(BigPartCase{"CommentOver10MiB", BigPart::Comment, 12'000'000, true},
                      BigPartCase{"TextOver10MiB", BigPart::Text, 12'000'000, true},
                      BigPartCase{"AttributeOver10MiB", BigPart::Attribute, 12'000'000, true},
                      BigPartCase{"TextOverWhatTheXmlLibraryReads", BigPart::Text, 10'200'000, false},
                      BigPartCase{"AttributeOverWhatTheXmlLibraryReads", BigPart::Attribute, 10'200'000, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers on one connection go in the order of its requests, also those
// Lumo makes at intake: a client pairs them with its requests in order. A
// request that cannot be read (a document over 10 MiB, a text over what the
// XML library reads) is answered -1013 after the answers of the requests
// its connection brought before it, wherever those are then: queued for
// the next tick, on the device, or queued in numbers: Lumo reads nothing
// more from a client with its full share queued, and one batch answers only
// part of it. A document over 10 MiB then ends its
// connection; one within it leaves it open and the request behind it is
// answered after the -1013. When Lumo stops before an earlier request was
// carried out, that request is dropped (its client sends it again), and
// nothing after it is answered on the connection: the -1013 would be taken
// for its answer. The server's clock stands still and the ticks are the
// test's own: only the order of the requests decides.
enum class Earlier { Queued, OnTheDevice, AFullShare };

struct TurnCase {
    const char* name;
    Earlier earlier;
    BigPartCase big;
    bool stop;  // Lumo stops once the big document was refused
};

void PrintTo(const TurnCase& c, std::ostream* out)
{
    *out << c.name;
}

const BigPartCase kOverTenMiB{"", BigPart::Comment, 12'000'000, true};
const BigPartCase kOverTheXmlLibrary{"", BigPart::Text, 10'200'000, false};

class TcpAnswersInTurn : public MachineFixture, public ::testing::WithParamInterface<TurnCase> {};

// "ping", or "sale -1013 {id}" for an answer with that code and request id.
std::vector<std::string> AnswerKinds(const std::string& text)
{
    std::vector<std::string> kinds;
    for (std::size_t from = 0, end; (end = text.find("</lumo>", from)) != std::string::npos; from = end + 7) {
        TPOSAResponse response;
        if (!response.LoadFromString(text.substr(from, end + 7 - from))) {
            kinds.push_back("?");
            continue;
        }
        std::string kind = POSAWireName(response.GetResponseType());
        if (response.Messages.Count() > 0 && response.Messages.Items(0)->Code == -1013)
            kind += " -1013 " + response.RequestAssociation.Id;
        kinds.push_back(kind);
    }
    return kinds;
}

TEST_P(TcpAnswersInTurn, AnswerMadeAtIntakeGoesAfterTheEarlierRequests)
{
    const TurnCase& c = GetParam();
    UseTcp();
    intake->server().SetClock([] { return std::int64_t(1'000'000); });
    auto client = Connect();
    const int pings = c.earlier == Earlier::AFullShare ? TLumoTCPIPServer::MaxQueuedPerClient + 1 : 1;
    std::string earlier;
    std::vector<std::string> pingIds;
    for (int n = 0; n < pings; ++n) {
        RequestText ping;
        ping.id = Id(100 + n);
        ping.time = "2026-12-14T10:00:" + std::string(n < 10 ? "0" : "") + std::to_string(n) + ".000";
        earlier += MakeRequest(ping);
        pingIds.push_back(ping.id);
    }
    RequestText r;
    r.id = "{0B5E11A4-7C2D-4E5F-8A9B-0C1D2E3F4A71}";
    r.authorName = "Poklad\xF2" "a \xE8. 5";
    r.time = "2026-12-14T10:01:00.000";
    RequestText later;
    later.id = Id(200);
    later.type = "openDrawer";
    later.time = "2026-12-14T10:02:00.000";
    const std::string rest = WithBigPart(r, c.big) + MakeRequest(later);

    // The big document was refused: its connection reads no more, or the
    // request behind it is queued.
    const auto mark = [&] {
        for (TLumoPOSARequestsContainer* queue : {&intake->tcpQueue(), &intake->workQueue()})
            if (queue->Count() > 0)
                return queue->Items(0)->socketMark();
        return std::string();
    };
    const auto refused = [&] {
        const TLumoTCPIPClient* socket = mark().empty() ? nullptr : intake->server().ConnectedSocket(mark());
        if (c.big.overTheLimit)
            return socket && socket->Discarding();
        const int queued = intake->tcpQueue().Count();
        return queued > 0 && intake->tcpQueue().Items(queued - 1)->request()->Id == later.id;
    };
    ::testing::internal::CaptureStderr();
    if (c.earlier == Earlier::OnTheDevice) {
        // The rest comes while the earlier request is on the device.
        machine->SetOnProcessing([&](TLumoMachine&, const TPOSARequest& request) {
            if (request.Id != pingIds[0])
                return;
            client->write(rest.data(), static_cast<qint64>(rest.size()));
            EXPECT_TRUE(QTest::qWaitFor(refused, 30000));
            if (c.stop)
                intake->StopServer();
        });
        client->write(earlier.data(), static_cast<qint64>(earlier.size()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return intake->tcpQueue().Count() == pings; }, 5000));
    } else {
        const std::string sent = earlier + rest;
        client->write(sent.data(), static_cast<qint64>(sent.size()));
        if (c.earlier == Earlier::AFullShare) {
            // Its share is queued and nothing more is read; one batch
            // answers part of it, and the rest comes while the others wait.
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return intake->tcpQueue().Count() == TLumoTCPIPServer::MaxQueuedPerClient; }, 5000));
            EXPECT_EQ(intake->ReadTick(), TLumoIntake::TcpRequestsPerClientAndBatch);
        }
        ASSERT_TRUE(QTest::qWaitFor(refused, 30000));
        if (c.stop)
            intake->StopServer();
    }

    std::vector<std::string> expected;
    std::vector<std::string> carriedOut;
    const std::string refusal = "sale -1013 " + r.id;
    if (!c.stop || c.earlier == Earlier::OnTheDevice) {
        const int answered = c.stop ? 1 : pings;
        expected.assign(static_cast<std::size_t>(answered), "ping");
        carriedOut.assign(pingIds.begin(), pingIds.begin() + answered);
        expected.push_back(refusal);
        if (!c.big.overTheLimit && !c.stop) {
            expected.push_back("openDrawer");
            carriedOut.push_back(later.id);
        }
    }
    const bool ends = c.big.overTheLimit || c.stop;
    std::string answers;
    const auto done = [&] {
        answers += client->readAll().toStdString();
        return AnswersIn(answers) >= static_cast<int>(expected.size()) &&
               (!ends || client->state() == QAbstractSocket::UnconnectedState);
    };
    // Ticks until every answer is in (half a minute at most): a busy machine only takes longer.
    for (QDeadlineTimer deadline(30000); !deadline.hasExpired() && !done();) {
        intake->ReadTick();
        QTest::qWait(intake->tcpQueue().Count() == 0 ? 20 : 0);
    }
    QTest::qWait(100);
    intake->ReadTick();
    answers += client->readAll().toStdString();
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(AnswerKinds(answers), expected) << log.substr(0, 4000);
    EXPECT_EQ(processed, carriedOut) << "each once, the big one never";
    EXPECT_EQ(client->state() == QAbstractSocket::UnconnectedState, ends);
    const std::size_t said = log.find("požadavek " + r.id + " nelze přečíst (");
    ASSERT_NE(said, std::string::npos) << log.substr(0, 4000);
    const std::string line = log.substr(said, log.find('\n', said) - said);
    EXPECT_NE(line.find("; odpověď -1013"), std::string::npos) << line;
    // The -1013 said not to go where it does not.
    const bool withheld = c.stop && c.earlier == Earlier::Queued;
    EXPECT_EQ(log.find(r.id + " se neposílá: dřívější požadavek téhož spojení zůstal bez odpovědi") !=
                  std::string::npos,
              withheld)
        << log.substr(0, 4000);
    if (!c.stop) {
        EXPECT_EQ(log.find("lumo: "), log.rfind("lumo: ")) << "one line says it all: " << log.substr(0, 4000);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Intake, TcpAnswersInTurn,
    ::testing::Values(TurnCase{"OverTenMiBBehindAQueuedRequest", Earlier::Queued, kOverTenMiB, false},
                      TurnCase{"OverTenMiBBehindARequestOnTheDevice", Earlier::OnTheDevice, kOverTenMiB, false},
                      TurnCase{"OverTenMiBBehindAFullShare", Earlier::AFullShare,
                               kOverTenMiB, false},
                      TurnCase{"OverTheXmlLibraryBehindAQueuedRequest", Earlier::Queued, kOverTheXmlLibrary, false},
                      TurnCase{"OverTheXmlLibraryBehindARequestOnTheDevice", Earlier::OnTheDevice,
                               kOverTheXmlLibrary, false},
                      TurnCase{"OverTheXmlLibraryBehindAFullShare", Earlier::AFullShare,
                               kOverTheXmlLibrary, false},
                      TurnCase{"StopWhileTheRequestBeforeIsQueued", Earlier::Queued, kOverTenMiB, true},
                      TurnCase{"StopWhileTheRequestBeforeIsOnTheDevice", Earlier::OnTheDevice, kOverTenMiB, true},
                      TurnCase{"StopWhileTheRequestBeforeIsQueuedAndOneBehind", Earlier::Queued,
                               kOverTheXmlLibrary, true},
                      TurnCase{"StopWhileTheRequestBeforeIsOnTheDeviceAndOneBehind", Earlier::OnTheDevice,
                               kOverTheXmlLibrary, true}),
    [](const auto& info) { return std::string(info.param.name); });

// What a killed run left of an answer kept for resends (a partial entry in
// its hour's folder) goes with the other partial files of Tmp at the
// start's sweep, by the same age rule, and never counts as an entry; one
// just written (a one-shot beside this Lumo writing it now) stays.
TEST_F(MachineFixture, PartialKeptEntriesOfAKilledRunAreSweptLikeTmpsOwn)
{
    TLumoKeptAnswer entry;
    entry.authorId = "LEDRA";
    entry.requestId = "{predaj č. 1}";
    entry.content = "obsah";
    entry.answer = "<lumo>účtenka ž</lumo>";
    ASSERT_TRUE(TLumoKeptAnswers(tmp).Keep(entry));  // a run before
    QDirIterator hours(Q(tmp + "Kept"), QStringList{"h*"}, QDir::Dirs);
    ASSERT_TRUE(hours.hasNext());
    const std::string hour = hours.next().toStdString() + "/";
    const std::string dead = hour + "0123456789abcdef0123456789abcdef01234567.kept.{5A3C0E11-2B4D-4F6A-8C9E-0A1B2C3D4E5F}.part";
    const std::string living = hour + "76543210fedcba9876543210fedcba9876543210.kept.{6B4D1F22-3C5E-4A7B-9D0F-1B2C3D4E5F60}.part";
    for (const std::string& part : {dead, living})
        WriteFile(part, "author=4c45445241\ncontent=účtenka ž");
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    ASSERT_EQ(::utimes(dead.c_str(), hourAgo), 0);

    ::testing::internal::CaptureStderr();
    intake->ReadTick();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(QFileInfo::exists(Q(dead)));
    EXPECT_NE(log.find(dead + ": zbytek přerušeného zápisu; odstraněn"), std::string::npos) << log;
    EXPECT_TRUE(QFileInfo::exists(Q(living))) << "a write in progress";
    EXPECT_EQ(machine->KeptAnswers().Count(), 1);
    EXPECT_TRUE(machine->KeptAnswers().Find("LEDRA", "{predaj č. 1}"));
}

TEST_F(MachineFixture, StarterServiceRefusesTheStart)
{
    // A stand-in for the service manager that reports the services named
    // in FAKE_ACTIVE as running.
    const std::string bin = base + "bin/";
    QDir().mkpath(Q(bin));
    WriteFile(bin + "systemctl",
              "#!/bin/sh\ncase \" $FAKE_ACTIVE \" in *\" $3 \"*) echo active;; *) echo inactive;; esac\n");
    QFile::setPermissions(Q(bin + "systemctl"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin) + ":" + path);
    struct Case {
        const char* active;
        bool allowService1;
        bool refused;
    } cases[] = {
        {"", true, false},
        {"LumoStarterSvc", false, true},
        {"Service1", true, true},
        {"Service1", false, false},
        {"OtherSvc", true, false},
    };
    for (const auto& c : cases) {
        qputenv("FAKE_ACTIVE", c.active);
        machine->cfg().machine().SetAllowService1LumoStarterCheck(c.allowService1);
        EXPECT_EQ(intake->StarterServiceRunning(), c.refused) << c.active << " " << c.allowService1;
    }
    qputenv("PATH", path);
    qunsetenv("FAKE_ACTIVE");
}

// How often `what` stands in `text`.
int Occurrences(const std::string& text, const std::string& what)
{
    int count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++count;
    return count;
}

// What another machine brings about, stood in for: a lease that lapses
// once the batch has carried out `lapseAfter` requests, or a turn file that
// cannot be removed.
struct TurnHooks {
    explicit TurnHooks(TLumoLockFile::TTurnHooks hooks) { TLumoLockFile::SetTurnHooksForTests(std::move(hooks)); }
    ~TurnHooks() { TLumoLockFile::SetTurnHooksForTests({}); }
    TurnHooks(const TurnHooks&) = delete;
    TurnHooks& operator=(const TurnHooks&) = delete;

    static TLumoLockFile::TTurnHooks LapseAfter(const std::vector<std::string>& processed, std::size_t lapseAfter)
    {
        return {[&processed, lapseAfter](std::string& why) {
                    if (processed.size() < lapseAfter)
                        return true;
                    why = "naposledy se ozvalo před 75 s";
                    return false;
                },
                {}};
    }
};

constexpr const char* LockLostWords = "zámek už nemusí patřit tomuto Lumo (naposledy se ozvalo před 75 s)";

// A lease found lapsed after the first request: the batch stops there, and
// the requests it took from files but had not begun are taken and answered,
// once each, by the Lumo that holds the lock now.
TEST_F(MachineFixture, BatchWhoseLeaseLapsedLeavesTheRestToTheNewHolder)
{
    for (int n : {1, 2, 3}) {
        RequestText r;
        r.id = Id(n);
        r.time = "2026-12-14T10:00:0" + std::to_string(n) + ".000";
        r.responseFileName = std::to_string(n) + ".ars";
        Drop(std::to_string(n) + ".arq", r);
    }
    ::testing::internal::CaptureStderr();
    {
        TurnHooks lapse(TurnHooks::LapseAfter(processed, 1));
        EXPECT_EQ(intake->ReadTick(), 3);
    }
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(processed, std::vector<std::string>{Id(1)}) << "the request in hand is finished, no other begun";
    EXPECT_EQ(Occurrences(log, LockLostWords), 1) << log;
    EXPECT_EQ(CountFiles(out), 1);
    EXPECT_EQ(CountFiles(in), 0) << "their sources had gone to the temporary folder";

    // The Lumo that took the lock over.
    std::unique_ptr<TLumoMachine> other;
    {
        std::string error;
        other = TLumoMachine::Create(base + "lumo.cfg", in, out, tmp, archive, error);
        ASSERT_TRUE(other) << error;
    }
    std::vector<std::string> otherProcessed;
    other->SetOnProcessed([&](TLumoMachine&, const TPOSARequest& r) { otherProcessed.push_back(r.Id); });
    ::testing::internal::CaptureStderr();
    {
        TLumoIntake otherIntake(*other);
        EXPECT_EQ(otherIntake.ReadTick(), 2);
    }
    log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(otherProcessed, (std::vector<std::string>{Id(2), Id(3)}));
    EXPECT_EQ(Occurrences(log, "uvolnil dřív, než ho začal zpracovávat"), 2) << log;

    // The first Lumo, its lock back, has nothing left to do.
    EXPECT_EQ(intake->ReadTick(), 0);
    EXPECT_EQ(processed, std::vector<std::string>{Id(1)});
    EXPECT_EQ(CountFiles(out), 3);
    EXPECT_EQ(ArchivedFiles().size(), 6) << "each request and answer archived once";
    EXPECT_EQ(CountFiles(tmp), 1) << "only the lock file stays";
}

// Over TCP/IP the clients are this Lumo's own: the requests it had not
// begun wait for its next batch and are answered once, in their order.
TEST_F(MachineFixture, TcpRequestsNotBegunWhenTheLeaseLapsedWaitForTheNextBatch)
{
    UseTcp();
    auto client = Connect();
    std::string burst;
    for (int n : {1, 2, 3}) {
        RequestText r;
        r.id = Id(n);
        burst += MakeRequest(r);
    }
    client->write(burst.data(), static_cast<qint64>(burst.size()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return intake->tcpQueue().Count() == 3; }, 5000));
    ::testing::internal::CaptureStderr();
    {
        TurnHooks lapse(TurnHooks::LapseAfter(processed, 1));
        EXPECT_EQ(intake->ReadTick(), 3);
    }
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(log, LockLostWords), 1) << log;
    EXPECT_EQ(processed, std::vector<std::string>{Id(1)});
    EXPECT_EQ(intake->tcpQueue().Count(), 2);
    std::string answers = ReadAnswer(*client);
    QTest::qWait(50);
    answers += client->readAll().toStdString();
    EXPECT_EQ(AnswersIn(answers), 1);

    EXPECT_EQ(intake->ReadTick(), 2);
    EXPECT_EQ(processed, (std::vector<std::string>{Id(1), Id(2), Id(3)}));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            answers += client->readAll().toStdString();
            return AnswersIn(answers) >= 3;
        },
        5000));
    EXPECT_EQ(AnswersIn(answers), 3);
    EXPECT_EQ(CountFiles(tmp), 1) << "only the lock file stays";
}

// A turn file a gone holder left that this Lumo may not remove (another
// user's, in a folder with the sticky bit): no request is taken, and each
// text is said once a run, not every tick, with what to do.
TEST_F(MachineFixture, TurnFileThatCannotBeRemovedIsSaidOnceForEachText)
{
    std::string stuck = tmp + "UniqLck.acc.lumo-turn patří uživateli jana, jehož Lumo skončilo";
    TurnHooks hooks({{}, [&](std::string& error) -> std::optional<platform::TShareLock::TTake> {
                         error = stuck;
                         return platform::TShareLock::TTake::Stuck;
                     }});
    std::vector<std::string> troubles;
    machine->SetOnTrouble([&](const std::string& text) { troubles.push_back(text); });
    Drop("a.arq", {});
    ::testing::internal::CaptureStderr();
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(intake->ReadTick(), 0);
    const std::string first = stuck;
    stuck = tmp + "UniqLck.acc.lumo-turn patří uživateli petr, jehož Lumo skončilo";
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(intake->ReadTick(), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    for (const std::string& text : {first, stuck})
        EXPECT_EQ(Occurrences(log, "lumo: zámek: " + text + "; dokud tam soubor zůstane"), 1) << log;
    EXPECT_EQ(Occurrences(log, "sticky bit (chmod -t)"), 2) << log;
    EXPECT_EQ(troubles.size(), 2u);
    EXPECT_EQ(CountFiles(in), 1);
    EXPECT_EQ(CountFiles(out), 0);
}

// The intake's lock held by this computer's own Lumo from before its
// restart, which its file's time cannot pass over at once (a machine
// started again from a snapshot: the file changed after this boot began):
// the requests wait for it, said once with when it is passed over; once it
// is gone they are taken.
TEST_F(MachineFixture, ALockOfThisComputersEarlierRunIsSaidOnceWithWhenItIsPassedOver)
{
    std::ifstream idFile("/etc/machine-id");
    std::string machineId;
    std::getline(idFile, machineId);
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    const std::string hostName(host);
    if (machineId.size() != 32 || hostName.empty() ||
        hostName.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-_") !=
            std::string::npos)
        GTEST_SKIP() << "this machine has no machine id or a host name the line keeps as it is";
    const std::string turnFile = tmp + "UniqLck.acc.lumo-turn";
    std::ofstream(turnFile) << "lumo-lock token=0123456789abcdef0123456789abcdef pid=9 start=17 "
                               "boot=0b8c7e62-1b2a-4c3d-9e8f-000000000042 pidns=4026531836 state=held beat=0000000005 "
                               "machine="
                            << machineId << " host=" << hostName << "\n";
    std::vector<std::string> troubles;
    machine->SetOnTrouble([&](const std::string& text) { troubles.push_back(text); });
    Drop("požadavek č. 1.arq", {});
    ::testing::internal::CaptureStderr();
    for (int tick = 0; tick < 3; ++tick)
        EXPECT_EQ(intake->ReadTick(), 0);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Occurrences(log, "lumo: zámek " + turnFile +
                                   ", drží ho Lumo pid 9 na tomto počítači z doby před jeho restartem"),
              1)
        << log;
    EXPECT_EQ(Occurrences(log, "přestane-li se hlásit, uvolní se nejpozději v "), 1) << log;
    EXPECT_EQ(Occurrences(log, "; do té doby na něj požadavky čekají"), 1) << log;
    EXPECT_EQ(troubles.size(), 1u);
    EXPECT_EQ(CountFiles(in), 1);
    // Gone (its span passed, or removed): the request is taken.
    std::filesystem::remove(turnFile);
    EXPECT_EQ(intake->ReadTick(), 1);
    EXPECT_EQ(CountFiles(in), 0);
}

TEST(StoredRequestName, AuthorNameNeverChoosesAPath)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Ledra", "Ledra"},
        {"Ledra POS 2.1", "Ledra_POS_2.1"},
        {"../../etc/passwd", "_._.._etc_passwd"},
        {".hidden", "_hidden"},
        {"a/b\\c:d", "a_b_c_d"},
        {"Pokladňa", "Poklad_a"},
        {"", "request"},
        {std::string(100, 'x'), std::string(64, 'x')},
        {"ok-name_1", "ok-name_1"},
    };
    for (const auto& [author, stored] : cases)
        EXPECT_EQ(LumoStoredRequestName(author), stored) << author;
}

}  // namespace

// The built `lumo` at the edges of its intake: a TCP/IP document it cannot
// read is still answered under its request id, what it sweeps after a
// run that ended is only its own, and an idle Lumo writes nothing.
#include <QDir>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include "IntakeTestSupport.h"
#include "LumoProcessFixture.h"
#include "common/LumoProgramRun.h"

using namespace intake_test;

namespace {

struct IntakeProgramFixture : LumoProcessFixture {
    // Lumo in TCP/IP mode on a free loopback port; the port, 0 when it did not start.
    quint16 StartTcpLumo()
    {
        const quint16 port = FreePort();
        if (port == 0)
            return 0;
        QDir().mkpath(base);
        WriteFile(Path("lumo.cfg"), ModeCfg("TCPIP", port));
        lumo.start();
        if (!lumo.waitForStarted(10000))
            return 0;
        const bool listening = QTest::qWaitFor(
            [&] {
                QTcpSocket probe;
                probe.connectToHost(QHostAddress::LocalHost, port);
                return probe.waitForConnected(200);
            },
            30000);
        return listening ? port : 0;
    }
};

// The answer on the connection, or what came until 30 s passed.
std::string AnswerOn(QTcpSocket& client)
{
    std::string answer;
    (void)QTest::qWaitFor(
        [&] {
            client.waitForReadyRead(100);
            answer += client.readAll().toStdString();
            return answer.find("</lumo>") != std::string::npos;
        },
        30000);
    return answer;
}

// Sends the document on a new connection, reads its answer, then ends Lumo
// as "Konec" does and takes its error output.
void SendAndStop(QProcess& lumo, quint16 port, const std::string& document, std::string& answer, std::string& log)
{
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(10000));
    client.write(document.data(), static_cast<qint64>(document.size()));
    answer = AnswerOn(client);
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    ASSERT_TRUE(lumo.waitForFinished(20000));
    log = lumo.readAllStandardError().toStdString();
}

struct ControlByteCase {
    const char* name;
    char byte;
    bool inId;  // the byte stands in the request id, else in the author's name
};

class ControlByte : public IntakeProgramFixture, public ::testing::WithParamInterface<ControlByteCase> {};

// A raw control byte in a text field makes the document no XML; its client
// still gets -1013 under its request id instead of waiting for the
// connection to close. A byte in the id itself stands as "?" in the
// answer's requestAssociation, and the error output says so.
TEST_P(ControlByte, InATcpDocumentIsAnswered1013WithItsRequestId)
{
    const ControlByteCase& c = GetParam();
    const quint16 port = StartTcpLumo();
    ASSERT_NE(port, 0) << lumo.readAllStandardError().toStdString();
    RequestText r;
    const std::string byte(1, c.byte);
    r.id = "{0B5E11A4-7C2D-4E5F-8A9B-" + (c.inId ? byte : std::string()) + "0C1D2E3F4A52}";
    const std::string answeredId = "{0B5E11A4-7C2D-4E5F-8A9B-" + std::string(c.inId ? "?" : "") + "0C1D2E3F4A52}";
    // "Pokladňa č. 1" (with the byte in it when not in the id), in a windows-1250 document.
    r.authorName = "Poklad\xF2" "a " + (c.inId ? std::string() : byte) + "\xE8. 1";
    r.responseFileName = "odpove\xEF.ars";
    const std::string document = MakeRequest(r);

    std::string answer, log;
    ASSERT_NO_FATAL_FAILURE(SendAndStop(lumo, port, document, answer, log));
    ASSERT_NE(answer.find("</lumo>"), std::string::npos) << "no answer; " << log;
    EXPECT_NE(answer.find("-1013"), std::string::npos) << answer;
    EXPECT_NE(answer.find("<requestAssociation id=\"" + answeredId + "\""), std::string::npos) << answer;
    const std::string line = programtest::LineWith(log, "požadavek " + answeredId + " nelze přečíst");
    ASSERT_FALSE(line.empty()) << log;
    EXPECT_NE(line.find("lumo: klient TCP/IP 127.0.0.1:"), std::string::npos) << line;
    EXPECT_NE(line.find("; odpověď -1013"), std::string::npos) << line;
    EXPECT_EQ(line.find("místo znaku, který XML nepřipouští") != std::string::npos, c.inId) << line;
}

INSTANTIATE_TEST_SUITE_P(Lumo, ControlByte,
                         ::testing::Values(ControlByteCase{"StartOfHeading", '\x01', false},
                                           ControlByteCase{"StartOfText", '\x02', false},
                                           ControlByteCase{"Escape", '\x1B', false},
                                           ControlByteCase{"StartOfHeadingInTheId", '\x01', true},
                                           ControlByteCase{"EscapeInTheId", '\x1B', true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A request whose comment is longer than the XML library reads (10 MB of
// the shop's notes, just within what a client may send) is answered -1013
// under its request id at once, as any request that cannot be read; the
// client does not wait for the connection's silence to end it.
TEST_F(IntakeProgramFixture, ATcpRequestWithATenMegabyteCommentIsAnswered1013WithItsId)
{
    const quint16 port = StartTcpLumo();
    ASSERT_NE(port, 0) << lumo.readAllStandardError().toStdString();
    RequestText r;
    r.id = "{0B5E11A4-7C2D-4E5F-8A9B-0C1D2E3F4A53}";
    r.authorName = "Poklad\xF2" "a \xE8. 2";
    r.responseFileName = "odpove\xEF.ars";
    // "Poznámka: čľřžôů€ " in windows-1250, again and again.
    const std::string note = "Pozn\xE1mka: \xE8\xBE\xF8\x9E\xF4\xF9\x80 ";
    std::string comment = "<!--";
    while (comment.size() < 10'200'000)
        comment += note;
    comment += "-->";
    std::string document = MakeRequest(r);
    document.insert(document.find("<data/>"), comment);
    ASSERT_LT(document.size(), std::size_t{10} * 1024 * 1024) << "within what a client may send";

    std::string answer, log;
    ASSERT_NO_FATAL_FAILURE(SendAndStop(lumo, port, document, answer, log));
    ASSERT_NE(answer.find("</lumo>"), std::string::npos) << "no answer; " << log.substr(0, 2000);
    EXPECT_NE(answer.find("-1013"), std::string::npos) << answer;
    EXPECT_NE(answer.find("<requestAssociation id=\"" + r.id + "\""), std::string::npos) << answer;
    const std::string line = programtest::LineWith(log, "požadavek " + r.id + " nelze přečíst");
    ASSERT_FALSE(line.empty()) << log.substr(0, 2000);
    EXPECT_NE(line.find("lumo: klient TCP/IP 127.0.0.1:"), std::string::npos) << line;
    EXPECT_NE(line.find("; odpověď -1013"), std::string::npos) << line;
    EXPECT_EQ(log.find("neobsahuje žádný požadavek"), std::string::npos) << log.substr(0, 2000);
}

// A document over 10 MiB (a comment of 12 MB) is answered -1013 under its
// request id and its connection ends at once: the client neither waits for
// the silence close nor gets anything for the rest it still sends, and the
// error output says it in one line. A request on a new connection is
// answered as ever.
TEST_F(IntakeProgramFixture, ATcpDocumentOverTenMebibytesIsAnswered1013AndItsConnectionEnds)
{
    const quint16 port = StartTcpLumo();
    ASSERT_NE(port, 0) << lumo.readAllStandardError().toStdString();
    RequestText r;
    r.id = "{0B5E11A4-7C2D-4E5F-8A9B-0C1D2E3F4A54}";
    r.authorName = "Poklad\xF2" "a \xE8. 4";
    r.responseFileName = "odpove\xEF.ars";
    const std::string note = "Pozn\xE1mka: \xE8\xBE\xF8\x9E\xF4\xF9\x80 ";
    std::string comment = "<!--";
    while (comment.size() < 12'000'000)
        comment += note;
    comment += "-->";
    std::string document = MakeRequest(r);
    document.insert(document.find("<data/>"), comment);

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(10000));
    client.write(document.data(), static_cast<qint64>(document.size()));
    std::string answer;
    // Only a guard: the close comes at once, the silence close after 30 s.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            client.waitForReadyRead(100);
            answer += client.readAll().toStdString();
            return client.state() == QAbstractSocket::UnconnectedState;
        },
        25000))
        << "the connection ends";
    answer += client.readAll().toStdString();
    EXPECT_NE(answer.find("-1013"), std::string::npos) << answer.substr(0, 2000);
    EXPECT_NE(answer.find("<requestAssociation id=\"" + r.id + "\""), std::string::npos) << answer.substr(0, 2000);

    RequestText next;
    next.id = "{0B5E11A4-7C2D-4E5F-8A9B-0C1D2E3F4A55}";
    std::string nextAnswer, log;
    ASSERT_NO_FATAL_FAILURE(SendAndStop(lumo, port, MakeRequest(next), nextAnswer, log));
    EXPECT_NE(nextAnswer.find("</lumo>"), std::string::npos) << "answered as ever: " << log.substr(0, 4000);
    EXPECT_EQ(nextAnswer.find("-1013"), std::string::npos) << nextAnswer;
    const std::string line = programtest::LineWith(log, "požadavek " + r.id + " nelze přečíst");
    ASSERT_FALSE(line.empty()) << log.substr(0, 4000);
    EXPECT_NE(line.find("lumo: klient TCP/IP 127.0.0.1:"), std::string::npos) << line;
    EXPECT_NE(line.find("dokument přesáhl 10 MiB"), std::string::npos) << line;
    EXPECT_NE(line.find("spojení se ukončuje"), std::string::npos) << line;
    EXPECT_NE(line.find("; odpověď -1013"), std::string::npos) << line;
    for (const char* more : {"nedokončený dokument", "není to XML dokument", "spojení uzavřeno", "spojení přerušeno"})
        EXPECT_EQ(log.find(more), std::string::npos) << more << ": " << log.substr(0, 4000);
}

// A ping and then a sale document over 10 MiB on one connection: the
// client pairs answers with its requests in order, so the -1013 of the sale
// comes after the ping's answer, and then the connection ends. Another
// process holds the batch lock meanwhile (as a Lumo on the same folders
// would): the ping waits in the queue when the sale is refused.
TEST_F(IntakeProgramFixture, TheMinus1013OfADocumentOverTenMebibytesComesAfterTheAnswerBeforeIt)
{
    const quint16 port = StartTcpLumo();
    ASSERT_NE(port, 0) << lumo.readAllStandardError().toStdString();
    LockHolderProcess holder(Path("Tmp/UniqLck.acc"));
    ASSERT_TRUE(holder.Holding());
    RequestText ping;
    ping.id = "{0B5E11A4-7C2D-4E5F-8A9B-0C1D2E3F4A56}";
    ping.authorName = "Poklad\xF2" "a \xE8. 6";
    ping.responseFileName = "odpove\xEF.ars";
    RequestText sale = ping;
    sale.id = "{0B5E11A4-7C2D-4E5F-8A9B-0C1D2E3F4A57}";
    sale.type = "sale";
    sale.time = "2026-12-14T10:00:01.000";
    const std::string note = "Pozn\xE1mka: \xE8\xBE\xF8\x9E\xF4\xF9\x80 ";
    std::string comment = "<!--";
    while (comment.size() < 12'000'000)
        comment += note;
    comment += "-->";
    std::string big = MakeRequest(sale);
    big.insert(big.find("<data/>"), comment);
    const std::string sent = MakeRequest(ping) + big;

    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, port);
    ASSERT_TRUE(client.waitForConnected(10000));
    client.write(sent.data(), static_cast<qint64>(sent.size()));
    std::string answers, log;
    // Only a guard: the refusal is said as soon as the 10 MiB are in.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            client.waitForReadyRead(100);
            answers += client.readAll().toStdString();
            log += lumo.readAllStandardError().toStdString();
            return log.find("dokument přesáhl 10 MiB") != std::string::npos;
        },
        25000))
        << log.substr(0, 4000);
    holder.Release();
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            client.waitForReadyRead(100);
            answers += client.readAll().toStdString();
            return client.state() == QAbstractSocket::UnconnectedState;
        },
        25000))
        << "the connection ends";
    answers += client.readAll().toStdString();

    const std::size_t first = answers.find("</lumo>");
    ASSERT_NE(first, std::string::npos) << "no answer";
    const std::string pingAnswer = answers.substr(0, first);
    const std::string saleAnswer = answers.substr(first + 7);
    EXPECT_NE(pingAnswer.find(" type=\"ping\""), std::string::npos) << "the ping's first: " << pingAnswer;
    EXPECT_EQ(pingAnswer.find("-1013"), std::string::npos) << pingAnswer;
    EXPECT_NE(saleAnswer.find("-1013"), std::string::npos) << saleAnswer.substr(0, 2000);
    EXPECT_NE(saleAnswer.find("<requestAssociation id=\"" + sale.id + "\""), std::string::npos)
        << saleAnswer.substr(0, 2000);
    EXPECT_EQ(saleAnswer.find("</lumo>"), saleAnswer.rfind("</lumo>")) << "two answers, no more";

    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    ASSERT_TRUE(lumo.waitForFinished(20000));
    log += lumo.readAllStandardError().toStdString();
    const std::string line = programtest::LineWith(log, "požadavek " + sale.id + " nelze přečíst");
    EXPECT_NE(line.find("; odpověď -1013"), std::string::npos) << log.substr(0, 4000);
    EXPECT_EQ(log.find("se neposílá"), std::string::npos) << log.substr(0, 4000);
}

// Requests name folders for their answers that are not Lumo's (a shop's
// folder, a /tmp for everyone): in them Lumo removes only the temporary
// files of its own answer writer, by its mark, and never another program's
// file that merely looks like one.
TEST_F(IntakeProgramFixture, SweepRemovesOnlyLumosOwnLeftoversFromAnswerFolders)
{
    const std::string root = dir.path().toStdString() + "/";
    const std::string shop = root + "Odpovědi pokladny/";
    const std::string everyone = root + "tmp/";
    QDir().mkpath(QString::fromStdString(shop));
    QDir().mkpath(QString::fromStdString(everyone));
    ASSERT_EQ(::chmod(everyone.c_str(), 01777), 0);
    struct Leftover {
        const char* name;
        std::string path;
        bool removed;
    };
    const Leftover leftovers[] = {
        {"Lumo's own in the shop's folder", shop + ".lumo-5A3C0E11-2B4D-4F6A-8C9E-0A1B2C3D4E5F.tmp", true},
        {"a look-alike in the shop's folder", shop + ".5A3C0E11-2B4D-4F6A-8C9E-0A1B2C3D4E5F.tmp", false},
        {"a look-alike in the folder for everyone", everyone + ".6B4D1F22-3C5E-4A7B-9D0F-1B2C3D4E5F60.tmp", false},
    };
    const timeval hourAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    for (const Leftover& left : leftovers) {
        WriteFile(left.path, "<lumo><response/> čšž");
        ASSERT_EQ(::utimes(left.path.c_str(), hourAgo), 0) << left.name;
    }
    for (const std::string& folder : {shop, everyone}) {
        const std::string request = root + "požadavek.arq";
        RequestText r;
        r.responseFileName = folder + "odpověď.ars";
        // The name in a windows-1250 document: its letters as character references.
        const QString name = QString::fromStdString(r.responseFileName);
        r.responseFileName.clear();
        for (const char32_t letter : name.toUcs4())
            r.responseFileName += letter < 0x80 ? std::string(1, static_cast<char>(letter))
                                                : "&#x" + QString::number(letter, 16).toStdString() + ";";
        WriteFile(request, MakeRequest(r));
        const std::string answer = programtest::RunOnRequestFile(LUMO_PROGRAM, dir.path().toStdString(), request,
                                                                 folder + "odpověď.ars");
        EXPECT_NE(answer.find("<response "), std::string::npos) << folder;
    }
    for (const Leftover& left : leftovers)
        EXPECT_EQ(QFileInfo::exists(QString::fromStdString(left.path)), !left.removed) << left.name;
}

// Drops a request file into the input folder of the Lumo under `base` (whole
// at once) and waits for its answer; false when none came.
bool DropAndAwaitAnswer(const QString& base, const QString& name)
{
    RequestText r;
    r.responseFileName = (name + ".ars").toStdString();
    const QString in = base + "Data/In/";
    WriteFile((in + name + ".part").toStdString(), MakeRequest(r));
    QFile::rename(in + name + ".part", in + name + ".arq");
    return QTest::qWaitFor([&] { return QFileInfo::exists(base + "Data/Out/" + name + ".ars"); }, 30000);
}

// The names of what was made, changed or removed in a folder watched with
// inotify, as far as the events read now tell.
std::vector<std::string> ChangedNames(int watch)
{
    std::vector<std::string> names;
    alignas(inotify_event) char buffer[16384];
    for (ssize_t got; (got = ::read(watch, buffer, sizeof buffer)) > 0;)
        for (char* at = buffer; at < buffer + got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            names.emplace_back(event->len ? event->name : "");
            at += sizeof(inotify_event) + event->len;
        }
    return names;
}

// With nothing to do, a Lumo leaves its temporary folder as it is: no lock
// file made and removed twice a second (on a share, traffic all day). A
// request that comes then is answered all the same.
TEST_F(LumoProcessFixture, AnIdleLumoLeavesItsTemporaryFolderUntouched)
{
    lumo.start();
    ASSERT_TRUE(lumo.waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(base + "Data/In").isDir(); }, 20000))
        << lumo.readAllStandardError().toStdString();
    // Past its start: a first request answered, and the batch over (its
    // turn file goes last).
    ASSERT_TRUE(DropAndAwaitAnswer(base, "first")) << lumo.readAllStandardError().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QFileInfo::exists(base + "Tmp/UniqLck.acc.lumo-turn"); }, 20000));

    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, Path("Tmp").c_str(), IN_CREATE | IN_DELETE | IN_MODIFY | IN_MOVED_TO),
              0);
    QTest::qWait(3000);  // six ticks
    const std::vector<std::string> idle = ChangedNames(watch);
    EXPECT_TRUE(idle.empty()) << idle.size() << " changes, the first: " << (idle.empty() ? "" : idle.front());

    ASSERT_TRUE(DropAndAwaitAnswer(base, "second")) << lumo.readAllStandardError().toStdString();
    EXPECT_FALSE(ChangedNames(watch).empty()) << "the lock is taken for a request";
    ::close(watch);
}

}  // namespace

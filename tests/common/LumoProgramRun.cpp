/*
 * Drives the built program from a test, either as a child process that takes one request file or
 * over a loopback TCP connection. For a file run, the same `root` given to MakeProgramFolders and
 * RunOnRequestFile makes both mean the same folders. Over TCP, WaitUntilListening comes first,
 * then SendOnNewConnection, whose socket goes on to AnswerOn. Failed expectations are recorded
 * without stopping the helper, so a caller still gets a result back.
 */
#include "common/LumoProgramRun.h"

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QProcess>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace programtest {

std::string RequestText(const std::string& type, const std::string& data, const std::string& responseFileName,
                        const std::string& lineEnd)
{
    // Nothing is escaped or converted here: `data` must already be well-formed XML in windows-1250
    // bytes.
    return "<?xml version=\"1.0\" encoding=\"windows-1250\"?>" + lineEnd +
           "<lumo><request id=\"{5D0C7A10-3C2B-4E5F-9A1B-2C3D4E5F6A70}\" type=\"" + type +
           "\" version=\"2.1\"><authorMessage><time>2026-12-14T10:00:05.000</time><authorId>LEDRA</authorId>"
           "<authorName>Ledra</authorName><responseFileName>" +
           responseFileName + "</responseFileName></authorMessage>" + data + "</request></lumo>" + lineEnd;
}

QProcessEnvironment ProgramEnvironment(const QString& root)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PROGRAMDATA", root);
    env.insert("XDG_DATA_HOME", root + "/user");
    env.insert("XDG_CONFIG_HOME", root + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    return env;
}

std::string MakeProgramFolders(const std::string& root, std::initializer_list<const char*> more)
{
    const std::string base = root + "/Lumo/";
    for (const char* sub : {"Data/In", "Data/Out", "Tmp"})
        std::filesystem::create_directories(base + sub);
    for (const char* sub : more)
        std::filesystem::create_directories(base + sub);
    return base;
}

std::string RunOnRequestFile(const std::string& program, const std::string& root, const std::string& requestFile,
                             const std::string& answerFile, const TRunOptions& options)
{
    QProcess lumo;
    QProcessEnvironment env = ProgramEnvironment(QString::fromStdString(root));
    // Added after the defaults, so an entry of the same name replaces one, QT_QPA_PLATFORM for
    // instance.
    for (const auto& [name, value] : options.environment)
        env.insert(name, value);
    lumo.setProcessEnvironment(env);
    lumo.setProgram(QString::fromStdString(program));
    lumo.setArguments({QString::fromStdString(requestFile)});
    if (!options.workingFolder.empty())
        lumo.setWorkingDirectory(QString::fromStdString(options.workingFolder));
    // Zero leaves the limit alone. The modifier runs in the child before the program is executed,
    // so the test process keeps its own limit.
    if (const rlim_t limit = options.dataLimitBytes) {
        lumo.setChildProcessModifier([limit] {
            const struct rlimit data {limit, limit};
            ::setrlimit(RLIMIT_DATA, &data);
        });
    }
    lumo.start();
    EXPECT_TRUE(lumo.waitForFinished(options.waitMs));
    const std::string errors = lumo.readAllStandardError().toStdString();
    EXPECT_EQ(lumo.exitCode(), 0) << errors;
    if (options.errorOutput)
        *options.errorOutput = errors;
    return ReadFile(answerFile);
}

bool Ended(QProcess& process, int ms)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(ms);
}

bool WaitUntilListening(quint16 port, int ms)
{
    return QTest::qWaitFor(
        [&] {
            // A fresh socket per try; one that connects is closed at once, so the program sees an
            // extra connection that sends nothing.
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            return probe.waitForConnected(200);
        },
        ms);
}

std::unique_ptr<QTcpSocket> SendOnNewConnection(quint16 port, const std::string& bytes)
{
    auto client = std::make_unique<QTcpSocket>();
    client->connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(client->waitForConnected(10000));
    client->write(bytes.data(), static_cast<qint64>(bytes.size()));
    client->flush();
    return client;
}

std::string AnswerOn(QTcpSocket& client, int ms)
{
    std::string answer;
    (void)QTest::qWaitFor(
        [&] {
            // Gathered across looks, since the closing tag may arrive split between two reads.
            answer += client.readAll().toStdString();
            return answer.find("</lumo>") != std::string::npos ||
                   client.state() == QAbstractSocket::UnconnectedState;
        },
        ms);
    // On a timeout this returns whatever part has come.
    return answer + client.readAll().toStdString();
}

std::string LineWith(const std::string& log, const std::string& what)
{
    const std::size_t at = log.find(what);
    if (at == std::string::npos)
        return {};
    // In "a\nbcd\ne", "c" is at 3 and the newline before it at 1, so the line starts at 2 and
    // takes 5 - 2 = 3 characters, "bcd". On a last line without a newline, the npos count is cut
    // to the log's end.
    const std::size_t start = log.rfind('\n', at);
    const std::size_t from = start == std::string::npos ? 0 : start + 1;
    return log.substr(from, log.find('\n', at) - from);
}

}  // namespace programtest

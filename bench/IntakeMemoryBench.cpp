// What requests of 10 MB cost Lumo's memory when the XML library cannot
// read them (one comment longer than it reads): the built program in TCP/IP
// mode answers each -1013, and its clients keep their connections open
// after the answer (a client may send more requests on one). The figures are the program's resident
// memory before and after 20 such requests and the growth per request:
// what it holds of a request must go with the request, not stay with the
// connection.
//
// The figure is read from the program's resident memory; it is a measure,
// no test: run intake_memory_bench by hand.
#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The resident memory of a process in KiB, from /proc; 0 when it cannot be read.
long ResidentKiB(qint64 pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// A ping of Ledra's in windows-1250 whose comment of about 10 MB (the
// shop's notes, "Poznámka: čľřžôů€") is more than the XML library reads.
std::string RequestWithHugeComment(int n)
{
    std::string comment = "<!--";
    const std::string note = "Pozn\xE1mka: \xE8\xBE\xF8\x9E\xF4\xF9\x80 ";
    while (comment.size() < 10'200'000)
        comment += note;
    comment += "-->";
    char id[64];
    std::snprintf(id, sizeof id, "{0B5E11A4-7C2D-4E5F-8A9B-0C1D2E3F%04X}", n);
    return std::string("<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"") + id +
           "\" type=\"ping\" version=\"2.1\"><authorMessage><time>2026-12-14T10:00:00.000</time><authorId>LEDRA"
           "</authorId><authorName>Poklad\xF2" "a \xE8. 1</authorName><responseFileName>odpove\xEF.ars"
           "</responseFileName></authorMessage>" + comment + "<data/></request></lumo>\r\n";
}

// Sends the request on a new connection and reads its answer; the
// connection stays open. False when no answer came within a minute.
bool SendAndRead(QTcpSocket& client, quint16 port, const std::string& request)
{
    client.connectToHost(QHostAddress::LocalHost, port);
    if (!client.waitForConnected(10000))
        return false;
    client.write(request.data(), static_cast<qint64>(request.size()));
    QByteArray answer;
    QElapsedTimer timer;
    timer.start();
    while (!answer.contains("</lumo>") && timer.elapsed() < 60000) {
        client.waitForReadyRead(100);
        answer += client.readAll();
    }
    return answer.contains("-1013");
}

void UnreadableTenMegabyteRequests(benchmark::State& state)
{
    QTemporaryDir dir;
    QTcpServer free;
    if (!dir.isValid() || !free.listen(QHostAddress::LocalHost, 0)) {
        state.SkipWithError("no folder or no free port");
        return;
    }
    const quint16 port = free.serverPort();
    free.close();
    const std::string base = dir.path().toStdString() + "/Lumo/";
    QDir().mkpath(QString::fromStdString(base));
    std::ofstream(base + "lumo.cfg", std::ios::binary)
        << "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><cfg><machine><version static=\"1\">"
           "<complex>3.0.0.0</complex></version><communicationMode>TCPIP</communicationMode><port>"
        << port << "</port></machine></cfg></lumo>\r\n";
    QProcess lumo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PROGRAMDATA", dir.path());
    env.insert("XDG_DATA_HOME", dir.path() + "/user");
    env.insert("XDG_CONFIG_HOME", dir.path() + "/config");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.remove("DISPLAY");
    // Blocks of 32 KiB and more are mapped on their own and given back when
    // freed: the figure is what Lumo holds, not what the C library keeps of
    // its heap for later (without this, about 30 MB of freed heap stay).
    env.insert("MALLOC_MMAP_THRESHOLD_", "32768");
    lumo.setProcessEnvironment(env);
    lumo.setProgram(LUMO_PROGRAM);
    lumo.start();
    bool listening = false;
    for (int attempt = 0; attempt < 300 && !listening && lumo.waitForStarted(10000); ++attempt) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, port);
        listening = probe.waitForConnected(200);
        if (!listening)
            QThread::msleep(100);
    }
    if (!listening) {
        state.SkipWithError("lumo did not listen");
        return;
    }
    const int requests = static_cast<int>(state.range(0));
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    int answered = 0;
    long before = 0;
    long after = 0;
    for (auto _ : state) {
        // The first one loads what any request needs (the XML library's
        // tables, the code pages): not counted.
        clients.push_back(std::make_unique<QTcpSocket>());
        answered += SendAndRead(*clients.back(), port, RequestWithHugeComment(0)) ? 1 : 0;
        before = ResidentKiB(lumo.processId());
        for (int n = 1; n <= requests; ++n) {
            clients.push_back(std::make_unique<QTcpSocket>());
            answered += SendAndRead(*clients.back(), port, RequestWithHugeComment(n)) ? 1 : 0;
        }
        after = ResidentKiB(lumo.processId());
    }
    state.counters["answered"] = answered;
    state.counters["rss_before_MiB"] = static_cast<double>(before) / 1024.0;
    state.counters["rss_after_MiB"] = static_cast<double>(after) / 1024.0;
    state.counters["growth_per_request_MiB"] = static_cast<double>(after - before) / 1024.0 / requests;
    clients.clear();
    ::kill(static_cast<pid_t>(lumo.processId()), SIGTERM);
    if (!lumo.waitForFinished(20000))
        lumo.kill();
}
BENCHMARK(UnreadableTenMegabyteRequests)->Arg(20)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

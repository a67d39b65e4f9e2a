// What a request's durability costs on a real disk, in flushes and time:
// request files taken, answered and archived, alone or in a batch of 1000,
// for a caller served by a device (the tests' quick fake device) and for
// one that is not configured (no device: every flush counted is the
// journal's and the answer's own), and the recovery of records a killed run
// left behind. The folders lie beside the benchmark program (a real disk
// where the build is, not a tmpfs, which would make every flush free).
//
// And the engine's own CPU time per request, which the disk does not
// decide: the same requests in folders on a tmpfs (/dev/shm), where a
// flush costs next to nothing.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <ctime>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

#include "engine/EngineFixture.h"
#include "engine/LumoIntake.h"
#include "engine/LumoMachine.h"
#include "engine/LumoRequestFileLoader.h"
#include "engine/LumoTakenRequests.h"
#include "framework/LumoAppServices.h"
#include "platform/SafeFile.h"

namespace {

constexpr int Files = 1000;

enum class Caller { NoDevice, Device };

std::string Request(int n, Caller caller)
{
    const std::string author = caller == Caller::Device ? enginetest::CallerId : "POKLADNA";
    return "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"{6F1C2A40-1B2D-4E5F-8A9B-" +
           std::to_string(100000000000LL + n) +
           "}\" type=\"ping\" version=\"2.1\"><authorMessage><time>2026-12-14T10:00:00.000</time>"
           "<authorId>" + author + "</authorId><authorName>Pokladňa</authorName><responseFileName>odpoveď" +
           std::to_string(n) + ".ars</responseFileName></authorMessage><data/></request></lumo>\r\n";
}

double ProcessCpuSeconds()
{
    timespec now {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A base folder with its machine; removed with the object. Its caller
// LEDRA01 is served by the fake device; any other caller by none.
struct TBase {
    QTemporaryDir dir;
    std::string in, out, tmp, archive;
    std::unique_ptr<TLumoMachine> machine;
    std::unique_ptr<TLumoIntake> intake;  // freed before the machine it feeds

    explicit TBase(const QString& where)
        : dir(where)
    {
        fake::Register();
        const std::string base = dir.path().toStdString() + "/";
        in = base + "Data/In/";
        out = base + "Data/Out/";
        tmp = base + "Tmp/";
        archive = base + "Data/Archive/";
        for (const std::string& folder : {in, out, tmp, archive})
            QDir().mkpath(QString::fromStdString(folder));
        std::string error;
        {
            TLumoCfg cfg(TVersionCtrl(ProgramVersionText()), in, out, tmp, archive);
            cfg.LoadFromFile(base + "lumo.cfg", error);
            enginetest::AddCaller(cfg);
            if (!cfg.SaveToFile(base + "lumo.cfg", error))
                return;
        }
        machine = TLumoMachine::Create(base + "lumo.cfg", in, out, tmp, archive, error);
        if (machine) {
            intake = std::make_unique<TLumoIntake>(*machine);
            intake->SetRetryWait([](int) {});
        }
    }
    ~TBase() { fake::Unregister(); }
    void Drop(int n, Caller caller)
    {
        std::ofstream(in + "r" + std::to_string(n) + ".arq", std::ios::binary) << Request(n, caller);
    }
    void DropAll(Caller caller)
    {
        for (int n = 0; n < Files; ++n)
            Drop(n, caller);
    }
    int Answers() const
    {
        return static_cast<int>(QDir(QString::fromStdString(out)).entryList(QDir::Files).size());
    }
};

const QString OnTheDisk = QStringLiteral(LUMO_BENCH_DIR "/journal-XXXXXX");
const QString OnATmpfs = QStringLiteral("/dev/shm/lumo-bench-XXXXXX");

void Report(benchmark::State& state, std::uint64_t syncs, std::int64_t requests, double cpu = 0)
{
    const double n = requests ? static_cast<double>(requests) : 1;
    state.counters["fsyncs_per_request"] = static_cast<double>(syncs) / n;
    if (cpu > 0)
        state.counters["cpu_ms_per_request"] = cpu * 1000 / n;
}

// A batch of 1000 files taken in one tick (one flush of the temporary
// folder for all of them).
void Batch(benchmark::State& state, Caller caller, const QString& where)
{
    std::uint64_t syncs = 0;
    std::int64_t requests = 0;
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBase base(where);
        if (!base.machine) {
            state.SkipWithError("no machine");
            return;
        }
        base.DropAll(caller);
        const std::uint64_t before = platform::FileSyncCount();
        const double cpuBefore = ProcessCpuSeconds();
        state.ResumeTiming();
        const int taken = base.intake->ReadTick();
        state.PauseTiming();
        cpu += ProcessCpuSeconds() - cpuBefore;
        syncs += platform::FileSyncCount() - before;
        requests += taken;
        if (taken != Files || base.Answers() != Files)
            state.SkipWithError("not every file was taken and answered");
        state.ResumeTiming();
    }
    Report(state, syncs, requests, cpu);
}

// One file at a time: what a shop's single sale costs.
void OneByOne(benchmark::State& state, Caller caller)
{
    constexpr int Requests = 200;
    std::uint64_t syncs = 0;
    std::int64_t requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBase base(OnTheDisk);
        if (!base.machine) {
            state.SkipWithError("no machine");
            return;
        }
        state.ResumeTiming();
        for (int n = 0; n < Requests; ++n) {
            state.PauseTiming();
            base.Drop(n, caller);
            const std::uint64_t before = platform::FileSyncCount();
            state.ResumeTiming();
            requests += base.intake->ReadTick();
            syncs += platform::FileSyncCount() - before;
        }
        state.PauseTiming();
        if (base.Answers() != Requests)
            state.SkipWithError("not every file was answered");
        state.ResumeTiming();
    }
    Report(state, syncs, requests);
}

// Runs the event loop until done() or 5 s have passed.
bool PumpUntil(const std::function<bool()>& done)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// One request at a time over TCP/IP: the client sends it, the machine
// stores and takes it, answers on the connection.
void OneByOneOverTcp(benchmark::State& state, Caller caller)
{
    constexpr int Requests = 100;
    std::uint64_t syncs = 0;
    std::int64_t requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBase base(OnTheDisk);
        std::string error;
        if (!base.machine) {
            state.SkipWithError("no machine");
            return;
        }
        base.machine->cfg().machine().SetCommunicationMode(LumoCommMode::TCPIP);
        base.machine->cfg().machine().SetPort(0);
        if (!base.intake->StartServer(error)) {
            state.SkipWithError(error.c_str());
            return;
        }
        QTcpSocket client;
        client.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(base.intake->server().ServerPort()));
        if (!client.waitForConnected(5000) || !PumpUntil([&] { return base.intake->server().Sockets().Count() > 0; })) {
            state.SkipWithError("no connection");
            return;
        }
        state.ResumeTiming();
        for (int n = 0; n < Requests; ++n) {
            const std::uint64_t before = platform::FileSyncCount();
            client.write(Request(n, caller).c_str());
            client.flush();
            std::string answer;
            const bool answered = PumpUntil([&] {
                if (base.intake->tcpQueue().Count() > 0)
                    requests += base.intake->ReadTick();
                answer += client.readAll().toStdString();
                return answer.find("</lumo>") != std::string::npos;
            });
            syncs += platform::FileSyncCount() - before;
            if (!answered) {
                state.SkipWithError("no answer");
                return;
            }
        }
        state.PauseTiming();
        base.intake->StopServer();
        state.ResumeTiming();
    }
    Report(state, syncs, requests);
}

void OneTcpRequestWithoutDevice(benchmark::State& state) { OneByOneOverTcp(state, Caller::NoDevice); }
void OneTcpRequestForADevice(benchmark::State& state) { OneByOneOverTcp(state, Caller::Device); }
BENCHMARK(OneTcpRequestWithoutDevice)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(OneTcpRequestForADevice)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void OneFileRequestWithoutDevice(benchmark::State& state) { OneByOne(state, Caller::NoDevice); }
void OneFileRequestForADevice(benchmark::State& state) { OneByOne(state, Caller::Device); }
void TakingABatchOf1000Files(benchmark::State& state) { Batch(state, Caller::NoDevice, OnTheDisk); }
void TakingABatchOf1000FilesForADevice(benchmark::State& state) { Batch(state, Caller::Device, OnTheDisk); }
void CpuPerRequestOnATmpfsWithoutDevice(benchmark::State& state) { Batch(state, Caller::NoDevice, OnATmpfs); }
void CpuPerRequestOnATmpfsForADevice(benchmark::State& state) { Batch(state, Caller::Device, OnATmpfs); }

BENCHMARK(OneFileRequestWithoutDevice)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(OneFileRequestForADevice)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(TakingABatchOf1000Files)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(TakingABatchOf1000FilesForADevice)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(CpuPerRequestOnATmpfsWithoutDevice)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(CpuPerRequestOnATmpfsForADevice)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void Recovering1000Records(benchmark::State& state)
{
    std::uint64_t syncs = 0;
    std::int64_t requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBase base(OnTheDisk);
        if (!base.machine) {
            state.SkipWithError("no machine");
            return;
        }
        // A run that took every file and was killed before it answered any:
        // the files left the input folder, their records are held by no run.
        base.DropAll(Caller::NoDevice);
        TLumoRequestFileLoader loader(base.tmp, nullptr);
        for (int n = 0; n < Files; ++n) {
            std::string version;
            std::optional<TLumoFileTime> time;
            TLumoRequestFileInfo info;
            if (auto request = loader.Load(base.in + "r" + std::to_string(n) + ".arq", version, time, info))
                LumoTakenRequests::Release(request->FileName);
        }
        const std::uint64_t before = platform::FileSyncCount();
        state.ResumeTiming();
        base.intake->ReadTick();
        state.PauseTiming();
        syncs += platform::FileSyncCount() - before;
        const int answers = base.Answers();
        requests += answers;
        if (answers != Files)
            state.SkipWithError("not every record was answered");
        state.ResumeTiming();
    }
    Report(state, syncs, requests);
}
BENCHMARK(Recovering1000Records)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

// What the journal's durability costs on a real disk: a batch of 1000
// request files taken, answered and archived, and the recovery of 1000
// records a killed run left behind. Each request has no device (its caller
// is not configured), so every flush counted is the journal's own. The
// folders lie beside the benchmark program (a real disk where the build
// is, not a tmpfs, which would make every flush free).
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>

#include "engine/LumoIntake.h"
#include "engine/LumoMachine.h"
#include "engine/LumoRequestFileLoader.h"
#include "engine/LumoTakenRequests.h"
#include "platform/SafeFile.h"

namespace {

constexpr int Files = 1000;

std::string Request(int n)
{
    return "<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<lumo><request id=\"{6F1C2A40-1B2D-4E5F-8A9B-" +
           std::to_string(100000000000LL + n) +
           "}\" type=\"ping\" version=\"2.1\"><authorMessage><time>2026-12-14T10:00:00.000</time>"
           "<authorId>POKLADNA</authorId><authorName>Pokladna</authorName><responseFileName>answer" +
           std::to_string(n) + ".ars</responseFileName></authorMessage><data/></request></lumo>\r\n";
}

// A base folder with its machine; removed with the object.
struct TBase {
    QTemporaryDir dir{QStringLiteral(LUMO_BENCH_DIR "/journal-XXXXXX")};
    std::string in, out, tmp, archive;
    std::unique_ptr<TLumoMachine> machine;
    std::unique_ptr<TLumoIntake> intake;  // freed before the machine it feeds

    TBase()
    {
        const std::string base = dir.path().toStdString() + "/";
        in = base + "Data/In/";
        out = base + "Data/Out/";
        tmp = base + "Tmp/";
        archive = base + "Data/Archive/";
        for (const std::string& folder : {in, out, tmp, archive})
            QDir().mkpath(QString::fromStdString(folder));
        std::string error;
        machine = TLumoMachine::Create(base + "lumo.cfg", in, out, tmp, archive, error);
        if (machine) {
            intake = std::make_unique<TLumoIntake>(*machine);
            intake->SetRetryWait([](int) {});
        }
    }
    void Drop()
    {
        for (int n = 0; n < Files; ++n)
            std::ofstream(in + "r" + std::to_string(n) + ".arq", std::ios::binary) << Request(n);
    }
};

void TakingABatchOf1000Files(benchmark::State& state)
{
    std::uint64_t syncs = 0;
    std::int64_t requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBase base;
        if (!base.machine) {
            state.SkipWithError("no machine");
            return;
        }
        base.Drop();
        const std::uint64_t before = platform::FileSyncCount();
        state.ResumeTiming();
        const int taken = base.intake->ReadTick();
        state.PauseTiming();
        syncs += platform::FileSyncCount() - before;
        requests += taken;
        if (taken != Files)
            state.SkipWithError("not every file was taken");
        state.ResumeTiming();
    }
    state.counters["fsyncs_per_request"] = requests ? static_cast<double>(syncs) / static_cast<double>(requests) : 0;
}
BENCHMARK(TakingABatchOf1000Files)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void Recovering1000Records(benchmark::State& state)
{
    std::uint64_t syncs = 0;
    std::int64_t requests = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TBase base;
        if (!base.machine) {
            state.SkipWithError("no machine");
            return;
        }
        // A run that took every file and was killed before it answered any:
        // the files left the input folder, their records are held by no run.
        base.Drop();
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
        const int answers = static_cast<int>(QDir(QString::fromStdString(base.out)).entryList(QDir::Files).size());
        requests += answers;
        if (answers != Files)
            state.SkipWithError("not every record was answered");
        state.ResumeTiming();
    }
    state.counters["fsyncs_per_request"] = requests ? static_cast<double>(syncs) / static_cast<double>(requests) : 0;
}
BENCHMARK(Recovering1000Records)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// What the answers kept for resends cost the event loop: the minute's
// expiry and a lookup, with a day of traffic in the store and with none
// (every request is looked up, also one for no device). The look at every
// entry's age that expiry once took is measured beside them.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sys/stat.h>

#include "engine/LumoKeptAnswers.h"

namespace fs = std::filesystem;

namespace {

// A store with `entries` entries spread over the day's 24 hours of writing.
struct Store {
    explicit Store(int entries)
    {
        const std::string tmp = dir.path().toStdString() + "/";
        // The hours as the store names them, around its "now".
        const std::int64_t nowHour = TLumoKeptAnswers(tmp).NowSeconds() / TLumoKeptAnswers::BucketSeconds;
        for (int i = 0; i < entries; ++i) {
            const std::string folder = tmp + "Kept/h" + std::to_string(nowHour - i % 24) + "/";
            fs::create_directories(folder);
            std::ofstream(folder + std::to_string(i) + ".kept") << "author=4c\nid=31\n\n<lumo/>";
        }
        kept = std::make_unique<TLumoKeptAnswers>(tmp);
        folder = tmp + "Kept/";
    }
    QTemporaryDir dir;
    std::unique_ptr<TLumoKeptAnswers> kept;
    std::string folder;
};

void BM_ExpireOfADaysStore(benchmark::State& state)
{
    Store store(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.kept->Expire());
}
BENCHMARK(BM_ExpireOfADaysStore)->Arg(20000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_LookupOfANewRequest(benchmark::State& state)
{
    Store store(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(store.kept->Find("LEDRA", "{nový}"));
}
BENCHMARK(BM_LookupOfANewRequest)->Arg(0)->Arg(20000)->Unit(benchmark::kMicrosecond);

// The expiry of before: the age of every entry by lstat.
void BM_LstatOfEveryEntry(benchmark::State& state)
{
    Store store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int seen = 0;
        for (const auto& entry : fs::recursive_directory_iterator(store.folder)) {
            struct stat st {};
            seen += ::lstat(entry.path().c_str(), &st) == 0;
        }
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_LstatOfEveryEntry)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

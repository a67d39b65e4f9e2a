// The tray's share of a request's CPU time: the state turns to processing
// and back for every request, and the main window, the application and the
// tray show the state's icon.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdlib>

#include "app/LumoTrayIcons.h"

namespace {

void TrayIconsOfOneRequest(benchmark::State& state)
{
    QWidget window;
    for (auto _ : state) {
        for (const TLumoTrayState shown : {TLumoTrayState::Processing, TLumoTrayState::Running}) {
            const QIcon& icon = LumoTrayIcon(shown);
            window.setWindowIcon(icon);
            benchmark::DoNotOptimize(icon.cacheKey());
        }
    }
}
BENCHMARK(TrayIconsOfOneRequest)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
// One operator key with the trace on, against the length of the trace: the
// real calculator window on Qt's offscreen platform, its trace list holding
// Lines lines before the key; each key appends lines and selects the last,
// and the event loop then lays out and paints as it would for the user.
// The times at different lengths, measured in the same run, are the peers:
// x_shortest is a key's time over the key's at the shortest length, and the
// fitted complexity says how the time grows with the length.
#include "app/windows.h"
#include "calc/calculator.h"
#include "platform/forms/engine.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr int ShortestTrace = 256;

Calculator& openCalculator() {
    Calculator& c = forms::form<Calculator>();
    c.show();
    c.Command1.press(); // the trace on
    QApplication::processEvents();
    return c;
}

void BM_OperatorKeyWithTrace(benchmark::State& state) {
    Calculator& c = openCalculator();
    const int lines = static_cast<int>(state.range(0));
    c.List2.clear();
    for (int i = 0; i < lines; ++i)
        c.List2.addItem(std::to_string(i) + ".");
    c.List2.setListIndex(lines - 1);
    QApplication::processEvents();
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        c.number(7).press();
        c.Operator(1).press(); // "+": writes "7." and "+", selects the last
        QApplication::processEvents();
        spent += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        while (c.List2.listCount() > lines)
            c.List2.removeItem(c.List2.listCount() - 1);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    // The peer: the key at the shortest length, run first in this process.
    const double perKey = std::chrono::duration<double>(spent).count() / double(state.iterations());
    static double shortest = 0;
    if (lines == ShortestTrace) // the last of its runs, before any longer length
        shortest = perKey;
    state.counters["x_shortest"] = perKey / shortest;
    state.SetComplexityN(lines);
    c.unload();
    QApplication::processEvents();
}
BENCHMARK(BM_OperatorKeyWithTrace)
    ->RangeMultiplier(4)
    ->Range(ShortestTrace, 65536)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir config;
    qputenv("MARNE_CONFIG_DIR", config.path().toLocal8Bit());
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    forms::initialise();
    registerWindows();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    forms::shutdown();
    return 0;
}

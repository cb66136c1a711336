// SPDX-License-Identifier: GPL-3.0-or-later
// The conversions every clock tick and calculator key goes through.
#include "runtime/builtins.h"

#include <benchmark/benchmark.h>

namespace {

// Times four benchmarks of text and date conversions, one or more calls per pass. Each result goes
// through DoNotOptimize so that the compiler cannot drop the call as unused. BENCHMARK registers
// each function before main runs, and BENCHMARK_MAIN then runs those selected.
void BM_DisplayText(benchmark::State& state) {
    double x = 1.0 / 3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(builtins::displayText(x));
        // The operand moves on each pass (0.333..., 1.583..., 2.833...), so the digits to format
        // vary.
        x += 1.25;
    }
}
BENCHMARK(BM_DisplayText);

void BM_ToNumber(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(builtins::toNumber(" 12345.678901"));
    }
}
BENCHMARK(BM_ToNumber);

void BM_ParseDate(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(builtins::parseDate("1/31/1994 6:30:00 PM"));
    }
}
BENCHMARK(BM_ParseDate);

// What the clock formats every two seconds.
void BM_ClockLine(benchmark::State& state) {
    // Built once outside the loop, so that only the formatting is timed.
    const auto now = runtime::Value::date(builtins::makeDateTime(1994, 6, 5, 21, 5, 0).value());
    for (auto _ : state) {
        benchmark::DoNotOptimize(builtins::formatValue(now, "MMM d"));
        benchmark::DoNotOptimize(builtins::formatValue(now, "h:mm AM/PM"));
        benchmark::DoNotOptimize(builtins::formatValue(0.88, "00%"));
    }
}
BENCHMARK(BM_ClockLine);

} // namespace

BENCHMARK_MAIN();

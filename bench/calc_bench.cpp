// Key throughput of the calculator engine: a long mixed sequence of digits,
// decimal points, operators, function keys, clears, pastes and drops, with the
// trace on so that every trace line is built as the window would receive it;
// and every case of tests/data/calc_keys.txt replayed from a blank start.
#include "calc_driver.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

namespace {

using namespace testsupport;

// Mostly digits and operators, as people type; now and then everything else.
std::vector<Press> mixedSequence(std::size_t length) {
    std::mt19937 random(1994);
    std::uniform_int_distribution<int> pick(0, 99);
    std::uniform_int_distribution<int> digit(0, 9);
    const char* ops[] = {"+", "-", "X", "/", "="};
    const char* texts[] = {"12.5", "-3.", "words", "", "1e300", "0."};
    std::vector<Press> keys;
    keys.reserve(length);
    while (keys.size() < length) {
        int p = pick(random);
        if (p < 50)
            keys.push_back({Key::Digit, std::to_string(digit(random))});
        else if (p < 58)
            keys.push_back({Key::Decimal, {}});
        else if (p < 83)
            keys.push_back({Key::Operator, ops[digit(random) % 5]});
        else if (p < 85)
            keys.push_back({Key::ClearAll, {}});
        else if (p < 87)
            keys.push_back({Key::ClearEntry, {}});
        else if (p < 89)
            keys.push_back({Key::Square, {}});
        else if (p < 91)
            keys.push_back({Key::Root, {}});
        else if (p < 93)
            keys.push_back({Key::Absolute, {}});
        else if (p < 95)
            keys.push_back({Key::Whole, {}});
        else if (p < 97)
            keys.push_back({Key::Paste, texts[digit(random) % 6]});
        else
            keys.push_back({Key::Drop, texts[digit(random) % 6]});
    }
    return keys;
}

void BM_EngineKeys(benchmark::State& state) {
    const auto keys = mixedSequence(100000);
    const bool trace = state.range(0) != 0;
    std::size_t traceLines = 0;
    for (auto _ : state) {
        CalcEngine e({
            .appendTrace = [&](const std::string& line) { traceLines += line.size() != 0; },
            .selectLastTrace = {},
            .showMessage = {},
            .beep = {},
        });
        e.initialise();
        if (trace)
            e.toggleTrace();
        for (const Press& k : keys)
            apply(e, k);
        benchmark::DoNotOptimize(e.display());
    }
    benchmark::DoNotOptimize(traceLines);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
    state.SetLabel(trace ? "trace on" : "trace off");
}
BENCHMARK(BM_EngineKeys)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_CaseFile(benchmark::State& state) {
    std::vector<std::vector<Press>> cases;
    std::size_t presses = 0;
    for (const CalcCase& c : readCalcCases(MARNE_CALC_CASES).cases) {
        std::vector<Press> keys = parseKeys(c.keys + " " + c.refused.value_or(""));
        presses += keys.size();
        cases.push_back(std::move(keys));
    }
    if (cases.empty()) {
        state.SkipWithError("no cases in " MARNE_CALC_CASES);
        return;
    }
    for (auto _ : state) {
        for (const std::vector<Press>& keys : cases) {
            Calculator calc(false);
            for (const Press& p : keys)
                apply(calc.engine, p);
            benchmark::DoNotOptimize(calc.engine.display());
        }
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * presses));
}
BENCHMARK(BM_CaseFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

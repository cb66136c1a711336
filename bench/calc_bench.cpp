// SPDX-License-Identifier: GPL-3.0-or-later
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
// Each row: the share in percent, the key, and where its text comes from.
enum class Text { None, Digit, Operator, Outside };
struct Share {
    int percent;
    Key key;
    Text text;
};
constexpr Share shares[] = {
    {50, Key::Digit, Text::Digit},       {8, Key::Decimal, Text::None},
    {25, Key::Operator, Text::Operator}, {2, Key::ClearAll, Text::None},
    {2, Key::ClearEntry, Text::None},    {2, Key::Square, Text::None},
    {2, Key::Root, Text::None},          {2, Key::Absolute, Text::None},
    {2, Key::Whole, Text::None},         {2, Key::Paste, Text::Outside},
    {3, Key::Drop, Text::Outside},
};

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
        const Share* s = shares;
        while (p >= s->percent) {
            p -= s->percent;
            ++s;
        }
        switch (s->text) {
        case Text::None:
            keys.push_back({s->key, {}});
            break;
        case Text::Digit:
            keys.push_back({s->key, std::to_string(digit(random))});
            break;
        case Text::Operator:
            keys.push_back({s->key, ops[digit(random) % 5]});
            break;
        case Text::Outside:
            keys.push_back({s->key, texts[digit(random) % 6]});
            break;
        }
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

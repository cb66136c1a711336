// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the clock's settings file: reading its nine keys and saving
// them, in a typical CLOCK.INI and in files grown by other programs' keys.
// The complexity lines printed at the end show how the cost grows with the
// file's size in bytes (it should be linear: a load reads the file once, a
// save reads it once and writes it once).
#include "files.h"
#include "runtime/profile.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

const fs::path& scratch() {
    static const testsupport::ScratchFolder folder("marne-bench");
    return folder.path();
}

constexpr const char* clockIni = "[Position]\nTop=30\nLeft=13605\n"
                                 "[Colour]\nBackground=12632256\nForeground=0\n"
                                 "[Options]\nDate=0\nTime=-1\nFree=-1\n"
                                 "[Typeface]\nFont=MS Sans Serif\nFontsize=8.25\n";

// A CLOCK.INI whose [Position] section is preceded by `others` keys of
// another program, so every read scans past them.
fs::path makeFile(std::int64_t others) {
    const fs::path p = scratch() / ("clock-" + std::to_string(others) + ".ini");
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out << "[Another Program]\n";
    for (std::int64_t i = 0; i < others; ++i) {
        out << "Setting" << i << "=some value of a typical length\n";
    }
    out << clockIni;
    return p;
}

// As the clock loads: one reading of the file, nine keys looked up in it.
void readNineKeys(const fs::path& file) {
    const profile::Snapshot ini(file);
    benchmark::DoNotOptimize(ini.getInt("Position", "Top", 0));
    benchmark::DoNotOptimize(ini.getInt("Position", "Left", 0));
    benchmark::DoNotOptimize(ini.getString("Colour", "Background", "0"));
    benchmark::DoNotOptimize(ini.getString("Colour", "Foreground", "0"));
    benchmark::DoNotOptimize(ini.getString("Typeface", "Font", "MS Sans Serif"));
    benchmark::DoNotOptimize(ini.getString("Typeface", "Fontsize", "8.25"));
    benchmark::DoNotOptimize(ini.getInt("Options", "Date", 0));
    benchmark::DoNotOptimize(ini.getInt("Options", "Time", -1));
    benchmark::DoNotOptimize(ini.getInt("Options", "Free", -1));
}

// As the clock saves: the nine keys in one replacement. Alternating values,
// so that every save really replaces the file.
void saveNineKeys(const fs::path& file, bool odd) {
    const profile::Entry nine[] = {
        {"Position", "Top", odd ? "31" : "30"},
        {"Position", "Left", "13605"},
        {"Colour", "Background", "12632256"},
        {"Colour", "Foreground", odd ? "255" : "0"},
        {"Options", "Date", "0"},
        {"Options", "Time", "-1"},
        {"Options", "Free", odd ? "1" : "-1"},
        {"Typeface", "Font", "MS Sans Serif"},
        {"Typeface", "Fontsize", odd ? "9.75" : "8.25"},
    };
    if (profile::writePrivateProfileStrings(nine, file)) {
        std::abort();
    }
}

void BM_ReadNineKeys(benchmark::State& state) {
    const fs::path file = makeFile(state.range(0));
    for (auto _ : state) {
        readNineKeys(file);
    }
    const auto bytes = static_cast<std::int64_t>(fs::file_size(file));
    state.SetComplexityN(bytes); // cost against file size
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
// 0 other keys is the typical CLOCK.INI; 10,000 the crowded one.
BENCHMARK(BM_ReadNineKeys)
    ->Arg(0)
    ->Arg(625)
    ->Arg(1250)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Complexity(benchmark::oN);

// One save: one atomic replacement flushed to disk.
void BM_SaveNineKeys(benchmark::State& state) {
    const fs::path file = makeFile(state.range(0));
    bool odd = false;
    for (auto _ : state) {
        saveNineKeys(file, odd = !odd);
    }
    const auto bytes = static_cast<std::int64_t>(fs::file_size(file));
    state.SetComplexityN(bytes);
    state.counters["file_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_SaveNineKeys)
    ->Arg(0)
    ->Arg(2500)
    ->Arg(10000)
    ->Arg(40000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

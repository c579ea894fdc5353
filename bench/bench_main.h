// What the benchmark programs share: the smoke switch, failure reports and
// the run itself.
//
// Each program registers its benchmarks in code so that `--smoke` can run
// every benchmark exactly once on its smallest deck (CI does that, to keep
// them working); without it they run at every size for as long as Google
// Benchmark needs for steady figures.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace ppt7::bench {

// Removes `--smoke` from the arguments; true when it was there.
bool TakeSmokeFlag(int& argc, char** argv);

// Ends the benchmark with an error and makes the program's exit status 1.
void Fail(benchmark::State& state, const char* why);

// Runs the registered benchmarks; 0, or 1 when any of them failed.
int RunRegistered(int argc, char** argv);

// The sizes a benchmark runs at: all of them, or the first one in a smoke run.
std::vector<int64_t> Sizes(bool smoke, std::vector<int64_t> all);

}  // namespace ppt7::bench

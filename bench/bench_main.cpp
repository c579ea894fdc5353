// The smoke switch, the failure flag and the run of the benchmark programs.
#include "bench_main.h"

#include <cstring>

namespace ppt7::bench {
namespace {
// Set by Fail and never cleared, so one failed benchmark is enough for exit status 1.
bool gFailed = false;
}

bool TakeSmokeFlag(int& argc, char** argv) {
    bool smoke = false;
    // Kept arguments move down in place from slot 1: "prog --smoke x" becomes "prog x", argc 2.
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0)
            smoke = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    argv[argc] = nullptr;
    return smoke;
}

void Fail(benchmark::State& state, const char* why) {
    gFailed = true;
    state.SkipWithError(why);
}

int RunRegistered(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // A --smoke that TakeSmokeFlag had not removed first would be rejected here.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return gFailed ? 1 : 0;
}

std::vector<int64_t> Sizes(bool smoke, std::vector<int64_t> all) {
    // Takes the first entry without comparing, so lists must start with their smallest size.
    if (smoke && !all.empty()) return {all.front()};
    return all;
}

}  // namespace ppt7::bench

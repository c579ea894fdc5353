// The open alone: KxStreamOpen (the scan that builds the index) and
// KxStreamClose, over environments of 10^3 to 10^6 index entries and one
// small slide.
//
// Counters:
//   bytes_per_second  bytes of presentation stream per second
//   entries/s         index entries per second
//   entry_time        seconds per index entry (constant when the open is
//                     linear in the index)
//   peak_live_B       peak of the memory layer's live bytes during one open
//   stream_B          bytes of the presentation stream
#include <memory>

#include "bench_main.h"
#include "decks.h"
#include "null_host.h"
#include "platform/memory.h"

namespace ppt7::bench {
namespace {

void BM_Open(benchmark::State& state) {
    static std::unique_ptr<Deck> deck;
    static uint32_t held = 0;
    const uint32_t entries = static_cast<uint32_t>(state.range(0));
    if (!deck || held != entries) {
        deck.reset();
        deck = std::make_unique<Deck>(IndexDeck(entries));
        held = entries;
    }
    NullHost host;
    MemoryStream stream;
    for (auto _ : state) {
        MemoryStreamInit(&stream, deck->stream.data(), deck->stream.size());
        if (host.OpenClose(&stream.ops) != 0) return Fail(state, "the open failed");
    }
    memtest::ResetPeak();
    MemoryStreamInit(&stream, deck->stream.data(), deck->stream.size());
    if (host.OpenClose(&stream.ops) != 0) return Fail(state, "the open failed");

    using benchmark::Counter;
    const double n = static_cast<double>(deck->indexEntries);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(deck->stream.size()));
    state.counters["entries/s"] = Counter(n, Counter::kIsIterationInvariantRate);
    state.counters["entry_time"] = Counter(n, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["peak_live_B"] = Counter(static_cast<double>(memtest::PeakLiveBytes()));
    state.counters["entries"] = Counter(n);
    state.counters["stream_B"] = Counter(static_cast<double>(deck->stream.size()));
}

}  // namespace
}  // namespace ppt7::bench

int main(int argc, char** argv) {
    using namespace ppt7::bench;
    const bool smoke = TakeSmokeFlag(argc, argv);
    auto* b = benchmark::RegisterBenchmark("BM_Open", BM_Open);
    for (int64_t entries : Sizes(smoke, {1000, 10000, 100000, 1000000})) b->Arg(entries);
    b->Unit(benchmark::kMillisecond);
    if (smoke) b->Iterations(1);
    return RunRegistered(argc, argv);
}

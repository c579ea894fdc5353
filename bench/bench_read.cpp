// Reading whole presentations: the filter, driven by the null host, over the
// text-, shape- and picture-heavy decks of 10 to 10,000 slides.
//
// Counters of every run:
//   bytes_per_second  bytes of presentation stream read per second
//   records/s         record headers of the stream per second
//   slides/s          slides per second
//   slide_time        seconds per slide (compare it across deck sizes)
//   peak_live_B       peak of the memory layer's live bytes during one read
//                     (the instance block included)
//   rss_peak_B        peak resident bytes of the process during one read
//   rss_growth_B      rss_peak_B less the resident bytes before that read
//                     (the deck itself is resident before it)
#include <memory>
#include <string>

#include "bench_main.h"
#include "decks.h"
#include "null_host.h"
#include "platform/memory.h"
#include "process_memory.h"

namespace ppt7::bench {
namespace {

// The deck of the running benchmark; a new one is built when the kind or
// the size changes, so only one large deck is held at a time.
const Deck& CurrentDeck(const std::string& kind, uint32_t slides) {
    static std::string heldKind;
    static uint32_t heldSlides = 0;
    static std::unique_ptr<Deck> held;
    if (!held || heldKind != kind || heldSlides != slides) {
        held.reset();
        held = std::make_unique<Deck>(DeckByName(kind, slides));
        heldKind = kind;
        heldSlides = slides;
    }
    return *held;
}

bool ReadWhole(NullHost& host, const Deck& deck, benchmark::State& state) {
    MemoryStream stream;
    MemoryStreamInit(&stream, deck.stream.data(), deck.stream.size());
    ReadOutcome r = host.ReadAll(&stream.ops);
    benchmark::DoNotOptimize(r);
    if (r.openStatus != 0 || r.aborts != 0 || !r.ended || r.sections != deck.slides) {
        static std::string why;
        why = "not read to the end break, one section a slide: open " + std::to_string(r.openStatus) + ", sections " +
              std::to_string(r.sections) + " of " + std::to_string(deck.slides) + ", aborts " +
              std::to_string(r.aborts) + (r.ended ? ", ended" : ", no end break");
        Fail(state, why.c_str());
        return false;
    }
    return true;
}

void BM_Read(benchmark::State& state, const std::string& kind) {
    const Deck& deck = CurrentDeck(kind, static_cast<uint32_t>(state.range(0)));
    NullHost host;
    for (auto _ : state) {
        if (!ReadWhole(host, deck, state)) return;
    }
    // One more read, untimed, for the memory figures.
    memtest::ResetPeak();
    const bool rssReset = ResetPeakResident();
    const uint64_t rssBefore = ResidentBytes();
    if (!ReadWhole(host, deck, state)) return;
    const uint64_t rssPeak = PeakResidentBytes();

    using benchmark::Counter;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(deck.stream.size()));
    state.counters["records/s"] = Counter(static_cast<double>(deck.records), Counter::kIsIterationInvariantRate);
    state.counters["slides/s"] = Counter(deck.slides, Counter::kIsIterationInvariantRate);
    state.counters["slide_time"] = Counter(deck.slides, Counter::kIsIterationInvariantRate | Counter::kInvert);
    state.counters["peak_live_B"] = Counter(static_cast<double>(memtest::PeakLiveBytes()));
    state.counters["rss_peak_B"] = Counter(static_cast<double>(rssPeak));
    if (rssReset) state.counters["rss_growth_B"] = Counter(static_cast<double>(rssPeak - std::min(rssPeak, rssBefore)));
    state.counters["stream_B"] = Counter(static_cast<double>(deck.stream.size()));
}

}  // namespace
}  // namespace ppt7::bench

int main(int argc, char** argv) {
    using namespace ppt7::bench;
    const bool smoke = TakeSmokeFlag(argc, argv);
    for (const char* kind : {"text", "shape", "picture"}) {
        auto* b = benchmark::RegisterBenchmark((std::string("BM_Read/") + kind).c_str(), BM_Read, std::string(kind));
        for (int64_t slides : Sizes(smoke, {10, 100, 1000, 10000})) b->Arg(slides);
        b->Unit(benchmark::kMillisecond);
        if (smoke) b->Iterations(1);
    }
    return RunRegistered(argc, argv);
}

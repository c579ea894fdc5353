// The null host's read rate through the filter library that hosts load:
//
//   bench_library_rate LIBRARY [KIND [SLIDES [SECONDS]]]
//
// LIBRARY is libppt7filter.so or ppt7filter.dll (loaded with dlopen or
// LoadLibrary, reached through KxGetRtns only); KIND a deck of decks.h (text,
// shape, picture; text by default) of SLIDES slides (100), read whole again
// and again for SECONDS seconds (2). Prints stream megabytes and slides per
// second, so that the DLL under Wine and the Linux library compare.
#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decks.h"
#include "null_host.h"

namespace {

KxGetRtnsFn LoadGetRtns(const char* path) {
#ifdef _WIN32
    HMODULE module = LoadLibraryA(path);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<KxGetRtnsFn>(reinterpret_cast<void (*)()>(GetProcAddress(module, "KxGetRtns")));
#else
    void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    void* symbol = library ? dlsym(library, "KxGetRtns") : nullptr;
    KxGetRtnsFn getRtns = nullptr;
    std::memcpy(&getRtns, &symbol, sizeof getRtns);
    return getRtns;
#endif
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s LIBRARY [text|shape|picture [SLIDES [SECONDS]]]\n", argv[0]);
        return 2;
    }
    KxGetRtnsFn getRtns = LoadGetRtns(argv[1]);
    if (getRtns == nullptr) {
        std::fprintf(stderr, "%s: cannot load %s or find its KxGetRtns\n", argv[0], argv[1]);
        return 1;
    }
    const std::string kind = argc > 2 ? argv[2] : "text";
    const long slides = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 100;
    const double seconds = argc > 4 ? std::strtod(argv[4], nullptr) : 2.0;
    const ppt7::bench::Deck deck = ppt7::bench::DeckByName(kind, static_cast<uint32_t>(slides > 0 ? slides : 1));
    if (deck.stream.empty()) {
        std::fprintf(stderr, "%s: unknown deck kind '%s'\n", argv[0], kind.c_str());
        return 2;
    }

    ppt7::bench::NullHost host(getRtns);
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    uint64_t reads = 0;
    double elapsed = 0;
    do {
        ppt7::bench::MemoryStream stream;
        ppt7::bench::MemoryStreamInit(&stream, deck.stream.data(), deck.stream.size());
        const ppt7::bench::ReadOutcome outcome = host.ReadAll(&stream.ops);
        if (!outcome.ended || outcome.sections != deck.slides) {
            std::fprintf(stderr, "%s: the read did not reach the end of the %u slides\n", argv[0], deck.slides);
            return 1;
        }
        ++reads;
        elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    } while (elapsed < seconds);

    const double megabytes = static_cast<double>(deck.stream.size()) * static_cast<double>(reads) / 1e6;
    std::printf("%s deck, %u slides, %zu bytes: %llu reads in %.2f s: %.1f MB/s, %.0f slides/s\n", kind.c_str(),
                deck.slides, deck.stream.size(), static_cast<unsigned long long>(reads), elapsed, megabytes / elapsed,
                static_cast<double>(deck.slides) * static_cast<double>(reads) / elapsed);
    return 0;
}

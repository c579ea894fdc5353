// make_seeds TARGET DIR: writes the seed corpus of one fuzz target into DIR.
//
// fuzz_stream gets the presentation streams of the deck catalogue
// (seed_decks.h), in both byte orders, and a few damaged ones; fuzz_compound
// gets the same decks in compound files, half of them with a property set.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "seed_decks.h"

namespace {

using ppt7::test::Bytes;

void write(const std::filesystem::path& dir, const std::string& name, const Bytes& bytes) {
    std::ofstream out(dir / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", (dir / name).c_str());
        std::exit(1);
    }
}

// Damaged streams the fuzzer would take long to find from whole decks.
void writeDamaged(const std::filesystem::path& dir, const Bytes& deck) {
    write(dir, "empty", Bytes{});
    write(dir, "one_byte_little", Bytes{3});
    write(dir, "half", Bytes(deck.begin(), deck.begin() + static_cast<long>(deck.size() / 2)));
    ppt7::test::StreamWriter w(ppt7::test::Order::Little);
    w.Header(3, 0xFFFF, 0xFFFFFFF0u);  // a document that claims almost 4 GiB
    w.Header(1010, 0xFFFF, 0);         // an empty environment
    w.Header(2000, 0xFFFF, 0xFFFFFFFFu, 10);
    write(dir, "huge_lengths", w.bytes());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_seeds fuzz_stream|fuzz_compound DIR\n");
        return 2;
    }
    const std::string target = argv[1];
    const std::filesystem::path dir = argv[2];
    std::filesystem::create_directories(dir);
    const ppt7::test::PropertyPlan properties = ppt7::seeds::SeedProperties();
    int i = 0;
    Bytes first;
    for (const ppt7::seeds::NamedDeck& deck : ppt7::seeds::Decks()) {
        Bytes stream = ppt7::seeds::BuildDeck(deck.plan);
        if (first.empty()) first = stream;
        if (target == "fuzz_stream") {
            write(dir, deck.name, stream);
        } else if (target == "fuzz_compound") {
            write(dir, deck.name + ".ppt", ppt7::test::BuildCompoundFile(stream, (i % 2 == 0) ? &properties : nullptr));
        } else {
            std::fprintf(stderr, "make_seeds: unknown target %s\n", target.c_str());
            return 2;
        }
        ++i;
    }
    if (target == "fuzz_stream") writeDamaged(dir, first);
    return 0;
}

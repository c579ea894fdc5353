// Writes one generated deck to a file, for measuring whole commands on it:
//
//   bench_make_deck KIND SLIDES OUT [--stream]
//
// KIND is text, shape, picture or screenshot (the decks of the benchmarks), or one of
// the hostile decks: marks (SLIDES text frames of 65,535 paragraph marks on
// one slide) or master (a master of SLIDES objects shown by SLIDES slides). The file is
// a compound file holding the presentation stream as "PowerPoint Document",
// like a real presentation; with --stream it is the bare stream.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "decks.h"

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s text|shape|picture|screenshot|logo|marks|master SLIDES OUT [--stream]\n", argv[0]);
        return 2;
    }
    const std::string kind = argv[1];
    const long slides = std::strtol(argv[2], nullptr, 10);
    const bool bare = argc > 4 && std::strcmp(argv[4], "--stream") == 0;
    if (slides < 1 || slides > 1000000) {
        std::fprintf(stderr, "%s: SLIDES must be 1 to 1000000\n", argv[0]);
        return 2;
    }
    ppt7::bench::Deck deck = ppt7::bench::DeckByName(kind, static_cast<uint32_t>(slides));
    if (deck.stream.empty()) {
        std::fprintf(stderr, "%s: unknown deck kind '%s'\n", argv[0], kind.c_str());
        return 2;
    }
    const ppt7::test::Bytes file = bare ? deck.stream : ppt7::test::BuildCompoundFile(deck.stream);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[3]);
        return 1;
    }
    std::printf("%s: %s deck, %u slides, %zu stream bytes, %llu records, %zu file bytes\n", argv[3], kind.c_str(),
                deck.slides, deck.stream.size(), static_cast<unsigned long long>(deck.records), file.size());
    return 0;
}

// make_seeds: writes what the fuzz targets start from.
//
//   make_seeds fuzz_stream|fuzz_compound DIR   the seed corpus of one target
//   make_seeds headers FILE                    the record-header dictionary
//   make_seeds fuzz_metafile DIR               the metafile player's seeds (metafile_seeds.cpp)
//   make_seeds fuzz_render DIR                 fuzz_compound's seeds and decks of pictures (render_seeds.cpp)
//   make_seeds regressions DIR                 the inputs of fuzz/regressions/
//
// Seeds: every deck of the catalogue (seed_decks.h) in both byte orders, the
// benchmark decks at their smallest and a slide of text boxes, all whole and
// a few kilobytes each; for fuzz_stream a few damaged streams; and the cuts
// of every real deck in the corpus folder the build knows (real_cuts.h), so
// that the fuzzer starts from real environments, masters and slides. The
// compound seeds hold the same streams, half of the built ones with a
// property set, the real cuts with their deck's own.
//
// The dictionary holds every record header the catalogue's decks contain,
// as its 16 bytes in both byte orders (by type, kind and instance; the
// length of an atom as the catalogue writes it).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "decks.h"
#include "metafile_seeds.h"
#include "ppt7/filter.h"
#include "real_cuts.h"
#include "record_tree.h"
#include "regressions.h"
#include "render_seeds.h"
#include "seed_decks.h"

namespace {

namespace fs = std::filesystem;
using ppt7::test::Bytes;

void write(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "make_seeds: cannot write %s\n", path.c_str());
        std::exit(1);
    }
}

struct Seed {
    std::string name;
    Bytes stream;
    bool withProperties = false;
};

// The whole decks: the catalogue, then the benchmark decks and text boxes.
std::vector<Seed> WholeDecks() {
    std::vector<Seed> decks;
    int i = 0;
    for (const ppt7::seeds::NamedDeck& deck : ppt7::seeds::Decks())
        decks.push_back({deck.name, ppt7::seeds::BuildDeck(deck.plan), i++ % 2 == 0});
    decks.push_back({"bench_text", ppt7::bench::TextHeavyDeck(2).stream, true});
    decks.push_back({"bench_shapes", ppt7::bench::ShapeHeavyDeck(1).stream, false});
    decks.push_back({"bench_pictures", ppt7::bench::PictureHeavyDeck(1).stream, true});
    decks.push_back({"bench_index", ppt7::bench::IndexDeck(12).stream, false});
    ppt7::test::PresentationPlan boxes = ppt7::seeds::BaseDeck();
    boxes.slides[0].body = [](ppt7::test::StreamWriter& w) {
        ppt7::test::TextFramePlan title;
        title.text = "A title\r";
        ppt7::test::TextBox(w, title);
        ppt7::test::TextBox(w, ppt7::seeds::RichText());
    };
    decks.push_back({"text_boxes", ppt7::seeds::BuildDeck(boxes), true});
    return decks;
}

// Damaged streams the fuzzer would take long to find from whole decks.
void writeDamaged(const fs::path& dir, const Bytes& deck) {
    write(dir / "empty", Bytes{});
    write(dir / "one_byte_little", Bytes{3});
    write(dir / "half", Bytes(deck.begin(), deck.begin() + static_cast<long>(deck.size() / 2)));
    ppt7::test::StreamWriter w(ppt7::test::Order::Little);
    w.Header(3, 0xFFFF, 0xFFFFFFF0u);  // a document that claims almost 4 GiB
    w.Header(1010, 0xFFFF, 0);         // an empty environment
    w.Header(2000, 0xFFFF, 0xFFFFFFFFu, 10);
    write(dir / "huge_lengths", w.bytes());
}

// Cuts of the real decks in the corpus folder, when there is one.
void writeRealCuts(const std::string& target, const fs::path& dir) {
    std::error_code error;
    if (!fs::is_directory(PPT7_CORPUS_DIR, error)) return;
    for (const fs::directory_entry& entry : fs::directory_iterator(PPT7_CORPUS_DIR, error)) {
        Bytes stream, properties;
        if (!entry.is_regular_file() || !ppt7::fuzz::ReadCompoundStreams(entry.path().string(), stream, properties))
            continue;
        const std::string name = "real_" + entry.path().stem().string();
        for (const ppt7::fuzz::RealCut& cut : ppt7::fuzz::CutsOf(stream, name)) {
            if (target == "fuzz_stream") {
                write(dir / cut.name, cut.stream);
            } else {
                std::vector<std::pair<std::string, Bytes>> streams;
                if (!properties.empty()) streams.push_back({KX_PROPERTY_STREAM_NAME, properties});
                write(dir / (cut.name + ".ppt"), ppt7::test::BuildCompoundFile(cut.stream, nullptr, streams));
            }
        }
    }
}

int writeSeeds(const std::string& target, const fs::path& dir) {
    fs::create_directories(dir);
    const ppt7::test::PropertyPlan properties = ppt7::seeds::SeedProperties();
    const std::vector<Seed> decks = WholeDecks();
    for (const Seed& deck : decks) {
        if (target == "fuzz_stream") {
            write(dir / deck.name, deck.stream);
        } else {
            write(dir / (deck.name + ".ppt"),
                  ppt7::test::BuildCompoundFile(deck.stream, deck.withProperties ? &properties : nullptr));
        }
    }
    if (target == "fuzz_stream") writeDamaged(dir, decks.front().stream);
    writeRealCuts(target, dir);
    return 0;
}

// One dictionary line: the header's 16 bytes as escapes.
std::string entry(const std::string& name, uint32_t type, uint32_t kind, uint32_t length, uint32_t instance,
                  ppt7::test::Order order) {
    ppt7::test::StreamWriter w(order);
    w.Header(type, kind, length, instance);
    std::string line = name + "=\"";
    char hex[5];
    for (uint8_t byte : w.bytes()) {
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        line += hex;
    }
    return line + "\"\n";
}

int writeHeaders(const fs::path& file) {
    // (type, kind, instance) -> the length of the first such record.
    std::map<std::tuple<uint32_t, uint32_t, uint32_t>, uint32_t> headers;
    for (const ppt7::seeds::NamedDeck& deck : ppt7::seeds::Decks()) {
        if (deck.plan.order != ppt7::test::Order::Little) continue;
        ppt7::fuzz::RecordTree tree = ppt7::fuzz::ParseRecords(ppt7::seeds::BuildDeck(deck.plan));
        ppt7::fuzz::ForEachRecord(tree.records, [&](const ppt7::fuzz::Record& r) {
            // A container's length is its children's: the dictionary gives it as 0.
            const uint32_t length = r.container ? 0 : static_cast<uint32_t>(r.payload.size());
            headers.emplace(std::tuple{r.type, r.kind, r.instance}, length);
        });
    }
    std::string text =
        "# Record headers of the seed decks (16 bytes: type, kind, length, instance), in both byte orders.\n";
    for (const auto& [key, length] : headers) {
        const auto& [type, kind, instance] = key;
        std::string name =
            "hdr_" + std::to_string(type) + (kind == 0xFFFF ? "_container" : "_" + std::to_string(length));
        if (instance != 0) name += "_i" + std::to_string(instance);
        text += entry(name + "_le", type, kind, length, instance, ppt7::test::Order::Little);
        text += entry(name + "_be", type, kind, length, instance, ppt7::test::Order::Big);
    }
    std::ofstream out(file, std::ios::binary);
    out << text;
    return out ? 0 : 1;
}

int writeRegressions(const fs::path& dir) {
    for (const ppt7::fuzz::RegressionInput& input : ppt7::fuzz::RegressionInputs()) {
        const fs::path sub = dir / (input.compound ? "compound" : "stream");
        fs::create_directories(sub);
        write(sub / input.name, input.bytes);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string what = argc == 3 ? argv[1] : "";
    if (what == "fuzz_stream" || what == "fuzz_compound") return writeSeeds(what, argv[2]);
    if (what == "headers") return writeHeaders(argv[2]);
    if (what == "fuzz_metafile") return ppt7::fuzz::WriteMetafileSeeds(argv[2]);
    if (what == "fuzz_render") return writeSeeds("fuzz_compound", argv[2]) || ppt7::fuzz::WriteRenderSeeds(argv[2]);
    if (what == "regressions") return writeRegressions(argv[2]);
    std::fprintf(stderr, "usage: make_seeds fuzz_stream|fuzz_compound|fuzz_metafile|fuzz_render DIR | headers FILE | regressions DIR\n");
    return 2;
}

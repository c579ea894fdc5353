// The regression inputs (regressions.h). fuzz/regressions/README.md says what
// each of them once did and what mended it.
//
// The fuzz host picks its ways by the input's size (fuzz_host.h): an input
// whose fault lay in a host that leaves SoAbort by longjmp gets a size that
// leaves 3 when divided by 4.
#include "regressions.h"

#include <functional>
#include <stdexcept>

#include "ppt7/filter.h"
#include "seed_decks.h"

namespace ppt7::fuzz {
namespace {

using test::Bytes;
using test::StreamWriter;

constexpr uint32_t kContainer = 0xFFFF;

uint32_t LE32At(const Bytes& b, size_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void PutLE32At(Bytes& b, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The first header of this type and kind at or after `from` in a
// little-endian stream.
size_t HeaderAt(const Bytes& b, uint32_t type, uint32_t kind, size_t from = 0) {
    for (size_t at = from; at + 16 <= b.size(); ++at)
        if (LE32At(b, at) == type && LE32At(b, at + 4) == kind) return at;
    throw std::logic_error("regression input: no record of type " + std::to_string(type));
}

Bytes DeckWithBody(const std::function<void(StreamWriter&)>& body) {
    test::PresentationPlan p;
    p.slides[0].body = body;
    return seeds::BuildDeck(p);
}

// The first `keep` bytes and up to three more, so that the size leaves 3
// when divided by 4 (a host that leaves SoAbort by longjmp).
Bytes CutForLongjmp(const Bytes& b, size_t keep) {
    while (keep % 4 != 3) ++keep;
    return Bytes(b.begin(), b.begin() + static_cast<long>(keep));
}

// The bytes and zeros after them, to a size that leaves 3 when divided by 4.
Bytes PaddedForLongjmp(Bytes b) {
    while (b.size() % 4 != 3) b.push_back(0);
    return b;
}

Bytes RawPropertySet(uint32_t count, const std::string& title, bool terminate) {
    Bytes b(48, 0);
    test::PutLE32(b, 0);
    test::PutLE32(b, count);
    test::PutLE32(b, 2);   // the title
    test::PutLE32(b, 16);  // its offset
    test::PutLE32(b, 30);  // a string
    test::PutLE32(b, static_cast<uint32_t>(title.size()) + 1);
    b.insert(b.end(), title.begin(), title.end());
    if (terminate) b.push_back(0);
    return b;
}

Bytes WithPropertySet(const Bytes& propertySet) {
    return test::BuildCompoundFile(seeds::BuildDeck(test::PresentationPlan{}), nullptr,
                                   {{KX_PROPERTY_STREAM_NAME, propertySet}});
}

}  // namespace

std::vector<RegressionInput> RegressionInputs() {
    std::vector<RegressionInput> in;
    auto stream = [&in](const std::string& name, Bytes b) { in.push_back({name, false, std::move(b)}); };
    auto compound = [&in](const std::string& name, Bytes b) { in.push_back({name, true, std::move(b)}); };

    {  // The main master's colour count ending past 2^32.
        Bytes deck = seeds::BuildDeck(test::PresentationPlan{});
        const size_t list = HeaderAt(deck, 1012, kContainer, HeaderAt(deck, 1016, kContainer));
        PutLE32At(deck, list + 32, 0x7FFFFFFF);
        stream("master_colour_count_past_2_32", deck);
    }
    {  // A slide's colour list of 40 colours, then a shape.
        test::PresentationPlan p;
        p.slides[0].colours = std::vector<test::Colour>(40, test::Colour{1, 2, 3});
        p.slides[0].body = [](StreamWriter& w) {
            test::Shape(w, test::ShapeFields{});
            test::Style(w, test::StyleFields{});
        };
        stream("sound_colour_list_of_40", seeds::BuildDeck(p));
    }
    {  // The last master has a child after its style atom, and the master list ends the stream.
        test::PresentationPlan p;
        p.secondMaster.body = [](StreamWriter& w) { test::Line(w, 0, 0, 10, 10); };
        stream("sound_master_list_ends_the_stream", test::BuildPresentation(p));
    }
    stream("atom_ending_past_2_32", DeckWithBody([](StreamWriter& w) { w.Header(4444, 0, 0xFFFFFFF0u); }));
    {  // A main master of length 0 whose children follow it: a walk sent back.
        Bytes deck = seeds::BuildDeck(test::PresentationPlan{});
        PutLE32At(deck, HeaderAt(deck, 1016, kContainer) + 8, 0);
        stream("main_master_of_length_0", deck);
    }
    {  // A slide list of almost 4 GiB.
        Bytes deck = seeds::BuildDeck(test::PresentationPlan{});
        PutLE32At(deck, HeaderAt(deck, 2000, kContainer) + 8, 0xFFFFF000u);
        stream("slide_list_of_4_gib", deck);
    }
    {  // A tab stop atom of 4 GiB in the environment.
        StreamWriter w(test::Order::Little);
        w.Header(3, kContainer, 1064);
        w.Header(1010, kContainer, 1048);
        w.Header(4016, kContainer, 1032);
        w.Header(4070, 0, 0xFFFFFF00u);
        w.Zeros(64);
        stream("tab_stops_of_4_gib", w.bytes());
    }
    stream("polygon_count_2_32", DeckWithBody([](StreamWriter& w) {
               test::Polygon(w, test::Rect{0, 0, 100, 100}, test::Rect{0, 0, 1000, 1000}, 0xFFFFFFFFu, true);
               test::Style(w, test::StyleFields{});
               test::PolygonPointsRecord(w, {{0, 0}, {10, 5}, {20, 0}});
           }));
    {  // Cut inside a text frame's character runs, read by a host that leaves SoAbort by longjmp.
        const Bytes deck = DeckWithBody(seeds::TextBody);
        stream("text_runs_cut_longjmp", CutForLongjmp(deck, HeaderAt(deck, 2028, kContainer) + 52));
    }
    {  // Cut after a polygon's points read before their style atom, the same host.
        const Bytes deck = DeckWithBody([](StreamWriter& w) {
            test::Polygon(w, test::Rect{0, 0, 100, 100}, test::Rect{0, 0, 100, 100}, 3, true);
            test::PolygonPointsRecord(w, {{0, 0}, {1, 1}, {2, 0}});
        });
        const size_t points = HeaderAt(deck, 3035, 0);
        stream("polygon_points_cut_longjmp", CutForLongjmp(deck, points + 16 + LE32At(deck, points + 8)));
    }
    {  // A picture-shape background whose records never come, the same host.
        test::PresentationPlan p;
        p.slides[0].followMasterBackground = false;
        p.slides[0].style.fillKind = 7;
        stream("background_picture_never_comes_longjmp", PaddedForLongjmp(seeds::BuildDeck(p)));
    }
    {  // A header/footer container whose first child is not its atom.
        Bytes deck = seeds::BuildDeck(test::PresentationPlan{});
        PutLE32At(deck, HeaderAt(deck, 4057, kContainer) + 16, 4444);
        stream("header_footer_without_its_atom", deck);
    }
    {  // Pictures, a picture shape and a picture fill: packed fields the section start and the scan read.
        test::PresentationPlan p;
        p.pictures = {Bytes(24, 0x5A)};
        p.slides[0].body = seeds::PictureShapeBody;
        stream("sound_picture_shape_and_list", seeds::BuildDeck(p));
    }

    compound("property_count_2_32", WithPropertySet(RawPropertySet(0xFFFFFFFFu, "Plan", true)));
    compound("property_title_without_its_zero", WithPropertySet(RawPropertySet(1, std::string(300, 'x'), false)));
    {
        Bytes set = RawPropertySet(1, "Plan", true);
        PutLE32At(set, 60, 0x7FFFFFF0u);
        compound("property_offset_past_the_end", WithPropertySet(set));
    }
    compound("property_set_shorter_than_its_header", WithPropertySet(Bytes(40, 0)));
    return in;
}

}  // namespace ppt7::fuzz

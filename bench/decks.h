// Generated presentations for the benchmarks, built with the DeckBuilder.
//
// Each deck is a whole presentation stream (little-endian, like the real
// files) with the figures a benchmark reports per unit of work: its size,
// its records and its slides.
//
//  - TextHeavyDeck: five text boxes a slide (a title and four bodies), each
//    with several paragraphs, tabs and line breaks, a dozen character runs
//    over four fonts, bullets on most paragraphs, a ruler with tab stops.
//  - ShapeHeavyDeck: every form shape (turned, mirrored, at several adjust
//    values), lines, arcs, polygons, and every fill kind (colour, brush,
//    pattern, two-colour pattern, shadings, picture fill).
//  - PictureHeavyDeck: one picture record of 16 KB in the environment per
//    slide, three cropped picture shapes a slide and a picture fill.
//  - ScreenshotDeck: a picture a slide, each a metafile of its own that
//    wraps an 8-bit DIB of 640 x 480 (64 colours), as real decks hold
//    screenshots: the pictures a renderer draws (the other decks' pictures
//    are bytes no decoder reads).
//  - LogoMasterDeck: the text-heavy slides over a master that shows a logo,
//    a metafile of a mask and an image whose bitmaps start one unit left of
//    its window (as a real deck's master does).
//  - IndexDeck: one small slide behind an environment of `entries` index
//    entries (pictures, rulers with their tab stops, fonts, reserved slots):
//    the work of the open alone.
#pragma once

#include <cstdint>
#include <string>

#include "support/deck_builder.h"

namespace ppt7::bench {

struct Deck {
    test::Bytes stream;
    uint32_t slides = 0;
    uint64_t records = 0;       // record headers in the stream (CountRecords)
    uint64_t indexEntries = 0;  // entries of the four lists the open builds
};

Deck TextHeavyDeck(uint32_t slides);
Deck ShapeHeavyDeck(uint32_t slides);
Deck PictureHeavyDeck(uint32_t slides);
Deck ScreenshotDeck(uint32_t slides);
Deck LogoMasterDeck(uint32_t slides);
Deck IndexDeck(uint32_t entries);

// A deck by name ("text", "shape", "picture", "screenshot", "logo"); an empty deck for any other.
Deck DeckByName(const std::string& name, uint32_t slides);

// Every record header of the stream's tree: containers are counted and
// walked into, except the types that the filter always skips whole.
uint64_t CountRecords(const test::Bytes& stream);

}  // namespace ppt7::bench

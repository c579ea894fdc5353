// The atom decoders: each reads one atom's payload from the presentation
// stream, item by item in the order the layout gives, into its structure.
//
// The stream stands at the first payload byte. A decoder reads no further
// than its layout (the record reader then skips the rest of the record), and
// writes nothing beyond its structure whatever the counts in the stream say.
#pragma once

#include <cstdint>

#include "core/atoms.h"
#include "core/proc_block.h"

namespace ppt7 {

void DecodeSlideFlags(ProcBlock* proc, SlideFlagsAtom& atom);
void DecodeSlideAtom(ProcBlock* proc, SlideAtom& atom);
// The count from the stream is kept to 0..32; only that many colours are read.
void DecodeColourList(ProcBlock* proc, ColourList& list);
void DecodeSlideListAtom(ProcBlock* proc, SlideListAtom& atom);
void DecodeStyle(ProcBlock* proc, StyleAtom& atom);
void DecodeShape(ProcBlock* proc, ShapeAtom& atom);
void DecodePlaceholder(ProcBlock* proc, PlaceholderAtom& atom);
// Both codes 0 when the payload (`length` bytes) is shorter than the atom.
void DecodeLineEnds(ProcBlock* proc, LineEndsAtom& atom, uint32_t length);
void DecodeLine(ProcBlock* proc, LineAtom& atom);
void DecodePolygon(ProcBlock* proc, PolygonAtom& atom);
void DecodeArc(ProcBlock* proc, ArcAtom& atom);
void DecodeTextFlags(ProcBlock* proc, TextFlagsAtom& atom);
void DecodeTextFrame(ProcBlock* proc, TextFrameAtom& atom);
void DecodeCrop(ProcBlock* proc, CropAtom& atom);
void DecodeRuler(ProcBlock* proc, RulerAtom& atom);
void DecodeIndex(ProcBlock* proc, IndexAtom& atom);
void DecodeFont(ProcBlock* proc, FontAtom& atom);
void DecodeHeaderFooter(ProcBlock* proc, HeaderFooterAtom& atom);

// PolygonPoints (payload `length` bytes): frees the block held in
// `polygonPoints`, then reads the points into a new one. The block holds no
// more points than the last PolygonAtom's pointCount, the record's own count
// and its length allow, and no more than the stream really supplies; that
// number goes to `polygonPointsHeld` (no block when it is 0).
void DecodePolygonPoints(ProcBlock* proc, uint32_t length);

// Frees the block of polygon points, if one is held (`polygonPointsHeld` 0).
void ReleasePolygonPoints(ProcBlock* proc);

// TabStopsAtom (payload `length` bytes): a block of the length / 8 whole
// pairs the stream really supplies; 0 when there are none or memory cannot
// be had.
MemHandle DecodeTabStops(ProcBlock* proc, uint32_t length);

}  // namespace ppt7

// Trace format: one line of text per output call of the filter, with every
// argument decoded. The recording host of the tests and `ppt7 trace` both
// print calls with these functions, so their traces are the same.
//
// The format (stable; golden traces depend on it):
//
//  - A line is the routine's name, then each of its arguments before the
//    user words, separated by single spaces. The user words are never shown.
//  - Numbers are decimal, signed where the value is signed. Hexadecimal with
//    a lower-case 0x prefix is used for: drawing item and attribute codes,
//    tag kinds and tag ids, colours, character sets, flags, and the ids a
//    host hands out for pattern bitmaps and shadings.
//  - A structure is Name{field=value,...} with every field in declaration
//    order, named as in ppt7/filter.h. Nested structures are written the
//    same way; pairs of coordinates as (x,y).
//  - Strings are in double quotes; a quote, a backslash and every byte
//    outside 0x20-0x7e are written \" \\ \xNN.
//  - A null data pointer is "null". Data of a size the code does not have,
//    or of a code this format does not know, is Bytes{..} with each byte as
//    two hex digits, space-separated.
//
// By routine (arguments as the filter passes them):
//   SoCharOut 65 'A'     (the character beside a printable ASCII code; other
//                         codes alone: SoCharOut 233)
//   SoSpecialCharOut 1
//   SoTabStop TabStopInfo{kind=4,character=0x2e,zero=0,position=1152}
//   SoBreakOut 10 0
//   SoSectionKind 7 0 0
//   SoAbort 1
//   SoPaletteBegin / SoPaletteEntry 255 0 0 / SoPaletteEnd
//   SoFontName 1 "Arial"
//   SoDrawingHeader DrawingHeader{size=48,left=0,...,brushExtra=0}
//   SoDrawObject <code> <size> <data>   SoDrawAttr <code> <size> <data>
//     the data by code (when the size is the code's own):
//       attr 0x101 PenInfo{style=0,width=5,width2=5,colour=0x1000003}
//       attr 0x102 BrushInfo{style=3,colour=0x2000001,extra=0x64}
//       attr 0x105, 0x107 a decimal value; 0x106, 0x108 a colour
//       attr 0x109 TransformList{count=1,entries=[TransformEntry{flags=0x2,
//                  origin=(10,20),offset=(0,0),xScale=1/1,yScale=1/1,
//                  reserved=(0,0),angle=900}]}        (one line)
//       attr 0x10f Words{15,0,0,0,0}
//       item 0x103, 0x30d a decimal value
//       item 0x303, 0x309 Rect{left=0,top=0,right=10,bottom=10}
//       item 0x305 Line{x1=0,y1=0,x2=10,y2=10}
//       item 0x307 PointListHeader{kind=2,count=3}
//       item 0x313 Points{(0,0),(10,0),(10,10)}
//       item 0x30a, 0x30e PathHeader{size=24,left=..,top=..,right=..,bottom=..,
//                  transformCount=1,entry=TransformEntry{...}}  (entry only at size 64)
//       item 0x310 RoundRect{left=..,top=..,right=..,bottom=..,cornerWidth=..,cornerHeight=..}
//       item 0x314, 0x320 Arc{left=..,top=..,right=..,bottom=..,start=..,end=..}
//       item 0x324 TextFrameInfo{left=..,top=..,right=..,bottom=..,flags=0x..,width=..,
//                  reserved=(0,0,0)}
//       size 0: nothing after the size
//   SoLineEnds LineEndsInfo{start=0,end=4}   (only to a host that asked)
//   SoGraphicObject GraphicDescriptor{size=1180,field4=0,field8=1,kind=5000,...,
//                  streamName="PowerPoint Document",dataPosition=..,dataLength=..}
//                  then ,other={@offset=0xNN,...} when bytes the filter does not
//                  set are nonzero
//   SoTagOpen 0xa0010004 0x30 property=6   (other kinds: the data pointer as
//                  null or "data")
//   SoTagClose 0xa0010004 0xffffffff
//   SoBullet 10 0 BulletInfo{field0=0,bulletChar=149,...,field32=8}
//   SoGraphicPlacement 0 0x0 GraphicPlacement{field0=1,field4=2,left=..,top=..,
//                  field72=0,width=..,height=..}  (+ other={..} as above)
//   SoTextColour 0 0x2000001
//   SoCharSet 0x30100
//   SoPatternBitmap 1 40 1 PatternBitmap{type=0,width=8,height=8,bytesPerRow=2,
//                  planes=1,bitsPerPixel=1,rows=(0x00ff,...)} id=0x64
//   SoGradientFill GradientInfo{shape=0,horizontalFocus=..,verticalFocus=..,
//                  angle=..,last=0} id=0xc8
//   SoTextAttr 27 513 0 0     (code and values decimal, values unsigned)
//
// All data is read with memcpy: the filter's blocks need not be aligned.
//
// The routines' names and argument types come from the routine table
// (routine_table.h); each argument is shown by its type (a number in
// decimal, a structure by its fields, a string quoted, a word the host
// writes as id=0x..), and the few routines whose arguments are codes,
// colours or untyped data have a line of their own in trace_format.cpp.
#pragma once

#include <cstdint>
#include <string>

#include "core/routine_table.h"
#include "ppt7/filter.h"

namespace ppt7::trace {

// A word the host writes (the id it gives a pattern or a shading), shown
// by the value it was given: "id=0x64".
struct HandedId {
    HandedId(uint32_t v) : value(v) {}  // implicit: lines are written with the id as a number
    uint32_t value;
};

// The argument types of a routine's line: the routine's own, with each word
// the host writes given by its value.
template <typename T>
struct LineArg {
    using type = T;
};
template <>
struct LineArg<uint32_t*> {
    using type = HandedId;
};

template <int N, typename Args = typename host::Routine<N>::Args>
struct LineOf;
template <int N, typename... A>
struct LineOf<N, host::TypeList<A...>> {
    // The line of a call of routine N with these arguments (before the user words).
    std::string operator()(typename LineArg<A>::type... args) const;
};

// trace::SoCharOut(65) == "SoCharOut 65 'A'", and so on for every routine.
#define PPT7_TRACE_LINE(number, constant, routineName, result, parameters) \
    inline constexpr LineOf<number> routineName{};
PPT7_HOST_ROUTINES(PPT7_TRACE_LINE)
#undef PPT7_TRACE_LINE

// The line of a call seen as words (host::CallObserver: each argument
// before the user words as a uintptr_t; missing ones count as 0);
// "routine N" for a number the table does not have.
std::string LineOfWords(int routine, const uintptr_t* words, int count);

// The structures alone, as they appear inside the lines.
std::string Describe(const DrawingHeader& v);
std::string Describe(const PenInfo& v);
std::string Describe(const BrushInfo& v);
std::string Describe(const TransformEntry& v);
std::string Describe(const PointListHeader& v);
std::string Describe(const TextFrameInfo& v);
std::string Describe(const TabStopInfo& v);
std::string Describe(const BulletInfo& v);
std::string Describe(const GraphicDescriptor& v);
std::string Describe(const GraphicPlacement& v);
std::string Describe(const PatternBitmap& v);
std::string Describe(const GradientInfo& v);
std::string Describe(const LineEndsInfo& v);
// A TransformList of `size` bytes (4 + 40 n) and a PathHeader of 24 or 64
// bytes, from raw data; Bytes{..} when the size does not fit.
std::string DescribeTransformList(const void* data, uint16_t size);
std::string DescribePathHeader(const void* data, uint16_t size);
// Bytes{..}
std::string DescribeBytes(const void* data, size_t size);
// "text" with escapes; at most `limit` bytes, stopping at a NUL.
std::string Quote(const char* text, size_t limit);
std::string Hex(uint32_t v);

}  // namespace ppt7::trace

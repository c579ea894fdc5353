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
//   SoCharOut 65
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
#pragma once

#include <cstdint>
#include <string>

#include "ppt7/filter.h"

namespace ppt7::trace {

// Lines, one function per routine.
std::string SoCharOut(uint32_t code);
std::string SoSpecialCharOut(uint32_t code);
std::string SoTabStop(const TabStopInfo* stop);
std::string SoBreakOut(uint32_t code, uint32_t zero);
std::string SoSectionKind(uint32_t kind, uint32_t zero1, uint32_t zero2);
std::string SoAbort(uint32_t code);
std::string SoPaletteBegin();
std::string SoPaletteEntry(uint32_t red, uint32_t green, uint32_t blue);
std::string SoPaletteEnd();
std::string SoFontName(uint32_t one, const char* name);
std::string SoDrawingHeader(const DrawingHeader* header);
std::string SoDrawObject(uint32_t code, uint16_t size, const void* data);
std::string SoDrawAttr(uint32_t code, uint16_t size, const void* data);
std::string SoGraphicObject(const GraphicDescriptor* descriptor);
std::string SoTagOpen(uint32_t kind, uint32_t id, const void* data);
std::string SoTagClose(uint32_t kind, uint32_t id);
std::string SoBullet(uint32_t ten, uint32_t zero, const BulletInfo* bullet);
std::string SoGraphicPlacement(uint32_t zero, uint32_t tag, const GraphicPlacement* placement);
std::string SoTextColour(uint32_t zero, uint32_t colour);
std::string SoCharSet(uint32_t charSet);
std::string SoPatternBitmap(uint32_t one, uint32_t size, uint32_t one2, const PatternBitmap* bitmap, uint32_t id);
std::string SoGradientFill(const GradientInfo* gradient, uint32_t id);
std::string SoTextAttr(uint32_t code, uint32_t a, uint32_t b, uint32_t c);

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

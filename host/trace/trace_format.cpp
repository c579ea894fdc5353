// Trace format: the line of each output call and the text of each structure
// handed to the host (the format is described in trace_format.h).
#include "trace_format.h"

#include <cinttypes>
#include <concepts>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

namespace ppt7::trace {

namespace {

// Builds one line of text for an output call: the routine's name, then its arguments, each after a
// space. LineOf takes typed arguments, and LineOfWords reaches it from a routine number and raw
// machine words. Both end in the Arguments overloads, which use Show for ordinary types or lay out
// a routine's arguments specially. Structures become Name{field=value,...} through the Describe
// overloads and Fields, while untyped drawing data is decoded by its code and size and falls back
// to plain bytes. No state is kept between calls.
std::string Dec(int64_t v) { return std::to_string(v); }

// Copies a structure out of data that may be unaligned.
template <typename T>
T Load(const void* data) {
    // Nothing here bounds the copy: the caller must know that data holds sizeof(T) bytes, which is
    // why the decoders below test the size first.
    T v;
    std::memcpy(&v, data, sizeof v);
    return v;
}

// Name{field=value,...}
class Fields {
public:
    // The opening brace is written at once but the closing one only by Done, so a chain has to end
    // in Done to give a complete text.
    explicit Fields(const char* name) : text_(name) { text_ += '{'; }
    Fields& Raw(const char* field, const std::string& value) {
        if (!first_) text_ += ',';
        first_ = false;
        // A null field name writes the value bare, without the equals sign; the comma rule stays
        // the same.
        if (field) {
            text_ += field;
            text_ += '=';
        }
        text_ += value;
        return *this;
    }
    // The 64-bit parameter holds both signed and unsigned 32-bit fields without change, so -1 and
    // 4294967295 stay distinct.
    Fields& D(const char* field, int64_t v) { return Raw(field, Dec(v)); }
    Fields& X(const char* field, uint32_t v) { return Raw(field, Hex(v)); }
    std::string Done() { return text_ + '}'; }

private:
    std::string text_;
    bool first_ = true;
};

std::string Pair(int64_t a, int64_t b) { return "(" + Dec(a) + "," + Dec(b) + ")"; }

// Nonzero bytes in the ranges of a structure that the filter leaves zero.
void OtherBytes(Fields& f, const uint8_t* bytes, std::initializer_list<std::pair<size_t, size_t>> ranges) {
    // Ranges are half open, and the number after @ is the offset from the start of the structure.
    // Nonzero bytes 0x01 at 50 and 0xff at 52 give other={@50=0x01,@52=0xff}; if all the bytes are
    // zero, no field is added.
    std::string other;
    for (auto [from, to] : ranges)
        for (size_t i = from; i < to; ++i)
            if (bytes[i]) {
                char buf[40];
                std::snprintf(buf, sizeof buf, "%s@%zu=0x%02x", other.empty() ? "" : ",", i, bytes[i]);
                other += buf;
            }
    if (!other.empty()) f.Raw("other", "{" + other + "}");
}

// Reads n consecutive 32-bit signed values, so data must hold 4 * n bytes and fields must hold n
// names. The callers ensure this by testing for 16 bytes with four names and 24 bytes with six.
std::string RectLike(const char* name, const char* const* fields, int n, const void* data) {
    Fields f(name);
    for (int i = 0; i < n; ++i) {
        int32_t v;
        std::memcpy(&v, static_cast<const uint8_t*>(data) + 4 * i, 4);
        f.D(fields[i], v);
    }
    return f.Done();
}

// The data of a drawing item, by code; empty when the code or size is not known.
std::string ItemData(uint32_t code, uint16_t size, const void* data) {
    static const char* const rect[] = {"left", "top", "right", "bottom"};
    static const char* const line[] = {"x1", "y1", "x2", "y2"};
    static const char* const round[] = {"left", "top", "right", "bottom", "cornerWidth", "cornerHeight"};
    static const char* const arc[] = {"left", "top", "right", "bottom", "start", "end"};
    switch (code) {
        case KX_ITEM_START:
        case KX_ITEM_PATH_DRAW:
            // A size that does not fit the code breaks out to the empty result at the end, which
            // DrawArguments takes as the sign to print the raw bytes. The other cases work the
            // same way.
            if (size == 4) return Dec(Load<uint32_t>(data));
            break;
        case KX_ITEM_RECTANGLE:
        case KX_ITEM_ELLIPSE:
            if (size == 16) return RectLike("Rect", rect, 4, data);
            break;
        case KX_ITEM_LINE:
            if (size == 16) return RectLike("Line", line, 4, data);
            break;
        case KX_ITEM_ROUND_RECT:
            if (size == 24) return RectLike("RoundRect", round, 6, data);
            break;
        case KX_ITEM_ARC:
        case KX_ITEM_ARC_NEGATIVE:
            if (size == 24) return RectLike("Arc", arc, 6, data);
            break;
        case KX_ITEM_POINTS_BEGIN:
            if (size == sizeof(PointListHeader)) return Describe(Load<PointListHeader>(data));
            break;
        case KX_ITEM_POINTS:
            // The point count comes from the size alone: 16 bytes give two pairs, as in
            // Points{(1,2),(3,4)}. A size that is not a multiple of 8 would leave part of a point,
            // so it is shown as bytes.
            if (size % 8 == 0) {
                std::string s = "Points{";
                for (uint16_t i = 0; i < size / 8; ++i) {
                    KxPoint p = Load<KxPoint>(static_cast<const uint8_t*>(data) + 8 * i);
                    if (i) s += ',';
                    s += Pair(p.x, p.y);
                }
                return s + "}";
            }
            break;
        case KX_ITEM_PATH_BEGIN:
        case KX_ITEM_TURNED_FRAME_BEGIN:
            // These are the two sizes that DescribePathHeader decodes, so its own fallback to
            // bytes is not reached from here.
            if (size == 24 || size == 64) return DescribePathHeader(data, size);
            break;
        case KX_ITEM_TEXT_FRAME_BEGIN:
            if (size == sizeof(TextFrameInfo)) return Describe(Load<TextFrameInfo>(data));
            break;
        default: break;
    }
    return {};
}

// The data of a drawing attribute, by code; empty when not known.
std::string AttrData(uint32_t code, uint16_t size, const void* data) {
    switch (code) {
        case KX_ATTR_PEN:
            if (size == sizeof(PenInfo)) return Describe(Load<PenInfo>(data));
            break;
        case KX_ATTR_BRUSH:
            if (size == sizeof(BrushInfo)) return Describe(Load<BrushInfo>(data));
            break;
        case KX_ATTR_ROP:
        case KX_ATTR_BK_MODE:
            if (size == 4) return Dec(Load<uint32_t>(data));
            break;
        case KX_ATTR_TEXT_COLOUR:
        case KX_ATTR_BK_COLOUR:
            if (size == 4) return Hex(Load<uint32_t>(data));
            break;
        case KX_ATTR_TRANSFORM:
            // Testing for 4 first matters: below it, size - 4 is negative and would turn into a
            // huge unsigned value in the remainder.
            if (size >= 4 && (size - 4) % sizeof(TransformEntry) == 0) return DescribeTransformList(data, size);
            break;
        case KX_ATTR_PICTURE_FILL:
            if (size == KX_PICTURE_FILL_ATTR_SIZE) {
                std::string s = "Words{";
                // The words are shown by position, without names, as five decimal numbers.
                for (int i = 0; i < 5; ++i) {
                    if (i) s += ',';
                    s += Dec(Load<uint32_t>(static_cast<const uint8_t*>(data) + 4 * i));
                }
                return s + "}";
            }
            break;
        default: break;
    }
    return {};
}

}  // namespace

// ----- Helpers ----------------------------------------------------------------

std::string Hex(uint32_t v) {
    // The longest result, 0xffffffff, takes 10 characters and a NUL. There is no padding, so 255
    // gives 0xff and 0 gives 0x0.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%" PRIx32, v);
    return buf;
}

std::string Quote(const char* text, size_t limit) {
    if (!text) return "null";
    std::string s = "\"";
    // The limit is tested before the character, so a full array without a NUL is not read past its
    // end. Text stops at the first NUL or at the limit, with no mark that it was cut.
    for (size_t i = 0; i < limit && text[i]; ++i) {
        // As a signed char, byte 0xe9 would be negative and print with extra leading f digits;
        // unsigned, it gives \xe9. Escaping bytes outside printable ASCII also keeps a line break
        // in the text from splitting the trace line.
        auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            s += '\\';
            s += static_cast<char>(c);
        } else if (c < 0x20 || c > 0x7e) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02x", c);
            s += buf;
        } else {
            s += static_cast<char>(c);
        }
    }
    return s + "\"";
}

// Two bytes 01 and ff give Bytes{01 ff}, and size 0 gives Bytes{}. The data is not tested for null
// here, so callers with a possible null must do that before.
std::string DescribeBytes(const void* data, size_t size) {
    std::string s = "Bytes{";
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) {
        char buf[4];
        std::snprintf(buf, sizeof buf, "%02x", b[i]);
        if (i) s += ' ';
        s += buf;
    }
    return s + "}";
}

// ----- Structures -------------------------------------------------------------

std::string Describe(const DrawingHeader& v) {
    // Sizes and coordinates are written in decimal, flags and colours in hexadecimal; the other
    // structures follow the same habit.
    return Fields("DrawingHeader")
        .D("size", v.size)
        .D("left", v.left)
        .D("top", v.top)
        .D("right", v.right)
        .D("bottom", v.bottom)
        .D("horizontalResolution", v.horizontalResolution)
        .D("verticalResolution", v.verticalResolution)
        .X("flags", v.flags)
        .X("background", v.background)
        .D("brushStyle", v.brushStyle)
        .X("brushColour", v.brushColour)
        .X("brushExtra", v.brushExtra)
        .Done();
}

std::string Describe(const PenInfo& v) {
    return Fields("PenInfo").D("style", v.style).D("width", v.width).D("width2", v.width2).X("colour", v.colour).Done();
}

std::string Describe(const BrushInfo& v) {
    return Fields("BrushInfo").D("style", v.style).X("colour", v.colour).X("extra", v.extra).Done();
}

std::string Describe(const TransformEntry& v) {
    // Scales are written as numerator/denominator, such as 1/2, and not divided. The trace thus
    // keeps the exact stored pair, and a zero denominator is merely printed.
    return Fields("TransformEntry")
        .X("flags", v.flags)
        .Raw("origin", Pair(v.originX, v.originY))
        .Raw("offset", Pair(v.offsetX, v.offsetY))
        .Raw("xScale", Dec(v.xScaleNum) + "/" + Dec(v.xScaleDen))
        .Raw("yScale", Dec(v.yScaleNum) + "/" + Dec(v.yScaleDen))
        .Raw("reserved", Pair(v.reserved[0], v.reserved[1]))
        .D("angle", v.angle)
        .Done();
}

std::string Describe(const PointListHeader& v) {
    return Fields("PointListHeader").D("kind", v.kind).D("count", v.count).Done();
}

std::string Describe(const TextFrameInfo& v) {
    return Fields("TextFrameInfo")
        .D("left", v.left)
        .D("top", v.top)
        .D("right", v.right)
        .D("bottom", v.bottom)
        .X("flags", v.flags)
        .D("width", v.width)
        .Raw("reserved", "(" + Dec(v.reserved[0]) + "," + Dec(v.reserved[1]) + "," + Dec(v.reserved[2]) + ")")
        .Done();
}

std::string Describe(const TabStopInfo& v) {
    return Fields("TabStopInfo")
        .D("kind", v.kind)
        .X("character", v.character)
        .D("zero", v.zero)
        .D("position", v.position)
        .Done();
}

std::string Describe(const BulletInfo& v) {
    return Fields("BulletInfo")
        .D("field0", v.field0)
        .D("bulletChar", v.bulletChar)
        .D("field8", v.field8)
        .D("field12", v.field12)
        .D("indentDelta", v.indentDelta)
        .D("field20", v.field20)
        .X("tagId", v.tagId)
        .D("field28", v.field28)
        .D("field32", v.field32)
        .Done();
}

std::string Describe(const GraphicDescriptor& v) {
    // Held in a variable rather than chained to Done, because OtherBytes may still have to add a
    // field at the end.
    Fields f("GraphicDescriptor");
    f.D("size", v.size)
        .D("field4", v.field4)
        .D("field8", v.field8)
        .D("kind", v.kind)
        .D("frameHeight", v.frameHeight)
        .D("frameWidth", v.frameWidth)
        .D("topCrop", v.topCrop)
        .D("leftCrop", v.leftCrop)
        .D("bottomCrop", v.bottomCrop)
        .D("rightCrop", v.rightCrop)
        .D("visibleHeight", v.visibleHeight)
        .D("visibleWidth", v.visibleWidth)
        .D("field128", v.field128)
        .D("field132", v.field132)
        .Raw("streamName", Quote(v.streamName, sizeof v.streamName))
        .D("dataPosition", v.dataPosition)
        .D("dataLength", v.dataLength);
    uint8_t bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    // The check starts at the NUL of the name, so characters left over behind a short name are
    // reported. If the array has no NUL, strnlen returns its full size and only the gap up to
    // dataPosition, if there is one, remains to check.
    size_t nameEnd = offsetof(GraphicDescriptor, streamName) + strnlen(v.streamName, sizeof v.streamName);
    // The ranges cover just the parts not printed by name above. When a reserved part gets a named
    // field, its range must be cut to match, or the value appears twice.
    OtherBytes(f, bytes,
               {{offsetof(GraphicDescriptor, reserved48), offsetof(GraphicDescriptor, field128)},
                {offsetof(GraphicDescriptor, reserved136), offsetof(GraphicDescriptor, streamName)},
                {nameEnd, offsetof(GraphicDescriptor, dataPosition)},
                {offsetof(GraphicDescriptor, reserved656), sizeof v}});
    return f.Done();
}

std::string Describe(const GraphicPlacement& v) {
    Fields f("GraphicPlacement");
    f.D("field0", v.field0)
        .D("field4", v.field4)
        .D("left", v.left)
        .D("top", v.top)
        .D("field72", v.field72)
        .D("width", v.width)
        .D("height", v.height);
    uint8_t bytes[sizeof v];
    std::memcpy(bytes, &v, sizeof v);
    // As for GraphicDescriptor, these ranges lie between and after the named fields and must
    // follow changes of the layout.
    OtherBytes(f, bytes,
               {{offsetof(GraphicPlacement, reserved16), offsetof(GraphicPlacement, field72)},
                {offsetof(GraphicPlacement, reserved84), sizeof v}});
    return f.Done();
}

std::string Describe(const PatternBitmap& v) {
    std::string rows = "(";
    for (int i = 0; i < 8; ++i) {
        char buf[8];
        // Four digits are always written, so the rows line up as bit patterns: 0x00ff rather than
        // 0xff.
        std::snprintf(buf, sizeof buf, "0x%04x", static_cast<unsigned>(v.rows[i]));
        if (i) rows += ',';
        rows += buf;
    }
    rows += ')';
    return Fields("PatternBitmap")
        .D("type", v.type)
        .D("width", v.width)
        .D("height", v.height)
        .D("bytesPerRow", v.bytesPerRow)
        .D("planes", v.planes)
        .D("bitsPerPixel", v.bitsPerPixel)
        .Raw("rows", rows)
        .Done();
}

std::string Describe(const GradientInfo& v) {
    return Fields("GradientInfo")
        .D("shape", v.shape)
        .D("horizontalFocus", v.horizontalFocus)
        .D("verticalFocus", v.verticalFocus)
        .D("angle", v.angle)
        .D("last", v.last)
        .Done();
}

std::string Describe(const LineEndsInfo& v) {
    return Fields("LineEndsInfo").D("start", v.start).D("end", v.end).Done();
}

std::string DescribeTransformList(const void* data, uint16_t size) {
    if (!data) return "null";
    // A list is a 4-byte count followed by whole entries. The test is repeated here because the
    // function can be called without going through AttrData.
    if (size < 4 || (size - 4) % sizeof(TransformEntry) != 0) return DescribeBytes(data, size);
    const auto* b = static_cast<const uint8_t*>(data);
    std::string entries = "[";
    // The number of entries read comes from the size, not from the stored count. If the count says
    // 5 but the data has room for two, the line shows count=5 with two entries, and nothing past
    // the data is read.
    for (size_t i = 0; i < (size - 4u) / sizeof(TransformEntry); ++i) {
        if (i) entries += ',';
        entries += Describe(Load<TransformEntry>(b + 4 + i * sizeof(TransformEntry)));
    }
    entries += ']';
    return Fields("TransformList").D("count", Load<uint32_t>(b)).Raw("entries", entries).Done();
}

std::string DescribePathHeader(const void* data, uint16_t size) {
    if (!data) return "null";
    if (size != 24 && size != 64) return DescribeBytes(data, size);
    // Zeroed first because the short form fills only 24 bytes of it; the longer one brings the
    // entry in the remaining 40.
    PathHeader h{};
    std::memcpy(&h, data, size);
    Fields f("PathHeader");
    f.D("size", h.size).D("left", h.left).D("top", h.top).D("right", h.right).D("bottom", h.bottom);
    f.D("transformCount", h.transformCount);
    // The short form has no entry in its data, so printing one would show zeros that were never
    // handed over.
    if (size == 64) f.Raw("entry", Describe(h.entry));
    return f.Done();
}

// ----- Lines ------------------------------------------------------------------

namespace {

// Appends the arguments of a line to it, each after a space.
class Args {
public:
    // Keeps a reference, so the string must outlive this object; the arguments go straight into
    // the caller's line.
    explicit Args(std::string& line) : line_(line) {}
    Args& operator<<(const std::string& argument) {
        line_ += ' ';
        line_ += argument;
        return *this;
    }

private:
    std::string& line_;
};

// An argument by its type.
template <std::integral T>
std::string Show(T v) {
    return Dec(v);
}
// A font name is at most 32 bytes and a NUL; never read further.
std::string Show(const char* text) { return Quote(text, 33); }
// The prefix tells an id handed back through a pointer from an ordinary number: value 16 shows as
// id=0x10.
std::string Show(HandedId id) { return "id=" + Hex(id.value); }
// Restricted to class types, so an untyped pointer finds no match here and its routine needs an
// Arguments overload. The structure is copied out by Load, as the pointer may be unaligned.
template <typename T>
requires std::is_class_v<T> std::string Show(const T* data) { return data ? Describe(Load<T>(data)) : "null"; }

// The arguments of a routine: each by its type, unless the routine has a
// line of its own below (a routine with untyped data must).
template <int N, typename... A>
void Arguments(Args& out, host::RoutineTag<N>, A... args) {
    ((out << Show(args)), ...);
}

// Drawing items and attributes: the data decoded by code, or as bytes.
void DrawArguments(Args& out, uint32_t code, uint16_t size, const void* data, bool item) {
    out << Hex(code) << Dec(size);
    // Null data with size 0 adds nothing after the size, while null with another size is spelled
    // out, so a mismatch between the two stays visible in the trace.
    if (!data) {
        if (size) out << "null";
    } else if (size != 0) {
        std::string decoded = item ? ItemData(code, size, data) : AttrData(code, size, data);
        // An empty string means not decoded. A rectangle with 15 bytes, for example, prints as
        // Bytes{...} and loses nothing.
        out << (decoded.empty() ? DescribeBytes(data, size) : decoded);
    }
}
// A plain function wins over the general template only when the parameter types match the
// routine's list exactly. If an argument needed a conversion, the template would be the better
// match and this layout would be passed over.
void Arguments(Args& out, host::RoutineTag<SO_DRAW_OBJECT>, uint32_t code, uint16_t size, const void* data) {
    DrawArguments(out, code, size, data, true);
}
void Arguments(Args& out, host::RoutineTag<SO_DRAW_ATTR>, uint32_t code, uint16_t size, const void* data) {
    DrawArguments(out, code, size, data, false);
}
// Tags: kind and id in hexadecimal; a property tag's data is its id.
void Arguments(Args& out, host::RoutineTag<SO_TAG_OPEN>, uint32_t kind, uint32_t id, const void* data) {
    // The call passes no size for the data, so its content is read only for a property tag, where
    // it is one 32-bit id. For other kinds the line just tells that data was there.
    std::string what = "null";
    if (data) what = kind == KX_TAG_PROPERTY ? "property=" + Dec(Load<uint32_t>(data)) : "data";
    out << Hex(kind) << Hex(id) << what;
}
void Arguments(Args& out, host::RoutineTag<SO_TAG_CLOSE>, uint32_t kind, uint32_t id) { out << Hex(kind) << Hex(id); }
// This overload exists for the tag, which the general template would write in decimal.
void Arguments(Args& out, host::RoutineTag<SO_GRAPHIC_PLACEMENT>, uint32_t zero, uint32_t tag,
               const GraphicPlacement* p) {
    out << Dec(zero) << Hex(tag) << Show(p);
}
void Arguments(Args& out, host::RoutineTag<SO_TEXT_COLOUR>, uint32_t zero, uint32_t colour) {
    out << Dec(zero) << Hex(colour);
}
void Arguments(Args& out, host::RoutineTag<SO_CHAR_SET>, uint32_t charSet) { out << Hex(charSet); }
// A character: its code, and the character beside it when it is printable
// ASCII (SoCharOut 65 'A'; a quote and a backslash escaped), which reads the
// same in every character set; other codes alone.
void Arguments(Args& out, host::RoutineTag<SO_CHAR_OUT>, uint32_t code) {
    out << Dec(code);
    // Code 10 gives just 10, while 39 gives 39 '\'' with the quote escaped.
    if (code < 0x20 || code > 0x7E) return;
    std::string shown = "'";
    if (code == '\'' || code == '\\') shown += '\\';
    shown += static_cast<char>(code);
    out << shown + "'";
}

// A word of CallObserver as an argument of type T.
template <typename T>
typename LineArg<T>::type FromWord(uintptr_t word) {
    // The id is read through the pointer while the line is being built, so the pointer must still
    // be valid and the value stored there at that moment is the one shown. A null pointer shows as
    // id=0x0.
    if constexpr (std::is_same_v<T, uint32_t*>) {
        const auto* id = reinterpret_cast<const uint32_t*>(word);
        return HandedId(id ? *id : 0);
    } else if constexpr (std::is_pointer_v<T>) {
        return reinterpret_cast<T>(word);
    } else {
        // The cast keeps only the low bits that fit T, so whatever stands above a 16-bit argument
        // in its word does not reach the line.
        return static_cast<T>(word);
    }
}

template <int N, typename... A, size_t... I>
std::string LineFromWords(host::TypeList<A...>, std::index_sequence<I...>, const uintptr_t* words, int count) {
    // A parameter without a word becomes 0, or null for a pointer: with count 2, the third
    // argument of a routine is 0. The index is compared first, so words is not read past count,
    // and surplus words are ignored.
    return LineOf<N>{}(FromWord<A>(static_cast<int>(I) < count ? words[I] : 0)...);
}

}  // namespace

template <int N, typename... A>
std::string LineOf<N, host::TypeList<A...>>::operator()(typename LineArg<A>::type... args) const {
    // The line starts with the bare name; Args then appends to this same string, which is why
    // line, not out, is returned.
    std::string line = host::Routine<N>::name;
    Args out(line);
    Arguments(out, host::RoutineTag<N>{}, args...);
    return line;
}

// The body of operator() is defined in this source file, so other sources can link to it only if
// it is instantiated here. The macro does so for each routine of the list and uses just its
// number.
#define PPT7_TRACE_INSTANCE(number, constant, routineName, result, parameters) template struct LineOf<number>;
PPT7_HOST_ROUTINES(PPT7_TRACE_INSTANCE)
#undef PPT7_TRACE_INSTANCE

std::string LineOfWords(int routine, const uintptr_t* words, int count) {
    std::string line;
    bool known = false;
    // Turns the run-time number into a template argument by trying each routine in the list. The
    // return inside ends only the lambda for that N, so known has to record whether one matched.
    host::ForEachRoutine([&]<int N>() {
        using Types = typename host::Routine<N>::Args;
        if (N != routine) return;
        line = LineFromWords<N>(Types{}, std::make_index_sequence<Types::size>(), words, count);
        known = true;
    });
    // For a number not in the list the argument types are unknown, so the words are left out and
    // 999 would give "routine 999".
    if (!known) line = "routine " + std::to_string(routine);
    return line;
}

}  // namespace ppt7::trace

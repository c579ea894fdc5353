// Checks of the test support itself: the streams the DeckBuilder writes, the
// compound files and property sets written with libgsf, the host file
// objects, the trace format and the recording host.
#ifndef _WIN32
#include <gsf/gsf.h>
#endif
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>

#include <unistd.h>

#include "core/host_calls.h"
#include "support/recording_host.h"
#include "trace/trace_format.h"

namespace ppt7::test {
namespace {

// ----- An independent record walker ------------------------------------------

uint32_t Get32(const Bytes& b, size_t at, Order order) {
    // Byte i gets shift 8 * i in little-endian order and 8 * (3 - i) in big-endian order. The
    // bytes 01 02 03 04 therefore read as 0x04030201 or 0x01020304. The access goes through at(),
    // so a read past the end throws std::out_of_range and fails the test instead of yielding stray
    // memory.
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        int shift = order == Order::Little ? 8 * i : 8 * (3 - i);
        v |= static_cast<uint32_t>(b.at(at + i)) << shift;
    }
    return v;
}

// For data that stays little-endian whatever the stream's order: the character and paragraph runs
// of a text container, and property sets.
uint32_t GetLE32(const Bytes& b, size_t at) { return Get32(b, at, Order::Little); }

// One record as the walker found it. A header is four 32-bit words (type, kind, length, instance),
// so the payload begins 16 bytes after pos, and length counts the payload without the header.
// Positions are offsets into the buffer that was walked, so a Node is useful only together with
// those same bytes.
struct Node {
    uint32_t pos = 0, type = 0, kind = 0, length = 0, instance = 0;
    std::vector<Node> children;
    // Kind alone does not settle it: a 4026 record may carry 0xFFFF and still hold raw text.
    // Without the exception Walk would read the characters as record headers and report a broken
    // tree.
    bool container() const { return kind == 0xFFFF && type != 4026; }
    uint32_t payload() const { return pos + 16; }
    std::vector<uint32_t> childTypes() const {
        std::vector<uint32_t> t;
        for (const auto& c : children) t.push_back(c.type);
        return t;
    }
    // Looks at direct children only and returns the first match, or null when there is none.
    // Leaving out the instance accepts any instance. The pointer refers into this node's children
    // vector, so it lasts only as long as the tree it came from.
    const Node* find(uint32_t t, std::optional<uint32_t> inst = std::nullopt) const {
        for (const auto& c : children)
            if (c.type == t && (!inst || c.instance == *inst)) return &c;
        return nullptr;
    }
};

// Reads the records in [from, to); every container's children must fill its
// payload exactly. Text atoms (4026) hold text even with kind 0xFFFF.
::testing::AssertionResult Walk(const Bytes& b, Order order, uint32_t from, uint32_t to, std::vector<Node>& out) {
    // Descends recursively, passing each container's payload bounds as the new from and to. A
    // successful return means the records filled the range to the byte, with no gap and no
    // remainder. On failure, out keeps just the records completed before the bad one at this
    // level.
    uint32_t at = from;
    while (at < to) {
        // This has to come before the length check below: with at least 16 bytes known to remain,
        // to - at - 16 cannot wrap around in unsigned arithmetic.
        if (to - at < 16) return ::testing::AssertionFailure() << "a header cut short at " << at;
        Node n;
        n.pos = at;
        n.type = Get32(b, at, order);
        n.kind = Get32(b, at + 4, order);
        n.length = Get32(b, at + 8, order);
        n.instance = Get32(b, at + 12, order);
        // The length is compared with the space that is left, not added to the position, because
        // at + 16 + length could overflow 32 bits for a damaged length and seem to fit.
        if (n.length > to - at - 16)
            return ::testing::AssertionFailure() << "record " << n.type << " at " << at << " runs past its parent";
        if (n.container()) {
            // The child range ends where this record's payload ends, so a grandchild that would
            // stay inside the stream but leave its own container is still reported.
            auto r = Walk(b, order, at + 16, at + 16 + n.length, n.children);
            if (!r) return r;
        }
        // Records follow each other without padding. A text atom of 3 bytes at position 0 puts the
        // next header at 19, so headers are often unaligned.
        at += 16 + n.length;
        out.push_back(std::move(n));
    }
    return ::testing::AssertionSuccess();
}

// Uses EXPECT, since the fatal ASSERT macros need a function that returns void. After a failure
// the caller still receives a node, an empty one if no record was read, and its own checks on type
// and children then fail as well.
Node Tree(const Bytes& b, Order order) {
    std::vector<Node> top;
    EXPECT_TRUE(Walk(b, order, 0, static_cast<uint32_t>(b.size()), top));
    EXPECT_EQ(top.size(), 1u) << "one document container holds the whole stream";
    return top.empty() ? Node{} : top[0];
}

// The shape of a tree: types, kinds, lengths and instances, not positions.
std::string Shape(const Node& n) {
    // Lengths can be part of the comparison because byte order changes only how words are stored,
    // not how many bytes they take. An atom 2001 with four payload bytes gives "2001/0/4/0"; a
    // container adds its children in braces, so a moved or regrouped record changes the string.
    std::string s = std::to_string(n.type) + "/" + std::to_string(n.kind) + "/" + std::to_string(n.length) + "/" +
                    std::to_string(n.instance);
    if (!n.children.empty()) {
        s += "{";
        for (const auto& c : n.children) s += Shape(c) + " ";
        s += "}";
    }
    return s;
}

// Copies the payload out of the buffer. The node must come from walking this same buffer, as its
// bounds were checked there and are not checked again here.
Bytes Payload(const Bytes& b, const Node& n) {
    return Bytes(b.begin() + n.payload(), b.begin() + n.payload() + n.length);
}

const Order kOrders[] = {Order::Little, Order::Big};

std::string OrderName(Order o) { return o == Order::Little ? "little-endian" : "big-endian"; }

// A presentation that uses every part of the builder.
PresentationPlan RichPlan(Order order) {
    // Both byte orders are built from this one plan, so the two streams can be compared record by
    // record. The structure test below relies on the exact counts, texts and identifiers set here;
    // a change here needs a matching change there.
    PresentationPlan plan;
    plan.order = order;
    // The middle entry, with its flag set, comes out as a 2018 record in place of a 4022
    // container, so the fonts are expected as 4022, 2018, 4022. The value 128 is later looked up
    // at payload offset 23 of the last font's atom.
    plan.fonts = {FontPlan{"Arial", 0, false}, FontPlan{"", 0, true}, FontPlan{"MS Mincho", 128, false}};
    plan.pictures = {Bytes{1, 2, 3, 4, 5}, Bytes(300, 0xAB)};
    RulerPlan withTabs;
    withTabs.tabs = {{576, 0}, {1152, 2}};
    RulerPlan reserved;
    reserved.reserved = true;
    // The three rulers cover three outcomes: a ruler with an empty tab record, a 2018 record for
    // the reserved one, and a ruler with two stops whose tab record holds 2 * 8 = 16 bytes.
    plan.rulers = {RulerPlan{}, reserved, withTabs};
    SlidePlan first;
    first.dateText = "1 May";
    first.footerText = "Footer";
    first.body = [](StreamWriter& w) {
        // Nests a 3010 container in a 3000 container, so that lengths have to be filled in over
        // several levels: each enclosing length is known only once the text container inside has
        // been written.
        w.Container(3000, [](StreamWriter& s) {
            s.Container(3010, [](StreamWriter& o) {
                Shape(o, ShapeFields{});
                Style(o, StyleFields{});
                TextFramePlan t;
                t.text = "Hello\rWorld";
                TextContainer(o, t);
            });
        });
    };
    SlidePlan second;
    // Identifier and master reference differ from the first slide's so that the test can tell
    // whether each slide's own values were written. 0x80000001 is the identifier the second master
    // carries. No footer text is set, which is what makes the third text atom absent on this
    // slide.
    second.identifier = 257;
    second.masterRef = 0x80000001;
    // These records sit directly on the slide, without a surrounding object container. The
    // polygon's three points go into a record of their own, 3035, of 2 + 3 * 8 = 26 payload bytes.
    second.body = [](StreamWriter& w) {
        Line(w, 0, 0, 100, 100);
        Style(w, StyleFields{});
        Polygon(w, Rect{0, 0, 10, 10}, Rect{0, 0, 20, 20}, 3, true);
        PolygonPointsRecord(w, {{0, 0}, {10, 0}, {10, 10}});
        Style(w, StyleFields{});
    };
    plan.slides = {first, second};
    // Adds a 3010 container to the main master, which appears as its fourth child after 1007, 1012
    // and 3008. The second master gets no such body and stops at three.
    plan.mainMaster.body = [](StreamWriter& w) {
        w.Container(3010, [](StreamWriter& o) {
            Placeholder(o, 6);
            Shape(o, ShapeFields{});
            Style(o, StyleFields{});
        });
    };
    return plan;
}

// ----- StreamWriter ------------------------------------------------------------------

TEST(StreamWriter, WritesHeaderWordsInTheStreamsOrder) {
    // The four header words are chosen so that byte order shows: 0x01020304 has four different
    // bytes, and 0xFFFF stored as a 32-bit word shows on which side its zero bytes fall.
    StreamWriter le(Order::Little), be(Order::Big);
    for (StreamWriter* w : {&le, &be}) w->Header(0x01020304, 0xFFFF, 0x10, 7);
    EXPECT_EQ(le.bytes(), (Bytes{4, 3, 2, 1, 0xFF, 0xFF, 0, 0, 0x10, 0, 0, 0, 7, 0, 0, 0}));
    EXPECT_EQ(be.bytes(), (Bytes{1, 2, 3, 4, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0x10, 0, 0, 0, 7}));
    // The 16-byte header comes first, so the two bytes of this value land at offsets 16 and 17.
    // 0x0102 begins with 1 in big-endian and with 2 in little-endian order.
    be.U16(0x0102);
    le.U16(0x0102);
    EXPECT_EQ(be.bytes()[16], 1);
    EXPECT_EQ(le.bytes()[16], 2);
}

// Lengths are checked by walking the result, since a header is written before its content is
// known. The sizes add up as 16 for the outer header, 20 for the atom with one word, 35 for the
// container with three characters and 16 for the empty container: 87 bytes in all, so the outer
// length must be 71.
TEST(StreamWriter, ContainersAndAtomsGetTheLengthsOfWhatTheyHold) {
    for (Order order : kOrders) {
        SCOPED_TRACE(OrderName(order));
        StreamWriter w(order);
        w.Begin(2000, 10);
        w.Atom(2001, [](StreamWriter& s) { s.U32(5); });
        w.Container(1006, [](StreamWriter& s) { s.AtomBytes(4026, Bytes(3, 'x'), 0, 0xFFFF); });
        // A container that is opened and closed at once must still be a valid record, a bare
        // header with length 0.
        w.Begin(1016);
        w.End();
        EXPECT_EQ(w.OpenContainers(), 1u);
        w.End();
        EXPECT_EQ(w.OpenContainers(), 0u);
        // With nothing left open, another End has no header to complete. It must throw, so that an
        // unbalanced builder fails at the spot instead of producing a wrong stream.
        EXPECT_THROW(w.End(), std::logic_error);

        std::vector<Node> top;
        ASSERT_TRUE(Walk(w.bytes(), order, 0, w.size(), top));
        ASSERT_EQ(top.size(), 1u);
        EXPECT_EQ(top[0].length, w.size() - 16);
        EXPECT_EQ(top[0].instance, 10u);
        ASSERT_EQ(top[0].childTypes(), (std::vector<uint32_t>{2001, 1006, 1016}));
        EXPECT_EQ(top[0].children[0].length, 4u);
        EXPECT_EQ(top[0].children[0].kind, 0u);
        EXPECT_EQ(top[0].children[1].length, 16u + 3u);
        EXPECT_EQ(top[0].children[2].length, 0u);
    }
}

// ----- Typed atoms -----------------------------------------------------------------------

// One atom writer and what its record must hold: the type, the kind, the
// payload length and values at payload offsets (width 1 or 4, in the
// stream's order for width 4).
struct AtomCase {
    const char* name;
    std::function<void(StreamWriter&)> write;
    uint32_t type, kind, length;
    std::vector<std::tuple<uint32_t, int, uint32_t>> values;  // offset, width, value
};

// The local field structures are captured by value, because the writers run after this function
// has returned and references to its locals would dangle. The offsets in the tables count from the
// payload, not the header. The two Font cases show a 32-byte name from offset 28 to 59: a short
// name is padded with zeros, and 40 characters fill the field to its last byte.
std::vector<AtomCase> AtomCases() {
    // The fields mostly get different values, so that two swapped fields change the bytes found at
    // the listed offsets. The rotation of -16 checks sign handling: as an unsigned word at offset
    // 48 it reads 0xFFFFFFF0.
    StyleFields style;
    style.lineNone = 1;
    style.lineDash = 2;
    style.lineWidth = 3;
    style.lineColour = 0x01000004;
    style.fillNone = 5;
    style.fillKind = 6;
    style.fillParam = 7;
    style.fillColour = 0x08000001;
    style.fillBackColour = 0x09000002;
    style.styleRotation = -16;
    style.styleFlip = 1;
    // The rectangle's -1 must appear as 0xFFFFFFFF at offset 12, with its other sides following at
    // 16, 20 and 24.
    ShapeFields shape{0x2005, 10800, 1, Rect{-1, 2, 3, 4}, 1440, 1, 1};
    HeaderFooterFields hf{1, 1, 0x0203, 1, 1, 0, 1};
    return {
        {"SlideFlags",
         [](StreamWriter& w) { SlideFlags(w, true, false, true); },
         1005,
         0,
         24,
         {{16, 1, 1}, {17, 1, 0}, {20, 1, 1}}},
        {"SlideAtom",
         [](StreamWriter& w) { SlideAtomRecord(w, 256, 0x80000000); },
         1007,
         0,
         8,
         {{0, 4, 256}, {4, 4, 0x80000000}}},
        {"SlideListAtom", [](StreamWriter& w) { SlideListAtomRecord(w, 0); }, 2001, 0, 4, {{0, 4, 0}}},
        {"Style",
         [style](StreamWriter& w) { Style(w, style); },
         3005,
         0,
         56,
         {{0, 1, 1},
          {1, 1, 2},
          {3, 1, 3},
          {4, 4, 0x01000004},
          {12, 1, 5},
          {13, 1, 6},
          {16, 4, 7},
          {20, 4, 0x08000001},
          {24, 4, 0x09000002},
          {48, 4, 0xFFFFFFF0},
          {52, 4, 1}}},
        {"Shape",
         [shape](StreamWriter& w) { Shape(w, shape); },
         3009,
         0,
         40,
         {{0, 4, 0x2005},
          {4, 4, 10800},
          {8, 1, 1},
          {12, 4, 0xFFFFFFFF},
          {16, 4, 2},
          {20, 4, 3},
          {24, 4, 4},
          {28, 4, 1440},
          {36, 1, 1},
          {37, 1, 1}}},
        {"Placeholder", [](StreamWriter& w) { Placeholder(w, 7); }, 3011, 0, 8, {{0, 1, 7}}},
        {"Line", [](StreamWriter& w) { Line(w, 1, 2, 3, -4); }, 3015, 0, 16, {{0, 4, 1}, {12, 4, 0xFFFFFFFC}}},
        {"Polygon",
         [](StreamWriter& w) {
             // Two rectangles of 16 bytes come first, at offsets 0 and 16, then the 9 as a word at
             // 32 and the flag as a single byte at 36.
             Polygon(w, Rect{1, 2, 3, 4}, Rect{5, 6, 7, 8}, 9, true);
         },
         3017,
         0,
         40,
         {{0, 4, 1}, {16, 4, 5}, {28, 4, 8}, {32, 4, 9}, {36, 1, 1}}},
        {"PolygonPoints",
         [](StreamWriter& w) {
             // The points begin after a two-byte field, so their words are not aligned: the first
             // point's coordinates are at 2 and 6, the second's at 10 and 14. The length follows
             // the two points passed in, not the third argument.
             PolygonPointsRecord(w, {{1, 2}, {3, 4}}, 5);
         },
         3035,
         0,
         2 + 16,
         {{6, 4, 2}, {14, 4, 4}}},
        {"Arc",
         [](StreamWriter& w) {
             // The rectangle takes 16 bytes and the three numbers follow as words at 16, 20 and
             // 24. The negative one is compared through a cast, because the table holds unsigned
             // values.
             Arc(w, Rect{1, 2, 3, 4}, 720, -1440, 16);
         },
         3019,
         0,
         28,
         {{16, 4, 720}, {20, 4, static_cast<uint32_t>(-1440)}, {24, 4, 16}}},
        {"TextFlags", [](StreamWriter& w) { TextFlags(w, 0x0301, 0x0254); }, 4000, 0, 16, {{12, 4, 0x0254}}},
        {"TextFrame",
         [](StreamWriter& w) {
             // The rectangle is expected from offset 20 on, with a zero word just before it at 16;
             // only the first argument goes to the start of the payload.
             TextFrame(w, 4, Rect{10, 20, 30, 40});
         },
         4003,
         0,
         36,
         {{0, 4, 4}, {16, 4, 0}, {20, 4, 10}, {24, 4, 20}, {28, 4, 30}, {32, 4, 40}}},
        {"Crop", [](StreamWriter& w) { Crop(w, 1, 2, 3, 4); }, 4015, 0, 16, {{0, 4, 1}, {4, 4, 2}, {12, 4, 4}}},
        {"Ruler",
         [](StreamWriter& w) {
             // The three values fill the first words in order. The word at offset 48 is zero here;
             // in a presentation the same place holds the number of tab stops.
             Ruler(w, {1, 2, 3});
         },
         4019,
         0,
         52,
         {{0, 4, 1}, {8, 4, 3}, {48, 4, 0}}},
        {"TextRuler", [](StreamWriter& w) { TextRuler(w, 2); }, 4021, 0, 4, {{0, 4, 2}}},
        {"PictureRef", [](StreamWriter& w) { PictureRef(w, 3); }, 4036, 0, 4, {{0, 4, 3}}},
        {"Font",
         [](StreamWriter& w) { Font(w, "Arial", 136); },
         4023,
         0,
         60,
         {{23, 1, 136}, {28, 1, 'A'}, {32, 1, 'l'}, {33, 1, 0}, {59, 1, 0}}},
        {"FontLongName",
         [](StreamWriter& w) { Font(w, std::string(40, 'N'), 0); },
         4023,
         0,
         60,
         {{28, 1, 'N'}, {59, 1, 'N'}}},
        {"HeaderFooter",
         [hf](StreamWriter& w) { HeaderFooter(w, hf); },
         4058,
         0,
         8,
         {{0, 1, 1}, {1, 1, 1}, {4, 1, 1}, {5, 1, 1}, {6, 1, 0}, {7, 1, 1}}},
        {"TabStops",
         [](StreamWriter& w) {
             // Each stop takes two words, position then kind, so two stops make 16 bytes. The
             // record holds no count of its own.
             TabStops(w, {{576, 1}, {1152, 3}});
         },
         4070,
         0,
         16,
         {{0, 4, 576}, {4, 4, 1}, {8, 4, 1152}, {12, 4, 3}}},
        {"TextAtom", [](StreamWriter& w) { TextAtom(w, "abc"); }, 4026, 0xFFFF, 3, {{0, 1, 'a'}, {2, 1, 'c'}}},
        {"Picture",
         [](StreamWriter& w) {
             PictureRecord(w, Bytes{9, 8, 7});
         },
         2012,
         0,
         3,
         {{0, 1, 9}}},
    };
}

// Runs every table entry in both byte orders through one routine, so a new atom writer needs only
// a new AtomCase. The walk is a fatal check, since the payload lookups that follow mean nothing if
// the record is malformed.
TEST(TypedAtoms, WriteTheirPayloadLayoutsInEitherOrder) {
    for (Order order : kOrders) {
        for (const AtomCase& c : AtomCases()) {
            SCOPED_TRACE(std::string(c.name) + " " + OrderName(order));
            StreamWriter w(order);
            c.write(w);
            std::vector<Node> top;
            ASSERT_TRUE(Walk(w.bytes(), order, 0, w.size(), top));
            ASSERT_EQ(top.size(), 1u);
            const Node& n = top[0];
            EXPECT_EQ(n.type, c.type);
            EXPECT_EQ(n.kind, c.kind);
            EXPECT_EQ(n.length, c.length);
            for (auto [offset, width, value] : c.values) {
                // The added 16 skips the record header. A single byte reads the same in either
                // order, while a word has to be read in the order the stream was written in.
                uint32_t got = width == 1 ? w.bytes().at(16 + offset) : Get32(w.bytes(), 16 + offset, order);
                EXPECT_EQ(got, value) << "at payload offset " << offset;
            }
        }
    }
}

TEST(TypedAtoms, ColourListIsAContainerLedByItsCountHeader) {
    for (Order order : kOrders) {
        SCOPED_TRACE(OrderName(order));
        StreamWriter w(order);
        ColourListRecord(w, {Colour{1, 2, 3}, Colour{4, 5, 6}});
        // The given count replaces the number of colours in the count word only. The record length
        // still follows the one colour really written, 16 + 4 + 4 = 24, so the tree stays walkable
        // around the bad count.
        ColourListRecord(w, {Colour{7, 8, 9}}, -1);  // a damaged count, as given
        std::vector<Node> top;
        ASSERT_TRUE(Walk(w.bytes(), order, 0, w.size(), top));
        ASSERT_EQ(top.size(), 2u);
        const Node& list = top[0];
        EXPECT_EQ(list.type, 1012u);
        EXPECT_EQ(list.kind, 0xFFFFu);
        ASSERT_EQ(list.childTypes(), std::vector<uint32_t>{2031});
        // The colours' decoder skips the 16 bytes of the 2031 header, then
        // reads the count and four bytes per colour up to the list's end.
        EXPECT_EQ(list.length, 16u + 4u + 2u * 4u);
        // The count is the first payload word of the inner 2031 record, and the list's payload
        // starts with that record's 16-byte header; hence the offset of 16.
        EXPECT_EQ(Get32(w.bytes(), list.payload() + 16, order), 2u);
        // The child's payload starts with the four-byte count, which is skipped below. Each colour
        // then takes four bytes, its three parts and a zero.
        Bytes colours = Payload(w.bytes(), list.children[0]);
        EXPECT_EQ(Bytes(colours.begin() + 4, colours.end()), (Bytes{1, 2, 3, 0, 4, 5, 6, 0}));
        EXPECT_EQ(Get32(w.bytes(), top[1].payload() + 16, order), 0xFFFFFFFFu);
        EXPECT_EQ(top[1].length, 16u + 4u + 4u);
    }
}

// ----- Text containers ---------------------------------------------------------------------

TEST(TextContainer, HoldsItsSixChildrenWithLittleEndianRunsInEitherOrder) {
    // Writes one text container with known run values, then checks it on two levels: the record
    // tree in the stream's order, and the run bytes, which must be the same for both orders.
    for (Order order : kOrders) {
        SCOPED_TRACE(OrderName(order));
        StreamWriter w(order);
        TextFramePlan t;
        t.text = "Hi";
        t.rulerIndex = 2;
        CharRunFields bold;
        bold.count = 2;
        bold.fontIndex = 1;
        // Stored in 16 bits, so -4 has to read back as 0xFFFC. The negative character offset
        // further down is stored in 32 bits and reads back as 0xFFFFFFFF.
        bold.fontRef = -4;
        bold.size = 0x0102;
        bold.styleBits = 0x0B;
        bold.colour = 0x05000001;
        bold.charOffset = -1;
        bold.code64Value = 9;
        ParaRunFields para;
        para.count = 3;
        para.bulletBits = 0xC5;
        para.bulletChar = 0x95;
        para.bulletFontRef = 3;
        para.alignment = 2;
        para.lineSpacing = -10;
        // Two character runs against one paragraph run, the second character run with default
        // fields, so that run order and run size show in the payload: 2 * 44 = 88 bytes for the
        // first kind and 72 for the other.
        t.charRuns = {bold, CharRunFields{}};
        t.paraRuns = {para};
        TextContainer(w, t);

        Node root = Tree(w.bytes(), order);
        ASSERT_EQ(root.type, 4001u);
        ASSERT_EQ(root.childTypes(), (std::vector<uint32_t>{4000, 4002}));
        const Node& inner = root.children[1];
        ASSERT_EQ(inner.childTypes(), (std::vector<uint32_t>{4003, 4021, 4064}));
        EXPECT_EQ(Get32(w.bytes(), inner.children[1].payload(), order), 2u);
        const Node& body = inner.children[2];
        // The text comes first, then the two run containers of type 2028. They share a type and
        // are told apart only by position: character runs at index 1, paragraph runs at index 2.
        ASSERT_EQ(body.childTypes(), (std::vector<uint32_t>{2030, 2028, 2028, 4013}));
        EXPECT_EQ(Payload(w.bytes(), body.children[0]), (Bytes{'H', 'i'}));

        ASSERT_EQ(body.children[1].childTypes(), std::vector<uint32_t>{2030});
        Bytes chars = Payload(w.bytes(), body.children[1].children[0]);
        ASSERT_EQ(chars.size(), 88u);
        // Comparing with CharRunBytes shows that the container holds the runs unchanged and in the
        // given order. It cannot show that the layout itself is right, which is why single fields
        // are checked at fixed offsets afterwards.
        Bytes expected = CharRunBytes(bold), second = CharRunBytes(CharRunFields{});
        expected.insert(expected.end(), second.begin(), second.end());
        EXPECT_EQ(chars, expected);
        // The run layout, little-endian whatever the stream's order.
        EXPECT_EQ(GetLE32(chars, 0), 2u);
        EXPECT_EQ(chars[20] | chars[21] << 8, 1);
        EXPECT_EQ(chars[22] | chars[23] << 8, 0xFFFC);
        EXPECT_EQ(GetLE32(chars, 24), 0x0102u);
        EXPECT_EQ(chars[28] | chars[29] << 8, 0x0B);
        // The colour begins at 30, directly behind the two-byte style bits at 28, so this 32-bit
        // word is not aligned within the run.
        EXPECT_EQ(GetLE32(chars, 30), 0x05000001u);
        EXPECT_EQ(GetLE32(chars, 36), 0xFFFFFFFFu);
        EXPECT_EQ(GetLE32(chars, 40), 9u);

        Bytes paras = Payload(w.bytes(), body.children[2].children[0]);
        ASSERT_EQ(paras.size(), 72u);
        EXPECT_EQ(GetLE32(paras, 0), 3u);
        EXPECT_EQ(paras[20], 0xC5);
        EXPECT_EQ(paras[26], 0x95);
        EXPECT_EQ(paras[30] | paras[31] << 8, 3);
        EXPECT_EQ(GetLE32(paras, 32), 100u);
        EXPECT_EQ(GetLE32(paras, 48), 2u);
        EXPECT_EQ(GetLE32(paras, 52), static_cast<uint32_t>(-10));
        EXPECT_EQ(GetLE32(paras, 56), 0u);
    }
}

// With no runs in the plan, one default run of each kind has to cover all of the text: 3
// characters and the closing paragraph mark give a count of 4. The stream is big-endian on
// purpose, while the counts are still read as little-endian.
TEST(TextContainer, DefaultRunsCoverTheTextAndItsParagraphMark) {
    StreamWriter w(Order::Big);
    TextFramePlan t;
    t.text = "abc";
    TextContainer(w, t);
    Node root = Tree(w.bytes(), Order::Big);
    const Node& body = root.children.at(1).children.at(2);
    EXPECT_EQ(GetLE32(Payload(w.bytes(), body.children.at(1).children.at(0)), 0), 4u);
    EXPECT_EQ(GetLE32(Payload(w.bytes(), body.children.at(2).children.at(0)), 0), 4u);
}

// ----- Whole presentations ---------------------------------------------------------------

TEST(BuildPresentation, WalksAsOneWellFormedTreeOfTheSameShapeInEitherOrder) {
    // The same plan in both orders must give equal sizes and equal shapes. The outermost record
    // has type 3, so its first four bytes are 03 00 00 00 in little-endian and 00 00 00 03 in
    // big-endian order, which is enough to tell the two apart.
    Bytes le = BuildPresentation(RichPlan(Order::Little));
    Bytes be = BuildPresentation(RichPlan(Order::Big));
    // The filter picks the byte order by the first byte.
    EXPECT_EQ(le.at(0), 3);
    EXPECT_EQ(be.at(0), 0);
    EXPECT_EQ(be.at(3), 3);
    ASSERT_EQ(le.size(), be.size());
    Node l = Tree(le, Order::Little), b = Tree(be, Order::Big);
    EXPECT_EQ(Shape(l), Shape(b));
}

TEST(BuildPresentation, MirrorsTheStructureOfTheRealFiles) {
    for (Order order : kOrders) {
        SCOPED_TRACE(OrderName(order));
        // The plan is kept next to its bytes because the picture check compares the stored payload
        // with the plan's own data.
        PresentationPlan plan = RichPlan(order);
        Bytes bytes = BuildPresentation(plan);
        Node doc = Tree(bytes, order);
        ASSERT_EQ(doc.type, 3u);
        ASSERT_EQ(doc.childTypes(), std::vector<uint32_t>{1000});
        const Node& inner = doc.children[0];
        ASSERT_EQ(inner.childTypes(), (std::vector<uint32_t>{1001, 1010, 2000, 2000}));
        // The slide list and the master list are both of type 2000, so the instance is what
        // separates them: 10 for slides, 11 for masters.
        EXPECT_EQ(inner.children[2].instance, 10u);
        EXPECT_EQ(inner.children[3].instance, 11u);

        // The environment: pictures, rulers with their tab stops, fonts.
        const Node& env = inner.children[1];
        ASSERT_EQ(env.childTypes(), (std::vector<uint32_t>{2006, 4016, 2005}));
        const Node& pictures = env.children[0];
        ASSERT_EQ(pictures.childTypes(), (std::vector<uint32_t>{4028, 4028}));
        // The second picture is checked, as it has 300 bytes against 5 for the first; a wrong
        // length for the first would misplace everything after it. The picture's bytes lie
        // unchanged in the last record, 4033.
        const Node& picture = pictures.children[1].children.at(0);
        ASSERT_EQ(picture.type, 4037u);
        ASSERT_EQ(picture.childTypes(), (std::vector<uint32_t>{4038, 4033}));
        EXPECT_EQ(Payload(bytes, picture.children[1]), plan.pictures[1]);
        const Node& rulers = env.children[1];
        ASSERT_EQ(rulers.childTypes(), (std::vector<uint32_t>{4069, 2018, 4069}));
        ASSERT_EQ(rulers.children[2].childTypes(), (std::vector<uint32_t>{4019, 4070}));
        EXPECT_EQ(Get32(bytes, rulers.children[2].children[0].payload() + 48, order), 2u) << "the tab count";
        EXPECT_EQ(rulers.children[2].children[1].length, 16u);
        EXPECT_EQ(rulers.children[0].children.at(1).length, 0u) << "a ruler without tabs";
        const Node& fonts = env.children[2];
        ASSERT_EQ(fonts.childTypes(), (std::vector<uint32_t>{4022, 2018, 4022}));
        // Offset 23 of the font atom's payload is a single byte, so it is read straight from the
        // stream without regard to byte order.
        EXPECT_EQ(bytes.at(fonts.children[2].children.at(0).payload() + 23), 128);

        // The slide list: its atom, then each slide with its leading records.
        const Node& slides = inner.children[2];
        ASSERT_EQ(slides.childTypes(), (std::vector<uint32_t>{2001, 1006, 1006}));
        EXPECT_EQ(Get32(bytes, slides.children[0].payload(), order), 1u);
        const Node& first = slides.children[1];
        // The size is asserted first because the resize below would otherwise pad a short list
        // with zeros. Cutting to seven limits the comparison to the slide's fixed leading records
        // and the first record of its body.
        ASSERT_GE(first.children.size(), 7u);
        std::vector<uint32_t> leading = first.childTypes();
        leading.resize(7);
        EXPECT_EQ(leading, (std::vector<uint32_t>{1007, 1005, 4057, 4026, 1012, 3008, 3000}));
        // The 4057 container holds its flags atom and two text atoms, the first with the date. The
        // footer text is not in there: it follows as a text atom directly on the slide.
        EXPECT_EQ(first.children[2].childTypes(), (std::vector<uint32_t>{4058, 4026, 4026}));
        EXPECT_EQ(Payload(bytes, first.children[2].children[1]), (Bytes{'1', ' ', 'M', 'a', 'y'}));
        EXPECT_EQ(Payload(bytes, first.children[3]), (Bytes{'F', 'o', 'o', 't', 'e', 'r'}));
        EXPECT_EQ(first.children[4].childTypes(), std::vector<uint32_t>{2031});
        EXPECT_EQ(first.children[5].childTypes(), (std::vector<uint32_t>{3009, 3005}));
        const Node& second = slides.children[2];
        EXPECT_EQ(Get32(bytes, second.children.at(0).payload(), order), 257u);
        EXPECT_EQ(Get32(bytes, second.children.at(0).payload() + 4, order), 0x80000001u);
        EXPECT_EQ(second.find(4057)->children.size(), 3u);
        // find looks at direct children only, so the text atoms inside this slide's 4057 container
        // do not count here.
        EXPECT_EQ(second.find(4026), nullptr) << "no footer text, no third text atom";
        EXPECT_EQ(second.find(3035)->length, 2u + 3u * 8u);

        // The master list: the main master, then the second master.
        const Node& masters = inner.children[3];
        ASSERT_EQ(masters.childTypes(), (std::vector<uint32_t>{1016, 1006}));
        EXPECT_EQ(masters.children[0].childTypes(), (std::vector<uint32_t>{1007, 1012, 3008, 3010}));
        EXPECT_EQ(masters.children[1].childTypes(), (std::vector<uint32_t>{1007, 1012, 3008}));
        EXPECT_EQ(Get32(bytes, masters.children[0].children[0].payload(), order), 0x80000000u);
        EXPECT_EQ(Get32(bytes, masters.children[1].children[0].payload(), order), 0x80000001u);
    }
}

TEST(BuildPresentation, PlansChangeWhatTheyName) {
    // Takes the default plan and removes parts one at a time. The inner container must keep its
    // four children even when the slide list holds nothing but its atom and the master list only
    // the main master.
    PresentationPlan plan;
    plan.slideListAtomValue = 0;
    plan.slides.clear();
    plan.withSecondMaster = false;
    Bytes bytes = BuildPresentation(plan);
    Node doc = Tree(bytes, Order::Little);
    const Node& inner = doc.children.at(0);
    ASSERT_EQ(inner.children.size(), 4u);
    EXPECT_EQ(inner.children[2].childTypes(), std::vector<uint32_t>{2001});
    EXPECT_EQ(Get32(bytes, inner.children[2].children[0].payload(), Order::Little), 0u);
    EXPECT_EQ(inner.children[3].childTypes(), std::vector<uint32_t>{1016});

    SlidePlan bare;
    // Without the container, both it (4057) and the footer's text atom vanish, although a footer
    // text is set. What remains is 1007, 1005, 1012 and 3008.
    bare.withHeaderFooter = false;
    bare.footerText = "ignored without the container";
    plan.slides = {bare};
    Node doc2 = Tree(BuildPresentation(plan), Order::Little);
    EXPECT_EQ(doc2.children.at(0).children.at(2).children.at(1).childTypes(),
              (std::vector<uint32_t>{1007, 1005, 1012, 3008}));
}

// ----- Host file objects -------------------------------------------------------------------

Bytes Pattern(size_t n) {
    // i * 7 alone would repeat every 256 bytes, so a block read from the wrong place could look
    // right. The i / 251 term breaks this: byte 0 is 0 while byte 256 is 1, and bytes 256 apart
    // always differ.
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return b;
}

// Reads a HostFile from its start to its end in pieces of 2048, as the
// filter does.
Bytes ReadThrough(HostFile* f) {
    // Seeks to the start itself, so the caller's position does not matter, and leaves the file at
    // its end. Only a read that delivers nothing ends the loop: 5000 bytes arrive as 2048, 2048
    // and 904, and a fourth read returns 0. The call counts in the tests depend on this.
    Bytes all;
    EXPECT_EQ(f->seek(f, 0, 0), 0);
    uint8_t buf[2048];
    for (;;) {
        uint32_t got = 12345;
        EXPECT_EQ(f->read(f, buf, sizeof buf, &got), 0);
        if (got == 0) break;
        all.insert(all.end(), buf, buf + got);
    }
    return all;
}

// Opens a child stream the way the filter does: a zero-filled request, kind 11, flag 1.
int32_t OpenThrough(HostFile* parent, const std::string& name, HostFile** child) {
    // The parent appears both in the request and as the object whose open is called. A name too
    // long for the request's field would be cut by snprintf, which still ends it with a zero.
    KxOpenRequest request;
    std::memset(&request, 0, sizeof request);
    request.parent = parent;
    std::snprintf(request.name, sizeof request.name, "%s", name.c_str());
    *child = reinterpret_cast<HostFile*>(0x1);
    // The child was preset to a value that is neither null nor a real object. A failed open must
    // therefore clear it itself, or the callers' comparison with null fails.
    return parent->open(child, KX_OPEN_KIND_STREAM, &request, KX_OPEN_FLAG);
}

// Follows one file through its whole life. The order of calls matters, because the totals at the
// end count every call made before, including the failed ones and the one after close; adding a
// call in between changes those numbers.
TEST(HostFiles, MemoryFileReadsSeeksTellsAndCountsEachCall) {
    Bytes data = Pattern(5000);
    auto file = MemoryFile(data);
    HostFile* f = file->file();
    EXPECT_EQ(TestFile::FromHostFile(f), file.get());
    EXPECT_EQ(f->getInfo(f, KX_FILE_INFO_COMPOUND, nullptr), 1) << "not a compound file";
    EXPECT_EQ(ReadThrough(f), data);
    EXPECT_EQ(file->calls.read, 4) << "three pieces and the empty read at the end";

    uint32_t pos = 0;
    ASSERT_EQ(f->seek(f, 0, 4999), 0);
    ASSERT_EQ(f->tell(f, &pos), 0);
    EXPECT_EQ(pos, 4999u);
    uint8_t buf[2048];
    uint32_t got = 0;
    EXPECT_EQ(f->read(f, buf, sizeof buf, &got), 0);
    EXPECT_EQ(got, 1u);
    EXPECT_EQ(buf[0], data[4999]);
    ASSERT_EQ(f->seek(f, 0, 100000), 0) << "a seek past the end is allowed";
    EXPECT_EQ(f->read(f, buf, sizeof buf, &got), 0);
    EXPECT_EQ(got, 0u);

    // The switch makes the call fail without moving anything: the position must still be the
    // 100000 of the last good seek.
    file->failSeek = true;
    EXPECT_NE(f->seek(f, 0, 10), 0);
    ASSERT_EQ(f->tell(f, &pos), 0);
    EXPECT_EQ(pos, 100000u) << "a failed seek keeps the position";
    file->failSeek = false;
    file->failRead = true;
    ASSERT_EQ(f->seek(f, 0, 0), 0);
    // Preset to a wrong value, so that the zero expected below has to come from the failing read
    // itself.
    got = 99;
    EXPECT_NE(f->read(f, buf, sizeof buf, &got), 0);
    EXPECT_EQ(got, 0u);

    HostFile* child = nullptr;
    EXPECT_NE(OpenThrough(f, KX_STREAM_NAME, &child), 0) << "a plain file has no streams";
    EXPECT_EQ(child, nullptr);
    EXPECT_EQ(f->close(f), 0);
    EXPECT_TRUE(file->closed);
    EXPECT_EQ(file->callsAfterClose, 0);
    // Calls the closed file deliberately. The use must be noted in callsAfterClose and still count
    // as a tell.
    f->tell(f, &pos);
    EXPECT_EQ(file->callsAfterClose, 1);
    // Seven reads: four from ReadThrough, one at 4999, one past the end and the failed one. Five
    // seeks include the refused one, and three tells include the one after close. With one call
    // each of getInfo, open and close the total is 18.
    EXPECT_EQ(file->calls.read, 7);
    EXPECT_EQ(file->calls.seek, 5);
    EXPECT_EQ(file->calls.tell, 3);
    EXPECT_EQ(file->calls.getInfo, 1);
    EXPECT_EQ(file->calls.open, 1);
    EXPECT_EQ(file->calls.close, 1);
    EXPECT_EQ(file->calls.total(), 18);
}

TEST(HostFiles, CompoundFileOpensItsStreamsByNameAndReadsThemBackExactly) {
    // Sizes on both sides of the compound format's small-stream limit (4096).
    for (size_t size : {size_t{0}, size_t{100}, size_t{4095}, size_t{4096}, size_t{70001}}) {
        SCOPED_TRACE(size);
        Bytes stream = Pattern(size);
        // The properties add a second stream to the file, so opening by name really has to choose
        // between streams.
        PropertyPlan props;
        props.title = "T";
        auto file = CompoundFile(BuildCompoundFile(stream, &props));
        ASSERT_NE(file, nullptr);
        HostFile* f = file->file();
        EXPECT_EQ(f->getInfo(f, KX_FILE_INFO_COMPOUND, nullptr), 0);

        HostFile* child = nullptr;
        ASSERT_EQ(OpenThrough(f, KX_STREAM_NAME, &child), 0);
        ASSERT_NE(child, nullptr);
        TestFile* c = TestFile::FromHostFile(child);
        // The child handed out through the host interface must be the very object the parent keeps
        // under that name, or the counters examined by the tests would belong to another file.
        ASSERT_EQ(c, file->child(KX_STREAM_NAME));
        EXPECT_EQ(c->size(), size);
        EXPECT_EQ(child->getInfo(child, KX_FILE_INFO_COMPOUND, nullptr), 1) << "a stream is not a compound file";
        EXPECT_EQ(ReadThrough(child), stream);
        EXPECT_EQ(file->openChildren(), 1);
        // Closing ends the child's use but does not delete it. The parent merely stops counting it
        // as open: openChildren goes from 1 to 0.
        EXPECT_EQ(child->close(child), 0);
        EXPECT_EQ(file->openChildren(), 0);

        ASSERT_EQ(file->openCalls.size(), 1u);
        EXPECT_EQ(file->openCalls[0].name, KX_STREAM_NAME);
        EXPECT_EQ(file->openCalls[0].kind, KX_OPEN_KIND_STREAM);
        EXPECT_EQ(file->openCalls[0].flag, KX_OPEN_FLAG);
        EXPECT_TRUE(file->openCalls[0].succeeded);
        EXPECT_EQ(file->calls.open, 1);
        EXPECT_EQ(file->calls.read, 0) << "the child's reads are its own";
    }
}

TEST(HostFiles, CompoundOpenFailsForMissingStreamsAndWhenToldTo) {
    // Makes four opens in a row: a stream that does not exist, a name on the failure list, a
    // general failure, then a good one. Failed attempts are logged in openCalls too, but leave no
    // child behind, so there are four log entries and one child.
    auto file = CompoundFile(BuildCompoundFile(Pattern(10)));
    ASSERT_NE(file, nullptr);
    HostFile* f = file->file();
    HostFile* child = nullptr;
    EXPECT_NE(OpenThrough(f, KX_PROPERTY_STREAM_NAME, &child), 0) << "written without properties";
    EXPECT_EQ(child, nullptr);
    file->failOpenNames = {KX_STREAM_NAME};
    EXPECT_NE(OpenThrough(f, KX_STREAM_NAME, &child), 0);
    file->failOpenNames.clear();
    file->failOpen = true;
    EXPECT_NE(OpenThrough(f, KX_STREAM_NAME, &child), 0);
    file->failOpen = false;
    EXPECT_EQ(OpenThrough(f, KX_STREAM_NAME, &child), 0);
    ASSERT_EQ(file->openCalls.size(), 4u);
    EXPECT_FALSE(file->openCalls[2].succeeded);
    EXPECT_TRUE(file->openCalls[3].succeeded);
    EXPECT_EQ(file->children().size(), 1u);

    EXPECT_EQ(CompoundFile(Pattern(1000)), nullptr) << "bytes that are not a compound file";
    Bytes broken = BuildCompoundFile(Pattern(10));
    // 600 bytes keep the 512-byte header of the compound format and a piece of what follows. The
    // signature is thus still right, and the refusal has to come from the missing content.
    broken.resize(600);
    EXPECT_EQ(CompoundFile(broken), nullptr) << "a cut-off compound file";
}

TEST(HostFiles, PathsOpenAsPlainOrCompoundFilesByTheirSignature) {
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files.
    auto dir = std::filesystem::temp_directory_path() / ("ppt7_support_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    Bytes deck = BuildPresentation(PresentationPlan{});
    Bytes compound = BuildCompoundFile(deck);
    auto write = [&](const char* name, const Bytes& b) {
        // The stream is a temporary, destroyed at the end of this statement. That flushes and
        // closes the file before its path is returned and opened again.
        std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), b.size());
        return (dir / name).string();
    };
    std::string plainPath = write("deck.bin", deck), compoundPath = write("deck.ppt", compound);

    auto plain = host::OpenPath(plainPath);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(plain->compound());
    EXPECT_EQ(ReadThrough(plain->file()), deck);
    plain.reset();  // Windows removes no file that is open

    auto opened = host::OpenPath(compoundPath);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->compound());
    HostFile* child = nullptr;
    ASSERT_EQ(OpenThrough(opened->file(), KX_STREAM_NAME, &child), 0);
    EXPECT_EQ(ReadThrough(child), deck);
    EXPECT_EQ(ReadThrough(opened->file()), compound) << "the root reads as its raw bytes";
    opened.reset();

    // PlainFile ignores the signature: the same path that OpenPath treated as compound now answers
    // 1, not a compound file. CompoundFileAt goes the other way and returns null for a file
    // without the format.
    auto asPlain = PlainFile(compoundPath);
    ASSERT_NE(asPlain, nullptr);
    EXPECT_EQ(asPlain->file()->getInfo(asPlain->file(), KX_FILE_INFO_COMPOUND, nullptr), 1);
    asPlain.reset();
    EXPECT_NE(CompoundFileAt(compoundPath), nullptr);
    EXPECT_EQ(CompoundFileAt(plainPath), nullptr);

    std::string error;
    EXPECT_EQ(host::OpenPath((dir / "missing").string(), &error), nullptr);
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(dir);
}

// A compound file on disk is read whole into memory up to a limit and
// through libgsf's file reader above it; a stream opened twice shares one
// libgsf stream. Each way, every child reads the stream's bytes from its own
// position.
TEST(HostFiles, CompoundFilesReadTheSameInMemoryAndFromTheDisk) {
    auto dir = std::filesystem::temp_directory_path() / ("ppt7_whole_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    PresentationPlan plan;
    plan.slides.resize(400);  // a stream of many sectors, and of more pieces than are kept
    Bytes deck = BuildPresentation(plan);
    ASSERT_GT(deck.size(), 100000u);
    Bytes compound = BuildCompoundFile(deck);
    std::string path = (dir / "deck.ppt").string();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(compound.data()), compound.size());

    // A limit of 0 puts any file with content above it and so forces the disk reader; the default
    // limit keeps this deck in memory. Both passes run the same checks, so a difference between
    // the two readers shows up as a failure in one of them.
    for (uint64_t limit : {host::kWholeCompoundFile, uint64_t{0}}) {
        SCOPED_TRACE(limit ? "in memory" : "from the disk");
        auto file = host::OpenCompoundFile(path, nullptr, limit);
        ASSERT_NE(file, nullptr);
        HostFile *first = nullptr, *second = nullptr;
        ASSERT_EQ(OpenThrough(file->file(), KX_STREAM_NAME, &first), 0);
        ASSERT_EQ(OpenThrough(file->file(), KX_STREAM_NAME, &second), 0);
        ASSERT_NE(first, second);
        // Interleaved reads: the second stream's reads move only its own position.
        uint8_t head[16], again[16];
        uint32_t got = 0;
        ASSERT_EQ(first->read(first, head, sizeof head, &got), 0);
        // Moves the second child while the first stands at 16. Since both draw on one underlying
        // stream, a position kept there instead of in each child would mix up their reads.
        ASSERT_EQ(second->seek(second, 0, 5000), 0);
        ASSERT_EQ(second->read(second, again, sizeof again, &got), 0);
        EXPECT_TRUE(std::equal(again, again + 16, deck.begin() + 5000));
        EXPECT_TRUE(std::equal(head, head + 16, deck.begin()));
        ASSERT_EQ(first->seek(first, 0, 0), 0);
        EXPECT_EQ(ReadThrough(first), deck);
        ASSERT_EQ(second->seek(second, 0, 0), 0);
        EXPECT_EQ(ReadThrough(second), deck);
        EXPECT_EQ(ReadThrough(file->file()), compound) << "the root reads as its raw bytes";
        // Reads here and there, across piece boundaries and back to places
        // read long before.
        uint32_t state = 12345;
        // The generator starts from a fixed seed, so each run makes the same 2000 reads and a
        // failure can be repeated. Lengths run from 1 to 5000, and subtracting them from the deck
        // size cannot wrap, as the deck is asserted to be larger than 100000 bytes.
        for (int i = 0; i < 2000; ++i) {
            state = state * 1103515245u + 12345u;
            uint32_t length = 1 + (state >> 8) % 5000;
            uint32_t offset = (state >> 3) % static_cast<uint32_t>(deck.size() - length);
            // Every third read is centred on a multiple of 8192. The offsets stay in range: the
            // lowest is 8192 - 2500 = 5692, and the furthest read ends near 8192 * 11 + 2500 =
            // 92612, still inside the deck.
            if (i % 3 == 0) offset = 8192 * (1 + i % 11) - length / 2;  // across a boundary
            ASSERT_EQ(first->seek(first, 0, offset), 0);
            Bytes piece(length);
            uint32_t n = 0;
            ASSERT_EQ(first->read(first, piece.data(), length, &n), 0);
            ASSERT_EQ(n, length);
            ASSERT_TRUE(std::equal(piece.begin(), piece.end(), deck.begin() + offset)) << offset << " " << length;
        }
    }
    std::filesystem::remove_all(dir);
}

TEST(HostFiles, RealSampleOpensThroughTheCompoundPath) {
    std::string path = CorpusFile("PPT95.ppt");
    // The sample is not needed to run the tests; without it this test is skipped and not failed.
    if (path.empty()) GTEST_SKIP() << "the sample presentation is absent";
    auto file = host::OpenPath(path);
    ASSERT_NE(file, nullptr);
    ASSERT_TRUE(file->compound());
    TestFile* stream = file->OpenChild(KX_STREAM_NAME);
    ASSERT_NE(stream, nullptr);
    uint8_t head[16];
    // Reads at a given offset, without the seek and read routines of the host interface. The type
    // is at 0 and the kind at 4, so the first byte gives the byte order and bytes 4 and 5 the low
    // half of the kind.
    ASSERT_TRUE(stream->ReadAt(0, head, sizeof head));
    EXPECT_EQ(head[0], 3) << "a little-endian stream";
    EXPECT_EQ(head[4] | head[5] << 8, 0xFFFF) << "the document container";
    EXPECT_GT(stream->size(), 1021998u);
    EXPECT_NE(file->OpenChild(KX_PROPERTY_STREAM_NAME), nullptr);
}

// ----- Property sets -------------------------------------------------------------------------

PropertyPlan AllProperties() {
    // Every string is different, so a value stored under the wrong property id cannot pass
    // unnoticed.
    PropertyPlan p;
    p.title = "A title";
    p.subject = "Subject";
    p.author = "Author";
    p.keywords = "key words";
    p.comments = "Comments";
    p.template_ = "Template";
    p.lastAuthor = "Last one";
    p.revision = "12";
    return p;
}

// What the filter reads of a property set: the first section at 48, its
// property count at 52, (id, offset) pairs from 56, and at 48 + offset the
// value type, the length and the bytes of the string.
std::map<uint32_t, std::string> StringsWhereTheFilterLooks(const Bytes& set) {
    // Offsets in the table count from the section's start at 48, not from the file's start. The
    // table entry k = 1, for example, has its id at 64 and its offset at 68. A set too short for
    // its own count makes GetLE32 throw.
    std::map<uint32_t, std::string> out;
    uint32_t count = GetLE32(set, 52);
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t id = GetLE32(set, 56 + 8 * k), offset = GetLE32(set, 60 + 8 * k);
        if (GetLE32(set, 48 + offset) != 30) continue;  // an 8-bit string (VT_LPSTR)
        std::string s;
        // Takes characters up to the first zero and does not consult the stored length at 52 +
        // offset. The string begins at 56 + offset, behind the type word and the length word.
        for (size_t i = 56 + offset; i < set.size() && set[i]; ++i) s += static_cast<char>(set[i]);
        out[id] = s;
    }
    return out;
}

TEST(PropertySet, HoldsEightBitStringsWhereTheFilterLooks) {
    Bytes set = BuildPropertySet(AllProperties());
    ASSERT_GT(set.size(), 56u);
    EXPECT_EQ(GetLE32(set, 44), 48u) << "one section, beginning at 48";
    auto strings = StringsWhereTheFilterLooks(set);
    // The ids 2 to 9 follow the order of the plan's fields. The comparison covers the whole map,
    // so an extra string property would fail as well as a missing one.
    std::map<uint32_t, std::string> expected = {{2, "A title"},  {3, "Subject"},  {4, "Author"},   {5, "key words"},
                                                {6, "Comments"}, {7, "Template"}, {8, "Last one"}, {9, "12"}};
    EXPECT_EQ(strings, expected);
    // An empty plan must still give a set that can be parsed, only without any string in it.
    EXPECT_EQ(StringsWhereTheFilterLooks(BuildPropertySet(PropertyPlan{})).size(), 0u);
}

TEST(PropertySet, ParsesWithLibgsfAlsoFromInsideACompoundFile) {
    Bytes deck = BuildPresentation(PresentationPlan{});
    PropertyPlan props = AllProperties();
    auto file = CompoundFile(BuildCompoundFile(deck, &props));
    ASSERT_NE(file, nullptr);
    HostFile* child = nullptr;
    ASSERT_EQ(OpenThrough(file->file(), KX_PROPERTY_STREAM_NAME, &child), 0);
    Bytes set = ReadThrough(child);
#ifdef _WIN32
    // ole32 lays out each property set it writes afresh: the same properties, not the same bytes.
    EXPECT_EQ(StringsWhereTheFilterLooks(set), StringsWhereTheFilterLooks(BuildPropertySet(props)));
#else
    // Putting the set into a compound file must not change a byte of it.
    EXPECT_EQ(set, BuildPropertySet(props));
#endif

#ifndef _WIN32
    // FALSE leaves the buffer with the caller: libgsf neither copies nor frees it, so set must
    // stay alive and unchanged until the input is released below.
    GsfInput* input = gsf_input_memory_new(set.data(), static_cast<gsf_off_t>(set.size()), FALSE);
    GsfDocMetaData* meta = gsf_doc_meta_data_new();
    GError* err = gsf_doc_meta_data_read_from_msole(meta, input);
    EXPECT_EQ(err, nullptr);
    if (err) g_error_free(err);
    // Distinguishes an absent property from one of the wrong type, so a failure message shows
    // which it was. The text is copied into a std::string, because the value still belongs to the
    // metadata object.
    auto text = [&](const char* name) -> std::string {
        GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, name);
        if (!prop) return "<absent>";
        const GValue* v = gsf_doc_prop_get_val(prop);
        return G_VALUE_HOLDS_STRING(v) ? g_value_get_string(v) : "<not a string>";
    };
    EXPECT_EQ(text(GSF_META_NAME_TITLE), "A title");
    EXPECT_EQ(text(GSF_META_NAME_CREATOR), "Author");
    EXPECT_EQ(text(GSF_META_NAME_LAST_SAVED_BY), "Last one");
    EXPECT_EQ(text(GSF_META_NAME_TEMPLATE), "Template");
    g_object_unref(meta);
    g_object_unref(input);
#endif

    // The presentation stream beside it is untouched.
    ASSERT_EQ(OpenThrough(file->file(), KX_STREAM_NAME, &child), 0);
    // child was reused for the second open and now refers to the presentation stream; the parent
    // still owns the property stream's object.
    EXPECT_EQ(ReadThrough(child), deck);
}

// ----- Trace format ------------------------------------------------------------------------------

TEST(TraceFormat, DecodesEveryStructureAsDocumented) {
    // The structures are filled by hand, mostly with different values per field, so that the
    // expected lines show a swapped or misread field.
    PenInfo pen{0, 5, 5, 0x1000003};
    BrushInfo brush{3, 0x2000001, 0x64};
    uint32_t rop = 13, colour = 0x1000002, mode = 3;
    struct {
        uint32_t count;
        // Packed, so that the entry follows the count directly: 4 bytes and 40 bytes make the 44
        // given to the call.
        TransformEntry e;
    } __attribute__((packed)) transforms{1, TransformEntry{0x30, 10, -20, 0, 0, 3, 4, -1, 2, {0, 0}, 900}};
    PointListHeader plh{2, 3};
    int32_t points[] = {0, 0, 10, 0, 10, -10};
    int32_t rect[] = {1, 2, 3, 4};
    int32_t arc[] = {1, 2, 3, 4, 900, 1800};
    PathHeader path{};
    // One structure serves two calls. Passed as 24 bytes it is printed without its entry, passed
    // as 64 bytes with it; the size argument decides, not the transform count, which is 1 both
    // times.
    path.size = 24;
    path.left = -1;
    path.bottom = 7;
    path.transformCount = 1;
    path.entry.flags = 2;
    path.entry.angle = 3600;
    TextFrameInfo frame{10, 20, 30, 40, 0x114, 20, {0, 0, 0}};
    uint32_t fill[] = {15, 0, 0, 0, 0};

    struct Case {
        std::string line, expected;
    };
    // Each line is formatted to a string while the list is built, from left to right, which is why
    // mode can be set to 1 for one entry and to 6 for a later one. Several entries pass a size
    // that does not fit the code: those must fall back to a plain byte dump, such as 0d 00 00 00
    // for the number 13.
    std::vector<Case> cases = {
        {trace::SoDrawAttr(0x101, 16, &pen), "SoDrawAttr 0x101 16 PenInfo{style=0,width=5,width2=5,colour=0x1000003}"},
        {trace::SoDrawAttr(0x102, 12, &brush), "SoDrawAttr 0x102 12 BrushInfo{style=3,colour=0x2000001,extra=0x64}"},
        {trace::SoDrawAttr(0x105, 4, &rop), "SoDrawAttr 0x105 4 13"},
        {trace::SoDrawAttr(0x108, 4, &colour), "SoDrawAttr 0x108 4 0x1000002"},
        {trace::SoDrawAttr(0x109, 44, &transforms),
         "SoDrawAttr 0x109 44 TransformList{count=1,entries=[TransformEntry{flags=0x30,origin=(10,-20),"
         "offset=(0,0),xScale=3/4,yScale=-1/2,reserved=(0,0),angle=900}]}"},
        {trace::SoDrawAttr(0x10F, 20, fill), "SoDrawAttr 0x10f 20 Words{15,0,0,0,0}"},
        {trace::SoDrawAttr(0x101, 4, &rop), "SoDrawAttr 0x101 4 Bytes{0d 00 00 00}"},
        {trace::SoDrawObject(0x103, 4, &(mode = 1)), "SoDrawObject 0x103 4 1"},
        {trace::SoDrawObject(0x307, 8, &plh), "SoDrawObject 0x307 8 PointListHeader{kind=2,count=3}"},
        {trace::SoDrawObject(0x313, 24, points), "SoDrawObject 0x313 24 Points{(0,0),(10,0),(10,-10)}"},
        {trace::SoDrawObject(0x303, 16, rect), "SoDrawObject 0x303 16 Rect{left=1,top=2,right=3,bottom=4}"},
        {trace::SoDrawObject(0x305, 16, rect), "SoDrawObject 0x305 16 Line{x1=1,y1=2,x2=3,y2=4}"},
        {trace::SoDrawObject(0x320, 24, arc),
         "SoDrawObject 0x320 24 Arc{left=1,top=2,right=3,bottom=4,start=900,end=1800}"},
        {trace::SoDrawObject(0x30A, 24, &path),
         "SoDrawObject 0x30a 24 PathHeader{size=24,left=-1,top=0,right=0,bottom=7,transformCount=1}"},
        {trace::SoDrawObject(0x30E, 64, &path),
         "SoDrawObject 0x30e 64 PathHeader{size=24,left=-1,top=0,right=0,bottom=7,transformCount=1,"
         "entry=TransformEntry{flags=0x2,origin=(0,0),offset=(0,0),xScale=0/0,yScale=0/0,reserved=(0,0),"
         "angle=3600}}"},
        {trace::SoDrawObject(0x324, 36, &frame),
         "SoDrawObject 0x324 36 TextFrameInfo{left=10,top=20,right=30,bottom=40,flags=0x114,width=20,"
         "reserved=(0,0,0)}"},
        {trace::SoDrawObject(0x308, 0, nullptr), "SoDrawObject 0x308 0"},
        {trace::SoDrawObject(0x313, 8, nullptr), "SoDrawObject 0x313 8 null"},
        {trace::SoDrawObject(0x313, 5, points), "SoDrawObject 0x313 5 Bytes{00 00 00 00 00}"},
        {trace::SoBreakOut(10, 0), "SoBreakOut 10 0"},
        {trace::SoTextAttr(27, 0x201, 0, 0), "SoTextAttr 27 513 0 0"},
        {trace::SoTagOpen(KX_TAG_PROPERTY, 0x30, &(mode = 6)), "SoTagOpen 0xa0010004 0x30 property=6"},
        {trace::SoTagOpen(KX_TAG_BULLET, 0, nullptr), "SoTagOpen 0xa0120000 0x0 null"},
        {trace::SoTagClose(KX_TAG_PROPERTY, 0xFFFFFFFF), "SoTagClose 0xa0010004 0xffffffff"},
        {trace::SoFontName(1, "Ar\"i\\al\x01"), "SoFontName 1 \"Ar\\\"i\\\\al\\x01\""},
        {trace::SoCharSet(0x30100), "SoCharSet 0x30100"},
        {trace::SoTextColour(0, 0x2000001), "SoTextColour 0 0x2000001"},
        {trace::SoSectionKind(7, 0, 0), "SoSectionKind 7 0 0"},
        {trace::SoPaletteEntry(255, 0, 16), "SoPaletteEntry 255 0 16"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.line, c.expected);
}

TEST(TraceFormat, HostStructuresShowTheirFieldsAndAnyStrayBytes) {
    // Each row is one 16-bit value printed with four digits, so 0xFF appears as 0x00ff. The id is
    // passed in as 100 and printed in hexadecimal as 0x64.
    PatternBitmap bitmap{0, 8, 8, 2, 1, 1, {0xFF, 0, 0xFF, 0, 0x81, 0x42, 0x24, 0x18}};
    EXPECT_EQ(trace::SoPatternBitmap(1, 40, 1, &bitmap, 100),
              "SoPatternBitmap 1 40 1 PatternBitmap{type=0,width=8,height=8,bytesPerRow=2,planes=1,"
              "bitsPerPixel=1,rows=(0x00ff,0x0000,0x00ff,0x0000,0x0081,0x0042,0x0024,0x0018)} id=0x64");
    GradientInfo gradient{2, 50, 100, 45, 0};
    EXPECT_EQ(trace::SoGradientFill(&gradient, 200),
              "SoGradientFill GradientInfo{shape=2,horizontalFocus=50,verticalFocus=100,angle=45,last=0} id=0xc8");
    TabStopInfo stop{4, 0x2E, 0, 1152};
    EXPECT_EQ(trace::SoTabStop(&stop), "SoTabStop TabStopInfo{kind=4,character=0x2e,zero=0,position=1152}");

    GraphicDescriptor d{};
    // The descriptor was zeroed first, so its reserved areas are clear and the line ends after the
    // named fields. This clean line is the base for the next check.
    d.size = 1180;
    d.field8 = 1;
    d.kind = 5000;
    d.frameHeight = 100;
    d.frameWidth = 200;
    d.field128 = 8;
    d.field132 = 6;
    std::strcpy(d.streamName, KX_STREAM_NAME);
    d.dataPosition = 116;
    d.dataLength = 5;
    std::string clean = trace::SoGraphicObject(&d);
    EXPECT_EQ(clean,
              "SoGraphicObject GraphicDescriptor{size=1180,field4=0,field8=1,kind=5000,frameHeight=100,"
              "frameWidth=200,topCrop=0,leftCrop=0,bottomCrop=0,rightCrop=0,visibleHeight=0,visibleWidth=0,"
              "field128=8,field132=6,streamName=\"PowerPoint Document\",dataPosition=116,dataLength=5}");
    // Stray bytes are named by their offset in the whole structure: index 2 of the area at 48 is
    // @50, and index 0 of the area at 656 is @656. They are added in front of the closing brace,
    // which is why the expected text drops the last character of the clean line.
    d.reserved48[2] = 0x11;
    d.reserved656[0] = 0x22;
    EXPECT_EQ(trace::SoGraphicObject(&d), clean.substr(0, clean.size() - 1) + ",other={@50=0x11,@656=0x22}}");

    GraphicPlacement p{};
    p.field0 = 1;
    p.field4 = 2;
    p.left = -5;
    p.top = 6;
    p.width = 70;
    p.height = 80;
    EXPECT_EQ(trace::SoGraphicPlacement(0, 3, &p),
              "SoGraphicPlacement 0 0x3 GraphicPlacement{field0=1,field4=2,left=-5,top=6,field72=0,width=70,"
              "height=80}");
    // Shows which fields are printed in which base: the character 149 and the negative indent in
    // decimal, the tag id in hexadecimal.
    BulletInfo b{0, 149, 0, 0, -288, 0, 1, 0, 8};
    EXPECT_EQ(trace::SoBullet(10, 0, &b),
              "SoBullet 10 0 BulletInfo{field0=0,bulletChar=149,field8=0,field12=0,indentDelta=-288,field20=0,"
              "tagId=0x1,field28=0,field32=8}");
    DrawingHeader h{48, 0, 0, 5760, 4320, 576, 576, 0x10000002, 0x1000008, 0, 0x1000008, 0};
    EXPECT_EQ(trace::SoDrawingHeader(&h),
              "SoDrawingHeader DrawingHeader{size=48,left=0,top=0,right=5760,bottom=4320,horizontalResolution=576,"
              "verticalResolution=576,flags=0x10000002,background=0x1000008,brushStyle=0,brushColour=0x1000008,"
              "brushExtra=0x0}");
}

TEST(TraceFormat, ReadsDataAtAnyAlignment) {
    // Copying the structures to offsets 1, 2 and 3 leaves their words unaligned. The formatter has
    // to give the same text as for aligned data, so it may not depend on the pointer's alignment.
    uint8_t buffer[64] = {};
    for (size_t shift : {1, 2, 3}) {
        SCOPED_TRACE(shift);
        PenInfo pen{1, 2, 3, 0xABCDEF};
        std::memcpy(buffer + shift, &pen, sizeof pen);
        EXPECT_EQ(trace::SoDrawAttr(0x101, 16, buffer + shift),
                  "SoDrawAttr 0x101 16 PenInfo{style=1,width=2,width2=3,colour=0xabcdef}");
        int32_t pts[4] = {-1, 2, 3, -4};
        std::memcpy(buffer + shift, pts, sizeof pts);
        EXPECT_EQ(trace::SoDrawObject(0x313, 16, buffer + shift), "SoDrawObject 0x313 16 Points{(-1,2),(3,-4)}");
    }
}

// ----- Recording host -------------------------------------------------------------------------------

// The routines as the filter calls them: through the instance's routine
// table, each by its own type, with the installed user words.
TEST(RecordingHost, RecordsEachRoutineCalledThroughTheInstancesTable) {
    // Mixes calls through the wrappers with calls through the table directly. Both must reach the
    // recorder with the installed user words, or badUserWords would not stay at 0. Nine calls are
    // made before the count is checked, so there are nine lines.
    RecordingHost host;
    auto* proc = static_cast<ProcBlock*>(host.proc());
    PenInfo pen{0, 5, 5, 0x1000003};
    SoSectionKind(proc, 7);
    SoCharOut(proc, 'H');
    SoCharOut(proc, 0x82A0);
    SoSpecialCharOut(proc, KX_SPECIAL_TAB);
    EXPECT_EQ(SoBreakOut(proc, KX_BREAK_PARAGRAPH), 0);
    SoDrawAttr(proc, KX_ATTR_PEN, sizeof pen, &pen);
    PatternBitmap bitmap{0, 8, 8, 2, 1, 1, {}};
    uint32_t id = 0;
    // Bitmap ids start at 100 and shading ids at 200, so the two kinds cannot be confused in a
    // trace. The second shading call uses the same data and still has to get 201.
    HostRoutine<SoPatternBitmapFn>(proc, SO_PATTERN_BITMAP)(1, 40, 1, &bitmap, &id, proc->userWord1, proc->userWord2);
    EXPECT_EQ(id, 100u);
    GradientInfo g{};
    HostRoutine<SoGradientFillFn>(proc, SO_GRADIENT_FILL)(&g, &id, proc->userWord1, proc->userWord2);
    EXPECT_EQ(id, 200u);
    HostRoutine<SoGradientFillFn>(proc, SO_GRADIENT_FILL)(&g, &id, proc->userWord1, proc->userWord2);
    EXPECT_EQ(id, 201u) << "each shading gets an id of its own";

    ASSERT_EQ(host.lines.size(), 9u);
    EXPECT_EQ(host.lines[0], "SoSectionKind 7 0 0");
    EXPECT_EQ(host.lines[1], "SoCharOut 72 'H'");
    // 0x82A0 is 33440 and does not fit one byte, so the line has no quoted character after the
    // number. In the collected text it becomes its two bytes, 82 then A0.
    EXPECT_EQ(host.lines[2], "SoCharOut 33440");
    EXPECT_EQ(host.lines[4], "SoBreakOut 1 0");
    EXPECT_EQ(host.lines[5], "SoDrawAttr 0x101 16 PenInfo{style=0,width=5,width2=5,colour=0x1000003}");
    EXPECT_EQ(host.lines[6].substr(host.lines[6].size() - 7), "id=0x64");
    EXPECT_EQ(host.Count("SoGradientFill"), 2);
    // The collected text also holds what did not come as ordinary characters: the special tab as a
    // tab and the paragraph break as a newline.
    EXPECT_EQ(host.Text(), std::string("H\x82\xA0\t\n"));
    EXPECT_EQ(host.paragraphBreaks, 1);
    EXPECT_EQ(host.badUserWords, 0);
    EXPECT_EQ(host.Joined().substr(0, 20), "SoSectionKind 7 0 0\n");

    // A routine of the test's own replaces the recorder's.
    static int seen = 0;
    // The lambda has to convert to a plain function pointer and so cannot capture anything; this
    // is why its counter is static. While it is installed the recorder sees no characters, and the
    // number of lines stays at 9 until Reinstall puts the recorder back.
    host.Install(SO_CHAR_OUT,
                 reinterpret_cast<KxRoutine>(static_cast<SoCharOutFn>([](uint32_t, uintptr_t, uintptr_t) { ++seen; })));
    SoCharOut(proc, 'x');
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(host.lines.size(), 9u);
    host.Reinstall();
    SoCharOut(proc, 'y');
    EXPECT_EQ(host.lines.back(), "SoCharOut 121 'y'");
}

TEST(RecordingHost, AnswersBreaksByItsPace) {
    struct Case {
        Pace pace;
        int16_t sectionAnswer, endAnswer;
        int16_t object, section, end;
    };
    // The object answer depends on the pace alone, 1 for EveryObject and 0 for SectionsOnly, while
    // the section and end answers are passed through as set. The third case uses 0 and 5 to show
    // that the two are independent of each other.
    for (const Case& c : {Case{Pace::EveryObject, 1, 1, 1, 1, 1}, Case{Pace::SectionsOnly, 1, 1, 0, 1, 1},
                          Case{Pace::EveryObject, 0, 5, 1, 0, 5}}) {
        RecordingHost host;
        host.pace = c.pace;
        host.answerSectionBreak = c.sectionAnswer;
        host.answerEndBreak = c.endAnswer;
        auto* proc = static_cast<ProcBlock*>(host.proc());
        EXPECT_EQ(SoBreakOut(proc, KX_BREAK_OBJECT), c.object);
        EXPECT_EQ(SoBreakOut(proc, KX_BREAK_SECTION), c.section);
        EXPECT_EQ(SoBreakOut(proc, KX_BREAK_END), c.end);
        EXPECT_EQ(SoBreakOut(proc, KX_BREAK_PARAGRAPH), 0);
        EXPECT_EQ(host.objectBreaks, 1);
        EXPECT_EQ(host.sectionBreaks, 1);
        EXPECT_EQ(host.endBreaks, 1);
        // lastStop keeps the code of the last break that was answered with something other than
        // zero. The paragraph break comes after the end break but is answered 0, so it must not
        // replace it.
        EXPECT_EQ(host.lastStop, c.end ? uint32_t{KX_BREAK_END} : 0u);
    }
    RecordingHost host;
    // A function set here supplies the answer itself, so a test can decide by break code.
    host.breakAnswer = [](uint32_t code) -> int16_t { return code == KX_BREAK_OBJECT ? 0 : 1; };
    EXPECT_EQ(SoBreakOut(static_cast<ProcBlock*>(host.proc()), KX_BREAK_OBJECT), 0);
}

// SoAbort during an entry call: returned from, or left by longjmp, after
// which the wrapper reports KX_ERR_ABORTED and the instance can still be
// closed and freed.
TEST(RecordingHost, LeavesAnAbortedEntryCallByLongjmpWhenAsked) {
    StreamWriter w;
    w.Header(7000, 0, 0);  // a record type no stream may hold
    // Both ways of leaving must give the same status and the same first trace line; only the
    // longJumps count differs. A new file and host are made for each mode, so nothing from the
    // first abort carries over.
    for (AbortMode mode : {AbortMode::Return, AbortMode::LongJmp}) {
        auto file = MemoryFile(w.bytes());
        RecordingHost host;
        host.abortMode = mode;
        int16_t status = host.Open(file->file());
        EXPECT_EQ(status, KX_ERR_ABORTED);
        EXPECT_GE(host.aborts, 1);
        EXPECT_EQ(host.lines.at(0), "SoAbort 1");
        EXPECT_EQ(host.longJumps, mode == AbortMode::LongJmp ? 1 : 0);
        // Closing after an abort has to work in both modes, even though in the second one the
        // entry call was left in the middle by longjmp. Afterwards the file object is still the
        // test's own.
        host.Close();
        EXPECT_FALSE(host.isOpen());
        EXPECT_FALSE(file->closed) << "a file the host handed in is never closed by the filter";
    }
}

TEST(RecordingHost, GetsTheEntryTableOnceAndReadsTheInformationItems) {
    RecordingHost host;
    // Slots 15 and 16 are left out of this check; the others listed must hold a routine.
    for (int slot : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18})
        EXPECT_NE(host.table()[slot], nullptr) << slot;
    uint16_t saveSize = 0;
    EXPECT_EQ(host.GetInfo(&saveSize, KX_INFO_SAVE_SIZE), 1);
    EXPECT_EQ(saveSize, KX_SAVE_DATA_SIZE);
    EXPECT_EQ(host.GetData().size(), size_t{KX_SAVE_DATA_SIZE});
}

// ReadAll: open, a section, reads until each section break, the next section,
// and so on to the end break.
TEST(RecordingHost, ReadAllDrivesABuiltDeckToTheEndBreak) {
    PresentationPlan plan;
    SlidePlan slide;
    // Each slide draws three lines with their styles, which gives three objects per slide and six
    // in all. The expected break and read counts further down rest on this number.
    slide.body = [](StreamWriter& w) {
        for (int i = 0; i < 3; ++i) {
            Line(w, 0, 0, 100 * i, 100);
            Style(w, StyleFields{});
        }
    };
    plan.slides = {slide, slide};
    Bytes deck = BuildPresentation(plan);

    struct Run {
        Pace pace;
        bool entryItems;
        RecordingHost host;
    };
    // The first two runs differ only in whether entry items are recorded, the first and third only
    // in the pace, so each comparison at the end has a single cause.
    Run runs[] = {{Pace::EveryObject, true, {}}, {Pace::EveryObject, false, {}}, {Pace::SectionsOnly, true, {}}};
    // Taken by reference, as the recorded hosts are compared after the loop. Two slides mean one
    // section break between them, one end break and two section calls, whatever the pace.
    for (Run& r : runs) {
        auto file = MemoryFile(deck);
        r.host.pace = r.pace;
        r.host.recordEntryItems = r.entryItems;
        EXPECT_EQ(r.host.ReadAll(file->file()), KX_OK);
        EXPECT_EQ(r.host.aborts, 0);
        EXPECT_EQ(r.host.sectionBreaks, 1);
        EXPECT_EQ(r.host.endBreaks, 1);
        EXPECT_EQ(r.host.sectionCalls, 2);
        EXPECT_EQ(r.host.Count("SoSectionKind"), 2);
        EXPECT_EQ(r.host.lastStop, uint32_t{KX_BREAK_END});
        EXPECT_EQ(r.host.badUserWords, 0);
    }
    EXPECT_EQ(runs[0].host.objectBreaks, 6);
    // Six object breaks, one section break and the end break each finish one read: 6 + 1 + 1 = 8.
    // When only sections stop the filter, one read runs through a whole slide and two are enough.
    EXPECT_EQ(runs[0].host.readCalls, 8) << "one read per object, one per section break and the end";
    EXPECT_EQ(runs[2].host.readCalls, 2) << "one read per section";
    // The traces of the first two runs must differ by exactly three lines per read, 24 for the
    // eight reads; anything else would mean that the switch also changes other lines.
    EXPECT_EQ(runs[0].host.lines.size() - runs[1].host.lines.size(), 3u * 8u)
        << "the three entry items of every read are left out";
}

}  // namespace
}  // namespace ppt7::test

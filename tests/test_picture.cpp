// Pictures: picture shapes (descriptor, crop, placement, tags, where the
// reader is left) and picture fills (descriptions, tags, stamps and the
// reuse rule), on presentations opened by the recording host, in both byte
// orders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/index_lists.h"
#include "fill/fill.h"
#include "fill/picture.h"
#include "records/record_reader.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"
#include "trace/trace_format.h"

namespace ppt7 {
namespace {

// A packed field as a value (the checks bind their arguments to references).
template <typename T>
T Field(T value) {
    return value;
}

using test::Bytes;
using test::Order;
using test::StreamWriter;
using Lines = std::vector<std::string>;

// The two payloads differ in content and in length, 11 and 17 bytes, and neither contains the
// other. A descriptor's position and length therefore both show which picture was taken.
const Bytes kPictureOne = {'P', 'I', 'C', 'T', 'U', 'R', 'E', '-', 'O', 'N', 'E'};
const Bytes kPictureTwo = {'S', 'E', 'C', 'O', 'N', 'D', ' ', 'P', 'I', 'C', 'T', 'U', 'R', 'E', '!', '!', '!'};

// Where a payload lies in the stream, found by its bytes.
uint32_t PositionOf(const Bytes& stream, const Bytes& payload) {
    // Takes the first match, so a payload must occur nowhere earlier in the stream. A payload that
    // is not found gives the stream's size rather than an error.
    auto it = std::search(stream.begin(), stream.end(), payload.begin(), payload.end());
    return static_cast<uint32_t>(it - stream.begin());
}

// The descriptor the host should see for a picture of `payload`.
GraphicDescriptor Expected(uint32_t kind, const Bytes& stream, const Bytes& payload) {
    GraphicDescriptor g;
    // Fields not set below, such as the crops of a picture fill, are thereby expected to be zero.
    std::memset(&g, 0, sizeof g);
    g.size = 1180;
    g.field8 = 1;
    g.kind = kind;
    g.field128 = kind == 5000 ? 8 : 4;
    g.field132 = 6;
    std::strcpy(g.streamName, "PowerPoint Document");
    g.dataPosition = PositionOf(stream, payload);
    g.dataLength = static_cast<uint32_t>(payload.size());
    return g;
}

GraphicDescriptor ShapeDescriptor(const Bytes& stream, const Bytes& payload, uint32_t width, uint32_t height,
                                  uint32_t top, uint32_t left, uint32_t bottom, uint32_t right) {
    GraphicDescriptor g = Expected(5000, stream, payload);
    g.frameWidth = width;
    g.frameHeight = height;
    g.topCrop = top;
    g.leftCrop = left;
    g.bottomCrop = bottom;
    g.rightCrop = right;
    // The visible part is the frame less the crops on both sides, in unsigned arithmetic that may
    // wrap. A height of 800 with crops 0 and 40 leaves 760.
    g.visibleHeight = height - top - bottom;
    g.visibleWidth = width - left - right;
    return g;
}

GraphicPlacement Placement(int32_t left, int32_t top, int32_t width, int32_t height) {
    GraphicPlacement p;
    std::memset(&p, 0, sizeof p);
    p.field0 = 1;
    p.field4 = 2;
    p.left = left;
    p.top = top;
    p.width = width;
    p.height = height;
    return p;
}

// The order is part of the check: the graphic lies between the opening and closing of its tag, and
// the placement follows after the close, naming the same tag.
Lines ShapeLines(uint32_t tag, const GraphicDescriptor& g, const GraphicPlacement& p) {
    return {trace::SoTagOpen(KX_TAG_PICTURE_SHAPE, tag, nullptr), trace::SoGraphicObject(&g),
            trace::SoTagClose(KX_TAG_PICTURE_SHAPE, tag), trace::SoGraphicPlacement(0, tag, &p)};
}

Lines FillLines(uint32_t tag, const GraphicDescriptor& g) {
    // A fill differs from a shape in two ways: a drawing attribute comes between the opening tag
    // and the graphic, and no placement follows.
    const uint32_t words[5] = {15, 0, 0, 0, 0};
    return {trace::SoTagOpen(KX_TAG_PICTURE_FILL, tag, nullptr), trace::SoDrawAttr(KX_ATTR_PICTURE_FILL, 20, words),
            trace::SoGraphicObject(&g), trace::SoTagClose(KX_TAG_PICTURE_FILL, tag)};
}

// A presentation with two pictures whose first slide's body is written by
// the test; `marks` collects positions the body notes down.
struct Deck {
    Bytes stream;
    // Members are destroyed in reverse order, so the host goes before the file it was opened on.
    // Keep the file declared ahead of the host.
    std::unique_ptr<test::TestFile> file;
    test::RecordingHost host;
    ProcBlock* proc = nullptr;
    std::vector<uint32_t> marks;

    Deck(Order order, const std::function<void(StreamWriter&, std::vector<uint32_t>&)>& body) {
        test::PresentationPlan plan;
        plan.order = order;
        plan.pictures = {kPictureOne, kPictureTwo};
        // The body runs inside BuildPresentation, while the stream is being written, so marks are
        // complete before the host opens the file. The lambda refers to the constructor's
        // arguments and must not be used after it returns.
        plan.slides[0].body = [&](StreamWriter& w) { body(w, marks); };
        stream = test::BuildPresentation(plan);
        file = test::MemoryFile(stream);
        EXPECT_EQ(host.Open(file->file()), KX_OK);
        proc = static_cast<ProcBlock*>(host.proc());
        // Opening the presentation may record lines of its own. They are dropped so that a test
        // compares only what its own calls emit.
        host.ClearRecord();
    }

    // Writes the frame straight into the saved shape atom, from which the picture code takes its
    // width and height. It must be set before the picture is emitted.
    void Frame(int32_t left, int32_t top, int32_t right, int32_t bottom) {
        proc->data.save.shapeAtom.frameLeft = left;
        proc->data.save.shapeAtom.frameTop = top;
        proc->data.save.shapeAtom.frameRight = right;
        proc->data.save.shapeAtom.frameBottom = bottom;
    }
};

class PictureTest : public ::testing::TestWithParam<Order> {};

INSTANTIATE_TEST_SUITE_P(BothOrders, PictureTest, ::testing::Values(Order::Little, Order::Big),
                         [](const auto& param) { return param.param == Order::Little ? "Little" : "Big"; });

TEST_P(PictureTest, PictureShapeIsCroppedPlacedAndTagged) {
    Deck deck(GetParam(), [](StreamWriter& w, std::vector<uint32_t>& marks) {
        marks.push_back(w.Tell());
        test::Style(w, test::StyleFields{});  // passed over
        test::Crop(w, 1000, 0, 2000, 500);    // left, top, right, bottom
        test::TextAtom(w, "passed over");
        test::PictureRef(w, 1);
        marks.push_back(w.Tell());
        // A second shape, reference first, with another crop.
        test::PictureRef(w, 0);
        test::Crop(w, 0, 2500, 0, 5000);
        marks.push_back(w.Tell());
    });
    // The baselines are taken after the deck is built, because opening leaves blocks and locks
    // behind that are not the picture's to release.
    const uint64_t blocks = memtest::LiveBlocks();
    const int64_t locks = memtest::LockBalance();  // the instance and its reader stay locked
    deck.Frame(200, 100, 1200, 900);               // 1000 wide, 800 high
    SeekStream(deck.proc, deck.marks[0]);
    EmitPicture(deck.proc);
    // Crops are ten-thousandths of the frame: left 1000 of width 1000 gives 100, right 2000 gives
    // 200, and bottom 500 of height 800 gives 40. References count from 0, so reference 1 is the
    // second picture.
    EXPECT_EQ(deck.host.lines, ShapeLines(0, ShapeDescriptor(deck.stream, kPictureTwo, 1000, 800, 0, 100, 40, 200),
                                          Placement(200, 100, 1000, 800)));
    EXPECT_EQ(Field(deck.proc->data.save.pictureShapeTag), 1u);
    // Reading stops as soon as both a crop and a reference have been met, in either order, so the
    // second shape's records are still unread.
    EXPECT_EQ(TellStream(deck.proc), deck.marks[1]);  // after the last record read

    deck.host.ClearRecord();
    // There is no seek here: this call relies on the reader standing where the first one stopped.
    // The top crop is 800 * 2500 / 10000 = 200, the bottom crop 400, and the tag has moved on to
    // 1.
    EmitPicture(deck.proc);
    EXPECT_EQ(deck.host.lines, ShapeLines(1, ShapeDescriptor(deck.stream, kPictureOne, 1000, 800, 200, 0, 400, 0),
                                          Placement(200, 100, 1000, 800)));
    EXPECT_EQ(Field(deck.proc->data.save.pictureShapeTag), 2u);
    EXPECT_EQ(TellStream(deck.proc), deck.marks[2]);
    EXPECT_EQ(memtest::LiveBlocks(), blocks);  // every atom block was released
    EXPECT_EQ(memtest::LockBalance(), locks);
}

TEST_P(PictureTest, CropProductsWrapInUnsigned32BitArithmetic) {
    Deck deck(GetParam(), [](StreamWriter& w, std::vector<uint32_t>& marks) {
        marks.push_back(w.Tell());
        test::Crop(w, 5000, 10000, 0xFFFFFFFFu, 0);  // left, top, right, bottom
        test::PictureRef(w, 0);
    });
    // 3,000,000 wide: 3e6 * 5000 wraps to 2,115,098,112 before the division.
    // A frame whose bottom lies above its top has a height that wraps too.
    deck.Frame(0, 10, 3000000, 0);
    SeekStream(deck.proc, deck.marks[0]);
    EmitPicture(deck.proc);
    const uint32_t height = 0xFFFFFFF6u;  // 0 - 10
    // The top and right crops passed here are only placeholders. The lines below replace them and
    // then work out the visible sizes again, since those depend on the crops.
    GraphicDescriptor g = ShapeDescriptor(deck.stream, kPictureOne, 3000000, height, height, 211509, 0, 0);
    // The product is formed in 64 bits and cut to 32 by hand, to mirror the wrap. The height is
    // -10 modulo 2^32, so the product wraps to 4,294,867,296 and the crop is 429,486.
    g.topCrop = static_cast<uint32_t>(uint64_t{height} * 10000u % 4294967296u / 10000u);
    g.rightCrop = static_cast<uint32_t>(uint64_t{3000000} * 0xFFFFFFFFu % 4294967296u / 10000u);
    g.visibleHeight = height - g.topCrop;
    g.visibleWidth = 3000000u - 211509u - g.rightCrop;
    // The placement holds signed sizes, so the height that the descriptor carries as 0xFFFFFFF6
    // appears here as -10.
    EXPECT_EQ(deck.host.lines, ShapeLines(0, g, Placement(0, 10, 3000000, -10)));
}

TEST_P(PictureTest, RecordsThatEndTheObjectFirstEmitNothing) {
    for (uint32_t end : {4032u, 4047u, 4075u}) {
        SCOPED_TRACE(end);
        Deck deck(GetParam(), [end](StreamWriter& w, std::vector<uint32_t>& marks) {
            marks.push_back(w.Tell());
            test::Crop(w, 0, 0, 0, 0);
            // This record ends the object after its crop but before its reference. The reader must
            // stop just behind it and leave the reference unread.
            w.AtomBytes(end, Bytes(4, 0));
            marks.push_back(w.Tell());
            test::PictureRef(w, 0);
        });
        deck.Frame(0, 0, 100, 100);
        // A start value other than 0 shows that the tag is neither used up nor reset when nothing
        // is emitted.
        deck.proc->data.save.pictureShapeTag = 7;
        SeekStream(deck.proc, deck.marks[0]);
        EmitPicture(deck.proc);
        EXPECT_TRUE(deck.host.lines.empty());
        EXPECT_EQ(Field(deck.proc->data.save.pictureShapeTag), 7u);
        EXPECT_EQ(TellStream(deck.proc), deck.marks[1]);
    }
}

TEST_P(PictureTest, PictureTheListDoesNotHoldIsNotPlaced) {
    Deck deck(GetParam(), [](StreamWriter& w, std::vector<uint32_t>& marks) {
        marks.push_back(w.Tell());
        // Index 2 is the first one past the end. It still counts as the reference read, so the
        // crop after it completes the object and reading stops at the second mark.
        test::PictureRef(w, 2);  // the list holds two pictures
        test::Crop(w, 0, 0, 0, 0);
        marks.push_back(w.Tell());
        // An unknown reference overwritten by a good one before the crop.
        test::PictureRef(w, 0xFFFFFFFFu);
        // The last reference before the crop decides, so the unknown one ahead of it does no harm.
        // The tag is still 0, because the picture that was not placed used none.
        test::PictureRef(w, 0);
        test::Crop(w, 0, 0, 0, 0);
        marks.push_back(w.Tell());
    });
    deck.Frame(0, 0, 100, 50);
    SeekStream(deck.proc, deck.marks[0]);
    EmitPicture(deck.proc);
    EXPECT_TRUE(deck.host.lines.empty());
    EXPECT_EQ(Field(deck.proc->data.save.pictureShapeTag), 0u);
    EXPECT_EQ(TellStream(deck.proc), deck.marks[1]);  // its records are read all the same

    EmitPicture(deck.proc);
    EXPECT_EQ(deck.host.lines,
              ShapeLines(0, ShapeDescriptor(deck.stream, kPictureOne, 100, 50, 0, 0, 0, 0), Placement(0, 0, 100, 50)));
    EXPECT_EQ(TellStream(deck.proc), deck.marks[2]);
}

TEST_P(PictureTest, PictureFillsAreDescribedOnceAndThenReferredToByTag) {
    Deck deck(GetParam(), [](StreamWriter&, std::vector<uint32_t>&) {});
    ProcBlock* proc = deck.proc;
    const uint32_t here = TellStream(proc);
    const Lines one0 = FillLines(0, Expected(5009, deck.stream, kPictureOne));
    const Lines one1 = FillLines(1, Expected(5009, deck.stream, kPictureOne));
    const Lines two2 = FillLines(2, Expected(5009, deck.stream, kPictureTwo));

    StyleAtom style{};
    style.fillKind = 6;
    struct Step {
        const char* what;
        uint32_t picture;
        uint16_t itemCounter;  // as the fill finds it
        uint32_t extra;
        Lines lines;
    };
    // The steps run in order on one deck, and each builds on the tags and stamps left by those
    // before. A picture is only referred to when its entry holds a tag other than 0 and the
    // counter differs from its stamp. Tag 0 looks the same as no tag, which is why the second step
    // describes the picture again.
    const Step steps[] = {
        {"first use: described under tag 0", 0, 0, 0, one0},
        {"its entry still holds tag 0: described again, under the next tag", 0, 1, 1, one1},
        {"known by tag 1 now: referred to only", 0, 2, 1, {}},
        {"another picture gets the next tag", 1, 3, 2, two2},
        {"counter at the stamp (a restored reading state): described again under the same tag", 0, 1, 1, one1},
        {"referred to again at another count", 0, 5, 1, {}},
        {"the second picture by its tag", 1, 9, 2, {}},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        deck.host.ClearRecord();
        style.fillParam = s.picture;
        // The counter is set by hand for each step, overriding the advance by one that the fill
        // before it made.
        proc->data.save.itemCounter = s.itemCounter;
        BrushInfo brush{};
        EXPECT_EQ(BuildFill(&brush, &style, FILL_FOR_SHAPE, 0, proc), 0u);
        EXPECT_EQ(brush.style, 8u);
        EXPECT_EQ(brush.colour, 1u);
        // The brush carries the picture's tag here, whether the picture was described in this step
        // or only referred to.
        EXPECT_EQ(brush.extra, s.extra);
        EXPECT_EQ(deck.host.lines, s.lines);
        EXPECT_EQ(Field(proc->data.save.itemCounter), s.itemCounter + 1);
        EXPECT_EQ(TellStream(proc), here);  // the reader is back where it was
    }
    // Tags 0, 1 and 2 were handed out, so 3 is next. The fifth step described the first picture
    // again under its old tag and used up no new one.
    EXPECT_EQ(Field(proc->data.save.pictureFillTag), 3u);
    PictureEntry entry{};
    ASSERT_TRUE(PictureAt(proc->data.index, 0, &entry));
    EXPECT_EQ(entry.tag, 1u);
    // The fifth step described the picture at count 1. The later reference at count 5 left the
    // stamp as it was.
    EXPECT_EQ(entry.stamp, 1u);  // the count of its last description
    EXPECT_EQ(entry.recordPos + 16, PositionOf(deck.stream, kPictureOne));
}

TEST_P(PictureTest, PictureFillOfAPictureTheListDoesNotHold) {
    Deck deck(GetParam(), [](StreamWriter&, std::vector<uint32_t>&) {});
    // 2 is the first index past the end, and the other two would be negative if the index were
    // ever treated as signed.
    for (uint32_t index : {2u, 0x80000000u, 0xFFFFFFFFu}) {
        StyleAtom style{};
        style.fillKind = 6;
        style.fillParam = index;
        deck.proc->data.save.itemCounter = 4;
        // The brush starts with other values so that the fallback to style 1, colour 0 and extra 0
        // is seen to be written, not just left over.
        BrushInfo brush{8, 5, 5};
        BuildFill(&brush, &style, FILL_FOR_BACKGROUND, 0, deck.proc);
        EXPECT_EQ(brush.style, 1u) << index;
        EXPECT_EQ(brush.colour, 0u);
        EXPECT_EQ(brush.extra, 0u);
        // The counter moves on from 4 to 5 even though no picture was found, just as it does for a
        // good fill.
        EXPECT_EQ(Field(deck.proc->data.save.itemCounter), 5);
        EXPECT_EQ(DescribePictureFill(index, deck.proc), 0u);
    }
    EXPECT_TRUE(deck.host.lines.empty());
    EXPECT_EQ(Field(deck.proc->data.save.pictureFillTag), 0u);
}

TEST_P(PictureTest, PictureShapeFillReadsItsRecordsWhereItIsTold) {
    Deck deck(GetParam(), [](StreamWriter& w, std::vector<uint32_t>& marks) {
        marks.push_back(w.Tell());
        test::Crop(w, 0, 0, 0, 0);
        test::PictureRef(w, 1);
        marks.push_back(w.Tell());
    });
    ProcBlock* proc = deck.proc;
    deck.Frame(10, 20, 110, 70);
    StyleAtom style{};
    style.fillKind = 7;
    const Lines expected =
        ShapeLines(0, ShapeDescriptor(deck.stream, kPictureTwo, 100, 50, 0, 0, 0, 0), Placement(10, 20, 100, 50));

    // Header mode: at the position handed in, and back again afterwards.
    const uint32_t here = TellStream(proc);
    BrushInfo brush{4, 9, 9};
    // In this mode the position argument says where the shape's records begin. The reader is moved
    // there for the reading and then put back, so the caller's place in the stream is kept.
    EXPECT_EQ(BuildFill(&brush, &style, FILL_FOR_BACKGROUND, deck.marks[0], proc), 0u);
    EXPECT_EQ(deck.host.lines, expected);
    EXPECT_EQ(TellStream(proc), here);
    EXPECT_EQ(brush.style, 4u);  // not written
    EXPECT_EQ(brush.colour, 0u);
    EXPECT_EQ(brush.extra, 0u);

    // Drawing mode: at the reader's position, which it leaves behind.
    deck.host.ClearRecord();
    // The position argument is 0 in the call below and plays no part in this mode, so the reader
    // has to be placed at the records beforehand.
    SeekStream(proc, deck.marks[0]);
    BuildFill(&brush, &style, FILL_FOR_SHAPE, 0, proc);
    ASSERT_EQ(deck.host.lines.size(), 4u);
    // The tag is 1 because the header-mode call above already used tag 0. Both modes draw on the
    // same shape tag counter.
    EXPECT_EQ(deck.host.lines[0], trace::SoTagOpen(KX_TAG_PICTURE_SHAPE, 1, nullptr));
    EXPECT_EQ(TellStream(proc), deck.marks[1]);
}

}  // namespace
}  // namespace ppt7

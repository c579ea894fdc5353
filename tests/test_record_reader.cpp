// The record reader and the atom decoders: headers, containers entered or
// skipped, where each atom goes by reading mode, the decoded fields, the
// room of every structure, and damaged data.
#include <gtest/gtest.h>

#include <cstring>

#include "core/abort.h"
#include "entry/guard.h"
#include "records/atom_decoders.h"
#include "records/record_reader.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"

using namespace ppt7;
using namespace ppt7::test;

namespace {

// A field of a packed structure, by value: the test macros take their
// arguments by reference, which a packed field cannot give.
template <typename T>
T Value(T field) {
    return field;
}

// These are globals because the abort routine is a plain function whose arguments hold nothing
// that leads back to the fixture. SetUp clears the count for each test.
int gAborts = 0;
uint32_t gAbortCode = 0;
// The routine only records the call and returns. Leaving the walk is done by the AbortSignal
// exception, which ReadAborts catches.
void CountAbort(uint32_t code, uintptr_t, uintptr_t) {
    ++gAborts;
    gAbortCode = code;
}

// A ProcBlock reading a stream in memory, as the walks have it after the open.
class RecordReaderTest : public ::testing::Test {
protected:
    // The block count is taken before KxAllocProc, so the ProcBlock itself has to be released as
    // well for TearDown to find the same number.
    void SetUp() override {
        blocksBefore = memtest::LiveBlocks();
        gAborts = 0;
        proc = static_cast<ProcBlock*>(KxAllocProc());
        ASSERT_NE(proc, nullptr);
        KxSetSoRtn(SO_ABORT, reinterpret_cast<KxRoutine>(&CountAbort), proc);
    }
    // Allocation failures are switched off before anything else, then the blocks are given back.
    // The walk blocks and the stream buffer are reached through proc, so they have to go before
    // KxFreeProc; the counts are compared last.
    void TearDown() override {
        memtest::FailAllocation(0);
        for (const RecordInfo& r : records) ReleaseRecord(r);
        ReleaseWalkBlocks(proc);
        // A zero handle means that the test never loaded a stream.
        if (proc->data.reader.streamReader != 0) ReadBufferDestroy(StreamReader(proc));
        KxFreeProc(proc);
        EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
        // Every lock must have been matched by an unlock, in the reader as well as in the helpers
        // below.
        EXPECT_EQ(memtest::LockBalance(), 0);
    }
    void Load(const StreamWriter& w) { Load(w.bytes(), w.order()); }
    void Load(const Bytes& bytes, Order order) {
        // A test may load several streams into one proc. The old buffer is destroyed first,
        // because the next line replaces the file it was reading from.
        if (proc->data.reader.streamReader != 0) ReadBufferDestroy(StreamReader(proc));
        file = MemoryFile(bytes);
        ReadBuffer* reader = ReadBufferCreate(file->file());
        ASSERT_NE(reader, nullptr);
        proc->data.reader.streamReader = reader->memHandle;
        // Selects the order for 16-bit and 32-bit values together, as a stream uses one order for
        // both.
        proc->data.reader.read16 = proc->data.reader.read32 =
            order == Order::Little ? BYTE_ORDER_LITTLE : BYTE_ORDER_BIG;
    }
    // Reads one record; its block is released at the end of the test.
    RecordInfo Read(int mode) {
        RecordInfo r = ReadRecord(proc, static_cast<ReadMode>(mode));
        // Records without a block are kept too. If ReadRecord throws, this line is not reached and
        // there is nothing to release here.
        records.push_back(r);
        return r;
    }
    // True when reading a record ended the walk as damaged data.
    bool ReadAborts(int mode) {
        // Only AbortSignal counts as an answer; another exception goes on to the test framework
        // and fails the test.
        try {
            Read(mode);
        } catch (const AbortSignal&) {
            return true;
        }
        return false;
    }
    template <typename Atom>
    Atom Block(const RecordInfo& r) {
        // A failed EXPECT does not leave the function, so the handle is tested again before the
        // copy and the caller gets a zeroed atom instead of a read through handle 0.
        EXPECT_NE(r.data, 0u);
        EXPECT_EQ(MemSize(r.data), sizeof(Atom));
        Atom atom{};
        if (r.data != 0) {
            // The fields are copied out so that the lock can be given back at once, before the
            // caller looks at them.
            std::memcpy(&atom, MemLock(r.data), sizeof atom);
            MemUnlock(r.data);
        }
        return atom;
    }
    std::vector<uint32_t> Pairs(MemHandle block) {
        // Gives the block as 32-bit words, two for each pair. Handle 0 has size 0 and gives an
        // empty vector.
        std::vector<uint32_t> values(MemSize(block) / 4);
        if (block != 0) {
            std::memcpy(values.data(), MemLock(block), values.size() * 4);
            MemUnlock(block);
        }
        return values;
    }

    ProcBlock* proc = nullptr;
    std::unique_ptr<TestFile> file;
    std::vector<RecordInfo> records;
    uint64_t blocksBefore = 0;
};

// ----- Headers, containers and skips -------------------------------------

struct PlacementCase {
    // A nextPos of 16 means that the container was entered and its first child comes next; 116 is
    // 16 + 100, the whole record passed over.
    const char* what;
    uint32_t type, kind, length;
    uint32_t nextPos;  // the header is at 0
};

TEST_F(RecordReaderTest, ContainersAreEnteredAndAtomsAndSkippedTypesPassedOverWhole) {
    const PlacementCase cases[] = {
        {"undecoded atom", 1234, 0, 100, 116},
        {"container", 2000, 0xFFFF, 100, 16},
        {"container of an undecoded type", 1006, 0xFFFF, 100, 16},
        {"text atom as container", 4026, 0xFFFF, 100, 116},
        {"skipped container 4008", 4008, 0xFFFF, 100, 116},
        {"skipped container 4006", 4006, 0xFFFF, 100, 116},
        {"skipped container 4012", 4012, 0xFFFF, 100, 116},
        {"skipped container 3037", 3037, 0xFFFF, 100, 116},
        {"skipped container 4017", 4017, 0xFFFF, 100, 116},
        {"4013 container is entered", 4013, 0xFFFF, 100, 16},
        {"4005 container is entered", 4005, 0xFFFF, 100, 16},
        {"empty atom", 1234, 7, 0, 16},
    };
    for (Order order : {Order::Little, Order::Big}) {
        for (const PlacementCase& c : cases) {
            SCOPED_TRACE(c.what);
            StreamWriter w(order);
            w.Header(c.type, c.kind, c.length, 9);
            // The payload is really written, so no case here reaches the end of the data by
            // accident.
            w.Zeros(c.length);
            Load(w);
            const RecordInfo r = Read(RM_SLIDE);
            EXPECT_EQ(r.type, c.type);
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.length, c.length);
            EXPECT_EQ(r.instance, 9u);
            EXPECT_EQ(r.nextPos, c.nextPos);
            // The next record is read from wherever the stream stands, so the stream has to agree
            // with the position that was returned.
            EXPECT_EQ(TellStream(proc), c.nextPos);
            EXPECT_EQ(r.data, 0u);
        }
    }
    EXPECT_EQ(gAborts, 0);
}

TEST_F(RecordReaderTest, AContainerOfADecodedTypeIsDecodedFromItsFirstPayloadBytes) {
    // As the real files write a colour list: a container whose first child's
    // header is the 16 bytes the layout skips.
    StreamWriter w;
    ColourListRecord(w, {{1, 2, 3}, {4, 5, 6}});
    Load(w);
    const RecordInfo r = Read(RM_SLIDE);
    EXPECT_EQ(r.kind, 0xFFFFu);
    // 16 bytes of header, 16 skipped, 4 for the count and 2 x 4 for the colours make 44. For a
    // container this is the position after decoding, not one computed from its length.
    EXPECT_EQ(r.nextPos, 16u + 16 + 4 + 8) << "where the decoding stopped";
    const ColourList list = Block<ColourList>(r);
    EXPECT_EQ(Value(list.count), 2);
    EXPECT_EQ(Value(list.entries[1].red), 4);
    EXPECT_EQ(Value(list.entries[1].blue), 6);
}

TEST_F(RecordReaderTest, ADecoderThatReadsPastAShortRecordLeavesTheStreamAtItsEnd) {
    StreamWriter w;
    w.Header(RT_STYLE, 0, 4);  // a style atom of 4 bytes: the decoder reads 56
    w.U32(0x01020304);
    w.Header(1234, 0, 0);
    Load(w);
    const RecordInfo r = Read(RM_SLIDE);
    // The next position is 16 + 4 = 20, taken from the length in the header, although the decoder
    // had already read well beyond it.
    EXPECT_EQ(r.nextPos, 20u);
    // Finding type 1234 proves that the stream was really moved back; otherwise its header would
    // have been swallowed as style fields.
    EXPECT_EQ(Read(RM_SLIDE).type, 1234u);
}

// ----- Where each atom goes, by mode -------------------------------------

TEST_F(RecordReaderTest, StyleAndShapeAtomsFillTheirFixedPlacesOnlyInSlideMode) {
    StyleFields style;
    style.lineColour = 0x08000001;
    style.fillKind = 5;
    ShapeFields shape;
    shape.frame = Rect{1, 2, 3, 4};
    for (int mode : {RM_SCAN, RM_SECTION, RM_SLIDE, RM_INNER}) {
        SCOPED_TRACE(mode);
        // The same proc serves all four modes, so both places are cleared each time. Otherwise the
        // inner round would still see what the slide round had stored.
        std::memset(&proc->data.atoms.styleAtom, 0, sizeof proc->data.atoms.styleAtom);
        std::memset(&proc->data.save.shapeAtom, 0, sizeof proc->data.save.shapeAtom);
        StreamWriter w;
        Style(w, style);
        Shape(w, shape);
        Load(w);
        const RecordInfo s = Read(mode);
        const RecordInfo h = Read(mode);
        // In slide mode the atoms are written into proc itself and the record has no block. In the
        // other modes the record brings a block and the places in proc keep their zeros.
        if (mode == RM_SLIDE) {
            EXPECT_EQ(Value(s.data), 0u);
            EXPECT_EQ(Value(h.data), 0u);
            EXPECT_EQ(Value(proc->data.atoms.styleAtom.lineColour), 0x08000001u);
            EXPECT_EQ(Value(proc->data.save.shapeAtom.frameBottom), 4);
        } else {
            EXPECT_EQ(Value(Block<StyleAtom>(s).fillKind), 5);
            EXPECT_EQ(Value(Block<ShapeAtom>(h).frameRight), 3);
            EXPECT_EQ(Value(proc->data.atoms.styleAtom.lineColour), 0u) << "the fixed place is untouched";
            EXPECT_EQ(Value(proc->data.save.shapeAtom.frameBottom), 0);
        }
    }
}

TEST_F(RecordReaderTest, AColourListGoesToTheSlidesPlaceOnlyInSectionMode) {
    for (int mode : {RM_SCAN, RM_SECTION, RM_SLIDE, RM_INNER}) {
        SCOPED_TRACE(mode);
        // Cleared for each mode, since the count left by the section round would make the rounds
        // after it fail.
        proc->data.save.slideColours.count = 0;
        StreamWriter w;
        ColourListRecord(w, {{9, 8, 7}});
        Load(w);
        const RecordInfo r = Read(mode);
        // Section mode reads the slide's own colours into the save area; a list met in another
        // mode comes back as a block for the caller to keep.
        if (mode == RM_SECTION) {
            EXPECT_EQ(r.data, 0u);
            EXPECT_EQ(Value(proc->data.save.slideColours.count), 1);
            EXPECT_EQ(Value(proc->data.save.slideColours.entries[0].green), 8);
        } else {
            EXPECT_EQ(Value(Block<ColourList>(r).entries[0].red), 9);
            EXPECT_EQ(Value(proc->data.save.slideColours.count), 0);
        }
    }
}

TEST_F(RecordReaderTest, TheSlideListAtomIsDecodedOnlyInScanMode) {
    for (int mode : {RM_SCAN, RM_SECTION, RM_SLIDE, RM_INNER}) {
        SCOPED_TRACE(mode);
        StreamWriter w;
        SlideListAtomRecord(w, 0x11223344);
        Load(w);
        const RecordInfo r = Read(mode);
        // 16 + 4 = 20 in every mode: an atom that is not decoded is still passed over by its
        // length.
        EXPECT_EQ(r.nextPos, 20u);
        if (mode == RM_SCAN) {
            EXPECT_EQ(Value(Block<SlideListAtom>(r).value), 0x11223344u);
        } else {
            EXPECT_EQ(r.data, 0u);
        }
    }
}

TEST_F(RecordReaderTest, FixedPlacesKeepTheLastAtomOfTheirTypeInEveryMode) {
    for (int mode : {RM_SCAN, RM_SECTION, RM_SLIDE, RM_INNER}) {
        SCOPED_TRACE(mode);
        StreamWriter w;
        Line(w, 1, 2, 3, 4);
        // The second line has other coordinates than the first, so the checks for 5 and 8 show
        // that the later atom replaced the earlier one.
        Line(w, 5, 6, 7, 8);
        Polygon(w, Rect{1, 2, 3, 4}, Rect{5, 6, 7, 8}, 3, true);
        Arc(w, Rect{10, 20, 30, 40}, 16, -32, 48);
        SlideFlags(w, true, false, true);
        HeaderFooterFields hf;
        hf.showFooter = 1;
        hf.dateFormat = 0x0102;
        HeaderFooter(w, hf);
        Load(w);
        // Six records were written: two lines, a polygon, an arc, the slide flags and the header
        // and footer settings. None of them returns a block.
        for (int i = 0; i < 6; ++i) EXPECT_EQ(Read(mode).data, 0u);
        const InstanceData& d = proc->data;
        EXPECT_EQ(Value(d.atoms.lineAtom.x1), 5);
        EXPECT_EQ(Value(d.atoms.lineAtom.y2), 8);
        EXPECT_EQ(Value(d.atoms.polygonAtom.second[3]), 8);
        EXPECT_EQ(Value(d.atoms.polygonAtom.pointCount), 3u);
        EXPECT_EQ(Value(d.atoms.polygonAtom.closed), 1);
        EXPECT_EQ(Value(d.atoms.arcAtom.bottom), 40);
        EXPECT_EQ(Value(d.atoms.arcAtom.sweep), -32);
        EXPECT_EQ(Value(d.atoms.arcAtom.rotation), 48);
        EXPECT_EQ(Value(d.save.slideFlags.showMasterObjects), 1);
        EXPECT_EQ(Value(d.save.slideFlags.followMasterScheme), 0);
        EXPECT_EQ(Value(d.save.slideFlags.followMasterBackground), 1);
        EXPECT_EQ(Value(d.save.headerFooter.showFooter), 1u);
        EXPECT_EQ(Value(d.save.headerFooter.dateFormat), 0x0102);
    }
}

// ----- Decoded fields, in both byte orders ---------------------------------

class DecodedFieldsTest : public RecordReaderTest, public ::testing::WithParamInterface<Order> {};

TEST_P(DecodedFieldsTest, EveryLayoutIsReadInTheStreamsByteOrder) {
    StreamWriter w(GetParam());
    // Nearly every field has a value of its own, so a swapped pair or a wrong width shows up, and
    // the negative rotation shows whether the sign is kept.
    StyleFields style{1, 2, 3, 0x08000004, 0, 6, 0x01020304, 0x08000005, 0x08000006, -1800, 1};
    Style(w, style);
    ShapeFields shape{0x1007, 10800, 1, Rect{-10, -20, 30, 40}, 720, 1, 1};
    Shape(w, shape);
    SlideAtomRecord(w, 0x100, 0x80000001);
    Placeholder(w, 7);
    TextFrame(w, 4, Rect{11, 12, 13, 14});
    Crop(w, 100, 200, 300, 400);
    std::vector<uint32_t> words(13);
    for (uint32_t i = 0; i < 13; ++i) words[i] = 1000 + i;
    Ruler(w, words);
    TextRuler(w, 3);
    PictureRef(w, 0xABCDEF01);
    HeaderFooterFields hf{1, 1, 0x0A0B, 1, 1, 0, 1};
    HeaderFooter(w, hf);
    Load(w);

    // Inner mode makes the style and shape atoms come back as blocks instead of going to their
    // fixed places. The reads from here on must follow the order in which the atoms were written.
    const StyleAtom s = Block<StyleAtom>(Read(RM_INNER));
    EXPECT_EQ(Value(s.lineNone), 1);
    EXPECT_EQ(Value(s.lineDash), 2);
    EXPECT_EQ(Value(s.lineWidth), 3);
    EXPECT_EQ(Value(s.lineColour), 0x08000004u);
    EXPECT_EQ(Value(s.fillNone), 0);
    EXPECT_EQ(Value(s.fillKind), 6);
    EXPECT_EQ(Value(s.fillParam), 0x01020304u);
    EXPECT_EQ(Value(s.fillColour), 0x08000005u);
    EXPECT_EQ(Value(s.fillBackColour), 0x08000006u);
    EXPECT_EQ(Value(s.styleRotation), -1800);
    EXPECT_EQ(Value(s.styleFlip), 1);

    const ShapeAtom h = Block<ShapeAtom>(Read(RM_INNER));
    EXPECT_EQ(Value(h.shapeKind), 0x1007u);
    EXPECT_EQ(Value(h.adjust), 10800u);
    EXPECT_EQ(Value(h.flip), 1);
    EXPECT_EQ(Value(h.frameLeft), -10);
    EXPECT_EQ(Value(h.frameTop), -20);
    EXPECT_EQ(Value(h.frameRight), 30);
    EXPECT_EQ(Value(h.frameBottom), 40);
    EXPECT_EQ(Value(h.rotation), 720);
    EXPECT_EQ(Value(h.textFlag), 1);
    EXPECT_EQ(Value(h.pictureFlag), 1);

    const SlideAtom a = Block<SlideAtom>(Read(RM_INNER));
    EXPECT_EQ(Value(a.identifier), 0x100u);
    EXPECT_EQ(Value(a.masterRef), 0x80000001u);
    EXPECT_EQ(Value(Block<PlaceholderAtom>(Read(RM_INNER)).kind), 7);

    const TextFrameAtom f = Block<TextFrameAtom>(Read(RM_INNER));
    EXPECT_EQ(Value(f.textKind), 4u);
    // The rectangle fills values[1] to values[4], so its left edge is at index 1 and its bottom at
    // index 4.
    EXPECT_EQ(Value(f.values[1]), 11);
    EXPECT_EQ(Value(f.values[4]), 14);

    const CropAtom c = Block<CropAtom>(Read(RM_INNER));
    EXPECT_EQ(Value(c.cropLeft), 100u);
    EXPECT_EQ(Value(c.cropTop), 200u);
    EXPECT_EQ(Value(c.cropRight), 300u);
    EXPECT_EQ(Value(c.cropBottom), 400u);

    const RulerAtom ruler = Block<RulerAtom>(Read(RM_INNER));
    for (int i = 0; i < 13; ++i) EXPECT_EQ(Value(ruler.words[i]), 1000u + static_cast<uint32_t>(i));
    // The text ruler and the picture reference are different records, but both decode into an
    // IndexAtom with one 32-bit value.
    EXPECT_EQ(Value(Block<IndexAtom>(Read(RM_INNER)).value), 3u);
    EXPECT_EQ(Value(Block<IndexAtom>(Read(RM_INNER)).value), 0xABCDEF01u);

    // These settings go to their place in proc in every mode, so the returned record is not
    // needed.
    Read(RM_INNER);
    const HeaderFooterAtom& hfd = proc->data.save.headerFooter;
    EXPECT_EQ(Value(hfd.showDate), 1u);
    EXPECT_EQ(Value(hfd.autoDate), 1u);
    // The two bytes differ, so a value read in the wrong order would be 0x0B0A.
    EXPECT_EQ(Value(hfd.dateFormat), 0x0A0B);
    EXPECT_EQ(Value(hfd.fixedDate), 1u);
    EXPECT_EQ(Value(hfd.showSlideNumber), 1u);
    EXPECT_EQ(Value(hfd.showFooter), 1u);
    EXPECT_EQ(gAborts, 0);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, DecodedFieldsTest, ::testing::Values(Order::Little, Order::Big));

TEST_F(RecordReaderTest, TextFlagsBitsArePlacedInTheirSixBytes) {
    StreamWriter w;
    // The result shows how the bits are spread: the 3 of 0x0301 arrives as 0x30 in the third byte,
    // and the digits of 0x0254 come out one to a byte, lowest first, as 4, 5 and 2.
    TextFlags(w, 0x0301, 0x0254);
    Load(w);
    const TextFlagsAtom t = Block<TextFlagsAtom>(Read(RM_INNER));
    const uint8_t expected[6] = {1, 0, 0x30, 4, 5, 2};
    EXPECT_EQ(std::memcmp(t.bytes, expected, 6), 0);
}

struct FontCase {
    std::string name;
    uint8_t windowsCharSet;
    std::string expectName;
    uint32_t expectCharSet;
};

TEST_F(RecordReaderTest, FontNamesAreAlwaysTerminatedAndCharacterSetsMapped) {
    // A name of exactly 32 characters fills the room completely; the last case adds more
    // characters to it and must give the same 32.
    const std::string full(32, 'N');
    const FontCase cases[] = {
        {"Arial", 0, "Arial", KX_CHARSET_SINGLE},     {"MS Mincho", 128, "MS Mincho", KX_CHARSET_SHIFT_JIS},
        {"Gulim", 129, "Gulim", KX_CHARSET_KOREAN},   {"SimSun", 134, "SimSun", KX_CHARSET_GB2312},
        {"MingLiU", 136, "MingLiU", KX_CHARSET_BIG5}, {"Johab", 130, "Johab", KX_CHARSET_SINGLE},
        {full, 255, full, KX_CHARSET_SINGLE},         {full + "overflow", 2, full, KX_CHARSET_SINGLE},
    };
    for (const FontCase& c : cases) {
        SCOPED_TRACE(c.name);
        StreamWriter w;
        Font(w, c.name, c.windowsCharSet);
        Load(w);
        const FontAtom f = Block<FontAtom>(Read(RM_SCAN));
        // Index 32 is the place after the longest name, so it must hold the terminator even when
        // no character was left over for it in the record.
        EXPECT_EQ(Value(f.name[32]), 0);
        EXPECT_EQ(std::string(f.name), c.expectName);
        // Only 128, 129, 134 and 136 have a character set of their own in this table; the other
        // values, 130 among them, fall back to the single-byte one.
        EXPECT_EQ(Value(f.fontCharSet), c.expectCharSet);
    }
}

// ----- The room of each structure -----------------------------------------

struct ColourCountCase {
    // Sets the count the record claims against the number of colours really written, and gives the
    // count that must be stored.
    int32_t count;
    size_t written;
    int16_t expect;
};

TEST_F(RecordReaderTest, AColourListNeverHoldsMoreThan32OrFewerThanNoColours) {
    // Counts are limited to the range 0 to 32 as 32-bit numbers. 0x10005 must become 32; cut down
    // to 16 bits first, it would pass as 5.
    const ColourCountCase cases[] = {{0, 0, 0},  {32, 32, 32},   {40, 40, 32},
                                     {-1, 3, 0}, {-70000, 0, 0}, {0x10005, 33, 32}};
    for (const ColourCountCase& c : cases) {
        SCOPED_TRACE(c.count);
        std::vector<Colour> colours;
        for (size_t i = 0; i < c.written; ++i) colours.push_back(Colour{static_cast<uint8_t>(i), 0, 0});
        // Works as a marker: a 33rd colour stored in the list would overwrite it.
        proc->data.save.shapeRotated = 0x5A5A5A5A;  // the field right after slideColours
        StreamWriter w;
        ColourListRecord(w, colours, c.count);
        Load(w);
        Read(RM_SECTION);
        const ColourList& list = proc->data.save.slideColours;
        EXPECT_EQ(Value(list.count), c.expect);
        // The last entry is checked just where the list is full. Colour i was written with red i,
        // so entry 31 has red 31.
        if (c.expect == 32) {
            EXPECT_EQ(Value(list.entries[31].red), 31);
        }
        EXPECT_EQ(Value(proc->data.save.shapeRotated), 0x5A5A5A5Au) << "nothing written beyond the list";
    }
}

struct PointsCase {
    const char* what;
    uint32_t pointCount;   // of the PolygonAtom before
    int n;                 // the record's own count
    size_t written;        // points the record holds
    uint32_t extraLength;  // bytes the length claims beyond them
    uint32_t expectHeld;
};

TEST_F(RecordReaderTest, PolygonPointsHoldOnlyThePointsTheRecordAndTheAtomAllow) {
    // The number held is the smallest of three: the polygon atom's count, the record's own count,
    // and the whole points that lie within both the record's length and the data.
    const PointsCase cases[] = {
        {"all agree", 3, 3, 3, 0, 3},
        {"more points than the polygon atom", 2, 5, 5, 0, 2},
        {"a count above what the record holds", 10, 10, 4, 0, 4},
        {"fewer than written", 10, 2, 4, 0, 2},
        {"none", 5, 0, 0, 0, 0},
        {"a length that ends inside a point", 10, 10, 3, 4, 3},
        {"a length past the end of the data", 10, 10, 3, 0xFFFF, 3},
    };
    for (const PointsCase& c : cases) {
        SCOPED_TRACE(c.what);
        StreamWriter w;
        Polygon(w, Rect{}, Rect{}, c.pointCount, true);
        std::vector<std::pair<int32_t, int32_t>> points;
        for (size_t i = 0; i < c.written; ++i)
            points.push_back({static_cast<int32_t>(i) * 10, -static_cast<int32_t>(i)});
        // The position is kept because the length is changed after the record has been written.
        const uint32_t headerAt = w.Tell();
        PolygonPointsRecord(w, points, c.n);
        // The length is the third word of the header, 8 bytes in. It covers 2 bytes of count and 8
        // for each point; with 3 points and 4 extra bytes it is 2 + 24 + 4 = 30, which ends inside
        // a fourth point, so 3 are held.
        w.Patch32(headerAt + 8, 2 + static_cast<uint32_t>(c.written) * 8 + c.extraLength);
        Load(w);
        // The polygon atom has to be read first, because its count limits the points record that
        // follows.
        Read(RM_SLIDE);
        const RecordInfo r = Read(RM_SLIDE);
        // The points belong to proc and not to the record, so ReleaseRecord has nothing to free
        // for them.
        EXPECT_EQ(r.data, 0u);
        EXPECT_EQ(Value(proc->data.atoms.polygonPointsHeld), c.expectHeld);
        const MemHandle block = proc->data.atoms.polygonPoints;
        EXPECT_EQ(MemSize(block), c.expectHeld * 8);
        // With no points there is no block at all, rather than a block of size zero.
        EXPECT_EQ(block == 0, c.expectHeld == 0);
        const std::vector<uint32_t> values = Pairs(block);
        for (uint32_t i = 0; i < c.expectHeld; ++i) {
            EXPECT_EQ(static_cast<int32_t>(values[2 * i]), static_cast<int32_t>(i) * 10);
            // The y values run downwards from zero, so the sign of the coordinates is tested too.
            EXPECT_EQ(static_cast<int32_t>(values[2 * i + 1]), -static_cast<int32_t>(i));
        }
    }
}

TEST_F(RecordReaderTest, ANewPolygonPointsRecordReleasesThePreviousBlock) {
    StreamWriter w;
    Polygon(w, Rect{}, Rect{}, 2, false);
    PolygonPointsRecord(w, {{1, 1}, {2, 2}});
    PolygonPointsRecord(w, {{3, 3}});
    Load(w);
    Read(RM_SLIDE);
    Read(RM_SLIDE);
    // Counted while the first points block is held. The next record must free that block and take
    // another, which leaves the number unchanged.
    const uint64_t live = memtest::LiveBlocks();
    Read(RM_SLIDE);
    EXPECT_EQ(memtest::LiveBlocks(), live) << "one block replaced by one";
    EXPECT_EQ(Value(proc->data.atoms.polygonPointsHeld), 1u);
    EXPECT_EQ(Pairs(proc->data.atoms.polygonPoints)[0], 3u);
}

TEST_F(RecordReaderTest, TabStopsHoldTheWholePairsOfTheirLength) {
    struct TabCase {
        uint32_t length;
        uint32_t expectPairs;
    };
    // The number of pairs is the length divided by 8, rounded down: 7 bytes give none, and 20 give
    // two with 4 bytes left over.
    for (const TabCase& c : {TabCase{0, 0}, TabCase{7, 0}, TabCase{8, 1}, TabCase{16, 2}, TabCase{20, 2}}) {
        SCOPED_TRACE(c.length);
        StreamWriter w;
        w.Header(RT_TAB_STOPS, 0, c.length);
        for (uint32_t i = 0; i < c.length / 4; ++i) w.U32(100 + i);
        // Writes the bytes that do not fill a word: a length of 7 becomes one word and 3 zeros.
        w.Zeros(c.length % 4);
        Load(w);
        const RecordInfo r = Read(RM_SCAN);
        // The position counts the whole length, so the leftover bytes are passed over and not
        // taken for the next header.
        EXPECT_EQ(r.nextPos, 16 + c.length);
        EXPECT_EQ(MemSize(r.data), c.expectPairs * 8);
        EXPECT_EQ(r.data == 0, c.expectPairs == 0);
        const std::vector<uint32_t> values = Pairs(r.data);
        for (uint32_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i], 100 + i);
    }
}

TEST_F(RecordReaderTest, ATabStopsAtomClaimingGigabytesTakesOnlyWhatTheStreamHolds) {
    StreamWriter w;
    // The record would end at 0xF0000010, still below 2^32, so it is not refused as damaged and
    // the decoder has to deal with the claimed length itself.
    w.Header(RT_TAB_STOPS, 0, 0xF0000000u);
    for (int i = 0; i < 128; ++i) w.U32(0xFFFFFFFFu);  // 0xFF bytes are data, not the end
    Load(w);
    // The peak is reset after loading, so the stream's own buffer is not part of the measurement.
    memtest::ResetPeak();
    const uint64_t bytesBefore = memtest::LiveBytes();
    const RecordInfo r = Read(RM_SCAN);
    // 128 words of 4 bytes make 512 bytes, or 64 pairs, which is all that the stream has.
    EXPECT_EQ(MemSize(r.data), 512u);
    // Allowing 1024 bytes on top rules out a block sized by the claimed length, even one that is
    // shrunk afterwards.
    EXPECT_LE(memtest::PeakLiveBytes(), bytesBefore + 1024);
    EXPECT_EQ(Pairs(r.data)[127], 0xFFFFFFFFu);
    EXPECT_EQ(gAborts, 0);
}

TEST_F(RecordReaderTest, BytesPastTheEndOfTheDataAreStoredAsMinusOne) {
    StreamWriter w;
    w.Header(RT_HEADER_FOOTER_ATOM, 0, 8);
    w.U8(1);
    w.U8(0);  // the rest of the payload is missing
    Load(w);
    Read(RM_SLIDE);
    const HeaderFooterAtom& hf = proc->data.save.headerFooter;
    EXPECT_EQ(Value(hf.showDate), 1u);
    EXPECT_EQ(Value(hf.autoDate), 0u);
    // Each of the two bytes comes as -1, and -1 + 256 x -1 = -257, which is 0xFEFF in 16 bits.
    // Joining them with OR would give 0xFFFF instead.
    EXPECT_EQ(Value(hf.dateFormat), 0xFEFF);
    EXPECT_EQ(Value(hf.fixedDate), 0xFFFFFFFFu);
    EXPECT_EQ(Value(hf.showFooter), 0xFFFFFFFFu);

    StreamWriter p;
    p.Header(RT_PLACEHOLDER, 0, 1);
    Load(p);
    EXPECT_EQ(Value(Block<PlaceholderAtom>(Read(RM_INNER)).kind), 0xFF);
}

TEST_F(RecordReaderTest, AnAtomBlockThatCannotBeHadGivesNoDataAndTheRecordIsStillSkipped) {
    StreamWriter w;
    SlideAtomRecord(w, 1, 2);
    TabStops(w, {{1, 2}, {3, 4}});
    Load(w);
    // Makes the next allocation fail. It is set again before the second record, so each of the two
    // decoders meets a failure of its own.
    memtest::FailAllocation(1);
    const RecordInfo a = Read(RM_SCAN);
    EXPECT_EQ(Value(a.data), 0u);
    // 16 bytes of header and two 32-bit fields end at 24, the same position as if the block had
    // been granted.
    EXPECT_EQ(Value(a.nextPos), 24u);
    memtest::FailAllocation(1);
    const RecordInfo t = Read(RM_SCAN);
    EXPECT_EQ(Value(t.data), 0u);
    // The tab stops add a header of 16 and two pairs of 8 bytes, so the stream stands at 56.
    EXPECT_EQ(Value(t.nextPos), 24u + 16 + 16);
}

// ----- Damaged data ---------------------------------------------------------

TEST_F(RecordReaderTest, ImpossibleTypesAndRecordsEndingPast4GiBEndTheWalk) {
    struct DamageCase {
        const char* what;
        Bytes stream;
    };
    StreamWriter type6001;
    type6001.Header(6001, 0, 0);
    StreamWriter pastEnd;  // no bytes: a header read wholly past the end
    StreamWriter tooLong;
    tooLong.Zeros(32);
    // The header ends at 48, and 48 + 0xFFFFFFF0 is 2^32 + 32. In 32 bits the sum would wrap to
    // 32, the start of this same record, and the walk would read it again and again.
    tooLong.Header(1234, 0, 0xFFFFFFF0u);  // header end 48: the record would end past 2^32
    StreamWriter tooLongContainer;
    // Here the end is 16 + 0xFFFFFFF0, exactly 2^32, which no longer fits in 32 bits. A container
    // is refused for this too, although entering it would use no more than its header.
    tooLongContainer.Header(2000, 0xFFFF, 0xFFFFFFF0u);
    const DamageCase cases[] = {{"type 6001", type6001.bytes()},
                                {"header past the end", pastEnd.bytes()},
                                {"atom past 2^32", tooLong.bytes()},
                                {"container past 2^32", tooLongContainer.bytes()}};
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.what);
        gAborts = 0;
        // The cases share one proc, so the mark left by the previous abort is cleared before the
        // next.
        proc->data.aborted = 0;
        Load(c.stream, Order::Little);
        // Only the "atom past 2^32" stream is 48 bytes long, 32 zeros and a header. The reading
        // has to start at that header and not at the zeros.
        if (c.stream.size() == 48) SeekStream(proc, 32);
        EXPECT_TRUE(ReadAborts(RM_SCAN));
        // The host must hear of the damage exactly once for each stream.
        EXPECT_EQ(gAborts, 1);
        EXPECT_EQ(gAbortCode, 1u);
        EXPECT_EQ(Value(proc->data.aborted), 1u);
    }
}

// 6000 is the highest type accepted; together with type 6001 in the test above, this fixes both
// sides of the limit.
TEST_F(RecordReaderTest, AType6000IsStillARecord) {
    StreamWriter w;
    w.Header(6000, 0, 4);
    w.U32(0);
    Load(w);
    EXPECT_FALSE(ReadAborts(RM_SCAN));
    EXPECT_EQ(gAborts, 0);
}

TEST_F(RecordReaderTest, SeekForwardRefusesToGoBack) {
    StreamWriter w;
    w.Zeros(64);
    Load(w);
    SeekForward(proc, 40);
    EXPECT_EQ(TellStream(proc), 40u);
    // Seeking to the current position is allowed, so a record with nothing left to skip does not
    // count as going back.
    SeekForward(proc, 40);
    EXPECT_EQ(gAborts, 0);
    bool aborted = false;
    try {
        SeekForward(proc, 39);
    } catch (const AbortSignal&) {
        aborted = true;
    }
    EXPECT_TRUE(aborted);
    EXPECT_EQ(gAborts, 1);
    // The target is checked before the stream is moved, so a refused seek leaves the position as
    // it was.
    EXPECT_EQ(TellStream(proc), 40u) << "the stream did not move";
}

TEST_F(RecordReaderTest, Read16And32FollowTheSelectedOrder) {
    const Bytes bytes = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC};
    Load(bytes, Order::Big);
    EXPECT_EQ(Read16(proc), 0x1234);
    EXPECT_EQ(Read32(proc), 0x56789ABCu);
    Load(bytes, Order::Little);
    EXPECT_EQ(Read16(proc), 0x3412);
    // The bytes 56 78 9A BC are read with the last one as the highest, which gives 0xBC9A7856.
    EXPECT_EQ(Read32(proc), 0xBC9A7856u);
    EXPECT_EQ(TellStream(proc), 6u);
    // SeekStream may go backwards, unlike SeekForward. From the odd position 1 the bytes 34 56
    // give 0x5634, so values need no alignment.
    SeekStream(proc, 1);
    EXPECT_EQ(Read16(proc), 0x5634);
}

}  // namespace

// Opening a presentation: the stream found, the byte order chosen, the index
// the scan builds, the states of the scan, memory and damaged data; and
// closing it again.
#include <gtest/gtest.h>

#include <cstring>

#include "core/proc_block.h"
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

// The block belongs to the host and outlives the presentation, so tests may look into it after a
// failed Open and after Close, but not once the host is destroyed.
ProcBlock* Proc(const RecordingHost& host) { return static_cast<ProcBlock*>(host.proc()); }

// Copies a block out as an array. The entry count comes from the block's size, so a list of 255
// handles of 4 bytes, 1020 bytes, gives 255 entries. The lock is given back before returning,
// which keeps the fixture's lock balance at 0.
template <typename Entry>
std::vector<Entry> Entries(MemHandle list) {
    std::vector<Entry> entries(MemSize(list) / sizeof(Entry));
    if (list != 0) {
        std::memcpy(entries.data(), MemLock(list), entries.size() * sizeof(Entry));
        MemUnlock(list);
    }
    return entries;
}

// Copies one structure out of a block, which must hold at least sizeof(Atom) bytes. A zero handle
// is recorded as a failure and gives a zeroed atom, so the caller's next comparison still runs on
// defined data. EXPECT is used because gtest's ASSERT macros cannot return from a function that
// has a value.
template <typename Atom>
Atom BlockAtom(MemHandle block) {
    Atom atom{};
    EXPECT_NE(block, 0u);
    if (block != 0) {
        std::memcpy(&atom, MemLock(block), sizeof atom);
        MemUnlock(block);
    }
    return atom;
}

// Reads the 32-bit word at a byte offset straight from the test's own stream, independently of the
// reader under test. Little-endian bytes C1 0F 00 00 give 0x0FC1, which is 4033. There is no
// bounds check: at + 4 must not pass the end of the stream.
uint32_t Word(const Bytes& stream, uint32_t at, Order order) {
    const uint8_t* b = stream.data() + at;
    // The byte that goes to the top is widened to uint32_t first; as a promoted int, a value of
    // 0x80 or more shifted by 24 would not fit the sign bit.
    return order == Order::Little ? (b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24)
                                  : (static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3]);
}

// The block count is taken before the test body and compared after the body's locals are gone. A
// test may therefore leave out Close and still have its host checked for leaks, as the host's
// destruction must free the rest.
class ScanTest : public ::testing::Test {
protected:
    void SetUp() override { blocksBefore = memtest::LiveBlocks(); }
    void TearDown() override {
        // Disarmed first, since a failed ASSERT can leave a test while an allocation failure is
        // still armed, and that would reach into the next test.
        memtest::FailAllocation(0);
        EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
        EXPECT_EQ(memtest::LockBalance(), 0);
    }
    uint64_t blocksBefore = 0;
};

// A deck with something of every kind the index holds.
PresentationPlan RichPlan(Order order) {
    PresentationPlan plan;
    plan.order = order;
    // The reserved font stands between two real ones, as does the reserved ruler below. A scan
    // that skipped the slot would move the later entry to index 1, and the index checks would
    // notice.
    plan.fonts = {FontPlan{"Arial", 0}, FontPlan{"", 0, true}, FontPlan{"MS Mincho", 128}};
    plan.pictures = {Bytes(40, 0xAA), Bytes(12, 0xBB)};
    RulerPlan withTabs;
    withTabs.words[0] = 77;
    withTabs.tabs = {{100, 0}, {200, 1}};
    RulerPlan reserved;
    reserved.reserved = true;
    plan.rulers = {withTabs, reserved, RulerPlan{}};
    plan.slides = {SlidePlan{}, SlidePlan{}};
    plan.mainMaster.identifier = 0x80000000;
    plan.mainMaster.style.fillColour = 0x08000003;
    plan.secondMaster.identifier = 0x80000007;
    // Three colours, unlike the main master, which keeps the plan's default. The counts 8 and 3
    // then show that the two lists were not mixed up.
    plan.secondMaster.colours = std::vector<Colour>(3, Colour{1, 2, 3});
    return plan;
}

// Takes the leak and lock checks from ScanTest and adds the byte order as parameter, so one test
// body runs for both orders.
class ScanByOrderTest : public ScanTest, public ::testing::WithParamInterface<Order> {};

TEST_P(ScanByOrderTest, TheIndexHoldsWhatTheDeckHolds) {
    const Order order = GetParam();
    const Bytes stream = BuildPresentation(RichPlan(order));
    auto file = MemoryFile(stream);
    {
        // The inner scope ends the host before the last check, so that file->closed also covers
        // what the host's destruction does.
        RecordingHost host;
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        EXPECT_EQ(host.aborts, 0);
        EXPECT_EQ(host.info().kindCode, 7u);
        EXPECT_EQ(host.info().charSet, 0x30100u);
        EXPECT_STREQ(host.info().formatName, "PowerPoint");
        const InstanceData& d = Proc(host)->data;
        EXPECT_EQ(Value(d.reader.read32), order == Order::Little ? BYTE_ORDER_LITTLE : BYTE_ORDER_BIG);
        EXPECT_EQ(Value(d.reader.charsetId), 0x30100u);
        // 0 marks a stream handed in by the host, as opposed to one the open took from a compound
        // file, where the flag is 1.
        EXPECT_EQ(Value(d.reader.ownStream), 0);

        // Fonts: the reserved slot is a null entry, so the next font keeps index 2.
        ASSERT_EQ(Value(d.index.fontCount), 3);
        const std::vector<MemHandle> fonts = Entries<MemHandle>(d.index.fontList);
        ASSERT_EQ(fonts.size(), 3u);
        EXPECT_STREQ(BlockAtom<FontAtom>(fonts[0]).name, "Arial");
        EXPECT_EQ(fonts[1], 0u);
        EXPECT_STREQ(BlockAtom<FontAtom>(fonts[2]).name, "MS Mincho");
        EXPECT_EQ(Value(BlockAtom<FontAtom>(fonts[2]).fontCharSet), KX_CHARSET_SHIFT_JIS);

        // Pictures: each entry is the header position of its 4033 record.
        ASSERT_EQ(Value(d.index.pictureCount), 2u);
        const std::vector<PictureEntry> pictures = Entries<PictureEntry>(d.index.pictureList);
        for (const PictureEntry& p : pictures) {
            EXPECT_EQ(Word(stream, p.recordPos, order), 4033u);
            EXPECT_EQ(Value(p.tag), 0u);
        }
        // A record header is 16 bytes: the type at offset 0, the length at 8 and the instance at
        // 12. The lengths 40 and 12 are the sizes of the two pictures in the plan, so this also
        // proves their order.
        EXPECT_EQ(Word(stream, pictures[0].recordPos + 8, order), 40u);
        EXPECT_EQ(Word(stream, pictures[1].recordPos + 8, order), 12u);

        // Rulers and tab stops share their indices; a reserved slot is empty in both.
        ASSERT_EQ(Value(d.index.rulerCount), 3u);
        ASSERT_EQ(Value(d.index.tabCount), 3u);
        const std::vector<RulerAtom> rulers = Entries<RulerAtom>(d.index.rulerList);
        EXPECT_EQ(Value(rulers[0].words[0]), 77u);
        // Word 12, the last of the ruler's 13, holds the number of its tab stops: the plan gave
        // this ruler two.
        EXPECT_EQ(Value(rulers[0].words[12]), 2u);
        // The reserved ruler still takes up an entry, left at zero, so that index 2 stays with the
        // third ruler.
        EXPECT_EQ(Value(rulers[1].words[0]), 0u);
        const std::vector<MemHandle> tabs = Entries<MemHandle>(d.index.tabList);
        ASSERT_EQ(tabs.size(), 3u);
        // The tab list holds handles, and a handle that is not null leads to a separate block of
        // position and kind pairs. Freeing only the list would lose those blocks.
        const std::vector<TabStopPair> pairs = Entries<TabStopPair>(tabs[0]);
        ASSERT_EQ(pairs.size(), 2u);
        EXPECT_EQ(Value(pairs[1].position), 200u);
        EXPECT_EQ(Value(pairs[1].kind), 1u);
        EXPECT_EQ(tabs[1], 0u) << "reserved slot";
        EXPECT_EQ(tabs[2], 0u) << "a ruler without tab stops";

        // The masters.
        EXPECT_EQ(Value(d.save.mainMasterId), 0x80000000u);
        EXPECT_EQ(Value(d.save.secondMasterId), 0x80000007u);
        EXPECT_EQ(Value(BlockAtom<ColourList>(d.index.mainMasterColours).count), 8);
        EXPECT_EQ(Value(BlockAtom<ColourList>(d.index.secondMasterColours).count), 3);
        EXPECT_EQ(Value(BlockAtom<StyleAtom>(d.index.mainMasterStyle).fillColour), 0x08000003u);
        EXPECT_NE(Value(d.index.secondMasterStyle), 0u);
        // The stored position is the end of the style atom. Going back over its 56 bytes of data
        // and its 16-byte header, 72 in all, must land on the type word 3005.
        EXPECT_EQ(Word(stream, d.index.mainMasterStyleEnd - 56 - 16, order), 3005u);
        EXPECT_EQ(Word(stream, d.index.secondMasterStyleEnd - 56 - 16, order), 3005u);
        EXPECT_EQ(Value(d.index.slideListEmpty), 0u);

        // The reader stands at the first child of the slide list.
        EXPECT_EQ(Word(stream, d.save.slideListStart - 16, order), 2000u);
        EXPECT_EQ(Word(stream, d.save.slideListStart - 4, order), 10u);
        EXPECT_EQ(Value(d.save.slideListSize), Word(stream, d.save.slideListStart - 8, order));
        // This really reads a record and so moves the reader on. The slide list atom is a 16-byte
        // header and 4 bytes of data, hence the next position 20 bytes further.
        const RecordInfo next = ReadRecord(Proc(host), RM_SECTION);
        EXPECT_EQ(next.type, 2001u);
        EXPECT_EQ(next.nextPos, d.save.slideListStart + 20);

        // The SaveData holds nothing else yet.
        std::vector<uint8_t> save = host.GetData();
        SaveData expected{};
        expected.slideListStart = d.save.slideListStart;
        expected.slideListSize = d.save.slideListSize;
        expected.mainMasterId = d.save.mainMasterId;
        expected.secondMasterId = d.save.secondMasterId;
        // The flags are taken over from the live state, so their value is not tested here. The
        // other fields not set above stay zero in expected, and the memcmp requires them to be
        // zero in the saved data too.
        std::memcpy(&expected.slideFlags, &d.save.slideFlags, sizeof expected.slideFlags);
        EXPECT_EQ(std::memcmp(save.data(), &expected, sizeof expected), 0);

        // Close must also set the handles back to 0, not just free them: the ProcBlock lives on,
        // and a later Close or Open looks at them again.
        host.Close();
        EXPECT_EQ(Value(d.reader.streamReader), 0u);
        EXPECT_EQ(Value(d.index.fontList), 0u);
    }
    EXPECT_FALSE(file->closed) << "a file the host handed in is never closed";
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, ScanByOrderTest, ::testing::Values(Order::Little, Order::Big));

TEST_F(ScanTest, ACompoundFileIsReadThroughItsPresentationStreamWhichCloseCloses) {
    auto file = CompoundFile(BuildCompoundFile(BuildPresentation(RichPlan(Order::Little))));
    ASSERT_NE(file, nullptr);
    {
        RecordingHost host;
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        // The flag is 1 because the open itself took this stream out of the compound file. Close
        // then has to close the stream, but not the file around it: openChildren falls from 1 to 0
        // while closed stays false.
        EXPECT_EQ(Value(Proc(host)->data.reader.ownStream), 1);
        EXPECT_EQ(Value(Proc(host)->data.index.fontCount), 3);
        ASSERT_EQ(file->openCalls.size(), 1u);
        EXPECT_EQ(file->openCalls[0].name, "PowerPoint Document");
        EXPECT_EQ(file->openCalls[0].kind, 11u);
        EXPECT_EQ(file->openCalls[0].flag, 1u);
        EXPECT_EQ(file->openChildren(), 1);
        host.Close();
        EXPECT_EQ(file->openChildren(), 0);
        EXPECT_FALSE(file->closed);
    }
}

TEST_F(ScanTest, ACompoundFileWithoutItsStreamGivesMinus5AndHoldsNothing) {
    auto file = CompoundFile(BuildCompoundFile(BuildPresentation(PresentationPlan{})));
    ASSERT_NE(file, nullptr);
    // The file does contain the stream; the switch makes opening it fail, which Open reports as
    // KX_ERR_NO_STREAM.
    file->failOpen = true;
    RecordingHost host;
    // Counted after the host exists, so its ProcBlock is included and the comparison below sees
    // only what Open allocates.
    const uint64_t live = memtest::LiveBlocks();
    EXPECT_EQ(host.Open(file->file()), KX_ERR_NO_STREAM);
    EXPECT_EQ(memtest::LiveBlocks(), live);
    EXPECT_EQ(host.info().kindCode, 7u) << "the FilterInfo is filled first";
    host.Close();  // frees nothing, closes nothing
    EXPECT_FALSE(file->closed);
    EXPECT_EQ(file->calls.close, 0);
}

TEST_F(ScanTest, TheSlideListAtomTellsAnEmptySlideList) {
    for (uint32_t value : {0u, 1u, 5u}) {
        PresentationPlan plan;
        plan.slideListAtomValue = value;
        auto file = MemoryFile(BuildPresentation(plan));
        RecordingHost host;
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        // The field is a flag and not a count: the value 0 gives 1, while 1 and 5 both give 0.
        EXPECT_EQ(Value(Proc(host)->data.index.slideListEmpty), value == 0 ? 1u : 0u) << value;
    }
}

// A stream written by hand: the document container with the three lists in
// the order the test wants.
struct Parts {
    // An empty function leaves its part out. The first three are written inside the document
    // container, and after is written behind its end.
    std::function<void(StreamWriter&)> environment, slideList, masterList, after;
};
Bytes HandDeck(const Parts& parts, Order order = Order::Little) {
    StreamWriter w(order);
    w.Begin(RT_DOCUMENT);
    // The order is fixed here: environment, slide list, master list. A test that needs another
    // order has to write its own container. The check for an empty function matters, as calling
    // one throws std::bad_function_call.
    for (const auto& part : {parts.environment, parts.slideList, parts.masterList})
        if (part) part(w);
    w.End();
    if (parts.after) parts.after(w);
    return w.bytes();
}
// The three Plain functions together make a small deck that opens without an abort. The tests
// replace one of them at a time, so a different result comes from the replaced part.
void PlainEnvironment(StreamWriter& w) {
    w.Container(RT_ENVIRONMENT,
                [](StreamWriter& e) { e.Container(RT_FONT_LIST, [](StreamWriter& f) { Font(f, "Arial", 0); }); });
}
void PlainSlideList(StreamWriter& w) {
    w.Container(
        RT_LIST, [](StreamWriter& s) { SlideListAtomRecord(s, 1); }, kSlideListInstance);
}
// Writes a master as slide atom, colour list and style atom. The optional body comes after the
// style atom, which lets a test put in records that the scan is expected to pass over.
void OneMaster(StreamWriter& w, uint32_t type, uint32_t id, const std::function<void(StreamWriter&)>& body) {
    w.Container(type, [&](StreamWriter& m) {
        SlideAtomRecord(m, id, 0);
        ColourListRecord(m, {{1, 1, 1}});
        Style(m, StyleFields{});
        if (body) body(m);
    });
}
// The type of the record tells the two masters apart: the id in RT_MAIN_MASTER becomes
// mainMasterId, and the one in RT_SLIDE becomes secondMasterId.
void PlainMasterList(StreamWriter& w) {
    w.Container(
        RT_LIST,
        [](StreamWriter& l) {
            OneMaster(l, RT_MAIN_MASTER, 0x80000000, nullptr);
            OneMaster(l, RT_SLIDE, 0x80000001, nullptr);
        },
        kMasterListInstance);
}

TEST_F(ScanTest, RecordsOfTheSlideListAfterItsAtomAreNeverRead) {
    Parts parts{PlainEnvironment,
                [](StreamWriter& w) {
                    w.Container(
                        RT_LIST,
                        [](StreamWriter& s) {
                            SlideListAtomRecord(s, 1);
                            s.Header(7000, 0, 0);  // would abort if it were read
                            Font(s, "NotListed", 0);
                        },
                        kSlideListInstance);
                },
                PlainMasterList, nullptr};
    auto file = MemoryFile(HandDeck(parts));
    RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    EXPECT_EQ(host.aborts, 0);
    // Only "Arial" from the environment is counted. Had the scan read on behind the atom,
    // "NotListed" would have made it 2.
    EXPECT_EQ(Value(Proc(host)->data.index.fontListLength), 1u);
}

TEST_F(ScanTest, AMasterListPassedOverAtItsLastMasterEndsWithTheNextRecordOrTheStream) {
    // The last master has children after its style atom: the scan seeks past
    // the master, to the end of the list, but the list ends only with the
    // next record, which is still handled as one of the list's records (here
    // a slide atom that renames the second master); the record after that
    // is not. When the master list ends the stream, the scan ends there,
    // cleanly.
    auto masters = [](StreamWriter& w) {
        w.Container(
            RT_LIST,
            [](StreamWriter& l) {
                OneMaster(l, RT_MAIN_MASTER, 0x80000000, nullptr);
                OneMaster(l, RT_SLIDE, 0x80000001, [](StreamWriter& m) {
                    // The id 0x111 is a marker: if the scan read this atom, it would turn up as
                    // the second master's id.
                    SlideAtomRecord(m, 0x111, 0);  // passed over by the seek
                });
            },
            kMasterListInstance);
    };
    struct Case {
        const char* what;
        std::function<void(StreamWriter&)> after;
        uint32_t secondMasterId;
    };
    const Case cases[] = {
        {"the master list ends the stream", nullptr, 0x80000001u},
        {"two slide atoms follow the master list",
         [](StreamWriter& w) {
             // These atoms stand behind the document container. Getting 0x222 shows that exactly
             // one record after the list is still handled; 0x333 would mean that a second one was
             // taken as well.
             SlideAtomRecord(w, 0x222, 0);
             SlideAtomRecord(w, 0x333, 0);
         },
         0x222u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto file = MemoryFile(HandDeck(Parts{PlainEnvironment, PlainSlideList, masters, c.after}));
        RecordingHost host;
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        EXPECT_EQ(host.aborts, 0);
        EXPECT_EQ(Value(Proc(host)->data.save.mainMasterId), 0x80000000u);
        EXPECT_EQ(Value(Proc(host)->data.save.secondMasterId), c.secondMasterId);
    }
}

TEST_F(ScanTest, ListsMetAfterTheSlideListAreOutsideTheCountsAndStillReleased) {
    // The environment between the slide list and the master list.
    auto deck = [](StreamWriter& w) {
        w.Begin(RT_DOCUMENT);
        // The slide list comes first on purpose, so that the fonts and tab stops are met only
        // after it.
        PlainSlideList(w);
        w.Container(RT_ENVIRONMENT, [](StreamWriter& e) {
            e.Container(RT_FONT_LIST, [](StreamWriter& f) {
                Font(f, "Late", 0);
                Font(f, "Later", 0);
            });
            e.Container(RT_RULER_LIST, [](StreamWriter& r) {
                // Thirteen words of 1, so the last one announces one tab stop, which matches the
                // single pair in the record that follows.
                Ruler(r, std::vector<uint32_t>(13, 1));
                TabStops(r, {{5, 0}});
            });
        });
        PlainMasterList(w);
        w.End();
    };
    StreamWriter w;
    deck(w);
    auto file = MemoryFile(w.bytes());
    RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    const InstanceData& d = Proc(host)->data;
    // The counts stay at 0 because the lists arrive after the slide list, while the lengths follow
    // the entries really held, two fonts and one tab block. Releasing by the counts would leak
    // those blocks, so the release must go by the lengths.
    EXPECT_EQ(Value(d.index.fontCount), 0);
    EXPECT_EQ(Value(d.index.tabCount), 0u);
    EXPECT_EQ(Value(d.index.fontListLength), 2u);
    EXPECT_EQ(Value(d.index.tabListLength), 1u);
    // The fixture's check after the host is gone shows the late blocks were freed.
}

TEST_F(ScanTest, FontsBeyond255AreReleasedNotListed) {
    PresentationPlan plan;
    // 45 more than the list takes. Their blocks are not in the list, so the scan has to free them
    // itself; the fixture's block count would show any that stayed.
    plan.fonts.assign(300, FontPlan{"F", 0});
    auto file = MemoryFile(BuildPresentation(plan));
    RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    EXPECT_EQ(Value(Proc(host)->data.index.fontCount), 255);
    EXPECT_EQ(Value(Proc(host)->data.index.fontListLength), 255u);
    // At 4 bytes a handle the list is 1020 bytes, with no room kept for the fonts that were turned
    // away.
    EXPECT_EQ(MemSize(Proc(host)->data.index.fontList), 255u * 4);
}

TEST_F(ScanTest, EveryFailedAllocationGivesMinus3WithNothingLeftOrAnOpenThatCloses) {
    const Bytes stream = BuildPresentation(RichPlan(Order::Little));
    uint64_t attempts = 0;
    {
        auto file = MemoryFile(stream);
        RecordingHost host;
        // The trial run counts the allocations of Open alone, since the host was made before. The
        // same stream makes the same requests again, so the numbers 1 to attempts reach each of
        // them once.
        const uint64_t before = memtest::Allocations();
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        attempts = memtest::Allocations() - before;
    }
    // Guards the loop below, which would prove little if the open hardly allocated anything.
    ASSERT_GT(attempts, 10u);
    int memoryErrors = 0, opened = 0;
    for (uint64_t n = 1; n <= attempts; ++n) {
        SCOPED_TRACE(n);
        auto file = MemoryFile(stream);
        RecordingHost host;
        const uint64_t live = memtest::LiveBlocks();  // the ProcBlock
        // Armed directly before Open and disarmed directly after, so the n-th allocation is
        // counted from the start of the open and neither Close nor the checks can meet the
        // failure.
        memtest::FailAllocation(n);
        const int16_t status = host.Open(file->file());
        memtest::FailAllocation(0);
        ASSERT_TRUE(status == KX_OK || status == KX_ERR_MEMORY) << status;
        EXPECT_EQ(host.aborts, 0);
        if (status == KX_ERR_MEMORY) {
            ++memoryErrors;
            // Checked before Close: after a memory error the open must have cleaned up by itself.
            // After a success the blocks are still in use, and only the check behind Close
            // applies.
            EXPECT_EQ(memtest::LiveBlocks(), live) << "nothing left allocated";
        } else {
            ++opened;
        }
        // Called after both results. After an error it must find nothing to free, and after an
        // open with a missing atom it must cope with the null handle.
        host.Close();
        EXPECT_EQ(memtest::LiveBlocks(), live);
    }
    // Both results have to occur in the run, or one of the two paths would have gone untested
    // without notice.
    EXPECT_GT(memoryErrors, 0) << "the reader and the lists";
    EXPECT_GT(opened, 0) << "atom blocks that cannot be had do not fail the open";
}

struct DamagedCase {
    const char* what;
    Parts parts;
};

// Each deck has one part missing or wrong. In the last, the list claims 0xFFFFFFF0 bytes; its data
// starts at least 16 bytes into the stream, so the end reaches 0x100000000 or more and no longer
// fits 32 bits.
std::vector<DamagedCase> DamagedDecks() {
    return {
        {"no master list", {PlainEnvironment, PlainSlideList, nullptr, nullptr}},
        {"no environment", {nullptr, PlainSlideList, PlainMasterList, nullptr}},
        {"a slide list without its atom",
         {PlainEnvironment,
          [](StreamWriter& w) {
              w.Container(
                  RT_LIST, [](StreamWriter&) {}, kSlideListInstance);
          },
          PlainMasterList, nullptr}},
        {"a master whose length ends before its style atom",
         {PlainEnvironment, PlainSlideList,
          [](StreamWriter& w) {
              w.Begin(RT_LIST, kMasterListInstance);
              // Header writes the length as given, where Begin and End would work it out. The
              // slide atom's header alone is 16 bytes, so the claimed 4 are used up before the
              // style atom is reached.
              w.Header(RT_MAIN_MASTER, 0xFFFF, 4);  // claims 4 bytes, holds more
              SlideAtomRecord(w, 0x80000000, 0);
              Style(w, StyleFields{});
              w.End();
          },
          nullptr}},
        {"a slide list shorter than its atom",
         {PlainEnvironment,
          [](StreamWriter& w) {
              // The list claims 2 bytes, but its atom takes 20, header included, and so runs past
              // the end of its parent.
              w.Header(RT_LIST, 0xFFFF, 2, kSlideListInstance);
              SlideListAtomRecord(w, 1);
          },
          PlainMasterList, nullptr}},
        {"a record reaching past 4 GiB",
         {PlainEnvironment, [](StreamWriter& w) { w.Header(RT_LIST, 0xFFFF, 0xFFFFFFF0u, kSlideListInstance); },
          nullptr, nullptr}},
    };
}

TEST_F(ScanTest, DamagedDecksAbortTheOpenWhenTheHostReturnsFromSoAbort) {
    for (const DamagedCase& c : DamagedDecks()) {
        SCOPED_TRACE(c.what);
        auto file = MemoryFile(HandDeck(c.parts));
        RecordingHost host;
        // SoAbort returns here, so the scan has to notice the abort, unwind and release its blocks
        // before Open gives back the error.
        host.abortMode = AbortMode::Return;
        const uint64_t live = memtest::LiveBlocks();
        EXPECT_EQ(host.Open(file->file()), KX_ERR_ABORTED);
        EXPECT_EQ(host.aborts, 1) << "one report, then the walk stops";
        // The flag is read before Close, as it must still be set when Open has returned.
        EXPECT_EQ(Value(Proc(host)->data.aborted), 1u);
        EXPECT_EQ(memtest::LiveBlocks(), live) << "the open released what it had built";
        host.Close();
    }
}

TEST_F(ScanTest, DamagedDecksLeaveEverythingToCloseWhenTheHostLeavesByLongjmp) {
    for (const DamagedCase& c : DamagedDecks()) {
        SCOPED_TRACE(c.what);
        auto file = MemoryFile(HandDeck(c.parts));
        {
            RecordingHost host;
            // The jump leaves the scan in the middle, and none of the code that would release
            // things on the way out runs. What was built can be found only through the handles in
            // the ProcBlock, so they must be stored there as the scan goes.
            host.abortMode = AbortMode::LongJmp;
            EXPECT_EQ(host.Open(file->file()), KX_ERR_ABORTED);
            EXPECT_EQ(host.longJumps, 1);
            EXPECT_NE(Value(Proc(host)->data.reader.streamReader), 0u) << "the walk never got back to release it";
            host.Close();
            EXPECT_EQ(Value(Proc(host)->data.reader.streamReader), 0u);
        }  // KxFreeProc
        // Compared with the count from before the test, because the host and its ProcBlock are
        // gone by now as well.
        EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
    }
}

TEST_F(ScanTest, OpeningAgainWithoutCloseReleasesTheEarlierPresentation) {
    auto first = CompoundFile(BuildCompoundFile(BuildPresentation(PresentationPlan{})));
    auto second = MemoryFile(BuildPresentation(PresentationPlan{}));
    ASSERT_NE(first, nullptr);
    // Declared after both files, so it is destroyed before them and its final release still finds
    // the second file alive.
    RecordingHost host;
    ASSERT_EQ(host.Open(first->file()), KX_OK);
    // Both decks come from the same plan and need the same blocks. An equal count after the second
    // open therefore means that the first index was freed.
    const uint64_t live = memtest::LiveBlocks();
    ASSERT_EQ(host.Open(second->file()), KX_OK);
    EXPECT_EQ(memtest::LiveBlocks(), live);
    EXPECT_EQ(first->openChildren(), 0) << "the stream opened for the first is closed";
    // The flag has to follow the file now open. The first open set it to 1, and this stream
    // belongs to the host.
    EXPECT_EQ(Value(Proc(host)->data.reader.ownStream), 0);
}

TEST_F(ScanTest, CloseTwiceIsHarmless) {
    auto file = MemoryFile(BuildPresentation(PresentationPlan{}));
    RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    host.Close();
    // The first Close left the handles at 0, so this one finds nothing to free. A handle left
    // standing would be freed twice.
    host.Close();
    EXPECT_EQ(Value(Proc(host)->data.reader.streamReader), 0u);
}

}  // namespace

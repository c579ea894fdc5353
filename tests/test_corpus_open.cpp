// The real sample presentation, opened through its compound file: the index
// the scan builds matches a walk of the record tree made here.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "core/proc_block.h"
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

// What a plain recursive walk of the presentation stream finds.
struct TreeFacts {
    // These counts rise only for records somewhere inside a container of type 1010. Records
    // elsewhere in the stream leave them alone.
    uint32_t fonts = 0, pictures = 0, rulers = 0, tabs = 0;
    // The start is the first byte after the list's 16-byte header, and the size leaves that header
    // out. A later matching list would overwrite both.
    uint32_t slideListStart = 0, slideListSize = 0;
    // Zero stands for not found yet, so the first nonzero id met in stream order is kept.
    uint32_t mainMasterId = 0, secondMasterId = 0;
    // Positions of the record headers, not of their contents, in stream order. The test compares
    // them with the index entry by entry.
    std::vector<uint32_t> picturePositions;
};

// Does no bounds check, so the caller must know that four bytes follow. The bytes E8 03 00 00 give
// 1000. The cast on the top byte keeps its shift out of the sign bit of an int.
uint32_t LE32(const Bytes& b, uint32_t at) {
    return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Containers the walk does not enter. Such a record is still looked at itself, but nothing beneath
// it is counted.
bool Skipped(uint32_t type) {
    return type == 3035 || type == 3037 || type == 4017 || type == 4026 || (type >= 4006 && type <= 4012);
}

// Recomputes from the raw bytes what the filter's scan should have indexed, sharing no code with
// it, so that a mistake in one shows up as a difference.
TreeFacts Walk(const Bytes& s) {
    TreeFacts facts;
    // path: the types of the enclosing containers, outermost first.
    std::function<void(uint32_t, uint32_t, std::vector<uint32_t>&, uint32_t)> walk =
        [&](uint32_t pos, uint32_t end, std::vector<uint32_t>& path, uint32_t listInstance) {
            // A record header takes 16 bytes: type, kind, length and instance. A shorter rest ends
            // the level.
            while (pos + 16 <= end) {
                const uint32_t type = LE32(s, pos), kind = LE32(s, pos + 4), length = LE32(s, pos + 8);
                const uint32_t instance = LE32(s, pos + 12);
                // Looks through all enclosing containers, not only the direct parent.
                auto inside = [&](uint32_t t) { return std::find(path.begin(), path.end(), t) != path.end(); };
                if (inside(1010)) {
                    if (type == 4023) ++facts.fonts;
                    if (type == 2012 || type == 4033) {
                        ++facts.pictures;
                        facts.picturePositions.push_back(pos);
                    }
                    if (type == 4019) ++facts.rulers;
                    if (type == 4070) ++facts.tabs;
                    // A 2018 record counts by what encloses it, and these tests do not exclude
                    // each other: beneath 4016 it adds one ruler and one tab.
                    if (type == 2018 && inside(2005)) ++facts.fonts;
                    if (type == 2018 && inside(4016)) {
                        ++facts.rulers;
                        ++facts.tabs;
                    }
                    if (type == 2018 && inside(2006)) ++facts.pictures;
                }
                if (type == 2000 && instance == 10) {
                    facts.slideListStart = pos + 16;
                    facts.slideListSize = length;
                }
                // The nearest enclosing 2000 list must have instance 11. The size test comes first
                // because back() on an empty path is undefined.
                if (type == 1007 && listInstance == 11 && path.size() >= 1) {
                    if (path.back() == 1016 && facts.mainMasterId == 0) facts.mainMasterId = LE32(s, pos + 16);
                    if (path.back() == 1006 && facts.secondMasterId == 0) facts.secondMasterId = LE32(s, pos + 16);
                }
                // A kind of 0xFFFF marks a container, whose contents are again records.
                if (kind == 0xFFFF && !Skipped(type)) {
                    path.push_back(type);
                    // The nested walk covers exactly this record's contents: at position 32 with
                    // length 100 it runs from 48 to 148. The instance is passed by value, so the
                    // outer one holds again afterwards.
                    walk(pos + 16, pos + 16 + length, path, type == 2000 ? instance : listInstance);
                    path.pop_back();
                }
                // Steps over the contents whether or not they were walked: position 32 with length
                // 20 leads to 68.
                pos += 16 + length;
            }
        };
    std::vector<uint32_t> path;
    walk(0, static_cast<uint32_t>(s.size()), path, 0);
    return facts;
}

TEST(CorpusOpen, TheRealSampleOpensAndItsIndexHoldsWhatTheFileHolds) {
    const std::string path = CorpusFile("PPT95.ppt");
    if (path.empty()) GTEST_SKIP() << "the sample presentation is absent";
    const uint64_t blocksBefore = memtest::LiveBlocks();
    auto file = CompoundFileAt(path);
    ASSERT_NE(file, nullptr);
    {
        // The inner scope ends the host, and with it the filter instance, before the live blocks
        // are compared.
        RecordingHost host;
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        EXPECT_EQ(host.aborts, 0);
        EXPECT_EQ(host.info().kindCode, 7u);
        EXPECT_EQ(host.info().charSet, 0x30100u);
        EXPECT_STREQ(host.info().formatName, "PowerPoint");

        TestFile* stream = file->child("PowerPoint Document");
        ASSERT_NE(stream, nullptr);
        Bytes bytes(stream->size());
        ASSERT_TRUE(stream->ReadAt(0, bytes.data(), stream->size()));
        // Walk reads its numbers as little-endian only, so its facts would mean nothing for the
        // other byte order.
        ASSERT_EQ(bytes[0], 3) << "the sample is little-endian";
        const TreeFacts facts = Walk(bytes);
        // Without these two checks, an index and a walk that both found nothing would agree.
        ASSERT_GT(facts.fonts, 0u);
        ASSERT_GT(facts.pictures, 0u);

        const InstanceData& d = static_cast<ProcBlock*>(host.proc())->data;
        EXPECT_EQ(Value(d.reader.read32), BYTE_ORDER_LITTLE);
        EXPECT_EQ(Value(d.reader.ownStream), 1);
        EXPECT_EQ(Value(d.index.fontCount), facts.fonts);
        EXPECT_EQ(Value(d.index.pictureCount), facts.pictures);
        EXPECT_EQ(Value(d.index.rulerCount), facts.rulers);
        EXPECT_EQ(Value(d.index.tabCount), facts.tabs);
        EXPECT_EQ(Value(d.save.slideListStart), facts.slideListStart);
        EXPECT_EQ(Value(d.save.slideListSize), facts.slideListSize);
        EXPECT_EQ(Value(d.save.mainMasterId), facts.mainMasterId);
        EXPECT_EQ(Value(d.save.secondMasterId), facts.secondMasterId);
        // The walk does not work out these four values, so they are only checked to be set.
        EXPECT_NE(Value(d.index.mainMasterColours), 0u);
        EXPECT_NE(Value(d.index.secondMasterColours), 0u);
        EXPECT_NE(Value(d.index.mainMasterStyle), 0u);
        EXPECT_NE(Value(d.index.secondMasterStyle), 0u);

        std::vector<PictureEntry> pictures(d.index.pictureCount);
        // The entries are copied out while the block is locked, so the comparison below needs no
        // lock.
        std::memcpy(pictures.data(), MemLock(d.index.pictureList), pictures.size() * sizeof(PictureEntry));
        MemUnlock(d.index.pictureList);
        for (size_t i = 0; i < pictures.size(); ++i)
            EXPECT_EQ(Value(pictures[i].recordPos), facts.picturePositions[i]) << i;

        // Closed explicitly, because the child streams are checked while host and file still
        // exist.
        host.Close();
        EXPECT_EQ(file->openChildren(), 0) << "the stream the filter opened is closed";
    }
    EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
    // Every lock taken was given back, the one this test took on the picture list included.
    EXPECT_EQ(memtest::LockBalance(), 0);
}

}  // namespace

// ReadBuffer: the 2048-byte window, the file calls it makes, seeks inside and
// outside the window, the end of the data, and the byte-order readers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "core/read_buffer.h"
#include "platform/memory.h"

using namespace ppt7;

namespace {

// A host file over bytes in memory that counts the calls made on it.
struct CountingFile {
    // Must stay the first member: Self turns the HostFile pointer that the callbacks receive back
    // into the whole object, which works only while both share one address.
    HostFile ops{};
    std::vector<uint8_t> bytes;
    uint32_t position = 0;
    int reads = 0, seeks = 0, tells = 0;
    bool failSeek = false;
    bool failRead = false;
    uint32_t overReport = 0;  // bytes a read claims beyond those it placed

    // Fills in just the three calls that the buffer is expected to make; the rest of ops stays
    // value-initialised.
    explicit CountingFile(std::vector<uint8_t> b) : bytes(std::move(b)) {
        ops.read = &Read;
        ops.seek = &Seek;
        ops.tell = &Tell;
    }
    static CountingFile* Self(HostFile* f) { return reinterpret_cast<CountingFile*>(f); }
    static int32_t Read(HostFile* f, void* buffer, uint32_t count, uint32_t* got) {
        CountingFile* self = Self(f);
        ++self->reads;
        // A failed read delivers nothing and leaves the position alone, so a later attempt can
        // still find the same bytes.
        if (self->failRead) {
            *got = 0;
            return -1;
        }
        // A seek may have gone beyond the data, where the plain subtraction would wrap to a huge
        // count: 10 bytes with position 4000 must give 0 left.
        uint32_t left =
            self->position < self->bytes.size() ? static_cast<uint32_t>(self->bytes.size()) - self->position : 0;
        uint32_t n = count < left ? count : left;
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (n > 0) std::memcpy(buffer, self->bytes.data() + self->position, n);
        self->position += n;
        *got = n + (n > 0 ? self->overReport : 0);
        // The end of the data is a success with a count of zero; only failRead makes an error, so
        // tests can tell the two apart.
        return 0;
    }
    static int32_t Seek(HostFile* f, uint32_t origin, uint32_t position) {
        CountingFile* self = Self(f);
        ++self->seeks;
        // The buffer is held to absolute seeks, whatever origin its own caller used.
        EXPECT_EQ(origin, 0u);
        if (self->failSeek) return -1;
        self->position = position;
        return 0;
    }
    static int32_t Tell(HostFile* f, uint32_t* position) {
        CountingFile* self = Self(f);
        ++self->tells;
        *position = self->position;
        return 0;
    }
    int calls() const { return reads + seeks + tells; }
};
static_assert(std::is_standard_layout_v<CountingFile>, "a HostFile* names the whole object");

// The i / 256 term makes each block of 256 differ from the one before. With i * 7 alone, byte 2048
// would equal byte 0 and a window loaded from the wrong place could pass; here they are 8 and 0.
std::vector<uint8_t> Pattern(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>((i * 7 + i / 256) & 0xFF);
    return bytes;
}

class ReadBufferTest : public ::testing::Test {
protected:
    void Open(std::vector<uint8_t> bytes) {
        file = std::make_unique<CountingFile>(std::move(bytes));
        buffer = ReadBufferCreate(&file->ops);
        ASSERT_NE(buffer, nullptr);
    }
    // Taken before the test creates anything, so that TearDown can demand the same number of live
    // blocks once the buffer is destroyed.
    void SetUp() override { blocksBefore = memtest::LiveBlocks(); }
    void TearDown() override {
        // Null in tests that make their own buffer and never call Open.
        if (buffer != nullptr) {
            EXPECT_EQ(ReadBufferDestroy(buffer), &file->ops);
        }
        EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
    }
    // The signed 16-bit result keeps the end mark -1 apart from a data byte 0xFF, which comes back
    // as 255.
    int16_t Byte() { return ReadByte(buffer); }
    std::unique_ptr<CountingFile> file;
    ReadBuffer* buffer = nullptr;
    uint64_t blocksBefore = 0;
};

TEST_F(ReadBufferTest, BytesComeInOrderAcrossWindowsWithOneReadPerWindow) {
    const std::vector<uint8_t> bytes = Pattern(5000);
    Open(bytes);
    // Creation loads nothing; the first fetch does.
    EXPECT_EQ(buffer->remaining, 0);
    EXPECT_EQ(ReadBufferTell(buffer), 0u);
    for (size_t i = 0; i < bytes.size(); ++i) ASSERT_EQ(Byte(), bytes[i]) << i;
    EXPECT_EQ(file->reads, 3) << "2048 + 2048 + 904";
    EXPECT_EQ(file->seeks, 0) << "the file stood where each window begins";
    EXPECT_EQ(buffer->windowStart, 4096u);
    EXPECT_EQ(buffer->windowLength, 904u);
    EXPECT_EQ(ReadBufferTell(buffer), 5000u);
}

TEST_F(ReadBufferTest, SeeksInsideTheWindowMakeNoFileCall) {
    const std::vector<uint8_t> bytes = Pattern(3000);
    Open(bytes);
    for (int i = 0; i < 100; ++i) Byte();
    const int callsBefore = file->calls();
    struct Move {
        uint32_t position;
        int origin;
        uint32_t expect;
    };
    // Origin 1 counts from the current position, which the Byte call of the previous move has
    // advanced by one: after reading at 0, 500 leads to 501, and after reading there, 502 - 200
    // gives 302. The negative step travels as a wrapped unsigned number. 2047 is the last byte of
    // the window.
    for (const Move& m : {Move{10, 0, 10}, Move{2047, 0, 2047}, Move{0, 0, 0}, Move{500, 1, 501},
                          Move{static_cast<uint32_t>(-200), 1, 302}}) {
        SCOPED_TRACE(m.position);
        EXPECT_EQ(ReadBufferSeek(buffer, m.position, m.origin), 0);
        EXPECT_EQ(ReadBufferTell(buffer), m.expect);
        EXPECT_EQ(Byte(), bytes[m.expect]);
    }
    EXPECT_EQ(file->calls(), callsBefore);
}

TEST_F(ReadBufferTest, ASeekJustPastTheWindowEmptiesItAndMakesOneFileSeek) {
    const std::vector<uint8_t> bytes = Pattern(3000);
    Open(bytes);
    Byte();
    const int seeksBefore = file->seeks;
    EXPECT_EQ(ReadBufferSeek(buffer, 2048, 0), 0);
    EXPECT_EQ(file->seeks, seeksBefore + 1);
    // The seek only empties the window; its bytes are loaded by the next fetch.
    EXPECT_EQ(buffer->windowLength, 0u);
    EXPECT_EQ(buffer->remaining, 0);
    EXPECT_EQ(ReadBufferTell(buffer), 2048u);
    EXPECT_EQ(Byte(), bytes[2048]);
    EXPECT_EQ(file->seeks, seeksBefore + 1) << "the fill found the file in place";
}

TEST_F(ReadBufferTest, TheFillMovesTheFileBackWhenSomeoneElseMovedIt) {
    const std::vector<uint8_t> bytes = Pattern(5000);
    Open(bytes);
    for (int i = 0; i < 2048; ++i) Byte();
    // The first window is used up at this point, so the next fetch has to fill at 2048 and finds
    // the file elsewhere.
    file->position = 17;  // moved by another reader of the same file
    EXPECT_EQ(Byte(), bytes[2048]);
    EXPECT_EQ(file->seeks, 1);
    EXPECT_GE(file->tells, 2) << "position asked before every fill";
}

TEST_F(ReadBufferTest, TheEndOfTheDataGivesMinusOneAndEveryFetchStillCounts) {
    Open({1, 2, 3});
    for (int i = 0; i < 3; ++i) Byte();
    EXPECT_EQ(ReadBufferTell(buffer), 3u);
    EXPECT_EQ(Byte(), -1);
    EXPECT_EQ(ReadBufferTell(buffer), 4u);
    const int readsBefore = file->reads;
    EXPECT_EQ(Byte(), -1);
    EXPECT_EQ(ReadBufferTell(buffer), 5u);
    EXPECT_EQ(file->reads, readsBefore + 1) << "every fetch past the end tries the file again";
}

TEST_F(ReadBufferTest, VeryManyFetchesPastTheEndNeverWrapTheCount) {
    Open({9});
    EXPECT_EQ(Byte(), 9);
    // The count of remaining bytes has 16 bits. Lowered once per fetch without a limit, it would
    // wrap to a positive value after some 32768 steps and hand out bytes that do not exist, so the
    // loop goes well beyond that.
    for (uint32_t i = 1; i <= 100000; ++i) {
        ASSERT_EQ(Byte(), -1) << i;
        ASSERT_EQ(ReadBufferTell(buffer), 1 + i) << i;
        ASSERT_LE(buffer->remaining, 0) << i;
    }
    // A seek back to the data still finds it.
    EXPECT_EQ(ReadBufferSeek(buffer, 0, 0), 0);
    EXPECT_EQ(Byte(), 9);
}

TEST_F(ReadBufferTest, AFailedReadIsTheEndAndTheNextFetchTriesAgain) {
    Open(Pattern(10));
    // Set before the first fetch, so it is the very first fill that fails.
    file->failRead = true;
    EXPECT_EQ(Byte(), -1);
    EXPECT_EQ(ReadBufferTell(buffer), 1u);
    file->failRead = false;
    EXPECT_EQ(ReadBufferSeek(buffer, 0, 0), 0);
    EXPECT_EQ(Byte(), Pattern(10)[0]);
}

TEST_F(ReadBufferTest, AFailedSeekReportsMinusOneAndLeavesTheBufferEmptyThere) {
    const std::vector<uint8_t> bytes = Pattern(5000);
    Open(bytes);
    // Loads the window 0 to 2047, which leaves 4000 outside it and forces the seek to reach the
    // file.
    Byte();
    file->failSeek = true;
    EXPECT_EQ(ReadBufferSeek(buffer, 4000, 0), -1);
    EXPECT_EQ(ReadBufferTell(buffer), 4000u);
    EXPECT_EQ(buffer->windowLength, 0u);
    file->failSeek = false;
    EXPECT_EQ(Byte(), bytes[4000]) << "the fill seeks to the requested place";
}

TEST_F(ReadBufferTest, AReadClaimingMoreThanTheWindowServesNoMoreThanTheWindow) {
    Open(Pattern(100));
    // The read places 100 bytes but claims 100100. Unless that is capped at the window size, later
    // fetches would run past the window's memory.
    file->overReport = 100000;
    Byte();
    EXPECT_EQ(buffer->windowLength, kWindowSize);
    EXPECT_LE(buffer->remaining, static_cast<int16_t>(kWindowSize - 1));
}

struct ValueCase {
    std::vector<uint8_t> bytes;
    uint16_t be16, le16;
    uint32_t be32, le32;
};

TEST_F(ReadBufferTest, TheReadersCombineBytesInTheirOrderAndPastTheEndGiveAllOnes) {
    // The 16-bit expectations are those of a sum: 0x1200 plus -1 is 0x11FF, and two missing bytes
    // give -256 - 1, or 0xFEFF. The 32-bit ones are those of an OR, where a missing byte sets its
    // own bits and all above it, so 0x12 read first in little-endian order gives 0xFFFFFF12.
    const ValueCase cases[] = {
        {{0x00, 0x00, 0x00, 0x03}, 0x0000, 0x0000, 0x00000003, 0x03000000},
        {{0x03, 0x00, 0x00, 0x00}, 0x0300, 0x0003, 0x03000000, 0x00000003},
        {{0x12, 0x34, 0x56, 0x78}, 0x1234, 0x3412, 0x12345678, 0x78563412},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFF, 0xFFFF, 0xFFFFFFFF, 0xFFFFFFFF},
        {{}, 0xFEFF, 0xFEFF, 0xFFFFFFFF, 0xFFFFFFFF},      // wholly past the end
        {{0x12}, 0x11FF, 0xFF12, 0xFFFFFFFF, 0xFFFFFF12},  // -1 bytes or'ed in after their shift
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.bytes));
        CountingFile f(c.bytes);
        ReadBuffer* b = ReadBufferCreate(&f.ops);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(Read16BE(b), c.be16);
        ReadBufferSeek(b, 0, 0);
        EXPECT_EQ(Read16LE(b), c.le16);
        ReadBufferSeek(b, 0, 0);
        EXPECT_EQ(Read32BE(b), c.be32);
        ReadBufferSeek(b, 0, 0);
        EXPECT_EQ(Read32LE(b), c.le32);
        // Four fetches count as four even when the data is shorter or empty.
        EXPECT_EQ(ReadBufferTell(b), 4u);
        ReadBufferDestroy(b);
    }
}

TEST_F(ReadBufferTest, CreateGivesNullWhenMemoryIsExhausted) {
    CountingFile f({});
    // Armed after the file is built, so the failure falls on the buffer's own allocation; it is
    // switched off below before other code allocates.
    memtest::FailAllocation(1);
    EXPECT_EQ(ReadBufferCreate(&f.ops), nullptr);
    memtest::FailAllocation(0);
}

}  // namespace

// Record headers and the 16- and 32-bit values of the atom decoders wherever
// they fall against the reader's 2048-byte window: wholly inside it (taken
// in place), split by its end (taken through the fill), starting exactly at
// its end, and in a window loaded by a seek.
#include <gtest/gtest.h>

#include "core/abort.h"
#include "records/record_reader.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"

using namespace ppt7;
using namespace ppt7::test;

namespace {

struct Expected {
    uint32_t type, kind, length, instance, nextPos;
};

class RecordWindowTest : public ::testing::TestWithParam<Order> {
protected:
    void SetUp() override {
        proc = static_cast<ProcBlock*>(KxAllocProc());
        ASSERT_NE(proc, nullptr);
    }
    void TearDown() override {
        if (proc->data.reader.streamReader != 0) ReadBufferDestroy(StreamReader(proc));
        KxFreeProc(proc);
    }
    void Load(const StreamWriter& w) {
        file = MemoryFile(w.bytes());
        ReadBuffer* reader = ReadBufferCreate(file->file());
        ASSERT_NE(reader, nullptr);
        proc->data.reader.streamReader = reader->memHandle;
        proc->data.reader.read16 = proc->data.reader.read32 =
            w.order() == Order::Little ? BYTE_ORDER_LITTLE : BYTE_ORDER_BIG;
    }
    void ExpectRecord(const Expected& e, uint32_t at) {
        const RecordInfo r = ReadRecord(proc, RM_SCAN);
        EXPECT_EQ(r.type, e.type) << "header at " << at;
        EXPECT_EQ(r.kind, e.kind) << "header at " << at;
        EXPECT_EQ(r.length, e.length) << "header at " << at;
        EXPECT_EQ(r.instance, e.instance) << "header at " << at;
        EXPECT_EQ(r.nextPos, e.nextPos) << "header at " << at;
        EXPECT_EQ(TellStream(proc), e.nextPos) << "header at " << at;
        ReleaseRecord(r);
    }

    ProcBlock* proc = nullptr;
    std::unique_ptr<TestFile> file;
};

// A leading atom puts a container's header at `at`; the container's first
// child follows it, then one more atom. Header words with four different
// bytes each, so that a byte taken from the wrong place or order shows.
TEST_P(RecordWindowTest, HeadersReadTheSameAtEveryPlaceAroundTheWindowsEnd) {
    for (uint32_t at = 2000; at <= 2070; ++at) {
        SCOPED_TRACE(at);
        StreamWriter w(GetParam());
        w.Header(1234, 0, at - 16, 0x01020304);
        w.Zeros(at - 16);
        w.Header(1010, 0xFFFF, 16 + 40 + 16 + 8, 0x0A0B0C0D);
        w.Header(5001, 0x00112233, 40, 0x44556677);
        w.Zeros(40);
        w.Header(2222, 7, 8, 0x8899AABB);
        w.Zeros(8);
        Load(w);

        ExpectRecord({1234, 0, at - 16, 0x01020304, at}, 0);
        ExpectRecord({1010, 0xFFFF, 80, 0x0A0B0C0D, at + 16}, at);
        ExpectRecord({5001, 0x00112233, 40, 0x44556677, at + 72}, at + 16);
        ExpectRecord({2222, 7, 8, 0x8899AABB, at + 96}, at + 72);
        if (HasFailure()) return;
    }
}

// A header that the data ends inside, after its type and kind, takes its
// missing bytes as -1 (length and instance all ones) whether the window held
// its start or not, so the record reaches past 2^32 and the walk ends there.
TEST_P(RecordWindowTest, AHeaderCutByTheEndOfTheDataEndsTheWalk) {
    for (uint32_t cut : {1000u, 2040u, 2048u, 2056u}) {
        SCOPED_TRACE(cut);
        StreamWriter w(GetParam());
        w.Header(1234, 0, cut - 24, 0);
        w.Zeros(cut - 24);
        w.Header(2000, 0xFFFF, 100, 10);
        w.bytes().resize(cut);  // the data ends after the second header's kind
        Load(w);
        ExpectRecord({1234, 0, cut - 24, 0, cut - 8}, 0);
        EXPECT_THROW(ReadRecord(proc, RM_SCAN), AbortSignal);
    }
}

// Values of different bytes each, read one after the other from every start
// around the window's end, then a value cut by the end of the data.
TEST_P(RecordWindowTest, ValuesReadTheSameAtEveryPlaceAroundTheWindowsEnd) {
    const bool little = GetParam() == Order::Little;
    for (uint32_t at = 2036; at <= 2052; ++at) {
        SCOPED_TRACE(at);
        StreamWriter w(GetParam());
        w.Zeros(at);
        w.U32(0x11223344);
        w.U16(0x5566);
        w.U32(0x778899AA);
        w.U16(0xBBCC);
        w.U8(0xDD);  // the data ends in the middle of the next value
        Load(w);
        SeekStream(proc, 0);
        for (uint32_t k = 0; k < at / 4; ++k) ASSERT_EQ(Read32(proc), 0u);
        for (uint32_t k = 0; k < at % 4; ++k) ASSERT_EQ(ReadByte(StreamReader(proc)), 0);
        EXPECT_EQ(Read32(proc), 0x11223344u);
        EXPECT_EQ(Read16(proc), 0x5566u);
        EXPECT_EQ(Read32(proc), 0x778899AAu);
        EXPECT_EQ(Read16(proc), 0xBBCCu);
        // A missing byte enters as -1 (all bits set) after its shift.
        EXPECT_EQ(Read32(proc), little ? 0xFFFFFFDDu : 0xFFFFFFFFu);
        EXPECT_EQ(TellStream(proc), at + 16);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, RecordWindowTest, ::testing::Values(Order::Little, Order::Big));

}  // namespace

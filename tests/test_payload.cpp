// Payload cursors: piecewise loading in pieces of at most 1024 bytes, values
// that straddle two pieces, little-endian values in a big-endian stream, reads
// past the end of the payload, the start of header/footer texts, the
// decoding of characters, character runs and paragraph runs, and memory that
// cannot be had.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "core/proc_block.h"
#include "core/read_buffer.h"
#include "platform/memory.h"
#include "records/record_reader.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"
#include "text/payload.h"

namespace ppt7 {
namespace {

using test::Bytes;

// A copy of a field of a packed structure, which the checks may bind to a
// reference.
template <typename T>
T Value(T field) {
    return field;
}

uint8_t Pattern(uint32_t i) { return static_cast<uint8_t>(i * 7 + 3); }

// `size` bytes of the pattern, counted from `from`.
Bytes PatternBytes(uint32_t from, uint32_t size) {
    Bytes b;
    for (uint32_t i = 0; i < size; ++i) b.push_back(Pattern(from + i));
    return b;
}

// A ProcBlock of the recording host whose presentation stream is `bytes`,
// read by a ReadBuffer of its own.
class PayloadTest : public ::testing::Test {
protected:
    test::RecordingHost host;
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());
    std::unique_ptr<test::TestFile> file;

    void Stream(const Bytes& bytes, ByteOrder order = BYTE_ORDER_BIG) {
        DropStream();
        file = test::MemoryFile(bytes);
        ReadBuffer* reader = ReadBufferCreate(file->file());
        ASSERT_NE(reader, nullptr);
        proc->data.reader.streamReader = reader->memHandle;
        proc->data.reader.read16 = order;
        proc->data.reader.read32 = order;
    }

    // A stream of `before` filler bytes, the payload, then 0xEE bytes that
    // must never reach a value.
    void StreamAround(uint32_t before, const Bytes& payload) {
        Bytes bytes(before, 0x55);
        bytes.insert(bytes.end(), payload.begin(), payload.end());
        bytes.insert(bytes.end(), 64, 0xEE);
        Stream(bytes);
        SeekStream(proc, before);
    }

    PayloadCursor* Cursor(int which = PAYLOAD_CHAR_RUNS) { return &proc->data.text.cursors[which]; }
    uint32_t Get(int width) { return PayloadGet(width, Cursor(), proc); }

    void DropStream() {
        if (proc->data.reader.streamReader != 0) ReadBufferDestroy(StreamReader(proc));
        proc->data.reader.streamReader = 0;
    }

    void TearDown() override {
        memtest::FailAllocation(0);
        for (PayloadCursor& c : proc->data.text.cursors) PayloadClose(&c);
        DropStream();
    }
};

TEST_F(PayloadTest, LoadsPiecesOf1024BytesEachWhenTheBytesBeforeItAreUsedUp) {
    StreamAround(100, PatternBytes(0, 3000));
    ASSERT_TRUE(PayloadOpen(Cursor(), 3000, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    PayloadCursor* c = Cursor();
    EXPECT_EQ(Value(c->start), 100u);
    EXPECT_EQ(Value(c->loaded), 1024u);
    EXPECT_EQ(Value(c->unread), 1024u);
    EXPECT_EQ(Value(c->toLoad), 1976u);
    EXPECT_EQ(MemSize(c->block), 1024u);
    EXPECT_EQ(TellStream(proc), 1124u);  // just after the first piece

    // Values between loads come from the block: the stream is not touched.
    // A piece is loaded only when the bytes before it are used up, from its
    // own place in the stream.
    SeekStream(proc, 7);
    std::vector<uint32_t> loads;
    for (uint32_t i = 0; i < 3000; ++i) {
        const uint32_t loadedBefore = c->loaded;
        ASSERT_EQ(Get(1), Pattern(i)) << "byte " << i;
        if (c->loaded != loadedBefore) {
            EXPECT_EQ(i, loadedBefore);
            EXPECT_EQ(TellStream(proc), 100 + Value(c->loaded));
            loads.push_back(c->loaded - loadedBefore);
            SeekStream(proc, 7);
        } else {
            EXPECT_EQ(TellStream(proc), 7u);
        }
        EXPECT_EQ(MemSize(c->block), Value(c->loaded));
    }
    EXPECT_EQ(loads, (std::vector<uint32_t>{1024, 952}));
    EXPECT_EQ(Value(c->loaded), 3000u);
    EXPECT_EQ(Value(c->toLoad), 0u);
    EXPECT_EQ(Value(c->unread), 0u);
    EXPECT_TRUE(PayloadExhausted(c));
}

TEST_F(PayloadTest, ValueStraddlingTwoPiecesIsTakenWholeAfterTheNextPieceLoads) {
    StreamAround(3, PatternBytes(0, 1030));
    ASSERT_TRUE(PayloadOpen(Cursor(), 1030, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    for (uint32_t i = 0; i < 1022; ++i) Get(1);
    EXPECT_EQ(Value(Cursor()->loaded), 1024u);
    const uint32_t expected = Pattern(1022) | Pattern(1023) << 8 | Pattern(1024) << 16 | Pattern(1025) << 24;
    EXPECT_EQ(Get(4), expected);
    EXPECT_EQ(Value(Cursor()->loaded), 1030u);
    EXPECT_EQ(Get(2), Pattern(1026) | Pattern(1027) << 8u);
    // A 16-byte gap across a piece end: the bytes after it are the right ones.
    StreamAround(0, PatternBytes(0, 1040));
    ASSERT_TRUE(PayloadOpen(Cursor(), 1040, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    for (uint32_t i = 0; i < 1020; ++i) Get(1);
    EXPECT_EQ(Get(16), 0u);
    EXPECT_EQ(Get(1), Pattern(1036));
}

TEST_F(PayloadTest, ValuesAreLittleEndianWhateverTheStreamOrder) {
    const Bytes payload = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0xF0, 0x80};
    struct Case {
        int width;
        uint32_t value;
    };
    const Case cases[] = {{1, 0x01}, {2, 0x0302}, {4, 0x07060504}, {2, 0x80F0}};
    for (ByteOrder order : {BYTE_ORDER_BIG, BYTE_ORDER_LITTLE}) {
        Bytes bytes = payload;
        Stream(bytes, order);
        ASSERT_TRUE(PayloadOpen(Cursor(), static_cast<uint32_t>(payload.size()), PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
        for (const Case& c : cases) EXPECT_EQ(Get(c.width), c.value) << "width " << c.width << " order " << order;
        PayloadClose(Cursor());
    }
    // Widths 16 and 3 give 0 and still pass their bytes.
    Stream(PatternBytes(0, 40));
    ASSERT_TRUE(PayloadOpen(Cursor(), 40, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    EXPECT_EQ(Get(16), 0u);
    EXPECT_EQ(Get(1), Pattern(16));
    EXPECT_EQ(Get(3), 0u);
    EXPECT_EQ(Get(1), Pattern(20));
}

TEST_F(PayloadTest, BytesPastTheEndOfThePayloadReadAsZero) {
    StreamAround(10, {0x11, 0x22, 0x33, 0x44, 0x55, 0x66});
    ASSERT_TRUE(PayloadOpen(Cursor(), 6, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    EXPECT_EQ(Get(4), 0x44332211u);
    EXPECT_EQ(Get(4), 0x6655u);  // two bytes of the payload, two missing
    EXPECT_TRUE(PayloadExhausted(Cursor()));
    EXPECT_EQ(Get(1), 0u);
    EXPECT_EQ(Get(4), 0u);
    EXPECT_EQ(Get(16), 0u);
    EXPECT_EQ(MemSize(Cursor()->block), 6u);
}

TEST_F(PayloadTest, EmptyPayloadGivesAnEmptyBlockAndReadsNothing) {
    StreamAround(20, {});
    const uint64_t reads = file->calls.read;
    ASSERT_TRUE(PayloadOpen(Cursor(), 0, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    EXPECT_NE(Value(Cursor()->block), 0u);
    EXPECT_EQ(MemSize(Cursor()->block), 0u);
    EXPECT_EQ(TellStream(proc), 20u);
    EXPECT_EQ(Get(4), 0u);
    EXPECT_EQ(TellStream(proc), 20u);
    EXPECT_EQ(static_cast<uint64_t>(file->calls.read), reads);
}

TEST_F(PayloadTest, HeaderAndFooterTextsStartAtTheirOwnPositions) {
    Bytes bytes = PatternBytes(0, 200);
    Stream(bytes);
    proc->data.save.hfText1Pos = 50;
    proc->data.save.hfText3Pos = 120;
    struct Case {
        int which, mode;
        uint32_t start;
    };
    // The runs, and the text of the other modes, start where the stream stands.
    const Case cases[] = {{PAYLOAD_TEXT, 2, 50},     {PAYLOAD_TEXT, 4, 120},     {PAYLOAD_TEXT, 0, 10},
                          {PAYLOAD_TEXT, 1, 10},     {PAYLOAD_CHAR_RUNS, 2, 10}, {PAYLOAD_PARA_RUNS, 4, 10},
                          {PAYLOAD_CHAR_RUNS, 0, 10}};
    for (const Case& c : cases) {
        SeekStream(proc, 10);
        PayloadCursor* cursor = Cursor(c.which);
        ASSERT_TRUE(PayloadOpen(cursor, 8, static_cast<PayloadWhich>(c.which), static_cast<TextMode>(c.mode), proc));
        EXPECT_EQ(Value(cursor->start), c.start) << "which " << c.which << " mode " << c.mode;
        EXPECT_EQ(PayloadGet(1, cursor, proc), Pattern(c.start));
        EXPECT_EQ(TellStream(proc), c.start + 8);
        PayloadClose(cursor);
    }
}

TEST_F(PayloadTest, DecodesCharactersAndCharacterRuns) {
    test::CharRunFields f;
    f.count = 0x12345;  // stored as its low 16 bits
    f.fontIndex = -7;
    f.fontRef = -3;
    f.size = 0x10018;
    f.styleBits = 0xABCD;
    f.colour = 0x08FF8040;
    f.charOffset = -33;
    f.code64Value = 0xDEADBEEF;
    Bytes payload = {'x'};
    const Bytes run = test::CharRunBytes(f);
    payload.insert(payload.end(), run.begin(), run.end());
    Stream(payload);
    ASSERT_TRUE(PayloadOpen(Cursor(), static_cast<uint32_t>(payload.size()), PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));

    uint8_t character = 0;
    DecodeRun(&character, RUN_CHARACTER, Cursor(), TEXT_OWN, proc);
    EXPECT_EQ(character, 'x');
    CharRun r{};
    DecodeRun(&r, RUN_CHAR_RUN, Cursor(), TEXT_OWN, proc);
    EXPECT_EQ(r.count, 0x2345);
    EXPECT_EQ(r.fontIndex, -7);
    EXPECT_EQ(r.fontRef, -3);
    EXPECT_EQ(r.size, 0x0018);
    EXPECT_EQ(r.styleBits, 0xABCD);
    EXPECT_EQ(r.colour, 0x08FF8040u);
    EXPECT_EQ(r.charOffset, -33);
    EXPECT_EQ(r.code64Value, 0xDEADBEEFu);
    EXPECT_TRUE(PayloadExhausted(Cursor()));

    // Any other kind leaves its output alone and takes nothing.
    StreamAround(0, {0x41, 0x42});
    ASSERT_TRUE(PayloadOpen(Cursor(), 2, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    character = 0x77;
    DecodeRun(&character, static_cast<RunKind>(3), Cursor(), TEXT_OWN, proc);
    EXPECT_EQ(character, 0x77);
    DecodeRun(&character, RUN_CHARACTER, Cursor(), TEXT_OWN, proc);
    EXPECT_EQ(character, 0x41);
}

TEST_F(PayloadTest, DecodesParagraphRunsWithTheBulletBitsSplit) {
    test::ParaRunFields f;
    f.count = 0x10007;
    f.bulletBits = 0xE6;  // size given 3, colour given 2, font given 1, on 2
    f.bulletColour = 0xFE000102;
    f.bulletChar = 0x95;
    f.bulletFontIndex = 3;
    f.bulletFontRef = -2;
    f.bulletSize = 75;
    f.indentLevel = 0x1204;
    f.alignment = 0x302;  // stored as its low 8 bits
    f.lineSpacing = -20;
    f.spaceBefore = 50;
    f.spaceAfter = -999;
    Stream(test::ParaRunBytes(f));
    ASSERT_TRUE(PayloadOpen(Cursor(PAYLOAD_PARA_RUNS), 72, PAYLOAD_PARA_RUNS, TEXT_OWN, proc));
    ParaRun r{};
    DecodeRun(&r, RUN_PARA_RUN, Cursor(PAYLOAD_PARA_RUNS), TEXT_OWN, proc);
    EXPECT_EQ(r.count, 7);
    EXPECT_EQ(r.bulletOn, 2);
    EXPECT_EQ(r.bulletFontGiven, 1);
    EXPECT_EQ(r.bulletColourGiven, 2);
    EXPECT_EQ(r.bulletSizeGiven, 3);
    EXPECT_EQ(r.bulletColour, 0xFE000102u);
    EXPECT_EQ(r.bulletChar, 0x95);
    EXPECT_EQ(r.bulletFontIndex, 3);
    EXPECT_EQ(r.bulletFontRef, -2);
    EXPECT_EQ(r.bulletSize, 75u);
    EXPECT_EQ(r.indentLevel, 0x1204u);
    EXPECT_EQ(r.alignment, 2);
    EXPECT_EQ(r.lineSpacing, -20);
    EXPECT_EQ(r.spaceBefore, 50);
    EXPECT_EQ(r.spaceAfter, -999);
    EXPECT_TRUE(PayloadExhausted(Cursor(PAYLOAD_PARA_RUNS)));
}

TEST_F(PayloadTest, RunsDecodedAcrossPieceEndsKeepEveryField) {
    // 68 runs of 44 bytes: several of them straddle the ends of the pieces.
    Bytes payload;
    for (uint32_t i = 0; i < 68; ++i) {
        test::CharRunFields f;
        f.count = i + 1;
        f.size = 1000 + i;
        f.colour = 0x01000000u * (i % 7) + i;
        f.code64Value = ~i;
        const Bytes run = test::CharRunBytes(f);
        payload.insert(payload.end(), run.begin(), run.end());
    }
    Stream(payload);
    ASSERT_TRUE(PayloadOpen(Cursor(), static_cast<uint32_t>(payload.size()), PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    for (uint32_t i = 0; i < 68; ++i) {
        CharRun r{};
        DecodeRun(&r, RUN_CHAR_RUN, Cursor(), TEXT_OWN, proc);
        EXPECT_EQ(r.count, i + 1);
        EXPECT_EQ(r.size, 1000 + i);
        EXPECT_EQ(r.colour, 0x01000000u * (i % 7) + i);
        EXPECT_EQ(r.code64Value, ~i);
    }
    EXPECT_EQ(MemSize(Cursor()->block), 68u * 44u);
    EXPECT_TRUE(PayloadExhausted(Cursor()));
}

TEST_F(PayloadTest, MemoryThatCannotBeHad) {
    StreamAround(0, PatternBytes(0, 2000));
    memtest::FailAllocation(1);
    EXPECT_FALSE(PayloadOpen(Cursor(), 2000, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    EXPECT_EQ(Value(Cursor()->block), 0u);

    // A block that cannot grow gives up the rest of the payload: it reads as 0.
    SeekStream(proc, 0);
    ASSERT_TRUE(PayloadOpen(Cursor(), 2000, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    for (uint32_t i = 0; i < 1023; ++i) Get(1);
    memtest::FailAllocation(1);
    EXPECT_EQ(Get(2), Pattern(1023));
    EXPECT_TRUE(PayloadExhausted(Cursor()));
    EXPECT_EQ(Get(4), 0u);
    EXPECT_EQ(MemSize(Cursor()->block), 1024u);
}

TEST_F(PayloadTest, OpeningAgainFreesTheBlockHeldBefore) {
    StreamAround(0, PatternBytes(0, 100));
    const uint64_t before = memtest::LiveBlocks();
    ASSERT_TRUE(PayloadOpen(Cursor(), 50, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    ASSERT_TRUE(PayloadOpen(Cursor(), 50, PAYLOAD_CHAR_RUNS, TEXT_OWN, proc));
    EXPECT_EQ(memtest::LiveBlocks(), before + 1);
    EXPECT_EQ(Get(1), Pattern(50));
    PayloadClose(Cursor());
    EXPECT_EQ(memtest::LiveBlocks(), before);
    EXPECT_EQ(Value(Cursor()->block), 0u);
}

}  // namespace
}  // namespace ppt7

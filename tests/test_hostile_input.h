// Shared by the hostile-input tests (robustness, truncation, allocation
// failure): reading a whole presentation and what the reading left behind.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../fuzz/seed_decks.h"
#include "core/atoms.h"
#include "platform/memory.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"

namespace ppt7::test {

// What one whole read did.
struct Outcome {
    int16_t status = 0;  // the last status ReadAll saw
    bool ended = false;  // an end break, an abort or an error status ended it (not the call cap)
    int aborts = 0;
    int sectionBreaks = 0;
    int endBreaks = 0;
    uint64_t liveAfter = 0;    // blocks still live after KxStreamClose and KxFreeProc
    int64_t locksAfter = 0;    // lock balance after them
    uint64_t allocations = 0;  // allocations the read made, from the open on
    std::vector<std::string> lines;

    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
        return n;
    }
};

// The bound every read must stay under: output calls per input byte, plus a constant.
constexpr size_t kCallsPerByte = 64;
constexpr size_t kCallsConstant = 4096;

struct ReadOptions {
    AbortMode abortMode = AbortMode::Return;
    Pace pace = Pace::EveryObject;
    int16_t answerSectionBreak = 1;
    int16_t answerEndBreak = 1;
    int maxCalls = 100000;
    uint64_t failAllocation = 0;  // the nth allocation from the open on fails (0: none)
};

// Switches allocation failure off again however a test leaves.
struct NoInjectionAfter {
    ~NoInjectionAfter() { memtest::FailAllocation(0); }
};

// Reads `file` to its end with a recording host, then closes and frees it.
template <typename MakeFile>
Outcome ReadWith(MakeFile makeFile, const ReadOptions& options = {}) {
    NoInjectionAfter guard;
    Outcome o;
    const uint64_t liveBefore = memtest::LiveBlocks();
    const int64_t locksBefore = memtest::LockBalance();
    {
        std::unique_ptr<TestFile> file = makeFile();
        if (file == nullptr) {
            ADD_FAILURE() << "no file object";
            return o;
        }
        RecordingHost host;
        host.abortMode = options.abortMode;
        host.pace = options.pace;
        host.answerSectionBreak = options.answerSectionBreak;
        host.answerEndBreak = options.answerEndBreak;
        const uint64_t allocationsBefore = memtest::Allocations();
        memtest::FailAllocation(options.failAllocation);
        o.status = host.ReadAll(file->file(), options.maxCalls);
        host.Close();
        memtest::FailAllocation(0);
        o.allocations = memtest::Allocations() - allocationsBefore;
        o.aborts = host.aborts;
        o.sectionBreaks = host.sectionBreaks;
        o.endBreaks = host.endBreaks;
        o.ended = host.sawEnd() || host.aborts > 0 || o.status != 0;
        o.lines = std::move(host.lines);
    }
    o.liveAfter = memtest::LiveBlocks() - liveBefore;
    o.locksAfter = memtest::LockBalance() - locksBefore;
    return o;
}

inline Outcome ReadStream(const Bytes& stream, const ReadOptions& options = {}) {
    return ReadWith([&] { return MemoryFile(stream); }, options);
}

// The statuses a read may end with: success, damaged data, no memory, and
// (for a compound file) no presentation stream.
inline bool DefinedStatus(int16_t status) {
    return status == KX_OK || status == KX_ERR_ABORTED || status == KX_ERR_MEMORY || status == KX_ERR_NO_STREAM;
}

// The guarantees of every read, whatever the input: it ends, its work is
// bounded by the input's size, and it leaves nothing behind.
inline void ExpectSoundRead(const Outcome& o, size_t inputSize, const std::string& what) {
    EXPECT_TRUE(o.ended) << what << ": the read did not end";
    EXPECT_LE(o.lines.size(), kCallsPerByte * inputSize + kCallsConstant) << what << ": unbounded work";
    EXPECT_EQ(o.liveAfter, 0u) << what << ": blocks left after close";
    EXPECT_EQ(o.locksAfter, 0) << what << ": locks left after close";
    EXPECT_TRUE(DefinedStatus(o.status)) << what << ": undefined status " << o.status;
}

// The sound read of a deck whose nth allocation fails: it ends with a
// defined status or an abort and leaves nothing behind.
inline void ExpectCleanFailure(const Outcome& o, const std::string& what) {
    EXPECT_TRUE(o.ended) << what << ": the read did not end";
    EXPECT_TRUE(DefinedStatus(o.status)) << what << ": undefined status " << o.status;
    EXPECT_EQ(o.liveAfter, 0u) << what << ": blocks left after close";
    EXPECT_EQ(o.locksAfter, 0) << what << ": locks left after close";
}

// A deck of the catalogue by name.
inline Bytes CatalogueDeck(const std::string& name) {
    for (const seeds::NamedDeck& deck : seeds::Decks())
        if (deck.name == name) return seeds::BuildDeck(deck.plan);
    ADD_FAILURE() << "no deck named " << name;
    return {};
}

}  // namespace ppt7::test

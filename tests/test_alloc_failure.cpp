// Allocation failure: for representative decks, the Nth allocation of the
// memory layer fails, for every N from 1 to the number a whole read makes.
// Every read still ends with a defined status, and nothing is live after
// KxStreamClose and KxFreeProc: the reader or an index list of the open
// fails the open with -3; any other block costs at most the output that
// needed it, and the read goes on to its end.
#include "test_hostile_input.h"

namespace ppt7::test {
namespace {

// A whole read in which the nth allocation from the open on fails (0: none).
template <typename MakeFile>
Outcome ReadFailing(MakeFile makeFile, uint64_t n) {
    ReadOptions options;
    options.failAllocation = n;
    return ReadWith(makeFile, options);
}

// Allocations the open alone makes.
template <typename MakeFile>
uint64_t OpenAllocations(MakeFile makeFile) {
    std::unique_ptr<TestFile> file = makeFile();
    RecordingHost host;
    const uint64_t before = memtest::Allocations();
    EXPECT_EQ(host.Open(file->file()), KX_OK);
    const uint64_t n = memtest::Allocations() - before;
    host.Close();
    return n;
}

void ExpectFailureOutcome(const Outcome& o, uint64_t n, uint64_t openAllocations, const std::string& what) {
    ExpectCleanFailure(o, what);
    if (o.status == KX_ERR_MEMORY) {
        EXPECT_LE(n, openAllocations) << what << ": -3 after the open";
        EXPECT_TRUE(o.lines.empty()) << what << ": output from a failed open";
    } else {
        EXPECT_EQ(o.status, KX_OK) << what;
        EXPECT_EQ(o.endBreaks, 1) << what << ": the read goes on to its end";
    }
}

struct DeckCase {
    const char* deck;
    bool compound;  // in a compound file with a property set
};

void PrintTo(const DeckCase& c, std::ostream* os) { *os << c.deck << (c.compound ? " in a compound file" : ""); }

const DeckCase kDecks[] = {
    {"text", false}, {"placeholders", false}, {"pictures", false}, {"shapes", false}, {"minimal", true},
};

class FailNth : public ::testing::TestWithParam<DeckCase> {};

TEST_P(FailNth, EveryAllocationOfAWholeReadMayFail) {
    const DeckCase c = GetParam();
    const Bytes stream = CatalogueDeck(c.deck);
    const PropertyPlan properties = seeds::SeedProperties();
    const Bytes bytes = c.compound ? BuildCompoundFile(stream, &properties) : stream;
    auto makeFile = [&] { return c.compound ? CompoundFile(bytes) : MemoryFile(bytes); };

    const Outcome full = ReadFailing(makeFile, 0);
    const uint64_t total = full.allocations;
    const uint64_t open = OpenAllocations(makeFile);
    ASSERT_EQ(full.status, KX_OK);
    ASSERT_EQ(full.endBreaks, 1);
    ASSERT_EQ(full.liveAfter, 0u);
    ASSERT_GT(open, 0u) << "the open allocates nothing";
    ASSERT_GT(total, open) << "the read allocates nothing after the open";

    for (uint64_t n = 1; n <= total; ++n) {
        const Outcome o = ReadFailing(makeFile, n);
        const std::string what =
            std::string(c.deck) + ", allocation " + std::to_string(n) + " of " + std::to_string(total) + " failing";
        ExpectFailureOutcome(o, n, open, what);
        EXPECT_LE(o.lines.size(), full.lines.size()) << what << ": more output than the full read";
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Decks, FailNth, ::testing::ValuesIn(kDecks), [](const auto& param) {
    return std::string(param.param.deck) + (param.param.compound ? "_compound" : "");
});

// The real sample makes about fifteen hundred allocations in a whole read;
// every one of the open's first 64 fails once, then a spread of the rest.
TEST(FailNthOfTheSample, AllocationsOfTheRealSampleMayFail) {
    const std::string path = CorpusFile("PPT95.ppt");
    if (path.empty()) GTEST_SKIP() << "the real sample is absent";
    auto makeFile = [&] { return CompoundFileAt(path); };
    const Outcome full = ReadFailing(makeFile, 0);
    const uint64_t total = full.allocations;
    const uint64_t open = OpenAllocations(makeFile);
    ASSERT_EQ(full.status, KX_OK);
    ASSERT_EQ(full.liveAfter, 0u);
    const uint64_t step = total / 64 + 1;
    for (uint64_t n = 1; n <= total; n += n < 64 ? 1 : step) {
        const Outcome o = ReadFailing(makeFile, n);
        ExpectFailureOutcome(o, n, open, "sample, allocation " + std::to_string(n) + " of " + std::to_string(total));
        if (HasFailure()) break;
    }
}

// The first allocations of a presentation: the instance block itself, then
// what the open needs. Neither leaves anything behind when it fails.
TEST(FailFirst, NoInstanceBlockWhenItCannotBeHad) {
    NoInjectionAfter guard;
    const uint64_t liveBefore = memtest::LiveBlocks();
    memtest::FailAllocation(1);
    EXPECT_EQ(KxAllocProc(), nullptr);
    EXPECT_EQ(memtest::LiveBlocks(), liveBefore);
}

TEST(FailFirst, OpenWithoutItsReaderReturnsMemoryAndLeavesNothing) {
    NoInjectionAfter guard;
    const Bytes stream = CatalogueDeck("minimal");
    const uint64_t liveBefore = memtest::LiveBlocks();
    {
        auto file = MemoryFile(stream);
        RecordingHost host;
        memtest::FailAllocation(1);  // the reader is the open's first allocation
        EXPECT_EQ(host.Open(file->file()), KX_ERR_MEMORY);
        memtest::FailAllocation(0);
        EXPECT_EQ(host.aborts, 0) << "no memory is not damaged data";
        EXPECT_TRUE(host.lines.empty());
        host.Close();
        EXPECT_FALSE(file->closed) << "the host's own file is never closed";
    }
    EXPECT_EQ(memtest::LiveBlocks(), liveBefore);
}

}  // namespace
}  // namespace ppt7::test

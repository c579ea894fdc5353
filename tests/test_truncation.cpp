// Truncated and damaged presentations: every prefix of representative
// decks, and the decks with one byte changed at every offset, read to their
// end without fault, with bounded work and nothing left behind — by a host
// that returns from SoAbort and by one that leaves it by longjmp.
#include "test_hostile_input.h"

namespace ppt7::test {
namespace {

struct SweepCase {
    const char* deck;
    AbortMode abortMode;
};

std::string Name(const SweepCase& c) {
    return std::string(c.deck) + (c.abortMode == AbortMode::LongJmp ? " (longjmp host)" : "");
}

void PrintTo(const SweepCase& c, std::ostream* os) { *os << Name(c); }

// Text, placeholders and pictures hold the most walks between them; the
// big-endian deck checks the other reader pair.
const SweepCase kSweeps[] = {
    {"text", AbortMode::Return},          {"text", AbortMode::LongJmp},    {"placeholders", AbortMode::Return},
    {"placeholders", AbortMode::LongJmp}, {"pictures", AbortMode::Return}, {"shapes_be", AbortMode::Return},
};

class Sweep : public ::testing::TestWithParam<SweepCase> {
protected:
    void SetUp() override {
        deck = CatalogueDeck(c.deck);
        ASSERT_FALSE(deck.empty());
        options.abortMode = c.abortMode;
    }
    const SweepCase c = GetParam();
    Bytes deck;
    ReadOptions options;
};

TEST_P(Sweep, EveryPrefixReadsToItsEnd) {
    // The whole deck reads without an abort; each proper prefix is damaged data.
    Outcome whole = ReadStream(deck, options);
    ExpectSoundRead(whole, deck.size(), Name(c) + " whole");
    EXPECT_EQ(whole.aborts, 0);
    EXPECT_EQ(whole.endBreaks, 1);
    for (size_t n = 0; n < deck.size(); ++n) {
        const Bytes prefix(deck.begin(), deck.begin() + static_cast<std::ptrdiff_t>(n));
        Outcome o = ReadStream(prefix, options);
        ExpectSoundRead(o, n, Name(c) + " prefix of " + std::to_string(n) + " bytes");
        if (HasFailure()) break;  // one prefix is enough to show the fault
    }
}

TEST_P(Sweep, EveryChangedByteReadsToItsEnd) {
    for (size_t at = 0; at < deck.size(); ++at) {
        // All bits flipped makes small lengths huge and types unknown; zero
        // makes lengths and counts vanish.
        for (uint8_t value : {static_cast<uint8_t>(~deck[at]), uint8_t{0}}) {
            if (value == deck[at]) continue;
            Bytes changed = deck;
            changed[at] = value;
            Outcome o = ReadStream(changed, options);
            ExpectSoundRead(o, changed.size(),
                            Name(c) + " byte " + std::to_string(at) + " set to " + std::to_string(value));
        }
        if (HasFailure()) break;
    }
}

INSTANTIATE_TEST_SUITE_P(Decks, Sweep, ::testing::ValuesIn(kSweeps), [](const auto& param) {
    return std::string(param.param.deck) + (param.param.abortMode == AbortMode::LongJmp ? "_longjmp" : "");
});

// The same sweep over a compound file: the container and the property set
// are damaged as well as the stream.
TEST(CompoundSweep, EveryChangedByteOfACompoundFileReadsToItsEnd) {
    const PropertyPlan properties = seeds::SeedProperties();
    const Bytes file = BuildCompoundFile(CatalogueDeck("minimal"), &properties);
    for (size_t at = 0; at < file.size(); ++at) {
        Bytes changed = file;
        changed[at] = static_cast<uint8_t>(~changed[at]);
        if (CompoundFile(changed) == nullptr) continue;  // no longer a compound file
        Outcome o = ReadWith([&] { return CompoundFile(changed); });
        ExpectSoundRead(o, changed.size(), "compound byte " + std::to_string(at));
        if (HasFailure()) break;
    }
}

}  // namespace
}  // namespace ppt7::test

// Hostile decks that turn small input into large work: the amplification
// limit stops a master replayed on every slide, the commands that need no
// master objects pass over them, and every command reads a flood of
// paragraph marks in a small multiple of its size (a child process under an
// address-space limit).
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstdlib>
#include <filesystem>

#include "cli_support.h"
#include "ppt7/host/document.h"
#include "ppt7/host/error.h"
#include "ppt7/host/filter_library.h"
#include "ppt7/host/reader.h"

namespace ppt7::clitest {
namespace {

using namespace ppt7::host;

std::shared_ptr<const FilterLibrary> Filter() {
    static auto library = FilterLibrary::Load(PPT7_FILTER_SO);
    return library;
}

class SectionCounter : public EventSink {
public:
    void OnEvent(const Event& e) override { sections += std::holds_alternative<SectionBegin>(e); }
    int sections = 0;
};

struct Read {
    ReadCounts counts;
    int sections = 0;
    std::optional<ErrorKind> error;
    uint64_t input = 0;
};

Read ReadDeck(const test::Bytes& stream, AmplificationLimit limit, MasterObjects masters = MasterObjects::Every) {
    std::unique_ptr<Document> document = Document::FromBytes(stream, "deck.ppt");
    SectionCounter sink;
    Reader reader(Filter(), sink);
    reader.SetAmplificationLimit(limit);
    reader.SetMasterObjects(masters);
    Read read;
    read.input = document->streamSize();
    try {
        reader.Open(document->file(), document->name(), document->streamSize());
        reader.ReadToEnd();
    } catch (const Error& e) {
        read.error = e.kind();
    }
    read.counts = reader.counts();
    read.sections = sink.sections;
    return read;
}

constexpr AmplificationLimit kNoLimit{0, 0};

// Every slide draws the master's objects again, unless the reader is told
// to draw them once, never, or to keep them once read; the slides are read
// all the same.
TEST(Amplification, MasterObjectsAreDrawnAsAskedAndEverySlideIsRead) {
    const test::Bytes deck = test::MasterReplay(30, 40);
    struct Case {
        MasterObjects masters;
        uint64_t objects;
    } cases[] = {{MasterObjects::Every, 30 * 40},
                 {MasterObjects::Once, 30},
                 {MasterObjects::None, 0},
                 {MasterObjects::Kept, 30}};
    for (const Case& c : cases) {
        Read read = ReadDeck(deck, kNoLimit, c.masters);
        EXPECT_FALSE(read.error) << static_cast<int>(c.masters);
        EXPECT_EQ(read.counts.objects, c.objects) << static_cast<int>(c.masters);
        EXPECT_EQ(read.sections, 40) << static_cast<int>(c.masters);
    }
}

// Passing over the master changes nothing of the slide's own objects.
TEST(Amplification, PassingOverTheMasterKeepsTheSlidesOwnText) {
    test::PresentationPlan plan = TextDeck({"first", "second"});
    plan.mainMaster.body = [](test::StreamWriter& w) { TextBox(w, TextOf("master text")); };
    for (auto& slide : plan.slides) slide.showMasterObjects = true;
    ScratchDir dir;
    std::string file = dir.Write("deck.ppt", CompoundDeck(plan));
    Result all = Ppt7({"text", file}), own = Ppt7({"text", "--no-master", file});
    ASSERT_EQ(all.status, 0) << all.err;
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(all.out, "master text\nfirst\n\fmaster text\nsecond\n");
    EXPECT_EQ(own.out, "first\n\fsecond\n");
}

// The limit: nothing below the threshold, and past it no more than the
// factor times the input; the read stops at the first object beyond.
TEST(Amplification, TheLimitStopsAReadPastBothThresholdAndFactor) {
    const test::Bytes deck = test::MasterReplay(100, 200);  // 20,000 objects from some 50 KB
    Read full = ReadDeck(deck, kNoLimit);
    ASSERT_FALSE(full.error);
    ASSERT_EQ(full.counts.objects, 20000u);
    const uint64_t output = full.counts.output();
    struct Case {
        AmplificationLimit limit;
        bool stops;
    } cases[] = {
        {{1, output}, false},                   // under the threshold: never limited
        {{output / full.input + 1, 0}, false},  // under the factor
        {{5, 64 << 10}, true},
        {{1, 0}, true},
    };
    for (const Case& c : cases) {
        Read read = ReadDeck(deck, c.limit);
        SCOPED_TRACE("factor " + std::to_string(c.limit.factor) + ", threshold " + std::to_string(c.limit.threshold));
        if (!c.stops) {
            EXPECT_FALSE(read.error);
            EXPECT_EQ(read.counts.objects, 20000u);
            continue;
        }
        ASSERT_EQ(read.error, ErrorKind::Amplified);
        const uint64_t allowed = std::max(c.limit.threshold, c.limit.factor * read.input);
        EXPECT_GT(read.counts.output(), allowed);
        EXPECT_LT(read.counts.objects, 20000u);
        // Stopped at the first object past the limit: one object less was within it.
        ReadCounts before = read.counts;
        before.objects -= 1;
        EXPECT_LE(before.output(), allowed + 200);
    }
}

// The real deck makes less output than its size: far below the default factor.
TEST(Amplification, TheRealDeckIsFarBelowTheDefaultLimit) {
    const std::string path = std::string(PPT7_CORPUS_DIR) + "/PPT95.ppt";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no corpus deck";
    std::unique_ptr<Document> document = Document::Open(path);
    SectionCounter sink;
    Reader reader(Filter(), sink);
    reader.Open(document->file(), document->name(), document->streamSize());
    reader.ReadToEnd();
    const double ratio = static_cast<double>(reader.counts().output()) / document->streamSize();
    std::printf("PPT95.ppt: %llu objects, %llu bytes written from %u bytes, output %.3f times the stream\n",
                static_cast<unsigned long long>(reader.counts().objects),
                static_cast<unsigned long long>(reader.counts().bytes), document->streamSize(), ratio);
    EXPECT_LT(ratio, 1.0);
    EXPECT_GT(reader.counts().objects, 0u);
}

// The commands: the trace, which shows every call the filter makes, stops
// with its own exit status and message and writes what was read; the
// commands that keep each master once read, or want none, are not limited by
// the master's objects, and their output follows the deck's size.
TEST(Amplification, CommandsStopWithTheirOwnStatus) {
    ScratchDir dir;
    // 640,000 objects from some 0.3 MB: past the 32 MiB threshold.
    const std::string file = dir.Write("replay.ppt", test::BuildCompoundFile(test::MasterReplay(800, 800)));
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"json", file}, 0},
        {{"text", file}, 0},
        {{"trace", "-o", dir / "trace.txt", file}, 14},
        {{"text", "--no-master", "--max-amplification", "1", file}, 0},
        {{"info", "--max-amplification", "1", file}, 0},
    };
    for (const Case& c : cases) {
        Result r = Ppt7(c.args);
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        EXPECT_EQ(r.status, c.status) << r.err;
        if (c.status == 14) {
            EXPECT_NE(r.err.find("amplification limit: reading stopped in slide"), std::string::npos);
        }
    }
    // As after damaged data, what was read up to the stop is written.
    EXPECT_FALSE(ReadFile(dir / "trace.txt").empty());
    // The JSON holds the master's 800 rectangles once, and 800 slides that
    // name it: far less than the 50 times the input the limit allows.
    Result json = Ppt7({"json", file});
    nlohmann::json j = ParseJson(json.out);
    EXPECT_EQ(j["slideCount"], 800);
    ASSERT_EQ(j["masters"].size(), 1u);
    EXPECT_EQ(j["masters"][0]["objects"].size(), 800u);
    for (const auto& slide : j["slides"]) {
        EXPECT_EQ(slide["master"], 1);
        EXPECT_TRUE(slide["objects"].empty());
    }
    EXPECT_LT(json.out.size(), 4 * std::filesystem::file_size(file));
    // Drawn once, the master's 800 rectangles count once.
    Result info = Ppt7({"info", "--json", file});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(ParseJson(info.out)["shapes"]["count"], 800);
    EXPECT_EQ(ParseJson(info.out)["slides"], 800);
}

#if defined(__SANITIZE_ADDRESS__)
#define PPT7_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PPT7_ASAN 1
#endif
#endif

// Runs ppt7 in a child whose address space is limited to `bytes`; returns
// its exit status (128 + the signal when killed).
[[maybe_unused]] int RunLimited(const std::vector<std::string>& args, uint64_t bytes) {
    pid_t pid = fork();
    if (pid == 0) {
        rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
        int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        std::vector<char*> argv{const_cast<char*>(PPT7_CLI)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(PPT7_CLI, argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// What the command needs to start at all (its libraries) is the constant;
// on top of it 48 bytes for every byte of the deck, for every command, on a
// flood of paragraph marks (half a million paragraphs in half a megabyte)
// and on many small slides.
TEST(Amplification, EveryCommandStaysWithinASmallMultipleOfItsInput) {
#ifdef PPT7_ASAN
    GTEST_SKIP() << "the sanitizers reserve address space of their own";
#else
    ScratchDir dir;
    const uint64_t constant = uint64_t{72} << 20;
    const std::string tiny = dir.Write("tiny.ppt", CompoundDeck(TextDeck({"a"})));
    ASSERT_EQ(RunLimited({"json", tiny}, constant), 0) << "the constant no longer covers a tiny deck";
    struct Deck {
        const char* name;
        test::Bytes bytes;
    } decks[] = {
        {"marks", test::BuildCompoundFile(test::ParagraphMarkFlood(8, 65535))},
        {"slides", test::BuildCompoundFile(test::MasterReplay(0, 20000))},
    };
    for (const Deck& d : decks) {
        const std::string file = dir.Write(std::string(d.name) + ".ppt", d.bytes);
        const uint64_t limit = constant + 48 * d.bytes.size();
        for (const char* command : {"json", "text", "info"}) {
            SCOPED_TRACE(std::string(command) + " " + d.name);
            EXPECT_EQ(RunLimited({command, file}, limit), 0);
        }
    }
#endif
}

}  // namespace
}  // namespace ppt7::clitest

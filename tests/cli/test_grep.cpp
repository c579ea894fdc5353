// ppt7 grep against ppt7 text: the lines it prints are the lines of the text
// that match, with their slide numbers, on the sample deck and on built
// decks; directories read through; -i, -l, -c, --json; exit statuses as
// grep's (0 a match, 1 none, 2 trouble).
#include <filesystem>
// GCC 12 warns of a state of libstdc++'s own regex automaton that it thinks
// may be used uninitialised (a false warning inside <regex>, at -O2 with the
// sanitizers); warnings are errors.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>

#include "cli_support.h"
#include "support/recording_host.h"

namespace ppt7::clitest {
namespace {

using nlohmann::json;

// What grep should print for one file: every line of `ppt7 text` (slides
// between form feeds) that the pattern finds, as "path:slide:line".
std::string Expected(const std::string& file, const std::string& pattern, bool ignoreCase) {
    Result text = Ppt7({"text", "--fields", "placeholders", file});
    EXPECT_TRUE(text.status == 0 || text.status == 7) << text.err;
    auto flags = std::regex::ECMAScript;
    if (ignoreCase) flags |= std::regex::icase;
    std::regex re(pattern, flags);
    std::string out;
    int slide = 1;
    size_t at = 0;
    while (at < text.out.size()) {
        if (text.out[at] == '\f') {
            ++slide;
            ++at;
            continue;
        }
        size_t end = text.out.find('\n', at);
        std::string line = text.out.substr(at, end - at);
        if (std::regex_search(line, re)) out += file + ":" + std::to_string(slide) + ":" + line + "\n";
        at = end + 1;
    }
    return out;
}

TEST(Grep, FindsTheLinesOfTheSamplesText) {
    std::string file = test::CorpusFile("PPT95.ppt");
    if (file.empty()) GTEST_SKIP() << "the sample presentation is absent";
    struct Case {
        const char* pattern;
        bool ignoreCase;
    } cases[] = {{"XML", false}, {"^HTML", false}, {"xhtml", true}, {"[0-9]{3}-[0-9]{4}", false}, {"<[a-z]+>", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::string expected = Expected(file, c.pattern, c.ignoreCase);
        ASSERT_FALSE(expected.empty());
        std::vector<std::string> args = {"grep", c.pattern, file};
        if (c.ignoreCase) args.insert(args.begin() + 1, "-i");
        Result r = Ppt7(args);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected);
    }
    Result none = Ppt7({"grep", "no such words anywhere", file});
    EXPECT_EQ(none.status, 1) << none.err;
    EXPECT_EQ(none.out, "");
}

class GrepOfDecks : public testing::Test {
protected:
    void SetUp() override {
        std::filesystem::create_directories(dir_ / "archive/older");
        a_ = dir_.Write("archive/a.ppt", CompoundDeck(TextDeck({"Budget for 1995", "Nothing here", "budget again"})));
        b_ = dir_.Write("archive/older/b.PPT", CompoundDeck(TextDeck({"Old plans", "The BUDGET of 1994"})));
        dir_.Write("archive/notes.txt", std::string("budget, but not a deck"));
        damaged_ = dir_.Write("damaged.ppt", test::BuildCompoundFile(test::BuildWithDamagedSlide(
                                                 TextDeck({"budget one", "budget two", "budget three"}), 1)));
        word_ = dir_.Write("letter.doc", std::string(600, 'x'));
    }
    ScratchDir dir_;
    std::string a_, b_, damaged_, word_;
};

TEST_F(GrepOfDecks, MatchesSlidesAndStatusesAsGrepWould) {
    const std::string archive = dir_ / "archive";
    struct Case {
        std::vector<std::string> args;
        std::string out;
        int status;
    } cases[] = {
        {{"budget", a_}, a_ + ":3:budget again\n", 0},
        {{"-i", "budget", archive}, a_ + ":1:Budget for 1995\n" + a_ + ":3:budget again\n" + b_ + ":2:The BUDGET of 1994\n", 0},
        {{"-l", "-i", "budget", b_, a_}, b_ + "\n" + a_ + "\n", 0},
        {{"-c", "-i", "budget", archive}, a_ + ":2\n" + b_ + ":1\n", 0},
        {{"199[45]$", archive}, a_ + ":1:Budget for 1995\n" + b_ + ":2:The BUDGET of 1994\n", 0},
        {{"nothing at all", archive}, "", 1},
        {{"-c", "nothing at all", a_}, a_ + ":0\n", 1},
        // The slides read past the damage are searched; the loss is trouble.
        {{"budget", damaged_}, damaged_ + ":1:budget one\n" + damaged_ + ":3:budget three\n", 2},
        // A file that is no deck is trouble; the others are searched.
        {{"Old", word_, b_}, b_ + ":1:Old plans\n", 2},
        {{"Old", dir_ / "missing.ppt"}, "", 2},
        {{"(unclosed", a_}, "", 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"grep"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Result r = Ppt7(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.err.empty(), c.status != 2) << r.err;
    }
}

// Many files on several threads come out in the order given, as with one.
TEST_F(GrepOfDecks, OrderOfTheFilesWhateverTheJobs) {
    std::filesystem::create_directory(dir_ / "many");
    std::vector<std::string> files;
    for (int i = 0; i < 24; ++i)
        files.push_back(dir_.Write("many/d" + std::to_string(100 + i) + ".ppt",
                                   CompoundDeck(TextDeck({"deck " + std::to_string(i) + " budget"}))));
    std::vector<std::string> one = {"grep", "-j", "1", "budget", dir_ / "many"};
    std::vector<std::string> eight = {"grep", "-j", "8", "budget", dir_ / "many"};
    Result a = Ppt7(one), b = Ppt7(eight);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(b.out, a.out);
    EXPECT_EQ(std::count(a.out.begin(), a.out.end(), '\n'), 24);
    EXPECT_EQ(a.out.substr(0, files[0].size()), files[0]);
}

TEST_F(GrepOfDecks, JsonLinesNameTheSlideAndItsTitle) {
    Result r = Ppt7({"grep", "--json", "-i", "budget", a_});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<json> lines;
    for (size_t at = 0, end; (end = r.out.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(ParseJson(r.out.substr(at, end - at)));
    ASSERT_EQ(lines.size(), 2u) << r.out;
    EXPECT_EQ(lines[0], json::parse(R"({"file": ")" + a_ +
                                    R"(", "slide": 1, "title": "Budget for 1995", "line": "Budget for 1995"})"));
    EXPECT_EQ(lines[1]["slide"], 3);
    Result counted = Ppt7({"grep", "--json", "-c", "-i", "budget", a_});
    EXPECT_EQ(ParseJson(counted.out), json::parse(R"({"file": ")" + a_ + R"(", "count": 2})"));
}

// A line longer than the matcher takes in one piece is searched all the
// same, in overlapping pieces: a match anywhere in it is found once.
TEST(Grep, ALongLineIsSearchedToItsEnd) {
    ScratchDir dir;
    std::string longLine(3300, 'a');
    longLine.replace(2600, 6, "needle");
    longLine.replace(3294, 6, "ending");
    std::string file = dir.Write("long.ppt", CompoundDeck(TextDeck({longLine})));
    struct Case {
        const char* pattern;
        const char* count;
    } cases[] = {{"a.*needle", ":1\n"}, {"^a{100}", ":1\n"}, {"ending$", ":1\n"}, {"needle.*ending", ":1\n"},
                 {"aneedlea", ":1\n"}, {"b", ":0\n"}, {"^needle", ":0\n"}, {"a$", ":0\n"}, {"\\bending", ":0\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        Result r = Ppt7({"grep", "-c", c.pattern, file});
        EXPECT_EQ(r.out, file + c.count) << r.err;
    }
}

}  // namespace
}  // namespace ppt7::clitest

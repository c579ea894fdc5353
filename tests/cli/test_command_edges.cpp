// The command's everyday edges: where -o writes (a file or a directory),
// several files for info and json, and one wording for a missing file.
#include <filesystem>

#include "cli_support.h"

namespace ppt7::clitest {
namespace {

using nlohmann::json;

bool StartsWith(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// render -o: the file itself when it ends in the format's extension and one
// file is drawn; a directory otherwise.
TEST(OutputNames, RenderWritesTheFileItNamesOrADirectory) {
    ScratchDir dir;
    std::string deck = dir.Write("deck.ppt", CompoundDeck(TextDeck({"one", "two"})));
    std::filesystem::create_directory(dir / "already.pdf");
    struct Case {
        std::vector<std::string> args;  // after "render deck.ppt"
        std::string file;               // the file written, below the scratch directory
        const char* head;               // its first bytes
    } cases[] = {
        {{"-o", dir / "out.pdf"}, "out.pdf", "%PDF"},
        {{"-o", dir / "upper.PDF"}, "upper.PDF", "%PDF"},
        {{"-o", dir / "made/below/deck.pdf"}, "made/below/deck.pdf", "%PDF"},
        {{"-o", dir / "plain"}, "plain/deck.pdf", "%PDF"},
        {{"-o", dir / "already.pdf"}, "already.pdf/deck.pdf", "%PDF"},  // a directory stays one
        {{"-o", dir / "other.pdf", "--format", "png"}, "other.pdf/deck-002.png", "\x89PNG"},
        {{"-o", dir / "one.png", "--format", "png", "--slides", "2"}, "one.png", "\x89PNG"},
        {{"-o", dir / "two.png", "--format", "png", "--slides", "1-2"}, "two.png/deck-002.png", "\x89PNG"},
        {{"-o", dir / "one.svg", "--format", "svg", "--slides", "1"}, "one.svg", "<?xml"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"render", deck};
        args.insert(args.end(), c.args.begin(), c.args.end());
        SCOPED_TRACE(c.file);
        Result r = Ppt7(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::string path = dir / c.file;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
        EXPECT_TRUE(StartsWith(ReadFile(path), c.head));
    }
    // Nothing else was made beside them.
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"already.pdf", "deck.ppt", "made", "one.png", "one.svg",
                                                    "other.pdf", "out.pdf", "plain", "two.png", "upper.PDF"}));
}

// info and json read several files: a block (info), a line (info --json,
// json) each, in the order given; a file that fails is reported and the
// others are written, with the status of the first failure.
TEST(SeveralFiles, InfoAndJsonGiveEachFileItsOwn) {
    ScratchDir dir;
    std::string a = dir.Write("a.ppt", CompoundDeck(TextDeck({"alpha"})));
    std::string b = dir.Write("b.ppt", CompoundDeck(TextDeck({"beta", "gamma"})));
    std::string missing = dir / "missing.ppt";

    Result info = Ppt7({"info", a, b});
    ASSERT_EQ(info.status, 0) << info.err;
    size_t second = info.out.find("\n\nFile:          " + b + "\n");
    ASSERT_NE(second, std::string::npos) << info.out;
    EXPECT_TRUE(StartsWith(info.out, "File:          " + a + "\n")) << info.out;
    EXPECT_NE(info.out.find("Slides:        1\n"), std::string::npos);
    EXPECT_NE(info.out.find("Slides:        2\n", second), std::string::npos);

    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> files;  // the "file" of each line
        int status;
    } cases[] = {
        {{"json", a, b}, {a, b}, 0},
        {{"info", "--json", a, b}, {a, b}, 0},
        {{"json", a, missing, b}, {a, b}, 3},
        {{"json", "--slides", "2", a, b}, {a, b}, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + c.args[1]);
        Result r = Ppt7(c.args);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::vector<std::string> files;
        for (size_t at = 0, end; at < r.out.size(); at = end + 1) {
            end = r.out.find('\n', at);
            ASSERT_NE(end, std::string::npos) << "every line ends";
            files.push_back(ParseJson(r.out.substr(at, end - at))["file"]);
        }
        EXPECT_EQ(files, c.files) << r.out;
    }
    // One file: the JSON as it always was, a slide a line.
    Result one = Ppt7({"json", b});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_GT(std::count(one.out.begin(), one.out.end(), '\n'), 2) << one.out;
    EXPECT_EQ(ParseJson(one.out)["slides"].size(), 2u);
}

// Every subcommand says alike that its file is missing.
TEST(SeveralFiles, OneWordingForAMissingFile) {
    for (const char* command : {"text", "info", "json", "pictures", "trace", "render", "html", "batch"}) {
        SCOPED_TRACE(command);
        std::vector<std::string> args = {command};
        if (std::string(command) == "pictures" || std::string(command) == "render" ||
            std::string(command) == "html")
            args.insert(args.end(), {"-o", "somewhere"});
        if (std::string(command) == "batch") args.insert(args.end(), {"--out", "somewhere"});
        Result r = Ppt7(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(StartsWith(r.err, "ppt7: FILE is required\n")) << r.err;
    }
}

}  // namespace
}  // namespace ppt7::clitest

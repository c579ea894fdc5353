// ppt7 batch: good and bad files together, in parallel, with the manifest.
#include <map>

#include "cli_support.h"

namespace ppt7::clitest {
namespace {

using nlohmann::json;
using test::Bytes;

std::map<std::string, json> Manifest(const std::string& path) {
    std::map<std::string, json> byFile;
    std::string text = ReadFile(path);
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        json line = ParseJson(text.substr(start, end - start));
        byFile[line["file"]] = line;
        start = end + 1;
    }
    return byFile;
}

class Batch : public testing::Test {
protected:
    void SetUp() override {
        good1_ = dir_.Write("alpha.ppt", CompoundDeck(TextDeck({"alpha one", "alpha two"})));
        good2_ = dir_.Write("beta.ppt", CompoundDeck(TextDeck({"beta"})));
        Bytes stream = test::BuildPresentation(TextDeck({"cut", "off"}));
        stream.resize(stream.size() / 2);
        damaged_ = dir_.Write("damaged.ppt", stream);
        notDeck_ = dir_.Write("notes.ppt", std::string("just some notes, not a presentation"));
        missing_ = dir_ / "missing.ppt";
    }
    ScratchDir dir_;
    std::string good1_, good2_, damaged_, notDeck_, missing_;
};

TEST_F(Batch, GoodAndBadFilesTogether) {
    for (const char* format : {"text", "json", "info"}) {
        std::string out = dir_ / (std::string("out-") + format);
        Result r = Ppt7(
            {"batch", "--jobs", "3", "--format", format, "--out", out, good1_, damaged_, notDeck_, missing_, good2_});
        EXPECT_EQ(r.status, 10) << r.err;
        EXPECT_NE(r.err.find("5 files: 2 converted, 0 damaged, 3 failed"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("ppt7: " + missing_ + ": no such file\n"), std::string::npos) << r.err;

        std::string ext = std::string(format) == "text"   ? ".txt"
                          : std::string(format) == "json" ? ".json"
                                                          : ".info.json";
        EXPECT_EQ(dir_.List(std::string("out-") + format),
                  (std::vector<std::string>{"alpha" + ext, "beta" + ext, "manifest.jsonl"}))
            << format;
        auto manifest = Manifest(out + "/manifest.jsonl");
        ASSERT_EQ(manifest.size(), 5u);
        EXPECT_EQ(manifest[good1_]["status"], "ok");
        EXPECT_EQ(manifest[good1_]["slides"], 2);
        EXPECT_EQ(manifest[good1_]["characters"], std::string("alpha onealpha two").size());
        EXPECT_EQ(manifest[good1_]["output"], out + "/alpha" + ext);
        EXPECT_TRUE(manifest[good1_]["error"].is_null());
        EXPECT_TRUE(manifest[good1_]["milliseconds"].is_number());
        EXPECT_EQ(manifest[damaged_]["status"], "failed");
        EXPECT_EQ(manifest[damaged_]["errorKind"], "damaged");
        EXPECT_TRUE(manifest[damaged_]["position"].is_number());
        EXPECT_TRUE(manifest[damaged_]["output"].is_null());
        EXPECT_EQ(manifest[notDeck_]["errorKind"], "not-a-presentation");
        EXPECT_EQ(manifest[missing_]["errorKind"], "file-missing");
        EXPECT_EQ(manifest[missing_]["error"], missing_ + ": no such file");
    }
    EXPECT_EQ(ReadFile(dir_ / "out-text/alpha.txt"), "alpha one\n\falpha two\n");
    EXPECT_EQ(
        ParseJson(ReadFile(dir_ / "out-json/beta.json"))["slides"][0]["objects"][1]["paragraphs"][0]["runs"][0]["text"],
        "beta");
    EXPECT_EQ(ParseJson(ReadFile(dir_ / "out-info/alpha.info.json"))["slides"], 2);
}

TEST_F(Batch, ListOnStandardInputAndNameClashes) {
    std::string sub = dir_ / "sub";
    std::filesystem::create_directory(sub);
    std::string other = sub + "/alpha.ppt";
    std::filesystem::copy_file(good2_, other);
    Result r = Ppt7({"batch", "--out", dir_ / "out", "-"}, good1_ + "\n\n" + other + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.List("out"), (std::vector<std::string>{"alpha-2.txt", "alpha.txt", "manifest.jsonl"}));
    EXPECT_EQ(ReadFile(dir_ / "out/alpha-2.txt"), "beta\n");
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress bar when standard error is not a terminal";
}

// Names on standard input are kept exactly: a trailing space or carriage
// return is part of the name; with --null a newline is too, and without it a
// NUL refuses the list.
TEST_F(Batch, NamesOnStandardInputAreKeptExactly) {
    std::string spaced = dir_ / "spaced.ppt ";
    std::filesystem::copy_file(good1_, spaced);
    std::string returned = dir_ / "returned.ppt\r";
    std::filesystem::copy_file(good2_, returned);
    Result r = Ppt7({"batch", "--out", dir_ / "lines", "-"}, spaced + "\n" + returned + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    auto manifest = Manifest(dir_ / "lines/manifest.jsonl");
    EXPECT_EQ(manifest[spaced]["status"], "ok");
    EXPECT_EQ(manifest[returned]["status"], "ok");

    std::string newline = dir_ / "two\nlines.ppt";
    std::filesystem::copy_file(good2_, newline);
    Result null = Ppt7({"batch", "--null", "--out", dir_ / "null", "-"}, newline + std::string(1, '\0') + good1_);
    EXPECT_EQ(null.status, 0) << null.err;
    manifest = Manifest(dir_ / "null/manifest.jsonl");
    EXPECT_EQ(manifest[newline]["status"], "ok");
    EXPECT_EQ(manifest[good1_]["status"], "ok");
    EXPECT_EQ(ReadFile(dir_ / "null/two\nlines.txt"), "beta\n");

    Result refused = Ppt7({"batch", "--out", dir_ / "refused", "-"}, good1_ + std::string(1, '\0') + "\n");
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(refused.err,
              "ppt7: standard input: a name in the list holds a NUL character (--null reads names that end with "
              "NUL)\n");
    EXPECT_FALSE(std::filesystem::exists(dir_ / "refused"));
}

// On a terminal (here the pseudo-terminal of script(1)) a progress bar.
TEST_F(Batch, ProgressBarOnATerminal) {
    if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1)";
    std::string command = std::string(PPT7_CLI) + " batch --out " + (dir_ / "bar") + " " + good1_ + " " + good2_;
    Result r = RunProgram("/usr/bin/script", {"-qec", command, "/dev/null"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("\r[###############...............] 1/2  0 failed"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("] 2/2  0 failed"), std::string::npos) << r.out;
}

TEST_F(Batch, ManyFilesOnManyThreadsGiveTheSameResults) {
    std::vector<std::string> args = {"batch", "--jobs", "8", "--out", dir_ / "many"};
    for (int i = 0; i < 24; ++i) {
        std::string name = "deck" + std::to_string(i) + ".ppt";
        args.push_back(dir_.Write(name, CompoundDeck(TextDeck({"deck " + std::to_string(i), "end"}))));
    }
    Result r = Ppt7(args);
    ASSERT_EQ(r.status, 0) << r.err;
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(ReadFile(dir_ / ("many/deck" + std::to_string(i) + ".txt")),
                  "deck " + std::to_string(i) + "\n\fend\n");
}

// A directory is read through: its decks (any case of .ppt, .pps, .pot),
// not its other files, nor what a symbolic link to a directory holds; the
// output mirrors the tree and the manifest gives each input's path below it.
TEST_F(Batch, DirectoriesAreReadThroughAndTheOutputMirrorsThem) {
    std::string tree = dir_ / "tree";
    std::filesystem::create_directories(tree + "/x/y");
    std::filesystem::copy_file(good1_, tree + "/alpha.ppt");
    std::filesystem::copy_file(good2_, tree + "/x/alpha.ppt");
    std::filesystem::copy_file(good2_, tree + "/x/y/show.PPS");
    std::filesystem::copy_file(notDeck_, tree + "/x/notes.txt");
    std::filesystem::create_directory_symlink(tree, tree + "/x/loop");
    Result r = Ppt7({"batch", "--out", dir_ / "out", tree, good2_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.List("out"), (std::vector<std::string>{"alpha.txt", "beta.txt", "manifest.jsonl", "x"}));
    EXPECT_EQ(dir_.List("out/x"), (std::vector<std::string>{"alpha.txt", "y"}));
    EXPECT_EQ(dir_.List("out/x/y"), (std::vector<std::string>{"show.txt"}));
    EXPECT_EQ(ReadFile(dir_ / "out/x/alpha.txt"), "beta\n");
    auto manifest = Manifest(dir_ / "out/manifest.jsonl");
    ASSERT_EQ(manifest.size(), 4u);
    EXPECT_EQ(manifest[tree + "/x/y/show.PPS"]["relative"], "x/y/show.PPS");
    EXPECT_EQ(manifest[tree + "/x/y/show.PPS"]["output"], dir_ / "out/x/y/show.txt");
    EXPECT_EQ(manifest[tree + "/alpha.ppt"]["relative"], "alpha.ppt");
    EXPECT_EQ(manifest[good2_]["relative"], "beta.ppt");
}

// Nothing is written through a symbolic link in the output directory: a
// link where the manifest or a result goes is replaced, the file it points
// to untouched; a link where a folder of the tree goes refuses the batch.
TEST_F(Batch, NothingIsWrittenThroughSymbolicLinks) {
    std::string out = dir_ / "out";
    std::filesystem::create_directory(out);
    std::string victim = dir_.Write("victim", std::string("precious"));
    std::filesystem::create_symlink(victim, out + "/manifest.jsonl");
    std::filesystem::create_symlink(victim, out + "/alpha.txt");
    Result r = Ppt7({"batch", "--out", out, good1_});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(victim), "precious");
    EXPECT_FALSE(std::filesystem::is_symlink(out + "/manifest.jsonl"));
    EXPECT_FALSE(std::filesystem::is_symlink(out + "/alpha.txt"));
    EXPECT_EQ(ReadFile(out + "/alpha.txt"), "alpha one\n\falpha two\n");
    EXPECT_EQ(Manifest(out + "/manifest.jsonl").size(), 1u);

    std::string tree = dir_ / "tree";
    std::filesystem::create_directories(tree + "/sub");
    std::filesystem::copy_file(good2_, tree + "/sub/beta.ppt");
    std::string elsewhere = dir_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    std::filesystem::create_directory_symlink(elsewhere, out + "/sub");
    Result refused = Ppt7({"batch", "--out", out, tree});
    EXPECT_EQ(refused.status, 8) << refused.err;
    EXPECT_EQ(refused.err, "ppt7: " + out +
                               "/sub: a symbolic link in the output directory: nothing is written "
                               "through it\n");
    EXPECT_EQ(dir_.List("elsewhere"), std::vector<std::string>{});
}

// A name of 240 characters converts (its temporary name is shorter).
TEST_F(Batch, LongNamesConvert) {
    std::string name = std::string(236, 'n') + ".ppt";
    std::string deck = dir_ / name;
    std::filesystem::copy_file(good2_, deck);
    Result r = Ppt7({"batch", "--out", dir_ / "out", deck});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFile(dir_ / ("out/" + std::string(236, 'n') + ".txt")), "beta\n");
}

// A file that takes longer than --timeout is stopped, without a result, and
// the batch goes on.
TEST_F(Batch, FilesPastTheTimeLimitAreStopped) {
    Result r = Ppt7({"batch", "--timeout", "0.000001", "--out", dir_ / "out", good1_, good2_});
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_NE(r.err.find("2 files: 0 converted, 0 damaged, 2 failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ppt7: " + good1_ + ": stopped: reading took longer than its time limit\n"), std::string::npos)
        << r.err;
    auto manifest = Manifest(dir_ / "out/manifest.jsonl");
    EXPECT_EQ(manifest[good1_]["status"], "stopped");
    EXPECT_EQ(manifest[good1_]["errorKind"], "stopped");
    EXPECT_TRUE(manifest[good1_]["output"].is_null());
    EXPECT_EQ(dir_.List("out"), std::vector<std::string>{"manifest.jsonl"});

    Result unlimited = Ppt7({"batch", "--timeout", "0", "--out", dir_ / "free", good1_});
    EXPECT_EQ(unlimited.status, 0) << unlimited.err;
}

}  // namespace
}  // namespace ppt7::clitest

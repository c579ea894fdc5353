// ppt7 batch: good and bad files together, in parallel, with the manifest;
// the render formats in worker processes that may crash, hang or be
// interrupted.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <filesystem>
#include <map>
#include <thread>

#include "cli_support.h"

// Runs the ppt7 command on small decks built in a scratch directory and compares its exit status,
// standard error, output files and manifest with exact expectations. One fixture supplies good,
// cut, foreign and missing inputs for the text formats; the other supplies four good decks for the
// drawn formats and hands over environment variables that make a worker abort or hang. Helpers
// read the results back from disk: the manifest as a map by input path, output trees as maps by
// relative path with their changing bytes evened out. Processes are tied to their run through
// /proc, by the output directory in their command line.
extern char** environ;

namespace ppt7::clitest {
namespace {

using nlohmann::json;
using test::Bytes;

// Reads the manifest back, one JSON object a line, keyed by its "file" value. Two lines for the
// same file would collapse into one entry, so the size of the map counts distinct inputs, not
// lines.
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
        // The damaged input is the presentation stream itself, written without CompoundDeck and
        // cut to half its length, so that reading starts well and breaks off inside. The test
        // below expects the kind "damaged" and a numeric position for it.
        Bytes stream = test::BuildPresentation(TextDeck({"cut", "off"}));
        stream.resize(stream.size() / 2);
        damaged_ = dir_.Write("damaged.ppt", stream);
        notDeck_ = dir_.Write("notes.ppt", std::string("just some notes, not a presentation"));
        // Only the path is made. Nothing is written there, which is what the "file-missing" case
        // needs.
        missing_ = dir_ / "missing.ppt";
    }
    ScratchDir dir_;
    std::string good1_, good2_, damaged_, notDeck_, missing_;
};

TEST_F(Batch, GoodAndBadFilesTogether) {
    for (const char* format : {"text", "json", "info"}) {
        // Each format gets its own directory, so the exact listing below sees one run only, and
        // the checks after the loop can still read all three.
        std::string out = dir_ / (std::string("out-") + format);
        Result r = Ppt7(
            {"batch", "--jobs", "3", "--format", format, "--out", out, good1_, damaged_, notDeck_, missing_, good2_});
        // Status 10 goes with a batch that finished but has at least one input without a result;
        // the tests where every input converts expect 0.
        EXPECT_EQ(r.status, 10) << r.err;
        // The summary follows each file's status, not its error kind: damaged.ppt has the kind
        // "damaged" but the status "failed", so it counts with notes.ppt and missing.ppt among the
        // 3 failed, and "damaged" stays 0.
        EXPECT_NE(r.err.find("5 files: 2 converted, 0 damaged, 3 failed"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("ppt7: " + missing_ + ": no such file\n"), std::string::npos) << r.err;

        std::string ext = std::string(format) == "text"   ? ".txt"
                          : std::string(format) == "json" ? ".json"
                                                          : ".info.json";
        // The listing is exact: two results and the manifest. An output left behind for any of the
        // three failed inputs would fail here.
        EXPECT_EQ(dir_.List(std::string("out-") + format),
                  (std::vector<std::string>{"alpha" + ext, "beta" + ext, "manifest.jsonl"}))
            << format;
        auto manifest = Manifest(out + "/manifest.jsonl");
        // This has to come before the lookups. operator[] adds an entry for a path that is absent,
        // and the null values of such an entry would satisfy the is_null() checks below.
        ASSERT_EQ(manifest.size(), 5u);
        EXPECT_EQ(manifest[good1_]["status"], "ok");
        EXPECT_EQ(manifest[good1_]["slides"], 2);
        // Characters are the slide texts alone, without the line ends and form feed of the text
        // output: 9 for "alpha one" and 9 for "alpha two" make 18.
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
    // Each slide's text ends with a newline, and a form feed stands between slides, not after the
    // last.
    EXPECT_EQ(ReadFile(dir_ / "out-text/alpha.txt"), "alpha one\n\falpha two\n");
    EXPECT_EQ(
        ParseJson(ReadFile(dir_ / "out-json/beta.json"))["slides"][0]["objects"][1]["paragraphs"][0]["runs"][0]["text"],
        "beta");
    EXPECT_EQ(ParseJson(ReadFile(dir_ / "out-info/alpha.info.json"))["slides"], 2);
}

// Names on standard input keep their folders in the output, as the decks of
// a directory do: below the deepest folder holding them all (here they are
// outside the current directory), or below the current directory when they
// are in it. Names that clash get a number.
TEST_F(Batch, ListOnStandardInputAndNameClashes) {
    std::string sub = dir_ / "sub";
    std::filesystem::create_directory(sub);
    std::string other = sub + "/alpha.ppt";
    std::filesystem::copy_file(good2_, other);
    std::string show = sub + "/alpha.pps";
    std::filesystem::copy_file(good1_, show);
    Result r = Ppt7({"batch", "--out", dir_ / "out", "-"}, good1_ + "\n\n" + other + "\n" + show + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir_.List("out"), (std::vector<std::string>{"alpha.txt", "manifest.jsonl", "sub"}));
    EXPECT_EQ(dir_.List("out/sub"), (std::vector<std::string>{"alpha-2.txt", "alpha.txt"}));
    EXPECT_EQ(ReadFile(dir_ / "out/sub/alpha.txt"), "beta\n");
    EXPECT_EQ(Manifest(dir_ / "out/manifest.jsonl")[other]["relative"], "sub/alpha.ppt");
    EXPECT_EQ(r.err.find('\r'), std::string::npos) << "no progress bar when standard error is not a terminal";

    // From inside the tree, with names relative to it and through "..".
    Result here = RunProgram("/bin/sh", {"-c", "cd " + sub + " && " + PPT7_CLI + " batch --out " + (dir_ / "here") +
                                                   " - <<EOF\nalpha.ppt\n./alpha.pps\n../alpha.ppt\nEOF\n"});
    EXPECT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(dir_.List("here"),
              (std::vector<std::string>{"alpha-2.txt", "alpha-3.txt", "alpha.txt", "manifest.jsonl"}));
}

// Names on standard input are kept exactly: a trailing space or carriage
// return is part of the name; with --null a newline is too, and without it a
// NUL refuses the list.
TEST_F(Batch, NamesOnStandardInputAreKeptExactly) {
    std::string spaced = dir_ / "spaced.ppt ";
    std::filesystem::copy_file(good1_, spaced);
    std::string returned = dir_ / "returned.ppt\r";
    std::filesystem::copy_file(good2_, returned);
    // Only the newline ends a name here. If the space or the carriage return were trimmed, the
    // command would look for spaced.ppt or returned.ppt, which do not exist, and the status would
    // be 10.
    Result r = Ppt7({"batch", "--out", dir_ / "lines", "-"}, spaced + "\n" + returned + "\n");
    EXPECT_EQ(r.status, 0) << r.err;
    auto manifest = Manifest(dir_ / "lines/manifest.jsonl");
    EXPECT_EQ(manifest[spaced]["status"], "ok");
    EXPECT_EQ(manifest[returned]["status"], "ok");

    std::string newline = dir_ / "two\nlines.ppt";
    std::filesystem::copy_file(good2_, newline);
    // The NUL is built as a one-character string because the literal "\0" would append nothing.
    // The last name has no NUL after it and must still be read.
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
    // The whole list is refused before anything is made: although its first name is a good deck,
    // not even the output directory appears.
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
    // The time left from the pace so far ("0s left": the first file was quick).
    const std::string first = "] 1/2  0 failed  ";
    const size_t at = r.out.find(first);
    ASSERT_NE(at, std::string::npos) << r.out;
    const size_t digits = r.out.find_first_not_of("0123456789", at + first.size());
    EXPECT_GT(digits, at + first.size()) << r.out;
    EXPECT_EQ(r.out.compare(digits, 6, "s left"), 0) << r.out;
}

// A directory without decks, or an empty list, warns and converts nothing,
// with a status of its own; a file that fails leaves no folder made for it.
TEST_F(Batch, NothingToConvertAndNoEmptyFoldersLeft) {
    std::filesystem::create_directories(dir_ / "empty/inner");
    dir_.Write("empty/inner/readme.txt", std::string("no decks here"));
    struct Case {
        std::vector<std::string> args;
        std::string input;
    };
    for (const Case& c : {Case{{dir_ / "empty"}, ""}, Case{{"-"}, ""}}) {
        SCOPED_TRACE(c.args[0]);
        std::filesystem::remove_all(dir_ / "none");
        std::vector<std::string> args = {"batch", "--out", dir_ / "none"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = Ppt7(args, c.input);
        EXPECT_EQ(r.status, 15) << r.err;
        EXPECT_NE(r.err.find("ppt7: no presentations to convert\n"), std::string::npos) << r.err;
        if (c.args[0] != "-") {
            EXPECT_NE(r.err.find("ppt7: " + c.args[0] +
                                 ": warning: no presentations (.ppt, .pps, .pot) in this "
                                 "directory\n"),
                      std::string::npos)
                << r.err;
        }
        EXPECT_EQ(ReadFile(dir_ / "none/manifest.jsonl"), "");
    }

    std::string tree = dir_ / "tree";
    std::filesystem::create_directories(tree + "/bad/worse");
    std::filesystem::create_directories(tree + "/good");
    std::filesystem::copy_file(notDeck_, tree + "/bad/worse/notes.ppt");
    std::filesystem::copy_file(good2_, tree + "/good/beta.ppt");
    for (const char* format : {"--format=text", "--to=png"}) {
        SCOPED_TRACE(format);
        std::string out = dir_ / (std::string("tree-") + format);
        Result r = Ppt7({"batch", format, "--out", out, tree});
        EXPECT_EQ(r.status, 10) << r.err;
        EXPECT_EQ(dir_.List(std::string("tree-") + format), (std::vector<std::string>{"good", "manifest.jsonl"}));
    }
}

TEST_F(Batch, ManyFilesOnManyThreadsGiveTheSameResults) {
    std::vector<std::string> args = {"batch", "--jobs", "8", "--out", dir_ / "many"};
    for (int i = 0; i < 24; ++i) {
        std::string name = "deck" + std::to_string(i) + ".ppt";
        // Every deck carries its own number in its text, so a result that ended up under another
        // deck's name would show in the comparison below.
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
    // The link points back to the top of the tree. Followed, it would give the same decks again
    // under x/loop and break both the listings and the count of 4 in the manifest.
    std::filesystem::create_directory_symlink(tree, tree + "/x/loop");
    Result r = Ppt7({"batch", "--out", dir_ / "out", tree, good2_});
    // Status 0 also shows that notes.txt was not tried: its content is no presentation, and
    // reading it would have made the batch end with 10.
    EXPECT_EQ(r.status, 0) << r.err;
    // The content of the tree goes straight into the output directory, without a folder named
    // tree. The two alpha decks stay apart by their folders, so neither needs a "-2".
    EXPECT_EQ(dir_.List("out"), (std::vector<std::string>{"alpha.txt", "beta.txt", "manifest.jsonl", "x"}));
    EXPECT_EQ(dir_.List("out/x"), (std::vector<std::string>{"alpha.txt", "y"}));
    EXPECT_EQ(dir_.List("out/x/y"), (std::vector<std::string>{"show.txt"}));
    EXPECT_EQ(ReadFile(dir_ / "out/x/alpha.txt"), "beta\n");
    auto manifest = Manifest(dir_ / "out/manifest.jsonl");
    ASSERT_EQ(manifest.size(), 4u);
    EXPECT_EQ(manifest[tree + "/x/y/show.PPS"]["relative"], "x/y/show.PPS");
    EXPECT_EQ(manifest[tree + "/x/y/show.PPS"]["output"], dir_ / "out/x/y/show.txt");
    EXPECT_EQ(manifest[tree + "/alpha.ppt"]["relative"], "alpha.ppt");
    // An input named directly has no directory to be relative to, so its file name stands there.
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
    // This run uses the same output directory as the one before, now with a link where the folder
    // for sub/beta.ppt belongs. Writing beta.txt there would put it into elsewhere, which must
    // stay empty.
    Result refused = Ppt7({"batch", "--out", out, tree});
    EXPECT_EQ(refused.status, 8) << refused.err;
    EXPECT_EQ(refused.err, "ppt7: " + out +
                               "/sub: a symbolic link in the output directory: nothing is written "
                               "through it\n");
    EXPECT_EQ(dir_.List("elsewhere"), std::vector<std::string>{});
}

// A name of 240 characters converts (its temporary name is shorter).
TEST_F(Batch, LongNamesConvert) {
    // 236 letters and ".ppt" make 240, and so does the result's name. A temporary name in the form
    // seen in the worker tests, with a leading dot, ".partial-" and six characters, would add 16
    // and reach 256, one more than the 255 bytes a Linux file name usually may have.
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
    // A limit of one microsecond is over before any deck can be read, so ordinary decks serve and
    // the test does not depend on the speed of the machine.
    Result r = Ppt7({"batch", "--timeout", "0.000001", "--out", dir_ / "out", good1_, good2_});
    EXPECT_EQ(r.status, 10) << r.err;
    // Files stopped by the limit count as failed in the summary and in the exit status, although
    // the manifest gives them a status of their own.
    EXPECT_NE(r.err.find("2 files: 0 converted, 0 damaged, 2 failed"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ppt7: " + good1_ + ": stopped: reading took longer than its time limit\n"), std::string::npos)
        << r.err;
    auto manifest = Manifest(dir_ / "out/manifest.jsonl");
    EXPECT_EQ(manifest[good1_]["status"], "stopped");
    EXPECT_EQ(manifest[good1_]["errorKind"], "stopped");
    EXPECT_TRUE(manifest[good1_]["output"].is_null());
    EXPECT_EQ(dir_.List("out"), std::vector<std::string>{"manifest.jsonl"});

    // Zero means no limit, not a limit that has already passed.
    Result unlimited = Ppt7({"batch", "--timeout", "0", "--out", dir_ / "free", good1_});
    EXPECT_EQ(unlimited.status, 0) << unlimited.err;
}

// The processes whose command line mentions `marker` (the workers of a batch
// name its output directory), zombies left out.
std::vector<pid_t> ProcessesNaming(const std::string& marker) {
    std::vector<pid_t> found;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
        std::string name = entry.path().filename().string();
        // Only directories of /proc whose names are all digits are processes.
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::string stat = ReadFile(entry.path().string() + "/stat");
        // The line reads "pid (name) state ...", and the name may itself hold spaces and
        // parentheses, so the last ')' is the one to count from: in "42 (a) b) S 1" the state is
        // the S two places after it. A text too short for that is passed over.
        size_t paren = stat.rfind(')');
        if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z') continue;
        std::string cmdline = ReadFile(entry.path().string() + "/cmdline");
        if (cmdline.find(marker) != std::string::npos) found.push_back(std::stoi(name));
    }
    return found;
}

// Waits up to 20 seconds for `done` to hold.
template <typename Done>
bool Eventually(Done done) {
    for (int i = 0; i < 400; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // 400 rounds of 50 ms make the 20 seconds. This last look catches a condition that came to
    // hold during the final sleep.
    return done();
}

// The bytes of a rendered file that stay from process to process: a PDF
// without its creation date; an SVG with cairo's element ids numbered in
// the order they appear (cairo counts them across every document of a
// process, so the second deck a process draws has other numbers).
std::string StableBytes(const std::string& path) {
    std::string bytes = ReadFile(path);
    const std::string extension = std::filesystem::path(path).extension().string();
    if (extension == ".pdf") {
        for (const std::string key : {"/CreationDate (", "/ModDate ("})
            for (size_t at = bytes.find(key); at != std::string::npos; at = bytes.find(key, at + 1)) {
                size_t close = bytes.find(')', at);
                // Only the text between the parentheses goes; the key stays, so a file that lacks
                // the entry still differs from one that has it. The search then resumes one byte
                // on and finds further entries.
                if (close != std::string::npos) bytes.erase(at + key.size(), close - at - key.size());
            }
        return bytes;
    }
    if (extension != ".svg") return bytes;
    auto digits = [&bytes](size_t at) {
        while (at < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[at]))) ++at;
        return at;
    };
    auto word = [&bytes](size_t at) {
        return at < bytes.size() && std::isalnum(static_cast<unsigned char>(bytes[at]));
    };
    // Maps each id as cairo wrote it to its new name, so that a definition and all references to
    // it change alike. The numbers run across all kinds: with surface12 first and glyph3-12 next,
    // they become surface#1 and glyph#2, and a later surface12 is surface#1 again.
    std::map<std::string, std::string> renumbered;
    std::string stable;
    for (size_t i = 0; i < bytes.size();) {
        size_t end = i;
        std::string kind;
        // An id must start at a word boundary, so a prefix inside a longer word is left as it is.
        if (i == 0 || !word(i - 1))
            for (const std::string prefix : {"clip", "glyph", "image", "mask", "pattern", "source", "surface"}) {
                if (bytes.compare(i, prefix.size(), prefix) != 0) continue;
                size_t after = digits(i + prefix.size());
                // A prefix without a number, such as the element name image, is no id.
                if (after == i + prefix.size()) continue;
                // Takes a second number after a hyphen into the same id, so glyph3-12 is replaced
                // as a whole. A hyphen without digits behind it stays outside the id.
                if (after + 1 < bytes.size() && bytes[after] == '-' && digits(after + 1) > after + 1)
                    after = digits(after + 1);
                if (!word(after)) end = after, kind = prefix;
            }
        if (end == i) {
            stable += bytes[i++];
            continue;
        }
        auto [at, fresh] = renumbered.try_emplace(bytes.substr(i, end - i), "");
        // The new entry is already counted, so numbering starts at 1.
        if (fresh) at->second = kind + "#" + std::to_string(renumbered.size());
        stable += at->second;
        i = end;
    }
    return stable;
}

// Every file below `top` with its stable bytes, by its path below `top`.
std::map<std::string, std::string> TreeOf(const std::string& top) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(top))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), top).string()] = StableBytes(entry.path().string());
    return files;
}

class BatchWorkers : public testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"first", "second", "third", "fourth"})
            decks_.push_back(dir_.Write(std::string(name) + ".ppt",
                                        CompoundDeck(TextDeck({std::string(name) + " slide", "the end"}))));
    }
    // Runs a batch over the four decks with the given options and extra environment entries of the
    // form NAME=value. The output directory is the same for every call, so a test that calls this
    // repeatedly has to clear it in between.
    Result Batch(const std::vector<std::string>& options, const std::vector<std::string>& env) {
        std::vector<std::string> args = {"batch", "--no-progress", "--out", dir_ / "out"};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), decks_.begin(), decks_.end());
        return RunProgram(PPT7_CLI, args, "", env);
    }
    ScratchDir dir_;
    std::vector<std::string> decks_;
};

// A worker that crashes or hangs on one file costs that file only: with one
// worker, the files after it are converted by a fresh one, the manifest has
// every file, the temporary files of the lost result are removed, and no
// worker outlives the batch.
TEST_F(BatchWorkers, ACrashedOrHungWorkerCostsItsFileOnly) {
    struct Case {
        const char* variable;
        const char* timeout;  // the hung worker is killed a second after it (the others' files take 0.1 s)
        const char* status;
        const char* errorKind;
        const char* message;
    };
    // The abort case has a limit of 60 seconds so that the crash, not the clock, ends the worker;
    // signal 6 is SIGABRT. The hang case has a short limit because the test has to wait it out.
    for (const Case& c : {Case{"PPT7_TEST_WORKER_ABORT", "60", "failed", "worker-lost",
                               ": the worker process converting it was killed by signal 6"},
                          Case{"PPT7_TEST_WORKER_HANG", "2", "stopped", "stopped",
                               ": stopped: reading took longer than its time limit"}}) {
        for (const char* format : {"pdf", "png"}) {
            SCOPED_TRACE(std::string(c.variable) + " " + format);
            // Results of the previous round would satisfy the checks below even if this batch
            // wrote nothing.
            std::filesystem::remove_all(dir_ / "out");
            // The second of four decks: with one worker, one file is done before the loss and two
            // remain for the worker that replaces it.
            const std::string& victim = decks_[1];
            // What a worker killed in the middle of writing the victim's result leaves.
            const std::string partial = std::string(format) == "pdf" ? "out/.second.pdf.partial-Ab12Cd"
                                                                     : "out/second/.second-001.png.partial-Ab12Cd";
            std::filesystem::create_directories(std::filesystem::path(dir_ / partial).parent_path());
            dir_.Write(partial, std::string("half a picture"));
            Result r =
                Batch({"--to", format, "-j", "1", "--timeout", c.timeout}, {std::string(c.variable) + "=" + victim});
            EXPECT_EQ(r.status, 10) << r.err;
            EXPECT_NE(r.err.find("4 files: 3 converted, 0 damaged, 1 failed"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("ppt7: " + victim + c.message), std::string::npos) << r.err;

            auto manifest = Manifest(dir_ / "out/manifest.jsonl");
            ASSERT_EQ(manifest.size(), 4u);
            EXPECT_EQ(manifest[victim]["status"], c.status);
            EXPECT_EQ(manifest[victim]["errorKind"], c.errorKind);
            EXPECT_TRUE(manifest[victim]["output"].is_null());
            for (const std::string& deck : {decks_[0], decks_[2], decks_[3]}) {
                EXPECT_EQ(manifest[deck]["status"], "ok") << deck;
                EXPECT_EQ(manifest[deck]["slides"], 2) << deck;
                EXPECT_TRUE(std::filesystem::exists(manifest[deck]["output"].get<std::string>())) << deck;
            }
            for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_ / "out"))
                EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
            // There is no waiting here: the batch has already returned, and by then its workers
            // must be gone.
            EXPECT_EQ(ProcessesNaming(dir_ / "out"), std::vector<pid_t>{});
        }
    }
}

// What a batch draws is what ppt7 render (and ppt7 html) draws of each file,
// with the same slides and fields.
TEST_F(BatchWorkers, OutputsEqualThoseOfRenderByteForByte) {
    std::vector<std::string> decks = decks_;
    const std::string corpus = std::string(PPT7_CORPUS_DIR) + "/PPT95.ppt";
    if (std::filesystem::exists(corpus)) decks.push_back(corpus);
    struct Case {
        std::string format;
        std::vector<std::string> options;
    };
    for (const Case& c : {Case{"pdf", {}}, Case{"svg", {}}, Case{"png", {}}, Case{"html", {}},
                          Case{"pdf", {"--slides", "2-", "--fields", "placeholders"}}}) {
        SCOPED_TRACE(c.format + " " + testing::PrintToString(c.options));
        // The number of options keeps the two PDF cases apart: batch-pdf0 and batch-pdf4.
        const std::string out = dir_ / ("batch-" + c.format + std::to_string(c.options.size()));
        // Three workers for at least four decks means that some worker draws more than one, so
        // anything carried over from one deck to the next would show against the single runs.
        std::vector<std::string> args = {"batch", "--to", c.format, "-j", "3", "--no-progress", "--out", out};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), decks.begin(), decks.end());
        Result batch = Ppt7(args);
        ASSERT_EQ(batch.status, 0) << batch.err;
        for (const std::string& deck : decks) {
            const std::string stem = std::filesystem::path(deck).stem().string();
            const std::string alone = out + "-alone-" + stem;
            std::vector<std::string> single = {c.format == "html" ? "html" : "render", deck, "-o", alone};
            if (c.format != "html") single.insert(single.end(), {"--format", c.format});
            single.insert(single.end(), c.options.begin(), c.options.end());
            Result r = Ppt7(single);
            ASSERT_EQ(r.status, 0) << r.err;
            std::map<std::string, std::string> expected = TreeOf(alone);
            // A batch puts its PDFs side by side in the output directory, so the one of this deck
            // is picked out by name; the other formats have a folder for each deck, compared as a
            // tree.
            std::map<std::string, std::string> made =
                c.format == "pdf"
                    ? std::map<std::string, std::string>{{stem + ".pdf", StableBytes(out + "/" + stem + ".pdf")}}
                    : TreeOf(out + "/" + stem);
            // With nothing expected, the loop below would compare nothing and pass.
            ASSERT_FALSE(expected.empty());
            // Checked before the loop, because made[name] adds an empty entry for a file the batch
            // did not write. The sizes also catch files that only the batch made.
            EXPECT_EQ(made.size(), expected.size()) << deck;
            // Compared inside EXPECT_TRUE, so that a failure prints the deck and file name and not
            // two whole files.
            for (const auto& [name, bytes] : expected) EXPECT_TRUE(made[name] == bytes) << deck << ": " << name;
        }
    }
}

// Drawn outputs never go through a symbolic link: one where a deck's
// folder goes fails that file and leaves what it points to alone; a folder
// already there is replaced whole, a link inside it removed, not followed.
// html -o refuses a link where its pictures go.
TEST_F(BatchWorkers, DrawnOutputsAreWrittenThroughNoLink) {
    const std::string elsewhere = dir_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    dir_.Write("elsewhere/keep.txt", std::string("precious"));
    for (const char* format : {"svg", "png", "html"}) {
        SCOPED_TRACE(format);
        const std::string out = dir_ / (std::string("out-") + format);
        std::filesystem::create_directories(out + "/second");
        std::filesystem::create_directory_symlink(elsewhere, out + "/first");
        std::filesystem::create_directory_symlink(elsewhere, out + "/second/slides");
        dir_.Write(std::string("out-") + format + "/second/old.txt", std::string("an old result"));
        Result r = Ppt7({"batch", "--to", format, "--no-progress", "--out", out, decks_[0], decks_[1]});
        EXPECT_EQ(r.status, 10) << r.err;
        EXPECT_NE(r.err.find("ppt7: " + out +
                             "/first: a symbolic link in the output directory: nothing is written "
                             "through it\n"),
                  std::string::npos)
            << r.err;
        EXPECT_EQ(dir_.List("elsewhere"), std::vector<std::string>{"keep.txt"});
        EXPECT_TRUE(std::filesystem::is_symlink(out + "/first"));
        EXPECT_FALSE(std::filesystem::is_symlink(out + "/second/slides"));
        EXPECT_FALSE(std::filesystem::exists(out + "/second/old.txt"));
        auto manifest = Manifest(out + "/manifest.jsonl");
        EXPECT_EQ(manifest[decks_[0]]["status"], "failed");
        EXPECT_EQ(manifest[decks_[1]]["status"], "ok");
        EXPECT_EQ(dir_.List(std::string("out-") + format),
                  (std::vector<std::string>{"first", "manifest.jsonl", "second"}));
    }
    const std::string viewer = dir_ / "viewer";
    std::filesystem::create_directory(viewer);
    std::filesystem::create_directory_symlink(elsewhere, viewer + "/slides");
    Result html = Ppt7({"html", decks_[0], "-o", viewer});
    EXPECT_EQ(html.status, 8) << html.err;
    EXPECT_EQ(dir_.List("elsewhere"), std::vector<std::string>{"keep.txt"});
}

// A render stopped at the time limit leaves nothing under a final name, nor
// any temporary file.
TEST_F(BatchWorkers, AStoppedRenderLeavesNothing) {
    for (const char* format : {"pdf", "svg", "png", "html"}) {
        SCOPED_TRACE(format);
        const std::string out = dir_ / (std::string("out-") + format);
        Result r = Ppt7({"batch", "--to", format, "--timeout", "0.000001", "--no-progress", "--out", out, decks_[0]});
        EXPECT_EQ(r.status, 10) << r.err;
        EXPECT_EQ(Manifest(out + "/manifest.jsonl")[decks_[0]]["status"], "stopped");
        EXPECT_EQ(dir_.List(std::string("out-") + format), std::vector<std::string>{"manifest.jsonl"});
    }
}

// A full disk costs results, not the manifest: it tells every file, those
// that found no room as failed (a tmpfs of 200 KB in a mount namespace of
// its own; skipped where one cannot be made).
TEST_F(BatchWorkers, TheManifestSurvivesAFullDisk) {
    if (RunProgram("/usr/bin/unshare", {"-m", "true"}).status != 0) GTEST_SKIP() << "no mount namespace";
    std::vector<std::string> decks;
    for (int i = 0; i < 40; ++i) {
        std::vector<std::string> texts;
        for (int k = 0; k < 6; ++k) texts.push_back("deck " + std::to_string(i) + " slide " + std::to_string(k));
        decks.push_back(dir_.Write("many" + std::to_string(i) + ".ppt", CompoundDeck(TextDeck(texts))));
    }
    const std::string disk = dir_ / "disk";
    std::filesystem::create_directory(disk);
    std::string command = "mount -t tmpfs -o size=200k tmpfs " + disk + " && " + PPT7_CLI + " batch --to png -j 4 " +
                          "--no-progress --out " + disk + "/out";
    for (const std::string& deck : decks) command += " " + deck;
    command += "; status=$?; cp " + disk + "/out/manifest.jsonl " + (dir_ / "manifest.jsonl") + "; ls -a " + disk +
               "/out; exit $status";
    Result r = RunProgram("/usr/bin/unshare", {"-m", "/bin/sh", "-c", command});
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_EQ(r.out.find(".partial-"), std::string::npos) << r.out;
    auto manifest = Manifest(dir_ / "manifest.jsonl");
    EXPECT_EQ(manifest.size(), decks.size());
    size_t ok = 0, failed = 0;
    for (const auto& [file, line] : manifest) {
        if (line["status"] == "ok") ++ok;
        if (line["status"] == "failed" && line["errorKind"] == "output") ++failed;
    }
    EXPECT_GT(ok, 0u);
    EXPECT_GT(failed, 0u);
    EXPECT_EQ(ok + failed, decks.size());
}

// SIGINT or SIGTERM to the batch ends its workers with it; so does SIGKILL,
// which the batch cannot catch (each worker watches it). The first two
// leave the manifest: the files done, the one stopped, those not started;
// and nothing partial.
TEST_F(BatchWorkers, InterruptingTheBatchLeavesNoWorkers) {
    for (int signal : {SIGTERM, SIGINT, SIGKILL}) {
        SCOPED_TRACE(strsignal(signal));
        const std::string out = dir_ / ("out-" + std::to_string(signal));
        std::vector<std::string> args = {PPT7_CLI, "batch", "--to", "svg", "-j", "2", "--no-progress", "--out", out};
        args.insert(args.end(), decks_.begin(), decks_.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        std::vector<std::string> env = {"PPT7_TEST_WORKER_HANG=" + decks_[0]};
        for (char** e = environ; *e != nullptr; ++e) env.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t batch = 0;
        ASSERT_EQ(posix_spawn(&batch, PPT7_CLI, &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);

        // The batch and its two workers, one of them hung on the first deck.
        EXPECT_TRUE(Eventually([&] { return ProcessesNaming(out).size() == 3; }));
        kill(batch, signal);
        int status = 0;
        ASSERT_EQ(waitpid(batch, &status, 0), batch);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
        EXPECT_TRUE(Eventually([&] { return ProcessesNaming(out).empty(); }));
        for (pid_t left : ProcessesNaming(out)) kill(left, SIGKILL);
        if (signal == SIGKILL) continue;
        auto manifest = Manifest(out + "/manifest.jsonl");
        ASSERT_EQ(manifest.size(), decks_.size());
        EXPECT_EQ(manifest[decks_[0]]["status"], "stopped");
        EXPECT_EQ(manifest[decks_[0]]["errorKind"], "interrupted");
        for (const std::string& deck : decks_) {
            const std::string stem = std::filesystem::path(deck).stem().string();
            const json& line = manifest[deck];
            EXPECT_TRUE(line["status"] == "ok" || line["status"] == "not-started" ||
                        (line["status"] == "stopped" && line["errorKind"] == "interrupted"))
                << line;
            EXPECT_EQ(std::filesystem::exists(out + "/" + stem), line["status"] == "ok") << line;
        }
        for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
            EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
    }
}

}  // namespace
}  // namespace ppt7::clitest

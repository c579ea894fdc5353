// Bad input and bad use: each gets one clear line naming the file and what is
// wrong, its own exit status, no output, and never a crash.
#include <gsf/gsf.h>

#include <random>
#include <set>

#include "cli_support.h"

namespace ppt7::clitest {
namespace {

using test::Bytes;

// A compound file with these streams ("a/b" puts b in storage a), written
// with libgsf.
Bytes CompoundWith(const std::vector<std::pair<std::string, Bytes>>& streams) {
    // The library has to be initialised before its types are used.
    gsf_init();
    // The file is built in memory: root writes into this output, and the finished bytes are taken
    // from it at the end.
    GsfOutput* memory = gsf_output_memory_new();
    GsfOutfile* root = gsf_outfile_msole_new(memory);
    for (const auto& [name, bytes] : streams) {
        // A stream without a slash goes straight into the root. Only the first slash splits a
        // name, so one level of storage can be made.
        GsfOutfile* parent = root;
        std::string leaf = name;
        size_t slash = name.find('/');
        if (slash != std::string::npos) {
            // TRUE makes the child a storage, FALSE below makes it a stream. A storage is created
            // for each entry with a slash, so two entries with the same prefix would not share
            // one.
            parent = GSF_OUTFILE(gsf_outfile_new_child(root, name.substr(0, slash).c_str(), TRUE));
            leaf = name.substr(slash + 1);
        }
        // Nothing here looks for a name already used, so a repeated name gives a second stream;
        // TwoStreamsNamedPowerPointDocument relies on that.
        GsfOutput* child = gsf_outfile_new_child(parent, leaf.c_str(), FALSE);
        gsf_output_write(child, bytes.size(), bytes.data());
        // Children are closed before what holds them: the stream first, then its storage, and the
        // root after the loop.
        gsf_output_close(child);
        g_object_unref(child);
        // Only a storage made in this pass is closed and released here; the root is still needed
        // for the streams that follow.
        if (parent != root) {
            gsf_output_close(GSF_OUTPUT(parent));
            g_object_unref(parent);
        }
    }
    // Closing the root completes the file by writing its directory and allocation tables, so the
    // bytes may be fetched only after this.
    gsf_output_close(GSF_OUTPUT(root));
    g_object_unref(root);
    // The pointer leads into the buffer of the memory output, so the bytes are copied into out
    // before that output is released.
    const guint8* data = gsf_output_memory_get_bytes(GSF_OUTPUT_MEMORY(memory));
    Bytes out(data, data + gsf_output_size(memory));
    g_object_unref(memory);
    return out;
}

// Stands for the later format in several places: alone, beside an "EncryptedSummary" stream, and
// as the copy in a sub-storage. The expected messages differ by what surrounds it.
const Bytes kLaterFormat = {0x0F, 0x00, 0xE8, 0x03, 0x10, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The tests share Expect for runs that must print nothing but one error line. Tests whose run also
// prints text, or whose message names no input file, check the result themselves.
class Errors : public testing::Test {
protected:
    // One line on standard error that names the file, nothing on standard
    // output, and the status.
    void Expect(const std::vector<std::string>& args, int status, const std::string& file, const std::string& what) {
        Result r = Ppt7(args);
        EXPECT_EQ(r.status, status) << what << "\n" << r.err;
        EXPECT_EQ(r.out, "") << what;
        // With 0 as its start, rfind tries only the first position, so this asks whether the
        // message begins with the prefix. The other tests use the same form.
        EXPECT_EQ(r.err.rfind("ppt7: " + file + ": ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(what), std::string::npos) << r.err;
        // Exactly one newline: a second message, or a line without its end, fails.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    ScratchDir dir_;
};

TEST_F(Errors, FilesTheFilterCannotRead) {
    std::string missing = dir_ / "missing.ppt";
    // A missing file and one that cannot be read have statuses of their own, 3 and 4, apart from 5
    // and 6 for files that were read but hold no deck.
    Expect({"text", missing}, 3, missing, "no such file");
    Expect({"info", dir_.path()}, 4, dir_.path(), "cannot read the file: it is a directory");

    // Status 5 is for bytes that are neither kind of input, or a compound file too damaged to
    // open; 6 is for a sound compound file without a PowerPoint 7 presentation. The text given
    // need only be part of the message. "locked.ppt" and "later.ppt" hold the same main stream,
    // and the "EncryptedSummary" stream alone turns the answer into an encrypted presentation.
    struct Case {
        const char* name;
        Bytes bytes;
        int status;
        const char* what;
    } cases[] = {
        {"empty.ppt", {}, 5, "not a presentation: neither a compound file nor a PowerPoint 7 presentation stream"},
        {"text.ppt", Bytes{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!', '!', '!'}, 5,
         "not a presentation"},
        {"broken.ppt", Bytes{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 1, 2, 3}, 5,
         "not a presentation: a damaged compound file"},
        {"nostream.ppt", CompoundWith({{"Other", Bytes(100, 1)}}), 6,
         "no presentation stream: the compound file has no \"PowerPoint Document\" stream"},
        {"later.ppt", CompoundWith({{"PowerPoint Document", kLaterFormat}, {"Current User", Bytes(20, 0)}}), 6,
         "not a PowerPoint 7 presentation: the compound file holds a PowerPoint 97-2003 presentation, a later "
         "format than PowerPoint 7"},
        // What other programs' compound files hold, told by their streams' names.
        {"letter.doc", CompoundWith({{"WordDocument", Bytes(100, 1)}, {"1Table", Bytes(100, 1)}}), 6,
         "not a PowerPoint 7 presentation: the compound file holds a Word document"},
        {"sheet.xls", CompoundWith({{"Workbook", Bytes(100, 1)}}), 6,
         "not a PowerPoint 7 presentation: the compound file holds an Excel workbook"},
        {"sheet95.xls", CompoundWith({{"Book", Bytes(100, 1)}}), 6,
         "not a PowerPoint 7 presentation: the compound file holds an Excel workbook"},
        {"locked.pptx", CompoundWith({{"EncryptionInfo", Bytes(100, 1)}, {"EncryptedPackage", Bytes(100, 1)}}), 6,
         "not a PowerPoint 7 presentation: the compound file holds an encrypted document (a password-protected "
         "Office file of 2007 or later)"},
        {"locked.ppt", CompoundWith({{"PowerPoint Document", kLaterFormat}, {"EncryptedSummary", Bytes(100, 1)}}),
         6, "not a PowerPoint 7 presentation: the compound file holds an encrypted PowerPoint 97-2003 presentation"},
        {"unknown.ppt", CompoundWith({{"PowerPoint Document", Bytes(100, 7)}}), 6,
         "no presentation stream: \"PowerPoint Document\" is not a PowerPoint 7 presentation"},
    };
    for (const Case& c : cases) {
        std::string file = dir_.Write(c.name, c.bytes);
        // The four subcommands that print to standard output must agree on the status and message
        // for a file.
        for (const char* command : {"text", "json", "info", "trace"}) Expect({command, file}, c.status, file, c.what);
    }
}

// A stream cut where its index is: one line that says so, and no output.
TEST_F(Errors, DamagedDataSaysWhereReadingStopped) {
    Bytes stream = test::BuildPresentation(TextDeck({"one", "two"}));
    const size_t whole = stream.size();
    // For an odd size the larger half is cut off: of 1001 bytes 500 stay and 501 are missing. The
    // message is therefore checked against whole - whole / 2 and not whole / 2.
    stream.resize(whole / 2);
    std::string file = dir_.Write("damaged.ppt", stream);
    Result r = Ppt7({"info", file});
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "ppt7: " + file + ": damaged data: the presentation stream is cut " +
                         std::to_string(whole - whole / 2) +
                         " bytes before its end, where its index is: nothing of it can be read\n");

    // Damage inside a slide says where reading stopped.
    std::string slide = dir_.Write("slide.ppt", test::BuildWithDamagedSlide(TextDeck({"one", "two"}), 1));
    // With salvage turned off, reading ends at the damage. The text of the slide before it is
    // still printed, though the status is 7, which is why Expect does not fit here.
    Result inSlide = Ppt7({"text", "--no-salvage", slide});
    EXPECT_EQ(inSlide.status, 7);
    EXPECT_EQ(inSlide.out, "one\n");
    EXPECT_EQ(inSlide.err.rfind("ppt7: " + slide + ": damaged data in slide 2: reading stopped at byte ", 0), 0u)
        << inSlide.err;
}

// The PowerPoint 7 stream at the root is read, not a copy in a sub-storage;
// info and the JSON say the copy is there.
TEST_F(Errors, RootStreamIsReadBesideALaterCopy) {
    Bytes stream = test::BuildPresentation(TextDeck({"from the root"}));
    std::string file = dir_.Write("dual.ppt", CompoundWith({{"PowerPoint Document", stream},
                                                            {"PP97_DUALSTORAGE/PowerPoint Document", kLaterFormat}}));
    // The same stream without the copy, so that the notes about the copy are also shown to stay
    // away when there is none.
    std::string plain = dir_.Write("plain.ppt", CompoundWith({{"PowerPoint Document", stream}}));
    Result r = Ppt7({"text", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "from the root\n");

    struct Case {
        std::string file;
        bool copy;
    } cases[] = {{file, true}, {plain, false}};
    // Each file goes through the plain info, the JSON of info and the json subcommand, which must
    // tell the same about the copy.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Result info = Ppt7({"info", c.file});
        ASSERT_EQ(info.status, 0) << info.err;
        // The newline is part of both texts: without it the short one would also be found at the
        // start of the long one.
        EXPECT_NE(info.out.find(c.copy ? "Container:     compound file, with a PowerPoint 97 copy (PP97_DUALSTORAGE, "
                                         "not read)\n"
                                       : "Container:     compound file\n"),
                  std::string::npos)
            << info.out;
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"info", "--json", c.file}, std::vector<std::string>{"json", c.file}}) {
            Result j = Ppt7(args);
            ASSERT_EQ(j.status, 0) << j.err;
            // For the plain file the key must be there and false; a missing key would not pass for
            // false.
            EXPECT_EQ(ParseJson(j.out)["laterFormatCopy"], c.copy) << args[0];
        }
    }
}

// A directory that names two streams "PowerPoint Document": the first that
// is a PowerPoint 7 presentation is read, with one warning; a damaged
// "Header" stream that took the name does not hide an intact deck.
TEST_F(Errors, TwoStreamsNamedPowerPointDocument) {
    Bytes first = test::BuildPresentation(TextDeck({"first"}));
    Bytes second = test::BuildPresentation(TextDeck({"second"}));
    std::string header = "Microsoft (R) PowerPoint (R) Windows  ";
    // The text is filled up with zero bytes to 57. The case below copies it by iterators, which
    // keep those zeros, where a C string would end at the first.
    header.resize(57, '\0');
    struct Case {
        const char* name;
        Bytes a, b;
        std::string text, warning;
    } cases[] = {
        {"two decks", first, second, "first\n", "the first is read"},
        {"a renamed header first", Bytes(header.begin(), header.end()), second, "second\n",
         "the number 2 is read, the first that is a PowerPoint 7 presentation"},
    };
    for (const Case& c : cases) {
        // The order of the pairs is the order in which the streams are written. In the first case
        // both are decks and the first wins; in the second the first is no deck, and the message
        // calls the other number 2, counting from 1.
        std::string file =
            dir_.Write("twice.ppt", CompoundWith({{"PowerPoint Document", c.a}, {"PowerPoint Document", c.b}}));
        Result r = Ppt7({"text", file});
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.text) << c.name;
        // The whole of standard error is compared, so a second warning would fail. A warning alone
        // leaves the status at 0.
        EXPECT_EQ(r.err, "ppt7: " + file + ": warning: the compound file has 2 streams named " +
                             "\"PowerPoint Document\": " + c.warning + "\n")
            << c.name;
    }
}

// Out of memory is said so, with its own status, and leaves no output file.
TEST_F(Errors, OutOfMemoryIsReportedCleanly) {
    // A sanitized program reserves far more address space than the limit allows and would fail
    // before reading its input.
    if (std::string(PPT7_SANITIZE_FLAGS).size() > 0) GTEST_SKIP() << "the sanitizers need more address space";
    // 300 MB on standard input, read under a limit of 200 MB of address space.
    std::string command = "head -c 300000000 /dev/zero | (ulimit -v 200000; exec '" + std::string(PPT7_CLI) +
                          "' json -o '" + (dir_ / "out.json") + "' -)";
    Result r = RunProgram("/bin/sh", {"-c", command});
    EXPECT_EQ(r.status, 12) << r.err;
    EXPECT_EQ(r.err, "ppt7: out of memory\n");
    // The directory is empty, so neither "out.json" nor a temporary file beside it has been left.
    EXPECT_EQ(dir_.List(), std::vector<std::string>{});
}

TEST_F(Errors, BadCommandLines) {
    // A good deck, so that where a file is given only the command line can be what is refused.
    std::string file = dir_.Write("deck.ppt", CompoundDeck(TextDeck({"one"})));
    // In order: no subcommand, an unknown one, no file, a misspelt option, two subcommands without
    // their output directory, then values outside what an option takes. All end with status 2.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"frobnicate", file},
        {"text"},
        {"info", file, "--jsn"},
        {"pictures", file},
        {"batch", file},
        {"batch", "--out", dir_ / "o", "--jobs", "0", file},
        {"batch", "--out", dir_ / "o", "--format", "pdf", file},
        {"text", "--fields", "sometimes", file},
    };
    for (const auto& args : cases) {
        Result r = Ppt7(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args) << r.err;
        EXPECT_EQ(r.out, "") << testing::PrintToString(args);
        EXPECT_EQ(r.err.rfind("ppt7: ", 0), 0u) << r.err;
    }
}

TEST_F(Errors, UnknownSubcommandIsNamedAndVersionIsTold) {
    std::string file = dir_.Write("deck.ppt", CompoundDeck(TextDeck({"one"})));
    // In the second command line the value of "--filter" must not be taken for the subcommand. In
    // both, the subcommand is the last argument but one: index 0 of two arguments, index 2 of
    // four.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"frobnicate", file}, {"--filter", PPT7_FILTER_SO, "txt", file}}) {
        Result r = Ppt7(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err.rfind("ppt7: unknown subcommand \"" + args[args.size() - 2] + "\"", 0), 0u) << r.err;
    }
    Result version = Ppt7({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out.rfind("ppt7 ", 0), 0u) << version.out;
    // The version starts at offset 5, after "ppt7 ". The first character that is neither digit nor
    // point has to be the very last one: in "ppt7 1.2.3\n", of 11 characters, it is found at 10.
    EXPECT_EQ(version.out.find_first_not_of("0123456789.", 5), version.out.size() - 1) << version.out;
    EXPECT_EQ(std::count(version.out.begin(), version.out.end(), '.'), 2) << version.out;
}

// Every subcommand reads a deck from a pipe when its file is "-".
TEST_F(Errors, EverySubcommandReadsAPipe) {
    std::string file = dir_.Write("deck.ppt", CompoundDeck(TextDeck({"piped"})));
    // An empty expected text is found in any output, so for the last three only the status is
    // checked in the loop. Two of their directories are looked at afterwards.
    struct Case {
        std::vector<std::string> args;
        std::string expected;  // in standard output
    } cases[] = {
        {{"text", "-"}, "piped\n"},
        {{"info", "-"}, "File:          standard input\n"},
        {{"json", "-"}, "\"text\":\"piped\""},
        {{"trace", "-"}, "SoBreakOut"},
        {{"pictures", "-", "-o", dir_ / "pictures"}, ""},
        {{"render", "-", "-o", dir_ / "render"}, ""},
        {{"html", "-", "-o", dir_ / "html"}, ""},
    };
    for (const Case& c : cases) {
        std::string command = "cat '" + file + "' | '" + PPT7_CLI + "'";
        // Each argument is put in single quotes for the shell, which works as long as none
        // contains a single quote.
        for (const std::string& arg : c.args) command += " '" + arg + "'";
        Result r = RunProgram("/bin/sh", {"-c", command});
        EXPECT_EQ(r.status, 0) << command << ": " << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << command << ": " << r.out.substr(0, 500);
    }
    // The drawn outputs are named after no file.
    EXPECT_EQ(dir_.List("render"), std::vector<std::string>{"presentation.pdf"});
    EXPECT_EQ(dir_.List("html"), (std::vector<std::string>{"index.html", "slides"}));
    // An empty standard input ends like an empty file, with status 5, but the message says
    // "standard input" where a path would stand.
    Result empty = Ppt7({"text", "-"}, "");
    EXPECT_EQ(empty.status, 5);
    EXPECT_EQ(empty.err.rfind("ppt7: standard input: not a presentation", 0), 0u) << empty.err;
}

// Text helpers of the test below.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    // The search goes on behind the inserted text, so a replacement that contains the searched
    // text is not replaced again. The searched text must not be empty: it would be found at every
    // position and the loop would not end.
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
        text.replace(at, from.size(), to);
    return text;
}
std::string OneSpaced(const std::string& text) {
    std::string out;
    for (char c : text) {
        bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        // A space is kept only after a character that is not one, so a run becomes one space and
        // leading ones vanish; one trailing space may stay. " a \n b " becomes "a b ".
        if (!space || (!out.empty() && out.back() != ' ')) out.push_back(space ? ' ' : c);
    }
    return out;
}
// Capitals are left out, so an option name ends before a placeholder written directly after it.
bool OptionCharacter(char c) { return std::islower(static_cast<unsigned char>(c)) || std::isdigit(c) || c == '-'; }
// The option at `at` ("-o", "--no-salvage"), or "" when none begins there.
std::string OptionAt(const std::string& text, size_t at) {
    // At most two minus signs are taken as the start. An offset of npos takes none and gives "",
    // so callers may pass a failed search on.
    size_t end = at;
    while (end < text.size() && text[end] == '-' && end - at < 2) ++end;
    // Refuses text with no minus sign, with nothing behind it, or with a third one. "-o, " passes
    // and gives "-o"; "---" gives "".
    if (end == at || end >= text.size() || !OptionCharacter(text[end]) || text[end] == '-') return "";
    while (end < text.size() && OptionCharacter(text[end])) ++end;
    return text.substr(at, end - at);
}

// The manual page and the help tell the same options, exit statuses and
// places where the filter library is looked for.
TEST_F(Errors, ManualPageAndHelpAgree) {
    std::string manual = ReadFile(std::string(PPT7_SOURCE_DIR) + "/docs/ppt7.1");
    ASSERT_FALSE(manual.empty());
    // As the manual reads: roff's escaped minus signs as minus signs, no font changes.
    std::string plain = Replaced(manual, "\\-", "-");
    // The font changes are removed because they would stand in the middle of names and phrases and
    // keep the searches below from finding them.
    for (const char* font : {"\\fB", "\\fI", "\\fR", "\\fP"}) plain = Replaced(plain, font, "");
    // The general help comes first, so the list of exit statuses read further down is the first
    // one in the joined text.
    std::string helps = Ppt7({"--help"}).out;
    for (const char* command : {"text", "info", "json", "pictures", "trace", "grep", "batch", "render", "html"})
        helps += Ppt7({command, "--help"}).out;

    // Options as the help lists them: at the start of a line, "  -h,--help",
    // "  --timeout SECONDS:..." or "  --no-progress{false}".
    std::set<std::string> inHelp;
    for (size_t at = helps.find("\n  -"); at != std::string::npos; at = helps.find("\n  -", at + 1)) {
        // The match is a newline, two spaces and a minus sign, so at + 3 is where the names start.
        // They end at the first character that opens a value, default or description: "  --timeout
        // SECONDS:" gives "--timeout", "  -h,--help" gives "-h,--help".
        std::string names = helps.substr(at + 3, helps.find_first_of(" \n{:=", at + 3) - at - 3);
        // Splits at the commas; for the last name the missing comma counts as the end. "-h,--help"
        // has 9 characters: the first comma is at 2, the next start is 3, the end is 9, and a
        // start of 10 stops the loop.
        for (size_t start = 0; start <= names.size();) {
            size_t comma = std::min(names.find(',', start), names.size());
            inHelp.insert(names.substr(start, comma - start));
            start = comma + 1;
        }
    }
    // Makes sure that the names were really picked out, long and short, before the loop over them
    // is relied on; an empty set would pass it without a check.
    ASSERT_TRUE(inHelp.count("--no-salvage") && inHelp.count("--null") && inHelp.count("-0")) << inHelp.size();
    for (const std::string& name : inHelp)
        EXPECT_NE(plain.find(name), std::string::npos) << name << " is in the help, not in the manual page";
    // Options as the manual lists them: the tagged paragraphs of OPTIONS.
    size_t options = plain.find("\n.SH OPTIONS"), statusSection = plain.find("\n.SH EXIT STATUS");
    // The loop below runs from one section heading to the other, so their order matters. A missing
    // OPTIONS section gives npos, which is not less than anything, and fails here.
    ASSERT_LT(options, statusSection);
    // The search result npos is not below statusSection either, so this one condition ends the
    // loop at the next section and at the end of the text.
    for (size_t at = plain.find("\n.TP\n.B", options); at < statusSection; at = plain.find("\n.TP\n.B", at + 1)) {
        size_t name = plain.find('-', at);
        // Only the first name of a tagged paragraph is looked up; a second one on the same line is
        // not.
        std::string first = OptionAt(plain, name);
        EXPECT_TRUE(inHelp.count(first)) << first << " is in the manual page, not in the help";
    }
    // Each exit status of the help ("  7   damaged data") is in the manual's list.
    int statuses = 0;
    // The step at the end counts a status only after it has been checked, since break leaves the
    // loop before it. The bound of 100 ends the loop in any case.
    for (size_t at = helps.find("Exit status:\n"); at != std::string::npos && statuses < 100; ++statuses) {
        // Starting one further finds the next line indented by two spaces; the first is the one
        // right after the heading. The list ends at the first such line that has no digit in its
        // third column.
        at = helps.find("\n  ", at + 1);
        if (at == std::string::npos || !std::isdigit(static_cast<unsigned char>(helps[at + 3]))) break;
        // Takes the characters up to the next space: "  7   damaged data" gives "7", which the
        // manual must have as a bold tag on a line of its own.
        std::string code = helps.substr(at + 3, helps.find(' ', at + 3) - at - 3);
        EXPECT_NE(plain.find("\n.B " + code + "\n"), std::string::npos) << "exit status " << code;
    }
    // Guards against a list that was not recognised, for which the loop would end at once and
    // check nothing.
    EXPECT_GE(statuses, 14);
    // Help and manual break their lines at different places, so the phrases are searched with each
    // run of white space made one space.
    const std::string helpWords = OneSpaced(helps), manualWords = OneSpaced(plain);
    for (const char* place : {"--filter", "$PPT7_FILTER", "../lib/libppt7filter.so beside the program",
                              "the directory of the host toolkit library", "the system's library search path"}) {
        EXPECT_NE(helpWords.find(place), std::string::npos) << place;
        EXPECT_NE(manualWords.find(place), std::string::npos) << place;
    }
}

TEST_F(Errors, HelpForEverySubcommand) {
    // The exit statuses must be in the help of each subcommand, not only in the general one.
    for (const char* command : {"text", "info", "json", "pictures", "trace", "grep", "batch", "render", "html"}) {
        Result r = Ppt7({command, "--help"});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_NE(r.out.find("Usage:"), std::string::npos) << command;
        EXPECT_NE(r.out.find("Exit status:"), std::string::npos) << command;
    }
}

TEST_F(Errors, FilterThatCannotBeLoaded) {
    std::string file = dir_.Write("deck.ppt", CompoundDeck(TextDeck({"one"})));
    std::string notLibrary = dir_.Write("fake.so", std::string("not a library"));
    // One path that does not exist and one file that is no library: both get the same message with
    // the path, and status 9.
    for (const std::string& filter : {dir_ / "none.so", notLibrary}) {
        Result r = Ppt7({"--filter", filter, "text", file});
        EXPECT_EQ(r.status, 9) << r.err;
        EXPECT_NE(r.err.find("ppt7: " + filter + ": cannot load the filter library"), std::string::npos) << r.err;
        // The same paths given through the environment variable must fail too, not be passed over
        // for another place.
        Result env = RunProgram(PPT7_CLI, {"text", file}, "", {"PPT7_FILTER=" + filter});
        EXPECT_EQ(env.status, 9) << env.err;
    }
    // A library that is not a filter.
    Result other = Ppt7({"--filter", "libm.so.6", "text", file});
    EXPECT_EQ(other.status, 9);
    EXPECT_NE(other.err.find("not a filter library: it has no KxGetRtns"), std::string::npos) << other.err;
    // The option also stands after the subcommand, and the built filter works.
    Result ok = Ppt7({"text", "--filter", PPT7_FILTER_SO, file});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.out, "one\n");
}

TEST_F(Errors, OutputThatCannotBeWritten) {
    std::string file = dir_.Write("deck.ppt", CompoundDeck(TextDeck({"one"})));
    // The parent directories do not exist, so the output file cannot be created. The message names
    // the output and not the deck.
    std::string target = dir_ / "no/such/dir/out.txt";
    Result r = Ppt7({"text", "-o", target, file});
    EXPECT_EQ(r.status, 8);
    EXPECT_EQ(r.err.rfind("ppt7: " + target + ": cannot create", 0), 0u) << r.err;
}

TEST_F(Errors, StandardOutputThatCannotBeWritten) {
    std::string file = dir_.Write("deck.ppt", CompoundDeck(TextDeck({"one"})));
    for (const char* command : {"text", "json", "info", "trace"}) {
        // Writing to /dev/full fails as on a full disk, though opening it works. Output held in a
        // buffer may meet the error only when it is flushed, so a program that ignores that last
        // step would end with 0.
        Result r = RunProgram(PPT7_CLI, {command, file}, "", {}, "/dev/full");
        EXPECT_EQ(r.status, 8) << command << r.err;
        EXPECT_EQ(r.err.rfind("ppt7: standard output: cannot write", 0), 0u) << r.err;
    }
}

// Cut and scrambled decks end in one of the documented statuses, never in a
// crash or a hang.
TEST_F(Errors, CutAndScrambledDecksNeverCrash) {
    test::PresentationPlan plan = TextDeck({"one two", "three\rfour", "five"});
    Bytes stream = test::BuildPresentation(plan);
    // The seed is fixed and the sequence of mt19937 is set by the standard, so a variant number in
    // a failure means the same bytes on the next run.
    std::mt19937 random(7);
    std::vector<Bytes> variants;
    // The step is more than a 23rd of the size, so there are at most 23 cuts: 2300 bytes give a
    // step of 101 and cuts at 0, 101 and so on to 2222. The first is an empty stream, and the
    // whole one is not among them.
    for (size_t cut = 0; cut < stream.size(); cut += stream.size() / 23 + 1)
        variants.emplace_back(stream.begin(), stream.begin() + static_cast<long>(cut));
    for (int i = 0; i < 30; ++i) {
        Bytes scrambled = stream;
        // Up to four bytes change, as a place may be drawn twice or a byte get the value it had.
        // Since C++17 the right side of an assignment is evaluated first, so the value is drawn
        // before the place and the order does not depend on the compiler.
        for (int k = 0; k < 4; ++k) scrambled[random() % scrambled.size()] = static_cast<uint8_t>(random());
        variants.push_back(scrambled);
    }
    for (size_t i = 0; i < variants.size(); ++i) {
        std::string file = dir_.Write("variant.ppt", variants[i]);
        Result r = Ppt7({"json", file});
        // A deck may still be readable (0), no longer be known as one (5) or be damaged (7); the
        // other documented statuses would be wrong for these files.
        EXPECT_TRUE(r.status == 0 || r.status == 5 || r.status == 7) << "variant " << i << ": " << r.status << r.err;
        // What is printed for a damaged deck has to be JSON as well. Status 5 is left out because
        // the json subcommand prints nothing then.
        if (r.status == 0 || r.status == 7) ParseJson(r.out);
    }
}

}  // namespace
}  // namespace ppt7::clitest

// Running programs for the command tests, scratch directories, small decks.
#include "cli_support.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

// POSIX leaves this declaration to the program; RunProgram copies the environment from it.
extern char** environ;

namespace ppt7::clitest {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, just as an empty file does, so a test that
// cares must check that the file exists.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The streams are files in a scratch directory, not pipes, so a program that writes much to both
// outputs cannot block on a full pipe. The directory goes when the function returns, so the
// outputs are read into the result first.
Result RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input,
                  const std::vector<std::string>& env, const std::string& stdoutTo) {
    ScratchDir io;
    std::string inPath = io.Write("stdin", input), errPath = io / "stderr";
    std::string outPath = stdoutTo.empty() ? io / "stdout" : stdoutTo;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opened in the child as descriptors 0, 1 and 2, so the test's own streams are left alone. The
    // outputs are truncated, which also applies to an existing `stdoutTo`.
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);

    // The vector is complete before any pointer into it is taken; adding a string later could move
    // the others and leave argv dangling. The same order is kept for the environment below. Both
    // arrays must end in a null pointer.
    std::vector<std::string> argStrings = {program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStrings;
    for (char** e = environ; *e != nullptr; ++e) envStrings.emplace_back(*e);
    envStrings.insert(envStrings.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);

    Result result;
    pid_t pid = 0;
    // There is no search of PATH: `program` must be a path. The error comes back as the return
    // value.
    int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The failure is recorded without stopping the test, which gets a result whose status is still
    // -1.
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << program;
        return result;
    }
    int status = 0;
    // Waits without a time limit, so a program that hangs hangs the test.
    waitpid(pid, &status, 0);
    // An exit with 2 gives 2; a death by signal 9 gives 137, as a shell reports it.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    // With `stdoutTo` given, `out` stays empty and the caller looks at that file.
    if (stdoutTo.empty()) result.out = ReadFile(outPath);
    result.err = ReadFile(errPath);
    return result;
}

Result Ppt7(const std::vector<std::string>& args, const std::string& input) {
    return RunProgram(PPT7_CLI, args, input);
}

ScratchDir::ScratchDir() {
    // mkdtemp writes the chosen name over the six X's in place, so `pattern` must be a writable
    // string of our own and holds the real path afterwards.
    std::string pattern = (fs::temp_directory_path() / "ppt7-cli-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch directory");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    // The overload with an error code does not throw for file system errors, which would end the
    // program from a destructor. What cannot be removed is left behind.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

// Replaces a file of that name. A name with a directory in it needs that directory to exist
// already.
std::string ScratchDir::Write(const std::string& name, const test::Bytes& bytes) const {
    std::string p = *this / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
}

std::string ScratchDir::Write(const std::string& name, const std::string& text) const {
    // The conversion to Bytes picks the other overload; passing `text` on would call this one
    // again without end.
    return Write(name, test::Bytes(text.begin(), text.end()));
}

std::vector<std::string> ScratchDir::List(const std::string& sub) const {
    std::vector<std::string> names;
    std::error_code ec;
    // With the error code, a directory that does not exist gives an empty list instead of an
    // exception. Subdirectories are listed by name but not entered.
    for (const auto& entry : fs::directory_iterator(sub.empty() ? path_ : *this / sub, ec))
        names.push_back(entry.path().filename().string());
    // The order of a directory's entries is unspecified; sorting lets tests compare whole lists.
    std::sort(names.begin(), names.end());
    return names;
}

test::TextFramePlan TextOf(const std::string& text, uint32_t size, uint16_t styleBits) {
    test::TextFramePlan t;
    t.text = text;
    test::CharRunFields run;
    // The run also covers the paragraph end that closes the text: "Cost" has a count of 5. The
    // size is in bytes, so this fits text of one byte a character.
    run.count = static_cast<uint32_t>(text.size()) + 1;
    run.size = size;
    run.styleBits = styleBits;
    t.charRuns = {run};
    return t;
}

test::PresentationPlan TextDeck(const std::vector<std::string>& slideTexts) {
    test::PresentationPlan plan;
    plan.slides.resize(slideTexts.size());
    for (size_t i = 0; i < slideTexts.size(); ++i) {
        plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
        std::string text = slideTexts[i];
        // The text is captured by value because the body is kept in the plan and outlives this
        // loop's variables.
        plan.slides[i].body = [text](test::StreamWriter& w) { TextBox(w, TextOf(text)); };
    }
    return plan;
}

test::Bytes CompoundDeck(const test::PresentationPlan& plan, const test::PropertyPlan* properties) {
    return test::BuildCompoundFile(test::BuildPresentation(plan), properties);
}

nlohmann::json ParseJson(const std::string& text) {
    try {
        return nlohmann::json::parse(text);
    } catch (const std::exception& e) {
        // Does not stop the test: it goes on with a null value. The output is cut at 2000
        // characters to keep the log readable.
        ADD_FAILURE() << "not JSON: " << e.what() << "\n" << text.substr(0, 2000);
        return nlohmann::json();
    }
}

// Follows startxref to the table, then walks its sections and looks up each object in use. `why`
// must not be null and is set only on failure; each failing return assigns it and then yields
// false through the comma operator.
bool CrossReferencesHold(const std::string& pdf, std::string* why) {
    // The last one counts, since a PDF that was updated in place has several.
    size_t start = pdf.rfind("startxref\n");
    if (start == std::string::npos) return *why = "no startxref", false;
    // 10 is the length of "startxref\n", so the number is read from the line after it.
    size_t table = std::strtoul(pdf.c_str() + start + 10, nullptr, 10);
    // The first test must come first: it keeps `table` inside the string, where compare would
    // otherwise throw.
    if (table >= start || pdf.compare(table, 5, "xref\n") != 0) return *why = "startxref points at no table", false;
    size_t at = table + 5;
    int listed = 0;
    while (at < start && pdf.compare(at, 7, "trailer") != 0) {
        unsigned long first = 0, count = 0;
        // A section opens with its first object number and its count: "0 6" lists objects 0 to 5.
        if (std::sscanf(pdf.c_str() + at, "%lu %lu", &first, &count) != 2) return *why = "a bad section", false;
        // A newline is sure to be found, because the one after startxref lies ahead.
        at = pdf.find('\n', at) + 1;
        for (unsigned long i = 0; i < count; ++i, at += 20) {
            if (at + 20 > start) return *why = "a section runs past the table", false;
            // An entry is 20 bytes: ten digits, a space, five digits, a space, the letter and a
            // two-byte line end, which puts the letter at 10 + 1 + 5 + 1 = 17. Free entries ("f")
            // are passed over, and the loop still steps `at` on.
            if (pdf[at + 17] != 'n') continue;
            size_t offset = std::strtoul(pdf.c_str() + at, nullptr, 10);
            // Also keeps the offset inside the string for the compare below.
            if (offset >= table) return *why = "an object after the table", false;
            std::string head = std::to_string(first + i) + " 0 obj";
            if (pdf.compare(offset, head.size(), head) != 0)
                return *why = "object " + std::to_string(first + i) + " is not at " + std::to_string(offset), false;
            ++listed;
        }
    }
    // Without this a table of free entries alone would pass.
    if (listed == 0) return *why = "no objects listed", false;
    return true;
}

test::Bytes PngOf(cairo_surface_t* surface) {
    test::Bytes bytes;
    cairo_surface_write_to_png_stream(
        surface,
        [](void* closure, const unsigned char* data, unsigned int length) {
            // Cairo hands the file over in pieces, so each call appends to what is there.
            auto* b = static_cast<test::Bytes*>(closure);
            b->insert(b->end(), data, data + length);
            return CAIRO_STATUS_SUCCESS;
        },
        &bytes);
    cairo_surface_destroy(surface);
    return bytes;
}

test::TextFramePlan TextOfKind(const std::string& text, uint32_t textKind) {
    test::TextFramePlan t = TextOf(text);
    t.textKind = textKind;
    return t;
}

void MasterPlaceholder(test::StreamWriter& w, uint8_t kind, const std::string& text) {
    // `kind` goes to the placeholder atom only; the text is of kind 4 for every placeholder, the
    // title included.
    w.Container(3010, [&](test::StreamWriter& c) {
        test::Placeholder(c, kind);
        TextBox(c, TextOfKind(text, 4));
    });
}

test::PresentationPlan MasteredDeck() {
    test::PresentationPlan plan;
    plan.mainMaster.body = [](test::StreamWriter& w) {
        test::Line(w, 0, 0, 100, 100);
        test::Style(w, test::StyleFields{});
        TextBox(w, TextOfKind("Company confidential", 4));
        MasterPlaceholder(w, 1, "master title");
        MasterPlaceholder(w, 6, "date placeholder");
        MasterPlaceholder(w, 7, "#");
        MasterPlaceholder(w, 8, "footer placeholder");
    };
    plan.secondMaster.body = [](test::StreamWriter& w) { TextBox(w, TextOfKind("Title master text", 4)); };
    plan.slides.resize(3);
    plan.slides[0].showMasterObjects = true;
    plan.slides[0].headerFooter.showDate = 1;
    plan.slides[0].headerFooter.autoDate = 1;
    plan.slides[0].headerFooter.showSlideNumber = 1;
    plan.slides[0].headerFooter.showFooter = 1;
    plan.slides[0].footerText = "the footer";
    plan.slides[0].body = [](test::StreamWriter& w) {
        // \v breaks a line within one paragraph, while the \r in the next box ends a paragraph, so
        // "Costs" and "More" are two.
        TextBox(w, TextOfKind("Budget\vplan", 0));
        TextBox(w, TextOfKind("Costs\rMore", 1));
    };
    plan.slides[1].identifier = 257;
    plan.slides[1].masterRef = 0x80000001;
    plan.slides[1].showMasterObjects = true;
    plan.slides[1].body = [](test::StreamWriter& w) { TextBox(w, TextOfKind("Cover", 6)); };
    plan.slides[2].identifier = 258;
    // showMasterObjects keeps its default on this slide, unlike the two before it.
    plan.slides[2].body = [](test::StreamWriter& w) { TextBox(w, TextOfKind("plain", 4)); };
    return plan;
}

test::StyleFields Filled(uint32_t colour) {
    test::StyleFields s;
    s.lineNone = 1;
    s.fillColour = colour;
    return s;
}

void PictureShape(test::StreamWriter& w, uint32_t index, test::Rect frame, uint32_t cropLeft) {
    test::ShapeFields shape;
    shape.frame = frame;
    shape.pictureFlag = 1;
    // The shape comes first, and the style, crop and picture reference written after it belong to
    // it.
    test::Shape(w, shape);
    test::Style(w, test::StyleFields{});
    test::Crop(w, cropLeft, 0, 0, 0);
    test::PictureRef(w, index);
}

}  // namespace ppt7::clitest

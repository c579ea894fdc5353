// Support of the command tests: running ppt7 as a program, scratch
// directories, and decks written to disk.
#pragma once

#include <cairo.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "support/deck_builder.h"

namespace ppt7::clitest {

struct Result {
    int status = -1;  // the exit status, or 128 + the signal
    std::string out, err;
};

// Runs `program` with `args`; standard input from `input` (text), standard
// output and error captured (standard output goes to `stdoutTo` instead
// when given). `env` entries are NAME=VALUE added to the environment.
Result RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& input = "",
                  const std::vector<std::string>& env = {}, const std::string& stdoutTo = "");
// Runs the ppt7 command of the build.
Result Ppt7(const std::vector<std::string>& args, const std::string& input = "");

// A fresh directory, removed with everything in it at the end of the test.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to a file in the directory and returns its path.
    std::string Write(const std::string& name, const test::Bytes& bytes) const;
    std::string Write(const std::string& name, const std::string& text) const;
    // The names of the files in the directory (or in `sub`), sorted.
    std::vector<std::string> List(const std::string& sub = "") const;

private:
    std::string path_;
};

std::string ReadFile(const std::string& path);

// Whether a PDF's cross-reference table (the one startxref names) puts each
// object it lists where the file has "N 0 obj"; what is wrong in *why.
bool CrossReferencesHold(const std::string& pdf, std::string* why);

// Builders of small decks.
test::TextFramePlan TextOf(const std::string& text, uint32_t size = 24, uint16_t styleBits = 0);
// A text box's text of the given text kind (0 title, 1 body, 4 other, ...).
test::TextFramePlan TextOfKind(const std::string& text, uint32_t textKind);
// A master placeholder as PowerPoint writes one: its container with the
// placeholder atom (kind 1 title, 6 date, 7 slide number, 8 footer, ...),
// the shape, its style and the text.
void MasterPlaceholder(test::StreamWriter& w, uint8_t kind, const std::string& text);
// A text box (shape, invisible style, text container) in a slide body.
using test::TextBox;
// A presentation whose slides hold these texts, one text box each.
test::PresentationPlan TextDeck(const std::vector<std::string>& slideTexts);
// The compound file of a presentation, with properties when given.
test::Bytes CompoundDeck(const test::PresentationPlan& plan, const test::PropertyPlan* properties = nullptr);

// Slide 1 shows the main master (a line, a text box, its date, slide-number
// and footer placeholders; its title placeholder is never drawn) under its
// own title and body; slide 2 shows the title master, whose last object ends
// the master list, under a centred title; slide 3 shows no master.
test::PresentationPlan MasteredDeck();
// A style that fills in a colour (a document colour) and draws no line.
test::StyleFields Filled(uint32_t colour);
// A picture shape: the shape in `frame`, its style, its crop from the left
// and the picture of index `index` of the deck's pictures.
void PictureShape(test::StreamWriter& w, uint32_t index, test::Rect frame, uint32_t cropLeft = 0);

// The PNG file of a cairo image (written by cairo); the surface is destroyed.
test::Bytes PngOf(cairo_surface_t* surface);

// The parsed JSON of a command's output; fails the test when it does not parse.
nlohmann::json ParseJson(const std::string& text);

}  // namespace ppt7::clitest

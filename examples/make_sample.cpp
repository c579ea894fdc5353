// make_sample: writes the sample deck of the README, a small PowerPoint 7
// presentation in a compound file: a title slide, a slide of bullets, and a
// slide of shapes with a picture, with document properties.
//
//   make_sample OUTPUT.ppt
#include <cstdio>
#include <string>

#include "support/deck_builder.h"

using namespace ppt7::test;

namespace {

// Builds a three-slide deck in memory and writes it out in one go. main fills a plan with fonts, a
// picture, colours and one body function per slide; the helpers above main turn short arguments
// into the shape, style and text fields those bodies send to the stream writer. The finished
// presentation is then wrapped with its properties in a compound file. Colour fields carry their
// kind in the top byte: a small index for a scheme colour, 0xFE for a literal one.
constexpr uint32_t Scheme(uint8_t index) { return static_cast<uint32_t>(index) << 24; }
// Red sits in the lowest byte and blue in the third: Explicit(255, 153, 0) gives 0xFE0099FF.
constexpr uint32_t Explicit(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFE000000u | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(g) << 8) | r;
}

// A 2 × 2 PNG picture: red, green; blue, yellow.
const Bytes kPicture = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,
                        0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02, 0x08, 0x02, 0x00, 0x00, 0x00, 0xFD, 0xD4, 0x9A,
                        0x73, 0x00, 0x00, 0x00, 0x16, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63, 0xB8, 0xA3, 0xA1, 0xA1,
                        0xB1, 0x40, 0x83, 0x41, 0x43, 0xE3, 0xCE, 0x87, 0x13, 0x1A, 0x00, 0x20, 0xF2, 0x05, 0x29, 0x46,
                        0x75, 0x27, 0x84, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// The flags are negative ones, so 1 turns the line or the fill off. The picture's shape uses this
// to show no outline or fill of its own.
StyleFields Invisible() {
    StyleFields s;
    s.lineNone = 1;
    s.fillNone = 1;
    return s;
}

// A text box over `frame`: its shape, an invisible style, and the text container.
void TextBox(StreamWriter& w, const Rect& frame, TextFramePlan text) {
    // `text` is a by-value copy, so setting its frame leaves the caller's plan alone.
    text.rect = frame;
    ppt7::test::TextBox(w, text);
}

TextFramePlan Plain(const std::string& text, uint32_t size, bool bold = false) {
    TextFramePlan t;
    CharRunFields run;
    // The run covers one position more than the text has characters: "A sample deck" has 13, so
    // the count is 14. Bullets keeps the same rule.
    run.count = static_cast<uint32_t>(text.size()) + 1;
    run.size = size;
    run.styleBits = bold ? 1 : 0;
    run.colour = Scheme(1);
    t.text = text;
    t.charRuns = {run};
    return t;
}

// Paragraphs with bullets, one paragraph run each.
TextFramePlan Bullets(const std::vector<std::string>& items) {
    TextFramePlan t;
    for (size_t i = 0; i < items.size(); ++i) {
        t.text += items[i];
        // The separator goes between items only. The last item has none, yet its run still counts
        // one extra position.
        if (i + 1 < items.size()) t.text += '\r';
        ParaRunFields p;
        // Paragraph counts must add up to the character run's count below. For "ab" and "c" the
        // text is "ab\rc", 4 characters: the paragraph runs are 3 and 2, and the character run is
        // 4 + 1 = 5.
        p.count = static_cast<uint32_t>(items[i].size()) + 1;
        p.bulletBits = 1;  // on, in the character's font, colour and size
        p.bulletChar = 0x95;
        p.indentLevel = 0;
        t.paraRuns.push_back(p);
    }
    CharRunFields run;
    run.count = static_cast<uint32_t>(t.text.size()) + 1;
    run.size = 24;
    run.colour = Scheme(1);
    t.charRuns = {run};
    return t;
}

// Writes the shape first and its style after it, the same order the picture on the third slide
// follows.
void Figure(StreamWriter& w, uint32_t form, const Rect& frame, uint32_t fill) {
    ShapeFields shape;
    shape.shapeKind = form;
    shape.frame = frame;
    shape.adjust = 2160;
    Shape(w, shape);
    StyleFields style;
    style.lineColour = Scheme(1);
    style.lineWidth = 2;
    style.fillKind = 1;
    style.fillColour = fill;
    Style(w, style);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_sample OUTPUT.ppt\n");
        return 2;
    }
    PresentationPlan plan;
    plan.fonts = {FontPlan{"Arial", 0}, FontPlan{"Times New Roman", 0}};
    plan.pictures = {kPicture};
    std::vector<Colour> scheme = {{255, 255, 255}, {0, 0, 0},     {128, 128, 128}, {0, 0, 0},
                                  {0, 102, 204},   {255, 153, 0}, {0, 153, 51},    {204, 0, 0}};
    plan.mainMaster.colours = scheme;
    plan.secondMaster.colours = scheme;
    plan.slides.resize(3);
    // Gives the slides the distinct identifiers 256, 257 and 258, and the same colours as both
    // masters.
    for (size_t i = 0; i < plan.slides.size(); ++i) {
        plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
        plan.slides[i].colours = scheme;
    }
    // The bodies are stored here, not run. They capture nothing, so they hold no reference to
    // main's locals.
    plan.slides[0].body = [](StreamWriter& w) {
        TextBox(w, Rect{288, 864, 5472, 1728}, Plain("A sample deck", 44, true));
        TextBox(w, Rect{288, 2016, 5472, 2592}, Plain("Made by the ppt7filter build", 28));
    };
    plan.slides[1].body = [](StreamWriter& w) {
        TextBox(w, Rect{288, 288, 5472, 864}, Plain("What ppt7 reads", 36, true));
        TextBox(w, Rect{288, 1152, 5472, 3744},
                Bullets({"Text with its formatting", "Shapes, pens and brushes", "Pictures and their types",
                         "Document properties"}));
    };
    plan.slides[2].body = [](StreamWriter& w) {
        TextBox(w, Rect{288, 288, 5472, 864}, Plain("Shapes and a picture", 36, true));
        Figure(w, 4093, Rect{576, 1152, 2016, 2304}, Scheme(4));
        Figure(w, 4095, Rect{2304, 1152, 3744, 2304}, Explicit(255, 153, 0));
        Figure(w, 5, Rect{576, 2592, 2016, 3744}, Scheme(6));
        ShapeFields picture;
        picture.frame = Rect{3168, 2592, 5184, 3744};
        picture.pictureFlag = 1;
        Shape(w, picture);
        Style(w, Invisible());
        Crop(w, 0, 0, 0, 0);
        // Index 0 is the first and only entry of plan.pictures.
        PictureRef(w, 0);
    };

    PropertyPlan properties;
    properties.title = "A sample deck";
    properties.subject = "What ppt7 reads";
    properties.author = "The ppt7filter build";
    properties.keywords = "sample, PowerPoint 7";
    properties.lastAuthor = "make_sample";
    properties.revision = "1";
    Bytes file = BuildCompoundFile(BuildPresentation(plan), &properties);

    // Binary mode matters on Windows, where text mode would expand each 0x0A byte and corrupt the
    // file.
    std::FILE* out = std::fopen(argv[1], "wb");
    // The tests stop at the first failure, so a null file is never written to. fclose is checked
    // too because buffered bytes may reach the disk only then, and a full disk can show up there.
    if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "make_sample: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}

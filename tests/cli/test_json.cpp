// ppt7 json and ppt7 info: built decks read back from the JSON and checked.
#include "cli_support.h"

namespace ppt7::clitest {
namespace {

using nlohmann::json;
using test::Bytes;

// A colour named by its place in the slide's scheme, counted from 0, with the index in the top
// byte: Scheme(4) is 0x04000000.
constexpr uint32_t Scheme(uint8_t i) { return static_cast<uint32_t>(i) << 24; }
// A colour given by value: 0xFE in the top byte instead of an index, and red lowest.
// Explicit(0x12, 0x34, 0x56) is 0xFE563412, which the JSON must show as #123456.
constexpr uint32_t Explicit(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFE000000u | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(g) << 8) | r;
}

// Only the PNG signature and the start of its first chunk, 16 bytes. That is enough for the type
// to be told, and the tests count on this length.
const Bytes kPng = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};

// Writes a shape record and then its style record, the order the picture below keeps too. The pen
// is the same for all but its dash, where 0 reads back as solid and 1 as dot.
void Figure(test::StreamWriter& w, uint32_t form, test::Rect frame, uint32_t fill, uint8_t dash = 0) {
    test::ShapeFields shape;
    shape.shapeKind = form;
    shape.frame = frame;
    // Shows only in the rounded rectangle, whose corner comes back as a fifth of each side:
    // [200,100] for a frame of 1000 by 500.
    shape.adjust = 2160;
    test::Shape(w, shape);
    test::StyleFields style;
    style.lineColour = Explicit(0x10, 0x20, 0x30);
    style.lineDash = dash;
    // Comes back from the JSON as a width of 30.
    style.lineWidth = 3;
    style.fillKind = 1;
    style.fillColour = fill;
    test::Style(w, style);
}

// One slide of shapes, a picture and formatted, bulleted text.
test::PresentationPlan RichDeck() {
    test::PresentationPlan plan;
    // Character runs name fonts by their place in this list: 0 is Arial, 1 Courier New.
    plan.fonts = {test::FontPlan{"Arial", 0}, test::FontPlan{"Courier New", 0}};
    plan.pictures = {kPng};
    // Entry 4, {0, 102, 204}, is the one the shapes and the second run use; it must come out as
    // #0066cc. Masters and slides all get this scheme.
    std::vector<test::Colour> scheme = {{255, 255, 255}, {0, 0, 0}, {1, 2, 3},    {4, 5, 6},
                                        {0, 102, 204},   {7, 8, 9}, {10, 11, 12}, {13, 14, 15}};
    plan.mainMaster.colours = scheme;
    plan.secondMaster.colours = scheme;
    // Has to come before slides[1] is touched below.
    plan.slides.resize(2);
    plan.slides[0].colours = scheme;
    plan.slides[1].colours = scheme;
    plan.slides[0].body = [](test::StreamWriter& w) {
        Figure(w, 4093, test::Rect{100, 200, 400, 500}, Scheme(4));
        Figure(w, 4095, test::Rect{500, 200, 900, 600}, Explicit(0x12, 0x34, 0x56), 1);
        Figure(w, 4094, test::Rect{0, 0, 1000, 500}, Scheme(4));
        test::ShapeFields picture;
        picture.frame = test::Rect{1000, 800, 2000, 1600};
        picture.pictureFlag = 1;
        test::Shape(w, picture);
        test::Style(w, test::StyleFields{});
        // Left, top, right and bottom in ten-thousandths of the frame. Of 1000 by 800 units, 1000
        // takes 100 off the left, 2000 takes 200 off the right and 500 takes 40 off the bottom.
        test::Crop(w, 1000, 0, 2000, 500);
        // The index into plan.pictures, here kPng.
        test::PictureRef(w, 0);

        test::TextFramePlan text;
        // The \r parts the paragraphs. The text has 18 characters, but the runs of either kind add
        // up to 19, as they also count one end mark after the last: 5 + 14 for characters, 12 + 7
        // for paragraphs.
        text.text = "Bold Italic\rSecond";
        text.rect = test::Rect{50, 60, 3000, 900};
        test::CharRunFields bold;
        bold.count = 5;
        bold.size = 32;
        bold.styleBits = 1;
        bold.colour = Explicit(0xAB, 0xCD, 0xEF);
        test::CharRunFields italic;
        // Reaches across the paragraph break: "Italic", the break, "Second" and the end mark are 6
        // + 1 + 6 + 1. The reader has to split this run between the two paragraphs.
        italic.count = 14;
        italic.size = 20;
        // Italic and underline; bit 1, in the run before, is bold.
        italic.styleBits = 2 | 4;
        italic.fontIndex = 1;
        italic.colour = Scheme(4);
        text.charRuns = {bold, italic};
        test::ParaRunFields first;
        first.count = 12;
        first.alignment = 1;
        test::ParaRunFields second;
        second.count = 7;
        second.bulletBits = 1;
        // The bullet in Windows-1252, which the JSON must give as U+2022.
        second.bulletChar = 0x95;
        second.alignment = 2;
        text.paraRuns = {first, second};
        TextBox(w, text);
    };
    plan.slides[1].body = [](test::StreamWriter& w) { TextBox(w, TextOf("Two")); };
    return plan;
}

test::PropertyPlan Properties() {
    test::PropertyPlan p;
    p.title = "Quarterly R\u00e9sultats";  // libgsf stores it in the property set's code page
    p.author = "Ann Author";
    p.keywords = "alpha, beta";
    p.lastAuthor = "Lee Last";
    p.revision = "7";
    return p;
}

// Writes the rich deck, runs ppt7 json on it and keeps the parsed document for each test. A failed
// ASSERT in SetUp keeps the test's body from running, so the tests can rely on an object with two
// slides.
class JsonOfDeck : public testing::Test {
protected:
    void SetUp() override {
        test::PropertyPlan properties = Properties();
        file_ = dir_.Write("rich.ppt", CompoundDeck(RichDeck(), &properties));
        Result r = Ppt7({"json", file_});
        ASSERT_EQ(r.status, 0) << r.err;
        doc_ = ParseJson(r.out);
        ASSERT_TRUE(doc_.is_object());
        ASSERT_EQ(doc_["slides"].size(), 2u);
    }
    // Counts slides from 0, while the "number" in the JSON starts at 1.
    const json& Objects(size_t slide) { return doc_["slides"][slide]["objects"]; }
    // Returns the first object that matches, as a pointer into doc_, or null after recording a
    // failure. That failure does not stop the test, so callers check the pointer before using it.
    // An empty geometry matches any object of the type.
    const json* Find(size_t slide, const std::string& type, const std::string& geometry = "") {
        for (const json& o : Objects(slide))
            if (o["type"] == type && (geometry.empty() || o.value("geometry", "") == geometry)) return &o;
        ADD_FAILURE() << "no " << type << " " << geometry << " in slide " << slide + 1;
        return nullptr;
    }
    ScratchDir dir_;
    std::string file_;
    json doc_;
};

TEST_F(JsonOfDeck, PropertiesFontsAndCounts) {
    EXPECT_EQ(doc_["file"], file_);
    EXPECT_EQ(doc_["properties"]["title"], "Quarterly R\u00e9sultats");
    EXPECT_EQ(doc_["properties"]["author"], "Ann Author");
    EXPECT_EQ(doc_["properties"]["keywords"], "alpha, beta");
    EXPECT_EQ(doc_["properties"]["lastAuthor"], "Lee Last");
    EXPECT_EQ(doc_["properties"]["revision"], "7");
    EXPECT_EQ(doc_["slideCount"], 2);
    EXPECT_EQ(doc_["fonts"], json::parse(R"([{"name":"Arial","charSet":"windows-1252"},
                                             {"name":"Courier New","charSet":"windows-1252"}])"));
    EXPECT_EQ(doc_["slides"][0]["number"], 1);
    EXPECT_EQ(doc_["slides"][1]["number"], 2);
    EXPECT_EQ(doc_["slides"][0]["frame"], json::parse("[0,0,5760,4320]"));
}

TEST_F(JsonOfDeck, ShapesWithResolvedColours) {
    const json* rect = Find(0, "shape", "rectangle");
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ((*rect)["rect"], json::parse("[100,200,400,500]"));
    EXPECT_EQ((*rect)["brush"], json::parse(R"({"style":"solid","colour":"#0066cc"})"));
    EXPECT_EQ((*rect)["pen"], json::parse(R"({"style":"solid","width":30,"colour":"#102030"})"));
    const json* ellipse = Find(0, "shape", "ellipse");
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ((*ellipse)["brush"]["colour"], "#123456");  // explicit: red in the low byte
    EXPECT_EQ((*ellipse)["pen"]["style"], "dot");
    const json* round = Find(0, "shape", "rounded-rectangle");
    ASSERT_NE(round, nullptr);
    // A fifth of the frame's 1000 and of its 500.
    EXPECT_EQ((*round)["corner"], json::parse("[200,100]"));
    EXPECT_EQ(doc_["slides"][0]["palette"][4], "#0066cc");
}

TEST_F(JsonOfDeck, PictureFrameCropAndBytes) {
    const json* picture = Find(0, "picture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ((*picture)["use"], "shape");
    EXPECT_EQ((*picture)["pictureType"], "png");
    EXPECT_EQ((*picture)["frame"], json::parse("[1000,800,2000,1600]"));
    EXPECT_EQ((*picture)["crop"], json::parse(R"({"left":100,"top":0,"right":200,"bottom":40})"));
    // What the crop leaves of the frame: 1000 - 100 - 200 wide and 800 - 0 - 40 high.
    EXPECT_EQ((*picture)["visible"], json::parse("[700,760]"));
    EXPECT_EQ((*picture)["data"]["length"], kPng.size());
    EXPECT_EQ((*picture)["data"]["stream"], "PowerPoint Document");
    // The offset names the picture's bytes in the presentation stream.
    Bytes stream = test::BuildPresentation(RichDeck());
    // Counted from the start of the presentation stream and not of the .ppt file, so the bare
    // stream is built again from the same plan to look the bytes up.
    uint32_t offset = (*picture)["data"]["offset"];
    // Checked before the iterators below are formed, which must not pass the end of the stream.
    ASSERT_LE(offset + kPng.size(), stream.size());
    EXPECT_EQ(Bytes(stream.begin() + offset, stream.begin() + offset + kPng.size()), kPng);
}

TEST_F(JsonOfDeck, ParagraphsRunsAndBullets) {
    const json* text = Find(0, "text");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ((*text)["rect"], json::parse("[50,60,3000,900]"));
    const json& paragraphs = (*text)["paragraphs"];
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0]["alignment"], "centre");
    EXPECT_FALSE(paragraphs[0].contains("bullet"));
    // Two runs, though the second one in the deck goes on into the next paragraph; the break
    // itself is in neither text.
    ASSERT_EQ(paragraphs[0]["runs"].size(), 2u);
    const json& bold = paragraphs[0]["runs"][0];
    EXPECT_EQ(bold["text"], "Bold ");
    EXPECT_EQ(bold["size"], 32);
    EXPECT_EQ(bold["bold"], true);
    EXPECT_EQ(bold["italic"], false);
    EXPECT_EQ(bold["font"], "Arial");
    EXPECT_EQ(bold["colour"], "#abcdef");
    const json& italic = paragraphs[0]["runs"][1];
    EXPECT_EQ(italic["text"], "Italic");
    EXPECT_EQ(italic["italic"], true);
    EXPECT_EQ(italic["underline"], true);
    EXPECT_EQ(italic["font"], "Courier New");
    EXPECT_EQ(italic["colour"], "#0066cc");
    EXPECT_EQ(paragraphs[1]["alignment"], "right");
    EXPECT_EQ(paragraphs[1]["bullet"]["char"], "\u2022");
    EXPECT_EQ(paragraphs[1]["runs"][0]["text"], "Second");
}

TEST_F(JsonOfDeck, SlideSelectionKeepsTheCount) {
    Result r = Ppt7({"json", "--slides", "2", file_});
    ASSERT_EQ(r.status, 0) << r.err;
    json doc = ParseJson(r.out);
    ASSERT_EQ(doc["slides"].size(), 1u);
    // A selected slide keeps its number in the deck, and slideCount still tells of the whole deck.
    EXPECT_EQ(doc["slides"][0]["number"], 2);
    EXPECT_EQ(doc["slideCount"], 2);
}

TEST_F(JsonOfDeck, InfoTellsPropertiesPicturesShapesAndText) {
    Result r = Ppt7({"info", "--json", file_});
    ASSERT_EQ(r.status, 0) << r.err;
    json info = ParseJson(r.out);
    EXPECT_EQ(info["properties"]["title"], "Quarterly R\u00e9sultats");
    EXPECT_EQ(info["slides"], 2);
    EXPECT_EQ(info["container"], "compound");
    EXPECT_EQ(info["pictures"], json::parse(R"({"count":1,"types":{"png":1},"bytes":16})"));
    EXPECT_EQ(info["shapes"]["kinds"]["ellipse"], 1);
    EXPECT_EQ(info["shapes"]["kinds"]["rounded-rectangle"], 1);
    EXPECT_EQ(info["textFrames"]["count"], 2);
    // Paragraph breaks are not counted: 11 + 6 + 3 gives 20 over both slides.
    EXPECT_EQ(info["textFrames"]["characters"], std::string("Bold ItalicSecondTwo").size());
    EXPECT_EQ(info["fonts"].size(), 2u);

    Result text = Ppt7({"info", file_});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Title:         Quarterly R\u00e9sultats\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Slides:        2\n"), std::string::npos) << text.out;
    EXPECT_NE(text.out.find("Pictures:      1 (png 1), 16 bytes\n"), std::string::npos) << text.out;
}

// Damaged data on standard output: the JSON is still whole and names the
// error; into a file, nothing is written.
// Reading that stops on damaged data still gives closed JSON, on standard
// output and in a file, with the slides read before and the error.
TEST(Json, DamagedDeckGivesClosedJsonWithTheError) {
    ScratchDir dir;
    Bytes stream = test::BuildPresentation(TextDeck({"one", "two", "three"}));
    // The bare stream, with no compound file around it, loses its last quarter, so reading runs
    // into the end of the data.
    stream.resize(stream.size() * 3 / 4);
    std::string file = dir.Write("damaged.ppt", stream);
    Result r = Ppt7({"json", file});
    EXPECT_EQ(r.status, 7);
    // Parsing is itself the check that every bracket was closed after the error.
    json doc = ParseJson(r.out);
    EXPECT_EQ(doc["error"]["kind"], "damaged");
    EXPECT_TRUE(doc["error"]["position"].is_number()) << r.out;
    EXPECT_NE(r.err.find("damaged data"), std::string::npos) << r.err;

    // The damaged slide is counted from 0, so this is the second. With --no-salvage reading ends
    // there and only slide 1 is written, although the third slide is whole.
    std::string slide = dir.Write("slide.ppt", test::BuildWithDamagedSlide(TextDeck({"one", "two", "three"}), 1));
    Result toFile = Ppt7({"json", "--no-salvage", "-o", dir / "out.json", slide});
    EXPECT_EQ(toFile.status, 7) << toFile.err;
    json written = ParseJson(ReadFile(dir / "out.json"));
    ASSERT_EQ(written["slides"].size(), 1u);
    EXPECT_EQ(written["slides"][0]["number"], 1);
    EXPECT_EQ(written["error"]["kind"], "damaged");
}

}  // namespace
}  // namespace ppt7::clitest

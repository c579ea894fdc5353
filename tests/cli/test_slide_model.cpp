// What the slide model says each object is, read back from the command: the
// outlines of point lists and paths (closed or open, said once); where each
// object comes from (the slide, or which master) and which placeholder it is,
// with the texts `ppt7 text --no-master` leaves out and the titles `ppt7 info`
// lists.
#include "cli_support.h"

namespace ppt7::clitest {
namespace {

using nlohmann::json;

void Form(test::StreamWriter& w, uint32_t form, test::Rect frame) {
    test::ShapeFields shape;
    shape.shapeKind = form;
    shape.frame = frame;
    shape.adjust = 5400;
    test::Shape(w, shape);
    test::Style(w, test::StyleFields{});
}

void Freeform(test::StreamWriter& w, bool closed) {
    test::Polygon(w, test::Rect{0, 0, 10, 10}, test::Rect{100, 100, 300, 200}, 3, closed);
    test::Style(w, test::StyleFields{});
    test::PolygonPointsRecord(w, {{0, 0}, {10, 0}, {10, 10}});
}

// Point lists and paths: the geometry, whether the outline closes, and the
// kinds of its lists, one case a shape of one slide.
TEST(SlideModel, OutlinesSayOnceWhetherTheyClose) {
    test::PresentationPlan plan;
    plan.slides[0].body = [](test::StreamWriter& w) {
        Freeform(w, true);
        Freeform(w, false);
        Form(w, 0, test::Rect{0, 0, 100, 50});    // diamond: a form's point list
        Form(w, 13, test::Rect{0, 0, 700, 500});  // balloon: Bézier outline and open tail
        Form(w, 12, test::Rect{0, 0, 100, 100});  // cube: a point list and three lines
    };
    ScratchDir dir;
    Result r = Ppt7({"json", dir.Write("outlines.ppt", CompoundDeck(plan))});
    ASSERT_EQ(r.status, 0) << r.err;
    const json objects = ParseJson(r.out)["slides"][0]["objects"];
    struct Case {
        const char* what;
        const char* geometry;
        bool closed;
        std::vector<std::string> kinds;
        bool rect;  // the path's rectangle
        size_t lines;
    } cases[] = {
        {"freeform drawn closed", "polygon", true, {"straight"}, true, 0},
        {"freeform drawn open", "polyline", false, {"straight"}, true, 0},
        {"diamond", "polygon", true, {"straight"}, false, 0},
        {"balloon", "path", true, {"bezier", "open"}, true, 0},
        {"cube", "polygon", true, {"straight"}, false, 3},
    };
    ASSERT_EQ(objects.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const json& o = objects[i];
        EXPECT_EQ(o["geometry"], c.geometry) << c.what;
        EXPECT_EQ(o["closed"], c.closed) << c.what;
        std::vector<std::string> kinds;
        for (const json& list : o["outline"]) kinds.push_back(list["kind"]);
        EXPECT_EQ(kinds, c.kinds) << c.what;
        EXPECT_EQ(o.contains("rect"), c.rect) << c.what;
        EXPECT_EQ(o.value("lines", json::array()).size(), c.lines) << c.what;
    }
    EXPECT_EQ(objects[1]["outline"][0]["points"], json::parse("[[0,0],[10,0],[10,10]]"));
    EXPECT_EQ(objects[1]["pathTransform"]["kind"], "offset-scale");
}

test::TextFramePlan Text(const std::string& text, uint32_t textKind) { return TextOfKind(text, textKind); }

// The objects a slide of the JSON shows, in drawing order: those of the
// master it names (its own copies of the master's fields in their places),
// then its own.
std::vector<json> Shown(const json& doc, const json& slide) {
    std::vector<json> shown;
    if (slide.contains("master")) {
        for (const json& master : doc["masters"]) {
            if (master["id"] != slide["master"]) continue;
            shown = master["objects"].get<std::vector<json>>();
            size_t k = 0;
            for (const json& field : master.value("fields", json::array())) shown.at(field.get<size_t>()) = slide["masterFields"].at(k++);
        }
    }
    const size_t at = slide.value("masterAt", size_t{0});
    std::vector<json> own = slide["objects"].get<std::vector<json>>();
    shown.insert(shown.begin(), own.begin(), own.begin() + static_cast<std::ptrdiff_t>(std::min(at, own.size())));
    shown.insert(shown.end(), own.begin() + static_cast<std::ptrdiff_t>(std::min(at, own.size())), own.end());
    return shown;
}

// Each object's origin and placeholder, as "type master placeholder text".
std::vector<std::vector<std::string>> Roles(const json& doc) {
    std::vector<std::vector<std::string>> slides;
    for (const json& slide : doc["slides"]) {
        std::vector<std::string> objects;
        for (const json& o : Shown(doc, slide)) {
            std::string line =
                o["type"].get<std::string>() + " " + o.value("master", "-") + " " + o.value("placeholder", "-");
            if (o["type"] == "text") line += " " + o["paragraphs"][0]["runs"][0]["text"].get<std::string>();
            objects.push_back(line);
        }
        slides.push_back(objects);
    }
    return slides;
}

// Line ends in the JSON: named and as the deck's codes, only on shapes that
// have them.
TEST(SlideModel, LineEndsAreNamedAtTheirEnds) {
    test::PresentationPlan plan;
    plan.slides[0].body = [](test::StreamWriter& w) {
        test::Line(w, 0, 0, 100, 100);
        test::LineEnds(w, 0, 4);
        test::Style(w, test::StyleFields{});
        test::Arc(w, test::Rect{0, 0, 200, 100}, 0, 1440, 0);
        test::LineEnds(w, 7, 4);
        test::Style(w, test::StyleFields{});
        test::Line(w, 0, 0, 100, 100);
        test::Style(w, test::StyleFields{});
    };
    ScratchDir dir;
    Result r = Ppt7({"json", dir.Write("ends.ppt", CompoundDeck(plan))});
    ASSERT_EQ(r.status, 0) << r.err;
    const json objects = ParseJson(r.out)["slides"][0]["objects"];
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0]["lineEnds"], json::parse(R"({"start": "none", "end": "arrow", "codes": [0, 4]})"));
    EXPECT_EQ(objects[1]["lineEnds"], json::parse(R"({"start": "other", "end": "arrow", "codes": [7, 4]})"));
    EXPECT_FALSE(objects[2].contains("lineEnds"));
}

TEST(SlideModel, EachObjectSaysWhereItComesFromAndWhatItIs) {
    ScratchDir dir;
    std::string file = dir.Write("mastered.ppt", CompoundDeck(MasteredDeck()));
    Result r = Ppt7({"json", "--fields=placeholders", file});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::vector<std::string>> expected = {
        {"shape main -", "shape main -", "text main - Company confidential", "shape main -", "text main date <date>",
         "shape main -", "text main slide-number 1", "shape main -", "text main footer the footer", "shape - -",
         "text - title Budget\nplan", "shape - -", "text - body Costs"},
        {"shape title -", "text title - Title master text", "shape - -", "text - title Cover"},
        {"shape - -", "text - - plain"},
    };
    EXPECT_EQ(Roles(ParseJson(r.out)), expected);
}

TEST(SlideModel, TextWithoutTheMastersTexts) {
    ScratchDir dir;
    std::string file = dir.Write("mastered.ppt", CompoundDeck(MasteredDeck()));
    Result all = Ppt7({"text", "--fields=placeholders", file});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_EQ(all.out,
              "Company confidential\n<date>\n1\nthe footer\nBudget\nplan\nCosts\nMore\n"
              "\fTitle master text\nCover\n\fplain\n");
    Result own = Ppt7({"text", "--no-master", file});
    ASSERT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(own.out, "Budget\nplan\nCosts\nMore\n\fCover\n\fplain\n");

    // The batch leaves them out alike, in its text and its JSON.
    for (const char* format : {"text", "json"}) {
        Result batch =
            Ppt7({"batch", "--no-progress", "--no-master", "--format", format, "--out", dir.path() + "/out", file});
        ASSERT_EQ(batch.status, 0) << batch.err;
    }
    EXPECT_EQ(ReadFile(dir.path() + "/out/mastered.txt"), own.out);
    EXPECT_EQ(Roles(ParseJson(ReadFile(dir.path() + "/out/mastered.json"))),
              (std::vector<std::vector<std::string>>{
                  {"shape - -", "text - title Budget\nplan", "shape - -", "text - body Costs"},
                  {"shape - -", "text - title Cover"},
                  {"shape - -", "text - - plain"}}));
}

TEST(SlideModel, InfoListsTheSlideTitles) {
    ScratchDir dir;
    std::string file = dir.Write("mastered.ppt", CompoundDeck(MasteredDeck()));
    Result text = Ppt7({"info", file});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_NE(text.out.find("Titles:        1  Budget plan\n"
                            "               2  Cover\n"
                            "               3  plain\n"),
              std::string::npos)
        << text.out;
    Result j = Ppt7({"info", "--json", file});
    ASSERT_EQ(j.status, 0) << j.err;
    EXPECT_EQ(ParseJson(j.out)["titles"],
              json::parse(R"([{"slide": 1, "title": "Budget plan", "titleSource": "placeholder"},
        {"slide": 2, "title": "Cover", "titleSource": "placeholder"},
        {"slide": 3, "title": "plain", "titleSource": "first-text"}])"));
}

// One title a slide, the same in every output: the title placeholder's text
// (its lines joined), else the first line of the first text, else "Slide N";
// the master's texts never name a slide.
TEST(SlideModel, TheTitleRuleIsOneInEveryOutput) {
    test::PresentationPlan plan;
    plan.mainMaster.body = [](test::StreamWriter& w) { TextBox(w, Text("Company confidential", 4)); };
    plan.slides.resize(4);
    for (size_t i = 0; i < plan.slides.size(); ++i) plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
    plan.slides[0].body = [](test::StreamWriter& w) {
        TextBox(w, Text("Other words first", 4));
        TextBox(w, Text("Budget\vplan  1995", 0));
    };
    plan.slides[1].body = [](test::StreamWriter& w) {
        TextBox(w, Text("  ", 0));  // an empty title placeholder
        TextBox(w, Text("\rFirst line\vsecond line\rthird", 1));
    };
    plan.slides[2].body = [](test::StreamWriter& w) {
        test::Line(w, 0, 0, 100, 100);
        test::Style(w, test::StyleFields{});
    };
    plan.slides[3].showMasterObjects = true;
    ScratchDir dir;
    std::string file = dir.Write("titles.ppt", CompoundDeck(plan));
    struct Case {
        const char* title;
        const char* source;
    } cases[] = {{"Budget plan 1995", "placeholder"},
                 {"First line", "first-text"},
                 {"Slide 3", "number"},
                 {"Slide 4", "number"}};

    Result j = Ppt7({"json", file});
    ASSERT_EQ(j.status, 0) << j.err;
    json doc = ParseJson(j.out);
    Result info = Ppt7({"info", "--json", file});
    ASSERT_EQ(info.status, 0) << info.err;
    json titles = ParseJson(info.out)["titles"];
    Result marks = Ppt7({"text", "--slide-marks", file});
    ASSERT_EQ(marks.status, 0) << marks.err;
    ASSERT_EQ(doc["slides"].size(), 4u);
    ASSERT_EQ(titles.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.title);
        EXPECT_EQ(doc["slides"][i]["title"], c.title);
        EXPECT_EQ(doc["slides"][i]["titleSource"], c.source);
        EXPECT_EQ(titles[i], json({{"slide", i + 1}, {"title", c.title}, {"titleSource", c.source}}));
        std::string mark = "--- slide " + std::to_string(i + 1) + ": " + c.title + " ---\n";
        EXPECT_NE(marks.out.find(mark), std::string::npos) << marks.out;
    }
}

// Text and bullets set in symbol fonts come out as what those fonts show,
// their codes and fonts kept beside them; in a full read and a text-only one.
TEST(SlideModel, SymbolFontsShowTheirPictures) {
    test::PresentationPlan plan;
    plan.fonts = {test::FontPlan{"Arial", 0}, test::FontPlan{"Monotype Sorts", 2}, test::FontPlan{"Wingdings", 2},
                  test::FontPlan{"Symbol", 2}};
    plan.slides[0].body = [](test::StreamWriter& w) {
        test::TextFramePlan t;
        t.text = "zy text\rlabW";
        auto run = [](uint32_t count, int16_t font) {
            test::CharRunFields r;
            r.count = count;
            r.fontIndex = font;
            return r;
        };
        t.charRuns = {run(2, 1), run(6, 0), run(1, 2), run(4, 3)};
        test::ParaRunFields first;
        first.count = 8;
        first.bulletBits = 1;  // on, in the font of the text
        first.bulletChar = 0x7A;
        test::ParaRunFields second;
        second.count = 5;
        t.paraRuns = {first, second};
        TextBox(w, t);
    };
    ScratchDir dir;
    std::string file = dir.Write("symbols.ppt", CompoundDeck(plan));
    Result text = Ppt7({"text", file});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out, "\u275a\u2759 text\n\u25cf\u03b1\u03b2\u03a9\n");
    Result r = Ppt7({"json", file});
    ASSERT_EQ(r.status, 0) << r.err;
    const json paragraphs = ParseJson(r.out)["slides"][0]["objects"][1]["paragraphs"];
    EXPECT_EQ(paragraphs[0]["bullet"]["char"], "\u275a");
    EXPECT_EQ(paragraphs[0]["bullet"]["code"], 0x7A);
    EXPECT_EQ(paragraphs[0]["bullet"]["font"], "Monotype Sorts");
    EXPECT_EQ(paragraphs[0]["runs"][0]["font"], "Monotype Sorts");
    EXPECT_EQ(paragraphs[1]["runs"][0]["text"], "\u25cf");
    EXPECT_EQ(paragraphs[1]["runs"][0]["font"], "Wingdings");
    EXPECT_EQ(paragraphs[1]["runs"][1]["text"], "\u03b1\u03b2\u03a9");
}

}  // namespace
}  // namespace ppt7::clitest

// What the slide model says each object is, read back from `ppt7 json`: the
// outlines of point lists and paths (closed or open, said once), ...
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

}  // namespace
}  // namespace ppt7::clitest

// ppt7 html: the viewer opened in headless Chromium from the disk, as a
// person opens it: the first slide shows, every slide's text is in the
// page, and a key press moves to the next slide. Skipped without Chromium.
#include <cairo.h>
#include <unistd.h>

#include <cstdlib>

#include "cli_support.h"

namespace ppt7::clitest {
namespace {

// Builds a two-slide deck, turns it into a site with the html command and loads that site from
// file URLs in headless Chromium. The fixture makes deck and site in a fresh scratch directory
// before a test body runs. The tests then look at the viewer in three ways: through the DOM dumped
// after its script ran, through counted pixels of a screenshot, and through a harness page that
// presses keys inside a frame. The texts and colours of TwoSlides are what the checks search for,
// so both have to change together.
constexpr const char* kChromium = "/usr/bin/chromium";

// Red goes in the low byte and blue above green: Explicit(220, 0, 0) is 0xFE0000DC and Explicit(0,
// 0, 220) is 0xFEDC0000. The screenshot's pixels have red and blue the other way round.
constexpr uint32_t Explicit(uint8_t r, uint8_t g, uint8_t b) {
    return 0xFE000000u | (static_cast<uint32_t>(b) << 16) | (static_cast<uint32_t>(g) << 8) | r;
}

// Two slides: a title and a large rectangle each, red on the first, blue on
// the second.
test::PresentationPlan TwoSlides() {
    test::PresentationPlan plan;
    plan.mainMaster.style.fillColour = Explicit(255, 255, 255);
    struct Plan {
        const char* title;
        const char* body;
        uint32_t colour;
    };
    std::vector<Plan> slides = {{"Opening slide title", "First body words", Explicit(220, 0, 0)},
                                {"Second slide title", "Closing body words", Explicit(0, 0, 220)}};
    plan.slides.resize(slides.size());
    for (size_t i = 0; i < slides.size(); ++i) {
        plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
        // The entry is copied into the lambda because the body runs later, inside
        // BuildPresentation, when the local vector is gone. Its char pointers stay valid as they
        // point to string literals.
        plan.slides[i].body = [s = slides[i]](test::StreamWriter& w) {
            test::ShapeFields shape;
            shape.shapeKind = 4093;  // a rectangle
            shape.frame = test::Rect{600, 1800, 5160, 4000};
            test::Shape(w, shape);
            test::StyleFields style;
            style.lineNone = 1;
            style.fillColour = s.colour;
            test::Style(w, style);
            test::TextFramePlan title = TextOf(s.title, 40);
            title.rect = test::Rect{600, 300, 5160, 1000};
            test::TextBox(w, title);
            test::TextFramePlan body = TextOf(s.body, 24);
            body.rect = test::Rect{600, 1100, 5160, 1700};
            test::TextBox(w, body);
        };
    }
    return plan;
}

// Runs Chromium with a profile inside the scratch directory, so no user profile is read or
// changed. The fixed window size gives the screenshot test a known area for its thresholds.
Result Chromium(const ScratchDir& dir, std::vector<std::string> args) {
    std::vector<std::string> all = {"--headless",
                                    "--disable-gpu",
                                    "--no-first-run",
                                    "--disable-background-networking",
                                    "--disable-component-update",
                                    "--disable-sync",
                                    "--user-data-dir=" + (dir / "profile"),
                                    "--window-size=1280,900"};
    // Chromium refuses to start as root with its sandbox on.
    if (geteuid() == 0) all.push_back("--no-sandbox");
    all.insert(all.end(), args.begin(), args.end());
    return RunProgram(kChromium, all);
}

class Viewer : public ::testing::Test {
protected:
    void SetUp() override {
        if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "Chromium is not installed";
        test::PropertyPlan properties;
        properties.title = "Viewer Deck";
        properties.author = "Grace Hopper";
        std::string deck = dir_.Write("deck.ppt", CompoundDeck(TwoSlides(), &properties));
        Result made = Ppt7({"html", deck, "-o", dir_ / "site"});
        ASSERT_EQ(made.status, 0) << made.err;
        index_ = "file://" + (dir_ / "site/index.html");
    }
    ScratchDir dir_;
    std::string index_;
};

TEST_F(Viewer, IsSelfContainedWithEverySlidesTextInThePage) {
    std::string html = ReadFile(dir_ / "site/index.html");
    // The last pattern also catches style sheet references to local files, so images set through
    // CSS fail here too.
    for (const char* remote : {"http://", "https://", "//cdn", "@import", "url("})
        EXPECT_EQ(html.find(remote), std::string::npos) << "the viewer refers to " << remote;
    EXPECT_EQ(dir_.List("site/slides"), (std::vector<std::string>{"slide-001.png", "slide-002.png"}));

    Result dom = Chromium(dir_, {"--dump-dom", index_});
    ASSERT_EQ(dom.status, 0) << dom.err;
    // The slides themselves, after the thumbnails (which show the titles).
    size_t main = dom.out.find("<main");
    ASSERT_NE(main, std::string::npos) << dom.out;
    // b and c need no check of their own: a text not found gives npos, the largest size_t, and
    // then b < c or c < d is false.
    size_t a = dom.out.find("Opening slide title", main), b = dom.out.find("First body words", main),
           c = dom.out.find("Second slide title", main), d = dom.out.find("Closing body words", main);
    ASSERT_NE(a, std::string::npos) << dom.out;
    ASSERT_NE(d, std::string::npos) << dom.out;
    EXPECT_TRUE(a < b && b < c && c < d) << "the text in reading order";
    EXPECT_NE(dom.out.find("Grace Hopper"), std::string::npos) << "the properties";
    EXPECT_NE(dom.out.find("data-slide=\"1\""), std::string::npos) << "the script ran and shows slide 1";
}

// A screenshot's pixels counted by colour: red, blue, white and the light
// grey of a lost slide's page, and the whole.
struct Pixels {
    long red = 0, blue = 0, white = 0, grey = 0, all = 0;
};
Pixels CountPixels(const std::string& png) {
    Pixels n;
    cairo_surface_t* s = cairo_image_surface_create_from_png(png.c_str());
    EXPECT_EQ(cairo_surface_status(s), CAIRO_STATUS_SUCCESS) << png;
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) return n;
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    int stride = cairo_image_surface_get_stride(s);
    n.all = static_cast<long>(w) * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t v = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(s) + y * stride)[x];
            int R = (v >> 16) & 0xFF, G = (v >> 8) & 0xFF, B = v & 0xFF;
            n.red += R > 180 && G < 60 && B < 60;
            n.blue += B > 180 && R < 60 && G < 60;
            n.white += R > 250 && G > 250 && B > 250;
            // The page of a lost slide (the viewer's own background is lighter).
            n.grey += R >= 230 && R <= 240 && G >= 230 && G <= 240 && B >= 228 && B <= 240;
        }
    cairo_surface_destroy(s);
    return n;
}

TEST_F(Viewer, ShowsTheFirstSlide) {
    std::string shot = dir_ / "shot.png";
    Result r = Chromium(dir_, {"--screenshot=" + shot, index_});
    ASSERT_EQ(r.status, 0) << r.err;
    Pixels n = CountPixels(shot);
    // The first slide's rectangle fills a large part of the window; the
    // second slide's shows in its thumbnail only.
    EXPECT_GT(n.red, n.all / 10) << "red " << n.red << ", blue " << n.blue;
    EXPECT_GT(n.red, 5 * n.blue);
    EXPECT_GT(n.white, n.all / 20) << "the slide's paper";
}

TEST_F(Viewer, KeysMoveBetweenSlides) {
    // A page that opens the viewer in a frame, presses keys in it and writes
    // down the slide shown after each.
    std::string harness = R"(<!DOCTYPE html><html><body><pre id="log"></pre>
<iframe id="v" src="site/index.html" width="1200" height="800"></iframe>
<script>
document.getElementById('v').addEventListener('load', function () {
  var d = this.contentDocument, log = [];
  function press(key) {
    d.dispatchEvent(new KeyboardEvent('keydown', {key: key, bubbles: true}));
    log.push(key + '=' + d.body.dataset.slide);
  }
  log.push('start=' + d.body.dataset.slide);
  press('ArrowRight'); press('ArrowRight'); press('ArrowLeft'); press('End'); press('Home');
  document.getElementById('log').textContent = 'keys ' + log.join(' ') + ' done';
});
</script></body></html>)";
    dir_.Write("harness.html", harness);
    // Without file access the frame's document would belong to another origin and contentDocument
    // would be null. The virtual time lets the load handler run before the DOM is dumped.
    Result dom = Chromium(dir_, {"--allow-file-access-from-files", "--virtual-time-budget=5000", "--dump-dom",
                                 "file://" + (dir_ / "harness.html")});
    ASSERT_EQ(dom.status, 0) << dom.err;
    // The second ArrowRight stays on 2, the last slide. The script's own source is in the dump as
    // well but cannot match, because it joins the line from pieces.
    EXPECT_NE(dom.out.find("keys start=1 ArrowRight=2 ArrowRight=2 ArrowLeft=1 End=2 Home=1 done"), std::string::npos)
        << dom.out;
}

// A slide lost to damage keeps its place in the viewer: marked in the list
// of slides, and shown as a page that says so when one goes to it.
TEST(ViewerOfADamagedDeck, ShowsTheLostSlideInItsPlace) {
    if (access(kChromium, X_OK) != 0) GTEST_SKIP() << "Chromium is not installed";
    ScratchDir dir;
    std::string deck = dir.Write("deck.ppt", test::BuildCompoundFile(test::BuildWithDamagedSlide(TwoSlides(), 1)));
    Result made = Ppt7({"html", deck, "-o", dir / "site"});
    ASSERT_EQ(made.status, 7) << made.err;
    std::string page = "file://" + (dir / "site/index.html") + "#slide-2";

    Result dom = Chromium(dir, {"--dump-dom", page});
    ASSERT_EQ(dom.status, 0) << dom.err;
    EXPECT_NE(dom.out.find("data-slide=\"2\""), std::string::npos) << "the lost slide is the one shown";
    EXPECT_NE(dom.out.find("<a href=\"#slide-2\" class=\"lost current\">"), std::string::npos) << dom.out;
    EXPECT_NE(dom.out.find("Slide 2 could not be read: damaged data at byte "), std::string::npos) << dom.out;

    // The page on the screen: the lost slide's grey page, not the first
    // slide's red rectangle.
    std::string shot = dir / "shot.png";
    Result r = Chromium(dir, {"--screenshot=" + shot, page});
    ASSERT_EQ(r.status, 0) << r.err;
    Pixels n = CountPixels(shot);
    EXPECT_GT(n.grey, n.all / 10) << "the lost slide's page; red " << n.red;
    EXPECT_LT(n.red, n.all / 50) << "the first slide shows in its thumbnail only";
}

}  // namespace
}  // namespace ppt7::clitest

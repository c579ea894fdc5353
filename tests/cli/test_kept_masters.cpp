// Masters read once: the first slide that shows a master in a given state
// reads its objects, every later one in that state shares them. A slide
// shows what it showed when every slide read its master again: the same
// objects in the same order, colours by its own scheme, its own number in
// the master's slide-number field, and its own objects unchanged after them.
#include <map>

#include "cli_support.h"
#include "json_model.h"
#include "ppt7/host/document.h"
#include "ppt7/host/filter_library.h"
#include "ppt7/host/reader.h"
#include "ppt7/host/slide_assembler.h"

namespace ppt7::clitest {
namespace {

using namespace ppt7::host;
using nlohmann::json;

std::shared_ptr<const FilterLibrary> Filter() {
    static auto library = FilterLibrary::Load(PPT7_FILTER_SO);
    return library;
}

test::TextFramePlan Text(const std::string& text, uint32_t textKind = 4) { return TextOfKind(text, textKind); }

// A rectangle filled with scheme colour `index`.
void SchemeRectangle(test::StreamWriter& w, uint8_t index) {
    test::ShapeFields shape;
    shape.shapeKind = 1;
    shape.frame = test::Rect{100, 100, 600, 400};
    test::Shape(w, shape);
    test::StyleFields style;
    style.fillColour = uint32_t{index} << 24;
    style.lineColour = uint32_t{index} << 24;
    test::Style(w, style);
}

std::vector<test::Colour> Scheme(test::Colour third) {
    std::vector<test::Colour> colours(8, test::Colour{255, 255, 255});
    colours[2] = third;
    return colours;
}

// One master (a rectangle in the slide's scheme colour 2, a text box, the
// slide-number placeholder) under four slides: schemes red, blue, red, blue,
// each slide with a text box of its own.
test::PresentationPlan SchemesAndNumbers() {
    test::PresentationPlan plan;
    plan.mainMaster.body = [](test::StreamWriter& w) {
        SchemeRectangle(w, 2);
        TextBox(w, Text("master text"));
        MasterPlaceholder(w, 7, "#");
    };
    plan.slides.resize(4);
    for (size_t i = 0; i < plan.slides.size(); ++i) {
        test::SlidePlan& s = plan.slides[i];
        s.identifier = 256 + static_cast<uint32_t>(i);
        s.showMasterObjects = true;
        s.followMasterScheme = false;
        s.headerFooter.showSlideNumber = 1;
        s.colours = Scheme(i % 2 == 0 ? test::Colour{255, 0, 0} : test::Colour{0, 0, 255});
        const std::string own = "own " + std::to_string(i + 1);
        s.body = [own](test::StreamWriter& w) { TextBox(w, Text(own, 0)); };
    }
    return plan;
}

// The master's date, slide-number and footer placeholders shown by some
// slides and not others, a title master under one slide, a slide that shows
// no master; the main master's last object a placeholder never drawn, so its
// phase ends past the last stop inside it. Slides 2 and 6 show the main
// master in one state (the same footer shown); slides 1 and 4 each in
// another.
test::PresentationPlan Placeholders() {
    test::PresentationPlan plan;
    plan.mainMaster.body = [](test::StreamWriter& w) {
        test::Line(w, 0, 0, 100, 100);
        test::Style(w, test::StyleFields{});
        MasterPlaceholder(w, 6, "date placeholder");
        MasterPlaceholder(w, 7, "#");
        MasterPlaceholder(w, 8, "footer placeholder");
        MasterPlaceholder(w, 1, "master title");
    };
    plan.secondMaster.body = [](test::StreamWriter& w) { TextBox(w, Text("Title master text")); };
    plan.slides.resize(6);
    for (size_t i = 0; i < plan.slides.size(); ++i) {
        test::SlidePlan& s = plan.slides[i];
        s.identifier = 256 + static_cast<uint32_t>(i);
        s.showMasterObjects = i != 4;
        s.headerFooter.showSlideNumber = 1;
        s.headerFooter.showFooter = i % 2;
        s.headerFooter.showDate = 1;
        s.headerFooter.autoDate = 1;
        s.footerText = i == 3 ? "another footer" : "the footer";
        const std::string own = "slide " + std::to_string(i + 1);
        s.body = [own](test::StreamWriter& w) {
            SchemeRectangle(w, 1);
            TextBox(w, Text(own, 0));
        };
    }
    plan.slides[2].masterRef = 0x80000001;
    return plan;
}

// Tab stops left open from slide to slide: slides 1 and 3 end with a frame
// of tab stops, slides 2 and 4 with one without; under a master that draws
// a text box (its ruler has none, so it clears what it finds open), and
// under one that draws only rectangles (and leaves them as they are).
test::PresentationPlan TabsLeftOpen(bool masterText) {
    test::PresentationPlan plan;
    test::RulerPlan tabs;
    tabs.tabs = {{576, 0}, {1152, 1}};
    plan.rulers.push_back(tabs);
    plan.mainMaster.body = [masterText](test::StreamWriter& w) {
        SchemeRectangle(w, 1);
        if (masterText) TextBox(w, Text("master text"));
        SchemeRectangle(w, 2);
    };
    plan.slides.resize(4);
    for (size_t i = 0; i < plan.slides.size(); ++i) {
        test::SlidePlan& s = plan.slides[i];
        s.identifier = 256 + static_cast<uint32_t>(i);
        s.showMasterObjects = true;
        const bool withTabs = i % 2 == 0;
        s.body = [withTabs](test::StreamWriter& w) {
            TextBox(w, Text("plain\tframe", 0));
            test::TextFramePlan t = Text("tabbed\tframe", 1);
            t.rulerIndex = withTabs ? 1 : 0;
            TextBox(w, t);
        };
    }
    return plan;
}

// A master of three rectangles under `slides` slides, each in a scheme of
// its own.
test::PresentationPlan SchemeASlide(size_t slides) {
    test::PresentationPlan plan;
    plan.mainMaster.body = [](test::StreamWriter& w) {
        for (uint8_t i = 0; i < 3; ++i) SchemeRectangle(w, i);
    };
    plan.slides.resize(slides);
    for (size_t i = 0; i < slides; ++i) {
        test::SlidePlan& s = plan.slides[i];
        s.identifier = 256 + static_cast<uint32_t>(i);
        s.showMasterObjects = true;
        s.followMasterScheme = false;
        s.colours = Scheme(test::Colour{static_cast<uint8_t>(i), 0, 0});
    }
    return plan;
}

class Keeper : public SlideHandler {
public:
    void OnSlide(const Slide& slide) override { slides.push_back(slide); }
    std::vector<Slide> slides;
};

std::vector<Slide> ReadSlides(const test::Bytes& stream, MasterObjects masters) {
    std::unique_ptr<Document> document = Document::FromBytes(stream, "deck.ppt");
    Keeper keeper;
    AssemblerOptions options;
    options.dateText = "<date>";
    SlideAssembler assembler(keeper, options);
    Reader reader(Filter(), assembler);
    reader.SetMasterObjects(masters);
    ReaderOptions settings = reader.options();
    settings.streamBytes = [&document](uint32_t offset, uint32_t length) { return document->ReadStream(offset, length); };
    settings.salvage = settings.streamBytes;
    reader.SetOptions(settings);
    reader.Open(document->file(), document->name(), document->streamSize());
    reader.ReadToEnd();
    return std::move(keeper.slides);
}

// What a slide shows, object by object, as JSON; a master picture's tag
// (the filter counts them up on every slide that draws them) left out.
std::vector<json> Shown(const Slide& slide) {
    std::vector<json> shown;
    ForEachObject(slide, [&](const SlideObject& object) {
        json j = std::visit([](const auto& o) { return json::parse(cli::ToJson(o).dump()); }, object);
        if (j.contains("master") && j["type"] == "picture") j.erase("tag");
        shown.push_back(j);
    });
    return shown;
}

TEST(KeptMasters, EverySlideShowsWhatItShowedWhenItReadItsMasterAgain) {
    struct Case {
        const char* what;
        test::Bytes stream;
        size_t kept;  // slides that share a master read before
    } cases[] = {
        {"schemes and numbers", test::BuildPresentation(SchemesAndNumbers()), 2},
        {"placeholders", test::BuildPresentation(Placeholders()), 1},
        {"a master of 50 shapes under 20 slides", test::MasterReplay(50, 20), 19},
        {"tab stops left open, a master's text box", test::BuildPresentation(TabsLeftOpen(true)), 2},
        {"a scheme a slide", test::BuildPresentation(SchemeASlide(8)), 0},
        {"tab stops left open, a master of rectangles", test::BuildPresentation(TabsLeftOpen(false)), 3},
        // Slide 2 given up: slide 4 passes over the master slide 2 would have
        // shared, read by a fresh instance restored to slide 2's start.
        {"schemes and numbers, slide 2 damaged", test::BuildWithDamagedSlide(SchemesAndNumbers(), 1), 1},
        // Slide 1 given up after its master's phase: the master it read is
        // kept all the same, for slide 3.
        {"schemes and numbers, slide 1 damaged", test::BuildWithDamagedSlide(SchemesAndNumbers(), 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<Slide> every = ReadSlides(c.stream, MasterObjects::Every);
        const std::vector<Slide> kept = ReadSlides(c.stream, MasterObjects::Kept);
        ASSERT_EQ(every.size(), kept.size());
        size_t shared = 0;
        std::map<int, const KeptMaster*> read;
        for (size_t i = 0; i < every.size(); ++i) {
            SCOPED_TRACE("slide " + std::to_string(every[i].number));
            EXPECT_FALSE(every[i].master);
            EXPECT_EQ(Shown(kept[i]), Shown(every[i]));
            EXPECT_EQ(kept[i].Title(), every[i].Title());
            if (!kept[i].master) continue;
            // None of the master's objects is among the slide's own.
            for (const SlideObject& o : kept[i].objects)
                EXPECT_FALSE(std::visit([](const auto& x) { return x.role.fromMaster(); }, o));
            auto [at, first] = read.emplace(kept[i].master->id, kept[i].master.get());
            if (!first) {
                ++shared;
                EXPECT_EQ(at->second, kept[i].master.get());  // the same objects, not a copy
            }
        }
        EXPECT_EQ(shared, c.kept);
    }
}

// Two schemes and four numbers on one master: a kept master for each
// scheme, its colours those of the scheme, and each slide's number in its
// own copy of the slide-number field; in the JSON, the text and the info.
TEST(KeptMasters, SchemesAndNumbersStayTheSlides) {
    ScratchDir dir;
    const std::string file = dir.Write("schemes.ppt", CompoundDeck(SchemesAndNumbers()));
    Result r = Ppt7({"json", file});
    ASSERT_EQ(r.status, 0) << r.err;
    const json doc = ParseJson(r.out);
    EXPECT_EQ(doc["version"], 3);
    ASSERT_EQ(doc["masters"].size(), 2u);
    struct Case {
        int master;
        const char* colour;
        const char* number;
    } cases[] = {{1, "#ff0000", "1"}, {2, "#0000ff", "2"}, {1, "#ff0000", "3"}, {2, "#0000ff", "4"}};
    ASSERT_EQ(doc["slides"].size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE("slide " + std::to_string(i + 1));
        const json& slide = doc["slides"][i];
        ASSERT_EQ(slide["master"], c.master);
        const json& master = doc["masters"][c.master - 1];
        EXPECT_EQ(master["id"], c.master);
        EXPECT_EQ(master["objects"][0]["brush"]["colour"], c.colour);
        EXPECT_EQ(master["objects"][0]["master"], "main");
        ASSERT_EQ(master["fields"], json::array({4}));  // a rectangle, two text boxes of a shape and a text each
        ASSERT_EQ(slide["masterFields"].size(), 1u);
        EXPECT_EQ(slide["masterFields"][0]["placeholder"], "slide-number");
        EXPECT_EQ(slide["masterFields"][0]["paragraphs"][0]["runs"][0]["text"], c.number);
        ASSERT_EQ(slide["objects"].size(), 2u);  // its own text box: shape and text
        EXPECT_FALSE(slide["objects"][1].contains("master"));
    }
    Result text = Ppt7({"text", file});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out,
              "master text\n1\nown 1\n\fmaster text\n2\nown 2\n\fmaster text\n3\nown 3\n\fmaster text\n4\nown 4\n");
}

// On a PDF the master's objects up to its slide-number field are one form,
// written once and used by every page (the field is drawn on each page, with
// that page's number); a master of one object is drawn as it is.
TEST(KeptMasters, APdfHoldsTheMastersObjectsOnceAsAForm) {
    ScratchDir dir;
    struct Case {
        const char* what;
        test::PresentationPlan plan;
        size_t forms;
    } cases[] = {
        {"schemes and numbers: a rectangle and a text box under the number, in two schemes", SchemesAndNumbers(), 2},
        {"a master of 40 rectangles under 12 slides", {}, 1},
        {"a master of one rectangle", {}, 0},
    };
    cases[1].plan.mainMaster.body = [](test::StreamWriter& w) {
        for (uint8_t i = 0; i < 40; ++i) SchemeRectangle(w, i % 8);
    };
    cases[1].plan.slides.assign(12, test::SlidePlan{});
    cases[2].plan.mainMaster.body = [](test::StreamWriter& w) { SchemeRectangle(w, 2); };
    cases[2].plan.slides.assign(3, test::SlidePlan{});
    for (Case* c : {&cases[1], &cases[2]})
        for (size_t i = 0; i < c->plan.slides.size(); ++i) {
            c->plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
            c->plan.slides[i].showMasterObjects = true;
        }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = dir.Write("deck.ppt", CompoundDeck(c.plan));
        Result r = Ppt7({"render", "-o", dir / "out", file});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string pdf = ReadFile(dir / "out/deck.pdf");
        auto count = [&pdf](const std::string& what) {
            size_t n = 0;
            for (size_t at = pdf.find(what); at != std::string::npos; at = pdf.find(what, at + 1)) ++n;
            return n;
        };
        EXPECT_EQ(count("/Type /Page") - count("/Type /Pages"), c.plan.slides.size());
        EXPECT_EQ(count("/Subtype /Form"), c.forms);
    }
}

// A new state on every slide keeps no more than kMostKeptMasters masters:
// the slides after them carry their master's objects among their own, as
// when every slide read its master again, so that such a deck is held a
// slide at a time.
TEST(KeptMasters, NoMoreThanTheMostAreKept) {
    const size_t slides = kMostKeptMasters + 6;
    const test::Bytes deck = test::BuildPresentation(SchemeASlide(slides));
    const std::vector<Slide> kept = ReadSlides(deck, MasterObjects::Kept);
    const std::vector<Slide> every = ReadSlides(deck, MasterObjects::Every);
    ASSERT_EQ(kept.size(), slides);
    for (size_t i = 0; i < slides; ++i) {
        SCOPED_TRACE("slide " + std::to_string(i + 1));
        const bool keeps = i < static_cast<size_t>(kMostKeptMasters);
        ASSERT_EQ(static_cast<bool>(kept[i].master), keeps);
        if (keeps) {
            EXPECT_EQ(kept[i].master->id, static_cast<int>(i) + 1);
        }
        EXPECT_EQ(kept[i].objects.size(), keeps ? 0u : 3u);
        EXPECT_EQ(Shown(kept[i]), Shown(every[i]));
    }
}

}  // namespace
}  // namespace ppt7::clitest

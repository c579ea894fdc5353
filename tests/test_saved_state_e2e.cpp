// Saving and restoring the reading state over whole presentations: every
// point at which KxStreamSection or KxStreamRead returned can be restored any
// number of times, in any order, and the reading then goes on exactly as it
// went on after the save.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"

namespace ppt7::test {
namespace {

// A deck with a bit of everything that carries state across breaks: two
// slides on different masters, master objects and placeholders, text with
// bullets and tab stops, a turned text frame, a polygon, a picture shape,
// document properties.
Bytes Deck() {
    PresentationPlan plan;
    plan.pictures = {Bytes(64, 0x42)};
    RulerPlan tabs;
    tabs.tabs = {{576, 0}, {1152, 1}};
    plan.rulers = {RulerPlan{}, tabs};
    auto textBox = [](StreamWriter& w, const std::string& text, uint32_t ruler, uint8_t bullets) {
        ShapeFields box;
        box.frame = Rect{100, 100, 3000, 900};
        Shape(w, box);
        Style(w, StyleFields{});
        TextFramePlan t;
        t.text = text;
        t.rulerIndex = ruler;
        ParaRunFields para;
        para.bulletBits = bullets;
        para.bulletChar = 0x95;
        t.paraRuns = {para};
        TextContainer(w, t);
    };
    SlidePlan first;
    first.identifier = 256;
    first.showMasterObjects = true;
    first.headerFooter.showSlideNumber = 1;
    first.headerFooter.showFooter = 1;
    first.footerText = "footer";
    first.body = [&](StreamWriter& w) {
        textBox(w, "Title\rwith\ttab", 1, 1);
        ShapeFields turned;
        turned.frame = Rect{0, 0, 1000, 1000};
        turned.rotation = 16 * 45;
        turned.textFlag = 1;
        Shape(w, turned);
        Style(w, StyleFields{});
        TextFramePlan t;
        t.text = "turned";
        TextContainer(w, t);
        Polygon(w, Rect{0, 0, 10, 10}, Rect{0, 0, 100, 100}, 3, false);
        Style(w, StyleFields{});
        PolygonPointsRecord(w, {{0, 0}, {5, 10}, {10, 0}});
        ShapeFields picture;
        picture.frame = Rect{0, 0, 800, 600};
        picture.pictureFlag = 1;
        Shape(w, picture);
        Style(w, StyleFields{});
        Crop(w, 1000, 0, 0, 500);
        PictureRef(w, 0);
    };
    SlidePlan second;
    second.identifier = 257;
    second.masterRef = 0x80000001;
    second.showMasterObjects = true;
    second.body = [&](StreamWriter& w) { textBox(w, "Second\rslide", 0, 1); };
    SlidePlan third;
    third.identifier = 258;
    third.body = [&](StreamWriter& w) { textBox(w, "Third", 0, 0); };
    plan.slides = {first, second, third};
    plan.mainMaster.body = [](StreamWriter& w) {
        ShapeFields ellipse;
        ellipse.shapeKind = 4095;
        ellipse.frame = Rect{0, 0, 50, 50};
        Shape(w, ellipse);
        Style(w, StyleFields{});
        w.Container(3010, [](StreamWriter& c) {
            Placeholder(c, 7);
            Shape(c, ShapeFields{});
            Style(c, StyleFields{});
            TextFramePlan t;
            t.text = "#";
            TextContainer(c, t);
        });
    };
    plan.secondMaster.body = [](StreamWriter& w) {
        ShapeFields star;
        star.shapeKind = 14;
        star.frame = Rect{0, 0, 700, 700};
        Shape(w, star);
        Style(w, StyleFields{});
    };
    PropertyPlan properties;
    properties.title = "Saved state";
    properties.author = "Tests";
    return BuildCompoundFile(BuildPresentation(plan), &properties);
}

enum class Next { Section, Read, Stop };

struct Point {
    size_t lineCount;            // lines recorded when the state was saved
    std::vector<uint8_t> state;  // the SaveData, with the position in it
    Next next;                   // the call that followed the save
};

// The call that comes after a return: a new section after a section break,
// nothing after the end break, another read otherwise.
Next NextCall(const RecordingHost& host) {
    if (host.lastStop == KX_BREAK_SECTION) return Next::Section;
    if (host.lastStop == KX_BREAK_END) return Next::Stop;
    return Next::Read;
}

// Reads on from the current state to the end break.
void ReadToEnd(RecordingHost& host, Next next) {
    for (int calls = 0; next != Next::Stop && calls < 10000; ++calls) {
        int16_t status = next == Next::Section ? host.Section() : host.Read();
        ASSERT_EQ(status, KX_OK);
        next = next == Next::Section ? Next::Read : NextCall(host);
    }
    ASSERT_EQ(next, Next::Stop) << "the reading did not end";
}

class SavedStateTest : public ::testing::Test {
protected:
    void SetUp() override { blocksBefore_ = memtest::LiveBlocks(); }
    void TearDown() override { EXPECT_EQ(memtest::LiveBlocks(), blocksBefore_); }
    uint64_t blocksBefore_ = 0;
};

TEST_F(SavedStateTest, EverySavedPointReadsOnAsItDidAfterTheSave) {
    auto file = CompoundFile(Deck());
    ASSERT_NE(file, nullptr);
    RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);

    // Read the whole presentation, saving at every point where a call returned.
    std::vector<Point> points;
    auto save = [&](Next next) {
        EXPECT_EQ(host.Tell(), KX_OK);
        points.push_back(Point{host.lines.size(), host.GetData(), next});
    };
    save(Next::Section);
    Next next = Next::Section;
    while (next != Next::Stop) {
        ASSERT_EQ(next == Next::Section ? host.Section() : host.Read(), KX_OK);
        next = next == Next::Section ? Next::Read : NextCall(host);
        save(next);
        ASSERT_LT(points.size(), 1000u);
    }
    const std::vector<std::string> reference = host.lines;
    ASSERT_GT(points.size(), 10u);
    ASSERT_EQ(host.Count("SoTagOpen 0xa0010004"), 2);  // the properties, once

    // Restore every point, last first, and twice each: the output after the
    // restore is the output that followed the save.
    for (int round = 0; round < 2; ++round) {
        for (size_t k = points.size(); k-- > 0;) {
            const Point& point = points[k];
            if (point.next == Next::Stop) continue;
            SCOPED_TRACE("saved point " + std::to_string(k) + ", round " + std::to_string(round));
            host.ClearRecord();
            host.SetData(point.state);
            ASSERT_EQ(host.Seek(), KX_OK);
            ReadToEnd(host, point.next);
            std::vector<std::string> expected(reference.begin() + static_cast<long>(point.lineCount), reference.end());
            ASSERT_EQ(host.lines, expected);
            // A later section never brings the document properties again.
            if (k > 0) {
                EXPECT_EQ(host.Count("SoTagOpen 0xa0010004"), 0);
            }
        }
    }
    host.Close();
}

// The slide's scheme colours are told from explicit ones by the number of
// the slide's own colours: a stop in a slide of 8 colours, restored after a
// slide of 3 was read, still maps scheme colour 5 into the palette.
TEST_F(SavedStateTest, ARestoreAfterASlideOfFewerColoursKeepsTheSchemeColours) {
    PresentationPlan plan;
    SlidePlan eight;
    eight.followMasterScheme = false;  // colours by the slide's own scheme
    eight.body = [](StreamWriter& w) {
        ShapeFields box;
        box.frame = Rect{0, 0, 100, 100};
        Shape(w, box);
        Style(w, StyleFields{});  // a stop before the shape that uses colour 5
        Shape(w, box);
        StyleFields scheme;
        scheme.lineColour = 0x05000000;
        Style(w, scheme);
    };
    SlidePlan three;
    three.identifier = 257;
    three.colours = std::vector<Colour>(3);
    plan.slides = {eight, three};
    auto file = MemoryFile(BuildPresentation(plan));
    RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    ASSERT_EQ(host.Section(), KX_OK);
    ASSERT_EQ(host.Read(), KX_OK);  // the first shape
    ASSERT_EQ(host.Tell(), KX_OK);
    const std::vector<uint8_t> saved = host.GetData();
    host.ClearRecord();
    ASSERT_EQ(host.Read(), KX_OK);  // the shape of colour 5
    const std::vector<std::string> pen = host.Matching("SoDrawAttr 0x101");
    ASSERT_EQ(pen.size(), 1u);
    // Index 5 of the slide's scheme: after the slide's 8 and the main master's 8 colours.
    EXPECT_NE(pen[0].find("colour=0x1000015"), std::string::npos) << pen[0];
    ReadToEnd(host, NextCall(host));  // through the slide of 3 colours

    host.ClearRecord();
    host.SetData(saved);
    ASSERT_EQ(host.Seek(), KX_OK);
    ASSERT_EQ(host.Read(), KX_OK);
    EXPECT_EQ(host.Matching("SoDrawAttr 0x101"), pen);
    host.Close();
}

TEST_F(SavedStateTest, TellTwiceWithoutReadingSavesTheSamePosition) {
    auto file = CompoundFile(Deck());
    ASSERT_NE(file, nullptr);
    RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    ASSERT_EQ(host.Section(), KX_OK);
    ASSERT_EQ(host.Read(), KX_OK);
    ASSERT_EQ(host.Tell(), KX_OK);
    std::vector<uint8_t> first = host.GetData();
    ASSERT_EQ(host.Tell(), KX_OK);
    EXPECT_EQ(host.GetData(), first);
    // Restoring it and saving again changes nothing either.
    host.SetData(first);
    ASSERT_EQ(host.Seek(), KX_OK);
    ASSERT_EQ(host.Tell(), KX_OK);
    EXPECT_EQ(host.GetData(), first);
}

}  // namespace
}  // namespace ppt7::test

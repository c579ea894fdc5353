// ppt7 trace: every output call, in the recording host's format, the same
// calls the recording host of the tests sees.
#include "cli_support.h"
#include "support/recording_host.h"

namespace ppt7::clitest {
namespace {

using test::Bytes;

// A deck with fills, shapes, a picture and text.
test::PresentationPlan TracedDeck() {
    test::PresentationPlan plan = TextDeck({"first slide", "second\rslide"});
    plan.pictures = {Bytes(32, 7)};
    plan.slides[1].body = [](test::StreamWriter& w) {
        test::ShapeFields shape;
        shape.frame = test::Rect{10, 20, 300, 400};
        shape.rotation = 16 * 30;
        test::Shape(w, shape);
        test::StyleFields pattern;
        pattern.fillKind = 4;
        pattern.fillParam = 12;
        test::Style(w, pattern);
        test::StyleFields shaded;
        shaded.fillKind = 5;
        shaded.fillParam = 0x01000102;
        test::Shape(w, shape);
        test::Style(w, shaded);
        TextBox(w, TextOf("second\rslide"));
    };
    return plan;
}

TEST(Trace, SameCallsAsTheRecordingHost) {
    test::PropertyPlan properties;
    properties.title = "Traced";
    Bytes file = CompoundDeck(TracedDeck(), &properties);

    auto compound = test::CompoundFile(file);  // outlives the host, which closes it
    ASSERT_NE(compound, nullptr);
    test::RecordingHost host;
    host.nextPatternId = 1;  // the ids ppt7 hands out
    host.nextGradientId = 1;
    host.ReadAll(compound->file());
    ASSERT_TRUE(host.sawEnd());

    ScratchDir dir;
    Result r = Ppt7({"trace", dir.Write("deck.ppt", file)});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, host.Joined());
    EXPECT_NE(r.out.find("SoPatternBitmap 1 40 1 PatternBitmap{"), std::string::npos);
    EXPECT_NE(r.out.find("SoGradientFill GradientInfo{"), std::string::npos);
}

TEST(Trace, DamagedDeckEndsWithTheAbort) {
    Bytes stream = test::BuildPresentation(TracedDeck());
    stream.resize(stream.size() * 2 / 3);
    ScratchDir dir;
    std::string file = dir.Write("damaged.ppt", stream);
    Result r = Ppt7({"trace", file});
    EXPECT_EQ(r.status, 7);
    ASSERT_GE(r.out.size(), 10u);
    EXPECT_EQ(r.out.substr(r.out.size() - 10), "SoAbort 1\n");
    EXPECT_NE(r.err.find(file + ": damaged data"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace ppt7::clitest

// ppt7 text: the text of built decks, slide selection, character sets,
// generated fields, several files and the output file.
#include "cli_support.h"

namespace ppt7::clitest {
namespace {

using test::Bytes;

struct Container {
    const char* name;
    bool compound;
    test::Order order;
};

class TextOfSlides : public testing::TestWithParam<Container> {};

// Paragraphs on their own lines, tabs as tabs, line breaks as newlines and a
// form feed between slides, whatever holds the stream and in either order.
TEST_P(TextOfSlides, ParagraphsTabsBreaksAndFormFeeds) {
    test::PresentationPlan plan = TextDeck({"Alpha", "Beta\rGamma", "Tab\there\vbreak"});
    plan.order = GetParam().order;
    ScratchDir dir;
    Bytes stream = test::BuildPresentation(plan);
    std::string file = dir.Write("deck.ppt", GetParam().compound ? test::BuildCompoundFile(stream) : stream);
    Result r = Ppt7({"text", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Alpha\n\fBeta\nGamma\n\fTab\there\nbreak\n");
    EXPECT_EQ(r.err, "");
}

INSTANTIATE_TEST_SUITE_P(Containers, TextOfSlides,
                         testing::Values(Container{"CompoundLittle", true, test::Order::Little},
                                         Container{"PlainLittle", false, test::Order::Little},
                                         Container{"PlainBig", false, test::Order::Big},
                                         Container{"CompoundBig", true, test::Order::Big}),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Text, SlideSelectionPicksSlidesAndKeepsTheirOrder) {
    ScratchDir dir;
    std::string file = dir.Write("deck.ppt", CompoundDeck(TextDeck({"one", "two", "three", "four"})));
    // Slides the deck has not are named on standard error, with status 11;
    // the others are written.
    struct Case {
        const char* slides;
        const char* text;
        int status;
        std::string err;
    } cases[] = {
        {"1,3", "one\n\fthree\n", 0, ""},
        {"2-", "two\n\fthree\n\ffour\n", 0, ""},
        {"4,1-2", "one\n\ftwo\n\ffour\n", 0, ""},
        {"4-", "four\n", 0, ""},
        {"9", "", 11, "no slide 9: the presentation has 4 slides"},
        {"2,3-6", "two\n\fthree\n\ffour\n", 11, "no slides 5-6: the presentation has 4 slides"},
        {"1,5-,7", "one\n", 11, "no slides 5-, 7: the presentation has 4 slides"},
    };
    for (const Case& c : cases) {
        Result r = Ppt7({"text", "--slides", c.slides, file});
        EXPECT_EQ(r.status, c.status) << c.slides << ": " << r.err;
        EXPECT_EQ(r.out, c.text) << c.slides;
        EXPECT_EQ(r.err, c.err.empty() ? "" : "ppt7: " + file + ": " + c.err + "\n") << c.slides;
    }
}

TEST(Text, BadSlideListsAreUsageErrors) {
    ScratchDir dir;
    std::string file = dir.Write("deck.ppt", CompoundDeck(TextDeck({"one"})));
    for (const char* bad : {"0", "3-1", "x", "1,,2", ""}) {
        Result r = Ppt7({"text", "--slides", bad, file});
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.err.find("slide"), std::string::npos) << bad << ": " << r.err;
        EXPECT_EQ(r.out, "") << bad;
    }
}

TEST(Text, SingleByteTextIsWindows1252) {
    ScratchDir dir;
    std::string file = dir.Write("deck.ppt", CompoundDeck(TextDeck({"Caf\xe9 \x93quoted\x94 \x80 5\xb0"})));
    Result r = Ppt7({"text", file});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "Caf\u00e9 \u201cquoted\u201d \u20ac 5\u00b0\n");
}

// A font of each double-byte character set: its lead bytes join the byte
// after them, and the pair is decoded in that set.
TEST(Text, DoubleByteSetsAreDecoded) {
    struct Case {
        uint8_t windowsCharSet;
        std::string bytes, utf8;
    } cases[] = {
        {128,
         "\x82\xa0"
         "A",
         "\u3042A"},                  // Shift-JIS hiragana a
        {134, "\xc4\xe3", "\u4f60"},  // GB2312
        {129, "\xb0\xa1", "\uac00"},  // Korean
        {136, "\xa4\x40", "\u4e00"},  // Big5
    };
    for (const Case& c : cases) {
        test::PresentationPlan plan = TextDeck({c.bytes});
        plan.fonts = {test::FontPlan{"Asian", c.windowsCharSet}};
        ScratchDir dir;
        std::string file = dir.Write("deck.ppt", CompoundDeck(plan));
        Result r = Ppt7({"text", file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, c.utf8 + "\n") << int(c.windowsCharSet);
    }
}

// A slide that shows its master's date placeholder with a generated date and
// time (format 7: date, space, time).
test::PresentationPlan DateDeck() {
    test::PresentationPlan plan = TextDeck({"Body"});
    test::SlidePlan& slide = plan.slides[0];
    slide.showMasterObjects = true;
    slide.withHeaderFooter = true;
    slide.headerFooter.showDate = 1;
    slide.headerFooter.autoDate = 1;
    slide.headerFooter.dateFormat = 7;
    plan.mainMaster.body = [](test::StreamWriter& w) {
        w.Begin(3010);
        test::Placeholder(w, 6);
        TextBox(w, TextOf("*"));
        w.End();
    };
    return plan;
}

TEST(Text, GeneratedDateAndTimeFields) {
    ScratchDir dir;
    std::string file = dir.Write("deck.ppt", CompoundDeck(DateDeck()));
    Result placeholders = Ppt7({"text", "--fields=placeholders", file});
    EXPECT_EQ(placeholders.status, 0) << placeholders.err;
    EXPECT_EQ(placeholders.out, "<date> <time>\nBody\n");
    Result now = Ppt7({"text", file});
    EXPECT_EQ(now.status, 0) << now.err;
    // YYYY-MM-DD HH:MM
    ASSERT_EQ(now.out.size(), std::string("2025-01-31 12:34\nBody\n").size()) << now.out;
    for (size_t i : {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15}) EXPECT_TRUE(std::isdigit(now.out[i])) << now.out;
    EXPECT_EQ(now.out.substr(4, 1) + now.out.substr(7, 1) + now.out.substr(10, 1) + now.out.substr(13, 1), "-- :");
    EXPECT_EQ(now.out.substr(16), "\nBody\n");
}

TEST(Text, SeveralFilesGoOnPastABadOne) {
    ScratchDir dir;
    std::string a = dir.Write("a.ppt", CompoundDeck(TextDeck({"first"})));
    std::string b = dir.Write("b.ppt", CompoundDeck(TextDeck({"second"})));
    Result r = Ppt7({"text", a, dir / "missing.ppt", b});
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.out, "first\n\fsecond\n");
    EXPECT_EQ(r.err, "ppt7: " + (dir / "missing.ppt") + ": no such file\n");
}

// Several files with some failing: every failure is reported, the output of
// the good files is written (the file whole, with no temporary left), and
// the status is that of the first failure.
TEST(Text, SeveralFilesWithFailuresStillWriteTheGoodOnes) {
    ScratchDir dir;
    std::string good = dir.Write("good.ppt", CompoundDeck(TextDeck({"kept"})));
    Bytes stream = test::BuildPresentation(TextDeck({"lost", "lost too"}));
    stream.resize(stream.size() * 2 / 3);
    std::string damaged = dir.Write("damaged.ppt", stream);
    std::string missing = dir / "missing.ppt";
    std::string also = dir.Write("also.ppt", CompoundDeck(TextDeck({"also kept"})));

    Result ok = Ppt7({"text", "-o", dir / "good.txt", good});
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ReadFile(dir / "good.txt"), "kept\n");

    Result bad = Ppt7({"text", "-o", dir / "bad.txt", good, damaged, missing, also});
    EXPECT_EQ(bad.status, 7) << bad.err;
    EXPECT_EQ(ReadFile(dir / "bad.txt"), "kept\n\falso kept\n");
    EXPECT_NE(bad.err.find("ppt7: " + damaged + ": damaged data"), std::string::npos) << bad.err;
    EXPECT_NE(bad.err.find("ppt7: " + missing + ": no such file\n"), std::string::npos) << bad.err;
    EXPECT_EQ(std::count(bad.err.begin(), bad.err.end(), '\n'), 2) << bad.err;
    EXPECT_EQ(dir.List(), (std::vector<std::string>{"also.ppt", "bad.txt", "damaged.ppt", "good.ppt", "good.txt"}));

    Result first = Ppt7({"text", missing, good, damaged});
    EXPECT_EQ(first.status, 3) << first.err;
    EXPECT_EQ(first.out, "kept\n");
}

}  // namespace
}  // namespace ppt7::clitest

// ppt7 pictures: every picture written once, named by slide and index, its
// type told from its bytes.
#include "cli_support.h"

namespace ppt7::clitest {
namespace {

using test::Bytes;

Bytes WithPadding(Bytes head, size_t size = 64) {
    head.resize(std::max(head.size(), size), 0x5A);
    return head;
}

Bytes Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

struct Kind {
    const char* type;
    const char* file;  // the name written for slide 1, picture n
    Bytes bytes;
};

std::vector<Kind> Kinds() {
    Bytes emf = WithPadding(Le32(1), 40);
    emf.insert(emf.end(), {' ', 'E', 'M', 'F'});
    Bytes pict(10, 0);
    pict.insert(pict.end(), {0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00});
    // A 2 × 1 DIB of 24 bits: header, then one padded row.
    Bytes dib = Concat({Le32(40),
                        Le32(2),
                        Le32(1),
                        {1, 0, 24, 0},
                        Le32(0),
                        Le32(8),
                        Le32(0),
                        Le32(0),
                        Le32(0),
                        Le32(0),
                        {1, 2, 3, 4, 5, 6, 0, 0}});
    return {
        {"wmf", "slide001-1.wmf", WithPadding({0xD7, 0xCD, 0xC6, 0x9A, 0, 0})},  // with the placeable header
        {"wmf", "slide001-2.wmf", WithPadding({1, 0, 9, 0, 0, 3, 0x20, 0, 0, 0})},
        {"emf", "slide001-3.emf", WithPadding(emf)},
        {"pict", "slide001-4.pct", WithPadding(pict)},
        {"jpeg", "slide001-5.jpg", WithPadding({0xFF, 0xD8, 0xFF, 0xE0, 0, 0x10, 'J', 'F', 'I', 'F'})},
        {"png", "slide001-6.png", WithPadding({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})},
        {"dib", "slide001-7.bmp", dib},
    };
}

void PictureShape(test::StreamWriter& w, uint32_t index) {
    test::ShapeFields shape;
    shape.frame = test::Rect{100, 100, 600, 400};
    shape.pictureFlag = 1;
    test::Shape(w, shape);
    test::Style(w, test::StyleFields{});
    test::Crop(w, 0, 0, 0, 0);
    test::PictureRef(w, index);
}

TEST(Pictures, EachTypeIsToldFromItsBytesAndWrittenOnce) {
    std::vector<Kind> kinds = Kinds();
    test::PresentationPlan plan = TextDeck({"pictures", "again"});
    for (const Kind& k : kinds) plan.pictures.push_back(k.bytes);
    plan.slides[0].body = [n = kinds.size()](test::StreamWriter& w) {
        for (uint32_t i = 0; i < n; ++i) PictureShape(w, i);
    };
    plan.slides[1].body = [](test::StreamWriter& w) { PictureShape(w, 0); };  // the first one again

    ScratchDir dir;
    std::string file = dir.Write("deck.ppt", CompoundDeck(plan));
    Result r = Ppt7({"pictures", file, "-o", dir / "out"});
    ASSERT_EQ(r.status, 0) << r.err;

    std::vector<std::string> expected;
    for (const Kind& k : kinds) expected.push_back(k.file);
    EXPECT_EQ(dir.List("out"), expected);
    size_t lines = 0;
    for (const Kind& k : kinds) {
        std::string written = ReadFile(dir / ("out/" + std::string(k.file)));
        std::string line =
            dir / ("out/" + std::string(k.file)) + "\t" + k.type + "\t" + std::to_string(k.bytes.size()) + " bytes\n";
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
        ++lines;
        if (std::string(k.type) == "dib") {
            // A BMP file header in front: "BM", the file size, the offset of
            // the pixels after the 14 + 40 header bytes.
            ASSERT_EQ(written.size(), k.bytes.size() + 14);
            EXPECT_EQ(written.substr(0, 2), "BM");
            EXPECT_EQ(written.substr(2, 4), std::string("\x3e\0\0\0", 4));  // 14 + 40 + 8
            EXPECT_EQ(written.substr(10, 4), std::string("\x36\0\0\0", 4));
            EXPECT_EQ(written.substr(14), std::string(k.bytes.begin(), k.bytes.end()));
        } else {
            EXPECT_EQ(written, std::string(k.bytes.begin(), k.bytes.end())) << k.file;
        }
    }
    EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), lines);
}

TEST(Pictures, SlideSelectionAndAnUnknownType) {
    test::PresentationPlan plan = TextDeck({"one", "two"});
    plan.pictures = {WithPadding({'?', '?'}), WithPadding({0xFF, 0xD8, 0xFF})};
    plan.slides[0].body = [](test::StreamWriter& w) { PictureShape(w, 1); };
    plan.slides[1].body = [](test::StreamWriter& w) { PictureShape(w, 0); };
    ScratchDir dir;
    std::string file = dir.Write("deck.ppt", CompoundDeck(plan));
    Result r = Ppt7({"pictures", "--slides", "2", file, "-o", dir / "out"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.List("out"), std::vector<std::string>{"slide002-1.bin"});
}

TEST(Pictures, AnOutputThatIsAFileIsRefused) {
    ScratchDir dir;
    std::string file = dir.Write("deck.ppt", CompoundDeck(TextDeck({"one"})));
    std::string blocker = dir.Write("out", std::string("a file"));
    Result r = Ppt7({"pictures", file, "-o", blocker});
    EXPECT_EQ(r.status, 8);
    EXPECT_NE(r.err.find("cannot create the output directory"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace ppt7::clitest

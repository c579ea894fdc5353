// ppt7 pictures: every picture written once, named by slide and index, its
// type told from its bytes.
#include <cairo.h>

#include <cstring>

#include "cli_support.h"
#include "ppt7/host/picture_type.h"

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

Bytes Le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }

// The placeable header of a metafile shown at width × height units, `inch`
// of them an inch: the key, a zero handle, the box, the units, four reserved
// bytes and the checksum (the exclusive or of the ten words before it).
Bytes Placeable(uint16_t width, uint16_t height, uint16_t inch) {
    Bytes h = Concat({Le32(0x9AC6CDD7), Le16(0), Le16(0), Le16(0), Le16(width), Le16(height), Le16(inch), Le32(0)});
    uint16_t sum = 0;
    for (size_t i = 0; i < h.size(); i += 2) sum ^= static_cast<uint16_t>(h[i] | (h[i + 1] << 8));
    return Concat({h, Le16(sum)});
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
        // The size of the file written, and the picture's own beside it when
        // the file has a header more.
        std::string sizes = std::to_string(written.size()) + " bytes";
        if (written.size() != k.bytes.size()) sizes += " (" + std::to_string(k.bytes.size()) + " in the presentation)";
        std::string line = dir / ("out/" + std::string(k.file)) + "\t" + k.type + "\t" + sizes + "\n";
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
        } else if (std::string(k.file) == "slide001-2.wmf") {
            // A metafile without a placeable header gets one, sized by the
            // picture's frame (100, 100, 600, 400): 500 × 300 at 576 an inch.
            Bytes header = Placeable(500, 300, 576);
            ASSERT_EQ(written.size(), 22 + k.bytes.size());
            EXPECT_EQ(written.substr(0, 22), std::string(header.begin(), header.end()));
            EXPECT_EQ(written.substr(22), std::string(k.bytes.begin(), k.bytes.end()));
        } else {
            EXPECT_EQ(written, std::string(k.bytes.begin(), k.bytes.end())) << k.file;
        }
    }
    EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), lines);
}

// The header a metafile gets: from the size it is shown at, else from the
// window extent it sets itself; none when neither is known. The key and
// checksum are those of the published layout (0x9AC6CDD7; 0x41E3 is the
// checksum of a 5192 × 250 box at 576 an inch, worked out apart).
TEST(Pictures, PlaceableHeaderOfAMetafile) {
    // A metafile header of 9 words, then SetWindowOrg, SetWindowExt (height,
    // width) and the end record.
    Bytes withExtent = Concat({{1, 0, 9, 0, 0, 3},
                               Le32(0),
                               Le16(0),
                               Le32(0),
                               Le16(0),  // 18 bytes
                               Le32(5),
                               Le16(0x020B),
                               Le16(10),
                               Le16(20),  // window origin
                               Le32(5),
                               Le16(0x020C),
                               Le16(251),
                               Le16(5193),  // window extent
                               Le32(3),
                               Le16(0)});
    Bytes withoutExtent = Concat({{1, 0, 9, 0, 0, 3}, Le32(0), Le16(0), Le32(0), Le16(0), Le32(3), Le16(0)});
    Bytes truncated(withExtent.begin(), withExtent.begin() + 30);
    struct Case {
        const char* what;
        const Bytes& metafile;
        host::PictureSize size;
        Bytes header;
    } cases[] = {
        {"the frame's size", withoutExtent, {5192, 250}, Placeable(5192, 250, 576)},
        {"the frame before the window extent", withExtent, {1000, 2000}, Placeable(1000, 2000, 576)},
        {"no frame: the window extent", withExtent, {}, Placeable(5193, 251, 576)},
        {"no frame, no extent", withoutExtent, {}, {}},
        {"no frame, the extent record cut off", truncated, {}, {}},
        {"beyond 16 bits: halved with the units", withoutExtent, {40000, 1000}, Placeable(20000, 500, 288)},
    };
    for (const Case& c : cases) EXPECT_EQ(host::PlaceableHeader(c.metafile, c.size), c.header) << c.what;
    Bytes logo = Placeable(5192, 250, 576);
    EXPECT_EQ(logo[20] | (logo[21] << 8), 0x41E3);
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

// A picture is named by the first slide of the deck that shows it, whatever
// slides are asked for: the names of a selection are those of a full run.
TEST(Pictures, NamesAreTheDecksWhateverTheSelection) {
    test::PresentationPlan plan = TextDeck({"one", "two", "three"});
    plan.pictures = {WithPadding({0xFF, 0xD8, 0xFF}), WithPadding({0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'})};
    plan.slides[0].body = [](test::StreamWriter& w) { PictureShape(w, 0); };
    plan.slides[2].body = [](test::StreamWriter& w) {
        PictureShape(w, 0);  // the first slide's again
        PictureShape(w, 1);
    };
    ScratchDir dir;
    std::string file = dir.Write("deck.ppt", CompoundDeck(plan));
    struct Case {
        std::vector<std::string> slides;
        std::vector<std::string> files;
    } cases[] = {
        {{}, {"slide001-1.jpg", "slide003-1.png"}},
        {{"--slides", "3"}, {"slide001-1.jpg", "slide003-1.png"}},
        {{"--slides", "2-3"}, {"slide001-1.jpg", "slide003-1.png"}},
        {{"--slides", "1"}, {"slide001-1.jpg"}},
        {{"--slides", "2"}, {}},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string out = "out" + std::to_string(++n);
        std::vector<std::string> args = {"pictures", file, "-o", dir / out};
        args.insert(args.end(), c.slides.begin(), c.slides.end());
        SCOPED_TRACE(out + (c.slides.empty() ? "" : " --slides " + c.slides[1]));
        Result r = Ppt7(args);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(dir.List(out), c.files);
        EXPECT_EQ(static_cast<size_t>(std::count(r.out.begin(), r.out.end(), '\n')), c.files.size()) << r.out;
    }
}

// PowerPoint's own picture of slide 1, the thumbnail of the summary's
// property 17, is written first as thumbnail.png with the bitmap's pixels,
// whenever slide 1 is asked for; info and the JSON give its size and file.
// A thumbnail whose bitmap does not fit its bytes is no picture.
TEST(Pictures, TheThumbnailIsWrittenAsAPng) {
    // 2 x 2 at 8 bits, bottom row first: blue red, then red blue.
    const Bytes dib = test::Dib(2, 2, 8, {0, 0, 255, 0, 255, 0, 0, 0}, {1, 0, 0, 0, 0, 1, 0, 0});
    ScratchDir dir;
    auto deck = [&](const Bytes& clip) {
        return dir.Write("deck.ppt", test::BuildCompoundFile(test::BuildPresentation(TextDeck({"One", "Two"})), nullptr,
                                                             {{"\005SummaryInformation", test::ThumbnailPropertySet(clip)}}));
    };
    std::string file = deck(test::MetafileClip(dib));
    Result r = Ppt7({"pictures", file, "-o", dir / "all"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\t')), dir / "all/thumbnail.png");
    EXPECT_NE(r.out.find("\tthumbnail\t"), std::string::npos) << r.out;
    cairo_surface_t* png = cairo_image_surface_create_from_png((dir / "all/thumbnail.png").c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(png), 2);
    ASSERT_EQ(cairo_image_surface_get_height(png), 2);
    const unsigned char* data = cairo_image_surface_get_data(png);
    const int stride = cairo_image_surface_get_stride(png);
    auto rgb = [&](int x, int y) {
        uint32_t v;
        std::memcpy(&v, data + y * stride + x * 4, 4);
        return v & 0xFFFFFF;
    };
    EXPECT_EQ(rgb(0, 0), 0xFF0000u);
    EXPECT_EQ(rgb(1, 0), 0x0000FFu);
    EXPECT_EQ(rgb(0, 1), 0x0000FFu);
    EXPECT_EQ(rgb(1, 1), 0xFF0000u);
    cairo_surface_destroy(png);

    Result two = Ppt7({"pictures", file, "--slides", "2", "-o", dir / "two"});
    ASSERT_EQ(two.status, 0) << two.err;
    EXPECT_TRUE(dir.List("two").empty()) << "the thumbnail is slide 1's";
    Result info = Ppt7({"info", file});
    EXPECT_NE(info.out.find("2 x 2 pixels"), std::string::npos) << info.out;
    Result json = Ppt7({"json", file});
    nlohmann::json thumbnail = ParseJson(json.out)["documentProperties"]["summaryInformation"]["thumbnail"];
    EXPECT_EQ(thumbnail["width"], 2);
    EXPECT_EQ(thumbnail["height"], 2);
    EXPECT_EQ(thumbnail["file"], "thumbnail.png");

    Bytes cut = dib;
    cut.resize(cut.size() - 4);  // its bottom row only
    file = deck(test::MetafileClip(cut));
    Result damaged = Ppt7({"pictures", file, "-o", dir / "cut"});
    ASSERT_EQ(damaged.status, 0) << damaged.err;
    EXPECT_TRUE(dir.List("cut").empty());
    json = Ppt7({"json", file});
    thumbnail = ParseJson(json.out)["documentProperties"]["summaryInformation"]["thumbnail"];
    EXPECT_FALSE(thumbnail.contains("file")) << thumbnail;
    EXPECT_GT(thumbnail["bytes"].get<int>(), 0);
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

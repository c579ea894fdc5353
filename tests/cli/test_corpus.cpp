// The real sample presentation (skipped when absent) and the sample deck the
// build makes: their text, their properties and their slides drawn, through
// the command.
#include <cairo.h>
#include <gsf/gsf.h>

#include <cstring>
#include <map>
#include <sstream>

#include "cli_support.h"
#include "ppt7/host/symbol_fonts.h"
#include "ppt7/host/text_decoder.h"
#include "support/recording_host.h"

namespace ppt7::clitest {
namespace {

// A stream of a compound file, read with libgsf.
std::string StreamOf(const std::string& path, const char* name) {
    gsf_init();
    GError* error = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &error);
    if (input == nullptr) return {};
    GsfInfile* root = gsf_infile_msole_new(input, &error);
    g_object_unref(input);
    if (root == nullptr) return {};
    std::string bytes;
    if (GsfInput* stream = gsf_infile_child_by_name(root, name)) {
        gsf_off_t size = gsf_input_size(stream);
        if (const guint8* data = gsf_input_read(stream, size, nullptr))
            bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
        g_object_unref(stream);
    }
    g_object_unref(root);
    return bytes;
}

std::vector<std::string> Words(const std::string& utf8) {
    std::vector<std::string> words;
    std::istringstream in(utf8);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string Windows1252(const std::string& bytes) {
    host::TextDecoder decoder;
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\r' || c == '\n' || c == '\t' || c == 0x0B)
            out.push_back(' ');
        else
            decoder.Append(out, c, KX_CHARSET_SINGLE);
    }
    return out;
}

// A word of the saved text as ppt7 gives it: a lone byte may be a character
// set in a symbol font, which ppt7 gives as what the font shows.
bool SameWord(const std::string& saved, const std::string& got) {
    if (got == saved) return true;
    // The saved word is one Windows-1252 character: find its byte.
    for (int byte = 0x20; byte < 0x100; ++byte) {
        if (Windows1252(std::string(1, static_cast<char>(byte))) != saved) continue;
        for (const char* font : {"Symbol", "Wingdings", "ZapfDingbats"}) {
            std::string shown;
            host::AppendUtf8(shown, host::SymbolCharacter(*host::FindSymbolFont(font), static_cast<uint8_t>(byte)));
            if (shown == got) return true;
        }
    }
    return false;
}

// Fails the test unless every word of `expected` appears in `got`, in order
// (SameWord). With `joinAtHyphens`, a word may also come as pieces one after
// the other, each but the last ending with a hyphen of the word (a drawn
// line may break after a hyphen of the text, nowhere else in a word).
void ExpectWordsInOrder(const std::vector<std::string>& expected, const std::vector<std::string>& got,
                        bool joinAtHyphens = false) {
    auto matches = [&](size_t at, const std::string& word) {
        if (SameWord(word, got[at])) return true;
        std::string joined = got[at];
        for (size_t next = at + 1; joinAtHyphens && next < got.size() && joined.size() < word.size(); ++next) {
            if (word.compare(0, joined.size(), joined) != 0 || joined.back() != '-') return false;
            joined += got[next];
            if (joined == word) return true;
        }
        return false;
    };
    size_t at = 0, found = 0;
    for (const std::string& word : expected) {
        size_t start = at;
        while (at < got.size() && !matches(at, word)) ++at;
        if (at == got.size()) {
            ADD_FAILURE() << "word " << found << " \"" << word << "\" not found in order after output word " << start;
            return;
        }
        ++at;
        ++found;
    }
    EXPECT_EQ(found, expected.size());
}

// Every word of the text the authoring program saved in "Text_Content"
// appears in the output of ppt7 text, in the same order (the two characters
// the sample sets in symbol fonts as those fonts show them: an arrow and a
// sign of identity).
TEST(Corpus, EveryWordOfTheTextContentInOrder) {
    std::string file = test::CorpusFile("PPT95.ppt");
    if (file.empty()) GTEST_SKIP() << "the sample presentation is absent";
    std::vector<std::string> expected = Words(Windows1252(StreamOf(file, "Text_Content")));
    ASSERT_GT(expected.size(), 100u);

    Result r = Ppt7({"text", file});
    ASSERT_EQ(r.status, 0) << r.err;
    std::string text = r.out;
    for (char& c : text)
        if (c == '\f') c = ' ';
    ExpectWordsInOrder(expected, Words(text));
    EXPECT_NE(r.out.find("xmlns  \u2794  XML namespace"), std::string::npos);
    EXPECT_NE(r.out.find("Place order \u2261"), std::string::npos);
}

// Every slide drawn without a warning; the PDF's text holds the words of
// "Text_Content" in order. The slides are also drawn as PNGs and put on a
// contact sheet in the build directory, for people to look at.
TEST(Corpus, EverySlideRendersAndThePdfHoldsTheText) {
    std::string file = test::CorpusFile("PPT95.ppt");
    if (file.empty()) GTEST_SKIP() << "the sample presentation is absent";
    ScratchDir dir;
    Result pdf = Ppt7({"render", file, "-o", dir.path()});
    ASSERT_EQ(pdf.status, 0) << pdf.err;
    // No warnings but the two faces drawn with stand-ins of other widths.
    EXPECT_EQ(pdf.err, "ppt7: " + file + ": font \"Arial Black\" is drawn with DejaVu Sans Bold, whose widths differ (no "
                       "face of its widths is installed): lines may break elsewhere\nppt7: " + file +
                       ": font \"Tahoma\" is drawn with DejaVu Sans Condensed, whose widths differ (no face of its "
                       "widths is installed): lines may break elsewhere\n");
    Result info = RunProgram("/usr/bin/pdfinfo", {dir / "PPT95.pdf"});
    EXPECT_NE(info.out.find("Pages:           42\n"), std::string::npos) << info.out;
    EXPECT_NE(info.out.find("Title:           An XML Introduction\n"), std::string::npos) << info.out;
    Result text = RunProgram("/usr/bin/pdftotext", {"-raw", dir / "PPT95.pdf", "-"});
    ASSERT_EQ(text.status, 0) << text.err;
    for (char& c : text.out)
        if (c == '\f') c = ' ';
    // Lines break at spaces or after a hyphen of the text: no word is in
    // other pieces (pango alone broke "HTML" as "HT-" "ML", "</metadata>"
    // after its slash).
    ExpectWordsInOrder(Words(Windows1252(StreamOf(file, "Text_Content"))), Words(text.out), true);

    Result png = Ppt7({"render", file, "-o", dir / "png", "--format", "png", "--width", "320"});
    ASSERT_EQ(png.status, 0) << png.err;
    std::vector<std::string> names = dir.List("png");
    ASSERT_EQ(names.size(), 42u);
    const int columns = 6, cellW = 330, cellH = 250;
    int rows = static_cast<int>((names.size() + columns - 1) / columns);
    cairo_surface_t* sheet = cairo_image_surface_create(CAIRO_FORMAT_RGB24, columns * cellW, rows * cellH);
    cairo_t* cr = cairo_create(sheet);
    cairo_set_source_rgb(cr, 0.5, 0.5, 0.5);
    cairo_paint(cr);
    for (size_t i = 0; i < names.size(); ++i) {
        cairo_surface_t* slide = cairo_image_surface_create_from_png((dir / ("png/" + names[i])).c_str());
        EXPECT_EQ(cairo_image_surface_get_width(slide), 320) << names[i];
        cairo_set_source_surface(cr, slide, 5 + static_cast<double>(i % columns) * cellW,
                                 5 + static_cast<double>(i / columns) * cellH);
        cairo_paint(cr);
        cairo_surface_destroy(slide);
    }
    cairo_destroy(cr);
    std::string sheetPath = std::string(PPT7_BINARY_DIR) + "/corpus-contact-sheet.png";
    EXPECT_EQ(cairo_surface_write_to_png(sheet, sheetPath.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(sheet);
    std::printf("contact sheet: %s\n", sheetPath.c_str());
}

// Where a picture has ink: pixels far from the white background.
std::vector<bool> Ink(cairo_surface_t* image) {
    int w = cairo_image_surface_get_width(image), h = cairo_image_surface_get_height(image);
    int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    std::vector<bool> ink(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t px;
            std::memcpy(&px, data + static_cast<ptrdiff_t>(y) * stride + x * 4, 4);
            int darkness = 3 * 255 - static_cast<int>((px >> 16 & 255) + (px >> 8 & 255) + (px & 255));
            ink[static_cast<size_t>(y * w + x)] = darkness > 200;
        }
    return ink;
}

// The share of the ink of `a` that has ink of `b` within one pixel.
double InkFound(const std::vector<bool>& a, const std::vector<bool>& b, int w, int h) {
    int total = 0, found = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (!a[static_cast<size_t>(y * w + x)]) continue;
            ++total;
            bool near = false;
            for (int dy = -1; dy <= 1 && !near; ++dy)
                for (int dx = -1; dx <= 1 && !near; ++dx) {
                    int yy = y + dy, xx = x + dx;
                    near = yy >= 0 && yy < h && xx >= 0 && xx < w && b[static_cast<size_t>(yy * w + xx)];
                }
            found += near;
        }
    return total != 0 ? double(found) / total : 0;
}

// PowerPoint's own picture of slide 1 (the thumbnail it saved) against
// slide 1 drawn at its size, 160 x 120: the ink lies in the same places,
// within a pixel, both ways (the title on its frame's bottom edge, the rows
// of text 1.2 times their size apart, Arial Black as wide as PowerPoint's).
// Drawn with the title anchored in the middle and lines at the face's own
// height, 75 % of the thumbnail's ink is found, and 79 % of ours.
TEST(Corpus, SlideOneLiesWhereThePowerPointThumbnailHasIt) {
    std::string file = test::CorpusFile("PPT95.ppt");
    if (file.empty()) GTEST_SKIP() << "the sample presentation is absent";
    ScratchDir dir;
    Result pictures = Ppt7({"pictures", file, "-o", dir / "pictures"});
    ASSERT_EQ(pictures.status, 0) << pictures.err;
    Result png = Ppt7({"render", file, "-o", dir / "png", "--format", "png", "--width", "160", "--slides", "1"});
    ASSERT_EQ(png.status, 0) << png.err;
    cairo_surface_t* thumbnail = cairo_image_surface_create_from_png((dir / "pictures/thumbnail.png").c_str());
    cairo_surface_t* slide = cairo_image_surface_create_from_png((dir / "png/PPT95-001.png").c_str());
    ASSERT_EQ(cairo_surface_status(thumbnail), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_surface_status(slide), CAIRO_STATUS_SUCCESS);
    const int w = cairo_image_surface_get_width(thumbnail), h = cairo_image_surface_get_height(thumbnail);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 120);
    ASSERT_EQ(cairo_image_surface_get_width(slide), w);
    ASSERT_EQ(cairo_image_surface_get_height(slide), h);
    std::vector<bool> theirs = Ink(thumbnail), ours = Ink(slide);
    EXPECT_GE(InkFound(theirs, ours, w, h), 0.9) << "PowerPoint's ink found in ours";
    EXPECT_GE(InkFound(ours, theirs, w, h), 0.9) << "our ink found in PowerPoint's";
    cairo_surface_destroy(thumbnail);
    cairo_surface_destroy(slide);
}

// The sample's two screenshots are 8-bit DIBs inside metafiles (slides 27
// and 41). The PDF holds each as an indexed image whose pixels are the
// DIB's, every one of them, in a file whose cross-references hold.
TEST(Corpus, ThePdfHoldsTheScreenshotsPixelForPixel) {
    std::string file = test::CorpusFile("PPT95.ppt");
    if (file.empty()) GTEST_SKIP() << "the sample presentation is absent";
    ScratchDir dir;
    ASSERT_EQ(Ppt7({"render", file, "-o", dir.path()}).status, 0);
    ASSERT_EQ(Ppt7({"pictures", file, "-o", dir / "pictures"}).status, 0);
    std::string pdf = dir / "PPT95.pdf", why;
    EXPECT_TRUE(CrossReferencesHold(ReadFile(pdf), &why)) << why;
    for (int slide : {27, 41}) {
        SCOPED_TRACE("slide " + std::to_string(slide));
        // The DIB of the metafile's bitmap record (DIBStretchBlt or StretchDIBits).
        char name[32];
        std::snprintf(name, sizeof name, "pictures/slide%03d-1.wmf", slide);
        std::string wmf = ReadFile(dir / name);
        auto le = [&](size_t at, int bytes) {
            uint32_t v = 0;
            for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(wmf[at + static_cast<size_t>(i)]);
            return v;
        };
        size_t at = 22 + 18, dib = 0;  // the placeable header, the metafile header
        while (at + 6 <= wmf.size() && dib == 0) {
            if (le(at + 4, 2) == 0x0B41) dib = at + 26;
            if (le(at + 4, 2) == 0x0F43) dib = at + 28;
            at += size_t{le(at, 4)} * 2;
        }
        ASSERT_NE(dib, 0u);
        int width = static_cast<int>(le(dib + 4, 4)), height = static_cast<int>(le(dib + 8, 4));
        ASSERT_EQ(le(dib + 14, 2), 8u);
        size_t pixels = dib + 40 + 4 * 256, rowBytes = (static_cast<size_t>(width) + 3) / 4 * 4;
        // The PDF's image of that size on the slide's page.
        std::string page = std::to_string(slide), prefix = dir / ("page" + page);
        Result list = RunProgram("/usr/bin/pdfimages", {"-list", "-f", page, "-l", page, pdf});
        std::string words;  // the list with single spaces
        for (char c : list.out)
            if (c != ' ' || (!words.empty() && words.back() != ' ')) words += c;
        std::string size = " image " + std::to_string(width) + " " + std::to_string(height) + " index ";
        EXPECT_NE(words.find(size), std::string::npos) << list.out;
        ASSERT_EQ(RunProgram("/usr/bin/pdfimages", {"-png", "-f", page, "-l", page, pdf, prefix}).status, 0);
        cairo_surface_t* shown = nullptr;
        for (const std::string& png : dir.List()) {
            if (png.rfind("page" + page + "-", 0) != 0) continue;
            cairo_surface_t* image = cairo_image_surface_create_from_png((dir / png).c_str());
            if (cairo_image_surface_get_width(image) == width && cairo_image_surface_get_height(image) == height)
                std::swap(shown, image);
            cairo_surface_destroy(image);
        }
        ASSERT_NE(shown, nullptr) << "no image of " << width << " x " << height;
        cairo_surface_flush(shown);
        int different = 0;
        for (int y = 0; y < height; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shown) +
                                                          static_cast<size_t>(y) * cairo_image_surface_get_stride(shown));
            for (int x = 0; x < width; ++x) {
                size_t index = static_cast<uint8_t>(wmf[pixels + rowBytes * static_cast<size_t>(height - 1 - y) +
                                                        static_cast<size_t>(x)]);
                uint32_t entry = le(dib + 40 + 4 * index, 4) & 0xFFFFFF;  // blue, green, red
                if ((row[x] & 0xFFFFFF) != entry) ++different;
            }
        }
        cairo_surface_destroy(shown);
        EXPECT_EQ(different, 0);
    }
}

TEST(Corpus, InfoShowsTheProperties) {
    std::string file = test::CorpusFile("PPT95.ppt");
    if (file.empty()) GTEST_SKIP() << "the sample presentation is absent";
    Result r = Ppt7({"info", file});
    ASSERT_EQ(r.status, 0) << r.err;
    for (const char* line : {"Title:         An XML Introduction\n", "Author:        Ian S. Graham\n",
                             "Last author:   David Sitsky\n", "Revision:      20\n", "Container:     compound file\n"})
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    Result json = Ppt7({"info", "--json", file});
    ASSERT_EQ(json.status, 0) << json.err;
    auto info = ParseJson(json.out);
    EXPECT_EQ(info["properties"]["title"], "An XML Introduction");
    EXPECT_GT(info["slides"].get<int>(), 0);
    EXPECT_EQ(info["pictures"]["types"]["wmf"], info["pictures"]["count"]);
}

// The metafiles of the sample have no placeable header; each gets one whose
// box is its frame on the slide (the logo of every slide a 5192 × 250 strip).
TEST(Corpus, PicturesAreWrittenOnceAsMetafilesOfTheirFrame) {
    std::string file = test::CorpusFile("PPT95.ppt");
    if (file.empty()) GTEST_SKIP() << "the sample presentation is absent";
    Result info = Ppt7({"info", "--json", file});
    ASSERT_EQ(info.status, 0) << info.err;
    size_t count = ParseJson(info.out)["pictures"]["count"];
    ScratchDir dir;
    Result r = Ppt7({"pictures", file, "-o", dir.path()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> names = dir.List();
    EXPECT_EQ(names.size(), count + 1) << "the pictures and the thumbnail";
    const std::string png = ReadFile(dir / "thumbnail.png");
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1A\n");
    EXPECT_NE(r.out.find("/thumbnail.png\tthumbnail\t" + std::to_string(png.size()) +
                         " bytes (a 160 x 120 bitmap of 20264 bytes in the presentation)\n"),
              std::string::npos)
        << r.out;
    for (const std::string& name : names) {
        if (name == "thumbnail.png") continue;
        EXPECT_EQ(name.substr(name.size() - 4), ".wmf");
        std::string bytes = ReadFile(dir / name);
        ASSERT_GT(bytes.size(), 28u);
        EXPECT_EQ(bytes.substr(0, 6), std::string("\xD7\xCD\xC6\x9A\x00\x00", 6)) << name;
        EXPECT_EQ(bytes.substr(22, 6), std::string("\x01\x00\x09\x00\x00\x03", 6)) << name;
    }
    // The logo: left 0, top 0, right 5192, bottom 250, 576 units an inch.
    EXPECT_EQ(ReadFile(dir / "slide001-1.wmf").substr(6, 10), std::string("\0\0\0\0\x48\x14\xfa\0\x40\x02", 10));
}

// PowerPoint listed the slide titles in the document summary's parts ("Slide
// N" for a slide whose title placeholder is empty or missing): every slide
// it names has that title in ppt7 info; slides it calls "Slide N" have none,
// or a title-kind text outside the placeholder. The logo of every slide is
// drawn from its master; no text is (the deck shows no footers).
TEST(Corpus, TitlesAndMastersAsPowerPointSavedThem) {
    std::string file = test::CorpusFile("PPT95.ppt");
    if (file.empty()) GTEST_SKIP() << "the sample presentation is absent";
    Result r = Ppt7({"info", "--json", file});
    ASSERT_EQ(r.status, 0) << r.err;
    auto info = ParseJson(r.out);
    const auto& saved = info["documentProperties"]["documentSummaryInformation"]["parts"]["Slide Titles"];
    const auto& titles = info["titles"];
    ASSERT_EQ(saved.size(), 42u);
    ASSERT_EQ(titles.size(), 42u);
    auto trimmed = [](std::string t) {
        while (!t.empty() && t.back() == ' ') t.pop_back();
        return t;
    };
    int named = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
        std::string want = trimmed(saved[i]);
        if (want == "Slide " + std::to_string(i + 1)) continue;
        ++named;
        EXPECT_EQ(titles[i]["title"], want) << "slide " << i + 1;
    }
    EXPECT_EQ(named, 33);

    Result json = Ppt7({"json", file});
    ASSERT_EQ(json.status, 0) << json.err;
    int logos = 0;
    const auto doc = ParseJson(json.out);
    // The master's objects are drawn first: the logo of the master each slide names.
    std::map<int, nlohmann::json> masters;
    for (const auto& master : doc["masters"]) masters[master["id"].get<int>()] = master;
    for (const auto& slide : doc["slides"]) {
        ASSERT_TRUE(slide.contains("master")) << "slide " << slide["number"];
        EXPECT_FALSE(slide.contains("masterAt")) << "slide " << slide["number"];
        const auto& first = masters.at(slide["master"].get<int>())["objects"][0];
        EXPECT_EQ(first["type"], "picture") << "slide " << slide["number"];
        // Slides 1 and 38 name the title master (id 0x80000005) in their slide atoms.
        bool onTitleMaster = slide["number"] == 1 || slide["number"] == 38;
        EXPECT_EQ(first["master"], onTitleMaster ? "title" : "main") << "slide " << slide["number"];
        if (first["data"]["length"].get<int>() == 22934) ++logos;
        for (const auto& o : slide["objects"])
            if (o["type"] == "text") {
                EXPECT_FALSE(o.contains("master")) << "slide " << slide["number"];
            }
    }
    EXPECT_EQ(logos, 42);
}

// The sample deck of the README, made by the build.
TEST(SampleDeck, TextAndInfo) {
    Result text = Ppt7({"text", PPT7_SAMPLE_DECK});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out,
              "A sample deck\nMade by the ppt7filter build\n"
              "\fWhat ppt7 reads\nText with its formatting\nShapes, pens and brushes\nPictures and their types\n"
              "Document properties\n"
              "\fShapes and a picture\n");
    Result info = Ppt7({"info", PPT7_SAMPLE_DECK});
    ASSERT_EQ(info.status, 0) << info.err;
    for (const char* line :
         {"Title:         A sample deck\n", "Slides:        3\n", "Pictures:      1 (png 1), 79 bytes\n"})
        EXPECT_NE(info.out.find(line), std::string::npos) << line << info.out;
}

}  // namespace
}  // namespace ppt7::clitest

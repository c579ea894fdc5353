// The palette pictures of a PDF: stand-ins drawn by cairo into a real PDF
// and replaced, the table rewritten; files that are not as cairo writes
// them are refused and left as they were, whatever their bytes.
#include "pdf_pictures.h"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_support.h"

namespace ppt7::clitest {
namespace {

cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// A 2 x 2 picture of 4 bits: red, green on top; blue, past the palette below.
render::PaletteImage Quarters() {
    render::PaletteImage image;
    image.width = 2, image.height = 2, image.bits = 4;
    image.palette.assign(3 * 16, 0);
    const uint8_t colours[3][3] = {{220, 0, 0}, {0, 160, 0}, {0, 0, 200}};
    for (int i = 0; i < 3; ++i)
        for (int c = 0; c < 3; ++c) image.palette[static_cast<size_t>(3 * i + c)] = colours[i][c];
    image.rows = {0x01, 0x2F};
    return image;
}

// A PDF of two pages: the picture on both (once smoothed, once sharp), and a
// 3 x 1 RGB image of cairo's own that is no stand-in.
std::vector<uint8_t> Document(render::PdfPictures& pictures) {
    std::vector<uint8_t> bytes;
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(Append, &bytes, 200, 100);
    cairo_surface_t* standIn = pictures.Add(Quarters());
    cairo_surface_t* own = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 3, 1);
    cairo_t* cr = cairo_create(pdf);
    for (cairo_filter_t filter : {CAIRO_FILTER_GOOD, CAIRO_FILTER_NEAREST}) {
        cairo_save(cr);
        cairo_scale(cr, 100.0 / 3, 100.0);
        cairo_set_source_surface(cr, standIn, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_set_source_surface(cr, own, 150, 10);
        cairo_paint(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(own);
    cairo_surface_destroy(pdf);
    return bytes;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(PdfPictures, StandInsAreReplacedAndTheTableHolds) {
    if (!render::PdfPictures::Available()) GTEST_SKIP() << "this cairo's PDFs are not read back";
    render::PdfPictures pictures;
    std::vector<uint8_t> bytes = Document(pictures);
    ASSERT_TRUE(pictures.Replace(bytes));
    std::string pdf(bytes.begin(), bytes.end()), why;
    EXPECT_TRUE(CrossReferencesHold(pdf, &why)) << why;
    // The picture twice (each way it is drawn), cairo's own image untouched.
    EXPECT_EQ(Count(pdf, "/ColorSpace [/Indexed /DeviceRGB 15 <DC000000A0000000C8"), 2u);
    EXPECT_EQ(Count(pdf, "/BitsPerComponent 4\n   /Interpolate true\n"), 1u);
    EXPECT_EQ(Count(pdf, "/BitsPerComponent 4\n   /Interpolate false\n"), 1u);
    EXPECT_EQ(Count(pdf, "/Width 3\n"), 1u);
    // poppler draws it: red, green / blue, black.
    ScratchDir dir;
    std::string file = dir.Write("p.pdf", pdf);
    Result raster = RunProgram("/usr/bin/pdftoppm", {"-r", "72", "-f", "2", "-l", "2", file, dir / "p"});
    ASSERT_EQ(raster.status, 0) << raster.err;
    EXPECT_EQ(raster.err, "");
    std::string ppm = ReadFile(dir / "p-2.ppm");
    ASSERT_EQ(ppm.compare(0, 15, "P6\n200 100\n255\n"), 0);
    auto at = [&](int x, int y) {
        size_t p = 15 + 3 * (static_cast<size_t>(y) * 200 + static_cast<size_t>(x));
        return std::to_string(static_cast<uint8_t>(ppm[p])) + "," + std::to_string(static_cast<uint8_t>(ppm[p + 1])) +
               "," + std::to_string(static_cast<uint8_t>(ppm[p + 2]));
    };
    EXPECT_EQ(at(25, 25), "220,0,0");
    EXPECT_EQ(at(75, 25), "0,160,0");
    EXPECT_EQ(at(25, 75), "0,0,200");
    EXPECT_EQ(at(75, 75), "0,0,0");
}

TEST(PdfPictures, FilesNotAsCairoWritesThemAreLeftAlone) {
    if (!render::PdfPictures::Available()) GTEST_SKIP() << "this cairo's PDFs are not read back";
    render::PdfPictures pictures;
    const std::vector<uint8_t> good = Document(pictures);
    std::string text(good.begin(), good.end());
    size_t table = text.rfind("\nxref\n") + 1, firstObject = text.find("1 0 obj");
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto edited = [&](size_t at, const std::string& with) {
        std::vector<uint8_t> b = good;
        std::copy(with.begin(), with.end(), b.begin() + static_cast<long>(at));
        return b;
    };
    std::vector<Case> cases = {
        {"empty", {}},
        {"no startxref", std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(table))},
        {"startxref past the end", edited(text.rfind("startxref\n") + 10, "99999999")},
        {"a table that is not one", edited(table, "xraf")},
        {"an entry that is not a number", edited(table + text.substr(table).find(" n \n") - 16, "00x0")},
        {"an entry past the table", edited(table + text.substr(table).find(" n \n") - 16, "9999999")},
        {"an object not where its entry says", edited(firstObject, "7")},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.bytes;
        EXPECT_FALSE(pictures.Replace(bytes)) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
    }
    // Every cut of the file is refused and left as it was (only the end of
    // file marker and the line end before it can go), and nothing is read
    // past its end.
    for (size_t cut = 0; cut <= good.size(); ++cut) {
        const std::vector<uint8_t> whole(good.begin(), good.begin() + static_cast<long>(cut));
        std::vector<uint8_t> bytes = whole;
        bool replaced = pictures.Replace(bytes);
        EXPECT_EQ(replaced, cut + 7 >= good.size()) << "cut at " << cut;
        if (!replaced) {
            EXPECT_EQ(bytes, whole) << "cut at " << cut;
        }
    }
}

}  // namespace
}  // namespace ppt7::clitest

// The palette pictures of a PDF: stand-ins drawn by cairo into a real PDF
// and replaced as cairo's bytes go by, however cairo cuts them, the table
// rewritten, the indices back as they were whatever their runs; stand-ins
// of another document and files that are not as cairo writes them are
// refused, whatever their bytes.
#include "pdf_pictures.h"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cli_support.h"

namespace ppt7::clitest {
namespace {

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

// What a PdfPictures hands on, and whether it finished.
struct Written {
    std::vector<uint8_t> bytes;
    bool finished = false;
    render::PdfPictures::Sink Sink() {
        return [this](const uint8_t* data, size_t size) {
            bytes.insert(bytes.end(), data, data + size);
            return true;
        };
    }
};

// Hands each of cairo's writes on to a PdfPictures in pieces of at most
// `piece` bytes, keeping a copy of cairo's bytes.
struct Cutter {
    render::PdfPictures* pictures;
    size_t piece;
    std::vector<uint8_t> cairoBytes;
    static cairo_status_t Write(void* closure, const unsigned char* data, unsigned int length) {
        auto* c = static_cast<Cutter*>(closure);
        c->cairoBytes.insert(c->cairoBytes.end(), data, data + length);
        for (unsigned int at = 0; at < length; at += static_cast<unsigned int>(c->piece)) {
            unsigned int n = std::min(length - at, static_cast<unsigned int>(c->piece));
            if (render::PdfPictures::Write(c->pictures, data + at, n) != CAIRO_STATUS_SUCCESS)
                return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }
};

// A PDF of two pages through `pictures`: the picture on both (once smoothed,
// once sharp), and an 8 x 1 RGB image of cairo's own that starts as a
// stand-in does. Returns cairo's bytes as they were before any change.
std::vector<uint8_t> Document(render::PdfPictures& pictures, size_t piece = 1 << 20) {
    Cutter cutter{&pictures, piece, {}};
    cairo_surface_t* pdf = cairo_pdf_surface_create_for_stream(Cutter::Write, &cutter, 200, 100);
    cairo_surface_t* standIn = pictures.Add(Quarters());
    cairo_surface_t* own = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 8, 1);
    cairo_surface_flush(own);
    reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(own))[0] = 0x703721;
    cairo_surface_mark_dirty(own);
    cairo_t* cr = cairo_create(pdf);
    for (cairo_filter_t filter : {CAIRO_FILTER_GOOD, CAIRO_FILTER_NEAREST}) {
        cairo_save(cr);
        cairo_scale(cr, 100.0 / 8, 100.0);
        cairo_set_source_surface(cr, standIn, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), filter);
        cairo_paint(cr);
        cairo_restore(cr);
        cairo_set_source_surface(cr, own, 150, 10);
        cairo_paint(cr);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    pictures.BeginEnd();
    cairo_surface_finish(pdf);
    cairo_surface_destroy(own);
    cairo_surface_destroy(pdf);
    return cutter.cairoBytes;
}

// Bytes of a PDF given to a PdfPictures of its own (whose stand-ins no
// earlier document's are), all of them held as the end of the file.
Written Through(const std::vector<uint8_t>& bytes) {
    Written out;
    render::PdfPictures pictures(out.Sink());
    pictures.Add(Quarters());
    pictures.BeginEnd();
    for (size_t at = 0; at < bytes.size(); at += 1000) {
        unsigned int n = static_cast<unsigned int>(std::min<size_t>(1000, bytes.size() - at));
        render::PdfPictures::Write(&pictures, bytes.data() + at, n);
    }
    out.finished = pictures.Finish();
    return out;
}

size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

TEST(PdfPictures, StandInsAreReplacedAndTheTableHoldsHoweverTheBytesAreCut) {
    if (!render::PdfPictures::Available()) GTEST_SKIP() << "this cairo's PDFs are not read back";
    std::string first;
    for (size_t piece : {size_t{1}, size_t{5}, size_t{17}, size_t{64}, size_t{1} << 20}) {
        SCOPED_TRACE("pieces of " + std::to_string(piece));
        Written out;
        render::PdfPictures pictures(out.Sink());
        Document(pictures, piece);
        ASSERT_TRUE(pictures.Finish());
        std::string pdf(out.bytes.begin(), out.bytes.end()), why;
        // Each document has a token of its own, which the file never shows:
        // the same drawing gives the same file, however it was cut.
        std::string undated = pdf;
        size_t date = undated.find("/CreationDate (");
        if (date != std::string::npos) undated.erase(date, undated.find(')', date) - date);
        if (first.empty()) first = undated;
        EXPECT_TRUE(undated == first);
        EXPECT_TRUE(CrossReferencesHold(pdf, &why)) << why;
        // The picture twice (each way it is drawn), cairo's own image
        // untouched.
        EXPECT_EQ(Count(pdf, "/ColorSpace [/Indexed /DeviceRGB 15 <DC000000A0000000C8"), 2u);
        EXPECT_EQ(Count(pdf, "/BitsPerComponent 4\n   /Interpolate true\n"), 1u);
        EXPECT_EQ(Count(pdf, "/BitsPerComponent 4\n   /Interpolate false\n"), 1u);
        EXPECT_EQ(Count(pdf, "/Width 8\n"), 1u);
        // poppler draws it: red, green / blue, black.
        ScratchDir dir;
        std::string file = dir.Write("p.pdf", pdf);
        Result raster = RunProgram("/usr/bin/pdftoppm", {"-r", "72", "-f", "2", "-l", "2", file, dir / "p"});
        ASSERT_EQ(raster.status, 0) << raster.err;
        EXPECT_EQ(raster.err, "");
        {
            std::string ppm = ReadFile(dir / "p-2.ppm");
            ASSERT_EQ(ppm.compare(0, 15, "P6\n200 100\n255\n"), 0);
            auto at = [&](int x, int y) {
                size_t p = 15 + 3 * (static_cast<size_t>(y) * 200 + static_cast<size_t>(x));
                return std::to_string(static_cast<uint8_t>(ppm[p])) + "," +
                       std::to_string(static_cast<uint8_t>(ppm[p + 1])) + "," +
                       std::to_string(static_cast<uint8_t>(ppm[p + 2]));
            };
            EXPECT_EQ(at(25, 25), "220,0,0");
            EXPECT_EQ(at(75, 25), "0,160,0");
            EXPECT_EQ(at(25, 75), "0,0,200");
            EXPECT_EQ(at(75, 75), "0,0,0");
        }
    }
}

// The pixels of `image` that a PDF of it shows otherwise (pdfimages), or -1.
int DifferentPixels(const render::PaletteImage& image) {
    Written out;
    render::PdfPictures pictures(out.Sink());
    cairo_surface_t* pdf =
        cairo_pdf_surface_create_for_stream(render::PdfPictures::Write, &pictures, image.width, image.height);
    cairo_surface_t* standIn = pictures.Add(image);
    if (standIn == nullptr) return -1;
    cairo_t* cr = cairo_create(pdf);
    cairo_scale(cr, image.width / 8.0, image.height);
    cairo_set_source_surface(cr, standIn, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_paint(cr);
    cairo_destroy(cr);
    pictures.BeginEnd();
    cairo_surface_finish(pdf);
    cairo_surface_destroy(pdf);
    if (!pictures.Finish()) return -1;
    ScratchDir dir;
    std::string file = dir.Write("p.pdf", std::string(out.bytes.begin(), out.bytes.end()));
    if (RunProgram("/usr/bin/pdfimages", {"-png", file, dir / "i"}).status != 0) return -1;
    cairo_surface_t* shown = cairo_image_surface_create_from_png((dir / "i-000.png").c_str());
    int different = -1;
    if (cairo_surface_status(shown) == CAIRO_STATUS_SUCCESS && cairo_image_surface_get_width(shown) == image.width &&
        cairo_image_surface_get_height(shown) == image.height) {
        cairo_surface_flush(shown);
        different = 0;
        for (int y = 0; y < image.height; ++y) {
            auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(shown) +
                                                          static_cast<size_t>(y) * cairo_image_surface_get_stride(shown));
            for (int x = 0; x < image.width; ++x) {
                size_t index = image.rows[static_cast<size_t>(y * image.width + x)];
                uint32_t colour = uint32_t{image.palette[3 * index]} << 16 |
                                  uint32_t{image.palette[3 * index + 1]} << 8 | image.palette[3 * index + 2];
                if ((row[x] & 0xFFFFFF) != colour) ++different;
            }
        }
    }
    cairo_surface_destroy(shown);
    return different;
}

// The indices are written as runs: runs longer than one run takes (128),
// a run of 129 whose last byte is alone, literal stretches longer than one
// takes, pairs among single bytes, a single last byte, and a picture that is
// all pairs and single bytes by turns (the coding's largest) come back as
// they were.
TEST(PdfPictures, TheIndicesComeBackWhateverTheirRuns) {
    if (!render::PdfPictures::Available()) GTEST_SKIP() << "this cairo's PDFs are not read back";
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> row;
    };
    auto repeat = [](std::vector<uint8_t>& row, int count, int value) {
        row.insert(row.end(), size_t(count), static_cast<uint8_t>(value));
    };
    const Case cases[] = {
        {"runs of every kind",
         [&](std::vector<uint8_t>& row) {
             repeat(row, 300, 5);
             repeat(row, 129, 6);
             for (int i = 0; i < 300; ++i) row.push_back(static_cast<uint8_t>(i * 3));  // all literal
             for (int i = 0; i < 40; ++i) repeat(row, 1 + i % 3, 100 + i);             // pairs among singles
             repeat(row, 128, 7);
             repeat(row, 127, 8);
             row.push_back(9);  // alone at the end of the row
         }},
        {"pairs and single bytes by turns",
         [&](std::vector<uint8_t>& row) {
             for (int i = 0; i < 600; ++i) repeat(row, 1 + (i & 1), i);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        render::PaletteImage image;
        image.bits = 8;
        for (int i = 0; i < 256; ++i)
            for (int v : {i, 255 - i, (i * 7) & 255}) image.palette.push_back(static_cast<uint8_t>(v));
        c.row(image.rows);
        image.width = static_cast<int>(image.rows.size());
        image.rows.insert(image.rows.end(), image.rows.rbegin(), image.rows.rend());  // and the row backwards
        image.height = 2;
        EXPECT_EQ(DifferentPixels(image), 0);
    }
}

TEST(PdfPictures, PastTheLimitOfIndicesKeptASecondDrawingIsAForm) {
    if (!render::PdfPictures::Available()) GTEST_SKIP() << "this cairo's PDFs are not read back";
    Written out;
    render::PdfPictures pictures(out.Sink(), 0);
    Document(pictures);
    ASSERT_TRUE(pictures.Finish());
    std::string pdf(out.bytes.begin(), out.bytes.end()), why;
    EXPECT_TRUE(CrossReferencesHold(pdf, &why)) << why;
    // The picture once, smoothed as it was first drawn; its sharp drawing a
    // form that draws that image.
    EXPECT_EQ(Count(pdf, "/ColorSpace [/Indexed /DeviceRGB 15 <DC000000A0000000C8"), 1u);
    size_t image = pdf.find("/ColorSpace [/Indexed");
    size_t head = pdf.rfind(" 0 obj\n", image), line = pdf.rfind('\n', head);
    std::string number = pdf.substr(line + 1, head - line - 1);
    EXPECT_EQ(Count(pdf, "/Subtype /Form\n   /BBox [0 0 1 1]\n   /Resources << /XObject << /I " + number + " 0 R >> >>"),
              1u);
    ScratchDir dir;
    std::string file = dir.Write("p.pdf", pdf);
    Result raster = RunProgram("/usr/bin/pdftoppm", {"-r", "72", file, dir / "p"});
    ASSERT_EQ(raster.status, 0) << raster.err;
    EXPECT_EQ(raster.err, "");
    // The form draws the picture where it stands, as the first drawing (but
    // for the edge, which the form's box cuts sharp).
    std::string first = ReadFile(dir / "p-1.ppm"), second = ReadFile(dir / "p-2.ppm");
    ASSERT_EQ(first.size(), second.size());
    ASSERT_EQ(first.compare(0, 15, "P6\n200 100\n255\n"), 0);
    size_t differ = 0;
    for (size_t y = 0; y < 100; ++y)
        for (size_t x = 0; x < 200; ++x)
            for (size_t c = 0; c < 3; ++c) {
                size_t i = 15 + 3 * (y * 200 + x) + c;
                differ += x != 100 && std::abs(first[i] - second[i]) > 8;
            }
    EXPECT_EQ(differ, 0u);
}

TEST(PdfPictures, AnotherDocumentsStandInsAreImagesLikeAnyOther) {
    if (!render::PdfPictures::Available()) GTEST_SKIP() << "this cairo's PDFs are not read back";
    Written first;
    render::PdfPictures pictures(first.Sink());
    std::vector<uint8_t> cairoBytes = Document(pictures);
    ASSERT_TRUE(pictures.Finish());
    ASSERT_NE(first.bytes, cairoBytes);
    // The same bytes through another document's pictures: its token is
    // another, nothing is replaced, the file passes as it is.
    Written other = Through(cairoBytes);
    EXPECT_TRUE(other.finished);
    EXPECT_EQ(other.bytes, cairoBytes);
}

TEST(PdfPictures, FilesNotAsCairoWritesThemAreRefused) {
    if (!render::PdfPictures::Available()) GTEST_SKIP() << "this cairo's PDFs are not read back";
    Written drawn;
    render::PdfPictures pictures(drawn.Sink());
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
    for (const Case& c : cases) EXPECT_FALSE(Through(c.bytes).finished) << c.name;
    // Every cut of the file is refused (only the end of file marker and the
    // line end before it can go), and nothing is read past its end.
    for (size_t cut = 0; cut <= good.size(); ++cut) {
        Written out = Through(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(cut)));
        EXPECT_EQ(out.finished, cut + 7 >= good.size()) << "cut at " << cut;
    }
}

}  // namespace
}  // namespace ppt7::clitest

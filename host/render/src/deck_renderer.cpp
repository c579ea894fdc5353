// DeckRenderer: PDF, SVG and PNG outputs, and the library's entry point.
#include "ppt7/render/deck_renderer.h"

#include <cairo-pdf.h>
#include <cairo-svg.h>
#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>

#include "pdf_pictures.h"
#include "picture_decoder.h"
#include "png_writer.h"
#include "ppt7/render/slide_title.h"
#include "slide_painter.h"

namespace ppt7::render {

namespace {

constexpr double kUnitsPerInch = 576;
constexpr double kMaxPixels = 1 << 26, kMaxSide = 32767;  // a PNG page: 256 MB at most
// A PDF or SVG page: viewers open pages of up to 200 inches a side.
constexpr double kMaxPoints = 14400;

// cairo writes the fonts of a PDF page from FreeType faces that all
// documents of the process share, and does that unsafely when two threads
// do it at once (batch --to pdf); the pages of different documents are
// finished one at a time. Drawing them still goes on in parallel.
std::mutex pdfFontLock;

// The closure is the byte vector given when the surface was created, so that vector has to outlive
// the surface.
cairo_status_t Append(void* closure, const unsigned char* data, unsigned int length) {
    auto* bytes = static_cast<std::vector<uint8_t>*>(closure);
    bytes->insert(bytes->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

// cairo's write function for a PDF without palette pictures of its own.
cairo_status_t Pass(void* closure, const unsigned char* data, unsigned int length) {
    auto* sink = static_cast<PdfPictures::Sink*>(closure);
    return (*sink)(data, length) ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

// In points, 72 to the inch.
struct PageSize {
    double width, height;
};

class Renderer final : public DeckRenderer {
public:
    Renderer(const RenderSettings& settings, PictureBytes pictures, FileSink files, WarningSink warnings)
        : settings_(settings),
          files_(std::move(files)),
          warnings_(warnings),
          pdfSink_([this](const uint8_t* data, size_t size) { return PdfBytes(data, size); }),
          pdfPictures_(settings.format == Format::Pdf && PdfPictures::Available()
                           ? std::make_unique<PdfPictures>(pdfSink_)
                           : nullptr),
          decoder_(std::move(pictures), pdfPictures_.get(), settings.format == Format::Svg),
          // Metafiles on vector pages: played at the resolution asked for (96
          // pixels an inch by default, the screens of their day).
          painter_(decoder_, std::move(warnings), settings.dpi) {
        painter_.DrawMastersOnce(settings.format == Format::Pdf);
    }

    // Finish clears pdf_, so this matters only when a PDF is abandoned. Destroying the surface can
    // still stream bytes, and pdfBytes_ is alive until this body ends.
    ~Renderer() override {
        if (pdf_ != nullptr) cairo_surface_destroy(pdf_);
    }

    void SetProperties(const std::vector<host::DocumentProperty>& properties) override { properties_ = properties; }

    void AddSlide(const host::Slide& slide) override {
        if (failed_ || sinkFailed_) return;
        const host::Rect& f = slide.frame;
        double fw = host::Width(f), fh = host::Height(f);
        if (fw <= 0 || fh <= 0) fw = 5760, fh = 4320;
        lastFrame_ = slide.frame;
        Draw(slide, fw, fh, [this, &slide](cairo_t* cr, double w, double h) { painter_.Paint(cr, slide, w, h); });
    }

    void AddLostSlide(int number, const std::string& message) override {
        if (failed_ || sinkFailed_) return;
        // The size of the slide before it (the slides of a deck share one),
        // else of the slides PowerPoint 95 makes by default.
        host::Slide page;
        page.number = number;
        page.frame = lastFrame_;
        double fw = host::Width(lastFrame_), fh = host::Height(lastFrame_);
        if (fw <= 0 || fh <= 0) fw = 5760, fh = 4320;
        std::string text = "Slide " + std::to_string(number) + " could not be read" + (message.empty() ? "" : ":");
        std::string detail = message.empty() ? std::string() : message;
        outlineTitle_ = "Slide " + std::to_string(number) + " (could not be read)";
        Draw(page, fw, fh, [&](cairo_t* cr, double w, double h) { PaintLost(cr, w, h, text, detail); });
    }

    bool Finish() override {
        if (pdf_ != nullptr) {
            if (pdfPictures_ != nullptr) pdfPictures_->BeginEnd();
            {
                std::lock_guard<std::mutex> guard(pdfFontLock);
                cairo_surface_finish(pdf_);
            }
            bool ok = cairo_surface_status(pdf_) == CAIRO_STATUS_SUCCESS && !sinkFailed_;
            cairo_surface_destroy(pdf_);
            pdf_ = nullptr;
            if (ok && pdfPictures_ != nullptr && !pdfPictures_->Finish()) {
                if (!sinkFailed_) warnings_("the pictures could not be put in the PDF");
                ok = false;
            }
            std::string name = settings_.name + ".pdf";
            if (settings_.pieces)
                ok = ok && settings_.pieces(name, nullptr, 0, true);
            else
                ok = ok && files_(name, pdfBytes_);
            if (!ok) failed_ = true;
            pdfBytes_ = std::vector<uint8_t>();
        }
        return !failed_;
    }

private:
    using Painting = std::function<void(cairo_t*, double width, double height)>;

    void Draw(const host::Slide& slide, double fw, double fh, const Painting& paint) {
        switch (settings_.format) {
            case Format::Pdf: AddPdfPage(slide, VectorPage(slide.number, fw, fh), paint); break;
            case Format::Svg: AddSvg(slide, VectorPage(slide.number, fw, fh), paint); break;
            case Format::Png: AddPng(slide, fw, fh, paint); break;
        }
    }

    // The page of a lost slide: light grey, a dashed border, the sentence
    // in the middle and the reason under it, in a sans face of the renderer's
    // fonts.
    static void PaintLost(cairo_t* cr, double w, double h, const std::string& text, const std::string& detail) {
        cairo_set_source_rgb(cr, 0.93, 0.93, 0.92);
        cairo_paint(cr);
        double unit = std::min(w, h) / 100;
        cairo_set_source_rgb(cr, 0.55, 0.55, 0.53);
        cairo_set_line_width(cr, unit * 0.4);
        double dash = unit * 2;
        cairo_set_dash(cr, &dash, 1, 0);
        cairo_rectangle(cr, unit * 4, unit * 4, w - unit * 8, h - unit * 8);
        cairo_stroke(cr);
        cairo_set_dash(cr, nullptr, 0, 0);
        PangoLayout* layout = pango_cairo_create_layout(cr);
        pango_layout_set_width(layout, static_cast<int>((w - unit * 20) * PANGO_SCALE));
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        double y = h * 0.4;
        struct {
            const std::string& text;
            double size;
            double grey;
        } lines[] = {{text, unit * 5, 0.2}, {detail, unit * 3, 0.35}};
        for (const auto& line : lines) {
            if (line.text.empty()) continue;
            PangoFontDescription* font = pango_font_description_from_string("Liberation Sans,DejaVu Sans,Sans");
            pango_font_description_set_absolute_size(font, line.size * PANGO_SCALE);
            pango_layout_set_font_description(layout, font);
            pango_font_description_free(font);
            pango_layout_set_text(layout, line.text.c_str(), static_cast<int>(line.text.size()));
            int lw = 0, lh = 0;
            pango_layout_get_size(layout, &lw, &lh);
            cairo_set_source_rgb(cr, line.grey, line.grey, line.grey);
            cairo_move_to(cr, unit * 10, y);
            pango_cairo_show_layout(cr, layout);
            y += static_cast<double>(lh) / PANGO_SCALE + unit * 3;
        }
        g_object_unref(layout);
    }

    // The first property of that name wins; a missing one gives an empty string, which leaves the
    // metadata entry unset.
    std::string Property(const char* name) const {
        for (const host::DocumentProperty& p : properties_)
            if (p.name == name) return p.text;
        return "";
    }

    // A damaged frame could ask for a page no viewer opens: a PDF or SVG
    // page is drawn no larger than kMaxPoints a side, the slide scaled down
    // whole, with the warning a PNG page too large has.
    PageSize VectorPage(int slideNumber, double fw, double fh) {
        double pw = fw / kUnitsPerInch * 72, ph = fh / kUnitsPerInch * 72;
        double shrink = std::min({1.0, kMaxPoints / pw, kMaxPoints / ph});
        if (shrink >= 1) return PageSize{pw, ph};
        PageSize page{std::max(1.0, std::round(pw * shrink)), std::max(1.0, std::round(ph * shrink))};
        TooLarge(slideNumber, page.width, page.height, "points");
        return page;
    }

    void TooLarge(int slideNumber, double width, double height, const char* unit) {
        warnings_("slide " + std::to_string(slideNumber) + ": drawn at " + std::to_string(std::lround(width)) + " x " +
                  std::to_string(std::lround(height)) + " " + unit + ", the largest a slide is drawn at");
    }

    void AddPdfPage(const host::Slide& slide, PageSize page, const Painting& paint) {
        if (pdf_ == nullptr) {
            pdf_ = pdfPictures_ != nullptr
                       ? cairo_pdf_surface_create_for_stream(PdfPictures::Write, pdfPictures_.get(), page.width,
                                                             page.height)
                       : cairo_pdf_surface_create_for_stream(Pass, &pdfSink_, page.width, page.height);
            struct {
                cairo_pdf_metadata_t key;
                const char* property;
            } metadata[] = {{CAIRO_PDF_METADATA_TITLE, "title"},
                            {CAIRO_PDF_METADATA_AUTHOR, "author"},
                            {CAIRO_PDF_METADATA_SUBJECT, "subject"},
                            {CAIRO_PDF_METADATA_KEYWORDS, "keywords"}};
            for (const auto& m : metadata) {
                std::string value = Property(m.property);
                if (!value.empty()) cairo_pdf_surface_set_metadata(pdf_, m.key, value.c_str());
            }
            cairo_pdf_surface_set_metadata(pdf_, CAIRO_PDF_METADATA_CREATOR, "ppt7 render");
        } else {
            cairo_pdf_surface_set_size(pdf_, page.width, page.height);
        }
        ++pages_;
        cairo_t* cr = cairo_create(pdf_);
        paint(cr, page.width, page.height);
        std::string link = "page=" + std::to_string(pages_);
        std::string title = outlineTitle_.empty() ? SlideTitle(slide) : outlineTitle_;
        outlineTitle_.clear();
        cairo_pdf_surface_add_outline(pdf_, CAIRO_PDF_OUTLINE_ROOT, title.c_str(), link.c_str(),
                                      static_cast<cairo_pdf_outline_flags_t>(0));
        {
            std::lock_guard<std::mutex> guard(pdfFontLock);
            cairo_show_page(cr);
        }
        cairo_destroy(cr);
    }

    void AddSvg(const host::Slide& slide, PageSize page, const Painting& paint) {
        outlineTitle_.clear();
        std::vector<uint8_t> bytes;
        cairo_surface_t* surface = cairo_svg_surface_create_for_stream(Append, &bytes, page.width, page.height);
        cairo_svg_surface_set_document_unit(surface, CAIRO_SVG_UNIT_PT);
        cairo_t* cr = cairo_create(surface);
        paint(cr, page.width, page.height);
        cairo_destroy(cr);
        {
            std::lock_guard<std::mutex> guard(pdfFontLock);  // SVG writes its fonts as PDF does
            cairo_surface_finish(surface);
        }
        bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
        cairo_surface_destroy(surface);
        Write(SlideFileName(settings_, slide.number), bytes, ok);
    }

    void AddPng(const host::Slide& slide, double fw, double fh, const Painting& paint) {
        outlineTitle_.clear();
        double scale = settings_.width > 0 ? settings_.width / fw : settings_.dpi / kUnitsPerInch;
        // A damaged frame could ask for a picture of gigabytes: a page is
        // drawn no larger than kMaxPixels (and cairo's 32,767 a side).
        double pw = fw * scale, ph = fh * scale;
        double shrink = std::min({1.0, std::sqrt(kMaxPixels / (pw * ph)), kMaxSide / pw, kMaxSide / ph});
        int w = std::max(1, static_cast<int>(std::lround(pw * shrink)));
        int h = std::max(1, static_cast<int>(std::lround(ph * shrink)));
        if (shrink < 1) TooLarge(slide.number, w, h, "pixels");
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
        cairo_t* cr = cairo_create(surface);
        paint(cr, w, h);
        cairo_destroy(cr);
        std::vector<uint8_t> bytes;
        bool ok = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS && WritePng(surface, bytes);
        cairo_surface_destroy(surface);
        Write(SlideFileName(settings_, slide.number), bytes, ok);
    }

    // The PDF's bytes as they are written: to the pieces when asked for,
    // else held for the FileSink.
    bool PdfBytes(const uint8_t* data, size_t size) {
        if (sinkFailed_) return false;
        if (settings_.pieces)
            sinkFailed_ = !settings_.pieces(settings_.name + ".pdf", data, size, false);
        else
            pdfBytes_.insert(pdfBytes_.end(), data, data + size);
        return !sinkFailed_;
    }

    // Bytes from a failed surface never reach the sink.
    void Write(const std::string& name, const std::vector<uint8_t>& bytes, bool ok) {
        if (!ok || !files_(name, bytes)) failed_ = true;
    }

    RenderSettings settings_;
    FileSink files_;
    WarningSink warnings_;
    PdfPictures::Sink pdfSink_;
    bool sinkFailed_ = false;
    std::unique_ptr<PdfPictures> pdfPictures_;  // for a PDF, when this cairo's files can be read
    PictureDecoder decoder_;
    SlidePainter painter_;
    std::vector<host::DocumentProperty> properties_;
    cairo_surface_t* pdf_ = nullptr;
    std::vector<uint8_t> pdfBytes_;
    int pages_ = 0;
    bool failed_ = false;
    host::Rect lastFrame_{};           // of the last slide drawn: the size of a lost slide's page
    std::string outlineTitle_;         // the PDF outline's entry of the page drawn next, when not its title
};

}  // namespace

}  // namespace ppt7::render

// C linkage and default visibility keep the symbol findable by the plain name in
// PPT7_RENDER_ENTRY; the two must stay the same.
extern "C" __attribute__((visibility("default"))) ppt7::render::DeckRenderer* Ppt7CreateRenderer(
    const ppt7::render::RenderSettings& settings, ppt7::render::PictureBytes pictures, ppt7::render::FileSink files,
    ppt7::render::WarningSink warnings) {
    // The caller owns the renderer and deletes it through the virtual destructor of DeckRenderer.
    return new ppt7::render::Renderer(settings, std::move(pictures), std::move(files), std::move(warnings));
}

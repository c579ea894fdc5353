// fuzz_render: the input is a deck (a compound file or a bare presentation
// stream), read through the filter and the toolkit into slides as the ppt7
// command reads one, and each slide drawn by the renderer to PDF, SVG and
// PNG at 24 pixels an inch, its pictures taken from the deck (a PDF of an
// input of even size is written piece by piece, as the command writes one,
// one of odd size whole). The renderer's own budgets (docs/robustness.md)
// bound what a slide may cost; one input draws at most kSlides slides and
// kLostSlides stand-ins for lost ones, so that the fuzzer finds faults, not
// slowness. Sanitizers and libFuzzer's limits (time, memory, leaks) catch
// the rest.
//
// The filter is the fuzz build's own shared library (with coverage), loaded
// once as the command loads it; the toolkit and the renderer are built in.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ppt7/host/document.h"
#include "ppt7/host/error.h"
#include "ppt7/host/filter_library.h"
#include "ppt7/host/picture_type.h"
#include "ppt7/host/reader.h"
#include "ppt7/host/slide_assembler.h"
#include "ppt7/render/deck_renderer.h"

namespace {

using namespace ppt7;

constexpr size_t kSlides = 6;
constexpr size_t kLostSlides = 2;

std::shared_ptr<const host::FilterLibrary> filter;

// What one read made: the properties and the first kSlides slides.
struct ReadDeck final : host::SlideHandler {
    std::vector<host::DocumentProperty> properties;
    std::vector<host::Slide> slides;
    void OnProperties(const std::vector<host::DocumentProperty>& p) override { properties = p; }
    void OnSlide(const host::Slide& slide) override {
        if (slides.size() < kSlides) slides.push_back(slide);
    }
};

// Reads every byte of a file the renderer made, so that one left unwritten
// would show to the sanitizers.
unsigned Touch(const uint8_t* data, size_t size) {
    unsigned sum = 0;
    for (size_t i = 0; i < size; ++i) sum += data[i];
    return sum;
}

// `piecewise`: a PDF goes to the pieces as its pages are drawn, as the
// command writes one, rather than whole to the file sink at the end.
void Draw(render::Format format, bool piecewise, const ReadDeck& deck, const std::vector<host::Damage>& lost,
          const host::Document& document) {
    render::RenderSettings settings;
    settings.format = format;
    settings.dpi = 24;
    settings.name = "fuzz";
    unsigned sum = 0;
    if (piecewise)
        settings.pieces = [&sum](const std::string&, const uint8_t* data, size_t size, bool) {
            sum += Touch(data, size);
            return true;
        };
    auto pictures = [&document](const host::PictureEvent& p) {
        if (p.streamName != KX_STREAM_NAME) return std::vector<uint8_t>{};
        return document.ReadStream(p.dataPosition, p.dataLength);
    };
    auto files = [&sum](const std::string&, const std::vector<uint8_t>& bytes) {
        sum += Touch(bytes.data(), bytes.size());
        return true;
    };
    std::unique_ptr<render::DeckRenderer> renderer(
        Ppt7CreateRenderer(settings, pictures, files, [](const std::string&) {}));
    renderer->SetProperties(deck.properties);
    for (const host::Slide& slide : deck.slides) renderer->AddSlide(slide);
    for (size_t i = 0; i < lost.size() && i < kLostSlides; ++i) renderer->AddLostSlide(lost[i].slide, lost[i].message);
    renderer->Finish();
    if (sum == 1u) std::abort();  // keeps the sum from being optimised away; no file adds up to 1
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    filter = host::FilterLibrary::Load(PPT7_FUZZ_FILTER);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<host::Document> document;
    try {
        document = host::Document::FromBytes(std::vector<uint8_t>(data, data + size), "fuzz");
    } catch (const host::Error&) {
        return 0;  // not a deck: refused before any reading
    }
    ReadDeck deck;
    host::AssemblerOptions options;
    options.sniff = [&document](const host::PictureEvent& p) {
        if (p.streamName != KX_STREAM_NAME) return std::string("unknown");
        std::vector<uint8_t> head = document->ReadStream(p.dataPosition, std::min<uint32_t>(p.dataLength, 600));
        return host::SniffPicture(head.data(), head.size()).name;
    };
    host::SlideAssembler assembler(deck, options);
    host::Reader reader(filter, assembler);
    host::ReaderOptions settings = reader.options();
    settings.streamBytes = [&document](uint32_t offset, uint32_t length) {
        return document->ReadStream(offset, length);
    };
    reader.SetOptions(std::move(settings));
    try {
        reader.Open(document->file(), document->name(), document->streamSize());
        reader.ReadToEnd();
    } catch (const host::Error&) {
        // What was read before the read stopped is drawn all the same.
    }
    if (deck.slides.empty() && reader.damage().empty()) return 0;
    for (render::Format format : {render::Format::Pdf, render::Format::Svg, render::Format::Png})
        Draw(format, size % 2 == 0, deck, reader.damage(), *document);
    return 0;
}

// RenderLibrary: dlopen of the renderer module, and a document rendered.
#include "render_library.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>

#include "exit_status.h"
#include "file_names.h"
#include "module_loader.h"
#include "output.h"
#include "ppt7/host/error.h"

namespace ppt7::cli {

// Loads the module that draws slides, creates renderers through its entry point and feeds one
// document through such a renderer. Convert calls a RenderingHandler, which hands each slide to
// the renderer and then to an optional observer; the renderer calls back into RenderDocument's
// lambdas for picture bytes, file output and warnings. Those lambdas hold references to
// RenderDocument's locals, so the renderer must not outlive that call. A write that fails is noted
// in failedFile and answered with false, and becomes an Output error once drawing has ended. On
// Windows, Load always throws.
std::shared_ptr<const RenderLibrary> RenderLibrary::Load(const std::string& filterPath) {
#ifdef _WIN32
    // The renderer draws with cairo and pango, which the Windows build has not.
    (void)filterPath;
    throw host::Error(host::ErrorKind::FilterLoad, "renderer",
                      "cannot load the renderer: drawing slides is not available on Windows yet");
#else
    LoadedEntry loaded =
        LoadModuleEntry(filterPath, "PPT7_RENDER", "libppt7render.so", PPT7_RENDER_ENTRY, "the renderer");
    void* symbol = loaded.entry;
    auto library = std::make_shared<RenderLibrary>();
    library->path_ = loaded.path;
    // The entry arrives as a void*, and C++ does not promise a cast from that to a function
    // pointer. Copying the bytes avoids the cast but needs both to have the same size.
    static_assert(sizeof library->create_ == sizeof symbol);
    std::memcpy(&library->create_, &symbol, sizeof symbol);
    return library;
#endif
}

std::unique_ptr<render::DeckRenderer> RenderLibrary::Create(const render::RenderSettings& settings,
                                                            render::PictureBytes pictures, render::FileSink files,
                                                            render::WarningSink warnings) const {
    // The module returns a raw pointer; from here the unique_ptr owns it.
    return std::unique_ptr<render::DeckRenderer>(
        create_(settings, std::move(pictures), std::move(files), std::move(warnings)));
}

namespace {

// Hands the assembled slides to the renderer (and to the observer).
class RenderingHandler final : public host::SlideHandler {
public:
    // Owns neither object; both must outlive the handler, and the observer may be null.
    RenderingHandler(render::DeckRenderer& renderer, host::SlideHandler* observer)
        : renderer_(renderer), observer_(observer) {}
    void OnProperties(const std::vector<host::DocumentProperty>& properties) override {
        renderer_.SetProperties(properties);
        if (observer_) observer_->OnProperties(properties);
    }
    void OnSlide(const host::Slide& slide) override {
        renderer_.AddSlide(slide);
        if (observer_) observer_->OnSlide(slide);
    }

private:
    render::DeckRenderer& renderer_;
    host::SlideHandler* observer_;
};

}  // namespace

void RenderDocument(const ConversionOptions& options, const RenderLibrary& library, host::Document& document,
                    const RenderRequest& request, ConversionStats& stats,
                    const std::function<void(const std::string&)>& warn) {
    MakeOutputDirectory(request.directory);
    std::string failedFile;
    auto pictures = [&document](const host::PictureEvent& p) {
        // Position and length are used only for a picture in this one stream; for another stream
        // the renderer gets no bytes instead of unrelated ones.
        if (p.streamName != KX_STREAM_NAME) return std::vector<uint8_t>{};
        return document.ReadStream(p.dataPosition, p.dataLength);
    };
    auto pathOf = [&](const std::string& name) {
        // With request.file set, every name maps to that one path, so such a request must draw a
        // single file.
        return request.file.empty() ? NameOf(PathOf(request.directory) / name) : request.file;
    };
    auto files = [&](const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = pathOf(name);
        try {
            WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        } catch (const host::Error&) {
            // The exception stops here and does not travel through the renderer; the path is kept
            // for the error thrown at the end.
            failedFile = path;
            return false;
        }
        return true;
    };
    // A PDF is written as its pages are drawn, under a temporary name until
    // it is whole.
    std::unique_ptr<AtomicFile> piecewise;
    // A copy, because the request is const and the sink for pieces has to be added.
    render::RenderSettings settings = request.settings;
    settings.pieces = [&](const std::string& name, const uint8_t* data, size_t size, bool last) {
        std::string path = pathOf(name);
        try {
            // Opened by the first piece, whose path then holds for all later ones. Without a last
            // piece Commit is not called, and the file does not get its final name.
            if (piecewise == nullptr) piecewise = std::make_unique<AtomicFile>(path);
            piecewise->Write(std::string_view(reinterpret_cast<const char*>(data), size));
            if (last) piecewise->Commit();
        } catch (const host::Error&) {
            failedFile = path;
            return false;
        }
        return true;
    };
    auto warnings = [&](const std::string& message) { warn(document.name() + ": " + message); };
    std::unique_ptr<render::DeckRenderer> renderer = library.Create(settings, pictures, files, warnings);
    RenderingHandler handler(*renderer, request.observer);
    // Copied so that onLost can be set. With placeholders on, this replaces a callback already in
    // the options; request.onLost is the one told.
    ConversionOptions drawing = options;
    if (request.placeholders)
        drawing.onLost = [&](const host::Damage& d) {
            renderer->AddLostSlide(d.slide, LostSlideReason(d));
            if (request.onLost) request.onLost(d);
        };
    try {
        Convert(drawing, document, handler, stats);
    } catch (const host::Error& e) {
        // What was read before the read stopped is drawn all the same.
        if (KeepsWhatWasRead(e) && stats.opened) renderer->Finish();
        // The read error goes on to the caller whatever Finish returned.
        throw;
    }
    // Both are checked, so a write noted as failed counts even if Finish returns true. Without a
    // noted path the error names the directory.
    if (!renderer->Finish() || !failedFile.empty())
        throw host::Error(host::ErrorKind::Output, failedFile.empty() ? request.directory : failedFile,
                          "cannot write the rendered file");
}

}  // namespace ppt7::cli

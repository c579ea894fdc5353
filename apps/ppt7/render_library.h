// RenderLibrary: the renderer module (libppt7render.so), loaded at run time
// by the subcommands that draw slides, and one document rendered through it.
//
// The module is looked for in $PPT7_RENDER, then beside the filter library
// that the command loaded (the two are built and installed together).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "conversion.h"
#include "ppt7/render/deck_renderer.h"

namespace ppt7::cli {

class RenderLibrary {
public:
    // Throws host::Error(FilterLoad) when the module cannot be loaded.
    static std::shared_ptr<const RenderLibrary> Load(const std::string& filterPath);
    std::unique_ptr<render::DeckRenderer> Create(const render::RenderSettings& settings, render::PictureBytes pictures,
                                                 render::FileSink files, render::WarningSink warnings) const;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    Ppt7CreateRendererFn create_ = nullptr;
};

struct RenderRequest {
    render::RenderSettings settings;
    std::string directory;  // made when missing
    // The path of the one file drawn, in place of the renderer's name in the
    // directory (render -o out.pdf); empty for the renderer's names.
    std::string file;
    // Told of every slide drawn, after the renderer (the viewer's text).
    host::SlideHandler* observer = nullptr;
    // A page (a file) in place of each slide lost to damage; the observer's
    // onLost is told of each.
    bool placeholders = true;
    std::function<void(const host::Damage&)> onLost;
};

// What a lost slide's page says after "Slide N could not be read: ":
// "damaged data at byte 1096152" (or the damage's own message when it
// has no place).
inline std::string LostSlideReason(const host::Damage& damage) {
    return damage.position ? "damaged data at byte " + std::to_string(*damage.position) : damage.message;
}

// Reads the document and writes its rendered files into the directory:
// each file appears whole or not at all. Warnings go to `warn`. Throws
// host::Error (Output when a file cannot be written).
void RenderDocument(const ConversionOptions& options, const RenderLibrary& library, host::Document& document,
                    const RenderRequest& request, ConversionStats& stats,
                    const std::function<void(const std::string&)>& warn);

}  // namespace ppt7::cli

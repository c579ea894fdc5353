// The subcommands that draw slides: render (PDF, SVG, PNG) and html (a
// viewer), and what batch --to uses to render one file.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <string>

#include "commands.h"
#include "render_library.h"

namespace ppt7::cli {

struct RenderCommandLine {
    CLI::App* render = nullptr;
    CLI::App* html = nullptr;
    std::string file, directory;
    std::string format = "pdf";
    double dpi = 96;
    int width = 0;
};

// Adds render and html to the command line; `addSelection` adds the common
// --slides and --fields options to a subcommand.
void AddRenderSubcommands(CLI::App& app, RenderCommandLine& line, const std::function<void(CLI::App*)>& addSelection);
// Runs render or html when one of them was given; false when neither was.
bool RunRenderSubcommands(const CommonOptions& common, const RenderCommandLine& line, int* status);

// batch --to FORMAT (pdf, svg, png or html): whether a format is one of
// these, and `file` rendered to `output`: the PDF file, or the directory of
// the SVG or PNG files or of the viewer. Throws host::Error.
bool IsRenderFormat(const std::string& format);
void RenderForBatch(const ConversionOptions& options, const RenderLibrary& library, const std::string& file,
                    const std::string& format, const std::string& output, ConversionStats& stats);

// The html viewer of one document (html_viewer.cpp). Throws host::Error.
// `placeholders`: a slide lost to damage keeps its place, marked, with a
// page that says so.
void WriteViewer(const ConversionOptions& options, const RenderLibrary& library, host::Document& document,
                 const std::string& directory, ConversionStats& stats,
                 const std::function<void(const std::string&)>& warn, bool placeholders = true);

}  // namespace ppt7::cli

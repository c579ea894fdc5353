// ppt7 pptx: a deck written as an Office Open XML presentation that current
// presentation programs open and edit; and the same for batch --to pptx and
// the Python package.
#pragma once

#include <CLI/CLI.hpp>

#include <string>

#include "commands.h"
#include "conversion.h"

namespace ppt7::cli {

struct PptxCommandLine {
    CLI::App* command = nullptr;
    std::string file, output;
};

void AddPptxSubcommand(CLI::App& app, PptxCommandLine& line);
// Runs pptx when it was given; false when it was not.
bool RunPptxSubcommand(const CommonOptions& common, const PptxCommandLine& line, int* status);

// The document written as a package at `output`. What a damaged read
// went past, or a read stopped by damage, still makes a package of the
// slides read (stats says what was lost); the error is thrown after it is
// written. The package writer is loaded from beside the filter
// (PptxLibrary). Throws host::Error.
void WritePptx(const ConversionOptions& options, host::Document& document, const std::string& output,
               ConversionStats& stats);

}  // namespace ppt7::cli

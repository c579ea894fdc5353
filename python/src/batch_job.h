// One file of a batch, converted as `ppt7 batch` converts it: the result
// written whole or not at all, and the file's line of the manifest.
#pragma once

#include <string>

#include "conversion.h"

namespace ppt7::python {

// Converts `input` to `output` in `format` ("text", "json" or "info") and
// returns the manifest line (JSON, with its newline). Never throws for the
// file's own faults: they are the line's "error".
std::string RunBatchJob(const cli::ConversionOptions& options, const std::string& format, const std::string& input,
                        const std::string& output);

}  // namespace ppt7::python

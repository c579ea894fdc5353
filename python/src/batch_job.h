// The files of a batch, named and converted as `ppt7 batch` names and
// converts them: each result written whole or not at all, and each file's
// line of the manifest.
#pragma once

#include <string>
#include <vector>

#include "conversion.h"

namespace ppt7::python {

struct BatchJob {
    std::string input;
    std::string output;  // the path of its result in the output directory
};

// The jobs of `files` for results in `directory` in `format`: the input's
// stem with the format's extension, "-2", "-3", ... where two would meet.
std::vector<BatchJob> PlanBatchJobs(const std::vector<std::string>& files, const std::string& directory,
                                    const std::string& format);

// Converts `input` to `output` in `format` ("text", "json" or "info") and
// returns the manifest line (JSON, with its newline). Never throws for the
// file's own faults: they are the line's "error".
std::string RunBatchJob(const cli::ConversionOptions& options, const std::string& format, const BatchJob& job);

}  // namespace ppt7::python

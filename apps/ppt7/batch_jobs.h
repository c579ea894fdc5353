// The jobs of `ppt7 batch` one at a time, for other front ends that must name,
// convert and report files exactly as the batch does (the Python package's
// distributed batch hands them to the workers of a cluster).
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "conversion.h"

namespace ppt7::cli {

struct BatchJob {
    std::string input;
    std::string relative;  // its path below the directory it was found in, or its name
    std::string output;    // the path of its result
};

// The files these arguments name, and the decks found below those that are
// directories (*.ppt, *.pps, *.pot in any case, in name order; symbolic
// links to directories are not followed), each with its path below its
// directory (or its name; with `listed`, for names read from standard
// input, its path below the current directory when it is in it, else below
// the deepest folder holding all such names). `reportEmpty` warns of a
// directory without decks on standard error. Throws host::Error for a
// directory that cannot be read.
std::vector<std::pair<std::string, std::filesystem::path>> FindInputs(const std::vector<std::string>& arguments,
                                                                      bool listed = false, bool reportEmpty = false);

// The jobs of these arguments (files, and the decks found below directories)
// with their results in `directory`, named as the batch names them; the
// folders of the results are made as the jobs run (RunBatchJob). Throws
// host::Error.
std::vector<BatchJob> PlanBatchJobs(const std::vector<std::string>& arguments, const std::string& directory,
                                    const std::string& format);

// Converts one file as the batch does (its result written whole or not at
// all, within `timeout` seconds; 0: no limit) and returns its manifest line,
// newline included. The render formats load the renderer beside the filter;
// throws host::Error(FilterLoad) when it cannot be loaded.
std::string RunBatchJob(const ConversionOptions& options, const std::string& format, const BatchJob& job,
                        double timeout);

}  // namespace ppt7::cli

// The subcommands of ppt7. Each takes its parsed options and returns the
// exit status (exit_status.h); messages go to standard error.
#pragma once

#include <string>
#include <vector>

#include "conversion.h"

namespace ppt7::cli {

struct CommonOptions {
    std::string filter;  // --filter PATH
    std::string slides;  // --slides LIST
    bool slidesGiven = false;
    std::string fields = "now";
    std::string output;  // -o FILE ("" for standard output)
    bool noMaster = false;  // text: --no-master
    uint64_t maxAmplification = host::AmplificationLimit{}.factor;  // --max-amplification FACTOR
};

int RunText(const CommonOptions& common, const std::vector<std::string>& files);
int RunInfo(const CommonOptions& common, const std::string& file, bool json);
int RunJson(const CommonOptions& common, const std::string& file);
int RunPictures(const CommonOptions& common, const std::string& file, const std::string& directory);
int RunTrace(const CommonOptions& common, const std::string& file);

struct BatchOptions {
    int jobs = 0;  // 0: one per processor
    std::string format = "text";
    std::string out;
    std::vector<std::string> files;  // "-" alone: the list comes on standard input
    bool progress = true;            // a progress bar when standard error is a terminal
};
int RunBatch(const CommonOptions& common, const BatchOptions& batch);

// Shared by the commands.
void Report(const std::string& message);  // "ppt7: message" on standard error
// Loads the filter and parses the common options into a conversion; returns
// false (after a report) when that fails, with the status in *status.
bool PrepareConversion(const CommonOptions& common, ConversionOptions& options, int* status);

}  // namespace ppt7::cli

// The subcommands of ppt7. Each takes its parsed options and returns the
// exit status (exit_status.h); messages go to standard error.
#pragma once

#include <string>
#include <vector>

#include "conversion.h"
#include "json_model.h"
#include "ppt7/host/error.h"

namespace ppt7::cli {

struct CommonOptions {
    std::string filter;  // --filter PATH
    std::string slides;  // --slides LIST
    bool slidesGiven = false;
    std::string fields = "now";
    std::string output;                                             // -o FILE ("" for standard output)
    bool salvage = true;                                            // off with --no-salvage
    bool noMaster = false;                                          // text, batch: --no-master
    bool slideMarks = false;                                        // text: --slide-marks
    bool placeholders = true;                                       // render, html: off with --no-placeholders
    uint64_t maxAmplification = host::AmplificationLimit{}.factor;  // --max-amplification FACTOR
};

int RunText(const CommonOptions& common, const std::vector<std::string>& files);
int RunInfo(const CommonOptions& common, const std::vector<std::string>& files, bool json);
int RunJson(const CommonOptions& common, const std::vector<std::string>& files);
int RunPictures(const CommonOptions& common, const std::string& file, const std::string& directory);
int RunTrace(const CommonOptions& common, const std::string& file);

struct BatchOptions {
    int jobs = 0;  // 0: one per processor
    std::string format = "text";
    std::string out;
    std::vector<std::string> files;  // "-" alone: the list comes on standard input
    bool null = false;               // the list's names end with NUL
    double timeout = 60;             // seconds a file may take; 0: no limit
    bool progress = true;            // a progress bar when standard error is a terminal
    int workerOf = 0;                // --worker PID (hidden): serve the jobs of the batch of that process
};
int RunBatch(const CommonOptions& common, const BatchOptions& batch);

// Shared by the commands.
void Report(const std::string& message);  // "ppt7: message" on standard error
// Loads the filter and parses the common options into a conversion; returns
// false (after a report) when that fails, with the status in *status.
bool PrepareConversion(const CommonOptions& common, ConversionOptions& options, int* status);
// The document a command line names: a file, or "-" for standard input.
// Throws host::Error.
std::unique_ptr<host::Document> OpenDocument(const std::string& file);
// The damage a read went past: "lostSlides" (slide, position, message) and
// "missingBytes", for the JSON outputs; and "laterFormatCopy", whether the
// file holds a PowerPoint 97 copy beside the stream read.
Json DamageJson(const ConversionStats& stats);
// The error that ended a read whose output is written all the same: kind
// and message, for info's JSON.
Json StopJson(const host::Error& error);
// The same as one message each (without the file name).
std::vector<std::string> DamageMessages(const ConversionStats& stats);
// What is left to say once a document's output is written: the damage that
// the read went past, and slides asked for that the deck has not. Returns
// the exit status of the first (0 when nothing).
int ReportAfterRead(const host::Document& document, const ConversionStats& stats, const SlideSelection& selection);

}  // namespace ppt7::cli

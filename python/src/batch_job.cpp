// PlanBatchJobs and RunBatchJob: the names of a batch's results, and one
// file, its result and its manifest line.
#include "batch_job.h"

#include <chrono>
#include <filesystem>
#include <optional>
#include <set>

#include "info_collector.h"
#include "json_writer.h"
#include "output.h"
#include "ppt7/host/error.h"
#include "text_writer.h"

namespace ppt7::python {

// The results keep the order of `files`, and the names depend on that order: a/talk.ppt followed
// by b/talk.ppt gives talk.txt and talk-2.txt in the text format.
std::vector<BatchJob> PlanBatchJobs(const std::vector<std::string>& files, const std::string& directory,
                                    const std::string& format) {
    const std::string extension = format == "text" ? ".txt" : format == "json" ? ".json" : ".info.json";
    std::set<std::string> used = {"manifest.jsonl"};
    std::vector<BatchJob> jobs;
    for (const std::string& file : files) {
        std::string stem = std::filesystem::path(file).stem().string();
        // A leading dot belongs to the stem, so ".ppt" has the stem ".ppt" and becomes
        // "presentation.ppt" plus the extension; an empty stem becomes plain "presentation".
        if (stem.empty() || stem[0] == '.') stem = "presentation" + stem;
        std::string name = stem + extension;
        // The insert both tests a name and claims it, so numbered names are checked too: the stems
        // talk, talk-2, talk end as talk, talk-2 and talk-3.
        for (int n = 2; !used.insert(name).second; ++n) name = stem + "-" + std::to_string(n) + extension;
        jobs.push_back(BatchJob{file, (std::filesystem::path(directory) / name).string()});
    }
    return jobs;
}

std::string RunBatchJob(const cli::ConversionOptions& options, const std::string& format, const BatchJob& job) {
    const std::string& input = job.input;
    const std::string& output = job.output;
    // Set only after Commit has returned, so a failure while writing or committing is reported as
    // "failed" too. These variables stand outside the try because the manifest line needs them
    // after a failure.
    bool ok = false;
    cli::ConversionStats stats;
    std::string error, errorKind;
    std::optional<uint32_t> position;
    auto start = std::chrono::steady_clock::now();
    try {
        std::unique_ptr<host::Document> document = host::Document::Open(input);
        cli::AtomicFile out(output);
        if (format == "text") {
            cli::TextWriter writer(out);
            cli::ConversionOptions textOptions = options;
            // Set on a copy, since the caller's options are const and the other formats use them
            // unchanged.
            textOptions.textOnly = true;
            cli::Convert(textOptions, *document, writer, stats);
        } else if (format == "json") {
            cli::JsonWriter writer(out, input);
            cli::Convert(options, *document, writer, stats);
            // Has to follow Convert, which fills in the totals passed here.
            writer.Finish(stats.fonts, stats.slides);
        } else {
            cli::InfoCollector info;
            cli::Convert(options, *document, info, stats);
            out.Write(cli::Dump(info.ToJson(input, document->compound(), stats)) + "\n");
        }
        out.Commit();
        ok = true;
    } catch (const host::Error& e) {
        error = e.what();
        errorKind = host::ErrorKindName(e.kind());
        position = e.position();
    } catch (const std::exception& e) {
        // Other exceptions, such as running out of memory, also become a manifest line; they carry
        // no position, so that key is left out.
        error = input + ": internal error: " + e.what();
        errorKind = "internal";
    }
    auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

    // "output" and "error" are present in every line, one of them null; "errorKind" and "position"
    // are added only after a failure.
    cli::Json line{{"file", input},
                   {"output", ok ? cli::Json(output) : cli::Json(nullptr)},
                   {"status", ok ? "ok" : "failed"},
                   {"slides", stats.slides},
                   {"characters", stats.characters},
                   {"milliseconds", milliseconds},
                   {"error", ok ? cli::Json(nullptr) : cli::Json(error)}};
    if (!ok) line["errorKind"] = errorKind;
    if (position) line["position"] = *position;
    return cli::Dump(line) + "\n";
}

}  // namespace ppt7::python

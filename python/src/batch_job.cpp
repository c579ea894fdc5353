// RunBatchJob: one batch file, its output and its manifest line.
#include "batch_job.h"

#include <chrono>
#include <optional>

#include "info_collector.h"
#include "json_writer.h"
#include "output.h"
#include "ppt7/host/error.h"
#include "text_writer.h"

namespace ppt7::python {

std::string RunBatchJob(const cli::ConversionOptions& options, const std::string& format, const std::string& input,
                        const std::string& output) {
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
            textOptions.textOnly = true;
            cli::Convert(textOptions, *document, writer, stats);
        } else if (format == "json") {
            cli::JsonWriter writer(out, input);
            cli::Convert(options, *document, writer, stats);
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
        error = input + ": internal error: " + e.what();
        errorKind = "internal";
    }
    auto milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();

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

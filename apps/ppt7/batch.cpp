// batch: many files converted in parallel into one directory, each result
// written whole or not at all, with a JSON-lines manifest and a progress bar.
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <set>
#include <thread>

#include "commands.h"
#include "exit_status.h"
#include "info_collector.h"
#include "json_writer.h"
#include "output.h"
#include "ppt7/host/error.h"
#include "text_writer.h"

namespace ppt7::cli {

namespace {

struct Job {
    std::string input;
    std::string output;  // path of the result
};

struct Outcome {
    bool ok = false;
    ConversionStats stats;
    std::string error, errorKind;
    std::optional<uint32_t> position;
    int64_t milliseconds = 0;
};

std::vector<std::string> ReadList(std::istream& in) {
    std::vector<std::string> files;
    std::string line;
    while (std::getline(in, line)) {
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
        if (!line.empty()) files.push_back(line);
    }
    return files;
}

// Result names: the input's name with the format's extension, made unique.
std::vector<Job> PlanJobs(const std::vector<std::string>& files, const std::string& directory,
                          const std::string& format) {
    const std::string extension = format == "text" ? ".txt" : format == "json" ? ".json" : ".info.json";
    std::set<std::string> used = {"manifest.jsonl"};
    std::vector<Job> jobs;
    for (const std::string& file : files) {
        std::string stem = std::filesystem::path(file).stem().string();
        if (stem.empty() || stem[0] == '.') stem = "presentation" + stem;
        std::string name = stem + extension;
        for (int n = 2; !used.insert(name).second; ++n) name = stem + "-" + std::to_string(n) + extension;
        jobs.push_back(Job{file, (std::filesystem::path(directory) / name).string()});
    }
    return jobs;
}

Outcome Run(const ConversionOptions& options, const std::string& format, const Job& job) {
    Outcome outcome;
    auto start = std::chrono::steady_clock::now();
    try {
        std::unique_ptr<host::Document> document = host::Document::Open(job.input);
        AtomicFile out(job.output);
        if (format == "text") {
            TextWriter writer(out);
            ConversionOptions textOptions = options;
            textOptions.textOnly = true;
            Convert(textOptions, *document, writer, outcome.stats);
        } else if (format == "json") {
            JsonWriter writer(out, job.input, host::ReadPropertySets(*document));
            Convert(options, *document, writer, outcome.stats);
            writer.Finish(outcome.stats.fonts, outcome.stats.slides);
        } else {
            InfoCollector info(host::ReadPropertySets(*document));
            ConversionOptions infoOptions = options;
            infoOptions.masterObjects = host::MasterObjects::Once;  // as ppt7 info
            Convert(infoOptions, *document, info, outcome.stats);
            out.Write(Dump(info.ToJson(job.input, document->compound(), outcome.stats)) + "\n");
        }
        out.Commit();
        outcome.ok = true;
    } catch (const host::Error& e) {
        outcome.error = e.what();
        outcome.errorKind = host::ErrorKindName(e.kind());
        outcome.position = e.position();
    } catch (const std::exception& e) {
        outcome.error = job.input + ": internal error: " + e.what();
        outcome.errorKind = "internal";
    }
    outcome.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

std::string ManifestLine(const Job& job, const Outcome& o) {
    Json j{{"file", job.input},
           {"output", o.ok ? Json(job.output) : Json(nullptr)},
           {"status", o.ok ? "ok" : "failed"},
           {"slides", o.stats.slides},
           {"characters", o.stats.characters},
           {"milliseconds", o.milliseconds},
           {"error", o.ok ? Json(nullptr) : Json(o.error)}};
    if (!o.ok) j["errorKind"] = o.errorKind;
    if (o.position) j["position"] = *o.position;
    return Dump(j) + "\n";
}

class Progress {
public:
    Progress(bool shown, size_t total) : shown_(shown), total_(total) {}
    void Update(size_t done, size_t failed, const std::string& last) {
        if (!shown_) return;
        const int width = 30;
        int filled = total_ == 0 ? width : static_cast<int>(done * width / total_);
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(width - filled), '.');
        std::string name = std::filesystem::path(last).filename().string();
        if (name.size() > 30) name = name.substr(0, 27) + "...";
        std::fprintf(stderr, "\r[%s] %zu/%zu  %zu failed  %-30s", bar.c_str(), done, total_, failed, name.c_str());
        std::fflush(stderr);
    }
    // A failure gets its own line above the bar.
    void Failed(const std::string& message) {
        if (shown_) std::fprintf(stderr, "\r\033[K");
        Report(message);
    }
    void Finish() {
        if (shown_) std::fprintf(stderr, "\n");
    }

private:
    bool shown_;
    size_t total_;
};

}  // namespace

int RunBatch(const CommonOptions& common, const BatchOptions& batch) {
    ConversionOptions options;
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;

    std::vector<std::string> files = batch.files;
    if (files.size() == 1 && files[0] == "-") files = ReadList(std::cin);
    try {
        MakeOutputDirectory(batch.out);
    } catch (const host::Error& e) {
        Report(e.what());
        return kExitOutput;
    }
    std::string manifestPath = (std::filesystem::path(batch.out) / "manifest.jsonl").string();
    std::FILE* manifest = std::fopen(manifestPath.c_str(), "w");
    if (manifest == nullptr) {
        Report(manifestPath + ": cannot create the manifest");
        return kExitOutput;
    }

    std::vector<Job> jobs = PlanJobs(files, batch.out, batch.format);
    size_t workers =
        batch.jobs > 0 ? static_cast<size_t>(batch.jobs) : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, std::max<size_t>(jobs.size(), 1));

    Progress progress(batch.progress && isatty(STDERR_FILENO), jobs.size());
    std::atomic<size_t> next{0};
    std::mutex lock;
    size_t done = 0, failed = 0;
    bool manifestFailed = false;
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            Outcome outcome = Run(options, batch.format, jobs[i]);
            std::string line = ManifestLine(jobs[i], outcome);
            std::lock_guard<std::mutex> guard(lock);
            if (std::fputs(line.c_str(), manifest) < 0 || std::fflush(manifest) != 0) manifestFailed = true;
            ++done;
            if (!outcome.ok) {
                ++failed;
                progress.Failed(outcome.error);
            }
            progress.Update(done, failed, jobs[i].input);
        }
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < workers; ++t) threads.emplace_back(work);
    work();
    for (std::thread& t : threads) t.join();
    progress.Finish();
    if (std::fclose(manifest) != 0) manifestFailed = true;

    std::fprintf(stderr, "ppt7: %zu file%s: %zu converted, %zu failed (manifest: %s)\n", jobs.size(),
                 jobs.size() == 1 ? "" : "s", done - failed, failed, manifestPath.c_str());
    if (manifestFailed) {
        Report(manifestPath + ": cannot write the manifest");
        return kExitOutput;
    }
    return failed > 0 ? kExitBatchFailed : kExitOk;
}

}  // namespace ppt7::cli

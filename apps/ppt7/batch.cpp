// batch: many files converted in parallel into one directory, each result
// written whole or not at all, with a JSON-lines manifest and a progress bar.
// The render formats run in worker processes (worker_pool.h), the others on
// threads of this process.
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <mutex>
#include <set>
#include <thread>

#include "batch_jobs.h"
#include "commands.h"
#include "exit_status.h"
#include "file_names.h"
#include "info_collector.h"
#include "json_writer.h"
#include "output.h"
#include "ppt7/host/error.h"
#include "render_command.h"
#include "text_writer.h"
#ifndef _WIN32
#include "worker_pool.h"
#endif

namespace ppt7::cli {

namespace fs = std::filesystem;

namespace {

struct Job {
    std::string input;
    std::string relative;  // the input's path below the directory it was found in, or its name
    std::string output;    // path of the result
};

enum class Result { Ok, Damaged, Failed, Stopped };

struct Outcome {
    Result result = Result::Failed;
    ConversionStats stats;
    std::string error, errorKind;
    std::optional<uint32_t> position;
    std::vector<std::string> messages;  // for standard error, each with the file name
    std::vector<std::string> warnings;  // the document's (Document::warnings)
    int64_t milliseconds = 0;
};

// The names on standard input: one a line, or ending with NUL (--null),
// each exactly as given (spaces and carriage returns are part of a name).
// A name with a NUL in it, without --null, refuses the list.
std::vector<std::string> ReadList(std::istream& in, bool null) {
    std::string all(std::istreambuf_iterator<char>(in), {});
    const char end = null ? '\0' : '\n';
    if (!null && all.find('\0') != std::string::npos)
        throw host::Error(host::ErrorKind::FileUnreadable, "standard input",
                          "a name in the list holds a NUL character (--null reads names that end with NUL)");
    std::vector<std::string> files;
    size_t start = 0;
    while (start < all.size()) {
        size_t stop = all.find(end, start);
        if (stop == std::string::npos) stop = all.size();
        if (stop > start) files.push_back(all.substr(start, stop - start));
        start = stop + 1;
    }
    return files;
}

bool IsDeckName(const fs::path& path) {
    std::string extension = NameOf(path.extension());
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension == ".ppt" || extension == ".pps" || extension == ".pot";
}

}  // namespace

// Every input: the files as given, and the decks found below each directory
// (in name order; symbolic links to directories are not followed), with
// their path below it.
std::vector<std::pair<std::string, fs::path>> FindInputs(const std::vector<std::string>& arguments) {
    std::vector<std::pair<std::string, fs::path>> inputs;
    for (const std::string& argument : arguments) {
        std::error_code ec;
        if (!fs::is_directory(PathOf(argument), ec)) {
            inputs.emplace_back(argument, PathOf(argument).filename());
            continue;
        }
        std::vector<std::pair<std::string, fs::path>> found;
        for (fs::recursive_directory_iterator it(PathOf(argument), fs::directory_options::skip_permission_denied, ec),
             end;
             !ec && it != end; it.increment(ec)) {
            if (it->is_regular_file(ec) && IsDeckName(it->path()))
                found.emplace_back(NameOf(it->path()), it->path().lexically_relative(PathOf(argument)));
        }
        if (ec)
            throw host::Error(host::ErrorKind::FileUnreadable, argument, "cannot read the directory: " + ec.message());
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return inputs;
}

namespace {

// Result names: the input's path below its directory (or its name) with the
// format's extension, made unique; the directories are made (never through
// a symbolic link).
std::vector<Job> PlanJobs(const std::vector<std::pair<std::string, fs::path>>& inputs, const std::string& directory,
                          const std::string& format) {
    const std::string extension = format == "text"         ? ".txt"
                                  : format == "json"       ? ".json"
                                  : format == "pdf"        ? ".pdf"
                                  : IsRenderFormat(format) ? ""  // a directory
                                                           : ".info.json";
    std::set<fs::path> used = {"manifest.jsonl"};
    std::vector<Job> jobs;
    for (const auto& [input, relative] : inputs) {
        std::string stem = NameOf(relative.stem());
        if (stem.empty() || stem[0] == '.') stem = "presentation" + stem;
        fs::path folder = relative.parent_path();
        fs::path name = folder / PathOf(stem + extension);
        for (int n = 2; !used.insert(name).second; ++n)
            name = folder / PathOf(stem + "-" + std::to_string(n) + extension);
        std::string at = folder.empty() ? directory : MakeOutputSubdirectory(directory, folder);
        jobs.push_back(Job{input, NameOf(relative), NameOf(PathOf(at) / name.filename())});
    }
    return jobs;
}

Outcome Run(const ConversionOptions& options, const std::string& format, const Job& job,
            std::chrono::steady_clock::duration timeout, const RenderLibrary* renderer) {
    Outcome outcome;
    auto start = std::chrono::steady_clock::now();
    ConversionOptions limited = options;
    if (timeout.count() > 0) limited.deadline = start + timeout;
    std::unique_ptr<host::Document> document;
    try {
        std::optional<host::Error> stopped;  // damaged data that ended the reading
        if (renderer != nullptr) {
            try {
                RenderForBatch(limited, *renderer, job.input, format, job.output, outcome.stats);
            } catch (const host::Error& e) {
                // Damaged data after the open: the slides drawn before it are the result.
                if (!KeepsWhatWasRead(e) || !outcome.stats.opened) throw;
                stopped = e;
            }
        } else {
            document = host::Document::Open(job.input);
            outcome.warnings = document->warnings();
            AtomicFile out(job.output);
            auto convert = [&](host::SlideHandler& handler) {
                try {
                    Convert(limited, *document, handler, outcome.stats);
                } catch (const host::Error& e) {
                    // Damaged data after the open: what was read is the result.
                    if (!KeepsWhatWasRead(e) || !outcome.stats.opened) throw;
                    stopped = e;
                }
            };
            if (format == "text") {
                TextWriter writer(out, options.masterObjects != host::MasterObjects::None);
                limited.textOnly = true;
                convert(writer);
            } else if (format == "json") {
                JsonWriter writer(out, job.input, host::ReadPropertySets(*document));
                convert(writer);
                if (stopped)
                    writer.FinishWithError(*stopped, outcome.stats.fonts, DamageJson(outcome.stats));
                else
                    writer.Finish(outcome.stats.fonts, outcome.stats.slides, DamageJson(outcome.stats));
            } else {
                InfoCollector info(host::ReadPropertySets(*document));
                if (limited.masterObjects != host::MasterObjects::None)
                    limited.masterObjects = host::MasterObjects::Once;  // as ppt7 info: a master counts once
                convert(info);
                Json j = info.ToJson(job.input, document->compound(), outcome.stats);
                j.update(DamageJson(outcome.stats));
                if (stopped) j["error"] = StopJson(*stopped);
                out.Write(Dump(j) + "\n");
            }
            out.Commit();
        }
        outcome.result = stopped || outcome.stats.damaged() ? Result::Damaged : Result::Ok;
        for (const std::string& message : DamageMessages(outcome.stats))
            outcome.messages.push_back(job.input + ": " + message);
        if (stopped) {
            outcome.messages.push_back(stopped->what());
            outcome.error = stopped->what();
            outcome.position = stopped->position();
        } else if (outcome.result == Result::Damaged) {
            outcome.error = outcome.messages.front();
            if (!outcome.stats.lost.empty()) outcome.position = outcome.stats.lost.front().position;
        }
        if (outcome.result == Result::Damaged) outcome.errorKind = stopped ? ErrorKindName(stopped->kind()) : "damaged";
    } catch (const host::Error& e) {
        outcome.result = e.kind() == host::ErrorKind::Stopped ? Result::Stopped : Result::Failed;
        outcome.error = e.what();
        outcome.errorKind = host::ErrorKindName(e.kind());
        outcome.position = e.position();
    } catch (const std::bad_alloc&) {
        outcome.result = Result::Failed;
        outcome.error = job.input + ": out of memory";
        outcome.errorKind = "memory";
    } catch (const std::exception& e) {
        outcome.result = Result::Failed;
        outcome.error = job.input + ": internal error: " + e.what();
        outcome.errorKind = "internal";
    }
    if (outcome.messages.empty() && outcome.result != Result::Ok) outcome.messages = {outcome.error};
    outcome.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    return outcome;
}

const char* ResultName(Result result) {
    switch (result) {
        case Result::Ok: return "ok";
        case Result::Damaged: return "damaged";
        case Result::Stopped: return "stopped";
        case Result::Failed: break;
    }
    return "failed";
}

std::string ManifestLine(const Job& job, const Outcome& o) {
    const bool written = o.result == Result::Ok || o.result == Result::Damaged;
    Json lost = Json::array();
    for (const host::Damage& d : o.stats.lost) lost.push_back(d.slide);
    Json j{{"file", job.input},
           {"relative", job.relative},
           {"output", written ? Json(job.output) : Json(nullptr)},
           {"status", ResultName(o.result)},
           {"slides", o.stats.slides},
           {"characters", o.stats.characters},
           {"lostSlides", lost},
           {"missingBytes", o.stats.missingBytes},
           {"warnings", o.warnings},
           {"milliseconds", o.milliseconds},
           {"error", o.error.empty() ? Json(nullptr) : Json(o.error)}};
    if (!o.errorKind.empty()) j["errorKind"] = o.errorKind;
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
        std::string name = NameOf(PathOf(last).filename());
        if (name.size() > 30) name = name.substr(0, 27) + "...";
        std::fprintf(stderr, "\r[%s] %zu/%zu  %zu failed  %-30s", bar.c_str(), done, total_, failed, name.c_str());
        std::fflush(stderr);
    }
    // Failures and warnings get their own lines above the bar.
    void Failed(const std::vector<std::string>& messages) {
        if (shown_) std::fprintf(stderr, "\r\033[K");
        for (const std::string& message : messages) Report(message);
    }
    void Finish() {
        if (shown_) std::fprintf(stderr, "\n");
    }

private:
    bool shown_;
    size_t total_;
};

// What the batch keeps of a file converted: the manifest line, and the
// lines for standard error (the document's warnings, and what went wrong).
struct Finished {
    Result result = Result::Failed;
    std::string manifestLine;
    std::vector<std::string> report;
};

Finished Summarize(const Job& job, const Outcome& outcome) {
    Finished finished{outcome.result, ManifestLine(job, outcome), {}};
    for (const std::string& warning : outcome.warnings) finished.report.push_back(job.input + ": warning: " + warning);
    if (outcome.result != Result::Ok)
        finished.report.insert(finished.report.end(), outcome.messages.begin(), outcome.messages.end());
    return finished;
}

// The files as they finish: into the manifest, the counts and the progress bar.
struct Tally {
    AtomicFile& manifest;
    Progress& progress;
    size_t done = 0, failed = 0, damaged = 0;
    bool manifestFailed = false;

    void Add(const Job& job, const Finished& finished) {
        try {
            manifest.Write(finished.manifestLine);
        } catch (const host::Error&) {
            manifestFailed = true;
        }
        ++done;
        if (finished.result == Result::Damaged) ++damaged;
        if (finished.result == Result::Failed || finished.result == Result::Stopped) ++failed;
        if (!finished.report.empty()) progress.Failed(finished.report);
        progress.Update(done, failed + damaged, job.input);
    }
};

void RunOnThreads(const ConversionOptions& options, const std::string& format, const std::vector<Job>& jobs,
                  size_t threads, std::chrono::steady_clock::duration timeout, const RenderLibrary* renderer,
                  Tally& tally) {
    std::atomic<size_t> next{0};
    std::mutex lock;
    auto work = [&] {
        for (size_t i = next++; i < jobs.size(); i = next++) {
            Finished finished = Summarize(jobs[i], Run(options, format, jobs[i], timeout, renderer));
            std::lock_guard<std::mutex> guard(lock);
            tally.Add(jobs[i], finished);
        }
    };
    std::vector<std::thread> others;
    for (size_t t = 1; t < threads; ++t) others.emplace_back(work);
    work();
    for (std::thread& t : others) t.join();
}

#ifndef _WIN32

// A worker's request and answer, one JSON line each.
std::string Request(const Job& job) {
    return Dump(Json{{"input", job.input}, {"relative", job.relative}, {"output", job.output}});
}

Result ResultNamed(const std::string& name) {
    for (Result r : {Result::Ok, Result::Damaged, Result::Stopped})
        if (name == ResultName(r)) return r;
    return Result::Failed;
}

std::string Answer(const Finished& finished) {
    return Dump(Json{
        {"status", ResultName(finished.result)}, {"manifest", finished.manifestLine}, {"report", finished.report}});
}

Finished FromAnswer(const std::string& answer) {
    Json j = Json::parse(answer);
    return Finished{ResultNamed(j.at("status").get<std::string>()), j.at("manifest").get<std::string>(),
                    j.at("report").get<std::vector<std::string>>()};
}

// The temporary files a killed worker left of a job's result (AtomicFile's
// ".NAME.partial-XXXXXX"): beside a PDF, or anywhere in the directory of SVG
// or PNG files or of a viewer.
void RemovePartialFiles(const Job& job, const std::string& format) {
    std::error_code ec;
    const fs::path output = PathOf(job.output);
    if (format == "pdf") {
        const std::string partial = "." + NameOf(output.filename()).substr(0, 200) + ".partial-";
        for (const fs::directory_entry& entry : fs::directory_iterator(output.parent_path(), ec))
            if (NameOf(entry.path().filename()).rfind(partial, 0) == 0) fs::remove(entry.path(), ec);
        return;
    }
    std::vector<fs::path> partial;
    for (fs::recursive_directory_iterator it(output, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = NameOf(it->path().filename());
        if (!it->is_symlink(ec) && it->is_regular_file(ec) && file[0] == '.' &&
            file.find(".partial-") != std::string::npos)
            partial.push_back(it->path());
    }
    for (const fs::path& path : partial) fs::remove(path, ec);
}

// What a worker that crashed or ran over the time limit leaves of a job.
Outcome WorkerLost(const Job& job, const WorkerEnd& end) {
    Outcome outcome;
    if (end.kind == WorkerEnd::TimedOut) {
        host::Error stopped(host::ErrorKind::Stopped, job.input, "stopped: reading took longer than its time limit");
        outcome.result = Result::Stopped;
        outcome.error = stopped.what();
        outcome.errorKind = host::ErrorKindName(stopped.kind());
    } else {
        outcome.result = Result::Failed;
        outcome.error = job.input + ": the worker process converting it " + end.how;
        outcome.errorKind = "worker-lost";  // as ppt7.distributed names it
    }
    outcome.messages = {outcome.error};
    outcome.milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(end.took).count();
    return outcome;
}

// The command line of a worker: this batch's conversion, its jobs to come
// on standard input.
std::vector<std::string> WorkerArguments(const CommonOptions& common, const BatchOptions& batch,
                                         const ConversionOptions& options) {
    char timeout[32];
    std::snprintf(timeout, sizeof timeout, "%.17g", batch.timeout);
    std::vector<std::string> arguments = {"ppt7", "--filter", options.library->path(), "batch"};
    arguments.insert(arguments.end(), {"--worker", std::to_string(getpid()), "--to", batch.format, "--out", batch.out});
    arguments.insert(arguments.end(), {"--timeout", timeout, "--fields", common.fields});
    arguments.insert(arguments.end(), {"--max-amplification", std::to_string(common.maxAmplification)});
    if (common.slidesGiven) arguments.insert(arguments.end(), {"--slides", common.slides});
    if (!common.salvage) arguments.push_back("--no-salvage");
    if (common.noMaster) arguments.push_back("--no-master");
    arguments.insert(arguments.end(), {"--no-progress", "-"});
    return arguments;
}

void RunInWorkers(const CommonOptions& common, const BatchOptions& batch, const ConversionOptions& options,
                  const std::vector<Job>& jobs, size_t workers, Tally& tally) {
    std::vector<std::string> requests;
    for (const Job& job : jobs) requests.push_back(Request(job));
    // The worker stops a file at the time limit itself; one that does not
    // within a second more is killed.
    auto limit = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(batch.timeout > 0 ? batch.timeout + 1 : 0));
    WorkerPool pool(WorkerArguments(common, batch, options), workers, limit);
    pool.Run(requests, [&](size_t i, const WorkerEnd& end) {
        if (end.kind != WorkerEnd::Answered) {
            RemovePartialFiles(jobs[i], batch.format);
            tally.Add(jobs[i], Summarize(jobs[i], WorkerLost(jobs[i], end)));
            return;
        }
        try {
            tally.Add(jobs[i], FromAnswer(end.answer));
        } catch (const Json::exception& e) {
            Outcome garbled;
            garbled.error = jobs[i].input + ": internal error: the worker's answer is not understood";
            garbled.errorKind = "internal";
            garbled.messages = {garbled.error};
            tally.Add(jobs[i], Summarize(jobs[i], garbled));
        }
    });
}

// A worker: converts the jobs that come on standard input one at a time,
// an answer each. A job named in $PPT7_TEST_WORKER_ABORT aborts the worker,
// one named in $PPT7_TEST_WORKER_HANG never ends (the tests of a crash and
// of the time limit).
int ServeJobs(const BatchOptions& batch, const ConversionOptions& options) {
    if (!JoinPool(static_cast<pid_t>(batch.workerOf))) return kExitInternal;
    std::shared_ptr<const RenderLibrary> renderer;
    if (IsRenderFormat(batch.format)) renderer = RenderLibrary::Load(options.library->path());
    const auto timeout =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(batch.timeout));
    const char* abortOn = std::getenv("PPT7_TEST_WORKER_ABORT");
    const char* hangOn = std::getenv("PPT7_TEST_WORKER_HANG");
    for (std::string request; ReadRequest(request);) {
        Json j = Json::parse(request);
        Job job{j.at("input"), j.at("relative"), j.at("output")};
        if (abortOn != nullptr && job.input == abortOn) std::abort();
        while (hangOn != nullptr && job.input == hangOn) pause();
        if (!WriteAnswer(Answer(Summarize(job, Run(options, batch.format, job, timeout, renderer.get()))))) break;
    }
    return kExitOk;
}

#endif

}  // namespace

int RunBatch(const CommonOptions& common, const BatchOptions& batch) {
    ConversionOptions options;
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    if (common.noMaster) options.masterObjects = host::MasterObjects::None;  // not drawn at all
#ifndef _WIN32
    if (batch.workerOf != 0) return ServeJobs(batch, options);
#endif

    std::shared_ptr<const RenderLibrary> renderer;
    if (IsRenderFormat(batch.format)) {
        try {
            renderer = RenderLibrary::Load(options.library->path());
        } catch (const host::Error& e) {
            Report(e.what());
            return kExitFilter;
        }
    }

    std::vector<Job> jobs;
    std::string manifestPath = NameOf(PathOf(batch.out) / "manifest.jsonl");
    std::unique_ptr<AtomicFile> manifest;
    try {
        std::vector<std::string> files = batch.files;
        if (files.size() == 1 && files[0] == "-") files = ReadList(std::cin, batch.null);
        std::vector<std::pair<std::string, fs::path>> inputs = FindInputs(files);
        MakeOutputDirectory(batch.out);
        jobs = PlanJobs(inputs, batch.out, batch.format);
        // Written under a temporary name and renamed at the end: never
        // through a symbolic link, and whole or not at all.
        manifest = std::make_unique<AtomicFile>(manifestPath);
    } catch (const host::Error& e) {
        Report(e.what());
        return e.kind() == host::ErrorKind::Output ? kExitOutput : kExitUsage;
    }

    size_t workers =
        batch.jobs > 0 ? static_cast<size_t>(batch.jobs) : std::max(1u, std::thread::hardware_concurrency());
    workers = std::min(workers, std::max<size_t>(jobs.size(), 1));
    const auto timeout =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(batch.timeout));

    Progress progress(batch.progress && isatty(STDERR_FILENO), jobs.size());
    Tally tally{*manifest, progress};
#ifndef _WIN32
    // Drawing runs in processes: each worker has the graphics libraries to
    // itself, and a file that crashes or hangs one costs that file only.
    if (renderer != nullptr)
        RunInWorkers(common, batch, options, jobs, workers, tally);
    else
#endif
        RunOnThreads(options, batch.format, jobs, workers, timeout, renderer.get(), tally);
    progress.Finish();
    try {
        if (!tally.manifestFailed) manifest->Commit();
    } catch (const host::Error&) {
        tally.manifestFailed = true;
    }

    std::fprintf(stderr, "ppt7: %zu file%s: %zu converted, %zu damaged, %zu failed (manifest: %s)\n", jobs.size(),
                 jobs.size() == 1 ? "" : "s", tally.done - tally.failed - tally.damaged, tally.damaged, tally.failed,
                 manifestPath.c_str());
    if (tally.manifestFailed) {
        Report(manifestPath + ": cannot write the manifest");
        return kExitOutput;
    }
    return tally.failed + tally.damaged > 0 ? kExitBatchFailed : kExitOk;
}

std::vector<BatchJob> PlanBatchJobs(const std::vector<std::string>& arguments, const std::string& directory,
                                    const std::string& format) {
    std::vector<BatchJob> planned;
    for (const Job& job : PlanJobs(FindInputs(arguments), directory, format))
        planned.push_back(BatchJob{job.input, job.relative, job.output});
    return planned;
}

std::string RunBatchJob(const ConversionOptions& options, const std::string& format, const BatchJob& planned,
                        double timeout) {
    Job job{planned.input, planned.relative, planned.output};
    const auto limit =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(timeout));
    std::shared_ptr<const RenderLibrary> renderer;
    if (IsRenderFormat(format)) renderer = RenderLibrary::Load(options.library->path());
    return ManifestLine(job, Run(options, format, job, limit, renderer.get()));
}

}  // namespace ppt7::cli

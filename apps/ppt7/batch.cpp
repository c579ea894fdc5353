// batch: many files converted in parallel into one directory, each result
// written whole or not at all, with a JSON-lines manifest and a progress bar.
// The render formats run in worker processes (worker_pool.h), the others on
// threads of this process.
#include <sys/stat.h>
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
#include "manifest_file.h"
#include "output.h"
#include "ppt7/host/error.h"
#include "pptx_command.h"
#include "render_command.h"
#include "text_writer.h"
#ifndef _WIN32
#include "stop_signals.h"
#include "worker_pool.h"
#endif

namespace ppt7::cli {

namespace fs = std::filesystem;

namespace {

// The stop signal the batch received (0: none; never on Windows), and its name.
int Stopping() {
#ifdef _WIN32
    return 0;
#else
    return StopSignals::received();
#endif
}

std::string SignalName(int signal) {
    switch (signal) {
        case 1: return "SIGHUP";
        case 2: return "SIGINT";
        case 15: return "SIGTERM";
        default: return "signal " + std::to_string(signal);
    }
}

struct Job {
    std::string input;
    std::string relative;  // the input's path below the directory it was found in, or its name
    std::string output;    // path of the result
};

enum class Result { Ok, Damaged, Failed, Stopped, NotStarted };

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

// Where the results of names read from standard input go: a name below the
// current directory keeps its path below it ("a/b/deck.ppt"), the others
// (absolute elsewhere, or above it through "..") their path below the
// deepest folder that holds them all, as the files of a directory do.
std::vector<fs::path> MirroredPaths(const std::vector<std::string>& names) {
    std::error_code ec;
    const fs::path here = fs::current_path(ec);
    std::vector<fs::path> paths(names.size()), outside;
    std::vector<size_t> outsideAt;
    for (size_t i = 0; i < names.size(); ++i) {
        fs::path full = fs::absolute(PathOf(names[i]), ec).lexically_normal();
        fs::path below = here.empty() ? fs::path() : full.lexically_relative(here);
        if (!below.empty() && *below.begin() != ".." && below != ".") {
            paths[i] = below;
        } else {
            outside.push_back(full);
            outsideAt.push_back(i);
        }
    }
    if (outside.empty()) return paths;
    fs::path common = outside[0].parent_path();
    for (const fs::path& full : outside) {
        fs::path shared;
        auto a = common.begin();
        for (auto b = full.begin(); a != common.end() && b != full.end() && *a == *b; ++a, ++b) shared /= *a;
        common = shared;
    }
    for (size_t k = 0; k < outside.size(); ++k) {
        fs::path below = outside[k].lexically_relative(common);
        paths[outsideAt[k]] = below.empty() ? outside[k].filename() : below;
    }
    return paths;
}
}  // namespace

// Every input: the files as given, and the decks found below each directory
// (in name order; symbolic links to directories are not followed), with
// their path below it (batch_jobs.h).
std::vector<std::pair<std::string, fs::path>> FindInputs(const std::vector<std::string>& arguments, bool listed,
                                                         bool reportEmpty) {
    std::vector<std::pair<std::string, fs::path>> inputs;
    const std::vector<fs::path> mirrored = listed ? MirroredPaths(arguments) : std::vector<fs::path>{};
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::error_code ec;
        if (!fs::is_directory(PathOf(argument), ec)) {
            inputs.emplace_back(argument, listed ? mirrored[i] : PathOf(argument).filename());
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
        if (found.empty() && reportEmpty)
            Report(argument + ": warning: no presentations (.ppt, .pps, .pot) in this directory");
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
    }
    return inputs;
}

namespace {

// Result names: the input's path below its directory (or its name) with the
// format's extension, made unique. The folders are made as their files are
// converted (JobFolder), never through a symbolic link: one already there
// refuses the batch now.
std::vector<Job> PlanJobs(const std::vector<std::pair<std::string, fs::path>>& inputs, const std::string& directory,
                          const std::string& format) {
    const std::string extension = format == "text"         ? ".txt"
                                  : format == "json"       ? ".json"
                                  : format == "pdf"        ? ".pdf"
                                  : format == "pptx"       ? ".pptx"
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
        if (!folder.empty()) CheckOutputSubdirectory(directory, folder);
        jobs.push_back(Job{input, NameOf(relative), NameOf(PathOf(directory) / name)});
    }
    return jobs;
}

// The output directory of a job, and the folders below it that hold its
// result (its input's folders below the directory it was found in).
std::pair<std::string, fs::path> JobFolder(const Job& job) {
    const fs::path folder = PathOf(job.relative).parent_path();
    fs::path top = PathOf(job.output).parent_path();
    for (auto part = folder.begin(); part != folder.end(); ++part) top = top.parent_path();
    return {NameOf(top), folder};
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
        if (const auto& [top, folder] = JobFolder(job); !folder.empty()) MakeOutputSubdirectory(top, folder);
        if (renderer != nullptr) {
            // A PDF is one file, written whole; the directory of SVG or PNG
            // files or of a viewer is drawn under a temporary name and
            // renamed when it is complete.
            std::optional<PartialDirectory> drawn;
            if (format != "pdf") drawn.emplace(job.output);
            try {
                RenderForBatch(limited, *renderer, job.input, format, drawn ? drawn->temporary() : job.output,
                               outcome.stats);
            } catch (const host::Error& e) {
                // Damaged data after the open: the slides drawn before it are the result.
                if (!KeepsWhatWasRead(e) || !outcome.stats.opened) throw;
                stopped = e;
            }
            if (drawn) drawn->Commit();
        } else if (format == "pptx") {
            // libzip writes the package beside its name and renames it into place.
            document = host::Document::Open(job.input);
            outcome.warnings = document->warnings();
            try {
                WritePptx(limited, *document, job.output, outcome.stats);
            } catch (const host::Error& e) {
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
        case Result::NotStarted: return "not-started";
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

// "1h02m left", "3m05s left", "12s left", from the pace of the files done.
std::string TimeLeft(std::chrono::steady_clock::duration spent, size_t done, size_t total) {
    if (done == 0 || done >= total) return "";
    const double each = std::chrono::duration<double>(spent).count() / static_cast<double>(done);
    const double left = std::min(each * static_cast<double>(total - done), 359999.0);
    const auto seconds = static_cast<long>(left + 0.5);
    char text[32];
    if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%ldh%02ldm left", seconds / 3600, seconds / 60 % 60);
    else if (seconds >= 60)
        std::snprintf(text, sizeof text, "%ldm%02lds left", seconds / 60, seconds % 60);
    else
        std::snprintf(text, sizeof text, "%lds left", seconds);
    return text;
}

class Progress {
public:
    Progress(bool shown, size_t total) : shown_(shown), total_(total), start_(std::chrono::steady_clock::now()) {}
    void Update(size_t done, size_t failed, const std::string& last) {
        if (!shown_) return;
        const int width = 30;
        int filled = total_ == 0 ? width : static_cast<int>(done * width / total_);
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(width - filled), '.');
        std::string name = NameOf(PathOf(last).filename());
        if (name.size() > 30) name = name.substr(0, 27) + "...";
        const std::string left = TimeLeft(std::chrono::steady_clock::now() - start_, done, total_);
        std::fprintf(stderr, "\r[%s] %zu/%zu  %zu failed  %-12s %-30s", bar.c_str(), done, total_, failed, left.c_str(),
                     name.c_str());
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
    std::chrono::steady_clock::time_point start_;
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

// The files as they finish: into the manifest, the counts and the progress
// bar; which of the jobs are told, and the folders of those not written.
struct Tally {
    ManifestFile& manifest;
    Progress& progress;
    std::vector<bool> told;
    size_t done = 0, failed = 0, damaged = 0;
    std::set<std::pair<std::string, fs::path>> unwrittenFolders;

    void Add(const std::vector<Job>& jobs, size_t i, const Finished& finished) {
        manifest.Write(finished.manifestLine);
        told[i] = true;
        const Job& job = jobs[i];
        ++done;
        if (finished.result == Result::Damaged) ++damaged;
        if (finished.result != Result::Ok && finished.result != Result::Damaged) {
            ++failed;
            if (auto folder = JobFolder(job); !folder.second.empty()) unwrittenFolders.insert(folder);
        }
        if (!finished.report.empty()) progress.Failed(finished.report);
        progress.Update(done, failed + damaged, job.input);
    }

    // The jobs never run (the batch was interrupted), each as not started.
    void AddNotStarted(const std::vector<Job>& jobs, int signal) {
        for (size_t i = 0; i < jobs.size(); ++i) {
            if (told[i]) continue;
            Outcome outcome;
            outcome.result = Result::NotStarted;
            outcome.error = jobs[i].input + ": not started: the batch was interrupted (" + SignalName(signal) + ")";
            outcome.errorKind = "not-started";
            Finished finished{Result::NotStarted, ManifestLine(jobs[i], outcome), {}};
            manifest.Write(finished.manifestLine);
            told[i] = true;
            ++done;
            ++failed;
        }
    }

    // The folders made for files that were not written, when nothing is left
    // in them (a folder that holds anything stays).
    void RemoveEmptyFolders() const {
        for (const auto& [top, folder] : unwrittenFolders) {
            for (fs::path at = folder; !at.empty(); at = at.parent_path()) {
                std::error_code ec;
                if (!fs::remove(PathOf(top) / at, ec)) break;
            }
        }
    }
};

void RunOnThreads(const ConversionOptions& options, const std::string& format, const std::vector<Job>& jobs,
                  size_t threads, std::chrono::steady_clock::duration timeout, const RenderLibrary* renderer,
                  Tally& tally) {
    std::atomic<size_t> next{0};
    std::mutex lock;
    auto work = [&] {
        // A stop signal ends the handing out of jobs; those begun end as usual.
        for (size_t i = next++; i < jobs.size() && Stopping() == 0; i = next++) {
            Finished finished = Summarize(jobs[i], Run(options, format, jobs[i], timeout, renderer));
            std::lock_guard<std::mutex> guard(lock);
            tally.Add(jobs, i, finished);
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
// and PartialDirectory's ".NAME.partial-XXXXXX"): beside the result, or
// anywhere in a directory of SVG or PNG files or of a viewer already there.
// A result that the worker renamed into place after `started` but could not
// tell (it was killed before its answer) is removed too, so that the
// manifest's "output": null holds.
void RemovePartialFiles(const Job& job, const std::string& format, std::chrono::system_clock::time_point started) {
    std::error_code ec;
    const fs::path output = PathOf(job.output);
    const std::string prefix = PartialPrefix(output);
    std::vector<fs::path> beside;
    for (const fs::directory_entry& entry : fs::directory_iterator(output.parent_path(), ec))
        if (NameOf(entry.path().filename()).rfind(prefix, 0) == 0) beside.push_back(entry.path());
    for (const fs::path& path : beside) fs::remove_all(path, ec);  // a link in it is removed, not followed
    struct stat written {};
    if (lstat(job.output.c_str(), &written) == 0 && !S_ISLNK(written.st_mode)) {
        const auto at =
            std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(written.st_mtim.tv_sec) + std::chrono::nanoseconds(written.st_mtim.tv_nsec)));
        // The file system's clock may run a few milliseconds behind.
        if (at + std::chrono::milliseconds(50) >= started) {
            fs::remove_all(output, ec);
            return;
        }
    }
    if (format == "pdf") return;
    std::vector<fs::path> partial;
    for (fs::recursive_directory_iterator it(output, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string file = NameOf(it->path().filename());
        if (!it->is_symlink(ec) && it->is_regular_file(ec) && file[0] == '.' &&
            file.find(".partial-") != std::string::npos)
            partial.push_back(it->path());
    }
    for (const fs::path& path : partial) fs::remove(path, ec);
}

// What a worker that crashed, ran over the time limit or was stopped by a
// signal to the batch leaves of a job.
Outcome WorkerLost(const Job& job, const WorkerEnd& end) {
    Outcome outcome;
    if (end.kind == WorkerEnd::Interrupted) {
        outcome.result = Result::Stopped;
        outcome.error = job.input + ": stopped: the batch was interrupted (" + SignalName(Stopping()) + ")";
        outcome.errorKind = "interrupted";
    } else if (end.kind == WorkerEnd::TimedOut) {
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
            RemovePartialFiles(jobs[i], batch.format,
                               std::chrono::system_clock::now() -
                                   std::chrono::duration_cast<std::chrono::system_clock::duration>(end.took));
            tally.Add(jobs, i, Summarize(jobs[i], WorkerLost(jobs[i], end)));
            return;
        }
        try {
            tally.Add(jobs, i, FromAnswer(end.answer));
        } catch (const Json::exception& e) {
            Outcome garbled;
            garbled.error = jobs[i].input + ": internal error: the worker's answer is not understood";
            garbled.errorKind = "internal";
            garbled.messages = {garbled.error};
            tally.Add(jobs, i, Summarize(jobs[i], garbled));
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
    std::unique_ptr<ManifestFile> manifest;
    try {
        std::vector<std::string> files = batch.files;
        const bool listed = files.size() == 1 && files[0] == "-";
        if (listed) files = ReadList(std::cin, batch.null);
        std::vector<std::pair<std::string, fs::path>> inputs = FindInputs(files, listed, true);
        MakeOutputDirectory(batch.out);
        jobs = PlanJobs(inputs, batch.out, batch.format);
        // Written under a temporary name and renamed at the end: never
        // through a symbolic link, and whole or not at all. Its room is
        // taken first, so that a full disk costs results, not the manifest.
        uint64_t room = 0;
        for (const Job& job : jobs) room += 1024 + 2 * (job.input.size() + job.relative.size() + job.output.size());
        manifest = std::make_unique<ManifestFile>(manifestPath, room);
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
    Tally tally{*manifest, progress, std::vector<bool>(jobs.size()), 0, 0, 0, {}};
#ifndef _WIN32
    // SIGINT, SIGTERM and SIGHUP stop the batch: the workers are stopped,
    // what they left is removed, and the manifest tells what finished.
    StopSignals signals;
    // Drawing runs in processes: each worker has the graphics libraries to
    // itself, and a file that crashes or hangs one costs that file only.
    if (renderer != nullptr)
        RunInWorkers(common, batch, options, jobs, workers, tally);
    else
#endif
        RunOnThreads(options, batch.format, jobs, workers, timeout, renderer.get(), tally);
    progress.Finish();
    const int interrupted = Stopping();
    if (interrupted != 0) tally.AddNotStarted(jobs, interrupted);
    tally.RemoveEmptyFolders();
    bool manifestFailed = false;
    try {
        manifest->Commit();
    } catch (const host::Error& e) {
        Report(e.what());
        manifestFailed = true;
    }

    std::fprintf(stderr, "ppt7: %zu file%s: %zu converted, %zu damaged, %zu failed (manifest: %s)\n", jobs.size(),
                 jobs.size() == 1 ? "" : "s", tally.done - tally.failed - tally.damaged, tally.damaged, tally.failed,
                 manifestPath.c_str());
#ifndef _WIN32
    if (interrupted != 0) {
        Report("interrupted (" + SignalName(interrupted) + "): the files not converted are in the manifest");
        signals.EndAsReceived();
    }
#endif
    if (manifestFailed) {
        Report(manifestPath + ": cannot write the manifest");
        return kExitOutput;
    }
    if (jobs.empty()) {
        Report("no presentations to convert");
        return kExitNothing;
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

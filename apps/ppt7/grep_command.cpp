// ppt7 grep: the slides' text searched, a file a job on the batch's threads,
// the results written in the order of the files.
#include "grep_command.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <optional>
// GCC 12 warns of a state of libstdc++'s own regex automaton that it thinks
// may be used uninitialised (a false warning inside <regex>, at -O2 with the
// sanitizers); warnings are errors.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <thread>

#include "batch_jobs.h"
#include "exit_status.h"
#include "json_writer.h"
#include "output.h"
#include "ppt7/host/error.h"
#include "text_writer.h"

namespace ppt7::cli {

namespace {

// libstdc++'s matcher recurses once for every character a repetition takes,
// so a line of a megabyte could run it out of stack: a long line is
// searched in overlapping pieces of this many bytes.
constexpr size_t kPiece = 2048, kOverlap = 512;

bool LineMatches(const std::regex& pattern, const std::string& line) {
    if (line.size() <= kPiece) return std::regex_search(line, pattern);
    for (size_t at = 0; at < line.size(); at += kPiece - kOverlap) {
        const char* begin = line.data() + at;
        const size_t length = std::min(kPiece, line.size() - at);
        // ^ and $ hold at the ends of the line only, not of a piece.
        auto flags = std::regex_constants::match_default;
        if (at != 0) flags |= std::regex_constants::match_not_bol | std::regex_constants::match_prev_avail;
        if (at + length != line.size()) flags |= std::regex_constants::match_not_eol;
        if (std::regex_search(begin, begin + length, pattern, flags)) return true;
        if (at + kPiece >= line.size()) break;
    }
    return false;
}

// What one file gave: its lines of output, its messages, whether a line
// matched and whether something went wrong.
struct Found {
    std::string out, err;
    bool matched = false, failed = false;
};

// Collects the matching lines of each slide as the reader hands them on.
class Searcher final : public host::SlideHandler {
public:
    Searcher(const std::regex& pattern, const GrepOptions& grep, bool withMaster, const std::string& name,
             Found& found)
        : pattern_(pattern), grep_(grep), withMaster_(withMaster), name_(name), found_(found) {}

    void OnSlide(const host::Slide& slide) override {
        if (grep_.listFiles && count_ > 0) return;  // one match names the file
        const std::string text = SlideText(slide, withMaster_);
        std::optional<std::string> title;
        for (size_t at = 0, end; at < text.size(); at = end + 1) {
            end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(at, end - at);
            if (!LineMatches(pattern_, line)) continue;
            ++count_;
            if (grep_.listFiles) return;
            if (grep_.count) continue;
            if (!grep_.json) {
                found_.out += name_ + ":" + std::to_string(slide.number) + ":" + line + "\n";
                continue;
            }
            if (!title) title = slide.Title();
            found_.out += Dump(Json{{"file", name_}, {"slide", slide.number}, {"title", *title}, {"line", line}}) + "\n";
        }
    }

    // After the read: the file's name (-l) or count (-c).
    void Finish() {
        found_.matched = count_ > 0;
        if (grep_.listFiles && count_ > 0)
            found_.out += grep_.json ? Dump(Json{{"file", name_}}) + "\n" : name_ + "\n";
        if (grep_.count)
            found_.out += grep_.json ? Dump(Json{{"file", name_}, {"count", count_}}) + "\n"
                                     : name_ + ":" + std::to_string(count_) + "\n";
    }

private:
    const std::regex& pattern_;
    const GrepOptions& grep_;
    bool withMaster_;
    const std::string& name_;
    Found& found_;
    uint64_t count_ = 0;
};

Found Search(const ConversionOptions& options, const std::regex& pattern, const GrepOptions& grep, bool withMaster,
             const std::string& file) {
    Found found;
    ConversionStats stats;
    std::string name = file;
    Searcher searcher(pattern, grep, withMaster, name, found);
    try {
        std::unique_ptr<host::Document> document =
            file == "-" ? host::Document::FromStandardInput() : host::Document::Open(file);
        name = document->name();
        Convert(options, *document, searcher, stats);
    } catch (const host::Error& e) {
        found.err += "ppt7: " + std::string(e.what()) + "\n";
        found.failed = true;
    } catch (const std::regex_error& e) {
        found.err += "ppt7: " + name + ": the pattern is too costly for its text: " + e.what() + "\n";
        found.failed = true;
    }
    // The slides read past damage are searched; the loss is an error all the same.
    for (const std::string& message : DamageMessages(stats)) {
        found.err += "ppt7: " + name + ": " + message + "\n";
        found.failed = true;
    }
    searcher.Finish();
    return found;
}

}  // namespace

int RunGrep(const CommonOptions& common, const GrepOptions& grep) {
    std::regex pattern;
    try {
        auto flags = std::regex::ECMAScript | std::regex::optimize;
        if (grep.ignoreCase) flags |= std::regex::icase;
        pattern = std::regex(grep.pattern, flags);
    } catch (const std::regex_error& e) {
        Report("bad pattern \"" + grep.pattern + "\": " + e.what());
        return kExitUsage;
    }
    ConversionOptions options;
    options.textOnly = true;
    options.countCharacters = false;
    if (common.noMaster) options.masterObjects = host::MasterObjects::None;
    CommonOptions prepared = common;
    prepared.fields = "placeholders";  // <date>, not today's date, which every deck would match
    int status = kExitOk;
    if (!PrepareConversion(prepared, options, &status)) return kExitUsage;

    std::vector<std::string> files;
    bool failed = false;
    for (const std::string& argument : grep.files) {
        if (argument == "-") {
            files.push_back(argument);
            continue;
        }
        try {
            for (const auto& input : FindInputs({argument})) files.push_back(input.first);
        } catch (const host::Error& e) {
            Report(e.what());
            failed = true;
        }
    }

    // Files are searched on threads and written in their order: each result
    // waits for those before it.
    std::vector<std::optional<Found>> results(files.size());
    std::mutex lock;
    size_t written = 0;
    bool matched = false;
    std::atomic<size_t> next{0};
    std::optional<host::Error> outputFailed;
    StdoutOutput out;
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) {
            Found found = Search(options, pattern, grep, !common.noMaster, files[i]);
            std::lock_guard<std::mutex> guard(lock);
            results[i] = std::move(found);
            for (; written < results.size() && results[written]; ++written) {
                Found& f = *results[written];
                try {
                    if (!outputFailed) out.Write(f.out);
                } catch (const host::Error& e) {
                    outputFailed = e;
                }
                std::fputs(f.err.c_str(), stderr);
                matched = matched || f.matched;
                failed = failed || f.failed;
                f = Found{};  // written: its memory is given back
            }
        }
    };
    size_t threads = grep.jobs > 0 ? static_cast<size_t>(grep.jobs) : std::max(1u, std::thread::hardware_concurrency());
    threads = std::min(threads, std::max<size_t>(files.size(), 1));
    std::vector<std::thread> others;
    for (size_t t = 1; t < threads; ++t) others.emplace_back(work);
    work();
    for (std::thread& t : others) t.join();
    try {
        if (!outputFailed) out.Commit();
    } catch (const host::Error& e) {
        outputFailed = e;
    }
    if (outputFailed) {
        Report(outputFailed->what());
        return kExitUsage;
    }
    if (failed) return kExitUsage;  // 2, as grep says trouble
    return matched ? kExitOk : 1;
}

}  // namespace ppt7::cli

// text, info, json, pictures and trace: one document at a time.
#include "commands.h"

#include <cstdio>
#include <memory>
#include <utility>

#include "exit_status.h"
#include "info_collector.h"
#include "json_writer.h"
#include "output.h"
#include "picture_writer.h"
#include "ppt7/host/document_properties.h"
#include "ppt7/host/error.h"
#include "text_writer.h"
#include "thumbnail_file.h"
#include "trace_observer.h"

namespace ppt7::cli {

using host::Document;
using host::Error;

// The message is passed as an argument, not as the format, so a percent sign in a file name prints
// as it stands. Standard error keeps messages apart from results written to standard output.
void Report(const std::string& message) { std::fprintf(stderr, "ppt7: %s\n", message.c_str()); }

// Sets slides, fields, limit, salvage and library, and leaves masterObjects and textOnly alone, so
// a caller may choose those before or after the call. On false the failure has already been
// reported and *status holds the exit status; on true *status is untouched.
bool PrepareConversion(const CommonOptions& common, ConversionOptions& options, int* status) {
    try {
        // Parsed before the filter is loaded, so a malformed slide list gives kExitUsage even
        // where loading would fail too. Without slidesGiven the selection keeps its default.
        if (common.slidesGiven) options.slides = SlideSelection::Parse(common.slides);
    } catch (const std::invalid_argument& e) {
        Report(e.what());
        *status = kExitUsage;
        return false;
    }
    options.fields = common.fields == "placeholders" ? FieldMode::Placeholders : FieldMode::Now;
    options.limit.factor = common.maxAmplification;
    options.salvage = common.salvage;
    try {
        options.library = host::FilterLibrary::LoadDefault(common.filter);
    } catch (const Error& e) {
        Report(e.what());
        *status = kExitFilter;
        return false;
    }
    return true;
}

// Reports the document's warnings as soon as it is open, so a caller must not print them again.
// The batch opens its documents directly instead and carries the warnings in its outcome.
std::unique_ptr<Document> OpenDocument(const std::string& file) {
    std::unique_ptr<Document> document = file == "-" ? Document::FromStandardInput() : Document::Open(file);
    for (const std::string& warning : document->warnings()) Report(document->name() + ": warning: " + warning);
    return document;
}

Json DamageJson(const ConversionStats& stats) {
    Json lost = Json::array();
    for (const host::Damage& d : stats.lost) {
        Json j{{"slide", d.slide}, {"message", d.message}};
        if (d.position) j["position"] = *d.position;
        lost.push_back(std::move(j));
    }
    return Json{{"lostSlides", lost}, {"missingBytes", stats.missingBytes}, {"laterFormatCopy", stats.laterFormatCopy}};
}

Json StopJson(const Error& error) {
    return Json{{"kind", host::ErrorKindName(error.kind())}, {"message", error.detail()}};
}

// The cut comes first, then one line for each lost slide. The batch takes the first message as the
// manifest's error, so with both a cut and a lost slide the manifest names the cut; changing the
// order changes that.
std::vector<std::string> DamageMessages(const ConversionStats& stats) {
    std::vector<std::string> messages;
    if (stats.missingBytes != 0 && stats.opened)
        messages.push_back("damaged data: the presentation stream is cut " + std::to_string(stats.missingBytes) +
                           " bytes before its end; read as far as it goes");
    for (const host::Damage& d : stats.lost)
        messages.push_back(d.message + "; slide " + std::to_string(d.slide) + " is lost, the others are read");
    return messages;
}

// Damage outranks a slide that does not exist: with both, both are printed but kExitDamaged is
// returned. An error that ended the reading is not handled here; callers report it after this
// call.
int ReportAfterRead(const Document& document, const ConversionStats& stats, const SlideSelection& selection) {
    int status = kExitOk;
    for (const std::string& message : DamageMessages(stats)) {
        Report(document.name() + ": " + message);
        status = kExitDamaged;
    }
    // A reading that ended early may not have counted every slide, so the selection is held
    // against the count only when the reading is complete.
    if (stats.complete) {
        std::string beyond = selection.Beyond(stats.deckSlides());
        if (!beyond.empty()) {
            // A comma or a dash means more than one slide. With 5 slides and "7-9" beyond them,
            // the line reads "no slides 7-9: the presentation has 5 slides"; with "7" it says "no
            // slide 7".
            bool several = beyond.find_first_of(",-") != std::string::npos;
            Report(document.name() + (several ? ": no slides " : ": no slide ") + beyond + ": the presentation has " +
                   std::to_string(stats.deckSlides()) + (stats.deckSlides() == 1 ? " slide" : " slides"));
            if (status == kExitOk) status = kExitNoSuchSlide;
        }
    }
    return status;
}

namespace {

// Whoever takes the output must call Commit once the result is whole. An error that leaves before
// then leaves no finished file under the given name.
std::unique_ptr<Output> MakeOutput(const std::string& path) {
    if (path.empty() || path == "-") return std::make_unique<StdoutOutput>();
    return std::make_unique<AtomicFile>(path);
}

int Fail(const Error& e) {
    Report(e.what());
    return StatusFor(e.kind());
}

// The skeleton of every subcommand: the conversion prepared from the common
// options (a failure there is reported with its own status), then `body`
// with the prepared options; an Error that leaves the body is reported and
// becomes the exit status.
template <typename Body>
int RunPrepared(const CommonOptions& common, ConversionOptions options, Body body) {
    // The options arrive by value with the caller's own choices already in them, and preparation
    // adds to those. Only host errors become a status here; other exceptions pass on to the
    // caller.
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    try {
        return body(std::as_const(options));
    } catch (const Error& e) {
        return Fail(e);
    }
}

// The same over one document: `body` gets the prepared options and the
// document `file` names, opened.
template <typename Body>
int RunOne(const CommonOptions& common, const std::string& file, ConversionOptions options, Body body) {
    return RunPrepared(common, std::move(options), [&](const ConversionOptions& prepared) {
        // Opened inside the body, so a failure to open is reported and turned into a status by
        // RunPrepared. The document lives until the inner body returns, so that body may hold
        // references to it.
        std::unique_ptr<Document> document = OpenDocument(file);
        return body(prepared, *document);
    });
}

}  // namespace

namespace {

// Every file read by `body` (the document opened, its conversion's stats),
// each failure reported; the output of the others is written all the same,
// and the status is that of the first failure. A failure to write the
// output ends it all.
template <typename Body>
int EachDocument(const std::vector<std::string>& files, const SlideSelection& selection, Body body) {
    int status = kExitOk;
    auto note = [&status](int failure) {
        if (status == kExitOk) status = failure;
    };
    for (const std::string& file : files) {
        std::unique_ptr<Document> document;
        ConversionStats stats;
        try {
            document = OpenDocument(file);
            note(body(*document, stats));
        } catch (const Error& e) {
            if (e.kind() == host::ErrorKind::Output) throw;
            if (document) ReportAfterRead(*document, stats, selection);
            note(Fail(e));
        }
    }
    return status;
}

// JSON Lines: the JSON of one document on one line. The JSON writer puts
// line ends only between its values (a string's own are escaped), so
// leaving them out keeps the JSON as it is.
class OneLine final : public Output {
public:
    explicit OneLine(Output& out) : out_(out) {}
    void Write(std::string_view text) override {
        std::string kept;
        kept.reserve(text.size());
        for (char c : text)
            if (c != '\n') kept += c;
        out_.Write(kept);
    }
    void Commit() override { out_.Write("\n"); }

private:
    Output& out_;
};

}  // namespace

int RunText(const CommonOptions& common, const std::vector<std::string>& files) {
    ConversionOptions text;
    text.textOnly = true;
    text.countCharacters = false;
    if (common.noMaster) text.masterObjects = host::MasterObjects::None;  // not drawn at all
    return RunPrepared(common, std::move(text), [&](const ConversionOptions& options) {
        std::unique_ptr<Output> out = MakeOutput(common.output);
        TextWriter writer(*out, !common.noMaster, common.slideMarks);
        int status = EachDocument(files, options.slides, [&](Document& document, ConversionStats& stats) {
            Convert(options, document, writer, stats);
            return ReportAfterRead(document, stats, options.slides);
        });
        out->Commit();
        return status;
    });
}

int RunInfo(const CommonOptions& common, const std::vector<std::string>& files, bool json) {
    ConversionOptions counted;
    counted.masterObjects = host::MasterObjects::Once;  // a master's objects count once
    return RunPrepared(common, std::move(counted), [&](const ConversionOptions& options) {
        std::unique_ptr<Output> out = MakeOutput(common.output);
        bool first = true;
        int status = EachDocument(files, options.slides, [&](Document& document, ConversionStats& stats) {
            InfoCollector info(host::ReadPropertySets(document));
            std::optional<Error> stopped;
            try {
                Convert(options, document, info, stats);
            } catch (const Error& e) {
                if (!KeepsWhatWasRead(e) || !stats.opened) throw;
                stopped = e;  // what was read before is told all the same
            }
            if (json) {
                Json j = info.ToJson(document.name(), document.compound(), stats);
                j.update(DamageJson(stats));
                if (stopped) j["error"] = StopJson(*stopped);
                out->Write(Dump(j) + "\n");
            } else {
                std::vector<std::pair<std::string, std::string>> more;
                for (const host::Damage& d : stats.lost)
                    more.emplace_back("Lost slide:", std::to_string(d.slide) + " (" + d.message + ")");
                if (stats.missingBytes != 0 && stats.opened)
                    more.emplace_back("Cut:", std::to_string(stats.missingBytes) + " bytes missing at the end");
                if (stopped) more.emplace_back("Stopped:", stopped->detail());
                // A block a file, a blank line between them.
                out->Write((first ? "" : "\n") + info.ToText(document.name(), document.compound(), stats, more));
            }
            first = false;
            int after = ReportAfterRead(document, stats, options.slides);
            return stopped ? Fail(*stopped) : after;
        });
        out->Commit();
        return status;
    });
}

int RunJson(const CommonOptions& common, const std::vector<std::string>& files) {
    return RunPrepared(common, {}, [&](const ConversionOptions& options) {
        std::unique_ptr<Output> file = MakeOutput(common.output);
        int status = EachDocument(files, options.slides, [&](Document& document, ConversionStats& stats) {
            // One file: the JSON as it always was; several: JSON Lines.
            std::optional<OneLine> line;
            if (files.size() > 1) line.emplace(*file);
            Output& out = line ? static_cast<Output&>(*line) : *file;
            JsonWriter writer(out, document.name(), host::ReadPropertySets(document));
            try {
                Convert(options, document, writer, stats);
            } catch (const Error& e) {
                if (e.kind() == host::ErrorKind::Output) throw;
                // The JSON is still closed, with the error in it.
                writer.FinishWithError(e, stats.fonts, DamageJson(stats));
                if (line) line->Commit();
                throw;
            }
            writer.Finish(stats.fonts, stats.slides, DamageJson(stats));
            if (line) line->Commit();
            return ReportAfterRead(document, stats, options.slides);
        });
        file->Commit();
        return status;
    });
}

int RunPictures(const CommonOptions& common, const std::string& file, const std::string& directory) {
    return RunOne(common, file, {}, [&](const ConversionOptions& options, Document& document) {
        MakeOutputDirectory(directory);
        // PowerPoint's own picture of slide 1, first.
        if (options.slides.Contains(1)) WriteThumbnail(document, directory);
        // The writer sees every slide, so that a picture is named by the first
        // slide of the deck that shows it, whatever the selection.
        PictureWriter writer(document, directory, [&options](int slide) { return options.slides.Contains(slide); });
        ConversionOptions everySlide = options;
        everySlide.slides = SlideSelection();
        ConversionStats stats;
        try {
            Convert(everySlide, document, writer, stats);
        } catch (const Error& e) {
            std::fflush(stdout);  // the lines of the pictures written come before the message
            if (KeepsWhatWasRead(e)) ReportAfterRead(document, stats, options.slides);
            throw;
        }
        std::fflush(stdout);
        return ReportAfterRead(document, stats, options.slides);
    });
}

int RunTrace(const CommonOptions& common, const std::string& file) {
    return RunOne(common, file, {}, [&](const ConversionOptions& options, Document& document) {
        std::unique_ptr<Output> out = MakeOutput(common.output);
        TraceObserver trace(*out);
        // Drives the reader directly instead of through Convert, so of the options only the
        // library and the amplification limit apply, and no statistics are gathered. The same
        // trace object is both the reader's handler and its call observer.
        host::Reader reader(options.library, trace);
        reader.SetCallObserver(&trace);
        // The lambdas hold the document by reference, which works because the document outlives
        // the reader.
        reader.SetPositionFallback([&document] { return document.streamPosition(); });
        reader.SetAmplificationLimit(options.limit);
        reader.SetFileCheck([&document] { return document.fileFailure(); });
        try {
            reader.Open(document.file(), document.name(), document.streamSize());
            reader.ReadToEnd();
        } catch (const Error& e) {
            if (KeepsWhatWasRead(e)) out->Commit();  // the calls up to the abort are the point of a trace
            throw;
        }
        out->Commit();
        return kExitOk;
    });
}

}  // namespace ppt7::cli

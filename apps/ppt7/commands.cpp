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

void Report(const std::string& message) { std::fprintf(stderr, "ppt7: %s\n", message.c_str()); }

bool PrepareConversion(const CommonOptions& common, ConversionOptions& options, int* status) {
    try {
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
    return Json{{"lostSlides", lost}, {"missingBytes", stats.missingBytes}};
}

Json StopJson(const Error& error) {
    return Json{{"kind", host::ErrorKindName(error.kind())}, {"message", error.detail()}};
}

std::vector<std::string> DamageMessages(const ConversionStats& stats) {
    std::vector<std::string> messages;
    if (stats.missingBytes != 0 && stats.opened)
        messages.push_back("damaged data: the presentation stream is cut " + std::to_string(stats.missingBytes) +
                           " bytes before its end; read as far as it goes");
    for (const host::Damage& d : stats.lost)
        messages.push_back(d.message + "; slide " + std::to_string(d.slide) + " is lost, the others are read");
    return messages;
}

int ReportAfterRead(const Document& document, const ConversionStats& stats, const SlideSelection& selection) {
    int status = kExitOk;
    for (const std::string& message : DamageMessages(stats)) {
        Report(document.name() + ": " + message);
        status = kExitDamaged;
    }
    if (stats.complete) {
        std::string beyond = selection.Beyond(stats.deckSlides());
        if (!beyond.empty()) {
            bool several = beyond.find_first_of(",-") != std::string::npos;
            Report(document.name() + (several ? ": no slides " : ": no slide ") + beyond + ": the presentation has " +
                   std::to_string(stats.deckSlides()) + (stats.deckSlides() == 1 ? " slide" : " slides"));
            if (status == kExitOk) status = kExitNoSuchSlide;
        }
    }
    return status;
}

namespace {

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
        std::unique_ptr<Document> document = OpenDocument(file);
        return body(prepared, *document);
    });
}

}  // namespace

int RunText(const CommonOptions& common, const std::vector<std::string>& files) {
    ConversionOptions text;
    text.textOnly = true;
    if (common.noMaster) text.masterObjects = host::MasterObjects::None;  // not drawn at all
    return RunPrepared(common, std::move(text), [&](const ConversionOptions& options) {
        // Every file is read, each failure reported; the output of the others
        // is written all the same, and the status is that of the first failure.
        int status = kExitOk;
        auto note = [&status](int failure) {
            if (status == kExitOk) status = failure;
        };
        std::unique_ptr<Output> out = MakeOutput(common.output);
        TextWriter writer(*out, !common.noMaster);
        for (const std::string& file : files) {
            std::unique_ptr<Document> document;
            ConversionStats stats;
            try {
                document = OpenDocument(file);
                Convert(options, *document, writer, stats);
                note(ReportAfterRead(*document, stats, options.slides));
            } catch (const Error& e) {
                if (e.kind() == host::ErrorKind::Output) throw;
                if (document) ReportAfterRead(*document, stats, options.slides);
                note(Fail(e));
            }
        }
        out->Commit();
        return status;
    });
}

int RunInfo(const CommonOptions& common, const std::string& file, bool json) {
    ConversionOptions counted;
    counted.masterObjects = host::MasterObjects::Once;  // a master's objects count once
    return RunOne(common, file, std::move(counted), [&](const ConversionOptions& options, Document& document) {
        InfoCollector info(host::ReadPropertySets(document));
        ConversionStats stats;
        std::optional<Error> stopped;
        try {
            Convert(options, document, info, stats);
        } catch (const Error& e) {
            if (!KeepsWhatWasRead(e) || !stats.opened) throw;
            stopped = e;  // what was read before is told all the same
        }
        std::unique_ptr<Output> out = MakeOutput(common.output);
        if (json) {
            Json j = info.ToJson(document.name(), document.compound(), stats);
            j.update(DamageJson(stats));
            if (stopped) j["error"] = StopJson(*stopped);
            out->Write(Dump(j) + "\n");
        } else {
            std::string text = info.ToText(document.name(), document.compound(), stats);
            for (const host::Damage& d : stats.lost)
                text += "Lost slide:   " + std::to_string(d.slide) + " (" + d.message + ")\n";
            if (stats.missingBytes != 0 && stats.opened)
                text += "Cut:          " + std::to_string(stats.missingBytes) + " bytes missing at the end\n";
            if (stopped) text += "Stopped:      " + stopped->detail() + "\n";
            out->Write(text);
        }
        out->Commit();
        int status = ReportAfterRead(document, stats, options.slides);
        return stopped ? Fail(*stopped) : status;
    });
}

int RunJson(const CommonOptions& common, const std::string& file) {
    return RunOne(common, file, {}, [&](const ConversionOptions& options, Document& document) {
        std::unique_ptr<Output> out = MakeOutput(common.output);
        JsonWriter writer(*out, document.name(), host::ReadPropertySets(document));
        ConversionStats stats;
        try {
            Convert(options, document, writer, stats);
        } catch (const Error& e) {
            if (e.kind() == host::ErrorKind::Output) throw;
            // The JSON is still closed, with the error in it.
            writer.FinishWithError(e, stats.fonts, DamageJson(stats));
            out->Commit();
            ReportAfterRead(document, stats, options.slides);
            throw;
        }
        writer.Finish(stats.fonts, stats.slides, DamageJson(stats));
        out->Commit();
        return ReportAfterRead(document, stats, options.slides);
    });
}

int RunPictures(const CommonOptions& common, const std::string& file, const std::string& directory) {
    return RunOne(common, file, {}, [&](const ConversionOptions& options, Document& document) {
        MakeOutputDirectory(directory);
        WriteThumbnail(document, directory);  // PowerPoint's own picture of slide 1, first
        PictureWriter writer(document, directory);
        ConversionStats stats;
        try {
            Convert(options, document, writer, stats);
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
        host::Reader reader(options.library, trace);
        reader.SetCallObserver(&trace);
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

// text, info, json, pictures and trace: one document at a time.
#include "commands.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>

#include "exit_status.h"
#include "info_collector.h"
#include "json_writer.h"
#include "output.h"
#include "ppt7/host/document_properties.h"
#include "ppt7/host/error.h"
#include "ppt7/host/picture_type.h"
#include "text_writer.h"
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

namespace {

std::unique_ptr<Output> MakeOutput(const std::string& path) {
    if (path.empty() || path == "-") return std::make_unique<StdoutOutput>();
    return std::make_unique<AtomicFile>(path);
}

int Fail(const Error& e) {
    Report(e.what());
    return StatusFor(e.kind());
}

// What is left to say once a document's output is written: the damage that
// the read went past, and slides asked for that the deck has not. Returns
// the exit status of the first (0 when nothing).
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

}  // namespace

int RunText(const CommonOptions& common, const std::vector<std::string>& files) {
    ConversionOptions options;
    options.textOnly = true;
    if (common.noMaster) options.masterObjects = host::MasterObjects::None;  // not drawn at all
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    // Every file is read, each failure reported; the output of the others is
    // written all the same, and the status is that of the first failure.
    auto note = [&status](int failure) {
        if (status == kExitOk) status = failure;
    };
    try {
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
    } catch (const Error& e) {
        return Fail(e);
    }
    return status;
}

int RunInfo(const CommonOptions& common, const std::string& file, bool json) {
    ConversionOptions options;
    options.masterObjects = host::MasterObjects::Once;  // a master's objects count once
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    try {
        std::unique_ptr<Document> document = OpenDocument(file);
        InfoCollector info(host::ReadPropertySets(*document));
        ConversionStats stats;
        std::optional<Error> stopped;
        try {
            Convert(options, *document, info, stats);
        } catch (const Error& e) {
            if (!KeepsWhatWasRead(e) || !stats.opened) throw;
            stopped = e;  // what was read before is told all the same
        }
        std::unique_ptr<Output> out = MakeOutput(common.output);
        if (json) {
            Json j = info.ToJson(document->name(), document->compound(), stats);
            j.update(DamageJson(stats));
            if (stopped) j["error"] = StopJson(*stopped);
            out->Write(Dump(j) + "\n");
        } else {
            std::string text = info.ToText(document->name(), document->compound(), stats);
            for (const host::Damage& d : stats.lost)
                text += "Lost slide:   " + std::to_string(d.slide) + " (" + d.message + ")\n";
            if (stats.missingBytes != 0 && stats.opened)
                text += "Cut:          " + std::to_string(stats.missingBytes) + " bytes missing at the end\n";
            if (stopped) text += "Stopped:      " + stopped->detail() + "\n";
            out->Write(text);
        }
        out->Commit();
        status = ReportAfterRead(*document, stats, options.slides);
        return stopped ? Fail(*stopped) : status;
    } catch (const Error& e) {
        return Fail(e);
    }
}

int RunJson(const CommonOptions& common, const std::string& file) {
    ConversionOptions options;
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    try {
        std::unique_ptr<Document> document = OpenDocument(file);
        std::unique_ptr<Output> out = MakeOutput(common.output);
        JsonWriter writer(*out, document->name(), host::ReadPropertySets(*document));
        ConversionStats stats;
        try {
            Convert(options, *document, writer, stats);
        } catch (const Error& e) {
            if (e.kind() == host::ErrorKind::Output) throw;
            // The JSON is still closed, with the error in it.
            writer.FinishWithError(e, stats.fonts, DamageJson(stats));
            out->Commit();
            ReportAfterRead(*document, stats, options.slides);
            throw;
        }
        writer.Finish(stats.fonts, stats.slides, DamageJson(stats));
        out->Commit();
        return ReportAfterRead(*document, stats, options.slides);
    } catch (const Error& e) {
        return Fail(e);
    }
}

namespace {

// Writes each picture once, named by slide and index, as a file that other
// programs open at the size of its frame on the slide.
class PictureWriter final : public host::SlideHandler {
public:
    PictureWriter(const Document& document, std::string directory)
        : document_(document), directory_(std::move(directory)) {}
    void OnSlide(const host::Slide& slide) override {
        int index = 0;
        for (const auto& object : slide.objects) {
            const auto* picture = std::get_if<host::Picture>(&object);
            if (picture == nullptr) continue;
            const auto& p = picture->source;
            if (!written_.insert(p.dataPosition).second) continue;
            ++index;
            if (p.streamName != KX_STREAM_NAME) {
                Report(document_.name() + ": slide " + std::to_string(slide.number) + ": picture in stream \"" +
                       p.streamName + "\" skipped");
                continue;
            }
            std::vector<uint8_t> bytes = document_.ReadStream(p.dataPosition, p.dataLength);
            host::PictureType type = host::SniffPicture(bytes.data(), bytes.size());
            size_t length = bytes.size();
            // Shown at the size of its frame (a fill has none).
            host::PictureSize size{p.frameWidth, p.frameHeight};
            const host::Rect& at = p.placement;
            if ((size.width == 0 || size.height == 0) && at.right > at.left && at.bottom > at.top)
                size = {static_cast<uint32_t>(at.right) - static_cast<uint32_t>(at.left),
                        static_cast<uint32_t>(at.bottom) - static_cast<uint32_t>(at.top)};
            bytes = host::PictureFileBytes(type, std::move(bytes), size);
            char name[64];
            std::snprintf(name, sizeof name, "slide%03d-%d.%s", slide.number, index, type.extension.c_str());
            std::string path = (std::filesystem::path(directory_) / name).string();
            WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
            std::printf("%s\t%s\t%zu bytes\n", path.c_str(), type.name.c_str(), length);
        }
    }

private:
    const Document& document_;
    std::string directory_;
    std::set<uint32_t> written_;
};

}  // namespace

int RunPictures(const CommonOptions& common, const std::string& file, const std::string& directory) {
    ConversionOptions options;
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    try {
        std::unique_ptr<Document> document = OpenDocument(file);
        MakeOutputDirectory(directory);
        PictureWriter writer(*document, directory);
        ConversionStats stats;
        try {
            Convert(options, *document, writer, stats);
        } catch (const Error& e) {
            std::fflush(stdout);
            if (KeepsWhatWasRead(e)) ReportAfterRead(*document, stats, options.slides);
            throw;
        }
        std::fflush(stdout);
        return ReportAfterRead(*document, stats, options.slides);
    } catch (const Error& e) {
        std::fflush(stdout);
        return Fail(e);
    }
}

int RunTrace(const CommonOptions& common, const std::string& file) {
    ConversionOptions options;
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    try {
        std::unique_ptr<Document> document = OpenDocument(file);
        std::unique_ptr<Output> out = MakeOutput(common.output);
        TraceObserver trace(*out);
        host::Reader reader(options.library, trace);
        reader.SetCallObserver(&trace);
        reader.SetPositionFallback([&document] { return document->streamPosition(); });
        reader.SetAmplificationLimit(options.limit);
        reader.SetFileCheck([&document] { return document->fileFailure(); });
        try {
            reader.Open(document->file(), document->name(), document->streamSize());
            reader.ReadToEnd();
        } catch (const Error& e) {
            if (KeepsWhatWasRead(e)) out->Commit();  // the calls up to the abort are the point of a trace
            throw;
        }
        out->Commit();
    } catch (const Error& e) {
        return Fail(e);
    }
    return kExitOk;
}

}  // namespace ppt7::cli

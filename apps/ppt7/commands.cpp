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
    try {
        options.library = host::FilterLibrary::LoadDefault(common.filter);
    } catch (const Error& e) {
        Report(e.what());
        *status = kExitFilter;
        return false;
    }
    return true;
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

}  // namespace

int RunText(const CommonOptions& common, const std::vector<std::string>& files) {
    ConversionOptions options;
    options.textOnly = true;
    if (common.noMaster) options.masterObjects = host::MasterObjects::None;  // not drawn at all
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    try {
        std::unique_ptr<Output> out = MakeOutput(common.output);
        bool toFile = !common.output.empty() && common.output != "-";
        TextWriter writer(*out, !common.noMaster);
        for (const std::string& file : files) {
            try {
                std::unique_ptr<Document> document = Document::Open(file);
                ConversionStats stats;
                Convert(options, *document, writer, stats);
            } catch (const Error& e) {
                if (e.kind() == host::ErrorKind::Output) throw;
                status = Fail(e);
                if (toFile) return status;  // the output file is not made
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
        std::unique_ptr<Document> document = Document::Open(file);
        InfoCollector info(host::ReadPropertySets(*document));
        ConversionStats stats;
        Convert(options, *document, info, stats);
        std::unique_ptr<Output> out = MakeOutput(common.output);
        if (json)
            out->Write(Dump(info.ToJson(file, document->compound(), stats)) + "\n");
        else
            out->Write(info.ToText(file, document->compound(), stats));
        out->Commit();
    } catch (const Error& e) {
        return Fail(e);
    }
    return kExitOk;
}

int RunJson(const CommonOptions& common, const std::string& file) {
    ConversionOptions options;
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    try {
        std::unique_ptr<Document> document = Document::Open(file);
        std::unique_ptr<Output> out = MakeOutput(common.output);
        bool toFile = !common.output.empty() && common.output != "-";
        JsonWriter writer(*out, file, host::ReadPropertySets(*document));
        ConversionStats stats;
        try {
            Convert(options, *document, writer, stats);
        } catch (const Error& e) {
            if (e.kind() == host::ErrorKind::Output || toFile) throw;
            // On standard output the JSON is still closed, with the error in it.
            writer.FinishWithError(e, stats.fonts);
            out->Commit();
            throw;
        }
        writer.Finish(stats.fonts, stats.slides);
        out->Commit();
    } catch (const Error& e) {
        return Fail(e);
    }
    return kExitOk;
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
        std::unique_ptr<Document> document = Document::Open(file);
        MakeOutputDirectory(directory);
        PictureWriter writer(*document, directory);
        ConversionStats stats;
        Convert(options, *document, writer, stats);
        std::fflush(stdout);
    } catch (const Error& e) {
        std::fflush(stdout);
        return Fail(e);
    }
    return kExitOk;
}

int RunTrace(const CommonOptions& common, const std::string& file) {
    ConversionOptions options;
    int status = kExitOk;
    if (!PrepareConversion(common, options, &status)) return status;
    try {
        std::unique_ptr<Document> document = Document::Open(file);
        std::unique_ptr<Output> out = MakeOutput(common.output);
        TraceObserver trace(*out);
        host::Reader reader(options.library, trace);
        reader.SetCallObserver(&trace);
        reader.SetPositionFallback([&document] { return document->streamPosition(); });
        reader.SetAmplificationLimit(options.limit);
        try {
            reader.Open(document->file(), document->name(), document->streamSize());
            reader.ReadToEnd();
        } catch (const Error& e) {
            if (e.kind() == host::ErrorKind::Damaged && (common.output.empty() || common.output == "-"))
                out->Commit();  // the calls up to the abort are the point of a trace
            throw;
        }
        out->Commit();
    } catch (const Error& e) {
        return Fail(e);
    }
    return kExitOk;
}

}  // namespace ppt7::cli

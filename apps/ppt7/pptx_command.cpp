// ppt7 pptx: one document written as a package.
#include "pptx_command.h"

#include "exit_status.h"
#include "ppt7/host/document_properties.h"
#include "ppt7/host/error.h"
#include "pptx_library.h"

namespace ppt7::cli {

// Declares the command line, runs the subcommand and turns errors into an exit status. The
// document is read by Convert, which feeds the package writer, and the package is completed by
// Finish, also after a read that stopped early but left something worth keeping.
void AddPptxSubcommand(CLI::App& app, PptxCommandLine& line) {
    line.command = app.add_subcommand(
        "pptx", "Write the deck as an Office Open XML presentation (.pptx) that current programs open and edit");
    line.command->add_option("file", line.file, "Presentation file (- for standard input)")
        ->type_name("FILE")
        ->required();
    line.command->add_option("-o,--output", line.output, "The package to write (OUT.pptx)")
        ->type_name("FILE")
        ->required();
}

void WritePptx(const ConversionOptions& options, host::Document& document, const std::string& output,
               ConversionStats& stats) {
    auto pictures = [&document](const host::PictureEvent& p) {
        // A picture in another stream gets no bytes, since the position is only used to read the
        // main stream.
        if (p.streamName != KX_STREAM_NAME) return std::vector<uint8_t>{};
        return document.ReadStream(p.dataPosition, p.dataLength);
    };
    std::unique_ptr<pptx::PackageWriter> writer = PptxLibrary::Load(options.library->path())->Create(output, pictures);
    writer->SetPropertySets(host::ReadPropertySets(document));
    auto finish = [&] {
        std::string why;
        if (!writer->Finish(&why)) throw host::Error(host::ErrorKind::Output, output, "cannot be written: " + why);
    };
    try {
        Convert(options, document, *writer, stats);
    } catch (const host::Error& e) {
        // What was read before the read stopped is written all the same.
        if (KeepsWhatWasRead(e) && stats.opened) finish();
        // The read error goes on to the caller even though the package was written; if finish
        // itself throws, its error is the one that leaves.
        throw;
    }
    finish();
}

bool RunPptxSubcommand(const CommonOptions& common, const PptxCommandLine& line, int* status) {
    // A CLI::App converts to true once it has been parsed on the command line.
    if (line.command == nullptr || !*line.command) return false;
    ConversionOptions options;
    *status = kExitOk;
    // Still true on failure: the subcommand was given and handled, and the outcome is in `status`.
    if (!PrepareConversion(common, options, status)) return true;
    std::unique_ptr<host::Document> document;
    ConversionStats stats;
    try {
        document = OpenDocument(line.file);
        WritePptx(options, *document, line.output, stats);
        *status = ReportAfterRead(*document, stats, options.slides);
    } catch (const host::Error& e) {
        // The document is null if opening it failed. The status returned by the report is dropped
        // here, because the kind of the error decides it below.
        if (document != nullptr && KeepsWhatWasRead(e) && stats.opened) ReportAfterRead(*document, stats, options.slides);
        Report(e.what());
        *status = StatusFor(e.kind());
    }
    return true;
}

}  // namespace ppt7::cli

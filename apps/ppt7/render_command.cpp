// render and html: one document drawn into a directory.
#include "render_command.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "commands.h"
#include "exit_status.h"
#include "file_names.h"
#include "ppt7/host/error.h"

namespace ppt7::cli {

// Declares the options of the two drawing subcommands, runs the one that was given, and renders
// single files for a batch. The option objects write straight into the caller's RenderCommandLine,
// so it has to stay alive and in place until parsing is done. RunRenderSubcommands then prepares
// the conversion, loads the renderer module, opens the document and passes both to WriteViewer or
// RenderDocument. There a host::Error becomes a report and an exit status, while RenderForBatch
// lets it reach its caller. The two paths share FormatNamed and Stem.
void AddRenderSubcommands(CLI::App& app, RenderCommandLine& line, const std::function<void(CLI::App*)>& addSelection) {
    line.render = app.add_subcommand(
        "render", "Draw the slides: one PDF with a page a slide, or an SVG or PNG file a slide (NAME-003.png)");
    line.render->add_option("FILE", line.file, "Presentation file (- for standard input)")->type_name("")->required();
    line.render
        ->add_option("-o,--output", line.directory,
                     "Where to write: the file itself when it ends in the format's extension and one file is drawn "
                     "(out.pdf; out.png with --slides N), else a directory (made when missing)")
        ->type_name("FILE|DIR")
        ->required();
    line.render->add_option("--format", line.format, "pdf, svg or png")
        ->check(CLI::IsMember({"pdf", "svg", "png"}))
        ->default_str("pdf");
    // Kept in a variable because --width below excludes it: giving both is a parse error.
    CLI::Option* dpi =
        line.render
            ->add_option("--dpi", line.dpi,
                         "PNG: pixels per inch of the slide; PDF, SVG: of the metafile pictures (default 96)")
            ->type_name("N")
            ->check(CLI::Range(1.0, 1200.0))
            ->check(CLI::Validator(
                [](std::string& text) {
                    // No comparison holds for "nan", so the range above lets it through.
                    return std::isnan(std::strtod(text.c_str(), nullptr))
                               ? "Value " + text + " not in range 1.000000 to 1200.000000"
                               : std::string();
                },
                "", "not NaN"));
    // Without this option line.width stays 0, which lies outside the accepted range and so cannot
    // be mistaken for a width asked for.
    line.render->add_option("--width", line.width, "PNG: the width of each picture in pixels")
        ->type_name("PX")
        ->check(CLI::Range(1, 20000))
        ->excludes(dpi);
    addSelection(line.render);

    line.html = app.add_subcommand(
        "html", "Write a viewer that opens in a browser from the disk: slides, their text, properties, thumbnails");
    // Bound to the same fields as render's FILE and -o, so the code that opens the document need
    // not ask which subcommand ran.
    line.html->add_option("FILE", line.file, "Presentation file (- for standard input)")->type_name("")->required();
    line.html->add_option("-o,--output", line.directory, "Directory to write the viewer to (made when missing)")
        ->type_name("DIR")
        ->required();
    addSelection(line.html);
}

namespace {

// Falls back to PDF for a name it does not know, so callers filter first: --format accepts three
// names, and RenderForBatch deals with "html" before it gets here.
render::Format FormatNamed(const std::string& name) {
    if (name == "svg") return render::Format::Svg;
    if (name == "png") return render::Format::Png;
    return render::Format::Pdf;
}

const char* ExtensionOf(render::Format format) {
    switch (format) {
        case render::Format::Svg: return ".svg";
        case render::Format::Png: return ".png";
        case render::Format::Pdf: break;
    }
    return ".pdf";
}

// Whether -o names the one file drawn rather than a directory: it ends in
// the format's extension (in any case) and one file is drawn, the PDF or the
// picture of the one slide asked for, and it is not a directory already.
bool OutputIsFile(const std::string& output, render::Format format, const SlideSelection& slides) {
    std::filesystem::path path = PathOf(output);
    // std::filesystem finds no extension in a bare ".pdf", so -o .pdf is taken as a directory.
    std::string extension = NameOf(path.extension());
    // The cast to unsigned char matters: tolower is undefined for the negative values a plain char
    // can have in non-ASCII names.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (extension != ExtensionOf(format) || NameOf(path.stem()).empty()) return false;
    // A PDF is one file however many slides it has. For SVG and PNG, --slides 5 or 5-5 gives
    // single() 5 and passes; 1-3 or no selection gives 0, and the output is a directory.
    if (format != render::Format::Pdf && slides.single() == 0) return false;
    std::error_code ec;
    // The error_code overload does not throw; a path that does not exist yet gives false and so
    // counts as a file.
    return !std::filesystem::is_directory(path, ec);
}

// "in/deck.ppt" gives "deck". A file named just ".ppt" has the stem ".ppt" and becomes
// "presentation.ppt", so the names drawn from it do not start with a dot.
std::string Stem(const std::string& file) {
    std::string stem = NameOf(PathOf(file).stem());
    return stem.empty() || stem[0] == '.' ? "presentation" + stem : stem;
}

}  // namespace

bool RunRenderSubcommands(const CommonOptions& common, const RenderCommandLine& line, int* status) {
    // A subcommand converts to true once it was parsed. Returning false leaves *status untouched,
    // so the caller can go on to other commands.
    if ((line.render == nullptr || !*line.render) && (line.html == nullptr || !*line.html)) return false;
    ConversionOptions options;
    *status = kExitOk;
    // True here means that the command was handled, not that it succeeded; the outcome is in
    // *status.
    if (!PrepareConversion(common, options, status)) return true;
    // Declared outside the try so that the handler below can still report the damage found before
    // an error.
    std::unique_ptr<host::Document> document;
    ConversionStats stats;
    try {
        // Loaded before the document is opened, so a missing renderer is reported without reading
        // the input.
        std::shared_ptr<const RenderLibrary> library = RenderLibrary::Load(options.library->path());
        document = OpenDocument(line.file);
        if (*line.html) {
            WriteViewer(options, *library, *document, line.directory, stats, Report, common.placeholders);
        } else {
            RenderRequest request;
            request.settings.format = FormatNamed(line.format);
            request.settings.dpi = line.dpi;
            request.settings.width = line.width;
            request.settings.name = line.file == "-" ? "presentation" : Stem(line.file);
            request.directory = line.directory;
            request.placeholders = common.placeholders;
            // For -o out/deck.pdf the file is that path and the directory "out"; for -o deck.pdf
            // the parent is empty and "." stands in, since RenderDocument makes the directory in
            // either case.
            if (OutputIsFile(line.directory, request.settings.format, options.slides)) {
                request.file = line.directory;
                std::filesystem::path parent = PathOf(line.directory).parent_path();
                request.directory = parent.empty() ? std::string(".") : NameOf(parent);
            }
            RenderDocument(options, *library, *document, request, stats, Report);
        }
        // The slides lost to damage, and those asked for that the deck has not.
        *status = ReportAfterRead(*document, stats, options.slides);
    } catch (const host::Error& e) {
        // A read that stopped still has its slides drawn (RenderDocument
        // writes them); the damage it went past is said first.
        if (document != nullptr && KeepsWhatWasRead(e) && stats.opened)
            ReportAfterRead(*document, stats, options.slides);
        // The error's kind alone decides the status; what ReportAfterRead returned just above is
        // dropped.
        Report(e.what());
        *status = StatusFor(e.kind());
    }
    return true;
}

// Compares exactly, so "PDF" is not accepted.
bool IsRenderFormat(const std::string& format) {
    return format == "pdf" || format == "svg" || format == "png" || format == "html";
}

void RenderForBatch(const ConversionOptions& options, const RenderLibrary& library, const std::string& file,
                    const std::string& format, const std::string& output, ConversionStats& stats) {
    std::unique_ptr<host::Document> document = host::Document::Open(file);
    auto quiet = [](const std::string&) {};  // a batch reports failures, not warnings
    // Has to come before FormatNamed, which would turn "html" into PDF.
    if (format == "html") {
        WriteViewer(options, library, *document, output, stats, quiet);
        return;
    }
    RenderRequest request;
    request.settings.format = FormatNamed(format);
    std::filesystem::path path = PathOf(output);
    // A PDF is the output file itself; SVG and PNG files go into the output directory.
    request.settings.name = format == "pdf" ? NameOf(path.stem()) : Stem(file);
    // With output "out/a.pdf" a PDF gets directory "out" and name "a"; SVG files of "in/deck.ppt"
    // with output "out" get directory "out" and name "deck". request.file stays empty, so the
    // renderer's own names are used.
    request.directory = format == "pdf" ? NameOf(path.parent_path()) : output;
    RenderDocument(options, library, *document, request, stats, quiet);
}

}  // namespace ppt7::cli

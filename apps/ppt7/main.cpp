// ppt7: the command line of the filter. Subcommands text, info, json,
// pictures, trace, grep, batch, render, html and pptx; `ppt7 SUBCOMMAND --help` explains each.
#include <CLI/CLI.hpp>

#ifdef _WIN32
#include <windows.h>

#include <shellapi.h>
#endif

#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "commands.h"
#include "exit_status.h"
#include "files/host_files.h"
#include "grep_command.h"
#include "ppt7/filter.h"
#include "pptx_command.h"
#include "render_command.h"

using namespace ppt7::cli;

namespace {

// The default shown in the help is read from common at setup, so it follows the value
// CommonOptions starts with.
void AddAmplification(CLI::App* command, CommonOptions& common) {
    command
        ->add_option("--max-amplification", common.maxAmplification,
                     "Stop reading (exit status 14) once the output passes FACTOR times the presentation's size and "
                     "32 MiB: a master's objects drawn again on every slide can make gigabytes of a small file "
                     "(0: no limit)")
        ->type_name("FACTOR")
        ->default_str(std::to_string(common.maxAmplification));
}

// main checks the first word against this list before the parser sees it. A new subcommand must be
// added here as well as in its setup block, or it is refused as unknown; the message in main names
// them separately.
constexpr const char* kSubcommands[] = {"text",   "info", "json", "pictures", "trace", "grep",
                                        "render", "html", "pptx", "batch"};

// The first word that is not an option (nor the value of --filter): the
// subcommand asked for, or a word that names none; nullptr when there is none.
const char* FirstWord(int argc, char** argv) {
    // Starts at 1 because argv[0] is the program itself.
    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        // The next word is the option's value and must not pass for a subcommand: in "--filter
        // x.so text a.ppt" the loop skips x.so and returns "text". The form --filter=x.so is one
        // word and is skipped below as an option. Another option of the program that takes a
        // separate value would need the same treatment.
        if (std::strcmp(word, "--filter") == 0) {
            ++i;
            continue;
        }
        // This also skips a lone "-", the name of standard input.
        if (word[0] == '-') continue;
        return word;
    }
    return nullptr;
}

bool IsSubcommand(const char* word) {
    for (const char* name : kSubcommands)
        if (std::strcmp(word, name) == 0) return true;
    return false;
}

// Whether help of every subcommand is asked for.
bool AllHelp(int argc, char** argv) {
    // The word counts wherever it stands, also after a subcommand, but only when spelled out in
    // full.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--help-all") == 0) return true;
    return false;
}

#ifdef _WIN32
// The arguments as Windows holds them, in UTF-16, turned into the UTF-8 the
// command works with inside (the C runtime's argv has them in the ANSI code
// page, which loses every character outside it where UTF-8 is not that code
// page).
std::vector<std::string> Utf8Arguments() {
    std::vector<std::string> out;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // An empty list tells main to keep the arguments the C runtime gave it.
    if (wide == nullptr) return out;
    for (int i = 0; i < count; ++i) {
        // The length is passed explicitly, so the terminating NUL is neither converted nor counted
        // in the size.
        const int length = static_cast<int>(wcslen(wide[i]));
        // The first call only asks for the number of UTF-8 bytes, the second fills the string. For
        // an empty argument n is 0, and an empty string is still added so that the later arguments
        // keep their positions.
        const int n = WideCharToMultiByte(CP_UTF8, 0, wide[i], length, nullptr, 0, nullptr, nullptr);
        std::string arg(static_cast<size_t>(n > 0 ? n : 0), '\0');
        if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide[i], length, arg.data(), n, nullptr, nullptr);
        out.push_back(std::move(arg));
    }
    // CommandLineToArgvW returns the pointers and the texts in one block that the caller frees
    // with LocalFree, so this must come after the last use of wide.
    LocalFree(wide);
    return out;
}
#endif

// The presentation files of a subcommand: one wording for every subcommand
// ("FILE is required").
void AddFiles(CLI::App* command, std::vector<std::string>& files) {
    // Bound to a vector, the option takes one or more names.
    command->add_option("FILE", files, "Presentation files (- for standard input)")->type_name("")->required();
}
// Bound to a single string, this takes exactly one name, for the subcommands that work on one
// presentation.
void AddFile(CLI::App* command, std::string& file) {
    command->add_option("FILE", file, "Presentation file (- for standard input)")->type_name("")->required();
}

void AddSalvage(CLI::App* command, CommonOptions& common) {
    // The leading "!" makes this a negative flag: giving --no-salvage stores false in
    // common.salvage, and leaving it out keeps the value CommonOptions starts with.
    command->add_flag("!--no-salvage", common.salvage,
                      "Stop at the first damaged data instead of giving up only the damaged slide (what was read "
                      "before is written either way)");
}

// selection adds --slides and --fields, output adds -o. Subcommands that settle their destination
// in another way pass false for output. The options keep references to common, which must
// therefore outlive the parsing.
void AddCommon(CLI::App* command, CommonOptions& common, bool selection, bool output) {
    AddAmplification(command, common);
    if (selection) {
        // The callback records that the option was given at all, which the text of the list alone
        // need not show.
        command->add_option("--slides", common.slides, "Slides to read, e.g. 1-3,7 or 5- (default: all)")
            ->type_name("LIST")
            ->each([&common](const std::string&) { common.slidesGiven = true; });
        command
            ->add_option("--fields", common.fields,
                         "Generated date and time fields: 'now' prints the date and time of the conversion, "
                         "'placeholders' prints <date> and <time>")
            ->check(CLI::IsMember({"now", "placeholders"}))
            ->default_str("now");
    }
    if (output)
        command
            ->add_option("-o,--output", common.output,
                         "Write to FILE instead of standard output (the file appears only when complete)")
            ->type_name("FILE");
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // pointers refers to the characters inside these strings, and argv refers to pointers. Both
    // must live until main returns, and neither may change once argv is set.
    std::vector<std::string> arguments = Utf8Arguments();
    std::vector<char*> pointers;
    for (std::string& a : arguments) pointers.push_back(a.data());
    // argv ends with a null pointer by the rules of C; argc is taken from arguments and does not
    // count it.
    pointers.push_back(nullptr);
    // When the conversion gave nothing, the runtime's own argc and argv stay in use.
    if (!arguments.empty()) {
        argc = static_cast<int>(arguments.size());
        argv = pointers.data();
    }
#endif
    CLI::App app{"ppt7: reads PowerPoint 7 (PowerPoint 95) presentations: their text, structure and pictures."};
    // Options begin with '-' on Windows too, so that /data/deck.ppt is a file there as well.
    app.allow_windows_style_options(false);
    app.set_help_all_flag("--help-all", "Show the help of every subcommand");
    // Exactly one subcommand is needed, so a bare "ppt7" is a usage error reported by the parser.
    app.require_subcommand(1);
    // An option the subcommand does not know is offered to the program, which lets --filter stand
    // after the subcommand too.
    app.fallthrough();
    app.set_version_flag("--version", std::string("ppt7 ") + PPT7_VERSION_STRING);
    app.footer(std::string("\n") + kExitStatusHelp +
               "\nA FILE of - is read from standard input. Damaged data costs the slide it is in (--no-salvage: "
               "reading stops there); what could be read is written.\nThe filter library is looked for in --filter "
               "PATH, then $PPT7_FILTER, then ../lib/libppt7filter.so beside the program, then the library "
               "directory of the installation beside the program, then the directory of the host toolkit library, "
               "then the system's library search path.");

    // Only the subcommand asked for gets its options (setting up all of them
    // costs a run of `text` a tenth of its instructions); every subcommand is
    // set up when none is named or all their help is asked for.
    const char* named = FirstWord(argc, argv);
    // An unknown word has to be caught here: wanted() would be false for every name, and the
    // parser would have no subcommand to match or suggest. When there is no word at all, named is
    // null and the parser handles it.
    if (named != nullptr && !IsSubcommand(named)) {
        std::fprintf(stderr,
                     "ppt7: unknown subcommand \"%s\" (the subcommands: text, info, json, pictures, trace, grep, "
                     "render, html, pptx, batch)\n"
                     "Run 'ppt7 --help' for usage.\n",
                     named);
        return kExitUsage;
    }
    // This comes after the check above, so an unknown subcommand is an error even with --help-all.
    if (AllHelp(argc, argv)) named = nullptr;
    // A null named stands for "all of them". The value is captured by copy, so named must have its
    // final value by now.
    auto wanted = [named](const char* name) { return named == nullptr || std::strcmp(named, name) == 0; };

    // All subcommands write into this one object, which works because only one of them is run.
    CommonOptions common;
    app.add_option("--filter", common.filter,
                   "The filter library to load (default: $PPT7_FILTER, or ../lib/libppt7filter.so)");

    // The options store into these variables during parsing, long after the setup blocks have
    // ended, so they are declared out here and not inside the blocks.
    std::vector<std::string> textFiles, infoFiles, jsonFiles;
    std::string file, directory;
    bool infoJson = false;
    GrepOptions grepOptions;
    RenderCommandLine renderLine;
    PptxCommandLine pptxLine;
    BatchOptions batch;
    // A pointer stays null when its subcommand is not set up; chosen() below relies on that.
    CLI::App *text = nullptr, *info = nullptr, *json = nullptr, *pictures = nullptr, *trace = nullptr, *grep = nullptr,
             *batchCommand = nullptr;

    if (wanted("text")) {
        text = app.add_subcommand("text",
                                  "Print the text of every slide: one paragraph a line, a form feed between slides");
        AddFiles(text, textFiles);
        AddCommon(text, common, true, true);
        AddSalvage(text, common);
        text->add_flag(
            "--slide-marks", common.slideMarks,
            "Put a line \"--- slide N: Title ---\" before the text of each slide, in place of the form feeds");
        text->add_flag("--no-master", common.noMaster,
                       "Leave out the texts drawn from the master (its date, slide-number and footer placeholders and "
                       "its text boxes), which repeat on every slide");
    }

    if (wanted("info")) {
        info = app.add_subcommand(
            "info", "Show the properties, slides, fonts, pictures, shapes and text frames (a block a file)");
        AddFiles(info, infoFiles);
        info->add_flag("--json", infoJson, "Print the information as JSON");
        // There is no --slides or --fields here, so common keeps its defaults for both.
        AddCommon(info, common, false, true);
        AddSalvage(info, common);
    }

    if (wanted("json")) {
        json = app.add_subcommand("json",
                                  "Print the whole presentation as JSON, slide by slide (schema: docs/json.md); "
                                  "several files as JSON Lines, one file a line");
        AddFiles(json, jsonFiles);
        AddCommon(json, common, true, true);
        AddSalvage(json, common);
    }

    if (wanted("pictures")) {
        pictures = app.add_subcommand("pictures", "Write every picture to a directory, its type told from its bytes");
        AddFile(pictures, file);
        // Here -o names a directory and is required, unlike the optional output file of AddCommon.
        // That is why this block adds its shared options one by one.
        pictures->add_option("-o,--output", directory, "Directory to write the pictures to (made when missing)")
            ->required();
        pictures->add_option("--slides", common.slides, "Slides to take pictures from, e.g. 1-3,7 (default: all)")
            ->type_name("LIST")
            ->each([&common](const std::string&) { common.slidesGiven = true; });
        AddAmplification(pictures, common);
        AddSalvage(pictures, common);
    }

    if (wanted("trace")) {
        trace = app.add_subcommand("trace", "Print every output call of the filter, one a line");
        AddFile(trace, file);
        // trace takes neither a selection of slides nor --no-salvage.
        AddCommon(trace, common, false, true);
    }

    if (wanted("grep")) {
        grep = app.add_subcommand(
            "grep",
            "Search the slides' text: PATH:SLIDE:LINE for each line that matches (exit 0: a match, 1: none, 2: "
            "trouble)");
        grep->add_option("PATTERN", grepOptions.pattern, "A regular expression (ECMAScript, as in JavaScript)")
            ->required();
        grep->add_option("FILE", grepOptions.files,
                         "Presentation files, and directories whose decks (*.ppt, *.pps, *.pot) are searched through "
                         "(- for standard input)")
            ->type_name("")
            ->required();
        grep->add_flag("-i,--ignore-case", grepOptions.ignoreCase, "Letters of either case match (A to Z only)");
        grep->add_flag("-l,--files-with-matches", grepOptions.listFiles, "Print the names of the files that match");
        // excludes() looks the other option up by name and throws when it does not exist yet, so
        // -l has to be added before -c.
        grep->add_flag("-c,--count", grepOptions.count, "Print the number of matching lines of each file: PATH:N")
            ->excludes("-l");
        grep->add_flag("--json", grepOptions.json,
                       "JSON Lines: {\"file\", \"slide\", \"title\", \"line\"} a match ({\"file\"} with -l, "
                       "{\"file\", \"count\"} with -c)");
        grep->add_option("-j,--jobs", grepOptions.jobs, "Files searched at once (default: one per processor)")
            ->type_name("N")
            ->check(CLI::Range(1, 1024));
        grep->add_flag("--no-master", common.noMaster,
                       "Leave out the texts drawn from the master (date, slide number, footer), which repeat on every "
                       "slide");
        AddAmplification(grep, common);
        AddSalvage(grep, common);
    }

    // One call sets up both names, so asking for either brings in the pair. The lambda gives a
    // command the shared options, which stay defined in this file.
    if (wanted("render") || wanted("html"))
        AddRenderSubcommands(app, renderLine, [&](CLI::App* command) {
            AddCommon(command, common, true, false);
            AddSalvage(command, common);
            // A negative flag like --no-salvage: giving it stores false in common.placeholders.
            command->add_flag("!--no-placeholders", common.placeholders,
                              "Leave out the slides lost to damage (by default each gets a page in its place that says "
                              "so, and the pages keep the slides' numbers)");
        });

    if (wanted("pptx")) {
        // AddCommon and AddSalvage use pptxLine.command, so the subcommand has to be added first.
        AddPptxSubcommand(app, pptxLine);
        AddCommon(pptxLine.command, common, true, false);
        AddSalvage(pptxLine.command, common);
    }

    if (wanted("batch")) {
        batchCommand = app.add_subcommand(
            "batch", "Convert many files in parallel into a directory, with a JSON-lines manifest (manifest.jsonl)");
        batchCommand
            ->add_option("FILE", batch.files,
                         "Presentation files and directories (read through, the output mirroring their tree), or - "
                         "to read the names from standard input, one a line")
            ->type_name("")
            ->required();
        batchCommand->add_flag("-0,--null", batch.null, "The names on standard input end with a NUL, not a newline");
        // default_str sets only the text shown in the help. The value used when the option is
        // missing is the one BatchOptions starts with, and the two must be kept equal.
        batchCommand
            ->add_option("--timeout", batch.timeout,
                         "Seconds one file may take; a file that takes longer is stopped and the batch goes on "
                         "(0: no limit)")
            ->type_name("SECONDS")
            ->check(CLI::NonNegativeNumber)
            ->default_str("60");
        batchCommand->add_option("--out", batch.out, "Directory for the results and the manifest")
            ->type_name("DIR")
            ->required();
        batchCommand->add_option("-j,--jobs", batch.jobs, "Files converted at once (default: one per processor)")
            ->type_name("N")
            ->check(CLI::Range(1, 1024));
        batchCommand->add_option("--format", batch.format, "What to make of each file")
            ->check(CLI::IsMember({"text", "json", "info"}))
            ->default_str("text");
        // --to and --format store into the same field, so the batch looks at one value whichever
        // was given. Excluding each other keeps one from overwriting the other, and --format must
        // already exist for that.
        batchCommand
            ->add_option("--to", batch.format,
                         "Render each file: a PDF (NAME.pdf), a directory NAME/ of SVG or PNG files or of a viewer, or "
                         "a package (NAME.pptx)")
            ->check(CLI::IsMember({"pdf", "svg", "png", "html", "pptx"}))
            ->excludes("--format");
        batchCommand->add_flag("!--no-progress", batch.progress,
                               "No progress bar on standard error (there is none when it is not a terminal)");
        // No -o here: the results go to the directory of --out.
        AddCommon(batchCommand, common, true, false);
        AddSalvage(batchCommand, common);
        batchCommand->add_flag("--no-master", common.noMaster,
                               "Leave out the objects and texts drawn from the masters, which repeat on every slide");
        // The batch's own worker processes (batch.cpp); not for people.
        batchCommand->add_option("--worker", batch.workerOf)->group("");
    }

    ppt7::host::KeepLibraryMessages();
    // Requests for help or the version arrive as exceptions too, and their types derive from
    // ParseError. Their handlers must stand before the general one, or --help would be reported as
    // a usage error.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForVersion& e) {
        // exit() prints what was asked for and returns the status that goes with it, 0 for help
        // and version.
        return app.exit(e);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        std::string message = e.what();
        std::fprintf(stderr, "ppt7: %s\nRun 'ppt7 --help' or 'ppt7 SUBCOMMAND --help' for usage.\n", message.c_str());
        // The parser's own error codes are not passed on; each of its errors ends with this one
        // status.
        return kExitUsage;
    }

    try {
        // The null test comes first because most pointers are null when one subcommand was named.
        // An App converts to true once it has been parsed, which marks the one the user chose.
        auto chosen = [](const CLI::App* command) { return command != nullptr && *command; };
        if (chosen(text)) return RunText(common, textFiles);
        if (chosen(info)) return RunInfo(common, infoFiles, infoJson);
        if (chosen(json)) return RunJson(common, jsonFiles);
        if (chosen(pictures)) return RunPictures(common, file, directory);
        if (chosen(trace)) return RunTrace(common, file);
        if (chosen(grep)) return RunGrep(common, grepOptions);
        if (chosen(batchCommand)) return RunBatch(common, batch);
        int status = kExitUsage;
        // These two calls tell by their result whether the subcommand was theirs; status is used
        // only when they return true.
        if (RunRenderSubcommands(common, renderLine, &status)) return status;
        if (RunPptxSubcommand(common, pptxLine, &status)) return status;
    } catch (const std::bad_alloc&) {
        Report("out of memory");
        // bad_alloc derives from std::exception, so its handler has to come first for this status
        // to be returned.
        return kExitMemory;
    } catch (const std::exception& e) {
        Report(std::string("internal error: ") + e.what());
        return kExitInternal;
    }
    // Reached only when none of the subcommands above took the run.
    return kExitUsage;
}

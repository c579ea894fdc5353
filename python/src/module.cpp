// _ppt7: the compiled half of the Python package. Reads presentations into
// Deck objects with the interpreter's lock released, runs batch jobs, and
// turns the toolkit's errors into the exceptions of ppt7._errors. The
// documented API is the pure-Python package over it (ppt7/__init__.py).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <memory>
#include <mutex>

#include "batch_jobs.h"
#include "commands.h"
#include "deck.h"
#include "exit_status.h"
#include "json_writer.h"
#include "ppt7/host/document.h"
#include "ppt7/host/error.h"
#include "ppt7/host/filter_library.h"
#include "render_command.h"
#include "render_library.h"
#include "thumbnail_file.h"

namespace py = pybind11;

namespace ppt7::python {

namespace {

// The filter, loaded once for the process at the first read.
std::mutex libraryLock;
// Read and written only with libraryLock held: use_filter sets it, Library and filter_search_path
// pass it on. It stays empty until use_filter is called.
std::string libraryPath;
std::shared_ptr<const host::FilterLibrary> library;

// Returns a shared pointer, so a caller keeps its filter alive even when use_filter drops the one
// held here. The lock is held through the load, so two threads that read for the first time cannot
// both load it. When the load throws, `library` stays null and the next call tries again.
std::shared_ptr<const host::FilterLibrary> Library() {
    std::lock_guard<std::mutex> guard(libraryLock);
    if (!library) library = host::FilterLibrary::LoadDefault(libraryPath);
    return library;
}

// The renderer, loaded once from beside the filter at the first render.
std::shared_ptr<const cli::RenderLibrary> Renderer() {
    // The filter is fetched before this lock is taken, so libraryLock and this one are not held
    // together here and cannot be taken in opposite orders. As in Library, a load that throws
    // leaves the pointer null for the next render to retry.
    static std::mutex lock;
    static std::shared_ptr<const cli::RenderLibrary> renderer;
    std::shared_ptr<const host::FilterLibrary> filter = Library();
    std::lock_guard<std::mutex> guard(lock);
    if (!renderer) renderer = cli::RenderLibrary::Load(filter->path());
    return renderer;
}

// Shared by the two readers and the batch job. The filter is loaded first, so a filter that cannot
// be loaded is reported before a bad `fields`. Call it before releasing the interpreter's lock, as
// the callers here do: their arguments are then checked before any long work starts.
cli::ConversionOptions OptionsFor(const std::string& fields, bool textOnly = false) {
    cli::ConversionOptions options;
    options.library = Library();
    options.textOnly = textOnly;
    // The match is exact, so "Now" or an empty string raises ValueError rather than falling back
    // to a default.
    if (fields == "placeholders")
        options.fields = cli::FieldMode::Placeholders;
    else if (fields == "now")
        options.fields = cli::FieldMode::Now;
    else
        throw py::value_error("fields must be \"now\" or \"placeholders\", not \"" + fields + "\"");
    return options;
}

// Text from the model is UTF-8; a stray byte becomes U+FFFD, as in the JSON.
py::str Str(const std::string& text) {
    // Needs the interpreter's lock. The "replace" handler is the reason for calling the C API
    // here: pybind11's own conversion of a std::string raises on bytes that are not UTF-8. With
    // it, the bytes 41 FF 42 become "A", U+FFFD, "B".
    PyObject* object = PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace");
    if (object == nullptr) throw py::error_already_set();
    // The decoder returns a new reference, and stealing it hands that reference to the result;
    // borrowing would leak one string at each call.
    return py::reinterpret_steal<py::str>(object);
}

// Runs `work` with the interpreter's lock released, for writing whole decks.
template <typename Work>
std::string Unlocked(Work work) {
    // The lock is taken back when `release` goes out of scope, after work() has made its string
    // and also when it throws. The callers can therefore wrap the result in Str directly, but
    // `work` itself must not touch a Python object.
    py::gil_scoped_release release;
    return work();
}

// Builds the Python exception without raising it, so it serves both the translator, which raises
// it, and Deck.error, which only returns it. Needs the interpreter's lock.
py::object ErrorObject(const host::Error& e) {
    py::object make = py::module_::import("ppt7._errors").attr("_from_toolkit");
    // The test is for the presence of a position, so an error at position 0 passes 0 and only an
    // error without one passes None.
    py::object position = e.position() ? py::object(py::int_(*e.position())) : py::object(py::none());
    return make(host::ErrorKindName(e.kind()), Str(e.what()), Str(e.file()), Str(e.detail()), position,
                cli::StatusFor(e.kind()));
}

std::unique_ptr<Deck> ReadFile(const std::string& path, const std::string& fields, bool textOnly) {
    // Done with the lock still held and before the file is opened, so a bad `fields` raises
    // ValueError whether or not the path exists.
    cli::ConversionOptions options = OptionsFor(fields, textOnly);
    // From here on only C++ values are used; pybind11 has already converted the path. The lock is
    // back before the new Deck is handed to Python, which then owns it.
    py::gil_scoped_release release;
    return Deck::Read(host::Document::Open(path), options);
}

std::unique_ptr<Deck> ReadBytes(const py::bytes& data, const std::string& name, const std::string& fields,
                                bool textOnly) {
    cli::ConversionOptions options = OptionsFor(fields, textOnly);
    // The view points into the Python object's own storage. The copy below gives the document
    // bytes of its own, so the reading that follows the release does not depend on that object.
    // The cost is a second copy of the whole presentation in memory.
    std::string_view view = data;
    std::vector<uint8_t> bytes(view.begin(), view.end());
    py::gil_scoped_release release;
    return Deck::Read(host::Document::FromBytes(std::move(bytes), name), options);
}

// The formats of `ppt7 batch --format`.
void CheckFormat(const std::string& format) {
    if (format != "text" && format != "json" && format != "info" && !cli::IsRenderFormat(format))
        throw py::value_error("format must be text, json, info, pdf, svg, png or html, not \"" + format + "\"");
}

// (input, relative, output) of each file, as bytes: names need not be UTF-8.
std::vector<std::tuple<py::bytes, py::bytes, py::bytes>> PlanBatch(const std::vector<std::string>& arguments,
                                                                   const std::string& directory,
                                                                   const std::string& format) {
    // Checked before the planning, so an unknown format raises ValueError even when the arguments
    // name no files.
    CheckFormat(format);
    std::vector<std::tuple<py::bytes, py::bytes, py::bytes>> plan;
    for (const cli::BatchJob& job : cli::PlanBatchJobs(arguments, directory, format))
        plan.emplace_back(py::bytes(job.input), py::bytes(job.relative), py::bytes(job.output));
    return plan;
}

// slides: a list as --slides takes it ("" for all); master: false as --no-master.
std::string RunBatch(const std::string& format, const std::string& input, const std::string& relative,
                     const std::string& output, const std::string& fields, double timeout, const std::string& slides,
                     bool master) {
    // Format, fields and slide list are all checked before the job starts and while the lock is
    // held, so a wrong argument surfaces as ValueError from here and not as the outcome of a job.
    CheckFormat(format);
    cli::ConversionOptions options = OptionsFor(fields);
    // An empty list does not reach the parser; options.slides keeps its default.
    if (!slides.empty()) {
        try {
            options.slides = cli::SlideSelection::Parse(slides);
        } catch (const std::invalid_argument& e) {
            // The parser's own message becomes the text of the ValueError.
            throw py::value_error(e.what());
        }
    }
    if (!master) options.masterObjects = host::MasterObjects::None;
    // The job needs nothing of Python's, so several threads can run jobs side by side while the
    // interpreter goes on.
    py::gil_scoped_release release;
    return cli::RunBatchJob(options, format, cli::BatchJob{input, relative, output}, timeout);
}

}  // namespace

}  // namespace ppt7::python

// Runs when the module is imported and only registers things. The filter is not loaded here, so
// the import works without it and a failure to load appears at the first call that needs it.
PYBIND11_MODULE(_ppt7, m) {
    using namespace ppt7::python;
    using ppt7::host::Error;
    m.doc() = "The compiled half of ppt7: use the ppt7 package, not this module.";

    // An exception that is not an Error leaves the lambda uncaught, and pybind11 then offers it to
    // the next translator. That is how the value_error thrown in these bindings still becomes
    // ValueError.
    py::register_exception_translator([](std::exception_ptr pointer) {
        try {
            if (pointer) std::rethrow_exception(pointer);
        } catch (const Error& e) {
            py::object error = ErrorObject(e);
            // The type is taken from the object, so Python sees whichever class _from_toolkit
            // chose. PyErr_SetObject takes references of its own, so `error` may release its one
            // at the end of the block.
            PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error.ptr())), error.ptr());
        }
    });

    m.def(
        "use_filter",
        [](const std::string& path) {
            // Path and pointer change under one lock, so no reader can pair the new path with the
            // old filter. Work already under way holds its own shared pointer and finishes with
            // the filter it began with.
            std::lock_guard<std::mutex> guard(libraryLock);
            libraryPath = path;
            library.reset();
        },
        py::arg("path"), "Loads the filter from PATH at the next read (\"\": the usual search).");
    m.def(
        "filter_path", [] { return Library()->path(); }, "The path of the filter library in use (loads it).");
    m.def("filter_search_path", [] {
        // Uses the path as it is set now and does not load the filter, unlike filter_path.
        std::lock_guard<std::mutex> guard(libraryLock);
        return ppt7::host::FilterLibrary::SearchPath(libraryPath);
    });

    // No constructor is bound: Python gets entries from Deck.pictures and hands them back to
    // Deck.picture_file.
    py::class_<PictureEntry>(m, "PictureEntry")
        .def_readonly("name", &PictureEntry::name)
        .def_readonly("type", &PictureEntry::type)
        .def_readonly("slide", &PictureEntry::slide)
        .def_readonly("position", &PictureEntry::position)
        .def_readonly("length", &PictureEntry::length);

    // No constructor is bound here either; decks come from read_file and read_bytes. Text from the
    // model goes through Str, so a stray byte in it does not make a property raise.
    py::class_<Deck>(m, "Deck")
        .def_property_readonly("name", [](const Deck& d) { return Str(d.name()); })
        .def_property_readonly("compound", &Deck::compound)
        .def_property_readonly("slide_count", [](const Deck& d) { return d.stats().slides; })
        .def_property_readonly("slide_numbers",
                               [](const Deck& d) {
                                   std::vector<int> numbers;
                                   for (const auto& slide : d.slides()) numbers.push_back(slide.number);
                                   return numbers;
                               })
        .def_property_readonly("properties",
                               [](const Deck& d) {
                                   // Assigning to a dict means that, of two properties with one
                                   // name, the later value is kept.
                                   py::dict properties;
                                   for (const auto& p : d.properties()) properties[Str(p.name)] = Str(p.text);
                                   return properties;
                               })
        .def_property_readonly("error", [](const Deck& d) { return d.error() ? ErrorObject(*d.error()) : py::none(); })
        .def_property_readonly("stopped", &Deck::stopped)
        .def_property_readonly("warnings",
                               [](const Deck& d) {
                                   // A new list at each access, so a caller that changes it does
                                   // not change the deck.
                                   py::list warnings;
                                   for (const std::string& w : d.warnings()) warnings.append(Str(w));
                                   return warnings;
                               })
        .def("damage_json", [](const Deck& d) { return Str(ppt7::cli::Dump(ppt7::cli::DamageJson(d.stats()))); })
        .def("fonts_json", [](const Deck& d) { return Str(ppt7::cli::Dump(ppt7::cli::ToJson(d.fonts()))); })
        .def(
            "text", [](const Deck& d, bool master) { return Str(Unlocked([&] { return d.Text(master); })); },
            py::arg("master") = true)
        .def("json", [](const Deck& d) { return Str(Unlocked([&] { return d.Json(); })); })
        .def("info_json", [](const Deck& d) { return Str(Unlocked([&] { return d.InfoJson(); })); })
        .def(
            "slide_text", [](const Deck& d, size_t i, bool master) { return Str(d.SlideText(i, master)); },
            py::arg("index"), py::arg("master") = true)
        .def("slide_json", [](const Deck& d, size_t i) { return Str(d.SlideJson(i)); })
        .def("master_json", [](const Deck& d, size_t i) { return Str(d.MasterJson(i)); })
        .def("slide_title", [](const Deck& d, size_t i) { return Str(d.slides().at(i).Title()); })
        .def("document_properties_json",
             [](const Deck& d) { return Str(ppt7::cli::Dump(ppt7::cli::ToJson(d.propertySets()))); })
        .def("pictures", &Deck::Pictures, py::call_guard<py::gil_scoped_release>())
        .def(
            "write_pptx",
            [](const Deck& d, const std::string& path) {
                // The call guard below releases the lock for the whole lambda, so nothing here may
                // create or touch a Python object. Library() can be called because it uses only
                // C++ state. The local pointer keeps the writer loaded until WritePptx returns.
                std::shared_ptr<const ppt7::cli::PptxLibrary> library =
                    ppt7::cli::PptxLibrary::Load(Library()->path());
                d.WritePptx(*library, path);
            },
            py::arg("path"), py::call_guard<py::gil_scoped_release>())
        .def("thumbnail",
             [](const Deck& d) -> py::object {
                 std::optional<ppt7::host::Thumbnail> thumbnail = ppt7::host::ReadThumbnail(d.propertySets());
                 if (!thumbnail) return py::none();
                 std::vector<uint8_t> bytes = ppt7::cli::FileOf(*thumbnail).bytes;
                 return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
             })
        .def(
            "render",
            [](const Deck& d, const std::string& format, const std::vector<int>& slides, double dpi, int width,
               const std::string& name) {
                // The format is settled before Renderer() is called, so a wrong one raises
                // ValueError without loading the renderer.
                ppt7::render::RenderSettings settings;
                if (format == "pdf")
                    settings.format = ppt7::render::Format::Pdf;
                else if (format == "svg")
                    settings.format = ppt7::render::Format::Svg;
                else if (format == "png")
                    settings.format = ppt7::render::Format::Png;
                else
                    throw py::value_error("format must be pdf, svg or png, not \"" + format + "\"");
                settings.dpi = dpi;
                settings.width = width;
                settings.name = name;
                std::shared_ptr<const ppt7::cli::RenderLibrary> library = Renderer();
                // Declared outside the block below because they are filled without the lock and
                // read again once it is held.
                std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
                std::vector<std::string> warnings;
                {
                    // The braces limit the release to the rendering; the dict, bytes and list that
                    // follow are Python objects and need the lock back.
                    py::gil_scoped_release release;
                    files = d.Render(*library, settings, slides, warnings);
                }
                py::dict result;
                for (const auto& [file, bytes] : files)
                    result[Str(file)] = py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                py::list told;
                for (const std::string& w : warnings) told.append(Str(w));
                // The result is a pair: a dict from file name to contents, and the list of
                // warnings.
                return py::make_tuple(result, told);
            },
            py::arg("format"), py::arg("slides"), py::arg("dpi"), py::arg("width"), py::arg("name"))
        .def("picture_file", [](const Deck& d, const PictureEntry& p) {
            // As in render: filled without the lock, turned into bytes with it.
            std::vector<uint8_t> bytes;
            {
                py::gil_scoped_release release;
                bytes = d.PictureFile(p);
            }
            return py::bytes(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        });

    // text_only: only what the text needs is read (slides hold their text frames, unformatted).
    m.def("read_file", &ReadFile, py::arg("path"), py::arg("fields") = "now", py::arg("text_only") = false);
    m.def("read_bytes", &ReadBytes, py::arg("data"), py::arg("name"), py::arg("fields") = "now",
          py::arg("text_only") = false);
    m.def(
        "check_slides",
        [](const std::string& slides) {
            try {
                // The result is dropped; only the exception matters. This is the parser batch_job
                // uses, so a list can be checked once before many jobs. Unlike there, an empty
                // string is parsed here too.
                ppt7::cli::SlideSelection::Parse(slides);
            } catch (const std::invalid_argument& e) {
                throw py::value_error(e.what());
            }
        },
        py::arg("slides"), "Raises ValueError when SLIDES is not a list as --slides takes it.");
    m.def("plan_batch", &PlanBatch, py::arg("files"), py::arg("directory"), py::arg("format"));
    // Input, relative and output are one triple from plan_batch. They may be passed back as bytes:
    // pybind11 takes bytes for a std::string argument unchanged, so a name that is not UTF-8
    // survives the round trip.
    m.def("batch_job", &RunBatch, py::arg("format"), py::arg("input"), py::arg("relative"), py::arg("output"),
          py::arg("fields") = "now", py::arg("timeout") = 60.0, py::arg("slides") = "", py::arg("master") = true);
}

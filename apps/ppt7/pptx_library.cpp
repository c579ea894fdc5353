// PptxLibrary: dlopen of the package writer module.
#include "pptx_library.h"

#include <cstring>
#include <map>
#include <mutex>

#include "module_loader.h"
#include "ppt7/host/error.h"

namespace ppt7::cli {

// Loads the module at most once for each filter path and keeps it in a static map, so later calls
// get the same object; Create then makes writers through the entry point stored in it.
std::shared_ptr<const PptxLibrary> PptxLibrary::Load(const std::string& filterPath) {
#ifdef _WIN32
    // libzip and libxml2 are not part of the Windows build yet.
    (void)filterPath;
    throw host::Error(host::ErrorKind::FilterLoad, "package writer",
                      "cannot load the package writer: writing packages is not available on Windows yet");
#else
    // Once a process: the batch's threads share it.
    static std::mutex lock;
    static std::map<std::string, std::shared_ptr<const PptxLibrary>> loaded;
    // Held during the load as well, so a second thread waits and then finds the finished entry.
    std::lock_guard<std::mutex> hold(lock);
    if (auto known = loaded.find(filterPath); known != loaded.end()) return known->second;
    LoadedEntry found = LoadModuleEntry(filterPath, "PPT7_PPTX", "libppt7pptx.so", PPT7_PPTX_ENTRY,
                                        "the package writer");
    void* symbol = found.entry;
    auto library = std::make_shared<PptxLibrary>();
    library->path_ = found.path;
    static_assert(sizeof library->create_ == sizeof symbol);
    // The bytes are copied because C++ does not guarantee a cast from an object pointer to a
    // function pointer.
    std::memcpy(&library->create_, &symbol, sizeof symbol);
    // Stored last: a load that throws leaves no entry, and the next call tries again.
    loaded[filterPath] = library;
    return library;
#endif
}

std::unique_ptr<pptx::PackageWriter> PptxLibrary::Create(const std::string& path, pptx::PictureBytes pictures) const {
    std::string why;
    std::unique_ptr<pptx::PackageWriter> writer(create_(path, std::move(pictures), &why));
    if (writer == nullptr) throw host::Error(host::ErrorKind::Output, path, "cannot be written: " + why);
    return writer;
}

}  // namespace ppt7::cli

// LoadModuleEntry: dlopen of a module beside the filter.
#include "module_loader.h"

#ifndef _WIN32
#include <dlfcn.h>

#include <cstdlib>
#include <filesystem>

#include "ppt7/host/error.h"

namespace ppt7::cli {

// Settles on one path, opens it and looks up one symbol there; a failure at either step becomes a
// FilterLoad error that carries the path tried. A variable that is set but empty counts as unset.
LoadedEntry LoadModuleEntry(const std::string& filterPath, const char* environment, const char* fileName,
                            const char* entryName, const std::string& what) {
    const char* fromEnvironment = std::getenv(environment);
    std::string path = fromEnvironment != nullptr && *fromEnvironment != '\0'
                           ? fromEnvironment
                           : (std::filesystem::path(filterPath).parent_path() / fileName).string();
    // RTLD_NOW makes an unresolved symbol fail here, where it can be reported, and not at a later
    // call. RTLD_NODELETE keeps the module mapped, so the returned entry stays valid though the
    // handle is dropped.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* why = dlerror();
        throw host::Error(host::ErrorKind::FilterLoad, path,
                          "cannot load " + what + ": " + (why != nullptr ? why : "?") + " (set " + environment +
                              " to its path)");
    }
    void* symbol = dlsym(handle, entryName);
    if (symbol == nullptr)
        throw host::Error(host::ErrorKind::FilterLoad, path, "not " + what + ": it has no " + entryName);
    return {path, symbol};
}

}  // namespace ppt7::cli
#endif

// The modules the command loads at run time beside the filter library (the
// renderer, the package writer): found by an environment variable or beside
// the filter, opened with dlopen, and their one entry point looked up.
#pragma once

#include <string>

namespace ppt7::cli {

struct LoadedEntry {
    std::string path;     // the module's file
    void* entry = nullptr;  // its entry point
};

// `fileName` beside `filterPath`, or the file `$environment` names; `what`
// names the module in errors ("the renderer"). Throws host::Error(FilterLoad)
// when it cannot be opened or has no `entryName`. Not on Windows.
LoadedEntry LoadModuleEntry(const std::string& filterPath, const char* environment, const char* fileName,
                            const char* entryName, const std::string& what);

}  // namespace ppt7::cli

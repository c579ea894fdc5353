// Loading the filter on POSIX systems: dlopen, dlsym, /proc/self/exe, dladdr.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <filesystem>

#include "dynamic_library.h"

namespace ppt7::host::dynamic_library {

const char* const kFilterFile = "libppt7filter.so";
const char* const kSystemName = "libppt7filter.so.0";

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    buffer[n] = '\0';
    return std::filesystem::path(buffer).parent_path().string();
}

std::string ToolkitDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ProgramDirectory), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) return {};
    return p.parent_path().string();
}

void* Open(const std::string& path, std::string* why) {
    // The library stays mapped after it is closed: what it keeps for the
    // process (its module handle, its memory layer) stays valid.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* error = dlerror();
        *why = error ? error : "?";
    }
    return handle;
}

KxGetRtnsFn FindGetRtns(void* library) {
    // dlsym hands out an object pointer; the function pointer is taken from
    // its bytes, as POSIX requires of such a conversion.
    void* symbol = dlsym(library, "KxGetRtns");
    KxGetRtnsFn getRtns = nullptr;
    static_assert(sizeof getRtns == sizeof symbol);
    std::memcpy(&getRtns, &symbol, sizeof getRtns);
    return getRtns;
}

void Close(void* library) { dlclose(library); }

}  // namespace ppt7::host::dynamic_library

// FilterLibrary: dlopen of the filter, its entry table and the search for it.
#include "ppt7/host/filter_library.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ppt7/host/error.h"

#ifndef PPT7_INSTALL_LIBDIR
#define PPT7_INSTALL_LIBDIR "lib"
#endif

namespace ppt7::host {

namespace {

constexpr const char* kLibraryName = "libppt7filter.so";

std::string ProgramDirectory() {
    char buffer[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (n <= 0) return {};
    buffer[n] = '\0';
    return std::filesystem::path(buffer).parent_path().string();
}

// The directory of the ppt7host library itself: an installed filter lies
// beside it.
std::string ToolkitDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ProgramDirectory), &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    auto p = std::filesystem::weakly_canonical(info.dli_fname, ec);
    if (ec) return {};
    return p.parent_path().string();
}

void AddUnique(std::vector<std::string>& list, const std::string& path) {
    for (const auto& p : list)
        if (p == path) return;
    list.push_back(path);
}

}  // namespace

std::vector<std::string> FilterLibrary::SearchPath(const std::string& explicitPath) {
    std::vector<std::string> places;
    if (!explicitPath.empty()) return {explicitPath};
    if (const char* env = std::getenv("PPT7_FILTER"); env != nullptr && *env != '\0') return {env};
    std::string program = ProgramDirectory();
    if (!program.empty()) {
        AddUnique(places, program + "/../lib/" + kLibraryName);
        AddUnique(places, program + "/../" + PPT7_INSTALL_LIBDIR + "/" + kLibraryName);
    }
    std::string toolkit = ToolkitDirectory();
    if (!toolkit.empty()) AddUnique(places, toolkit + "/" + kLibraryName);
    AddUnique(places, std::string(kLibraryName) + ".0");  // the system's search path
    return places;
}

std::shared_ptr<const FilterLibrary> FilterLibrary::LoadDefault(const std::string& explicitPath) {
    std::vector<std::string> places = SearchPath(explicitPath);
    if (places.size() == 1) return Load(places.front());
    for (const auto& place : places) {
        bool bare = place.find('/') == std::string::npos;
        std::error_code ec;
        if (!bare && !std::filesystem::exists(place, ec)) continue;
        try {
            return Load(place);
        } catch (const Error&) {
            if (!bare) throw;  // a filter that is there but broken is worth reporting
        }
    }
    std::string tried;
    for (const auto& place : places) tried += (tried.empty() ? "" : ", ") + place;
    throw Error(ErrorKind::FilterLoad, "",
                "cannot find the filter library (tried " + tried + "; use --filter PATH or PPT7_FILTER)");
}

std::shared_ptr<const FilterLibrary> FilterLibrary::Load(const std::string& path) {
    // The library stays mapped after the last FilterLibrary is gone: what it
    // keeps for the process (its module handle, its memory layer) stays valid.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* why = dlerror();
        throw Error(ErrorKind::FilterLoad, path, std::string("cannot load the filter library: ") + (why ? why : "?"));
    }
    // dlsym hands out an object pointer; the function pointer is taken from
    // its bytes, as POSIX requires of such a conversion.
    void* symbol = dlsym(handle, "KxGetRtns");
    if (symbol == nullptr) {
        dlclose(handle);
        throw Error(ErrorKind::FilterLoad, path, "not a filter library: it has no KxGetRtns");
    }
    KxGetRtnsFn getRtns = nullptr;
    static_assert(sizeof getRtns == sizeof symbol);
    std::memcpy(&getRtns, &symbol, sizeof getRtns);

    std::shared_ptr<FilterLibrary> library(new FilterLibrary());
    library->handle_ = handle;
    library->path_ = path;
    getRtns(library->table_, KX_TABLE_FULL_SLOTS);
    const int required[] = {KX_SLOT_STREAM_OPEN, KX_SLOT_STREAM_SECTION, KX_SLOT_STREAM_READ, KX_SLOT_STREAM_TELL,
                            KX_SLOT_STREAM_SEEK, KX_SLOT_GET_INFO,       KX_SLOT_GET_DATA,    KX_SLOT_SET_DATA,
                            KX_SLOT_ALLOC_PROC,  KX_SLOT_FREE_PROC,      KX_SLOT_SET_USER,    KX_SLOT_SET_SO_RTN,
                            KX_SLOT_STREAM_CLOSE};
    for (int slot : required)
        if (library->table_[slot] == nullptr)
            throw Error(ErrorKind::FilterLoad, path,
                        "the filter's entry table has no entry in slot " + std::to_string(slot));
    return library;
}

FilterLibrary::~FilterLibrary() {
    if (handle_ != nullptr) dlclose(handle_);
}

uint16_t FilterLibrary::saveDataSize() const {
    uint16_t size = 0;
    if (getInfo()(&size, KX_INFO_SAVE_SIZE) == 0) return 0;
    return size;
}

std::string FilterLibrary::buildDate() const {
    char date[16] = {};
    char time[16] = {};
    if (getInfo()(date, KX_INFO_BUILD_DATE) == 0) date[0] = '\0';
    if (getInfo()(time, KX_INFO_BUILD_TIME) == 0) time[0] = '\0';
    date[11] = '\0';
    time[8] = '\0';
    return std::string(date) + " " + time;
}

}  // namespace ppt7::host

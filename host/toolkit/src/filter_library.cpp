// FilterLibrary: loading the filter (dynamic_library.h), its entry table and
// the search for it.
#include "ppt7/host/filter_library.h"

#include <cstdlib>
#include <filesystem>

#include "dynamic_library.h"
#include "ppt7/host/error.h"

#ifndef PPT7_INSTALL_LIBDIR
#define PPT7_INSTALL_LIBDIR "lib"
#endif

namespace ppt7::host {

namespace {

// Keeps the first of two equal places, so the order of preference stays. With PPT7_INSTALL_LIBDIR
// left at "lib", both places beside the program are the same string and one entry remains.
void AddUnique(std::vector<std::string>& list, const std::string& path) {
    for (const auto& p : list)
        if (p == path) return;
    list.push_back(path);
}

}  // namespace

// An explicit path, or else PPT7_FILTER, replaces the whole search: the list then has one entry,
// and no other place stands in when it fails.
std::vector<std::string> FilterLibrary::SearchPath(const std::string& explicitPath) {
    std::vector<std::string> places;
    if (!explicitPath.empty()) return {explicitPath};
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("PPT7_FILTER"); env != nullptr && *env != '\0') return {env};
    const std::string name = dynamic_library::kFilterFile;
    std::string program = dynamic_library::ProgramDirectory();
    if (!program.empty()) {
        AddUnique(places, program + "/../lib/" + name);
        AddUnique(places, program + "/../" + PPT7_INSTALL_LIBDIR + "/" + name);
    }
    std::string toolkit = dynamic_library::ToolkitDirectory();
    if (!toolkit.empty()) AddUnique(places, toolkit + "/" + name);
    AddUnique(places, dynamic_library::kSystemName);  // the system's search path
    return places;
}

std::shared_ptr<const FilterLibrary> FilterLibrary::LoadDefault(const std::string& explicitPath) {
    std::vector<std::string> places = SearchPath(explicitPath);
    // A single place is loaded without looking for the file first, so the caller gets the loader's
    // own reason for a failure.
    if (places.size() == 1) return Load(places.front());
    for (const auto& place : places) {
        // A name without a slash is for the system's loader to find; looking for it in the working
        // directory would say nothing about that search.
        bool bare = place.find('/') == std::string::npos;
        std::error_code ec;
        // With ec given, exists answers false on an error instead of throwing, so a directory that
        // cannot be examined is passed over.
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
    std::string why;
    void* handle = dynamic_library::Open(path, &why);
    if (handle == nullptr) throw Error(ErrorKind::FilterLoad, path, "cannot load the filter library: " + why);
    KxGetRtnsFn getRtns = dynamic_library::FindGetRtns(handle);
    if (getRtns == nullptr) {
        dynamic_library::Close(handle);
        throw Error(ErrorKind::FilterLoad, path, "not a filter library: it has no KxGetRtns");
    }

    // From here on the object owns the handle: when a missing slot throws below, the destructor
    // closes the library. The failure above had to close it by hand.
    std::shared_ptr<FilterLibrary> library(new FilterLibrary());
    library->handle_ = handle;
    library->path_ = path;
    getRtns(library->table_, KX_TABLE_FULL_SLOTS);
    // A filter that lacks one of these entries is turned away at load time, not at the first call
    // through an empty slot.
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
    if (handle_ != nullptr) dynamic_library::Close(handle_);
}

uint16_t FilterLibrary::saveDataSize() const {
    uint16_t size = 0;
    // A size of 0 also stands for a filter that gives no answer.
    if (getInfo()(&size, KX_INFO_SAVE_SIZE) == 0) return 0;
    return size;
}

std::string FilterLibrary::buildDate() const {
    char date[16] = {};
    char time[16] = {};
    if (getInfo()(date, KX_INFO_BUILD_DATE) == 0) date[0] = '\0';
    if (getInfo()(time, KX_INFO_BUILD_TIME) == 0) time[0] = '\0';
    // The date is cut to 11 characters and the time to 8, the lengths of C's __DATE__ and
    // __TIME__; the zeroed buffers end anything shorter. If the filter answers neither question,
    // the result is a single space.
    date[11] = '\0';
    time[8] = '\0';
    return std::string(date) + " " + time;
}

}  // namespace ppt7::host

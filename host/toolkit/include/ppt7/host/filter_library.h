// FilterLibrary: the filter, loaded at run time.
//
// The library is opened (dlopen, LoadLibrary on Windows) and asked for its entry table through
// KxGetRtns, the only symbol looked up; every entry point is then called
// through that table, cast back to its own type. One FilterLibrary may serve
// any number of documents on any number of threads: the filter keeps all
// state of a document in the instance block it hands out.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ppt7/filter.h"

namespace ppt7::host {

class FilterLibrary {
public:
    // Loads the filter at `path`; throws Error(FilterLoad) when it cannot be
    // opened or has no usable entry table.
    static std::shared_ptr<const FilterLibrary> Load(const std::string& path);

    // Loads the filter from the first place that has one: `explicitPath` when
    // not empty, then $PPT7_FILTER, then ../lib (and the install library
    // directory) beside the running program, then beside the ppt7host library
    // itself, then the system's library search path.
    static std::shared_ptr<const FilterLibrary> LoadDefault(const std::string& explicitPath = "");

    // The places LoadDefault tries, in order (for messages and --help).
    static std::vector<std::string> SearchPath(const std::string& explicitPath = "");

    ~FilterLibrary();
    FilterLibrary(const FilterLibrary&) = delete;
    FilterLibrary& operator=(const FilterLibrary&) = delete;

    const std::string& path() const { return path_; }

    // Entry points, typed.
    KxStreamOpenFn streamOpen() const { return entry<KxStreamOpenFn>(KX_SLOT_STREAM_OPEN); }
    KxStreamFn streamSection() const { return entry<KxStreamFn>(KX_SLOT_STREAM_SECTION); }
    KxStreamFn streamRead() const { return entry<KxStreamFn>(KX_SLOT_STREAM_READ); }
    KxStreamFn streamTell() const { return entry<KxStreamFn>(KX_SLOT_STREAM_TELL); }
    KxStreamFn streamSeek() const { return entry<KxStreamFn>(KX_SLOT_STREAM_SEEK); }
    KxGetInfoFn getInfo() const { return entry<KxGetInfoFn>(KX_SLOT_GET_INFO); }
    KxGetDataFn getData() const { return entry<KxGetDataFn>(KX_SLOT_GET_DATA); }
    KxSetDataFn setData() const { return entry<KxSetDataFn>(KX_SLOT_SET_DATA); }
    KxAllocProcFn allocProc() const { return entry<KxAllocProcFn>(KX_SLOT_ALLOC_PROC); }
    KxFreeProcFn freeProc() const { return entry<KxFreeProcFn>(KX_SLOT_FREE_PROC); }
    KxSetUserFn setUser() const { return entry<KxSetUserFn>(KX_SLOT_SET_USER); }
    KxSetSoRtnFn setSoRtn() const { return entry<KxSetSoRtnFn>(KX_SLOT_SET_SO_RTN); }
    KxStreamCloseFn streamClose() const { return entry<KxStreamCloseFn>(KX_SLOT_STREAM_CLOSE); }

    // Information items.
    uint16_t saveDataSize() const;  // item 1
    std::string buildDate() const;  // items 8 and 9: "Mmm dd yyyy hh:mm:ss"

private:
    FilterLibrary() = default;
    template <typename Fn>
    Fn entry(int slot) const {
        return reinterpret_cast<Fn>(table_[slot]);
    }

    void* handle_ = nullptr;
    std::string path_;
    KxRoutine table_[KX_TABLE_FULL_SLOTS] = {};
};

}  // namespace ppt7::host

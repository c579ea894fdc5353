// The module handle, kept when the library is loaded into a process.
//
// A load-time constructor asks the dynamic loader for the base address of
// the object that holds this code; that address names the library the way a
// module handle names it on other systems.
#include "platform/module_handle.h"

#include <dlfcn.h>

namespace ppt7 {
namespace {

const void* gModuleHandle = nullptr;

__attribute__((constructor)) void KeepModuleHandle() {
    Dl_info info{};
    if (dladdr(static_cast<const void*>(&gModuleHandle), &info) != 0) gModuleHandle = info.dli_fbase;
}

}  // namespace

const void* ModuleHandle() { return gModuleHandle; }

}  // namespace ppt7

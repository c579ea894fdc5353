// The module handle on Windows: the DLL entry point keeps the handle that
// Windows passes at process attach, and returns TRUE for every reason.
#include <windows.h>

#include "platform/module_handle.h"

namespace ppt7 {
namespace {

HINSTANCE gModuleHandle = nullptr;

}  // namespace

const void* ModuleHandle() { return gModuleHandle; }

}  // namespace ppt7

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) ppt7::gModuleHandle = instance;
    return TRUE;
}

// Loading the filter on Windows: LoadLibraryW, GetProcAddress and the module
// file names of the program and of the toolkit's own module.
#include <windows.h>

#include <filesystem>
#include <string>

#include "dynamic_library.h"

namespace ppt7::host::dynamic_library {

const char* const kFilterFile = "ppt7filter.dll";
const char* const kSystemName = "ppt7filter.dll";

namespace {

std::wstring Wide(const std::string& utf8) {
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 1), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.c_str(), -1, out.data(), n);
    out.resize(out.size() - 1);
    return out;
}

std::string DirectoryOf(HMODULE module) {
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameW(module, buffer, static_cast<DWORD>(std::size(buffer)));
    if (n == 0 || n == std::size(buffer)) return {};
    auto u8 = std::filesystem::path(std::wstring(buffer, n)).parent_path().generic_u8string();
    return std::string(u8.begin(), u8.end());
}

}  // namespace

std::string ProgramDirectory() { return DirectoryOf(nullptr); }

std::string ToolkitDirectory() {
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(&ProgramDirectory), &self))
        return {};
    return DirectoryOf(self);
}

void* Open(const std::string& path, std::string* why) {
    std::wstring wide = Wide(path);
    for (wchar_t& c : wide)
        if (c == L'/') c = L'\\';
    HMODULE module = LoadLibraryW(wide.c_str());
    if (module == nullptr) {
        char text[256] = {};
        DWORD error = GetLastError();
        if (FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                           sizeof text, nullptr) == 0)
            std::snprintf(text, sizeof text, "error %lu", static_cast<unsigned long>(error));
        *why = text;
        while (!why->empty() && (why->back() == '\n' || why->back() == '\r' || why->back() == ' ')) why->pop_back();
    }
    return module;
}

KxGetRtnsFn FindGetRtns(void* library) {
    FARPROC symbol = GetProcAddress(static_cast<HMODULE>(library), "KxGetRtns");
    return reinterpret_cast<KxGetRtnsFn>(reinterpret_cast<void (*)()>(symbol));
}

void Close(void*) {
    // The DLL stays loaded: what it keeps for the process (its module handle,
    // its memory layer) stays valid, as on POSIX systems.
}

}  // namespace ppt7::host::dynamic_library

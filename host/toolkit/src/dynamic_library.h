// The system's side of loading the filter: where the running program and the
// toolkit lie, and opening a library and finding its KxGetRtns. dlopen on
// POSIX systems (dynamic_library_posix.cpp), LoadLibrary on Windows
// (dynamic_library_windows.cpp).
#pragma once

#include <string>

#include "ppt7/filter.h"

namespace ppt7::host::dynamic_library {

// The filter's file name ("libppt7filter.so", "ppt7filter.dll"), and the name
// under which the system's own search finds it.
extern const char* const kFilterFile;
extern const char* const kSystemName;

// The directory of the running program, and of the code of the toolkit
// itself (the program's, when the toolkit is built into it); empty when
// unknown. Paths use '/'.
std::string ProgramDirectory();
std::string ToolkitDirectory();

// Opens the library at `path`; null, with the reason in *why, when it cannot.
void* Open(const std::string& path, std::string* why);
// The library's KxGetRtns, or null.
KxGetRtnsFn FindGetRtns(void* library);
void Close(void* library);

}  // namespace ppt7::host::dynamic_library

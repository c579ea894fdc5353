// The library's module handle: the base address at which the library was
// loaded, kept once when it loads. The only global of the filter.
#pragma once

namespace ppt7 {

// The module handle, or null before the library has been loaded.
const void* ModuleHandle();

}  // namespace ppt7

// fuzz_stream: the input is a presentation stream, read from memory.
//
// Inputs whose size leaves 3 when divided by 4 are read by a host that
// leaves SoAbort by longjmp; all others by a host that returns from it.
#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ppt7::fuzz;
    auto file = ppt7::host::OpenMemory(std::vector<uint8_t>(data, data + size));
    ReadPresentation(*file, size, size % 4 == 3 ? AbortMode::LongJmp : AbortMode::Return);
    return 0;
}

// fuzz_stream: the input is a presentation stream, read from memory.
// The host's ways (how it leaves SoAbort, what it answers at breaks) follow
// the input's size (fuzz_host.h).
#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ppt7::fuzz;
    auto file = ppt7::host::OpenMemory(std::vector<uint8_t>(data, data + size));
    ReadPresentation(*file, size);
    return 0;
}

// fuzz_stream: the input is a presentation stream, read from memory.
// The host's ways (how it leaves SoAbort, what it answers at breaks) follow
// the input's size (fuzz_host.h).
#include <cstddef>
#include <cstdint>

#include "entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ppt7::fuzz::ReadStreamInput(data, size);
    return 0;
}

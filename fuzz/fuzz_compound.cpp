// fuzz_compound: the input is a compound file, read through the libgsf file
// objects of the host toolkit: the filter opens "PowerPoint Document" and the
// property set through them.
//
// Inputs libgsf does not take for a compound file are passed over. The
// host's ways follow the input's size, as in fuzz_stream.
#include <cstddef>
#include <cstdint>

#include "entries.h"

// libgsf warns about every damaged compound file it meets; the fuzzer meets
// millions of them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ppt7::fuzz::QuietGlib();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ppt7::fuzz::ReadCompoundInput(data, size);
    return 0;
}

// fuzz_compound: the input is a compound file, read through the libgsf file
// objects of the host toolkit: the filter opens "PowerPoint Document" and the
// property set through them.
//
// Inputs libgsf does not take for a compound file are passed over. The
// host's ways follow the input's size, as in fuzz_stream.
#include <glib.h>

#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"

// libgsf warns about every damaged compound file it meets; the fuzzer meets
// millions of them.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ppt7::fuzz;
    auto file = ppt7::host::OpenCompound(std::vector<uint8_t>(data, data + size));
    if (file == nullptr) return 0;
    ReadPresentation(*file, size);
    return 0;
}

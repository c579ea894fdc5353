// The entry logic of the two fuzz targets (entries.h).
#include "entries.h"

#include <glib.h>

#include <vector>

#include "fuzz_host.h"

namespace ppt7::fuzz {

void QuietGlib() {
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
}

void ReadStreamInput(const uint8_t* data, size_t size) {
    auto file = host::OpenMemory(std::vector<uint8_t>(data, data + size));
    ReadPresentation(*file, size);
}

bool ReadCompoundInput(const uint8_t* data, size_t size) {
    auto file = host::OpenCompound(std::vector<uint8_t>(data, data + size));
    if (file == nullptr) return false;
    ReadPresentation(*file, size);
    return true;
}

}  // namespace ppt7::fuzz

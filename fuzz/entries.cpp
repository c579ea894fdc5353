// The entry logic of the two fuzz targets (entries.h).
#include "entries.h"

#include <glib.h>

#include <vector>

namespace ppt7::fuzz {

void QuietGlib() {
    g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
}

ReadEnd ReadStreamInput(const uint8_t* data, size_t size) {
    auto file = host::OpenMemory(std::vector<uint8_t>(data, data + size));
    // The size also picks the host's behaviour: 7 gives longjmp on abort (7 % 4 == 3) and zero
    // answers at breaks (7 / 4 is odd).
    return ReadPresentation(*file, size);
}

std::optional<ReadEnd> ReadCompoundInput(const uint8_t* data, size_t size) {
    auto file = host::OpenCompound(std::vector<uint8_t>(data, data + size));
    // No value means nothing was read, unlike a ReadEnd with both flags false.
    if (file == nullptr) return std::nullopt;
    return ReadPresentation(*file, size);
}

}  // namespace ppt7::fuzz

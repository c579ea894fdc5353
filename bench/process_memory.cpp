// Resident memory from /proc/self/status.
#include "process_memory.h"

#include <cstdio>
#include <cstring>

namespace ppt7::bench {
namespace {

// The value of a "Name:   123 kB" line of /proc/self/status, in bytes.
uint64_t StatusBytes(const char* name) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (f == nullptr) return 0;
    char line[256];
    uint64_t value = 0;
    const size_t n = std::strlen(name);
    while (std::fgets(line, sizeof line, f) != nullptr) {
        // The colon must follow at once, so a longer field name with the same beginning does not
        // match.
        if (std::strncmp(line, name, n) == 0 && line[n] == ':') {
            unsigned long long kb = 0;
            // The scan skips the blanks before the number; 123 kB gives 125952 bytes. A line that
            // does not parse leaves 0.
            if (std::sscanf(line + n + 1, "%llu", &kb) == 1) value = kb * 1024;
            break;
        }
    }
    std::fclose(f);
    return value;
}

}  // namespace

uint64_t ResidentBytes() { return StatusBytes("VmRSS"); }
uint64_t PeakResidentBytes() { return StatusBytes("VmHWM"); }

bool ResetPeakResident() {
    std::FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (f == nullptr) return false;
    const bool ok = std::fputs("5", f) >= 0;
    // The text is buffered, so a refused write may show only at the close. Closing comes first in
    // the test so that it happens even when fputs failed.
    return std::fclose(f) == 0 && ok;
}

}  // namespace ppt7::bench

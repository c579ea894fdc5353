// The decimal text of the slide number and the special characters of a
// generated date.
#include "text/fields.h"

#include "core/host_calls.h"

namespace ppt7 {

void NumberText(char* buffer, uint16_t sectionCount) {
    uint32_t v = (sectionCount + 1u) % 65536u;
    uint32_t power = 1;
    while (power <= v / 10) power *= 10;
    int n = 0;
    for (; power > 0; power /= 10) {
        buffer[n++] = static_cast<char>('0' + v / power);
        v %= power;
    }
    buffer[n] = '\0';
}

void EmitDateField(uint16_t code, ProcBlock* proc) {
    if (code <= 6) {
        SoSpecialCharOut(proc, KX_SPECIAL_DATE);
    } else if (code <= 8) {
        SoSpecialCharOut(proc, KX_SPECIAL_DATE);
        SoCharOut(proc, 0x20);
        SoSpecialCharOut(proc, KX_SPECIAL_TIME);
    } else if (code <= 12) {
        SoSpecialCharOut(proc, KX_SPECIAL_TIME);
    }
}

}  // namespace ppt7

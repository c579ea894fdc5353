// The palette of a section (the slide's colour list, then the two masters')
// and MapColour, which turns document colours into host colours.
#include "items/palette.h"

#include "core/host_calls.h"

namespace ppt7 {
namespace {

// Emits the entries of one list; returns how many it holds.
uint16_t emitList(const ColourList* list, ProcBlock* proc) {
    int count = list->count;
    if (count > kColourListRoom) count = kColourListRoom;  // the decoder already keeps this
    if (count < 0) count = 0;
    for (int i = 0; i < count; ++i) {
        const ColourEntry& e = list->entries[i];
        SoPaletteEntry(proc, e.red, e.green, e.blue);
    }
    return static_cast<uint16_t>(count);
}

}  // namespace

void EmitPalette(MemHandle mainColours, MemHandle secondColours, ProcBlock* proc) {
    InstanceData& d = proc->data;
    SoPaletteBegin(proc);
    d.save.paletteMainBase = emitList(&d.save.slideColours, proc);
    uint16_t mainCount = 0;
    if (auto* list = static_cast<const ColourList*>(MemLock(mainColours))) {
        mainCount = emitList(list, proc);
        MemUnlock(mainColours);
    }
    d.save.paletteSecondBase = static_cast<uint16_t>(mainCount + d.save.paletteMainBase);
    if (auto* list = static_cast<const ColourList*>(MemLock(secondColours))) {
        emitList(list, proc);
        MemUnlock(secondColours);
    }
    SoPaletteEnd(proc);
    d.paletteLimit = d.save.paletteMainBase;
}

uint32_t MapColour(uint32_t colour, uint32_t mode, const ProcBlock* proc) {
    const InstanceData& d = proc->data;
    uint32_t index = colour >> 24;
    if (d.paletteLimit <= index) return 0x02000000u + (colour & 0x00FFFFFFu);
    switch (mode) {
        case 0:
            if (d.save.slideFlags.showMasterObjects == 1) return 0x01000000u + index;
            return 0x01000000u + ((d.save.paletteSecondBase + index) % 256u);
        case 1: return 0x01000000u + ((d.save.paletteMainBase + index) % 256u);
        case 2: return 0x01000000u + ((d.save.paletteSecondBase + index) % 256u);
        default:
            // Only the three modes are ever set; any other reads as the slide's.
            return 0x01000000u + index;
    }
}

}  // namespace ppt7

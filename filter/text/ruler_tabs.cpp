// A text frame's ruler and its tab stops.
#include "text/ruler_tabs.h"

#include <cstring>

#include "core/host_calls.h"
#include "core/index_lists.h"

namespace ppt7 {
namespace {

// Kinds 0, 1 and 2 become 4, 2 and 3; anything else becomes 1. Only kind 0 sets a character, the
// ASCII full stop.
TabStopInfo HostTabStop(const TabStopPair& pair) {
    TabStopInfo stop{};
    switch (pair.kind) {
        case 0:
            stop.kind = 4;
            stop.character = 0x2E;
            break;
        case 1: stop.kind = 2; break;
        case 2: stop.kind = 3; break;
        default: stop.kind = 1; break;
    }
    stop.position = static_cast<int32_t>(pair.position);
    return stop;
}

}  // namespace

void EmitRulerAndTabs(const RulerAtom& ruler, uint32_t index, ProcBlock* proc) {
    SaveData& save = proc->data.save;
    SoTextAttr(proc, KX_TEXT_RULER, ruler.words[11], 0, 0);
    const uint32_t tabWord = ruler.words[12];
    // The test is signed, so a word with its top bit set counts as no stops, just like 0.
    if (static_cast<int32_t>(tabWord) > 0) {
        save.tabsActive = 1;
        SoTextAttr(proc, KX_TEXT_TABS_BEGIN, 0, 0, 0);
        const MemHandle tabs = TabsAt(proc->data.index, index);
        uint32_t count = tabWord & 0xFFFF;
        const uint32_t held = MemSize(tabs) / sizeof(TabStopPair);
        // The count is cut to the whole pairs in the block: a claimed 10 with room for 4 sends 4.
        if (count > held) count = held;
        for (uint32_t k = 0; k < count; ++k) {
            TabStopPair pair;
            std::memcpy(&pair, static_cast<const uint8_t*>(MemLock(tabs)) + sizeof pair * k, sizeof pair);
            // Unlocked before the host is called, so a host leaving by longjmp leaves no lock
            // behind.
            MemUnlock(tabs);
            const TabStopInfo stop = HostTabStop(pair);
            SoTabStop(proc, &stop);
        }
        SoTextAttr(proc, KX_TEXT_TABS_END, 0, 0, 0);
    } else if (save.tabsActive == 1) {
        // Cleared so that later frames without stops don't send the empty list again.
        save.tabsActive = 0;
        SoTextAttr(proc, KX_TEXT_TABS_BEGIN, 0, 0, 0);
        SoTextAttr(proc, KX_TEXT_TABS_END, 0, 0, 0);
    }
}

}  // namespace ppt7

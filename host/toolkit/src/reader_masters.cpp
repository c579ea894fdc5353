// ReaderImpl's kept masters (MasterObjects::Kept): a master's objects are
// read under the first slide that shows the master in a given state; every
// later slide in that state passes over the master phase, its saved state
// moved on as the phase would have moved it, so that its own objects come
// exactly as after the phase (colour mode, tab stops, the counters of
// picture tags, bullets and frames).
#include <algorithm>
#include <cstring>
#include <tuple>

#include "reader_impl.h"

namespace ppt7::host {

namespace {

void PutWord(uint8_t* data, size_t offset, uint32_t v) { std::memcpy(data + offset, &v, sizeof v); }

void Append(std::string& key, const uint8_t* data, size_t offset, size_t size) {
    key.append(reinterpret_cast<const char*>(data + offset), size);
}

void AppendWord(std::string& key, uint32_t v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); }

// What the master phase leaves behind that the slide's own objects read:
// copied from the kept master's end state.
struct Span {
    size_t offset, size;
};
constexpr Span kLeftBehind[] = {
    {KX_SAVE_MASTER_PHASE_OFFSET, 4},      {KX_SAVE_COLOUR_MODE_OFFSET, 4},
    {KX_SAVE_COLOUR_MODE_COPY_OFFSET, 4},  {KX_SAVE_MASTER_LIST_END_OFFSET, 4},
    {KX_SAVE_SKIP_MASTER_STYLE_OFFSET, 4}, {KX_SAVE_PLACEHOLDER_KIND_OFFSET, 1},
    {KX_SAVE_SHAPE_ROTATED_OFFSET, 4},     {KX_SAVE_SHAPE_ATOM_OFFSET, KX_SAVE_SHAPE_ATOM_SIZE},
    {KX_SAVE_TABS_ACTIVE_OFFSET, 4},
};
// Counters the phase raises: raised by as much on every slide.
constexpr size_t kCounters[] = {KX_SAVE_PICTURE_SHAPE_TAG_OFFSET, KX_SAVE_PICTURE_FILL_TAG_OFFSET,
                                KX_SAVE_BULLET_TAG_OFFSET};

// The longest stored text read into a key; a longer one is keyed by its place.
constexpr uint32_t kLongestKeyText = 4096;

}  // namespace

// What the master phase reads of the slide's state, and no more (two slides
// that differ elsewhere share the master): the master, the palette bases,
// the flags that choose the colour mode (the slide flags' bytes 16 and 17:
// shows the master's objects, follows its scheme), which placeholders are
// drawn and with what text (the header and footer words: show date,
// automatic date, a 16-bit date format, fixed date, show number, a flag,
// show footer; and the stored date and footer texts they show, by their
// bytes when the stream can be read beside the filter), a turned shape left
// open, and the colours of the palette. The tab stops an earlier frame left
// are read only by a master that draws text frames (KeptState::readsTabs).
std::string ReaderImpl::MasterKey(const uint8_t* data) const {
    std::string key;
    Append(key, data, KX_SAVE_MASTER_REF_OFFSET, 4);
    Append(key, data, KX_SAVE_PALETTE_BASES_OFFSET, 4);
    Append(key, data, KX_SAVE_SLIDE_FLAGS_OFFSET + 16, 2);
    Append(key, data, KX_SAVE_PLACEHOLDER_KIND_OFFSET, 1);
    Append(key, data, KX_SAVE_SHAPE_ROTATED_OFFSET, 4);
    const uint8_t* settings = data + KX_SAVE_HEADER_FOOTER_OFFSET;
    const bool showDate = SavedWord(settings, 0) != 0, autoDate = SavedWord(settings, 4) != 0;
    uint16_t dateFormat;
    std::memcpy(&dateFormat, settings + 8, 2);
    const bool fixedDate = SavedWord(settings, 10) != 0, showNumber = SavedWord(settings, 14) != 0;
    const bool showFooter = SavedWord(settings, 22) != 0;
    const uint32_t text1 = SavedWord(data, KX_SAVE_HF_TEXT1_LENGTH_OFFSET);
    const uint32_t text3 = SavedWord(data, KX_SAVE_HF_TEXT3_LENGTH_OFFSET);
    const bool storedDate = showDate && !autoDate && fixedDate && text1 != 0;
    const bool footer = showFooter && text3 != 0;
    key += {static_cast<char>(showDate), static_cast<char>(autoDate), static_cast<char>(storedDate),
            static_cast<char>(showNumber), static_cast<char>(showFooter), static_cast<char>(footer)};
    AppendWord(key, showDate && autoDate ? dateFormat : 0);
    for (auto [pos, length, shown] : {std::tuple{KX_SAVE_HF_TEXT1_POS_OFFSET, text1, storedDate},
                                      std::tuple{KX_SAVE_HF_TEXT3_POS_OFFSET, text3, footer}}) {
        if (!shown) continue;
        const uint32_t at = SavedWord(data, pos);
        AppendWord(key, length);
        if (options.streamBytes && length <= kLongestKeyText) {
            std::vector<uint8_t> text = options.streamBytes(at, length);
            AppendWord(key, static_cast<uint32_t>(text.size()));
            key.append(text.begin(), text.end());
        } else {
            AppendWord(key, at);
        }
    }
    AppendWord(key, static_cast<uint32_t>(palette.size()));
    for (const Rgb& c : palette) key += {static_cast<char>(c.r), static_cast<char>(c.g), static_cast<char>(c.b)};
    return key;
}

bool ReaderImpl::KeepMaster(uint8_t* data) {
    std::string key = MasterKey(data);
    const uint32_t number = (SavedWord(data, KX_SAVE_SECTION_COUNT_OFFSET) & 0xFFFF) + 1;
    const uint32_t tabs = SavedWord(data, KX_SAVE_TABS_ACTIVE_OFFSET);
    auto found = keptMasters.find(key);
    const KeptState* match = nullptr;
    if (found != keptMasters.end())
        for (const KeptState& k : found->second)
            if (!k.readsTabs || SavedWord(k.before.data(), KX_SAVE_TABS_ACTIVE_OFFSET) == tabs) match = &k;
    if (match == nullptr) {
        // Past the most kept, a master is read on every slide that shows it,
        // as without keeping: a deck of a new state a slide costs a slide's
        // memory at a time, not its masters all together.
        if (nextMasterId > kMostKeptMasters) return false;
        PendingMaster pending;
        pending.key = std::move(key);
        std::memcpy(pending.before.data(), data, KX_SAVE_DATA_SIZE);
        pendingMaster = std::move(pending);
        Emit(MasterShown{nextMasterId, false, number});
        return false;
    }
    const KeptState& k = *match;
    for (const Span& span : kLeftBehind) std::memcpy(data + span.offset, k.after.data() + span.offset, span.size);
    if (!k.readsTabs) PutWord(data, KX_SAVE_TABS_ACTIVE_OFFSET, tabs);  // as this slide's earlier frames left them
    for (size_t counter : kCounters)
        PutWord(data, counter, SavedWord(data, counter) + (SavedWord(k.after.data(), counter) - SavedWord(k.before.data(), counter)));
    uint16_t items, itemsBefore, itemsAfter;
    std::memcpy(&items, data + KX_SAVE_ITEM_COUNTER_OFFSET, 2);
    std::memcpy(&itemsBefore, k.before.data() + KX_SAVE_ITEM_COUNTER_OFFSET, 2);
    std::memcpy(&itemsAfter, k.after.data() + KX_SAVE_ITEM_COUNTER_OFFSET, 2);
    items = static_cast<uint16_t>(items + static_cast<uint16_t>(itemsAfter - itemsBefore));
    std::memcpy(data + KX_SAVE_ITEM_COUNTER_OFFSET, &items, 2);
    PutWord(data, KX_SAVE_READ_POS_OFFSET, SavedWord(data, KX_SAVE_BODY_START_OFFSET));
    Emit(MasterShown{k.id, true, number});
    return true;
}

// The phase has ended at the first stop where the filter is no longer in
// it. At the slide's body start nothing of the slide's own has been read:
// that is the end state. Past it (the master's last records drew nothing, so
// the phase ended without a stop), the end state is the last stop inside the
// phase with what the end of the phase changes: the phase, the colour modes
// (which the slide's own records never change) and no placeholder.
void ReaderImpl::NoteMasterStop(const uint8_t* data, bool atBodyStart) {
    PendingMaster& p = *pendingMaster;
    if (p.sectionStart) {
        p.sectionStart = false;
        return;
    }
    if (SavedWord(data, KX_SAVE_MASTER_PHASE_OFFSET) != 0) {
        if (!p.last) p.last.emplace();
        std::memcpy(p.last->data(), data, KX_SAVE_DATA_SIZE);
        return;
    }
    KeptState kept;
    kept.before = p.before;
    if (atBodyStart) {
        std::memcpy(kept.after.data(), data, KX_SAVE_DATA_SIZE);
    } else if (p.last) {
        kept.after = *p.last;
        for (size_t offset : {KX_SAVE_MASTER_PHASE_OFFSET, KX_SAVE_COLOUR_MODE_OFFSET, KX_SAVE_COLOUR_MODE_COPY_OFFSET,
                              KX_SAVE_MASTER_LIST_END_OFFSET})
            std::memcpy(kept.after.data() + offset, data + offset, 4);
        kept.after[KX_SAVE_PLACEHOLDER_KIND_OFFSET] = 0;
    } else {
        pendingMaster.reset();  // it drew nothing: nothing to keep
        return;
    }
    // A master without text frames (nor picture fills: the frame counter
    // counts both) never reads or changes the tab stops left open.
    kept.readsTabs = std::memcmp(kept.before.data() + KX_SAVE_ITEM_COUNTER_OFFSET,
                                 kept.after.data() + KX_SAVE_ITEM_COUNTER_OFFSET, 2) != 0;
    kept.id = nextMasterId++;
    keptMasters[std::move(p.key)].push_back(kept);
    pendingMaster.reset();
}

}  // namespace ppt7::host

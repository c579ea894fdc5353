// The section start (KxStreamSection): announces a slide's section, hands
// out the document properties with the first one, reads the records that
// lead the slide, emits the palette, the background fill and the drawing
// header, and leaves the reading state from which KxStreamRead draws the
// slide.
#include "section/section_start.h"

#include <cstring>
#include <type_traits>

#include "core/host_calls.h"
#include "core/read_buffer.h"
#include "fill/fill.h"
#include "items/palette.h"
#include "records/record_reader.h"
#include "section/properties.h"

namespace ppt7 {
namespace {

constexpr uint32_t kDocumentKind = 7;
constexpr uint32_t kUnitsPerInch = 576;
constexpr uint32_t kHeaderFlags = 0x10000002u;

// The records that lead a slide; the loop ends when it has seen all five.
enum SectionSeen : uint8_t {
    SEEN_FLAGS = 0x01,
    SEEN_SLIDE_ATOM = 0x02,
    SEEN_COLOURS = 0x04,
    SEEN_FRAME = 0x08,
    SEEN_STYLE = 0x10,
    SEEN_ALL = 0x1F,
};

// The state of one run of the section loop. Plain data: it lives on the
// stack of a walk that a host may leave by longjmp.
struct SectionRead {
    uint8_t seen;
    uint32_t hfCount;      // text atoms met in the header/footer container
    uint32_t lastNextPos;  // nextPos of the record that completed the set
};
static_assert(std::is_trivially_destructible_v<SectionRead>, "a longjmp may skip it");

// With the first section: the properties of the "SummaryInformation"
// property set, when the file holds one. The reader is reachable from
// propertyReader while it is open, so an abort or a longjmp out of a host
// routine still frees it.
void emitProperties(HostFile* file, ProcBlock* proc) {
    if (file == nullptr || file->open == nullptr) return;
    KxOpenRequest request;
    std::memset(&request, 0, sizeof request);
    request.parent = file;
    std::memcpy(request.name, KX_PROPERTY_STREAM_NAME, sizeof KX_PROPERTY_STREAM_NAME);
    HostFile* propertyFile = nullptr;
    if (file->open(&propertyFile, KX_OPEN_KIND_STREAM, &request, KX_OPEN_FLAG) != 0 || propertyFile == nullptr) return;
    ReadBuffer* reader = ReadBufferCreate(propertyFile);
    if (reader != nullptr) {
        proc->data.reader.propertyReader = reader->memHandle;
        EmitDocumentProperties(proc);
        proc->data.reader.propertyReader = 0;
        ReadBufferDestroy(reader);
    }
    if (propertyFile->close != nullptr) propertyFile->close(propertyFile);
}

// A text atom's payload starts its length before the atom's end.
uint32_t textStart(const RecordInfo& r) { return r.nextPos - r.length; }

void takeFirstText(const RecordInfo& r, SaveData& save) {
    save.hfText1Pos = textStart(r);
    save.hfText1Length = r.length;
}

void takeThirdText(const RecordInfo& r, SaveData& save) {
    save.hfText3Pos = textStart(r);
    save.hfText3Length = r.length;
}

// The header/footer container: its first and third text atoms and its
// header/footer atom (which the record reader keeps in headerFooter). The
// step ends when it has seen two text atoms and the atom, or at the end of
// the container: real files hold containers with the atom alone, and reading
// on from there would take the next slide's records for this one's.
void readHeaderFooter(const RecordInfo& container, SectionRead* s, ProcBlock* proc) {
    SaveData& save = proc->data.save;
    const uint32_t end = container.kind == kContainerKind ? container.nextPos + container.length : container.nextPos;
    s->hfCount = 0;
    bool sawAtom = false;
    while (!(s->hfCount == 2 && sawAtom) && TellStream(proc) < end) {
        const RecordInfo r = ReadRecord(proc, RM_SECTION);
        if (r.type == RT_TEXT_ATOM) {
            if (s->hfCount == 0) takeFirstText(r, save);
            if (s->hfCount == 2) takeThirdText(r, save);
            ++s->hfCount;
        } else if (r.type == RT_HEADER_FOOTER_ATOM) {
            sawAtom = true;
        }
        ReleaseRecord(r);
    }
}

// The section loop: reads records until the slide's flags, slide atom,
// colour list, frame shape and style have all been seen.
void readSectionRecords(SectionRead* s, DrawingHeader* header, ProcBlock* proc) {
    InstanceData& d = proc->data;
    while (s->seen != SEEN_ALL) {
        const RecordInfo r = ReadRecord(proc, RM_SECTION);
        s->lastNextPos = r.nextPos;
        switch (r.type) {
            case RT_SLIDE_FLAGS:  // decoded into slideFlags
                s->seen |= SEEN_FLAGS;
                break;
            case RT_SLIDE_ATOM:
                if (const auto* atom = static_cast<const SlideAtom*>(MemLock(r.data))) {
                    d.save.masterRef = atom->masterRef;
                    MemUnlock(r.data);
                }
                s->seen |= SEEN_SLIDE_ATOM;
                break;
            case RT_COLOUR_LIST:  // decoded into slideColours
                s->seen |= SEEN_COLOURS;
                break;
            case RT_SHAPE:
                if (const auto* shape = static_cast<const ShapeAtom*>(MemLock(r.data))) {
                    d.save.shapeAtom.frameLeft = header->left = shape->frameLeft;
                    d.save.shapeAtom.frameTop = header->top = shape->frameTop;
                    d.save.shapeAtom.frameRight = header->right = shape->frameRight;
                    d.save.shapeAtom.frameBottom = header->bottom = shape->frameBottom;
                    MemUnlock(r.data);
                }
                header->size = sizeof(DrawingHeader);
                header->horizontalResolution = kUnitsPerInch;
                header->verticalResolution = kUnitsPerInch;
                header->flags = kHeaderFlags;
                s->seen |= SEEN_FRAME;
                break;
            case RT_STYLE:
                // The slide's own style, held until the background is built; a
                // later one replaces it.
                if (d.sectionStyle != 0) MemFree(d.sectionStyle);
                d.sectionStyle = r.data;
                s->seen |= SEEN_STYLE;
                continue;  // the block is kept, not released
            case RT_SLIDE_SKIPPED:
                // A container whose contents the section start passes over.
                if (r.kind == kContainerKind) SeekForward(proc, r.nextPos + r.length);
                break;
            case RT_HEADER_FOOTER: readHeaderFooter(r, s, proc); break;
            case RT_TEXT_ATOM:
                // The third header/footer text may follow the container.
                if (s->hfCount == 2) takeThirdText(r, d.save);
                break;
            default: break;
        }
        ReleaseRecord(r);
    }
}

// The background of the drawing header: the fill of the master's style when
// the slide follows its master's background, else of the slide's own style.
// Sets colourMode for the fill's colours.
void buildBackground(const SectionRead* s, DrawingHeader* header, ProcBlock* proc) {
    InstanceData& d = proc->data;
    const SlideFlagsAtom& flags = d.save.slideFlags;
    const bool followScheme = flags.followMasterScheme == 1;
    MemHandle styleHandle = 0;
    uint32_t position = 0;
    if (flags.followMasterBackground == 1) {
        const uint32_t masterRef = d.save.masterRef;
        if (masterRef == d.save.mainMasterId || d.index.slideListEmpty == 1) {
            styleHandle = d.index.mainMasterStyle;
            position = d.index.mainMasterStyleEnd;
            d.save.colourMode = followScheme ? 1 : 0;
        } else if (masterRef == d.save.secondMasterId) {
            styleHandle = d.index.secondMasterStyle;
            position = d.index.secondMasterStyleEnd;
            d.save.colourMode = followScheme ? 2 : 0;
        } else {
            return;  // a master this presentation does not have: no background
        }
    } else {
        styleHandle = d.sectionStyle;
        position = s->lastNextPos;
        d.save.colourMode = 0;
    }

    // A copy, so that no block stays locked across the host calls of the fill.
    StyleAtom style;
    const auto* held = static_cast<const StyleAtom*>(MemLock(styleHandle));
    if (held == nullptr) return;
    std::memcpy(&style, held, sizeof style);
    MemUnlock(styleHandle);

    BrushInfo brush{};
    const uint32_t background = BuildFill(&brush, &style, FILL_FOR_BACKGROUND, position, proc);
    header->brushStyle = brush.style;
    header->brushColour = brush.colour;
    header->brushExtra = brush.extra;
    header->background = MapColour(background, d.save.colourMode, proc);
}

}  // namespace

void StartSection(HostFile* file, ProcBlock* proc) {
    InstanceData& d = proc->data;
    SectionRead s{};
    DrawingHeader header;
    std::memset(&header, 0, sizeof header);

    if (d.save.sectionCount != 0) SeekStream(proc, d.save.nextSectionStart);
    SoSectionKind(proc, kDocumentKind);
    if (d.save.sectionCount == 0) emitProperties(file, proc);

    readSectionRecords(&s, &header, proc);
    EmitPalette(d.index.mainMasterColours, d.index.secondMasterColours, proc);
    buildBackground(&s, &header, proc);
    if (d.sectionStyle != 0) MemFree(d.sectionStyle);
    d.sectionStyle = 0;
    SoDrawingHeader(proc, &header);

    d.save.bodyStart = TellStream(proc);
    d.save.skipMasterStyle = 1;
    d.save.masterPhase = 1;
    d.save.colourMode = 0;
    d.save.colourModeCopy = 0;
    if (d.save.slideFlags.showMasterObjects == 1)
        SeekStream(proc, d.save.slideListStart + d.save.slideListSize);  // the master list follows
    else
        d.save.masterPhase = 0;
    d.save.itemCounter = 0;
}

void ReleaseSectionBlocks(ProcBlock* proc) {
    InstanceData& d = proc->data;
    if (d.sectionStyle != 0) MemFree(d.sectionStyle);
    d.sectionStyle = 0;
    if (d.reader.propertyReader != 0) {
        ReadBuffer* reader = static_cast<ReadBuffer*>(MemAddress(d.reader.propertyReader));
        d.reader.propertyReader = 0;
        if (reader != nullptr) {
            HostFile* file = ReadBufferDestroy(reader);
            if (file != nullptr && file->close != nullptr) file->close(file);
        }
    }
}

}  // namespace ppt7

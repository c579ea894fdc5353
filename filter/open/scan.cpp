// The open walk: the presentation stream found, the byte order chosen, and
// the one scan over the record tree that indexes fonts, pictures, rulers and
// tab stops, the two masters and the slide list; and the release of what it
// built.
#include "open/open.h"

#include <cstring>
#include <type_traits>

#include "core/index_lists.h"
#include "records/record_reader.h"

namespace ppt7 {
namespace {

constexpr uint32_t kDocumentKind = 7;
constexpr char kFormatName[] = "PowerPoint";
constexpr uint32_t kMaxFonts = 255;  // fontCount is 8 bits wide

enum ScanState { AT_TOP, IN_ENVIRONMENT, IN_SLIDE_LIST, IN_MASTER_LIST };
enum ListMode { NO_LIST, PICTURE_LIST, FONT_LIST, RULER_LIST };
enum Master { NO_MASTER, MAIN_MASTER, SECOND_MASTER };

// Where the scan stands. Plain values only: a host may leave the walk by
// longjmp from SoAbort, and every block lives in the ProcBlock.
struct Scan {
    ScanState state = AT_TOP;
    ListMode listMode = NO_LIST;
    Master master = NO_MASTER;
    uint32_t environmentEnd = 0;
    uint32_t masterListEnd = 0;
    uint32_t masterEnd[3] = {0, 0, 0};  // by Master: nextPos + length of its container
    bool environmentDone = false, slideListDone = false, masterListDone = false;
};
static_assert(std::is_trivially_destructible_v<Scan>, "a longjmp may skip it");

// The end of a container: its first child plus its length (for a record of
// such a type written as an atom, its end).
uint32_t ContainerEnd(const RecordInfo& r) { return r.kind == kContainerKind ? r.nextPos + r.length : r.nextPos; }

// The position of a record's header.
uint32_t HeaderPos(const RecordInfo& r) {
    return r.kind == kContainerKind ? r.nextPos - 16 : r.nextPos - r.length - 16;
}

void FreeBlock(MemHandle handle) {
    if (handle != 0) MemFree(handle);
}

// The four lists of the index. Their fields are packed members of the
// index part, so they are read and written by value here.
enum IndexList { FONTS, PICTURES, RULERS, TABS };
struct ListFields {
    MemHandle list;
    uint32_t length;  // entries the list holds
};

ListFields Fields(const IndexPart& d, IndexList which) {
    switch (which) {
        case FONTS: return {d.fontList, d.fontListLength};
        case PICTURES: return {d.pictureList, d.pictureListLength};
        case RULERS: return {d.rulerList, d.rulerListLength};
        case TABS: return {d.tabList, d.tabListLength};
    }
    return {0, 0};
}

void SetFields(IndexPart& d, IndexList which, ListFields f) {
    switch (which) {
        case FONTS: d.fontList = f.list, d.fontListLength = f.length; break;
        case PICTURES: d.pictureList = f.list, d.pictureListLength = f.length; break;
        case RULERS: d.rulerList = f.list, d.rulerListLength = f.length; break;
        case TABS: d.tabList = f.list, d.tabListLength = f.length; break;
    }
}

// Appends an item to one of the lists. False when memory cannot be had.
template <typename Item>
bool Append(IndexPart& d, IndexList which, const Item& item) {
    const ListFields f = Fields(d, which);
    const MemHandle grown = AppendEntry(f.list, f.length, &item, sizeof item);
    if (grown == 0) return false;
    SetFields(d, which, ListFields{grown, f.length + 1});
    return true;
}

// The handle lists own their blocks: a block that is not listed is freed.
bool AppendOwned(IndexPart& d, IndexList which, MemHandle block) {
    if (Append(d, which, block)) return true;
    FreeBlock(block);
    return false;
}

bool AppendFont(IndexPart& d, MemHandle font) {
    if (d.fontListLength >= kMaxFonts) {
        FreeBlock(font);  // beyond the 255 fonts an 8-bit index can name
        return true;
    }
    return AppendOwned(d, FONTS, font);
}

bool AppendTabs(IndexPart& d, MemHandle tabs) { return AppendOwned(d, TABS, tabs); }

bool AppendRuler(IndexPart& d, const RulerAtom& ruler) { return Append(d, RULERS, ruler); }

bool AppendPicture(IndexPart& d, uint32_t recordPos) { return Append(d, PICTURES, PictureEntry{recordPos, 0, 0}); }

// A 2018 reserved slot: an empty entry in the list being read.
bool AppendReserved(IndexPart& d, ListMode mode) {
    switch (mode) {
        case FONT_LIST: return AppendFont(d, 0);
        case PICTURE_LIST: return AppendPicture(d, 0);
        case RULER_LIST: return AppendRuler(d, RulerAtom{}) && AppendTabs(d, 0);
        case NO_LIST: return true;
    }
    return true;
}

// A record inside the environment. False when an index list cannot grow.
bool InEnvironment(ProcBlock* proc, Scan& scan, const RecordInfo& r) {
    IndexPart& d = proc->data.index;
    switch (r.type) {
        case RT_FONT_LIST: scan.listMode = FONT_LIST; return true;
        case RT_PICTURE_LIST: scan.listMode = PICTURE_LIST; return true;
        case RT_RULER_LIST: scan.listMode = RULER_LIST; return true;
        case RT_RESERVED_SLOT: return AppendReserved(d, scan.listMode);
        case RT_PICTURE:
        case RT_PICTURE_ALT: return AppendPicture(d, HeaderPos(r));
        case RT_RULER: {
            // An atom block that could not be had still takes its index.
            RulerAtom ruler{};
            if (r.data != 0) {
                std::memcpy(&ruler, MemLock(r.data), sizeof ruler);
                MemUnlock(r.data);
                MemFree(r.data);
            }
            return AppendRuler(d, ruler);
        }
        case RT_FONT: return AppendFont(d, r.data);
        case RT_TAB_STOPS: return AppendTabs(d, r.data);
        default: ReleaseRecord(r); return true;
    }
}

void InSlideList(ProcBlock* proc, Scan& scan, const RecordInfo& r) {
    InstanceData& d = proc->data;
    if (r.type != RT_SLIDE_LIST_ATOM) {
        ReleaseRecord(r);
        return;
    }
    if (r.data != 0) {
        SlideListAtom atom;
        std::memcpy(&atom, MemLock(r.data), sizeof atom);
        MemUnlock(r.data);
        if (atom.value == 0) d.index.slideListEmpty = 1;
        MemFree(r.data);
    }
    scan.state = AT_TOP;
    scan.slideListDone = true;
    SeekForward(proc, d.save.slideListStart + d.save.slideListSize);
}

// Keeps `block` in a master's place, freeing what the place held before.
void Keep(MemHandle& place, MemHandle block) {
    FreeBlock(place);
    place = block;
}

void InMasterList(ProcBlock* proc, Scan& scan, const RecordInfo& r) {
    InstanceData& d = proc->data;
    const bool main = scan.master == MAIN_MASTER;
    switch (r.type) {
        case RT_MAIN_MASTER:
        case RT_SLIDE:
            scan.master = r.type == RT_MAIN_MASTER ? MAIN_MASTER : SECOND_MASTER;
            scan.masterEnd[scan.master] = ContainerEnd(r);
            ReleaseRecord(r);
            return;
        case RT_SLIDE_ATOM:
            if (r.data != 0 && scan.master != NO_MASTER) {
                SlideAtom atom;
                std::memcpy(&atom, MemLock(r.data), sizeof atom);
                MemUnlock(r.data);
                if (main)
                    d.save.mainMasterId = atom.identifier;
                else
                    d.save.secondMasterId = atom.identifier;
            }
            ReleaseRecord(r);
            return;
        case RT_COLOUR_LIST: {
            if (scan.master == NO_MASTER) {
                ReleaseRecord(r);
                return;
            }
            MemHandle place = main ? d.index.mainMasterColours : d.index.secondMasterColours;
            Keep(place, r.data);
            if (main)
                d.index.mainMasterColours = place;
            else
                d.index.secondMasterColours = place;
            return;
        }
        case RT_STYLE: {
            if (scan.master == NO_MASTER) {
                ReleaseRecord(r);
                return;
            }
            MemHandle place = main ? d.index.mainMasterStyle : d.index.secondMasterStyle;
            Keep(place, r.data);
            if (main) {
                d.index.mainMasterStyle = place;
                d.index.mainMasterStyleEnd = r.nextPos;
            } else {
                d.index.secondMasterStyle = place;
                d.index.secondMasterStyleEnd = r.nextPos;
            }
            SeekForward(proc, scan.masterEnd[scan.master]);
            return;
        }
        default: ReleaseRecord(r); return;
    }
}

void AtTop(ProcBlock* proc, Scan& scan, const RecordInfo& r) {
    InstanceData& d = proc->data;
    ReleaseRecord(r);
    if (r.type == RT_ENVIRONMENT) {
        scan.state = IN_ENVIRONMENT;
        scan.environmentEnd = ContainerEnd(r);
    } else if (r.type == RT_LIST && r.instance == kSlideListInstance) {
        scan.state = IN_SLIDE_LIST;
        d.save.slideListStart = r.nextPos;
        d.save.slideListSize = r.length;
        d.index.fontCount = static_cast<uint8_t>(d.index.fontListLength);
        d.index.pictureCount = d.index.pictureListLength;
        d.index.rulerCount = d.index.rulerListLength;
        d.index.tabCount = d.index.tabListLength;
    } else if (r.type == RT_LIST && r.instance == kMasterListInstance) {
        scan.state = IN_MASTER_LIST;
        scan.masterListEnd = ContainerEnd(r);
    }
}

// True when no byte follows the reader's position; the reader stays there.
bool AtEndOfData(ProcBlock* proc) {
    ReadBuffer* reader = StreamReader(proc);
    const uint32_t here = ReadBufferTell(reader);
    const bool end = ReadByte(reader) < 0;
    ReadBufferSeek(reader, here, 0);
    return end;
}

// The scan over the record tree. False when an index list cannot grow.
bool RunScan(ProcBlock* proc) {
    Scan scan;
    while (!(scan.environmentDone && scan.slideListDone && scan.masterListDone)) {
        const RecordInfo r = ReadRecord(proc, RM_SCAN);
        switch (scan.state) {
            case AT_TOP: AtTop(proc, scan, r); break;
            case IN_ENVIRONMENT:
                if (!InEnvironment(proc, scan, r)) return false;
                break;
            case IN_SLIDE_LIST: InSlideList(proc, scan, r); break;
            case IN_MASTER_LIST: InMasterList(proc, scan, r); break;
        }
        if (scan.state == IN_ENVIRONMENT && r.nextPos >= scan.environmentEnd) {
            scan.state = AT_TOP;
            scan.environmentDone = true;
        }
        // The master list ends with the record that reaches its end. A style
        // atom that is not its master's last child sends the reader past the
        // master, but the list goes on until the next record is handled; when
        // the stream ends there, there is no such record and the list ends.
        if (scan.state == IN_MASTER_LIST &&
            (r.nextPos >= scan.masterListEnd || (TellStream(proc) >= scan.masterListEnd && AtEndOfData(proc)))) {
            scan.state = AT_TOP;
            scan.masterListDone = true;
        }
    }
    return true;
}

// The presentation stream: the file itself, or "PowerPoint Document" inside
// a compound file. Null when a compound file has no such stream.
HostFile* PresentationStream(HostFile* file, bool& owned) {
    owned = false;
    if (file->getInfo == nullptr || file->getInfo(file, KX_FILE_INFO_COMPOUND, nullptr) != 0) return file;
    KxOpenRequest request;
    std::memset(&request, 0, sizeof request);
    request.parent = file;
    std::memcpy(request.name, KX_STREAM_NAME, sizeof KX_STREAM_NAME);
    HostFile* stream = nullptr;
    if (file->open == nullptr || file->open(&stream, KX_OPEN_KIND_STREAM, &request, KX_OPEN_FLAG) != 0 ||
        stream == nullptr)
        return nullptr;
    owned = true;
    return stream;
}

}  // namespace

int16_t OpenPresentation(HostFile* file, FilterInfo* info, ProcBlock* proc) {
    InstanceData& d = proc->data;
    std::memset(&d, 0, sizeof d);

    if (info != nullptr) {
        info->kindCode = kDocumentKind;
        info->charSet = KX_CHARSET_SINGLE;
        std::memcpy(info->formatName, kFormatName, sizeof kFormatName);
    }
    d.reader.charsetId = KX_CHARSET_SINGLE;

    if (file == nullptr) return KX_ERR_NO_STREAM;
    bool owned = false;
    HostFile* stream = PresentationStream(file, owned);
    if (stream == nullptr) return KX_ERR_NO_STREAM;
    ReadBuffer* reader = ReadBufferCreate(stream);
    if (reader == nullptr) {
        if (owned && stream->close != nullptr) stream->close(stream);
        return KX_ERR_MEMORY;
    }
    d.reader.streamReader = reader->memHandle;
    d.reader.ownStream = owned ? 1 : 0;

    // The first byte chooses the byte order; it is read again with the first record.
    const ByteOrder order = ReadByte(reader) == 3 ? BYTE_ORDER_LITTLE : BYTE_ORDER_BIG;
    d.reader.read16 = order;
    d.reader.read32 = order;
    ReadBufferSeek(reader, 0, 0);

    if (!RunScan(proc)) return KX_ERR_MEMORY;
    SeekStream(proc, d.save.slideListStart);
    return KX_OK;
}

void ReleaseIndex(ProcBlock* proc) {
    InstanceData& d = proc->data;
    FreeBlock(d.index.mainMasterColours);
    FreeBlock(d.index.secondMasterColours);
    FreeBlock(d.index.secondMasterStyle);
    FreeBlock(d.index.mainMasterStyle);
    d.index.mainMasterColours = d.index.secondMasterColours = d.index.secondMasterStyle = d.index.mainMasterStyle = 0;

    // Every entry the lists hold, also those appended after the counts were taken.
    FreeListedBlocks(d.index.fontList, d.index.fontListLength);
    FreeBlock(d.index.fontList);
    FreeBlock(d.index.pictureList);
    FreeBlock(d.index.rulerList);
    FreeListedBlocks(d.index.tabList, d.index.tabListLength);
    FreeBlock(d.index.tabList);
    d.index.fontList = d.index.pictureList = d.index.rulerList = d.index.tabList = 0;
    d.index.fontListLength = d.index.pictureListLength = d.index.rulerListLength = d.index.tabListLength = 0;
    d.index.fontCount = 0;
    d.index.pictureCount = d.index.rulerCount = d.index.tabCount = 0;
}

void ReleaseStream(ProcBlock* proc) {
    InstanceData& d = proc->data;
    if (d.reader.streamReader != 0) {
        HostFile* file = ReadBufferDestroy(StreamReader(proc));
        d.reader.streamReader = 0;
        if (d.reader.ownStream != 0 && file != nullptr && file->close != nullptr) file->close(file);
        d.reader.ownStream = 0;
    }
}

}  // namespace ppt7

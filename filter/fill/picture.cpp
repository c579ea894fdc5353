// Pictures: picture shapes (EmitPicture) and the descriptions of the
// pictures that picture fills use (DescribePictureFill). The filter never
// decodes a picture: it tells the host where the picture record's payload
// lies in the presentation stream, under a tag.
#include "fill/picture.h"

#include <cstring>

#include "core/host_calls.h"
#include "core/index_lists.h"
#include "records/record_reader.h"

namespace ppt7 {
namespace {

constexpr uint32_t kDescriptorSize = 1180;

// The two kinds of descriptor, each with the word the host reads at offset
// 128 (field128) of its descriptor.
struct DescriptorKind {
    uint32_t kind;
    uint32_t field128;
};
constexpr DescriptorKind kPictureShape{5000, 8};
constexpr DescriptorKind kPictureFill{5009, 4};
// The words at offsets 8 and 132, the same in both kinds.
constexpr uint32_t kDescriptorField8 = 1;
constexpr uint32_t kDescriptorField132 = 6;
constexpr uint32_t kCropScale = 10000;  // crop fractions are in ten-thousandths

// Records that end a picture shape's object before its atoms were found.
constexpr uint32_t kObjectEnds[] = {4032, 4047, 4075};

// The attribute that announces a picture fill's description: five words.
constexpr uint32_t kPictureFillAttr[5] = {15, 0, 0, 0, 0};

// A descriptor with the fields both kinds share.
void startDescriptor(GraphicDescriptor* g, DescriptorKind kind) {
    std::memset(g, 0, sizeof *g);
    g->size = kDescriptorSize;
    g->field4 = 0;
    g->field8 = kDescriptorField8;
    g->kind = kind.kind;
    g->field128 = kind.field128;
    g->field132 = kDescriptorField132;
    std::memcpy(g->streamName, KX_STREAM_NAME, sizeof KX_STREAM_NAME);
}

// The payload of the picture record whose header lies at recordPos: its
// position, and its length read from the header. The reader is left after
// the length word.
void locatePicture(GraphicDescriptor* g, uint32_t recordPos, ProcBlock* proc) {
    g->dataPosition = recordPos + 16;
    SeekStream(proc, recordPos + 8);
    g->dataLength = Read32(proc);
}

bool endsObject(uint32_t type) {
    for (uint32_t t : kObjectEnds)
        if (t == type) return true;
    return false;
}

}  // namespace

void EmitPicture(ProcBlock* proc) {
    InstanceData& d = proc->data;
    const int32_t left = d.save.shapeAtom.frameLeft, top = d.save.shapeAtom.frameTop;
    // Frame sizes and crop products wrap modulo 2^32 on damaged frames.
    const uint32_t width = static_cast<uint32_t>(d.save.shapeAtom.frameRight) - static_cast<uint32_t>(left);
    const uint32_t height = static_cast<uint32_t>(d.save.shapeAtom.frameBottom) - static_cast<uint32_t>(top);

    GraphicDescriptor g;
    startDescriptor(&g, kPictureShape);
    g.frameHeight = height;
    g.frameWidth = width;

    bool haveCrop = false, haveRef = false, refValid = false;
    while (!(haveCrop && haveRef)) {
        const RecordInfo r = ReadRecord(proc, RM_INNER);
        if (r.type == RT_CROP) {
            if (const auto* crop = static_cast<const CropAtom*>(MemLock(r.data))) {
                g.topCrop = height * crop->cropTop / kCropScale;
                g.leftCrop = width * crop->cropLeft / kCropScale;
                g.bottomCrop = height * crop->cropBottom / kCropScale;
                g.rightCrop = width * crop->cropRight / kCropScale;
                g.visibleHeight = height - g.topCrop - g.bottomCrop;
                g.visibleWidth = width - g.leftCrop - g.rightCrop;
                MemUnlock(r.data);
            }
            haveCrop = true;
        } else if (r.type == RT_PICTURE_REF) {
            uint32_t index = 0xFFFFFFFFu;
            if (const auto* ref = static_cast<const IndexAtom*>(MemLock(r.data))) {
                index = ref->value;
                MemUnlock(r.data);
            }
            PictureEntry entry{};
            refValid = PictureAt(d.index, index, &entry);
            if (refValid) {
                locatePicture(&g, entry.recordPos, proc);
                SeekStream(proc, r.nextPos);
            }
            haveRef = true;
        } else if (endsObject(r.type)) {
            ReleaseRecord(r);
            return;
        }
        ReleaseRecord(r);
    }
    if (!refValid) return;  // a picture the list does not hold: nothing to place

    GraphicPlacement placement;
    std::memset(&placement, 0, sizeof placement);
    placement.field0 = 1;
    placement.field4 = 2;
    placement.left = left;
    placement.top = top;
    placement.field72 = 0;
    placement.width = static_cast<int32_t>(width);
    placement.height = static_cast<int32_t>(height);

    const uint32_t tag = d.save.pictureShapeTag;
    SoTagOpen(proc, KX_TAG_PICTURE_SHAPE, tag, nullptr);
    SoGraphicObject(proc, &g);
    SoTagClose(proc, KX_TAG_PICTURE_SHAPE, tag);
    SoGraphicPlacement(proc, tag, &placement);
    d.save.pictureShapeTag = tag + 1;
}

uint32_t DescribePictureFill(uint32_t index, ProcBlock* proc) {
    InstanceData& d = proc->data;
    PictureEntry entry{};
    if (!PictureAt(d.index, index, &entry)) return 0;
    const uint32_t knownTag = entry.tag;
    uint32_t tag = knownTag;
    if (tag == 0) tag = d.save.pictureFillTag;

    SoTagOpen(proc, KX_TAG_PICTURE_FILL, tag, nullptr);
    SoDrawAttr(proc, KX_ATTR_PICTURE_FILL, KX_PICTURE_FILL_ATTR_SIZE, kPictureFillAttr);

    GraphicDescriptor g;
    startDescriptor(&g, kPictureFill);
    entry.stamp = d.save.itemCounter;
    StorePictureAt(d.index, index, entry);

    const uint32_t back = TellStream(proc);
    locatePicture(&g, entry.recordPos, proc);
    SoGraphicObject(proc, &g);
    SeekStream(proc, back);
    SoTagClose(proc, KX_TAG_PICTURE_FILL, tag);

    if (knownTag == 0) {
        entry.tag = d.save.pictureFillTag;
        StorePictureAt(d.index, index, entry);
        d.save.pictureFillTag = d.save.pictureFillTag + 1;
    }
    return tag;
}

}  // namespace ppt7

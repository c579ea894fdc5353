// Fills: BuildFill turns the fill part of a style atom into a brush and sends
// the definitions the brush refers to (pattern bitmaps from FillPatterns,
// shadings from ShadeFill with the lighten/darken curve of ShadeComponent,
// pictures through the picture module).
#include "fill/fill.h"

#include "core/host_calls.h"
#include "core/index_lists.h"
#include "fill/picture.h"
#include "items/palette.h"
#include "records/record_reader.h"

namespace ppt7 {

// The eight rows of each pattern, first row first; a set bit is a pixel of
// the foreground colour.
const uint8_t FillPatterns[kPatternCount][8] = {
    {0x00, 0x04, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00},  // 0
    {0x00, 0x04, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00},  // 1
    {0x00, 0x44, 0x00, 0x11, 0x00, 0x44, 0x00, 0x11},  // 2
    {0xFF, 0xFB, 0xFF, 0xBF, 0xFF, 0xFB, 0xFF, 0xBF},  // 3
    {0x44, 0x11, 0x44, 0x11, 0x44, 0x11, 0x44, 0x11},  // 4
    {0xFF, 0xEE, 0xFF, 0xBB, 0xFF, 0xEE, 0xFF, 0xBB},  // 5
    {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA},  // 6
    {0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB, 0xEE, 0xBB},  // 7
    {0x77, 0xBB, 0xDD, 0xEE, 0x77, 0xBB, 0xDD, 0xEE},  // 8
    {0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD},  // 9
    {0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA, 0xAA},  // 10
    {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00},  // 11
    {0x7E, 0x3F, 0x9F, 0xCF, 0xE7, 0xF3, 0xF9, 0xFC},  // 12
    {0x9F, 0x3F, 0x7E, 0xFC, 0xF9, 0xF3, 0xE7, 0xCF},  // 13
    {0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB, 0xBB},  // 14
    {0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF},  // 15
    {0x27, 0x39, 0xF9, 0x9F, 0x9F, 0x72, 0x72, 0xE7},  // 16
    {0xEF, 0x7F, 0xF7, 0xFE, 0xDF, 0xFB, 0xBF, 0xFD},  // 17
    {0xFB, 0xFB, 0xFB, 0xFB, 0xFB, 0x00, 0xFB, 0xFB},  // 18
    {0xBB, 0x00, 0xBB, 0xBB, 0xBB, 0x00, 0xBB, 0xBB},  // 19
    {0xFB, 0x00, 0xBF, 0xBF, 0xBF, 0x00, 0xFB, 0xFB},  // 20
    {0x44, 0x88, 0x11, 0x22, 0x44, 0x88, 0x11, 0x22},  // 21
    {0x00, 0x04, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00},  // 22
    {0xEE, 0x77, 0xBB, 0xDD, 0xFF, 0xFF, 0xFF, 0xFF},  // 23
    {0xDD, 0xBB, 0xFF, 0xFF, 0xFF, 0xFF, 0x77, 0xEE},  // 24
    {0xFB, 0xBF, 0xBF, 0xBF, 0xBF, 0xFB, 0xFB, 0xFB},  // 25
    {0xFF, 0x87, 0xFF, 0xFF, 0xFF, 0x78, 0xFF, 0xFF},  // 26
    {0x3F, 0xF3, 0xED, 0xDE, 0x3F, 0xF3, 0xED, 0xDE},  // 27
    {0xFF, 0xBF, 0xFF, 0xEE, 0xFF, 0xFB, 0xFF, 0xEE},  // 28
    {0x08, 0x1C, 0x3E, 0x7F, 0xFF, 0x7F, 0x3E, 0x1C},  // 29
    {0xBF, 0x3F, 0xDE, 0xED, 0xF3, 0xF7, 0xEF, 0xDF},  // 30
    {0x3E, 0x1F, 0x8F, 0xC7, 0xE3, 0xF1, 0xF8, 0x7C},  // 31
    {0x1F, 0x3E, 0x7C, 0xF8, 0xF1, 0xE3, 0xC7, 0x8F},  // 32
    {0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99, 0x99},  // 33
    {0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00, 0xFF},  // 34
    {0x78, 0x87, 0x87, 0x87, 0x87, 0x78, 0x78, 0x78},  // 35
    {0xCC, 0xCC, 0x33, 0x33, 0xCC, 0xCC, 0x33, 0x33},  // 36
    {0x7F, 0xBE, 0xDD, 0xEB, 0xF7, 0xEB, 0xDD, 0xBE},  // 37
};

namespace {

// Raster operations and background modes, as in GDI.
constexpr uint32_t kRopMaskPen = 9;
constexpr uint32_t kBkTransparent = 1;
constexpr uint32_t kBkOpaque = 2;
constexpr uint32_t kWhite = 0x02FFFFFFu;  // white in the palette-relative RGB form

// The pattern every fill of kind 3 uses.
constexpr uint32_t kOverlayPattern = 6;

// Shading fields that a shade code sets; -1 leaves the value it had.
struct ShadeCase {
    uint16_t code;
    int8_t shape, horizontalFocus, verticalFocus;
    int16_t angle;
    bool swap;
};

constexpr ShadeCase kShadeCases[] = {
    {1, 0, -1, -1, 180, false},  {2, 0, -1, -1, 270, false},   {3, 0, -1, -1, 225, false},
    {4, 0, -1, -1, 315, false},  {5, 2, 0, 0, -1, true},       {6, 2, 50, 50, -1, false},
    {7, 2, 50, 50, -1, true},    {257, 0, -1, -1, 0, false},   {258, 0, -1, -1, 90, false},
    {259, 0, -1, -1, 45, false}, {260, 0, -1, -1, 135, false}, {261, 2, 100, 0, -1, true},
    {262, 2, 50, 50, -1, true},  {263, 2, 50, 50, -1, false},  {513, 0, 50, -1, 0, false},
    {514, 0, 50, -1, 90, false}, {515, 0, 50, -1, 45, false},  {516, 0, 50, -1, 135, false},
    {517, 2, 0, 100, -1, true},  {769, 0, 50, -1, 180, true},  {770, 0, 50, -1, 270, true},
    {771, 0, 50, -1, 225, true}, {772, 0, 50, -1, 315, true},  {773, 2, 100, 100, -1, true},
};

void setIfGiven(uint32_t& field, int value) {
    if (value >= 0) field = static_cast<uint32_t>(value);
}

// The colour list a colour mode selects: 0 the slide's, 1 the main master's,
// 2 the second master's. Master lists are locked; unlockList undoes it.
const ColourList* lockList(uint32_t mode, ProcBlock* proc) {
    InstanceData& d = proc->data;
    if (mode == 1) return static_cast<const ColourList*>(MemLock(d.index.mainMasterColours));
    if (mode == 2) return static_cast<const ColourList*>(MemLock(d.index.secondMasterColours));
    return &d.save.slideColours;
}

void unlockList(uint32_t mode, ProcBlock* proc) {
    if (mode == 1) MemUnlock(proc->data.index.mainMasterColours);
    if (mode == 2) MemUnlock(proc->data.index.secondMasterColours);
}

// The second colour of a shading that darkens or lightens the first one:
// 0xFF in the high byte marks it as an explicit colour. A scheme colour
// takes its components from the list of the colour mode; when that list is
// missing or too short for the index, the colour's own low bytes serve.
uint32_t shadeOf(uint32_t colour, int8_t level, ProcBlock* proc) {
    int32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
    const uint32_t index = colour >> 24;
    if (index < proc->data.paletteLimit) {
        const uint32_t mode = proc->data.save.colourMode;
        if (const ColourList* list = lockList(mode, proc)) {
            const int count = list->count;
            if (static_cast<int>(index) < count && index < static_cast<uint32_t>(kColourListRoom)) {
                const ColourEntry& e = list->entries[index];
                red = e.red;
                green = e.green;
                blue = e.blue;
            }
            unlockList(mode, proc);
        }
    }
    const uint32_t r = static_cast<uint32_t>(ShadeComponent(red, level));
    const uint32_t g = static_cast<uint32_t>(ShadeComponent(green, level));
    const uint32_t b = static_cast<uint32_t>(ShadeComponent(blue, level));
    return 0xFF000000u + b * 65536u + g * 256u + r;
}

// Kinds 3 (overlay: the pattern masked over what lies beneath) and 4: the
// pattern bitmap, the foreground colour, and outside the header the
// background attributes. Returns the caller's background colour.
uint32_t patternFill(BrushInfo* brush, const StyleAtom* style, uint32_t pattern, bool overlay, FillTarget target,
                     ProcBlock* proc) {
    InstanceData& d = proc->data;
    const uint32_t fillColour = style->fillColour;
    const uint32_t fillBackColour = style->fillBackColour;
    brush->style = BRUSH_PATTERN;

    PatternBitmap bitmap{};
    bitmap.type = 0;
    bitmap.width = 8;
    bitmap.height = 8;
    bitmap.bytesPerRow = 2;
    bitmap.planes = 1;
    bitmap.bitsPerPixel = 1;
    for (int row = 0; row < 8; ++row) bitmap.rows[row] = FillPatterns[pattern][row];
    brush->extra = SoPatternBitmap(proc, &bitmap);

    brush->colour = MapColour(fillColour, d.save.colourMode, proc);
    SoDrawAttrValue(proc, KX_ATTR_TEXT_COLOUR, brush->colour);

    if (target == FILL_FOR_BACKGROUND) return fillBackColour;
    if (!overlay) {
        d.draw.bkModeValue = kBkOpaque;
        SoDrawAttrValue(proc, KX_ATTR_BK_MODE, d.draw.bkModeValue);
        SoDrawAttrValue(proc, KX_ATTR_BK_COLOUR, MapColour(fillBackColour, d.save.colourMode, proc));
    } else {
        d.draw.ropValue = kRopMaskPen;
        SoDrawAttrValue(proc, KX_ATTR_ROP, d.draw.ropValue);
        d.draw.bkModeValue = kBkTransparent;
        SoDrawAttrValue(proc, KX_ATTR_BK_MODE, d.draw.bkModeValue);
        SoDrawAttrValue(proc, KX_ATTR_BK_COLOUR, kWhite);
    }
    return 0;
}

// Kind 6: the picture's tag, described first unless the host already knows
// it from a description at another item count. A picture the list does not
// hold gives no fill.
void pictureFill(BrushInfo* brush, uint32_t index, ProcBlock* proc) {
    InstanceData& d = proc->data;
    PictureEntry entry{};
    if (!PictureAt(d.index, index, &entry)) {
        brush->style = BRUSH_NONE;
    } else {
        brush->style = BRUSH_PICTURE;
        brush->colour = 1;
        if (entry.tag != 0 && entry.stamp != d.save.itemCounter)
            brush->extra = entry.tag;
        else
            brush->extra = DescribePictureFill(index, proc);
    }
    d.save.itemCounter = static_cast<uint16_t>(d.save.itemCounter + 1);
}

}  // namespace

int32_t ShadeComponent(int32_t component, int8_t level) {
    if (level == 0) return component;
    // 64-bit, so that a component outside 0 to 255 cannot overflow; for the
    // components of a colour the results are those of 32-bit arithmetic.
    const int64_t c = component;
    const int64_t a = level < 0 ? -int64_t{level} : int64_t{level};
    const int64_t v = (30874 * a * a - 530100 * a + 2274500) / 10000;
    int64_t r;
    if (level > 0) {
        r = c * v / 255;
    } else {
        const int64_t w = 255 - v;
        r = c + w - c * w / 255;
    }
    if (r < 0) r = 0;
    if (r > 255) r = 255;
    return static_cast<int32_t>(r);
}

void ShadeFill(const StyleAtom* style, ProcBlock* proc, uint32_t* id, uint32_t* first, uint32_t* second) {
    const uint32_t code = style->fillParam;
    const uint32_t variant = (code >> 8) & 0xF;

    GradientInfo gradient{};
    gradient.shape = (code & 0xF) >= 5 ? 2 : 0;
    gradient.horizontalFocus = variant > 1 ? 50 : 0;
    gradient.verticalFocus = 0;
    gradient.angle = 0;
    gradient.last = 0;
    bool swap = variant == 3;

    for (const ShadeCase& c : kShadeCases) {
        if (c.code != (code & 0xFFF)) continue;
        setIfGiven(gradient.shape, c.shape);
        setIfGiven(gradient.horizontalFocus, c.horizontalFocus);
        setIfGiven(gradient.verticalFocus, c.verticalFocus);
        setIfGiven(gradient.angle, c.angle);
        if (c.swap) swap = true;
        break;
    }

    uint32_t one = style->fillColour;
    uint32_t two = style->fillBackColour;
    if ((code >> 24) == 0) two = shadeOf(one, static_cast<int8_t>((code >> 16) & 0xFF), proc);
    if (swap) {
        const uint32_t t = one;
        one = two;
        two = t;
    }

    *id = SoGradientFill(proc, &gradient);
    *first = one;
    *second = two;
}

uint32_t BuildFill(BrushInfo* brush, const StyleAtom* style, FillTarget target, uint32_t position, ProcBlock* proc) {
    InstanceData& d = proc->data;
    brush->colour = 0;
    brush->extra = 0;
    if (style->fillNone != 0) {
        brush->style = BRUSH_NONE;
        return 0;
    }

    switch (style->fillKind) {
        case FILL_SOLID:
            brush->style = BRUSH_SOLID;
            brush->colour = MapColour(style->fillColour, d.save.colourMode, proc);
            return 0;
        case FILL_PLAIN: brush->style = BRUSH_PLAIN; return 0;
        case FILL_OVERLAY: return patternFill(brush, style, kOverlayPattern, true, target, proc);
        case FILL_PATTERN: {
            const uint32_t pattern = style->fillParam;
            if (pattern < static_cast<uint32_t>(kPatternCount))
                return patternFill(brush, style, pattern, false, target, proc);
            // No bitmap is defined for this index: the fill colour alone.
            brush->style = BRUSH_SOLID;
            brush->colour = MapColour(style->fillColour, d.save.colourMode, proc);
            return 0;
        }
        case FILL_SHADED: {
            uint32_t id = 0, first = 0, second = 0;
            brush->style = BRUSH_SHADED;
            ShadeFill(style, proc, &id, &first, &second);
            brush->extra = id;
            brush->colour = MapColour(first, d.save.colourMode, proc);
            if (target == FILL_FOR_SHAPE)
                SoDrawAttrValue(proc, KX_ATTR_BK_COLOUR, MapColour(second, d.save.colourMode, proc));
            return second;
        }
        case FILL_PICTURE: pictureFill(brush, style->fillParam, proc); return 0;
        case FILL_PICTURE_SHAPE:
            // A picture shape of its own; the brush style stays as the caller had it.
            if (target == FILL_FOR_BACKGROUND) {
                const uint32_t back = TellStream(proc);
                SeekStream(proc, position);
                EmitPicture(proc);
                SeekStream(proc, back);
            } else {
                EmitPicture(proc);
            }
            return 0;
        default:
            // Unknown kinds leave the brush style as the caller had it.
            return 0;
    }
}

}  // namespace ppt7

// Pictures: each decoded once per deck, by the bitmap decoder, the
// metafile composer below or the metafile player.
#include "picture_decoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap_decoder.h"
#include "bitmap_header.h"
#include "byte_order.h"
#include "dib_image.h"
#include "metafile_player.h"
#include "mime_data.h"
#include "png_writer.h"
#include "ppt7/host/picture_type.h"

namespace ppt7::render {

namespace {

constexpr int kMaxSide = 4096;  // pixels: metafiles are played at most this size

// A bitmap file or DIB of a palette as a palette image (a file whose pixels
// do not follow its palette is left to the bitmap decoder).
bool PaletteFromBitmapFile(const std::string& type, const std::vector<uint8_t>& bytes, PaletteImage* out) {
    if (type == "dib") return PaletteFromDib(bytes.data(), bytes.size(), out);
    if (type != "bmp" || bytes.size() < 14 + 40) return false;
    DibLayout d;
    if (!ReadDibLayout(bytes.data() + 14, bytes.size() - 14, &d) || LE32(bytes.data() + 10) != 14 + d.pixels)
        return false;
    return PaletteFromDib(bytes.data() + 14, bytes.size() - 14, out);
}

// The metafiles of real decks are bitmaps and nothing else: a window, and
// one bitmap stretched over all or most of it (copied), or two (ORed then
// ANDed onto what lies beneath, which makes the parts around the picture
// clear). Those are composed here straight from their DIBs, at the bitmaps'
// own size, and placed where the bitmaps lie in the window (the rest of the
// window is clear); the metafile player plays every other metafile. A
// bitmap may start or end one unit outside the window (real decks' masters
// show it: records from x = -888 in a window from -887), as Windows rounds
// the edges of a picture it records. An image without a surface: the
// metafile is not of that kind.
// With `palette`, one copied bitmap of a palette is read into *palette
// instead, and the image returned has its place but no surface.
PictureDecoder::Image ComposeBitmapMetafile(const std::vector<uint8_t>& wmf, PaletteImage* palette) {
    PictureDecoder::Image none;
    size_t at = 0;
    if (wmf.size() >= 22 && LE32(wmf.data()) == 0x9AC6CDD7u) at = 22;
    if (wmf.size() < at + 18) return none;
    at += static_cast<size_t>(LE16(wmf.data() + at + 2)) * 2;
    struct Blit {
        uint32_t rop;
        int dx, dy, dw, dh, sx, sy, sw, sh;
        size_t dib, dibSize;
    };
    std::vector<Blit> blits;
    int orgX = 0, orgY = 0, extX = 0, extY = 0;
    auto Word16 = [&](size_t p) { return static_cast<int>(static_cast<int16_t>(LE16(wmf.data() + p))); };
    bool ended = false;
    while (at + 6 <= wmf.size() && !ended) {
        uint64_t size = static_cast<uint64_t>(LE32(wmf.data() + at)) * 2;
        uint16_t function = LE16(wmf.data() + at + 4);
        if (size < 6 || at + size > wmf.size()) return none;
        switch (function) {
            case 0x0000: ended = true; break;  // end
            case 0x0103:
            case 0x001E:
            case 0x0127:
            case 0x0107: break;  // map mode, save, restore, stretch mode
            case 0x020B:         // window origin: y, x
                if (size < 10) return none;
                orgY = Word16(at + 6), orgX = Word16(at + 8);
                break;
            case 0x020C:  // window extent: y, x
                if (size < 10) return none;
                extY = Word16(at + 6), extX = Word16(at + 8);
                break;
            case 0x0B41:    // DIBStretchBlt: rop, source h, w, y, x, destination h, w, y, x, DIB
            case 0x0F43: {  // StretchDIBits: rop, colour use, then the same
                size_t p = at + 6 + 4 + (function == 0x0F43 ? 2 : 0);
                size_t dib = p + 16;
                if (size < dib - at + 40 || blits.size() == 2) return none;
                if (function == 0x0F43 && LE16(wmf.data() + at + 10) != 0) return none;  // palette indices
                blits.push_back(Blit{LE32(wmf.data() + at + 6), Word16(p + 14), Word16(p + 12), Word16(p + 10),
                                     Word16(p + 8), Word16(p + 6), Word16(p + 4), Word16(p + 2), Word16(p), dib,
                                     static_cast<size_t>(at + size - dib)});
                break;
            }
            default: return none;  // anything that draws otherwise
        }
        at += size;
    }
    if (blits.empty() || extX <= 0 || extY <= 0) return none;
    // Each bitmap whole, all at the same place inside the window and of the
    // same size.
    constexpr uint32_t kCopy = 0x00CC0020, kOr = 0x00EE0086, kAnd = 0x008800C6;
    constexpr int kSlack = 1;  // units a bitmap may lie outside the window, at each edge
    std::vector<cairo_surface_t*> bitmaps;
    auto release = [&] {
        for (cairo_surface_t* b : bitmaps) cairo_surface_destroy(b);
        bitmaps.clear();
    };
    const Blit& first = blits[0];
    PictureDecoder::Image out;
    out.left = double(first.dx - orgX) / extX, out.right = double(first.dx + first.dw - orgX) / extX;
    out.top = double(first.dy - orgY) / extY, out.bottom = double(first.dy + first.dh - orgY) / extY;
    out.width = first.sw, out.height = first.sh;
    for (const Blit& b : blits) {
        bool known = b.rop == kCopy || b.rop == kOr || b.rop == kAnd;
        bool placed = b.dx == first.dx && b.dy == first.dy && b.dw == first.dw && b.dh == first.dh &&
                      b.sw == first.sw && b.sh == first.sh;
        bool inside = b.dw > 0 && b.dh > 0 && b.dx >= orgX - kSlack && b.dy >= orgY - kSlack &&
                      b.dx + b.dw <= orgX + extX + kSlack && b.dy + b.dh <= orgY + extY + kSlack;
        if (!known || !placed || !inside || b.sx != 0 || b.sy != 0) return release(), none;
        if (palette != nullptr && blits.size() == 1 && b.rop == kCopy &&
            PaletteFromDib(wmf.data() + b.dib, b.dibSize, palette)) {
            if (palette->width == b.sw && palette->height == b.sh) return out;
            *palette = PaletteImage{};
        }
        cairo_surface_t* bitmap = SurfaceFromDib(wmf.data() + b.dib, b.dibSize);
        if (bitmap == nullptr) return release(), none;
        bitmaps.push_back(bitmap);
        if (cairo_surface_status(bitmap) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_width(bitmap) != b.sw ||
            cairo_image_surface_get_height(bitmap) != b.sh)
            return release(), none;
    }
    // One bitmap copied is the picture itself.
    if (bitmaps.size() == 1 && first.rop == kCopy) {
        out.surface = bitmaps[0];
        return out;
    }
    // The raster operations, channel by channel, on white and on black
    // paper: what stays the same is the picture, what follows the paper is
    // clear.
    int w = first.sw, h = first.sh;
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * h);
    bool anyClear = false;
    for (int y = 0; y < h; ++y) {
        const uint32_t* rows[2] = {};
        for (size_t i = 0; i < bitmaps.size(); ++i)
            rows[i] = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(bitmaps[i]) +
                                                        static_cast<size_t>(y) * cairo_image_surface_get_stride(bitmaps[i]));
        for (int x = 0; x < w; ++x) {
            uint32_t onBlack[3], clear = 0;
            for (int c = 0; c < 3; ++c) {
                int shift = 16 - 8 * c;
                uint32_t white = 255, black = 0;
                for (size_t i = 0; i < bitmaps.size(); ++i) {
                    uint32_t v = (rows[i][x] >> shift) & 0xFF;
                    switch (blits[i].rop) {
                        case kOr: white |= v, black |= v; break;
                        case kAnd: white &= v, black &= v; break;
                        default: white = v, black = v; break;
                    }
                }
                clear += white - std::min(white, black);
                onBlack[c] = black;
            }
            uint32_t alpha = 255 - std::min<uint32_t>(255, clear / 3);
            anyClear = anyClear || alpha != 255;
            // Premultiplied: on black paper the picture shows its colour times its cover.
            pixels[static_cast<size_t>(y) * w + x] = (alpha << 24) | (std::min(onBlack[0], alpha) << 16) |
                                                      (std::min(onBlack[1], alpha) << 8) | std::min(onBlack[2], alpha);
        }
    }
    release();
    out.surface = cairo_image_surface_create(anyClear ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(out.surface) != CAIRO_STATUS_SUCCESS) return out;
    cairo_surface_flush(out.surface);
    unsigned char* data = cairo_image_surface_get_data(out.surface);
    int stride = cairo_image_surface_get_stride(out.surface);
    for (int y = 0; y < h; ++y)
        std::memcpy(data + static_cast<size_t>(y) * stride, pixels.data() + static_cast<size_t>(y) * w,
                    static_cast<size_t>(w) * 4);
    cairo_surface_mark_dirty(out.surface);
    return out;
}

}  // namespace

PictureDecoder::~PictureDecoder() {
    for (auto& [key, entry] : cache_)
        if (entry.image.surface != nullptr) cairo_surface_destroy(entry.image.surface);
}

PictureDecoder::Image PictureDecoder::Get(const host::PictureEvent& picture, int pixelWidth, int pixelHeight,
                                          std::string* why) {
    host::PictureEvent start = picture;
    start.dataLength = std::min(picture.dataLength, 600u);
    std::vector<uint8_t> head = bytes_(start);
    host::PictureType type = host::SniffPicture(head.data(), head.size());
    bool metafile = type.name == "wmf";
    pixelWidth = std::clamp(pixelWidth, 1, kMaxSide);
    pixelHeight = std::clamp(pixelHeight, 1, kMaxSide);
    // A metafile that wraps bitmaps is composed from them at their own size,
    // whatever size it is shown at: one image for every slide that shows it
    // (and, in a PDF, one image object). Only metafiles that are played
    // depend on the size.
    auto key = std::make_tuple(picture.dataPosition, picture.dataLength, 0, 0);
    auto found = cache_.find(key);
    if (metafile && found != cache_.end() && found->second.image.surface == nullptr && !found->second.palette) {
        key = std::make_tuple(picture.dataPosition, picture.dataLength, pixelWidth, pixelHeight);
        found = cache_.find(key);
    }
    if (found == cache_.end()) {
        Entry entry;
        std::vector<uint8_t> bytes = bytes_(picture);
        PaletteImage palette;
        bool cached = true;
        if (bytes.empty() || bytes.size() < picture.dataLength) {
            entry.why = "its bytes lie outside the file";
        } else if (metafile) {
            if (std::get<2>(key) == 0) entry.image = ComposeBitmapMetafile(bytes, pdf_ != nullptr ? &palette : nullptr);
            if (palette.width > 0) {
                entry.palette = std::move(palette);
            } else if (entry.image.surface == nullptr) {
                // Not made of bitmaps: remembered as such, and played at this size.
                if (std::get<2>(key) == 0) cache_.emplace(key, Entry{});
                key = std::make_tuple(picture.dataPosition, picture.dataLength, pixelWidth, pixelHeight);
                if (!Afford(int64_t{pixelWidth} * pixelHeight, &entry.why)) {
                    cached = false;
                } else {
                    PlayedMetafile played = PlayMetafile(bytes.data(), bytes.size(), pixelWidth, pixelHeight, &entry.why);
                    entry.image = Image{played.surface};
                    if (played.cut) entry.image.partial = "its records pass the metafile player's budget of work";
                }
            }
        } else if (pdf_ != nullptr && PaletteFromBitmapFile(type.name, bytes, &palette)) {
            entry.image.width = palette.width, entry.image.height = palette.height;
            entry.palette = std::move(palette);
        } else if (type.name == "png" || type.name == "bmp" || type.name == "dib" || type.name == "gif" ||
                   type.name == "tiff" || type.name == "jpeg") {
            // (A file that claims more than any picture may have is refused
            // by its header below, whatever the page holds.)
            int64_t cost = DecodedPixels(type.name, bytes);
            if (!Afford(cost > kMaxDecodedPixels ? 0 : cost, &entry.why)) {
                cached = false;
            } else {
                entry.image = Image{DecodeBitmapFile(type.name, bytes, &entry.why)};
                // A PDF or an SVG holds a JPEG itself (cairo writes it as it
                // is), not its pixels again: grey and RGB ones (CMYK JPEGs of
                // Adobe's store their inks inverted, which cairo does not say).
                std::optional<BitmapHeader> header = ReadBitmapHeader(type.name, bytes.data(), bytes.size());
                // (Not one whose rows did not all decode: its image is clear there.)
                if (type.name == "jpeg" && entry.image.surface != nullptr && header &&
                    cairo_image_surface_get_format(entry.image.surface) == CAIRO_FORMAT_RGB24 &&
                    (header->components == 1 || header->components == 3))
                    AttachMimeData(entry.image.surface, CAIRO_MIME_TYPE_JPEG, bytes.data(), bytes.size());
            }
        } else {
            entry.why = "pictures of type " + type.name + " are not drawn";
        }
        if (entry.image.surface != nullptr) Tag(entry);
        if (!cached) {  // over the page's budget: drawn where a later page has room
            *why = entry.why;
            return Image{};
        }
        found = cache_.emplace(key, std::move(entry)).first;
    }
    Entry& entry = found->second;
    if (entry.palette) {
        // The PDF holds the palette image; cairo draws a stand-in. The
        // indices are let go of once the PDF has them (a deck of
        // screenshots would otherwise keep them all).
        if (entry.standIn.surface == nullptr && entry.why.empty()) {
            entry.standIn = entry.image;
            entry.standIn.surface = pdf_->Add(*entry.palette);
            entry.palette->rows = std::vector<uint8_t>();
            if (entry.standIn.surface == nullptr) entry.why = "the picture is too large";
        }
        if (entry.standIn.surface == nullptr) *why = entry.why;
        return entry.standIn;
    }
    if (entry.image.surface == nullptr) *why = entry.why;
    return entry.image;
}

// Whether the pixels of a picture about to be decoded fit in the page's
// budget (and takes them from it); else the reason in *why.
bool PictureDecoder::Afford(int64_t pixels, std::string* why) {
    if (pixels < 0) pixels = 0;  // the decoder tells what it cannot read
    if (pixels > kPagePixels - pagePixels_) {
        *why = "the page's pictures pass " + std::to_string(kPagePixels >> 20) + " M pixels";
        return false;
    }
    pagePixels_ += pixels;
    return true;
}

// Checks a new image, measures it and gives it an identifier of its own.
void PictureDecoder::Tag(Entry& entry) {
    cairo_surface_t*& surface = entry.image.surface;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        surface = nullptr;
        entry.why = "the picture is too large";
        return;
    }
    entry.image.width = cairo_image_surface_get_width(surface);
    entry.image.height = cairo_image_surface_get_height(surface);
    std::string id = "ppt7-picture-" + std::to_string(++images_);
    AttachMimeData(surface, CAIRO_MIME_TYPE_UNIQUE_ID, id.data(), id.size());
    // A JPEG's own bytes serve an SVG already.
    const unsigned char* jpeg = nullptr;
    unsigned long jpegLength = 0;
    cairo_surface_get_mime_data(surface, CAIRO_MIME_TYPE_JPEG, &jpeg, &jpegLength);
    std::vector<uint8_t> png;
    if (svg_ && jpeg == nullptr && WritePng(surface, png)) AttachMimeData(surface, CAIRO_MIME_TYPE_PNG, png.data(), png.size());
}

}  // namespace ppt7::render

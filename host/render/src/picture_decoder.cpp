// Pictures: gdk-pixbuf for bitmaps, libwmf for metafiles.
#include "picture_decoder.h"

#include <fontconfig/fontconfig.h>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <libwmf/api.h>
#include <libwmf/gd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "font_map.h"
#include "mime_data.h"
#include "png_writer.h"
#include "ppt7/host/picture_type.h"

namespace ppt7::render {

namespace {

uint16_t LE16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t LE32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

constexpr int kMaxSide = 4096;  // pixels: larger pictures are decoded smaller

// An image surface from a pixbuf: cairo wants premultiplied native-endian
// ARGB, or RGB with an unused byte when the pixbuf has no alpha channel
// (then a PDF writes no soft mask for it).
cairo_surface_t* SurfaceFromPixbuf(const GdkPixbuf* pixbuf) {
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    cairo_surface_t* surface = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    int outStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const guchar* in = pixels + static_cast<size_t>(y) * stride;
        auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * outStride);
        if (!alpha) {
            for (int x = 0; x < w; ++x, in += channels)
                row[x] = 0xFF000000u | (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2];
            continue;
        }
        for (int x = 0; x < w; ++x, in += channels) {
            uint32_t a = in[3];
            uint32_t r = in[0] * a / 255, g = in[1] * a / 255, b = in[2] * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// A bitmap larger than kMaxSide either way is decoded smaller.
void LimitSize(GdkPixbufLoader* loader, int width, int height, gpointer) {
    if (width <= kMaxSide && height <= kMaxSide) return;
    double f = std::min(double(kMaxSide) / width, double(kMaxSide) / height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * f)),
                               std::max(1, static_cast<int>(height * f)));
}

// A bitmap file decoded by gdk-pixbuf (a reference the caller releases), or
// nullptr with the reason in *why.
GdkPixbuf* DecodePixbuf(const std::vector<uint8_t>& bytes, std::string* why) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
    g_signal_connect(loader, "size-prepared", G_CALLBACK(LimitSize), nullptr);
    GError* error = nullptr;
    bool ok = gdk_pixbuf_loader_write(loader, bytes.data(), bytes.size(), &error) &&
              gdk_pixbuf_loader_close(loader, error == nullptr ? &error : nullptr);
    if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (pixbuf != nullptr)
        g_object_ref(pixbuf);
    else
        *why = error != nullptr ? error->message : "the bitmap cannot be decoded";
    if (error != nullptr) g_error_free(error);
    g_object_unref(loader);
    return pixbuf;
}

cairo_surface_t* DecodeBitmap(const std::vector<uint8_t>& bytes, std::string* why) {
    GdkPixbuf* pixbuf = DecodePixbuf(bytes, why);
    if (pixbuf == nullptr) return nullptr;
    cairo_surface_t* surface = SurfaceFromPixbuf(pixbuf);
    g_object_unref(pixbuf);
    return surface;
}

// The DIBs that metafiles wrap, in their common form: an info header,
// uncompressed rows of 1, 4, 8 or 24 bits, a palette of BGR entries. They
// are read here, straight into an RGB image or a palette image: gdk-pixbuf
// would read them into its own buffer first, and take three times as long
// with the conversion after it. Other forms go to gdk-pixbuf.
struct DibLayout {
    int width = 0, height = 0;
    unsigned bits = 0;
    bool topDown = false;
    uint32_t colours = 0;  // palette entries stored
    uint64_t palette = 0, pixels = 0, rowBytes = 0;
};

bool ReadDibLayout(const uint8_t* dib, size_t size, DibLayout* out) {
    if (size < 40 || LE32(dib) < 40 || LE16(dib + 12) != 1 || LE32(dib + 16) != 0) return false;
    int64_t width = static_cast<int32_t>(LE32(dib + 4)), height = static_cast<int32_t>(LE32(dib + 8));
    unsigned bits = LE16(dib + 14);
    uint32_t used = LE32(dib + 32);
    bool topDown = height < 0;
    if (topDown) height = -height;
    if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide) return false;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24) return false;
    uint32_t colours = bits == 24 ? 0 : 1u << bits;
    if (bits != 24 && used != 0) {
        if (used > colours) return false;
        colours = used;
    }
    DibLayout d;
    d.width = static_cast<int>(width), d.height = static_cast<int>(height), d.bits = bits, d.topDown = topDown;
    d.colours = colours;
    d.palette = LE32(dib);
    d.pixels = d.palette + 4ull * (bits == 24 ? used : colours);
    d.rowBytes = (static_cast<uint64_t>(width) * bits + 31) / 32 * 4;
    if (d.pixels + d.rowBytes * d.height > size) return false;
    *out = d;
    return true;
}

// The stored row that is `y` rows from the top.
const uint8_t* DibRow(const uint8_t* dib, const DibLayout& d, int y) {
    return dib + d.pixels + d.rowBytes * static_cast<uint64_t>(d.topDown ? y : d.height - 1 - y);
}

// nullptr for a DIB of another form.
cairo_surface_t* SurfaceFromDib(const uint8_t* dib, size_t size) {
    DibLayout d;
    if (!ReadDibLayout(dib, size, &d)) return nullptr;
    uint32_t palette[256] = {};
    for (uint32_t i = 0; i < d.colours; ++i) {
        const uint8_t* e = dib + d.palette + 4 * i;
        palette[i] = 0xFF000000u | (uint32_t{e[2]} << 16) | (uint32_t{e[1]} << 8) | e[0];
    }
    int w = d.width, h = d.height;
    unsigned bits = d.bits;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    unsigned mask = (1u << (bits == 24 ? 0 : bits)) - 1, perByte = bits == 24 ? 1 : 8 / bits;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = DibRow(dib, d, y);
        auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * stride);
        if (bits == 24) {
            for (int x = 0; x < w; ++x, in += 3)
                row[x] = 0xFF000000u | (uint32_t{in[2]} << 16) | (uint32_t{in[1]} << 8) | in[0];
        } else if (bits == 8) {
            for (int x = 0; x < w; ++x) row[x] = palette[in[x]];  // past the palette: black, as 0
        } else {
            for (int x = 0; x < w; ++x) {
                unsigned shift = 8 - bits * (1 + x % perByte);
                row[x] = palette[(in[x / perByte] >> shift) & mask];
            }
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

// The same DIB as a palette image, when it has a palette (1, 4 or 8 bits).
// The palette is given all 1 << bits entries, those past the stored ones
// black, as the RGB image shows them.
bool PaletteFromDib(const uint8_t* dib, size_t size, PaletteImage* out) {
    DibLayout d;
    if (!ReadDibLayout(dib, size, &d) || d.bits == 24) return false;
    PaletteImage image;
    image.width = d.width, image.height = d.height, image.bits = static_cast<int>(d.bits);
    image.palette.assign(3u << d.bits, 0);
    for (uint32_t i = 0; i < d.colours; ++i) {
        const uint8_t* e = dib + d.palette + 4 * i;
        image.palette[3 * i] = e[2], image.palette[3 * i + 1] = e[1], image.palette[3 * i + 2] = e[0];
    }
    size_t rowBytes = (static_cast<size_t>(d.width) * d.bits + 7) / 8;
    image.rows.resize(rowBytes * static_cast<size_t>(d.height));
    for (int y = 0; y < d.height; ++y)
        std::memcpy(image.rows.data() + rowBytes * static_cast<size_t>(y), DibRow(dib, d, y), rowBytes);
    *out = std::move(image);
    return true;
}

// The number of colour components a JPEG's frame header gives, or 0.
int JpegComponents(const std::vector<uint8_t>& jpeg) {
    if (jpeg.size() < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8) return 0;
    size_t at = 2;
    while (at + 4 <= jpeg.size()) {
        if (jpeg[at] != 0xFF) return 0;
        uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // fill
            ++at;
            continue;
        }
        size_t length = (size_t{jpeg[at + 2]} << 8) | jpeg[at + 3];
        bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) return at + 9 < jpeg.size() && length >= 8 ? jpeg[at + 9] : 0;
        if (marker == 0xD9 || marker == 0xDA || length < 2) return 0;  // no frame before the data
        at += 2 + length;
    }
    return 0;
}

// A bitmap file or DIB of a palette as a palette image (a file whose pixels
// do not follow its palette is left to gdk-pixbuf).
bool PaletteFromBitmapFile(const std::string& type, const std::vector<uint8_t>& bytes, PaletteImage* out) {
    if (type == "dib") return PaletteFromDib(bytes.data(), bytes.size(), out);
    if (type != "bmp" || bytes.size() < 14 + 40) return false;
    DibLayout d;
    if (!ReadDibLayout(bytes.data() + 14, bytes.size() - 14, &d) || LE32(bytes.data() + 10) != 14 + d.pixels)
        return false;
    return PaletteFromDib(bytes.data() + 14, bytes.size() - 14, out);
}

// libwmf keeps state of its own in globals (its font cache and gd's); one
// metafile is played at a time in the process.
std::mutex wmfLock;

// libwmf draws a metafile's text in the 35 PostScript faces, which it looks
// for as Type 1 files that few machines have; it is given the files of
// their metric-compatible faces through fontconfig instead. Built once,
// under the lock.
wmfMapping* PostScriptFaces() {
    static std::vector<std::string> files;
    static std::vector<wmfMapping> table;
    if (!table.empty()) return table.data();
    struct Face {
        const char* psName;
        const char* family;
        int weight, slant;
    };
    static const Face faces[] = {
        {"Helvetica", "Liberation Sans", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
        {"Helvetica-Bold", "Liberation Sans", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
        {"Helvetica-Oblique", "Liberation Sans", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC},
        {"Helvetica-BoldOblique", "Liberation Sans", FC_WEIGHT_BOLD, FC_SLANT_ITALIC},
        {"Times-Roman", "Liberation Serif", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
        {"Times-Bold", "Liberation Serif", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
        {"Times-Italic", "Liberation Serif", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC},
        {"Times-BoldItalic", "Liberation Serif", FC_WEIGHT_BOLD, FC_SLANT_ITALIC},
        {"Courier", "Liberation Mono", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
        {"Courier-Bold", "Liberation Mono", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
        {"Courier-Oblique", "Liberation Mono", FC_WEIGHT_REGULAR, FC_SLANT_ITALIC},
        {"Courier-BoldOblique", "Liberation Mono", FC_WEIGHT_BOLD, FC_SLANT_ITALIC},
        {"Symbol", "DejaVu Sans", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
        {"ZapfDingbats", "DejaVu Sans", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
    };
    files.reserve(std::size(faces));
    for (const Face& face : faces) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family));
        FcPatternAddInteger(pattern, FC_WEIGHT, face.weight);
        FcPatternAddInteger(pattern, FC_SLANT, face.slant);
        FcConfigSubstitute(RenderFontConfig(), pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result;
        FcPattern* match = FcFontMatch(RenderFontConfig(), pattern, &result);
        FcChar8* file = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
            files.emplace_back(reinterpret_cast<const char*>(file));
            table.push_back(wmfMapping{const_cast<char*>(face.psName), files.back().data(), FT_ENCODING_NONE});
        }
        if (match != nullptr) FcPatternDestroy(match);
        FcPatternDestroy(pattern);
    }
    table.push_back(wmfMapping{nullptr, nullptr, FT_ENCODING_NONE});
    return table.data();
}

// The metafiles of real decks are bitmaps and nothing else: a window, and
// one bitmap stretched over all or most of it (copied), or two (ORed then
// ANDed onto what lies beneath, which makes the parts around the picture
// clear). Those are composed here straight from their DIBs, at the bitmaps'
// own size, and placed where the bitmaps lie in the window (the rest of the
// window is clear); libwmf plays every other metafile (and takes ten times
// as long). An image without a surface: the metafile is not of that kind.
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
        bool inside = b.dw > 0 && b.dh > 0 && b.dx >= orgX && b.dy >= orgY && b.dx + b.dw <= orgX + extX + 1 &&
                      b.dy + b.dh <= orgY + extY + 1;
        if (!known || !placed || !inside || b.sx != 0 || b.sy != 0) return release(), none;
        if (palette != nullptr && blits.size() == 1 && b.rop == kCopy &&
            PaletteFromDib(wmf.data() + b.dib, b.dibSize, palette)) {
            if (palette->width == b.sw && palette->height == b.sh) return out;
            *palette = PaletteImage{};
        }
        cairo_surface_t* bitmap = SurfaceFromDib(wmf.data() + b.dib, b.dibSize);
        if (bitmap == nullptr) {
            std::vector<uint8_t> dib(wmf.begin() + static_cast<long>(b.dib),
                                     wmf.begin() + static_cast<long>(b.dib + b.dibSize));
            std::string why;
            bitmap = DecodeBitmap(host::PictureFileBytes(host::PictureType{"dib", "bmp", false}, std::move(dib)), &why);
        }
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

cairo_surface_t* PlayMetafile(std::vector<uint8_t> bytes, int width, int height, std::string* why) {
    MetafileBitmaps bitmaps = PrepareMetafile(bytes);
    if (bitmaps.damaged) {
        *why = "a bitmap of the metafile is damaged";
        return nullptr;
    }
    if (bitmaps.width > 0 && bitmaps.height > 0) {
        double f = std::min(1.0, std::max(double(bitmaps.width) / width, double(bitmaps.height) / height));
        width = std::max(1, static_cast<int>(std::ceil(width * f)));
        height = std::max(1, static_cast<int>(std::ceil(height * f)));
    }
    std::lock_guard<std::mutex> guard(wmfLock);
    wmfAPI* api = nullptr;
    wmfAPI_Options options{};
    options.function = wmf_gd_function;
    options.font.ps = PostScriptFaces();
    unsigned long flags =
        WMF_OPT_FUNCTION | WMF_OPT_FONTMAP | WMF_OPT_IGNORE_NONFATAL | WMF_OPT_NO_ERROR | WMF_OPT_NO_DEBUG;
    if (wmf_api_create(&api, flags, &options) != wmf_E_None) {
        if (api != nullptr) wmf_api_destroy(api);
        *why = "libwmf cannot start";
        return nullptr;
    }
    cairo_surface_t* surface = nullptr;
    wmfD_Rect bbox{};
    if (wmf_mem_open(api, bytes.data(), static_cast<long>(bytes.size())) != wmf_E_None ||
        wmf_scan(api, 0, &bbox) != wmf_E_None) {
        *why = "the metafile cannot be read";
    } else {
        wmf_gd_t* gd = WMF_GD_GetData(api);
        gd->type = wmf_gd_image;
        gd->bbox = bbox;
        gd->width = static_cast<unsigned>(width);
        gd->height = static_cast<unsigned>(height);
        int* pixels = nullptr;
        if (wmf_play(api, 0, &bbox) == wmf_E_None && gd->gd_image != nullptr)
            pixels = wmf_gd_image_pixels(gd->gd_image);
        if (pixels == nullptr) {
            *why = "the metafile cannot be played";
        } else {
            surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
            cairo_surface_flush(surface);
            unsigned char* out = cairo_image_surface_get_data(surface);
            int stride = cairo_image_surface_get_stride(surface);
            for (int y = 0; y < height; ++y) {
                auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * stride);
                for (int x = 0; x < width; ++x) {
                    uint32_t c = static_cast<uint32_t>(pixels[static_cast<size_t>(y) * width + x]);
                    // gd keeps 7 bits of transparency (127 clear) above red, green, blue.
                    uint32_t a = 255 - ((c >> 24) & 0x7F) * 255 / 127;
                    uint32_t r = ((c >> 16) & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255,
                             b = (c & 0xFF) * a / 255;
                    row[x] = (a << 24) | (r << 16) | (g << 8) | b;
                }
            }
            cairo_surface_mark_dirty(surface);
        }
        wmf_mem_close(api);
    }
    wmf_api_destroy(api);
    return surface;
}

}  // namespace

MetafileBitmaps PrepareMetafile(std::vector<uint8_t>& wmf) {
    MetafileBitmaps found;
    size_t at = 0;
    if (wmf.size() >= 22 && LE32(wmf.data()) == 0x9AC6CDD7u) at = 22;  // the placeable header
    if (wmf.size() < at + 18) return found;
    at += static_cast<size_t>(LE16(wmf.data() + at + 2)) * 2;  // the metafile header, in words
    while (at + 6 <= wmf.size()) {
        uint64_t size = static_cast<uint64_t>(LE32(wmf.data() + at)) * 2;
        uint16_t function = LE16(wmf.data() + at + 4);
        if (size < 6 || function == 0) break;  // the end record, or a broken one
        // Where the DIB starts inside each bitmap record.
        size_t dib = 0;
        switch (function) {
            case 0x0F43: dib = 28; break;  // StretchDIBits
            case 0x0B41: dib = 26; break;  // DIBStretchBlt
            case 0x0940: dib = 22; break;  // DIBBitBlt
            case 0x0D33: dib = 24; break;  // SetDIBitsToDevice
            case 0x0142: dib = 10; break;  // DIBCreatePatternBrush
            default: break;
        }
        if (dib != 0 && at + size <= wmf.size()) {
            // A DIB's header is a core header (12 bytes) or an info header
            // (40 or more) inside its record; libwmf reads any other size
            // without end.
            uint32_t header = size >= dib + 4 ? LE32(wmf.data() + at + dib) : 0;
            if (header != 12 && (header < 40 || header > size - dib)) found.damaged = true;
        }
        if (dib != 0 && size >= dib + 40 && at + size <= wmf.size()) {
            uint8_t* h = wmf.data() + at + dib;
            uint16_t bits = LE16(h + 14);
            if (LE32(h) >= 40) {
                int w = static_cast<int>(std::min<uint32_t>(LE32(h + 4), 1u << 16));
                int32_t rawHeight = static_cast<int32_t>(LE32(h + 8));
                int hh = rawHeight == INT32_MIN ? 1 << 16 : std::min(std::abs(rawHeight), 1 << 16);
                if (static_cast<int64_t>(w) * hh > static_cast<int64_t>(found.width) * found.height)
                    found.width = w, found.height = hh;
            }
            if (LE32(h) >= 40 && bits <= 8 && bits != 0 && LE32(h + 32) == 0) {
                uint32_t count = 1u << bits;
                for (int i = 0; i < 4; ++i) h[32 + i] = static_cast<uint8_t>(count >> (8 * i));
                ++found.completed;
            }
        }
        at += size;
    }
    return found;
}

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
        if (bytes.empty() || bytes.size() < picture.dataLength) {
            entry.why = "its bytes lie outside the file";
        } else if (metafile) {
            PrepareMetafile(bytes);
            if (std::get<2>(key) == 0) entry.image = ComposeBitmapMetafile(bytes, pdf_ != nullptr ? &palette : nullptr);
            if (palette.width > 0) {
                entry.palette = std::move(palette);
            } else if (entry.image.surface == nullptr) {
                // Not made of bitmaps: remembered as such, and played at this size.
                if (std::get<2>(key) == 0) cache_.emplace(key, Entry{});
                key = std::make_tuple(picture.dataPosition, picture.dataLength, pixelWidth, pixelHeight);
                entry.image = Image{PlayMetafile(std::move(bytes), pixelWidth, pixelHeight, &entry.why)};
            }
        } else if (pdf_ != nullptr && PaletteFromBitmapFile(type.name, bytes, &palette)) {
            entry.image.width = palette.width, entry.image.height = palette.height;
            entry.palette = std::move(palette);
        } else if (type.name == "jpeg") {
            // A PDF or an SVG holds the JPEG itself (cairo writes it as it is),
            // not its pixels again: grey and RGB ones (CMYK JPEGs of Adobe's
            // store their inks inverted, which cairo does not say).
            int components = JpegComponents(bytes);
            std::vector<uint8_t> file = host::PictureFileBytes(type, std::move(bytes));
            entry.image = Image{DecodeBitmap(file, &entry.why)};
            if (entry.image.surface != nullptr && (components == 1 || components == 3))
                AttachMimeData(entry.image.surface, CAIRO_MIME_TYPE_JPEG, file.data(), file.size());
        } else if (type.name == "png" || type.name == "bmp" || type.name == "dib" || type.name == "gif" ||
                   type.name == "tiff") {
            entry.image = Image{DecodeBitmap(host::PictureFileBytes(type, std::move(bytes)), &entry.why)};
        } else {
            entry.why = "pictures of type " + type.name + " are not drawn";
        }
        if (entry.image.surface != nullptr) Tag(entry);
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

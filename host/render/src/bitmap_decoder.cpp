// Bitmap files decoded within a budget: the renderer's own DIB reader, or
// gdk-pixbuf's loader of the file's type.
#include "bitmap_decoder.h"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap_header.h"
#include "dib_image.h"

namespace ppt7::render {

namespace {

// An image surface from a pixbuf: cairo wants premultiplied native-endian
// ARGB, or RGB with an unused byte when the pixbuf has no alpha channel
// (then a PDF writes no soft mask for it).
// Rows the loader never wrote (`written` false, by rows of the image the
// loader made, which may be larger than the pixbuf when it was scaled
// after loading) are clear.
cairo_surface_t* SurfaceFromPixbuf(const GdkPixbuf* pixbuf, const std::vector<bool>& written) {
    int w = gdk_pixbuf_get_width(pixbuf), h = gdk_pixbuf_get_height(pixbuf);
    int channels = gdk_pixbuf_get_n_channels(pixbuf), stride = gdk_pixbuf_get_rowstride(pixbuf);
    bool missing = std::find(written.begin(), written.end(), false) != written.end();
    auto unwritten = [&](int y) {
        return missing && !written[static_cast<size_t>(int64_t{y} * static_cast<int64_t>(written.size()) / h)];
    };
    bool alpha = gdk_pixbuf_get_has_alpha(pixbuf) || missing;
    bool sourceAlpha = gdk_pixbuf_get_has_alpha(pixbuf);
    if (channels < (sourceAlpha ? 4 : 3)) return nullptr;
    const guchar* pixels = gdk_pixbuf_read_pixels(pixbuf);
    cairo_surface_t* surface = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return surface;
    cairo_surface_flush(surface);
    unsigned char* out = cairo_image_surface_get_data(surface);
    int outStride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const guchar* in = pixels + static_cast<size_t>(y) * static_cast<size_t>(stride);
        auto* row = reinterpret_cast<uint32_t*>(out + static_cast<size_t>(y) * static_cast<size_t>(outStride));
        if (unwritten(y)) {
            std::fill(row, row + w, 0u);
            continue;
        }
        if (!sourceAlpha) {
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

struct Load {
    int64_t budget = 0;          // pixels the loader may allocate
    bool refused = false;        // it asked for more
    std::vector<bool> written;   // the rows of its image it wrote
    bool updated = false;        // it told of any
};

// A bitmap larger than kMaxBitmapSide either way is decoded smaller.
void LimitSize(GdkPixbufLoader* loader, int width, int height, gpointer) {
    if (width <= kMaxBitmapSide && height <= kMaxBitmapSide) return;
    double f = std::min(double(kMaxBitmapSide) / width, double(kMaxBitmapSide) / height);
    gdk_pixbuf_loader_set_size(loader, std::max(1, static_cast<int>(width * f)),
                               std::max(1, static_cast<int>(height * f)));
}

// The loader's image, made before any pixel is written: cleared, so that
// rows a damaged file never reaches are clear rather than what the heap
// held. One larger than the budget is not touched, and the load stops.
void ClearImage(GdkPixbufLoader* loader, gpointer data) {
    auto* load = static_cast<Load*>(data);
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader);
    if (pixbuf == nullptr) return;
    int64_t pixels = int64_t{gdk_pixbuf_get_width(pixbuf)} * gdk_pixbuf_get_height(pixbuf);
    if (pixels > load->budget) {
        load->refused = true;
        return;
    }
    gdk_pixbuf_fill(pixbuf, 0);
    load->written.assign(static_cast<size_t>(gdk_pixbuf_get_height(pixbuf)), false);
}

void RowsWritten(GdkPixbufLoader*, int, int y, int, int height, gpointer data) {
    auto* load = static_cast<Load*>(data);
    load->updated = true;
    int64_t end = std::min<int64_t>(int64_t{y} + height, static_cast<int64_t>(load->written.size()));
    for (int64_t row = std::max(0, y); row < end; ++row) load->written[static_cast<size_t>(row)] = true;
}

GdkPixbuf* DecodePixbuf(const char* loaderType, const uint8_t* data, size_t size, int64_t budget,
                        std::vector<bool>* written, std::string* why) {
    GError* error = nullptr;
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type(loaderType, &error);
    if (loader == nullptr) {
        *why = error != nullptr ? error->message : "no loader for the bitmap";
        if (error != nullptr) g_error_free(error);
        return nullptr;
    }
    Load load{budget, false, {}, false};
    g_signal_connect(loader, "size-prepared", G_CALLBACK(LimitSize), nullptr);
    g_signal_connect(loader, "area-prepared", G_CALLBACK(ClearImage), &load);
    g_signal_connect(loader, "area-updated", G_CALLBACK(RowsWritten), &load);
    bool ok = true;
    constexpr size_t kChunk = 1 << 16;
    for (size_t at = 0; ok && at < size && !load.refused; at += kChunk)
        ok = gdk_pixbuf_loader_write(loader, data + at, std::min(kChunk, size - at), &error);
    ok = ok && !load.refused && gdk_pixbuf_loader_close(loader, &error);
    if (!ok) gdk_pixbuf_loader_close(loader, nullptr);
    GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    // A loader that tells of no rows wrote them all (its image was cleared
    // when it was made).
    if (load.updated && !load.written.empty()) *written = std::move(load.written);
    if (pixbuf != nullptr)
        g_object_ref(pixbuf);
    else if (load.refused)
        *why = "the picture is too large";
    else
        *why = error != nullptr ? error->message : "the bitmap cannot be decoded";
    if (error != nullptr) g_error_free(error);
    g_object_unref(loader);
    return pixbuf;
}

const char* LoaderType(const std::string& type) {
    if (type == "png") return "png";
    if (type == "jpeg") return "jpeg";
    if (type == "gif") return "gif";
    if (type == "tiff") return "tiff";
    return nullptr;
}

}  // namespace

int64_t DecodedPixels(const std::string& type, const std::vector<uint8_t>& bytes) {
    std::optional<BitmapHeader> header = ReadBitmapHeader(type, bytes.data(), bytes.size());
    if (!header || header->width <= 0 || header->height <= 0) return -1;
    int64_t w = header->width, h = header->height;
    bool readSmaller = type == "jpeg" || type == "bmp" || type == "dib";
    if (readSmaller && (w > kMaxBitmapSide || h > kMaxBitmapSide)) {
        double f = std::min(double(kMaxBitmapSide) / double(w), double(kMaxBitmapSide) / double(h));
        w = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(double(w) * f)));
        h = std::max<int64_t>(1, static_cast<int64_t>(std::ceil(double(h) * f)));
    }
    return w * h;
}

cairo_surface_t* DecodeBitmapFile(const std::string& type, const std::vector<uint8_t>& bytes, std::string* why) {
    if (type == "dib" || type == "bmp") {
        size_t skip = type == "bmp" ? 14 : 0;
        cairo_surface_t* surface = bytes.size() > skip ? SurfaceFromDib(bytes.data() + skip, bytes.size() - skip) : nullptr;
        if (surface == nullptr) *why = "the bitmap is damaged or of a form not read";
        return surface;
    }
    const char* loaderType = LoaderType(type);
    if (loaderType == nullptr) {
        *why = "pictures of type " + type + " are not drawn";
        return nullptr;
    }
    std::optional<BitmapHeader> header = ReadBitmapHeader(type, bytes.data(), bytes.size());
    if (!header || header->width <= 0 || header->height <= 0) {
        *why = "its size cannot be read from its header";
        return nullptr;
    }
    int64_t claimed = header->width * header->height;
    if (claimed > (type == "jpeg" ? kMaxScaledPixels : kMaxDecodedPixels)) {
        *why = "the picture is too large (" + std::to_string(header->width) + " x " + std::to_string(header->height) +
               " pixels)";
        return nullptr;
    }
    // A JPEG's loader allocates the image at the size it scales to; the
    // others allocate the whole image.
    int64_t budget = type == "jpeg" ? int64_t{2 * kMaxBitmapSide} * (2 * kMaxBitmapSide) : kMaxDecodedPixels;
    // The first frame of a GIF, and its trailer.
    std::vector<uint8_t> cut;
    const uint8_t* data = bytes.data();
    size_t size = bytes.size();
    if (type == "gif" && header->firstFrameEnd > 0 && header->firstFrameEnd < bytes.size()) {
        cut.assign(bytes.begin(), bytes.begin() + static_cast<long>(header->firstFrameEnd));
        cut.push_back(0x3B);
        data = cut.data(), size = cut.size();
    }
    std::vector<bool> written;
    GdkPixbuf* pixbuf = DecodePixbuf(loaderType, data, size, budget, &written, why);
    if (pixbuf == nullptr) return nullptr;
    cairo_surface_t* surface = SurfaceFromPixbuf(pixbuf, written);
    g_object_unref(pixbuf);
    if (surface == nullptr) *why = "the bitmap cannot be decoded";
    return surface;
}

}  // namespace ppt7::render

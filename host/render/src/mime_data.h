// Data attached to a cairo image (its identifier, or the JPEG or PNG a PDF or
// SVG surface writes instead of its pixels), copied for the surface to own.
#pragma once

#include <cairo.h>

#include <cstring>
#include <new>

namespace ppt7::render {

// Attaches a copy of `size` bytes as `type` (a CAIRO_MIME_TYPE_...); nothing
// when the copy cannot be made.
inline void AttachMimeData(cairo_surface_t* surface, const char* type, const void* data, size_t size) {
    auto* copy = new (std::nothrow) unsigned char[size + 1];
    if (copy == nullptr) return;
    std::memcpy(copy, data, size);
    auto release = [](void* bytes) { delete[] static_cast<unsigned char*>(bytes); };
    if (cairo_surface_set_mime_data(surface, type, copy, size, release, copy) != CAIRO_STATUS_SUCCESS) release(copy);
}

}  // namespace ppt7::render

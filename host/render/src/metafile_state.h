// What a metafile's records set and later records draw with: the GDI
// objects (pens, brushes, fonts), the table they are kept in by index, and
// the state of the device context that SaveDC keeps and RestoreDC brings
// back (mapping, selected objects, colours, modes, position, clip).
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace ppt7::render::metafile {

struct Pen {
    uint16_t style = 0;  // PS_*: the dash in the low bits, end and join above
    double width = 0;    // logical units; 0 is one pixel
    uint32_t colour = 0;
};

// A brush's pattern (a DIB pattern brush's bitmap), shared by the brush and
// every saved state that still selects it.
struct Pattern {
    cairo_surface_t* surface = nullptr;
    explicit Pattern(cairo_surface_t* s) : surface(s) {}
    ~Pattern() {
        if (surface != nullptr) cairo_surface_destroy(surface);
    }
    Pattern(const Pattern&) = delete;
    Pattern& operator=(const Pattern&) = delete;
};

struct Brush {
    uint16_t style = 0;  // BS_SOLID 0, BS_NULL 1, BS_HATCHED 2, BS_PATTERN 3, BS_DIBPATTERN 5
    uint32_t colour = 0xFFFFFF;
    uint16_t hatch = 0;  // HS_*
    std::shared_ptr<Pattern> pattern;
};

struct Font {
    int16_t height = 0, width = 0, escapement = 0;
    int16_t weight = 400;
    bool italic = false, underline = false, strikeOut = false;
    uint8_t charSet = 0;
    std::string face = "Arial";
};

// A record's object that is not drawn with (a palette, a region): it takes
// its place in the table all the same.
struct Other {};

using Object = std::variant<Pen, Brush, Font, Other>;

// The objects by index. A new object takes the lowest free index, as GDI
// gives them; the table holds at most `capacity` objects (the metafile
// header's count, or a few when it says none).
class ObjectTable {
public:
    explicit ObjectTable(size_t capacity) : capacity_(capacity) {}
    void Add(Object object) {
        auto made = std::make_shared<const Object>(std::move(object));
        if (!free_.empty()) {
            size_t index = *free_.begin();
            free_.erase(free_.begin());
            objects_[index] = std::move(made);
        } else if (objects_.size() < capacity_) {
            objects_.push_back(std::move(made));
        }
    }
    std::shared_ptr<const Object> Get(size_t index) const {
        return index < objects_.size() ? objects_[index] : nullptr;
    }
    void Delete(size_t index) {
        if (index >= objects_.size() || objects_[index] == nullptr) return;
        objects_[index] = nullptr;
        free_.insert(index);
    }

private:
    size_t capacity_;
    std::vector<std::shared_ptr<const Object>> objects_;
    std::set<size_t> free_;
};

// A clip region in device pixels (nothing: no clip), copied with the state.
class Clip {
public:
    Clip() = default;
    Clip(const Clip& other) : region_(other.region_ != nullptr ? cairo_region_copy(other.region_) : nullptr) {}
    Clip& operator=(const Clip& other) {
        if (this != &other) {
            Reset();
            region_ = other.region_ != nullptr ? cairo_region_copy(other.region_) : nullptr;
        }
        return *this;
    }
    ~Clip() { Reset(); }
    void Reset() {
        if (region_ != nullptr) cairo_region_destroy(region_);
        region_ = nullptr;
    }
    cairo_region_t* region() const { return region_; }
    // The region, made the whole of `bounds` first when there is none.
    cairo_region_t* Make(const cairo_rectangle_int_t& bounds) {
        if (region_ == nullptr) region_ = cairo_region_create_rectangle(&bounds);
        return region_;
    }

private:
    cairo_region_t* region_ = nullptr;
};

struct Mapping {
    double windowX = 0, windowY = 0, windowW = 1, windowH = 1;
    double viewportX = 0, viewportY = 0, viewportW = 1, viewportH = 1;
    int mode = 8;  // MM_ANISOTROPIC
};

struct DcState {
    Mapping mapping;
    std::shared_ptr<const Object> pen, brush, font;  // nullptr: the stock ones
    uint32_t textColour = 0, backColour = 0xFFFFFF;
    int backMode = 2;   // OPAQUE
    int textAlign = 0;  // TA_LEFT | TA_TOP
    int fillMode = 1;   // ALTERNATE
    int rop2 = 13;      // R2_COPYPEN
    double x = 0, y = 0;  // the current position, logical
    Clip clip;
};

}  // namespace ppt7::render::metafile

// What the writers of one part share: the XML being written, the part's
// relationships, the package's media, the next shape id; and the units and
// colours of DrawingML.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ppt7/host/slide_model.h"
#include "xml_part.h"

namespace ppt7::pptx {

// The namespaces of the parts.
inline constexpr const char* kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr const char* kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kNsP = "http://schemas.openxmlformats.org/presentationml/2006/main";
inline constexpr const char* kRelBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// 914,400 EMU an inch, 576 deck units: 1587.5 EMU a unit. Within the
// coordinates DrawingML takes (well inside int64) for any int32 unit.
inline int64_t Emu(double units) {
    double emu = units * 1587.5;
    if (!std::isfinite(emu)) return 0;
    constexpr double kLimit = 27273042316900.0;  // the largest coordinate DrawingML allows
    return std::llround(std::fmax(-kLimit, std::fmin(kLimit, emu)));
}

inline int64_t Clamp(int64_t value, int64_t low, int64_t high) { return value < low ? low : value > high ? high : value; }

// "RRGGBB"
std::string HexRgb(const host::Rgb& rgb);

// The relationships of one part, numbered rId1, rId2, ... in the order added.
class PartRels {
public:
    // The id of a relationship of this type ("image", or a whole type URI)
    // to `target` (relative to the part's folder), added once.
    std::string Add(const std::string& type, const std::string& target);
    // The .rels part.
    std::string Xml() const;
    bool empty() const { return rels_.empty(); }

private:
    struct Rel {
        std::string id, type, target;
    };
    std::vector<Rel> rels_;
};

// A picture as the package holds it: the part its blip names and, for a
// metafile that holds only a bitmap, the bitmap as a PNG (the blip) with the
// metafile kept beside it, and where the bitmap lies in the metafile's
// window (the parts of the window's width and height left free each side).
struct MediaPicture {
    std::string name;      // "ppt/media/image3.png"; "" when of a type no editor reads
    std::string original;  // "ppt/media/image2.wmf" beside the PNG, else ""
    double left = 0, top = 0, right = 0, bottom = 0;
};

// The pictures of the package as media parts, each written once.
class MediaStore {
public:
    virtual ~MediaStore() = default;
    // The parts of a picture shape's or fill's picture.
    virtual MediaPicture Picture(const host::PictureEvent& picture, const std::string& type) = 0;
    // A PNG tile of a pattern: its 8 x 8 bits in the foreground colour
    // where clear, the background where set (transparent without one).
    virtual std::string PatternTile(const host::PatternEvent& bits, const host::Rgb& fore,
                                    const std::optional<host::Rgb>& back) = 0;
    // A picture fill's description, by its tag (the fill names it).
    virtual const host::PictureEvent* FillPicture(uint32_t tag) const = 0;
};

struct PartContext {
    XmlPart& xml;
    PartRels& rels;
    MediaStore& media;
    const host::Slide& slide;  // the slide whose objects are written (its background colour)
    int nextId = 2;            // 1 is the shape tree's own
};

// The target of a media part seen from a part in ppt/slides/ (or any other
// folder of ppt/): "../media/image3.wmf".
inline std::string FromPartFolder(const std::string& partName) { return "../" + partName.substr(4); }

}  // namespace ppt7::pptx

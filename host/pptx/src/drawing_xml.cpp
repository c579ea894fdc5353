// Shapes, pictures and text frames as DrawingML in a shape tree.
#include "drawing_xml.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "outline.h"
#include "text_body_xml.h"

namespace ppt7::pptx {

namespace {

// A pattern cell is a screen pixel of its day, 1/96 inch: 8 cells a tile.
constexpr double kTileUnits = 8 * 576.0 / 96;

// DrawingML counts angles in 60000ths of a degree, and a full turn is 21600000. The remainder
// keeps the sign of its operand, so a negative angle gets one turn added: -90 gives -5400000, then
// 16200000. Rounding comes before the remainder, so an angle a hair under 360 ends as 0 and not as
// a full turn.
int64_t Rotation(double degrees) {
    int64_t r = std::llround(degrees * 60000);
    r %= 21600000;
    return r < 0 ? r + 21600000 : r;
}

// Deck units place things from the frame's corner, DrawingML from the
// slide's top left.
void WriteXfrm(PartContext& part, const Placement& p) {
    XmlPart& xml = part.xml;
    xml.Open("a:xfrm");
    int64_t rot = Rotation(p.rotation);
    // An unturned box gets no rot attribute, which means the same as 0.
    if (rot != 0) xml.Attr("rot", rot);
    if (p.flipH) xml.Attr("flipH", "1");
    if (p.flipV) xml.Attr("flipV", "1");
    xml.Open("a:off");
    xml.Attr("x", Emu(p.left - part.slide.frame.left));
    xml.Attr("y", Emu(p.top - part.slide.frame.top));
    xml.Close();
    xml.Open("a:ext");
    // DrawingML extents may not be negative. A mirrored box has to come here with a positive size
    // and its flip flags set; a negative size is flattened to 0.
    xml.Attr("cx", std::max<int64_t>(0, Emu(p.width)));
    xml.Attr("cy", std::max<int64_t>(0, Emu(p.height)));
    xml.Close();
    xml.Close();
}

// Writes a named shape with at most one adjustment, the guide "adj". Without `adjust` the list
// stays empty and the preset keeps its built-in proportions.
void WritePreset(XmlPart& xml, const char* preset, std::optional<int64_t> adjust = {}) {
    xml.Open("a:prstGeom");
    xml.Attr("prst", preset);
    xml.Open("a:avLst");
    if (adjust) {
        xml.Open("a:gd");
        xml.Attr("name", "adj");
        xml.Attr("fmla", "val " + std::to_string(*adjust));
        xml.Close();
    }
    xml.Close();
    xml.Close();
}

// Paths in deck units, placed with their box's top left at (left, top) and
// scaled by (sx, sy), as a custom geometry of size (width, height).
void WriteCustom(XmlPart& xml, const std::vector<OutlinePath>& paths, double left, double top, double sx, double sy,
                 double width, double height) {
    xml.Open("a:custGeom");
    xml.Empty("a:avLst");
    xml.Empty("a:gdLst");
    xml.Empty("a:ahLst");
    xml.Empty("a:cxnLst");
    // The text rectangle is the whole shape: l, t, r and b are DrawingML's own names for the edges
    // of the box.
    xml.Open("a:rect");
    xml.Attr("l", "l");
    xml.Attr("t", "t");
    xml.Attr("r", "r");
    xml.Attr("b", "b");
    xml.Close();
    xml.Open("a:pathLst");
    // The path's coordinate space has the same size in EMU as the box that WriteXfrm writes, so
    // one path unit is one EMU on the slide. A flat outline, such as a horizontal polyline, has a
    // height of 0; it is raised to 1 here so that the path space never has an empty side.
    int64_t w = std::max<int64_t>(1, Emu(width)), h = std::max<int64_t>(1, Emu(height));
    auto point = [&](double x, double y) {
        xml.Open("a:pt");
        xml.Attr("x", Emu((x - left) * sx));
        xml.Attr("y", Emu((y - top) * sy));
        xml.Close();
    };
    for (const OutlinePath& path : paths) {
        xml.Open("a:path");
        xml.Attr("w", w);
        xml.Attr("h", h);
        // Filling and stroking are the defaults of a path, so only their absence is written.
        if (!path.fill) xml.Attr("fill", "none");
        if (!path.stroke) xml.Attr("stroke", "0");
        for (const PathStep& s : path.steps) {
            switch (s.kind) {
                case PathStep::Move: xml.Open("a:moveTo"); point(s.x[0], s.y[0]); xml.Close(); break;
                case PathStep::Line: xml.Open("a:lnTo"); point(s.x[0], s.y[0]); xml.Close(); break;
                case PathStep::Cubic:
                    xml.Open("a:cubicBezTo");
                    // Two control points and then the end point, in the order cubicBezTo expects.
                    // Move and Line use only the first point of a step, and Close uses none.
                    for (int i = 0; i < 3; ++i) point(s.x[i], s.y[i]);
                    xml.Close();
                    break;
                case PathStep::Close: xml.Empty("a:close"); break;
            }
        }
        xml.Close();
    }
    xml.Close();
    xml.Close();
}

void WriteSolid(XmlPart& xml, const host::Rgb& rgb) {
    xml.Open("a:solidFill");
    WriteColour(xml, rgb);
    xml.Close();
}

// The pen as a:ln: its width (a pen of width 0 draws the thinnest line),
// colour and dashes, which are lengths of the line's width as the
// renderer draws them; an open outline's line ends as arrowheads.
void WritePen(XmlPart& xml, const host::Pen& pen, const host::LineEnds& ends = {}) {
    xml.Open("a:ln");
    // The absence of a line is said outright: leaving a:ln out would let a style or an inherited
    // line show.
    if (pen.style == 5) {
        xml.Empty("a:noFill");
        xml.Close();
        return;
    }
    // The upper bound is the widest line DrawingML accepts, 1584 points at 12700 EMU each.
    xml.Attr("w", Clamp(Emu(pen.width), 0, 20116800));
    bool dashed = pen.style >= 1 && pen.style <= 3;
    // Dashes need flat caps. A round cap adds half a line width at both ends of a dash, so the
    // one-width gaps of style 2 would close up and the line would look solid.
    xml.Attr("cap", dashed ? "flat" : "rnd");
    WriteSolid(xml, pen.colour.rgb.value_or(host::Rgb{}));
    if (dashed) {
        xml.Open("a:custDash");
        // Lengths are in thousandths of a percent of the line width, so a dash of 4 widths is
        // 400000. Style 3 needs two stops for one period: long dash, gap of 2, dot, gap of 2.
        auto stop = [&](int dash, int space) {
            xml.Open("a:ds");
            xml.Attr("d", dash * 100000);
            xml.Attr("sp", space * 100000);
            xml.Close();
        };
        if (pen.style == 1) stop(4, 2);
        if (pen.style == 2) stop(1, 1);
        if (pen.style == 3) stop(4, 2), stop(1, 2);
        xml.Close();
    }
    // The schema fixes the order inside a:ln: fill, dashes, join, head end, tail end. Any kind of
    // line end other than none becomes a triangle.
    xml.Empty("a:round");
    if (ends.start != KX_LINE_END_NONE) xml.Empty("a:headEnd", "type", "triangle");
    if (ends.end != KX_LINE_END_NONE) xml.Empty("a:tailEnd", "type", "triangle");
    xml.Close();
}

// A picture known by its part name alone. With no original set, WriteBlip relates just the one
// part.
MediaPicture PlainMedia(std::string name) {
    MediaPicture media;
    media.name = std::move(name);
    return media;
}

// The blip of a picture: the part it shows, and the metafile a PNG stands
// for related from the part too, so that the package keeps the original.
void WriteBlip(PartContext& part, const MediaPicture& media) {
    part.xml.Open("a:blip");
    // The relationship is added while the attribute is written, since the blip refers to its part
    // by the id that Add returns. The original's id is not used in the XML; its relationship alone
    // ties it to this part.
    part.xml.Attr("r:embed", part.rels.Add("image", FromPartFolder(media.name)));
    if (!media.original.empty()) part.rels.Add("image", FromPartFolder(media.original));
    part.xml.Close();
}

// a:fillRect: the picture stretched into the box less these parts of its
// width and height (in thousandths of a percent).
void WriteFillRect(XmlPart& xml, double left, double top, double right, double bottom) {
    xml.Open("a:fillRect");
    auto inset = [&](const char* name, double part) {
        // A quarter of the box is 25000. Negative insets are allowed and let the picture reach
        // past the box, by at most its full size; zero is the default and is left out.
        int64_t v = Clamp(std::llround(part * 100000), -100000, 100000);
        if (v != 0) xml.Attr(name, v);
    };
    inset("l", left);
    inset("t", top);
    inset("r", right);
    inset("b", bottom);
    xml.Close();
}

// Fills a shape with a picture, either repeated as a pattern tile or stretched once over the box.
// The box's corner matters only to the tile; the stretched form ignores it.
void WriteBlipFill(PartContext& part, const MediaPicture& media, bool tile, double boxLeft, double boxTop) {
    XmlPart& xml = part.xml;
    xml.Open("a:blipFill");
    xml.Attr("rotWithShape", "1");
    WriteBlip(part, media);
    if (tile) {
        // GDI lays a pattern from the page's origin; the tile is placed
        // from the box's corner.
        auto offset = [](double at) {
            // Gives the distance from the box's corner back to the nearest tile edge, above -48
            // and at most 0. A box at 100 gives -4, so a tile starts at 96, a multiple of 48. A
            // box at -10 first gives 10, which would leave a gap before the first tile, so a whole
            // tile is taken off: -38, which starts it at -48.
            double o = -std::fmod(at, kTileUnits);
            return o > 0 ? o - kTileUnits : o;
        };
        xml.Open("a:tile");
        xml.Attr("tx", Emu(offset(boxLeft)));
        xml.Attr("ty", Emu(offset(boxTop)));
        xml.Attr("sx", "100000");
        xml.Attr("sy", "100000");
        xml.Attr("flip", "none");
        xml.Attr("algn", "tl");
        xml.Close();
    } else {
        xml.Open("a:stretch");
        WriteFillRect(xml, media.left, media.top, media.right, media.bottom);
        xml.Close();
    }
    xml.Close();
}

void WriteGradient(XmlPart& xml, const host::GradientEvent& g, const host::Rgb& first, const host::Rgb& second) {
    xml.Open("a:gradFill");
    xml.Attr("rotWithShape", "1");
    xml.Open("a:gsLst");
    auto stop = [&](int at, const host::Rgb& c) {
        xml.Open("a:gs");
        xml.Attr("pos", at);
        WriteColour(xml, c);
        xml.Close();
    };
    // A linear shading with its focus in the middle runs from the first colour to the second and
    // back, which takes three stops at 0, 50000 and 100000. Shape 2 and any other focus get two
    // stops.
    bool mirrored = g.shape != 2 && g.horizontalFocus == 50;
    stop(0, first);
    stop(mirrored ? 50000 : 100000, second);
    if (mirrored) stop(100000, first);
    xml.Close();
    if (g.shape == 2) {
        // From the focus point outwards.
        int64_t fx = std::min<uint32_t>(g.horizontalFocus, 100) * 1000, fy = std::min<uint32_t>(g.verticalFocus, 100) * 1000;
        xml.Open("a:path");
        xml.Attr("path", "circle");
        xml.Open("a:fillToRect");
        // Opposite insets add up to 100000, so the rectangle shrinks to a point. A focus of 25
        // across and 75 down gives l 25000, r 75000, t 75000, b 25000. The focus was capped at 100
        // above, which keeps the right and bottom insets from going negative.
        xml.Attr("l", fx);
        xml.Attr("t", fy);
        xml.Attr("r", 100000 - fx);
        xml.Attr("b", 100000 - fy);
        xml.Close();
        xml.Close();
    } else {
        // Counter-clockwise degrees on the page; DrawingML turns clockwise.
        int64_t angle = (360 - static_cast<int64_t>(g.angle % 360)) % 360;
        xml.Open("a:lin");
        // An angle of 90 has become 270 and is written as 16200000; an angle of 0 first gives 360,
        // which the outer remainder brings back to 0.
        xml.Attr("ang", angle * 60000);
        xml.Attr("scaled", "0");
        xml.Close();
    }
    xml.Close();
}

// Writes exactly one fill element whatever the brush, so callers can rely on the fill being
// present where the schema wants it. A brush that lacks the detail its style needs falls back to
// its plain colour, or to no fill for a picture. `second` is the other colour of a pattern or
// shading; `boxLeft` and `boxTop` only align pattern tiles.
void WriteFillAt(PartContext& part, const host::Brush& brush, const std::optional<host::Rgb>& second, bool opaque,
                 double boxLeft, double boxTop) {
    XmlPart& xml = part.xml;
    const host::Rgb fore = brush.colour.rgb.value_or(host::Rgb{});
    switch (brush.style) {
        case 0:
            if (brush.colour.rgb)
                WriteSolid(xml, fore);
            else
                xml.Empty("a:noFill");
            return;
        case 3:
            if (brush.pattern) {
                // When the fill is not opaque the tile is made without its second colour, even if
                // the brush has one.
                WriteBlipFill(part, PlainMedia(part.media.PatternTile(*brush.pattern, fore, opaque ? second : std::nullopt)), true,
                              boxLeft, boxTop);
            } else {
                WriteSolid(xml, fore);
            }
            return;
        case 6:
            if (brush.gradient)
                WriteGradient(xml, *brush.gradient, fore, second.value_or(fore));
            else
                WriteSolid(xml, fore);
            return;
        // This style paints with the slide's background colour, or white when the slide gives
        // none.
        case 7: WriteSolid(xml, part.slide.background.rgb.value_or(host::Rgb{255, 255, 255})); return;
        case 8: {
            // The brush names its picture by tag. Both an unknown tag and a picture that yields no
            // media part leave the name empty, and the shape is then unfilled.
            const host::PictureEvent* picture = part.media.FillPicture(brush.pictureTag);
            MediaPicture media = picture != nullptr ? part.media.Picture(*picture, "") : MediaPicture{};
            if (media.name.empty())
                xml.Empty("a:noFill");
            else
                WriteBlipFill(part, media, false, 0, 0);
            return;
        }
        default: xml.Empty("a:noFill"); return;
    }
}

// Null means the frame is written as an ordinary text box. Titles and bodies are placeholders
// everywhere, but date, slide number and footer only when `master` is set, so such a frame among a
// slide's own objects stays plain text.
const char* PlaceholderType(const host::ObjectRole& role, bool master) {
    const std::string& p = role.placeholder;
    if (p == "title") return "title";
    if (p == "body") return "body";
    if (!master) return nullptr;
    if (p == "date") return "dt";
    if (p == "slide-number") return "sldNum";
    if (p == "footer") return "ftr";
    return nullptr;
}

// Leaves the `kind` element open: the caller adds the kind's own properties and p:nvPr, then
// closes it. Ids come from the part's counter, so they do not repeat within it. The name shows one
// less than the id, as the shape tree itself holds id 1: the object with id 2 is "Shape 1".
void OpenNonVisual(PartContext& part, const char* kind, const char* name) {
    XmlPart& xml = part.xml;
    xml.Open(kind);
    xml.Open("p:cNvPr");
    int id = part.nextId++;
    xml.Attr("id", id);
    xml.Attr("name", std::string(name) + " " + std::to_string(id - 1));
    xml.Close();
}

// Writes one kind of slide object per Write overload, each as a complete element in the open shape
// tree. One writer serves one pass over the objects, because it remembers which placeholder types
// have been used.
class ObjectWriter {
public:
    ObjectWriter(PartContext& part, bool master, bool masterPart)
        : part_(part), xml_(part.xml), master_(master), masterPart_(masterPart) {}

    void Write(const host::Shape& s) {
        Affine m = ListAffine(s.transform);
        if (!m.Invertible()) return;  // flattened to nothing: the renderer draws nothing either
        // A lone line becomes a connector, which stays editable by its two ends; lines in greater
        // number or mixed with point lists go through the outline.
        if (s.geometry == "line" && s.lines.size() == 1 && s.pointLists.empty()) return Connector(s, m);
        std::vector<OutlinePath> paths = ShapeOutline(s);
        double l, t, r, b;
        // An outline without points has no bounds. This is settled before p:sp is opened, so that
        // a skipped shape leaves no half-written element.
        if (!PathBounds(paths, &l, &t, &r, &b)) return;
        xml_.Open("p:sp");
        OpenNonVisual(part_, "p:nvSpPr", "Shape");
        xml_.Empty("p:cNvSpPr");
        xml_.Empty("p:nvPr");
        xml_.Close();
        xml_.Open("p:spPr");
        double sx = 1, sy = 1;
        host::Rect box = s.rect;
        bool preset = s.geometry == "rectangle" || s.geometry == "ellipse" || s.geometry == "rounded-rectangle";
        // A preset is placed by the shape's own rectangle, anything else by the bounds of its
        // outline, rounded to whole units.
        if (!preset) box = host::Rect{ClampUnit(l), ClampUnit(t), ClampUnit(r), ClampUnit(b)};
        // The box is placed before the transform, with rotation and flips carried by the placement
        // and the scale returned in sx and sy. No value comes back when a box cannot express the
        // transform.
        std::optional<Placement> placed = PlaceBox(Normal(box), m, &sx, &sy);
        std::optional<int64_t> adjust;
        // This can clear `preset`. The rounded rectangle is then drawn as custom geometry, still
        // measured from the shape's rectangle.
        if (placed && s.geometry == "rounded-rectangle") adjust = RoundAdjust(s, sx, sy, *placed, &preset);
        double boxLeft = l, boxTop = t;
        if (placed) {
            WriteXfrm(part_, *placed);
            if (preset)
                WritePreset(xml_, s.geometry == "rectangle" ? "rect" : s.geometry == "ellipse" ? "ellipse" : "roundRect",
                            adjust);
            else
                WriteCustom(xml_, paths, std::min(box.left, box.right), std::min(box.top, box.bottom), sx, sy,
                            placed->width, placed->height);
            boxLeft = placed->left, boxTop = placed->top;
        } else {
            // Sheared or scaled across its axes: the outline drawn in place.
            for (OutlinePath& path : paths)
                for (PathStep& st : path.steps)
                    for (int i = 0; i < 3; ++i) m.Apply(st.x[i], st.y[i]);
            // The points now hold slide positions, so the bounds are taken afresh, and the
            // geometry is written with a scale of 1 and without rotation or flips; applying either
            // again would transform the shape twice.
            PathBounds(paths, &l, &t, &r, &b);
            Placement flat{l, t, r - l, b - t, 0, false, false};
            WriteXfrm(part_, flat);
            WriteCustom(xml_, paths, l, t, 1, 1, r - l, b - t);
            boxLeft = l, boxTop = t;
        }
        // Fill and line follow the geometry, as the schema orders them. A background mode of 2,
        // GDI's OPAQUE, lets the brush's background colour show in a pattern.
        WriteFillAt(part_, s.brush, s.brush.background ? s.brush.background->rgb : std::nullopt,
                    s.backgroundMode == 2, boxLeft, boxTop);
        WritePen(xml_, s.pen, s.lineEnds);
        xml_.Close();  // spPr
        xml_.Close();  // sp
    }

    void Write(const host::Picture& p) {
        const host::PictureEvent& e = p.source;
        if (e.fill) return;  // a fill's description: the brush that names it writes it
        double w = host::Width(e.placement), h = host::Height(e.placement);
        if (w <= 0 || h <= 0) return;
        MediaPicture media = part_.media.Picture(e, p.type);
        // No media part means nothing to show; like the tests above, it returns before any element
        // is opened.
        if (media.name.empty()) return;
        // The crops are parts of the frame: what is shown of the picture.
        double fw = e.frameWidth != 0 ? e.frameWidth : w, fh = e.frameHeight != 0 ? e.frameHeight : h;
        // What is shown, as fractions of the whole picture. A frame 1000 wide with crops of 100
        // and 200 shows 0.1 to 0.8. A frame size of 0 falls back to the placed size.
        double shownLeft = e.cropLeft / fw, shownRight = 1 - e.cropRight / fw;
        double shownTop = e.cropTop / fh, shownBottom = 1 - e.cropBottom / fh;
        // A bitmap standing for its metafile: the part of it shown, placed
        // where it lies in what is shown.
        double bitmapLeft = media.left, bitmapRight = 1 - media.right;
        double bitmapTop = media.top, bitmapBottom = 1 - media.bottom;
        // The overlap of what is shown and what the bitmap covers. If the bitmap covers 0.2 to 1
        // of that picture, 0.2 to 0.8 remains.
        double l = std::max(shownLeft, bitmapLeft), r = std::min(shownRight, bitmapRight);
        double t = std::max(shownTop, bitmapTop), b = std::min(shownBottom, bitmapBottom);
        // Past this test a picture that still has an original has a shown area of positive size,
        // which the divisions for a:fillRect below depend on. The fallback clears the original, so
        // it takes the plain stretch instead.
        if (!media.original.empty() && (r <= l || b <= t || shownRight <= shownLeft || shownBottom <= shownTop)) {
            media = PlainMedia(media.original);  // none of the bitmap is shown: the metafile alone
            l = shownLeft, r = shownRight, t = shownTop, b = shownBottom;
            bitmapLeft = bitmapTop = 0, bitmapRight = bitmapBottom = 1;
        }
        xml_.Open("p:pic");
        OpenNonVisual(part_, "p:nvPicPr", "Picture");
        xml_.Open("p:cNvPicPr");
        xml_.Empty("a:picLocks", "noChangeAspect", "1");
        xml_.Close();
        xml_.Empty("p:nvPr");
        xml_.Close();
        xml_.Open("p:blipFill");
        WriteBlip(part_, media);
        // The source crop is relative to the bitmap and not to the whole picture. With the bitmap
        // at 0.2 to 1 and 0.2 to 0.8 visible, the left crop is 0 and the right one is 0.2 / 0.8,
        // written as 25000. Crops below 0 are written as none.
        double bw = bitmapRight - bitmapLeft, bh = bitmapBottom - bitmapTop;
        double crops[4] = {(l - bitmapLeft) / bw, (t - bitmapTop) / bh, (bitmapRight - r) / bw, (bitmapBottom - b) / bh};
        int64_t srcRect[4];
        for (int i = 0; i < 4; ++i) srcRect[i] = Clamp(std::llround(crops[i] * 100000), 0, 100000);
        if (srcRect[0] != 0 || srcRect[1] != 0 || srcRect[2] != 0 || srcRect[3] != 0) {
            xml_.Open("a:srcRect");
            const char* names[4] = {"l", "t", "r", "b"};
            for (int i = 0; i < 4; ++i)
                if (srcRect[i] != 0) xml_.Attr(names[i], srcRect[i]);
            xml_.Close();
        }
        xml_.Open("a:stretch");
        // The visible piece of a bitmap may cover only part of the shown area, and the insets keep
        // it in its place. In the same example 0.1 to 0.8 is shown, so the left inset is 0.1 /
        // 0.7, written as 14286, and the right one is 0.
        double sw = shownRight - shownLeft, sh = shownBottom - shownTop;
        if (media.original.empty())
            xml_.Empty("a:fillRect");
        else
            WriteFillRect(xml_, (l - shownLeft) / sw, (t - shownTop) / sh, (shownRight - r) / sw, (shownBottom - b) / sh);
        xml_.Close();
        xml_.Close();
        xml_.Open("p:spPr");
        WriteXfrm(part_, Placement{double(e.placement.left), double(e.placement.top), w, h, 0, false, false});
        WritePreset(xml_, "rect");
        xml_.Close();
        xml_.Close();
    }

    void Write(const host::TextFrame& f) {
        const char* ph = PlaceholderType(f.role, master_);
        // The first frame of a type takes the placeholder; a second title, say, is kept as a plain
        // text box.
        if (ph != nullptr && !placeholders_.insert(ph).second) ph = nullptr;  // one of a kind a tree
        xml_.Open("p:sp");
        OpenNonVisual(part_, "p:nvSpPr", ph != nullptr ? "Placeholder" : "Text");
        xml_.Open("p:cNvSpPr");
        if (ph == nullptr) xml_.Attr("txBox", "1");
        xml_.Close();
        xml_.Open("p:nvPr");
        if (ph != nullptr) {
            xml_.Open("p:ph");
            xml_.Attr("type", ph);
            if (std::string(ph) == "body") xml_.Attr("idx", "1");
            xml_.Close();
        }
        xml_.Close();
        xml_.Close();
        xml_.Open("p:spPr");
        Affine m = f.turn ? EntryAffine(*f.turn) : Affine{};
        double sx = 1, sy = 1;
        // A frame without a turn uses the identity. When the turn cannot be expressed by a box,
        // the frame is placed upright at its own rectangle, so its text is still written.
        std::optional<Placement> placed = PlaceBox(Normal(f.rect), m, &sx, &sy);
        WriteXfrm(part_, placed.value_or(Placement{double(std::min(f.rect.left, f.rect.right)),
                                                  double(std::min(f.rect.top, f.rect.bottom)),
                                                  std::abs(host::Width(f.rect)), std::abs(host::Height(f.rect)), 0,
                                                  false, false}));
        WritePreset(xml_, "rect");
        // Both the fill and the line are switched off explicitly, since a placeholder would
        // otherwise inherit them from its layout or master.
        xml_.Empty("a:noFill");
        xml_.Open("a:ln");
        xml_.Empty("a:noFill");
        xml_.Close();
        xml_.Close();
        std::string field;
        // This holds for the master's part and for a slide's copies alike, so the number follows
        // the slide it is shown on. An empty `field` names no field for the frame.
        if (master_ && f.role.placeholder == "slide-number") field = "slidenum";
        // The master's date placeholder is a date field, which its slides
        // follow; a slide's copy holds what the slide shows: the fields of
        // a generated date in its runs, a fixed date as text.
        if (masterPart_ && f.role.placeholder == "date") field = "datetime1";
        // A frame without paragraphs is a text box without text.
        if (!f.paragraphs.empty()) WriteTextBody(xml_, f, field);
        xml_.Close();
    }

private:
    // Clamping comes before the cast, because converting a double outside the range of int32_t is
    // undefined.
    static int32_t ClampUnit(double v) {
        return static_cast<int32_t>(std::clamp(std::round(v), -2147483648.0, 2147483647.0));
    }
    static host::Rect Normal(const host::Rect& r) {
        return {std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                std::max(r.top, r.bottom)};
    }

    // A rounded rectangle's corners as the preset draws them (circles of a
    // part of the shorter side), or custom geometry when they are not
    // circles on the slide.
    std::optional<int64_t> RoundAdjust(const host::Shape& s, double sx, double sy, const Placement& p, bool* preset) {
        // The corner sizes are full widths and heights, hence the halves; a corner cannot exceed
        // half its side. Scaling comes last, so the radii are compared as they appear on the
        // slide.
        double rx = std::min(std::abs(double(s.cornerWidth)) / 2, std::abs(host::Width(s.rect)) / 2) * sx;
        double ry = std::min(std::abs(double(s.cornerHeight)) / 2, std::abs(host::Height(s.rect)) / 2) * sy;
        double shorter = std::min(p.width, p.height);
        // Radii up to one deck unit apart still count as circular. The test on the shorter side
        // also guards the division below.
        if (std::abs(rx - ry) > 1 || shorter <= 0) {
            *preset = false;
            return std::nullopt;
        }
        // Corners 40 by 40 on an unscaled box of 200 by 100 have a radius of 20, which is 20000 of
        // the shorter side. The limit of 50000 is a half circle.
        return Clamp(std::llround((rx + ry) / 2 / shorter * 100000), 0, 50000);
    }

    void Connector(const host::Shape& s, const Affine& m) {
        double x0 = s.lines[0].from.x, y0 = s.lines[0].from.y, x1 = s.lines[0].to.x, y1 = s.lines[0].to.y;
        m.Apply(x0, y0);
        m.Apply(x1, y1);
        xml_.Open("p:cxnSp");
        OpenNonVisual(part_, "p:nvCxnSpPr", "Line");
        xml_.Empty("p:cNvCxnSpPr");
        xml_.Empty("p:nvPr");
        xml_.Close();
        xml_.Open("p:spPr");
        // The preset line runs from the top left to the bottom right of its box, so flips give the
        // direction. From (100, 50) to (20, 90) the box is at (20, 50), 80 by 40, flipped
        // horizontally. The start thus stays the start, and arrowheads land on the right ends.
        // Rotation is 0 because the transform is already in the end points.
        Placement p{std::min(x0, x1), std::min(y0, y1), std::abs(x1 - x0), std::abs(y1 - y0), 0, x1 < x0, y1 < y0};
        WriteXfrm(part_, p);
        WritePreset(xml_, "line");
        xml_.Empty("a:noFill");
        WritePen(xml_, s.pen, s.lineEnds);
        xml_.Close();
        xml_.Close();
    }

    PartContext& part_;
    XmlPart& xml_;
    // Set for a master's own part and also for the master placeholders copied onto a slide.
    bool master_;
    bool masterPart_;  // the objects of a master's own part (not a slide's copies of its placeholders)
    // Placeholder types already written by this writer.
    std::set<std::string> placeholders_;
};

}  // namespace

// Leaves p:spTree open for the objects; the caller closes it after them. The tree takes id 1, so
// the part's object ids must start above it.
void OpenShapeTree(XmlPart& xml) {
    xml.Open("p:spTree");
    xml.Open("p:nvGrpSpPr");
    xml.Open("p:cNvPr");
    xml.Attr("id", "1");
    xml.Attr("name", "");
    xml.Close();
    xml.Empty("p:cNvGrpSpPr");
    xml.Empty("p:nvPr");
    xml.Close();
    xml.Empty("p:grpSpPr");
}

void WriteColour(XmlPart& xml, const host::Rgb& rgb) { xml.Empty("a:srgbClr", "val", HexRgb(rgb)); }

// For fills that begin at the slide's corner: pattern tiles are aligned to the frame's top left.
void WriteFill(PartContext& part, const host::Brush& brush, const std::optional<host::Rgb>& second, bool opaque) {
    WriteFillAt(part, brush, second, opaque, part.slide.frame.left, part.slide.frame.top);
}

void WriteBackground(PartContext& part) {
    XmlPart& xml = part.xml;
    const host::Slide& slide = part.slide;
    xml.Open("p:bg");
    xml.Open("p:bgPr");
    // A solid brush without a colour is caught here because WriteFillAt would give it no fill.
    const host::Brush& brush = slide.backgroundBrush;
    // The drawing header's background is the second colour of a pattern or
    // shading; a solid background without a colour is the white paper or
    // the header's colour.
    if (brush.style == 0 && !brush.colour.rgb)
        WriteSolid(xml, slide.background.rgb.value_or(host::Rgb{255, 255, 255}));
    else
        WriteFill(part, brush, slide.background.rgb, true);
    xml.Empty("a:effectLst");
    xml.Close();
    xml.Close();
}

void WriteObjects(PartContext& part, const std::vector<host::SlideObject>& objects, ObjectSet set) {
    // Own objects use the slide's rules; the other two sets use the master's, and only the
    // master's own part turns its date into a field.
    ObjectWriter writer(part, set != ObjectSet::Own, set == ObjectSet::Master);
    for (const host::SlideObject& object : objects) {
        const host::ObjectRole& role = std::visit([](const auto& o) -> const host::ObjectRole& { return o.role; }, object);
        // Objects are written in list order, which is the stacking order in a shape tree: later
        // ones lie on top. The Master set skips nothing.
        if (set == ObjectSet::Own && role.fromMaster()) continue;
        bool shownBySlide = std::holds_alternative<host::TextFrame>(object) &&
                            (role.placeholder == "date" || role.placeholder == "slide-number" ||
                             role.placeholder == "footer");
        // A slide's copies are limited to the master's date, slide number and footer text frames.
        if (set == ObjectSet::MasterPlaceholders && !(role.fromMaster() && shownBySlide)) continue;
        std::visit([&](const auto& o) { writer.Write(o); }, object);
    }
}

}  // namespace ppt7::pptx

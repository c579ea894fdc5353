// The slide reader of the pptx tests, over libxml2.
#include "pptx_slide_reader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "pptx_package.h"

namespace ppt7::clitest {

namespace {

// An inch is 914,400 EMU, so 914400 / 1587.5 = 576 slide units make an inch, or 8 a point.
constexpr double kEmuPerUnit = 1587.5;

// Uses the prefix written in the part, so the comparisons below with "p:" and "a:" names hold only
// for parts that bind those prefixes.
std::string Name(xmlNodePtr node) {
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
    return name;
}

// Compares the full name with its prefix, so "id" and "r:id" are kept apart. An absent attribute
// gives "". The node must not be null, unlike that of Child.
std::string Attr(xmlNodePtr node, const char* name) {
    for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
        std::string n = reinterpret_cast<const char*>(a->name);
        if (a->ns != nullptr && a->ns->prefix != nullptr)
            n = std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" + n;
        if (n == name) {
            xmlChar* v = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
            std::string out = v != nullptr ? reinterpret_cast<const char*>(v) : "";
            xmlFree(v);
            return out;
        }
    }
    return "";
}

// `otherwise` stands in for an absent or empty attribute. Text that does not begin with a number
// makes std::stod throw.
double Number(xmlNodePtr node, const char* name, double otherwise = 0) {
    std::string v = Attr(node, name);
    return v.empty() ? otherwise : std::stod(v);
}

// Null in gives null out, so nested calls can go down several levels and need one test at the end.
xmlNodePtr Child(xmlNodePtr node, const std::string& name) {
    if (node == nullptr) return nullptr;
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE && Name(c) == name) return c;
    return nullptr;
}

// Leaves out the white space between elements, so an index into the result counts elements. A null
// node has no children.
std::vector<xmlNodePtr> Children(xmlNodePtr node) {
    std::vector<xmlNodePtr> out;
    if (node == nullptr) return out;
    for (xmlNodePtr c = node->children; c != nullptr; c = c->next)
        if (c->type == XML_ELEMENT_NODE) out.push_back(c);
    return out;
}

// Reads only a:srgbClr; with another kind of colour, or a null holder, the default colour comes
// back. "FF8000" gives red 255, green 128 and blue 0, and since `host` holds red in its lowest
// byte, 0x020080FF.
host::Colour ColourOf(xmlNodePtr holder) {
    host::Colour c;
    xmlNodePtr rgb = Child(holder, "a:srgbClr");
    if (rgb == nullptr) return c;
    unsigned v = static_cast<unsigned>(std::stoul(Attr(rgb, "val"), nullptr, 16));
    c.rgb = host::Rgb{static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
    c.host = 0x02000000u | c.rgb->r | (c.rgb->g << 8) | (c.rgb->b << 16);
    return c;
}

// Rounds to the nearest unit, halves away from zero.
int32_t Units(double emu) { return static_cast<int32_t>(std::lround(emu / kEmuPerUnit)); }

// The box before its flips and turn, in slide units, with the turn in degrees clockwise. The
// values stay unrounded so that rounding happens once, where a result is made.
struct Box {
    double left = 0, top = 0, width = 0, height = 0, rotation = 0;
    bool flipH = false, flipV = false;
};

// Without an a:xfrm the box is all zero. An offset of 1905000 EMU is 1200 units, and a "rot" of
// 5400000, in 60,000ths of a degree, is 90.
Box BoxOf(xmlNodePtr spPr) {
    Box b;
    xmlNodePtr xfrm = Child(spPr, "a:xfrm");
    if (xfrm == nullptr) return b;
    b.left = Number(Child(xfrm, "a:off"), "x") / kEmuPerUnit;
    b.top = Number(Child(xfrm, "a:off"), "y") / kEmuPerUnit;
    b.width = Number(Child(xfrm, "a:ext"), "cx") / kEmuPerUnit;
    b.height = Number(Child(xfrm, "a:ext"), "cy") / kEmuPerUnit;
    b.rotation = Number(xfrm, "rot") / 60000;
    b.flipH = Attr(xfrm, "flipH") == "1";
    b.flipV = Attr(xfrm, "flipV") == "1";
    return b;
}

// The box's flips and turn about its middle, as the slide model's transform
// list: mirrors first, then the turn (counter-clockwise in tenths).
std::vector<host::Transform> TransformOf(const Box& b) {
    std::vector<host::Transform> list;
    // Both steps take this same point as their origin, so neither moves the middle of the box.
    host::Point middle{static_cast<int32_t>(std::lround(b.left + b.width / 2)),
                       static_cast<int32_t>(std::lround(b.top + b.height / 2))};
    if (b.flipH || b.flipV) {
        host::Transform t;
        t.flags = KX_TRANSFORM_SCALE_XY;
        t.origin = middle;
        // A mirror is a scale of -1 along its axis; an axis that is not flipped keeps 1.
        t.xScaleNum = b.flipH ? -1 : 1, t.xScaleDen = 1;
        t.yScaleNum = b.flipV ? -1 : 1, t.yScaleDen = 1;
        list.push_back(t);
    }
    if (b.rotation != 0) {
        host::Transform t;
        t.flags = KX_TRANSFORM_TURN;
        t.origin = middle;
        // DrawingML turns clockwise, hence the sign: 90 degrees become -900.
        t.angle = -static_cast<int32_t>(std::lround(b.rotation * 10));
        list.push_back(t);
    }
    return list;
}

// Style 5 stands for no line, whether a:ln is absent or says a:noFill; width and colour then keep
// their defaults.
host::Pen PenOf(xmlNodePtr ln) {
    host::Pen pen;
    if (ln == nullptr || Child(ln, "a:noFill") != nullptr) {
        pen.style = 5;
        return pen;
    }
    pen.width = static_cast<uint32_t>(Units(Number(ln, "w")));
    pen.colour = ColourOf(Child(ln, "a:solidFill"));
    // The number of dash stops tells the style: two give 3, and one gives 2 when its dash is
    // 100000, a single line width long, and 1 otherwise. With no stops the pen's default style
    // stays.
    std::vector<xmlNodePtr> stops = Children(Child(ln, "a:custDash"));
    if (stops.size() == 2) pen.style = 3;
    if (stops.size() == 1) pen.style = Number(stops[0], "d") == 100000 ? 2 : 1;
    return pen;
}

void FillOf(xmlNodePtr spPr, host::Brush& brush) {
    // The result when neither a solid nor a gradient fill is found, and also when a gradient has
    // fewer than two stops.
    brush.style = 1;
    if (xmlNodePtr solid = Child(spPr, "a:solidFill")) {
        brush.style = 0;
        brush.colour = ColourOf(solid);
    } else if (xmlNodePtr grad = Child(spPr, "a:gradFill")) {
        std::vector<xmlNodePtr> stops = Children(Child(grad, "a:gsLst"));
        if (stops.size() < 2) return;
        brush.style = 6;
        // The first two stops carry the colours. A third is not read as a colour, but its presence
        // sets the focus below.
        brush.colour = ColourOf(stops[0]);
        brush.background = ColourOf(stops[1]);
        host::GradientEvent g;
        if (xmlNodePtr lin = Child(grad, "a:lin")) {
            // Turns a clockwise angle in 60,000ths of a degree into a counter-clockwise one:
            // 2700000 is 45 degrees and gives 315. The remainder brings 360 back to 0.
            g.angle = static_cast<uint32_t>((360 - static_cast<int64_t>(Number(lin, "ang") / 60000)) % 360);
            // Three stops mean that the second colour lies midway, so the focus is 50 per cent.
            g.horizontalFocus = stops.size() == 3 ? 50 : 0;
        } else if (xmlNodePtr rect = Child(Child(grad, "a:path"), "a:fillToRect")) {
            g.shape = 2;
            // The rectangle's insets are in thousandths of a per cent, so an "l" of 50000 puts the
            // focus at 50.
            g.horizontalFocus = static_cast<uint32_t>(Number(rect, "l") / 1000);
            g.verticalFocus = static_cast<uint32_t>(Number(rect, "t") / 1000);
        }
        brush.gradient = g;
    }
}

// A custom geometry's paths as point lists in slide units, and whether the
// outline closes (a path that ends with a:close).
void PathsOf(xmlNodePtr custGeom, const Box& b, host::Shape& s) {
    for (xmlNodePtr path : Children(Child(custGeom, "a:pathLst"))) {
        // The path's own coordinate space, which `point` scales to the box. An absent size counts
        // as 1, so the division has a divisor.
        double w = Number(path, "w", 1), h = Number(path, "h", 1);
        // With a path 200 wide in a box 400 wide from 100, an x of 50 lands at 100 + 50 / 200 *
        // 400 = 200.
        auto point = [&](xmlNodePtr pt) {
            return host::Point{static_cast<int32_t>(std::lround(b.left + Number(pt, "x") / w * b.width)),
                               static_cast<int32_t>(std::lround(b.top + Number(pt, "y") / h * b.height))};
        };
        // A path that is stroked but not filled.
        bool open = Attr(path, "fill") == "none";
        // Marks where this path's lists begin, so the step that turns lists into lines leaves
        // those of earlier paths alone.
        size_t first = s.pointLists.size();
        // Each subpath's segments; a subpath with a curve is a Bézier chain,
        // its straight segments curves whose controls are their ends.
        struct Subpath {
            std::vector<host::Point> points;     // straight: the points
            std::vector<host::Point> curve;      // as a chain of cubic segments
            bool curved = false;
        };
        std::vector<Subpath> subpaths;
        for (xmlNodePtr step : Children(path)) {
            std::string n = Name(step);
            std::vector<xmlNodePtr> pts = Children(step);
            if (n == "a:moveTo") {
                // Both forms start with the same point, so after n segments the curve holds 1 + 3n
                // points.
                subpaths.push_back({{point(pts.at(0))}, {point(pts.at(0))}, false});
            } else if (!subpaths.empty() && n == "a:lnTo") {
                // `from` is copied before the push, which may move the points it is read from.
                host::Point from = subpaths.back().points.back(), to = point(pts.at(0));
                subpaths.back().points.push_back(to);
                subpaths.back().curve.insert(subpaths.back().curve.end(), {from, to, to});
            } else if (!subpaths.empty() && n == "a:cubicBezTo") {
                subpaths.back().curved = true;
                for (xmlNodePtr pt : pts) subpaths.back().curve.push_back(point(pt));
                // The end of the curve joins the plain points too, so that a straight segment
                // after it starts from the right place.
                subpaths.back().points.push_back(subpaths.back().curve.back());
            } else if (n == "a:close") {
                // One flag serves the whole shape: a single closed subpath sets it. No closing
                // point is added.
                s.closed = true;
            }
        }
        for (Subpath& sub : subpaths) {
            host::PointList list;
            // Being open comes before being curved: an unfilled path with curves is stored as its
            // segment ends, without the controls.
            list.kind = open ? KX_POINTS_OPEN : sub.curved ? KX_POINTS_BEZIER : KX_POINTS_POLYGON;
            list.points = sub.curved && !open ? sub.curve : sub.points;
            s.pointLists.push_back(std::move(list));
        }
        // A stroked path of two-point lists is the shape's lines.
        bool lines = open && s.pointLists.size() > first &&
                     std::all_of(s.pointLists.begin() + static_cast<std::ptrdiff_t>(first), s.pointLists.end(),
                                 [](const host::PointList& l) { return l.points.size() == 2; });
        // The lists move over to `lines` and are cut off again, so nothing is held twice. The size
        // test above matters because std::all_of is true of an empty range.
        if (lines) {
            for (size_t i = first; i < s.pointLists.size(); ++i)
                s.lines.push_back({s.pointLists[i].points[0], s.pointLists[i].points[1]});
            s.pointLists.resize(first);
        }
    }
    s.geometry = "path";
}

host::RunFormat RunFormatOf(xmlNodePtr rPr) {
    host::RunFormat f;
    if (rPr == nullptr) return f;
    // From hundredths of a point to eighths: 1800 gives 144. A run without "sz" counts as 18
    // points.
    f.sizeEighths = static_cast<uint32_t>(std::lround(Number(rPr, "sz", 1800) * 8 / 100));
    f.bold = Attr(rPr, "b") == "1";
    f.italic = Attr(rPr, "i") == "1";
    f.underline = Attr(rPr, "u") == "sng";
    // The sign of the baseline shift decides; a shift of 0 or none sets neither flag.
    f.superscript = Number(rPr, "baseline") > 0;
    f.subscript = Number(rPr, "baseline") < 0;
    f.shadow = Child(Child(rPr, "a:effectLst"), "a:outerShdw") != nullptr;
    f.colour = ColourOf(Child(rPr, "a:solidFill"));
    if (xmlNodePtr latin = Child(rPr, "a:latin")) f.font = Attr(latin, "typeface");
    return f;
}

// The first member tells a percentage from a distance. 100000, or 100 per cent, gives 240. An
// absent or empty holder leaves the value passed in.
host::Spacing SpacingOf(xmlNodePtr holder, host::Spacing otherwise) {
    if (holder == nullptr) return otherwise;
    if (xmlNodePtr pct = Child(holder, "a:spcPct"))
        return {true, static_cast<int32_t>(std::lround(Number(pct, "val") * 240 / 100000))};
    // Hundredths of a point to slide units, 8 a point: 1200, or 12 points, gives 96.
    if (xmlNodePtr pts = Child(holder, "a:spcPts")) return {false, static_cast<int32_t>(std::lround(Number(pts, "val") / 12.5))};
    return otherwise;
}

host::TextFrame FrameOf(xmlNodePtr txBody, const Box& b) {
    host::TextFrame frame;
    // Each edge is rounded by itself, so the rounded width may differ by one: from 0.4 with a
    // width of 0.4 the edges are 0 and 1.
    frame.rect = {Units(b.left * kEmuPerUnit), Units(b.top * kEmuPerUnit), Units((b.left + b.width) * kEmuPerUnit),
                  Units((b.top + b.height) * kEmuPerUnit)};
    xmlNodePtr body = Child(txBody, "a:bodyPr");
    std::string anchor = Attr(body, "anchor");
    // Only these values set a flag; text anchored at the top, or with no anchor given, sets none.
    if (anchor == "b") frame.flags |= 0x20;
    if (anchor == "ctr") frame.flags |= 0x40;
    if (Attr(body, "wrap") == "none") frame.flags |= 0x4;
    // Tabs belong to the frame here, not to a paragraph. The first paragraph with an a:pPr
    // supplies them, and ends the search even if it has none.
    bool tabsRead = false;
    for (xmlNodePtr p : Children(txBody)) {
        if (Name(p) != "a:p") continue;
        host::Paragraph paragraph;
        host::ParagraphFormat format;
        xmlNodePtr pPr = Child(p, "a:pPr");
        if (pPr != nullptr) {
            std::string algn = Attr(pPr, "algn");
            format.alignment = algn == "r" ? 2 : algn == "ctr" ? 3 : algn == "just" ? 4 : 1;
            format.indentFirst = static_cast<uint32_t>(Units(Number(pPr, "marL")));
            // "indent" counts from "marL", so the two are added. A hanging bullet with 342900 and
            // -342900 gives 216 and 0.
            format.indentSecond = static_cast<uint32_t>(Units(Number(pPr, "marL") + Number(pPr, "indent")));
            // The value already in `format` is passed as the fallback, so a missing element leaves
            // the default.
            format.lineSpacing = SpacingOf(Child(pPr, "a:lnSpc"), format.lineSpacing);
            format.spaceBefore = SpacingOf(Child(pPr, "a:spcBef"), format.spaceBefore);
            format.spaceAfter = SpacingOf(Child(pPr, "a:spcAft"), format.spaceAfter);
            // Only character bullets are read; a paragraph without a:buChar has no bullet set.
            if (xmlNodePtr ch = Child(pPr, "a:buChar")) {
                host::Bullet bullet;
                bullet.text = Attr(ch, "char");
                if (xmlNodePtr font = Child(pPr, "a:buFont")) bullet.font = Attr(font, "typeface");
                bullet.colour = ColourOf(Child(pPr, "a:buClr"));
                if (xmlNodePtr size = Child(pPr, "a:buSzPts"))
                    bullet.sizeEighths = static_cast<uint32_t>(std::lround(Number(size, "val") * 8 / 100));
                format.bullet = bullet;
            }
            if (!tabsRead)
                for (xmlNodePtr tab : Children(Child(pPr, "a:tabLst"))) {
                    std::string algnTab = Attr(tab, "algn");
                    frame.tabs.push_back({algnTab == "ctr" ? 2u : algnTab == "r" ? 3u : algnTab == "dec" ? 4u : 1u, 0,
                                          Units(Number(tab, "pos"))});
                }
            tabsRead = true;
        }
        // With no run, field or break to give a height, the line takes the format of the
        // paragraph's end mark, or the default when there is none.
        if (Child(p, "a:r") == nullptr && Child(p, "a:fld") == nullptr && Child(p, "a:br") == nullptr)
            format.emptyLine = std::make_shared<const host::RunFormat>(RunFormatOf(Child(p, "a:endParaRPr")));
        // Shared as const from here on, so the format must be complete, the empty line's included,
        // before this copy.
        paragraph.format = std::make_shared<const host::ParagraphFormat>(format);
        for (xmlNodePtr r : Children(p)) {
            std::string n = Name(r);
            if (n == "a:r" || n == "a:fld") {
                host::Run run;
                run.format = std::make_shared<const host::RunFormat>(RunFormatOf(Child(r, "a:rPr")));
                // A run without an a:t passes null and gets null back, which becomes empty text.
                xmlChar* t = xmlNodeGetContent(Child(r, "a:t"));
                run.text = t != nullptr ? reinterpret_cast<const char*>(t) : "";
                xmlFree(t);
                paragraph.runs.push_back(std::move(run));
            } else if (n == "a:br") {
                // The break in its own format (an empty line is as high as it).
                host::Run run;
                run.format = std::make_shared<const host::RunFormat>(RunFormatOf(Child(r, "a:rPr")));
                run.text = "\n";
                paragraph.runs.push_back(std::move(run));
            }
        }
        frame.paragraphs.push_back(std::move(paragraph));
    }
    return frame;
}

}  // namespace

// `media` grows across calls: a picture's data position is its target's index there. Passing the
// same vector for several slides gives a shared image the same number on each.
host::Slide ReadSlideBack(const std::string& xml, const std::string& rels, const host::Rect& frame,
                          std::vector<std::string>& media, bool drawnOnly) {
    host::Slide slide;
    slide.frame = frame;
    std::map<std::string, std::string> targets;
    // Only the folder of the made-up part name matters: "../media/a.png" becomes
    // "ppt/media/a.png".
    for (const Relationship& r : Relationships(rels)) targets[r.id] = ResolveTarget("ppt/slides/x.xml", r.target);
    xmlDocPtr doc = xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "slide.xml", nullptr, XML_PARSE_NONET);
    // XML that does not parse gives a slide with its frame and no objects.
    if (doc == nullptr) return slide;
    xmlNodePtr cSld = Child(xmlDocGetRootElement(doc), "p:cSld");
    if (xmlNodePtr bgPr = Child(Child(cSld, "p:bg"), "p:bgPr")) {
        FillOf(bgPr, slide.backgroundBrush);
        // For a gradient this is the colour of its first stop.
        slide.background = slide.backgroundBrush.colour;
    }
    // Takes the direct children of the shape tree in their order. Groups are not entered, and
    // elements with other names, such as the tree's own properties, fall through.
    for (xmlNodePtr object : Children(Child(cSld, "p:spTree"))) {
        std::string n = Name(object);
        xmlNodePtr spPr = Child(object, "p:spPr");
        Box b = BoxOf(spPr);
        if (drawnOnly && Child(Child(Child(object, "p:nvSpPr"), "p:nvPr"), "p:ph") != nullptr) continue;
        if (n == "p:sp" && Child(object, "p:txBody") != nullptr) {
            // The writer's text boxes and placeholders: a text frame each.
            slide.objects.push_back(FrameOf(Child(object, "p:txBody"), b));
            continue;
        }
        if (n == "p:sp" || n == "p:cxnSp") {
            host::Shape s;
            s.pen = PenOf(Child(spPr, "a:ln"));
            // The presence of the element counts; its type is not looked at.
            if (Child(Child(spPr, "a:ln"), "a:headEnd") != nullptr) s.lineEnds.start = KX_LINE_END_ARROW;
            if (Child(Child(spPr, "a:ln"), "a:tailEnd") != nullptr) s.lineEnds.end = KX_LINE_END_ARROW;
            FillOf(spPr, s.brush);
            xmlNodePtr preset = Child(spPr, "a:prstGeom");
            std::string prst = preset != nullptr ? Attr(preset, "prst") : "";
            host::Rect r{Units(b.left * kEmuPerUnit), Units(b.top * kEmuPerUnit),
                         Units((b.left + b.width) * kEmuPerUnit), Units((b.top + b.height) * kEmuPerUnit)};
            if (prst == "line") {
                host::LineItem line{{r.left, r.top}, {r.right, r.bottom}};
                // A line runs from the top left to the bottom right of its box, so a flip swaps
                // the ends on that axis: (100, 100) to (300, 200) flipped across becomes (300,
                // 100) to (100, 200). With the flips in its ends, it gets no transform for them.
                if (b.flipH) std::swap(line.from.x, line.to.x);
                if (b.flipV) std::swap(line.from.y, line.to.y);
                s.geometry = "line";
                s.lines.push_back(line);
            } else if (prst == "rect" || prst == "ellipse" || prst == "roundRect") {
                s.geometry = prst == "rect" ? "rectangle" : prst == "ellipse" ? "ellipse" : "rounded-rectangle";
                s.rect = r;
                if (prst == "roundRect") {
                    // The default rounding of the preset, in 100,000ths of the shorter side. A
                    // guide "val 25000" replaces it, its first four characters cut off; in a box
                    // of 400 by 200 the radius is 50 and the corner 100 each way.
                    double adj = 16667;
                    if (xmlNodePtr gd = Child(Child(preset, "a:avLst"), "a:gd"))
                        adj = std::stod(Attr(gd, "fmla").substr(4));
                    int32_t radius = static_cast<int32_t>(std::lround(adj / 100000 * std::min(b.width, b.height)));
                    s.cornerWidth = s.cornerHeight = 2 * radius;
                }
                s.transform = TransformOf(b);
            } else if (xmlNodePtr custom = Child(spPr, "a:custGeom")) {
                PathsOf(custom, b, s);
                s.transform = TransformOf(b);
            }
            // A shape whose geometry is none of the above is still added, with pen and brush
            // alone, so the objects keep their count and order.
            slide.objects.push_back(s);
        } else if (n == "p:pic") {
            host::Picture p;
            xmlNodePtr blipFill = Child(object, "p:blipFill");
            std::string target = targets[Attr(Child(blipFill, "a:blip"), "r:embed")];
            auto at = std::find(media.begin(), media.end(), target);
            // Taken before the push, which invalidates `at`. For a new target `at` is the end, and
            // its distance from the start is the index the target is about to get.
            p.source.dataPosition = static_cast<uint32_t>(at - media.begin());
            if (at == media.end()) media.push_back(target);
            p.source.streamName = KX_STREAM_NAME;
            p.source.placement = {Units(b.left * kEmuPerUnit), Units(b.top * kEmuPerUnit),
                                  Units((b.left + b.width) * kEmuPerUnit), Units((b.top + b.height) * kEmuPerUnit)};
            // A picture stretched into part of its box (a bitmap in its metafile's window).
            if (xmlNodePtr fill = Child(Child(blipFill, "a:stretch"), "a:fillRect")) {
                double l = Number(fill, "l") / 100000, t = Number(fill, "t") / 100000;
                double r = Number(fill, "r") / 100000, bo = Number(fill, "b") / 100000;
                // The offsets use the full size, so they must come before the size shrinks: left
                // 100 and width 400 with a quarter off each side give left 200 and width 200.
                b.left += l * b.width, b.top += t * b.height;
                b.width *= 1 - l - r, b.height *= 1 - t - bo;
                p.source.placement = {Units(b.left * kEmuPerUnit), Units(b.top * kEmuPerUnit),
                                      Units((b.left + b.width) * kEmuPerUnit), Units((b.top + b.height) * kEmuPerUnit)};
            }
            // Taken after the stretch above, so the crops and the frame size refer to the part
            // that the picture fills.
            double w = b.width, h = b.height;
            if (xmlNodePtr crop = Child(blipFill, "a:srcRect")) {
                // Crops are parts of the frame: the frame's size is the shown size.
                p.source.cropLeft = static_cast<uint32_t>(std::lround(Number(crop, "l") / 100000 * w));
                p.source.cropTop = static_cast<uint32_t>(std::lround(Number(crop, "t") / 100000 * h));
                p.source.cropRight = static_cast<uint32_t>(std::lround(Number(crop, "r") / 100000 * w));
                p.source.cropBottom = static_cast<uint32_t>(std::lround(Number(crop, "b") / 100000 * h));
            }
            p.source.frameWidth = static_cast<uint32_t>(std::lround(w));
            p.source.frameHeight = static_cast<uint32_t>(std::lround(h));
            slide.objects.push_back(p);
        }
    }
    // The slide holds copies of the text and numbers, so the tree can go.
    xmlFreeDoc(doc);
    return slide;
}

}  // namespace ppt7::clitest

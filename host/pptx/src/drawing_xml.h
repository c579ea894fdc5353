// The objects of a slide or master as the children of a shape tree: shapes
// as p:sp (preset or custom geometry) and p:cxnSp, pictures as p:pic, text
// frames as text boxes or placeholders; and the fills and pens they use,
// shared with backgrounds.
#pragma once

#include <set>
#include <string>

#include "part_context.h"

namespace ppt7::pptx {

// Opens p:spTree with its own group properties (id 1); the caller closes it.
void OpenShapeTree(XmlPart& xml);

// Which objects of a list a tree holds: the slide's own (those not drawn
// from a master), a master's (all of them), or of a master's only its date,
// slide-number and footer placeholders (which a slide shows as placeholders
// of its own, with its own text).
enum class ObjectSet { Own, Master, MasterPlaceholders };

// Writes those of `objects` into the open p:spTree.
void WriteObjects(PartContext& part, const std::vector<host::SlideObject>& objects, ObjectSet set);

// The fill of a brush (a:noFill, a:solidFill, a:pattFill's picture tile,
// a:gradFill, a:blipFill); `second` the colour of a pattern's or shading's
// background, `opaque` whether a pattern's clear bits show it.
void WriteFill(PartContext& part, const host::Brush& brush, const std::optional<host::Rgb>& second, bool opaque);

// The slide's background as p:bg.
void WriteBackground(PartContext& part);

// DrawingML's colour element for an RGB colour.
void WriteColour(XmlPart& xml, const host::Rgb& rgb);

}  // namespace ppt7::pptx

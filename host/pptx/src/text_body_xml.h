// A text frame as p:txBody: the body's anchor, wrap and insets from the
// frame flags, paragraphs with their format, runs with theirs, and the
// fields of the date and slide-number placeholders.
#pragma once

#include "part_context.h"

namespace ppt7::pptx {

// Frame flags that say where text sits and whether it wraps.
inline constexpr uint32_t kFrameAnchorBottom = 0x20, kFrameAnchorMiddle = 0x40, kFrameNoWrap = 0x4;

// `field`: "slidenum" or "datetime1" when the frame is a placeholder whose
// text is that field; "" otherwise.
void WriteTextBody(XmlPart& xml, const host::TextFrame& frame, const std::string& field);

}  // namespace ppt7::pptx

// The parts of a package that are not slides: content types, the package's
// relationships, the presentation, themes, slide layouts, the document
// properties.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ppt7/host/document_properties.h"
#include "ppt7/host/slide_model.h"

namespace ppt7::pptx {

struct ContentTypes {
    std::map<std::string, std::string> defaults;   // by extension
    std::map<std::string, std::string> overrides;  // by part name, "/ppt/presentation.xml"
    std::string Xml() const;
};

// The content type of a picture file by its extension ("wmf"), "" for none.
std::string MediaContentType(const std::string& extension);

// ppt/presentation.xml: its masters (r:ids) and slides (r:ids), the slide
// size from the frame.
std::string PresentationXml(const std::vector<std::string>& masterRels, const std::vector<std::string>& slideRels,
                            const host::Rect& frame);

// A theme whose colour scheme is a master's colour list (the first eight
// colours of its palette: background, text and lines, shadows, title text,
// fills, accent, and the two accents of hyperlinks).
std::string ThemeXml(const std::string& name, const host::Palette& palette);

// The one layout of a master: title and body placeholders that take
// everything from the master.
std::string LayoutXml(const std::string& name);

// Ends a slide or layout whose shape tree is open: the tree, the common
// slide data, the colours of the master, the root.
void CloseWithMasterColours(class XmlPart& xml);

// The colour map of masters: the theme's colours by their usual roles.
void WriteColourMap(class XmlPart& xml);

struct DocumentInfo {
    std::vector<host::DocumentProperty> properties;  // the filter's text properties
    std::vector<host::PropertySet> sets;             // the file's property sets
    int slides = 0;
};
std::string CorePropertiesXml(const DocumentInfo& info);
std::string AppPropertiesXml(const DocumentInfo& info);

}  // namespace ppt7::pptx

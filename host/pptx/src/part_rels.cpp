// PartRels: a part's relationships and their XML; HexRgb.
#include <cstdio>

#include "part_context.h"

namespace ppt7::pptx {

std::string HexRgb(const host::Rgb& rgb) {
    // Six digits and the terminating null take seven bytes, so eight hold any colour of byte
    // channels.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", rgb.r, rgb.g, rgb.b);
    return text;
}

std::string PartRels::Add(const std::string& type, const std::string& target) {
    // A short type such as "image" gets kRelBase in front; one holding "://" is already a whole
    // URI and is kept.
    std::string full = type.find("://") == std::string::npos ? kRelBase + type : type;
    for (const Rel& r : rels_)
        if (r.type == full && r.target == target) return r.id;
    // Entries are only ever appended, so size plus one gives an unused id: rId1 for the first.
    rels_.push_back({"rId" + std::to_string(rels_.size() + 1), full, target});
    return rels_.back().id;
}

std::string PartRels::Xml() const {
    XmlPart xml;
    xml.Open("Relationships");
    xml.Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/relationships");
    for (const Rel& r : rels_) {
        xml.Open("Relationship");
        xml.Attr("Id", r.id);
        xml.Attr("Type", r.type);
        xml.Attr("Target", r.target);
        xml.Close();
    }
    xml.Close();
    return xml.Finish();
}

}  // namespace ppt7::pptx

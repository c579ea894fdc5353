// The package's parts other than slides and masters.
#include "package_parts.h"

#include <algorithm>

#include "drawing_xml.h"
#include "part_context.h"
#include "xml_part.h"

namespace ppt7::pptx {

namespace {

// Builds the XML of a package's shared parts as strings: content types, presentation, themes,
// layouts and document properties. Most functions fill an XmlPart of their own and return its
// finished text, while WriteColourMap and CloseWithMasterColours write into a part that the caller
// has open, so they depend on which elements are open at that point. The ids given to masters in
// PresentationXml must agree with those WriteMaster gives to layouts. The property parts look
// their values up by name through PropertyText and FindItem, where the first match wins;
// FindItem's result points into `info` and lives no longer than it does.
const host::PropertyItem* FindItem(const DocumentInfo& info, const std::string& key) {
    for (const host::PropertySet& set : info.sets)
        for (const host::PropertyItem& item : set.items)
            if (item.key == key) return &item;
    return nullptr;
}

// The filter's own text properties come before the file's property sets. A property found there is
// final even when its text is empty, and an item of a set counts only when it is of the text kind,
// so numbers and times come back as "".
std::string PropertyText(const DocumentInfo& info, const std::string& name) {
    for (const host::DocumentProperty& p : info.properties)
        if (p.name == name) return p.text;
    const host::PropertyItem* item = FindItem(info, name);
    return item != nullptr && item->kind == host::PropertyItem::Kind::Text ? item->text : "";
}

}  // namespace

std::string ContentTypes::Xml() const {
    XmlPart xml;
    xml.Open("Types");
    xml.Attr("xmlns", "http://schemas.openxmlformats.org/package/2006/content-types");
    // Defaults give a type to every part with an extension, overrides to a single part by its full
    // name. Both are maps, so a key set several times is still written once and the output order
    // is stable.
    for (const auto& [extension, type] : defaults) {
        xml.Open("Default");
        xml.Attr("Extension", extension);
        xml.Attr("ContentType", type);
        xml.Close();
    }
    for (const auto& [part, type] : overrides) {
        xml.Open("Override");
        xml.Attr("PartName", part);
        xml.Attr("ContentType", type);
        xml.Close();
    }
    xml.Close();
    return xml.Finish();
}

std::string MediaContentType(const std::string& extension) {
    static const std::map<std::string, std::string> kTypes = {
        {"wmf", "image/x-wmf"}, {"emf", "image/x-emf"}, {"pct", "image/pict"}, {"jpg", "image/jpeg"},
        {"png", "image/png"},   {"bmp", "image/bmp"},   {"gif", "image/gif"},  {"tif", "image/tiff"}};
    // The keys must match the extensions that MediaExtension in the package writer hands out,
    // since those are what gets registered as defaults.
    auto found = kTypes.find(extension);
    return found != kTypes.end() ? found->second : "";
}

std::string PresentationXml(const std::vector<std::string>& masterRels, const std::vector<std::string>& slideRels,
                            const host::Rect& frame) {
    XmlPart xml;
    xml.Open("p:presentation");
    xml.Attr("xmlns:a", kNsA);
    xml.Attr("xmlns:r", kNsR);
    xml.Attr("xmlns:p", kNsP);
    xml.Attr("saveSubsetFonts", "1");
    xml.Open("p:sldMasterIdLst");
    // Ids of masters and layouts start at 2^31 in PresentationML, beyond the range of an int,
    // hence the 64-bit type. The first master gets 2147483648 and its layout 2147483649, the
    // second master 2147483650.
    int64_t id = 2147483648LL;
    for (size_t i = 0; i < masterRels.size(); ++i) {
        xml.Open("p:sldMasterId");
        // Masters and layouts share one run of ids: a master, then its layout.
        xml.Attr("id", id + static_cast<int64_t>(2 * i));
        xml.Attr("r:id", masterRels[i]);
        xml.Close();
    }
    xml.Close();
    // The list is left out altogether for a deck without slides. Slide ids are a separate run that
    // may not start below 256.
    if (!slideRels.empty()) {
        xml.Open("p:sldIdLst");
        for (size_t i = 0; i < slideRels.size(); ++i) {
            xml.Open("p:sldId");
            xml.Attr("id", 256 + static_cast<int64_t>(i));
            xml.Attr("r:id", slideRels[i]);
            xml.Close();
        }
        xml.Close();
    }
    // The slide's size from its frame (576 units an inch), within the sizes
    // a presentation may have; 10 x 7.5 inches when the frame has none.
    double width = host::Width(frame), height = host::Height(frame);
    // One missing measure replaces both, so a frame with a width but no height does not end up
    // with a mixed shape. At 576 units an inch, 5760 by 4320 is 10 by 7.5 inches.
    if (width <= 0 || height <= 0) width = 5760, height = 4320;
    xml.Open("p:sldSz");
    // The limits are 1 and 56 inches in EMU, at 914400 to the inch. A frame 288 units wide is half
    // an inch and is raised to 914400.
    xml.Attr("cx", Clamp(Emu(width), 914400, 51206400));
    xml.Attr("cy", Clamp(Emu(height), 914400, 51206400));
    xml.Close();
    xml.Open("p:notesSz");
    // The notes page is the slide's size with width and height swapped, so a landscape slide gets
    // portrait notes.
    xml.Attr("cx", Clamp(Emu(height), 914400, 51206400));
    xml.Attr("cy", Clamp(Emu(width), 914400, 51206400));
    xml.Close();
    xml.Close();
    return xml.Finish();
}

std::string ThemeXml(const std::string& name, const host::Palette& palette) {
    // Defaults of PowerPoint 95's own scheme where the palette is short.
    static const host::Rgb kDefault[8] = {{255, 255, 255}, {0, 0, 0},     {128, 128, 128}, {0, 0, 0},
                                          {0, 204, 153},   {51, 51, 204}, {204, 204, 255}, {178, 178, 178}};
    // Gaps are filled colour by colour: a palette of three supplies indexes 0 to 2, and the
    // defaults supply 3 to 7. An index must stay below 8, the length of the default table.
    auto colour = [&](size_t i) { return i < palette.size() ? palette[i] : kDefault[i]; };
    XmlPart xml;
    xml.Open("a:theme");
    xml.Attr("xmlns:a", kNsA);
    xml.Attr("name", name);
    xml.Open("a:themeElements");
    xml.Open("a:clrScheme");
    xml.Attr("name", name);
    // Background and text are the light and dark pair; shadows and title
    // text the second pair; fills, accent and the hyperlink accents the
    // accents, twice over.
    const std::pair<const char*, size_t> slots[] = {
        {"a:dk1", 1},     {"a:lt1", 0},     {"a:dk2", 3},     {"a:lt2", 2},     {"a:accent1", 4}, {"a:accent2", 5},
        {"a:accent3", 6}, {"a:accent4", 7}, {"a:accent5", 4}, {"a:accent6", 5}, {"a:hlink", 6},   {"a:folHlink", 7}};
    // The schema fixes the order of these twelve elements, so the order of the table is the order
    // they must be written in.
    for (const auto& [slot, index] : slots) {
        xml.Open(slot);
        WriteColour(xml, colour(index));
        xml.Close();
    }
    xml.Close();
    xml.Open("a:fontScheme");
    xml.Attr("name", name);
    for (const char* role : {"a:majorFont", "a:minorFont"}) {
        xml.Open(role);
        xml.Empty("a:latin", "typeface", "Arial");
        xml.Empty("a:ea", "typeface", "");
        xml.Empty("a:cs", "typeface", "");
        xml.Close();
    }
    xml.Close();
    xml.Open("a:fmtScheme");
    xml.Attr("name", name);
    // phClr stands for the colour that a shape brings along when it refers to a style, so these
    // fills name no colour of their own.
    auto phFill = [&]() {
        xml.Open("a:solidFill");
        xml.Empty("a:schemeClr", "val", "phClr");
        xml.Close();
    };
    // Each of the four style lists in a format scheme needs at least three entries, which is why
    // the same plain one is repeated here and below.
    xml.Open("a:fillStyleLst");
    for (int i = 0; i < 3; ++i) phFill();
    xml.Close();
    xml.Open("a:lnStyleLst");
    // Line widths in EMU, 12700 to the point: 0.5, 1 and 1.5 points.
    for (int w : {6350, 12700, 19050}) {
        xml.Open("a:ln");
        xml.Attr("w", w);
        phFill();
        xml.Close();
    }
    xml.Close();
    xml.Open("a:effectStyleLst");
    for (int i = 0; i < 3; ++i) {
        xml.Open("a:effectStyle");
        xml.Empty("a:effectLst");
        xml.Close();
    }
    xml.Close();
    xml.Open("a:bgFillStyleLst");
    for (int i = 0; i < 3; ++i) phFill();
    xml.Close();
    xml.Close();  // fmtScheme
    xml.Close();  // themeElements
    xml.Empty("a:objectDefaults");
    xml.Empty("a:extraClrSchemeLst");
    xml.Close();
    return xml.Finish();
}

// Goes after a master's common slide data and before its layout list. A reference to bg1 is looked
// up here as lt1, which ThemeXml filled from palette colour 0; tx1 leads to dk1 and colour 1 in
// the same way.
void WriteColourMap(XmlPart& xml) {
    xml.Open("p:clrMap");
    const char* pairs[][2] = {{"bg1", "lt1"},         {"tx1", "dk1"},         {"bg2", "lt2"},
                              {"tx2", "dk2"},         {"accent1", "accent1"}, {"accent2", "accent2"},
                              {"accent3", "accent3"}, {"accent4", "accent4"}, {"accent5", "accent5"},
                              {"accent6", "accent6"}, {"hlink", "hlink"},     {"folHlink", "folHlink"}};
    for (const auto& p : pairs) xml.Attr(p[0], p[1]);
    xml.Close();
}

std::string LayoutXml(const std::string& name) {
    XmlPart xml;
    xml.Open("p:sldLayout");
    xml.Attr("xmlns:a", kNsA);
    xml.Attr("xmlns:r", kNsR);
    xml.Attr("xmlns:p", kNsP);
    xml.Attr("preserve", "1");
    xml.Open("p:cSld");
    xml.Attr("name", name);
    OpenShapeTree(xml);
    // The shape tree's own group has id 1, so the placeholders take 2 and 3 and are named "title
    // 1" and "body 2".
    int id = 2;
    for (const char* type : {"title", "body"}) {
        xml.Open("p:sp");
        xml.Open("p:nvSpPr");
        xml.Open("p:cNvPr");
        xml.Attr("id", id);
        xml.Attr("name", std::string(type) + " " + std::to_string(id - 1));
        xml.Close();
        xml.Open("p:cNvSpPr");
        xml.Empty("a:spLocks", "noGrp", "1");
        xml.Close();
        xml.Open("p:nvPr");
        xml.Open("p:ph");
        xml.Attr("type", type);
        // Only the body, which has id 3, carries an index; the title is matched by its type alone.
        if (id == 3) xml.Attr("idx", "1");
        xml.Close();
        xml.Close();
        xml.Close();
        // The empty properties are what make the placeholder take its position and look from the
        // master.
        xml.Empty("p:spPr");
        xml.Close();
        ++id;
    }
    CloseWithMasterColours(xml);
    return xml.Finish();
}

// Expects the root, cSld and spTree to be open and nothing within the tree. A master can't use it,
// since it writes a colour map of its own instead of an override.
void CloseWithMasterColours(XmlPart& xml) {
    xml.Close();  // spTree
    xml.Close();  // cSld
    xml.Open("p:clrMapOvr");
    xml.Empty("a:masterClrMapping");
    xml.Close();
    xml.Close();
}

std::string CorePropertiesXml(const DocumentInfo& info) {
    XmlPart xml;
    xml.Open("cp:coreProperties");
    xml.Attr("xmlns:cp", "http://schemas.openxmlformats.org/package/2006/metadata/core-properties");
    xml.Attr("xmlns:dc", "http://purl.org/dc/elements/1.1/");
    xml.Attr("xmlns:dcterms", "http://purl.org/dc/terms/");
    xml.Attr("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
    auto text = [&](const char* element, const std::string& value) {
        // A property without a value gets no element at all, so a missing title is not written as
        // an empty one.
        if (value.empty()) return;
        xml.Open(element);
        xml.Text(value);
        xml.Close();
    };
    text("dc:title", PropertyText(info, "title"));
    text("dc:subject", PropertyText(info, "subject"));
    text("dc:creator", PropertyText(info, "author"));
    text("cp:keywords", PropertyText(info, "keywords"));
    text("dc:description", PropertyText(info, "comments"));
    text("cp:lastModifiedBy", PropertyText(info, "lastAuthor"));
    text("cp:revision", PropertyText(info, "revision"));
    auto moment = [&](const char* element, const char* key) {
        const host::PropertyItem* item = FindItem(info, key);
        // The item's text is written as it stands and declared a W3CDTF date, so it has to be in
        // that form already. Items of another kind or without text are left out.
        if (item == nullptr || item->kind != host::PropertyItem::Kind::Time || item->text.empty()) return;
        xml.Open(element);
        xml.Attr("xsi:type", "dcterms:W3CDTF");
        xml.Text(item->text);
        xml.Close();
    };
    moment("dcterms:created", "created");
    moment("dcterms:modified", "lastSaved");
    xml.Close();
    return xml.Finish();
}

std::string AppPropertiesXml(const DocumentInfo& info) {
    XmlPart xml;
    xml.Open("Properties");
    xml.Attr("xmlns", "http://schemas.openxmlformats.org/officeDocument/2006/extended-properties");
    auto text = [&](const char* element, const std::string& value) {
        if (value.empty()) return;
        xml.Open(element);
        xml.Text(value);
        xml.Close();
    };
    auto number = [&](const char* element, const char* key) {
        const host::PropertyItem* item = FindItem(info, key);
        if (item == nullptr || item->kind != host::PropertyItem::Kind::Number) return;
        // Held to the range from 0 to the largest 32-bit int, so that a negative or huge count
        // from the file still gives a valid number.
        text(element, std::to_string(std::clamp<int64_t>(item->number, 0, 2147483647)));
    };
    std::string templateName = PropertyText(info, "template");
    // Keeps the file name of a template path: "C:\Decks\Blue.pot" gives "Blue.pot". Without a
    // separator find_last_of returns npos, npos + 1 wraps to 0, and the whole string stays.
    text("Template", templateName.substr(templateName.find_last_of("\\/") + 1));
    if (const host::PropertyItem* editing = FindItem(info, "editingTime");
        editing != nullptr && editing->kind == host::PropertyItem::Kind::Duration)
        text("TotalTime", std::to_string(std::clamp<int64_t>(editing->number / 60, 0, 2147483647)));
    number("Words", "words");
    text("Application", "ppt7filter");
    text("PresentationFormat", PropertyText(info, "presentationFormat"));
    number("Paragraphs", "paragraphs");
    // The count comes from the slides written, not from the file's properties, so WritePackage has
    // to set info.slides before calling this.
    text("Slides", std::to_string(info.slides));
    number("Notes", "notes");
    number("HiddenSlides", "hiddenSlides");
    number("MMClips", "multimediaClips");
    text("Company", PropertyText(info, "company"));
    xml.Close();
    return xml.Finish();
}

}  // namespace ppt7::pptx

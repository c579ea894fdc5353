// XmlPart: one XML part of the package written with libxml2's text writer
// into memory: elements, attributes and text, with the characters XML 1.0
// cannot hold left out of text and attribute values.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct _xmlBuffer;
struct _xmlTextWriter;

namespace ppt7::pptx {

class XmlPart {
public:
    XmlPart();  // begins the document: <?xml version="1.0" encoding="UTF-8" standalone="yes"?>
    ~XmlPart();
    XmlPart(const XmlPart&) = delete;
    XmlPart& operator=(const XmlPart&) = delete;

    void Open(const char* name);
    void Close();
    // Attributes of the element just opened.
    void Attr(const char* name, std::string_view value);
    void Attr(const char* name, int64_t value);
    void Text(std::string_view text);
    // <name/> with one attribute, the commonest element of DrawingML.
    void Empty(const char* name, const char* attr = nullptr, std::string_view value = {});
    void Empty(const char* name, const char* attr, int64_t value);
    // Ends the document and hands out its bytes.
    std::string Finish();

private:
    _xmlBuffer* buffer_ = nullptr;
    _xmlTextWriter* writer_ = nullptr;
    bool finished_ = false;
};

// UTF-8 text with what XML 1.0 cannot hold taken out: C0 controls other
// than tab, line feed and carriage return, U+FFFE and U+FFFF, and bytes
// that are not UTF-8.
std::string XmlSafe(std::string_view text);

}  // namespace ppt7::pptx

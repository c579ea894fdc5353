// XmlPart over libxml2's xmlTextWriter.
#include "xml_part.h"

#include <libxml/parser.h>
#include <libxml/xmlwriter.h>

#include <mutex>
#include <stdexcept>

namespace ppt7::pptx {

namespace {

const xmlChar* X(const char* s) { return reinterpret_cast<const xmlChar*>(s); }

// libxml2's writer calls return a negative number on failure and otherwise a byte count, which may
// be zero.
void Check(int result) {
    if (result < 0) throw std::runtime_error("the XML writer failed");
}

}  // namespace

XmlPart::XmlPart() {
    // libxml2 sets up its encoders at the first use, unsafely when two threads
    // do it at once (batch --to pptx -j N); once, before any writer.
    static std::once_flag initialised;
    std::call_once(initialised, xmlInitParser);
    buffer_ = xmlBufferCreate();
    if (buffer_ == nullptr) throw std::bad_alloc();
    writer_ = xmlNewTextWriterMemory(buffer_, 0);
    // A destructor does not run when its constructor throws, so the buffer is freed by hand.
    if (writer_ == nullptr) {
        xmlBufferFree(buffer_);
        throw std::bad_alloc();
    }
    Check(xmlTextWriterStartDocument(writer_, "1.0", "UTF-8", "yes"));
}

XmlPart::~XmlPart() {
    // The writer goes first, since freeing it can still flush output into the buffer.
    xmlFreeTextWriter(writer_);
    xmlBufferFree(buffer_);
}

void XmlPart::Open(const char* name) { Check(xmlTextWriterStartElement(writer_, X(name))); }

void XmlPart::Close() { Check(xmlTextWriterEndElement(writer_)); }

void XmlPart::Attr(const char* name, std::string_view value) {
    // The copy also supplies the terminating null that libxml2 needs and a string_view may lack.
    std::string safe = XmlSafe(value);
    Check(xmlTextWriterWriteAttribute(writer_, X(name), X(safe.c_str())));
}

void XmlPart::Attr(const char* name, int64_t value) { Attr(name, std::to_string(value)); }

void XmlPart::Text(std::string_view text) {
    std::string safe = XmlSafe(text);
    Check(xmlTextWriterWriteString(writer_, X(safe.c_str())));
}

void XmlPart::Empty(const char* name, const char* attr, std::string_view value) {
    Open(name);
    if (attr != nullptr) Attr(attr, value);
    Close();
}

void XmlPart::Empty(const char* name, const char* attr, int64_t value) { Empty(name, attr, std::to_string(value)); }

// Ending the document closes elements still open. Later calls skip that step and return the same
// text again.
std::string XmlPart::Finish() {
    if (!finished_) {
        Check(xmlTextWriterEndDocument(writer_));
        Check(xmlTextWriterFlush(writer_));
        finished_ = true;
    }
    return std::string(reinterpret_cast<const char*>(xmlBufferContent(buffer_)),
                       static_cast<size_t>(xmlBufferLength(buffer_)));
}

// Copies the UTF-8 characters XML 1.0 allows and silently drops the rest; escaping of markup is
// left to libxml2.
std::string XmlSafe(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    auto byte = [&](size_t at) { return static_cast<unsigned char>(text[at]); };
    while (i < text.size()) {
        unsigned char c = byte(i);
        // The lead byte gives the length: 0xE2 means 3, while a stray continuation byte such as
        // 0x80 gives 0 and is skipped.
        size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        if (length == 0 || i + length > text.size()) {
            ++i;  // not UTF-8
            continue;
        }
        // The mask keeps the lead byte's payload bits. For E2 82 AC it is 0x0F, leaving 2; the
        // loop then makes 0x82 and 0x20AC, the euro sign.
        uint32_t code = length == 1 ? c : c & (0x7F >> length);
        bool sound = true;
        for (size_t k = 1; k < length; ++k) {
            unsigned char next = byte(i + k);
            if ((next & 0xC0) != 0x80) sound = false;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses overlong forms, such as C0 80 for zero, and codes past 0x10FFFF.
        bool shortest = length == 1 || (length == 2 && code >= 0x80) || (length == 3 && code >= 0x800) ||
                        (length == 4 && code >= 0x10000 && code <= 0x10FFFF);
        bool allowed = code >= 0x20 ? !(code >= 0xD800 && code <= 0xDFFF) && code != 0xFFFE && code != 0xFFFF
                                    : code == '\t' || code == '\n' || code == '\r';
        // Only the lead byte is dropped, as the byte after it may begin a character: C3 41 still
        // yields "A".
        if (!sound) {
            ++i;
            continue;
        }
        // A complete sequence that is refused is passed over whole.
        if (shortest && allowed) out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace ppt7::pptx

// One property-set stream as a reader hands it on, before it is named and
// ordered: each property under its libgsf name ("dc:title",
// "meta:creation-date", "msole:codepage", or the name the user-defined
// section's dictionary gives it), with its value typed as libgsf types it.
// The POSIX build reads the stream with libgsf (document_properties_gsf.cpp);
// the Windows build with the reader of document_properties_parser.cpp, which
// follows libgsf's rules so that both builds show the same properties.
// document_properties.cpp turns the list into the items of a PropertySet.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ppt7::host::property_set {

struct Value {
    enum class Type {
        Text,    // text (UTF-8)
        Flag,    // number: 0 or 1
        Int,     // number: a 32-bit signed value (VT_I2, VT_I4)
        UInt,    // number: a 32-bit unsigned value (VT_UI2, VT_UI4)
        Time,    // number: the stored FILETIME as seconds since 1970, modulo 2^32
        Clip,    // number: the size of the clipboard data; data: the data after its 32-bit format tag
        Vector,  // elements
        Other,   // text: a value shown as text (64-bit and 8-bit integers, floats)
    };
    Type type = Type::Text;
    std::string text;
    int64_t number = 0;
    std::vector<Value> elements;
    std::vector<uint8_t> data;
};

struct Property {
    std::string name;  // libgsf's name
    Value value;
};

// The properties of one stream, a later one of a name in place of an
// earlier; nullopt when the bytes are not a property set.
using Properties = std::optional<std::vector<Property>>;

// The reader of this build.
Properties Read(const std::vector<uint8_t>& bytes);

// Conversion of the strings of one code page (a Windows code page number, as
// the set's property 1 gives it; UTF-8 and UTF-16 are handled by the parser)
// to UTF-8. `Available` says whether the code page can be converted at all
// (a set in another is read as Windows-1252); `ToUtf8` gives nullopt for
// bytes that are not text of that code page.
class CodePages {
public:
    virtual ~CodePages() = default;
    virtual bool Available(int codePage) const = 0;
    virtual std::optional<std::string> ToUtf8(int codePage, std::string_view bytes) const = 0;
};

// The portable reader, with the code pages of the system.
Properties Parse(const std::vector<uint8_t>& bytes, const CodePages& codePages);

}  // namespace ppt7::host::property_set

// Decks with property sets of many kinds, for the comparison of ppt7.exe
// with the Linux ppt7 (compare_with_linux.sh): every value type, strings in
// several code pages, the user-defined section with its dictionary, and
// damaged sets beside whole ones.
//   make_property_decks DIRECTORY      writes DIRECTORY/properties-*.ppt
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "support/deck_builder.h"

namespace {

using ppt7::test::Bytes;
using ppt7::test::PropertyFiletime;
using ppt7::test::PropertyLong;
using ppt7::test::RawProperty;

using ppt7::test::Concat;
Bytes Short(int16_t v) { return ppt7::test::PropertyShort(v); }
Bytes String(const std::string& bytes) { return ppt7::test::PropertyString(bytes, false); }
Bytes Wide(const std::u16string& text) { return ppt7::test::PropertyWideString(text); }

// Each entry is a property identifier, a type number and the value's bytes, so the type must be
// changed along with the helper that forms its value. Strings declared as type 30 go in as raw
// bytes, which the caller must encode to suit codePage.
Bytes Summary(int16_t codePage, const std::string& title, const std::string& author) {
    // Identifier 6 holds the little-endian double 1.5. Identifier 10 is 434265000000 units of 100
    // ns, or 12 h 3 min 46.5 s, while 11 and 13 take the two extremes of a file time. In 17 the
    // leading 12 counts the four bytes of -1 and the eight bytes after it. In 18 the value carries
    // its own type, 30, ahead of the string.
    return ppt7::test::BuildRawPropertySet({{ppt7::test::kSummaryFormat,
                                             {{1, 2, Short(codePage)},
                                              {2, 30, String(title)},
                                              {3, 31, Wide(u"Wide \u03A9")},
                                              {4, 30, String(author)},
                                              {6, 5, Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
                                              {9, 30, String("12")},
                                              {10, 64, PropertyFiletime(434265000000ull)},
                                              {11, 64, PropertyFiletime(0)},
                                              {12, 64, PropertyFiletime(126000000000000000ull)},
                                              {13, 64, PropertyFiletime(~0ull)},
                                              {14, 3, PropertyLong(-5)},
                                              {15, 19, PropertyLong(-1)},
                                              {16, 20, Bytes(8, 0xFE)},
                                              {17, 71, Concat({PropertyLong(12), PropertyLong(-1), Bytes(8, 0xAB)})},
                                              {18, 12, Concat({PropertyLong(30), String("Microsoft PowerPoint")})},
                                              {0x80000000u, 3, PropertyLong(1033)}}}});
}

// The encoding of names must agree with userCodePage: Names1200 goes with 1200 and Names1252 with
// 1252.
Bytes DocumentSummary(int16_t userCodePage, const Bytes& names) {
    // Four elements form two pairs of heading and count. The counts 1 and 2 add up to the three
    // strings in parts: Arial falls under Fonts, the other two under Slide Titles.
    const Bytes headings = Concat({PropertyLong(4), PropertyLong(30), String("Fonts"), PropertyLong(3), PropertyLong(1),
                                   PropertyLong(30), String("Slide Titles"), PropertyLong(3), PropertyLong(2)});
    const Bytes parts = Concat({PropertyLong(3), String("Arial"), String("Caf\xE9"), String("Costs")});
    // With code page 1200, user property 2 becomes UTF-16 text whose length is in bytes: two
    // characters and a terminator make 6. Identifier 0x1000002 is 0x1000000 plus 2, tying the link
    // to that property.
    return ppt7::test::BuildRawPropertySet({
        {ppt7::test::kDocumentSummaryFormat,
         {{1, 2, Short(1252)},
          {3, 30, String("On-screen Show")},
          {6, 3, PropertyLong(17)},
          {7, 3, PropertyLong(2)},
          {11, 11, Short(0)},
          {12, 0x100C, headings},
          {13, 0x101E, parts},
          {15, 30, String("Acme \xA9")},
          {16, 11, Short(-1)}}},
        {ppt7::test::kUserDefinedFormat,
         {{0, 0, names},
          {1, 2, Short(userCodePage)},
          {2, 30, userCodePage == 1200 ? Concat({PropertyLong(6), Bytes{0xA9, 0x03, 'a', 0, 0, 0}}) : String("Globex")},
          {3, 3, PropertyLong(1995)},
          {0x1000002, 30, String("a link")}}},
    });
}

Bytes Names1252() {
    // The dictionary starts with its entry count, then pairs each identifier with a name. The last
    // literal is split because \xE9 followed directly by e would be read as one longer hex escape.
    return Concat({PropertyLong(2), PropertyLong(2), String("Client"), PropertyLong(3),
                   String("Ann\xE9"
                          "e")});
}

Bytes Names1200() {
    // The two zero bytes sit between the first name and identifier 3; without them that identifier
    // would start two bytes earlier.
    return Concat({PropertyLong(2), PropertyLong(2), Wide(u"\u03A9meg"), Bytes(2, 0), PropertyLong(3), Wide(u"Yr")});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_property_decks DIRECTORY\n");
        return 2;
    }
    ppt7::test::PresentationPlan plan;
    const Bytes deck = ppt7::test::BuildPresentation(plan);
    // Cutting after the set is built leaves everything written in the earlier bytes as it was for
    // the full length.
    Bytes cut = Summary(1252, "Cut short", "Ann");
    cut.resize(cut.size() - 6);
    // Code page -535 is 65001, UTF-8, in a signed 16-bit field. Some authors are deliberately
    // malformed: A\x82 ends on a Shift-JIS lead byte, and \xC3\x28 lacks a UTF-8 continuation
    // byte.
    const std::vector<std::pair<std::string, std::vector<std::pair<std::string, Bytes>>>> decks = {
        {"windows-1252",
         {{"\005SummaryInformation", Summary(1252, "Caf\xE9 cr\xE8me", "Ann \x81")},
          {"\005DocumentSummaryInformation", DocumentSummary(1252, Names1252())}}},
        {"shift-jis", {{"\005SummaryInformation", Summary(932, "\x93\xFA\x96\x7B", "A\x82")}}},
        {"utf-8", {{"\005SummaryInformation", Summary(-535, "\xCE\xA9 \xE6\x97\xA5", "\xC3\x28")}}},
        {"unicode-user-defined", {{"\005DocumentSummaryInformation", DocumentSummary(1200, Names1200())}}},
        {"damaged-summary",
         {{"\005SummaryInformation", cut}, {"\005DocumentSummaryInformation", DocumentSummary(1252, Names1252())}}},
    };
    for (const auto& [name, streams] : decks) {
        const Bytes file = ppt7::test::BuildCompoundFile(deck, nullptr, streams);
        const std::string path = std::string(argv[1]) + "/properties-" + name + ".ppt";
        FILE* out = std::fopen(path.c_str(), "wb");
        // Closing is checked too, since buffered data may fail to reach the disk only then.
        if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() || std::fclose(out) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

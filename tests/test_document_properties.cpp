// The property sets of a document as the host toolkit reads them
// (ReadPropertySet, ReadPropertySets): the same items on every system, from
// sets written byte by byte: every value type, the code pages, the
// user-defined section and its dictionary, damaged sets, and a compound
// file's two streams.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ppt7/host/document.h"
#include "ppt7/host/document_properties.h"
#include "ppt7/host/thumbnail.h"
#include "support/deck_builder.h"

namespace ppt7 {
namespace {

using host::PropertyItem;
using host::PropertySet;
using Kind = PropertyItem::Kind;
using test::Bytes;

const test::Bytes& kSummary = test::kSummaryFormat;
const test::Bytes& kDocument = test::kDocumentSummaryFormat;
const test::Bytes& kUser = test::kUserDefinedFormat;

Bytes PropertySetOf(const std::vector<test::RawSection>& sections) { return test::BuildRawPropertySet(sections); }

// The bytes of a literal, zeros inside included.
template <size_t N>
Bytes Raw(const char (&bytes)[N]) {
    // N counts the zero the compiler puts behind a literal, so it is dropped here: Raw("ab") is
    // two bytes, and Raw("\0\0") is two zeros. A zero that belongs to the value has to be written
    // out.
    return Bytes(bytes, bytes + N - 1);
}
using test::Concat;
Bytes Short(int16_t v) { return test::PropertyShort(v); }
// Takes an unsigned value so that 4000000000u and uint32_t(-5) pass alike; the cast keeps the 32
// bits, and the property's type decides later whether they are read as signed.
Bytes Long(uint32_t v) { return test::PropertyLong(static_cast<int32_t>(v)); }
// A string of the set's code page: its length in bytes with the terminator.
Bytes String(const std::string& bytes) { return test::PropertyString(bytes, false); }
Bytes WideString(const std::u16string& text) { return test::PropertyWideString(text); }
// Property 1 holds the code page as a signed 16-bit number (type 2), so a page above 32767 is
// passed as its negative counterpart: 65001 becomes -535.
test::RawProperty CodePage(int16_t page) { return {1, 2, Short(page)}; }

// One item as a line, to compare whole sets at once.
std::string Line(const PropertyItem& item) {
    // Each line starts with key and label, then names the kind, so a value of the right text but
    // the wrong kind still fails the comparison.
    std::string line = item.key + " (" + item.label + ") ";
    switch (item.kind) {
        case Kind::Text: return line + "text " + item.text;
        case Kind::Time: return line + "time " + item.text;
        case Kind::Number: return line + "number " + std::to_string(item.number);
        case Kind::Flag: return line + "flag " + std::to_string(item.number);
        case Kind::Duration: return line + "duration " + std::to_string(item.number);
        case Kind::Bytes: return line + "bytes " + std::to_string(item.number);
        // Each heading is written with its own parts in brackets, so a part filed under the wrong
        // heading shows up: "parts [Fonts: Arial] [Slide Titles: One Two]".
        case Kind::Parts:
            line += "parts";
            for (const auto& [heading, list] : item.parts) {
                line += " [" + heading + ":";
                for (const std::string& part : list) line += " " + part;
                line += "]";
            }
            return line;
    }
    // Reached only by a kind that none of the cases lists; the line then ends after the label and
    // matches no expectation.
    return line;
}

// Keeps the order of the items, so the comparisons below check the order in which the reader hands
// them out as well as their values.
std::vector<std::string> Lines(const PropertySet& set) {
    std::vector<std::string> lines;
    for (const PropertyItem& item : set.items) lines.push_back(Line(item));
    return lines;
}

std::vector<std::string> Read(const Bytes& bytes) { return Lines(host::ReadPropertySet("set", bytes)); }

// 100 ns ticks since 1601 of a moment given as seconds since 1970.
uint64_t Filetime(uint64_t unixSeconds) { return (unixSeconds + 11644473600ull) * 10000000ull; }

TEST(DocumentPropertySets, EveryValueTypeOfTheSummary) {
    // Each entry is id, type and value bytes. Some values worked through: 434265000000 ticks of
    // 100 ns are 43426.5 seconds, and the half second is cut. The clipboard value (type 71) has
    // length 8, of which 4 bytes are the format tag, so 4 bytes of data remain. The variant (type
    // 12) holds a second type, 30, in front of its string.
    const Bytes set = PropertySetOf({{kSummary,
                                      {
                                          CodePage(1252),
                                          {2, 31, WideString(u"Wide \u03A9")},
                                          {3, 5, Raw("\0\0\0\0\0\0\xF8\x3F")},               // 1.5 as a double
                                          {4, 20, Raw("\xFE\xFF\xFF\xFF\xFF\xFF\xFF\xFF")},  // -2 in 64 bits
                                          {5, 30, String("")},
                                          {6, 11, Short(-1)},
                                          {7, 0, {}},                             // empty: left out
                                          {8, 65, Concat({Long(2), Raw("ab")})},  // a blob: left out
                                          {9, 30, String("3")},
                                          {10, 64, test::PropertyFiletime(434265000000ull)},  // 43426.5 s
                                          {11, 64, test::PropertyFiletime(0)},                // never
                                          {12, 64, test::PropertyFiletime(Filetime(981173106))},
                                          {13, 64, test::PropertyFiletime(Filetime(4071006245ull))},
                                          {14, 3, Long(uint32_t(-5))},  // signed
                                          {15, 19, Long(4000000000u)},  // unsigned
                                          {16, 17, Raw("\xC8")},        // an unsigned byte: 200
                                          {17, 71, Concat({Long(8), Long(uint32_t(-1)), Raw("WXYZ")})},
                                          {18, 12, Concat({Long(30), String("Via a variant")})},
                                          {0x20, 30, String("an id the summary does not have")},
                                          {0x80000000u, 3, Long(1033)},
                                      }}});
    // The order is the reader's, not that of the ids: application (18) comes before created (12),
    // and the code page (1) near the end. Ids 7, 8, 11 and 0x20 give no item, while the empty
    // string of id 5 does. The kind can follow the stored type: comments stored as a boolean
    // become a flag, and characters stored in one byte become the text 200.
    EXPECT_EQ(Read(set), (std::vector<std::string>{
                             "title (Title) text Wide \u03A9",
                             "subject (Subject) text 1.500000",
                             "author (Author) text -2",
                             "keywords (Keywords) text ",
                             "comments (Comments) flag 1",
                             "revision (Revision) text 3",
                             "application (Application) text Via a variant",
                             "created (Created) time 2001-02-03T04:05:06Z",
                             "lastSaved (Last saved) time 2099-01-02T03:04:05Z",
                             "editingTime (Editing time) duration 43426",
                             "pages (Pages) number -5",
                             "words (Words) number 4000000000",
                             "characters (Characters) text 200",
                             "thumbnail (Thumbnail) bytes 4",
                             "codepage (Code page) number 1252",
                             "defaultLocale (Default locale) number 1033",
                         }));
}

// The strings of a set are in its code page; a string that is no text of
// it is shown empty, and a code page no converter knows is read as
// Windows-1252.
TEST(DocumentPropertySets, StringsInTheirCodePage) {
    // The title holds the raw property value, length included, so a case can give a length that
    // disagrees with its bytes.
    struct Case {
        const char* what;
        int16_t codePage;
        Bytes title;
        std::string text;
    };
    // In the UTF-16 case two letters and a terminator of 2 bytes each make the length 6; its
    // literal is split because the letter a is a hex digit and would otherwise join the escape
    // \x03. Where the terminator is missing, length 3 over "abc" gives up its last byte and leaves
    // "ab".
    const Case cases[] = {
        {"Windows-1252", 1252, String("Caf\xE9 cr\xE8me"), "Caf\u00E9 cr\u00E8me"},
        {"Shift-JIS", 932, String("\x93\xFA\x96\x7B"), "\u65E5\u672C"},
        {"Big5", 950, String("\xA4\xA4\xA4\xE5"), "\u4E2D\u6587"},
        {"Cyrillic", 1251, String("\xCF\xF0\xE8\xE2\xE5\xF2"), "\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"Mac Roman", 10000, String("\x8E t\x8A"), "\u00E9 t\u00E4"},
        {"UTF-8, stored as a signed short", -535, String("\xCE\xA9 \xE6\x97\xA5"), "\u03A9 \u65E5"},
        {"UTF-16: the length counts bytes", 1200,
         Concat({Long(6), Raw("\xA9\x03"
                              "a\0\0\0")}),
         "\u03A9a"},
        {"an unknown code page", 12345, String("\xE9t\xE9"), "\u00E9t\u00E9"},
        {"a byte Windows-1252 leaves unassigned", 1252, String("a\x81"), ""},
        {"a lead byte without its trail", 932, String("A\x82"), ""},
        {"0x80 in Shift-JIS", 932, String("\xA1\x80"), ""},
        {"a broken UTF-8 sequence", -535, String("\xC3\x28"), ""},
        {"the terminator missing: the last byte is taken for it", 1252, Concat({Long(3), Raw("abc")}), "ab"},
        {"a zero inside: the text ends there", 1252, Concat({Long(5), Raw("ab\0cd")}), "ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The title has type 30 in every case, UTF-16 included, so the code page property alone
        // decides how its bytes are read.
        const Bytes set = PropertySetOf({{kSummary, {CodePage(c.codePage), {2, 30, c.title}}}});
        // An undecodable title remains as an item with empty text; it is not dropped. The code
        // page is expected unsigned, so the stored -535 comes back as 65001.
        EXPECT_EQ(Read(set), (std::vector<std::string>{
                                 "title (Title) text " + c.text,
                                 "codepage (Code page) number " + std::to_string(uint16_t(c.codePage)),
                             }));
    }
}

TEST(DocumentPropertySets, DocumentSummaryWithItsUserDefinedSection) {
    // Heading pairs over the document parts, the strings of both packed.
    const Bytes headings = Concat(
        {Long(4), Long(30), String("Fonts"), Long(3), Long(1), Long(30), String("Slide Titles"), Long(3), Long(2)});
    // The strings are shared out by the counts in the headings: Fonts has 1 and takes Arial, Slide
    // Titles has 2 and takes the next two. The 4 that opens the headings counts single elements,
    // names and numbers alike, so it stands for two pairs.
    const Bytes parts = Concat({Long(3), String("Arial"), String("Caf\xE9"), String("Costs")});
    // The dictionary: a count, then id, length and name of each.
    const Bytes dictionary = Concat({Long(3), Long(2), String("Client"), Long(3),
                                     String("Ann\xE9"
                                            "e"),
                                     Long(4), String("Linked")});
    // Types 0x100C and 0x101E are vectors (0x1000) of variants (12) and of strings (30). In the
    // user-defined section ids 2, 3 and 4 get their names from the dictionary. Id 0x1000002 is id
    // 2 with the link bit 0x1000000 set: it names the source of a linked value and must not appear
    // as an item.
    const Bytes set = PropertySetOf({
        {kDocument,
         {CodePage(1252),
          {3, 30, String("On-screen Show")},
          {7, 3, Long(2)},
          {11, 11, Short(0)},
          {12, 0x100C, headings},
          {13, 0x101E, parts},
          {15, 30, String("Acme")},
          {17, 30, String("an id libgsf names but does not know")}}},
        {kUser,
         {{0, 0, dictionary},
          CodePage(1252),
          {2, 30, String("Globex")},
          {3, 3, Long(1995)},
          {4, 30, String("the value")},
          {0x1000002, 30, String("a link: not a value")}}},
    });
    // A user-defined item takes its label from the dictionary and its key from the same name with
    // a small first letter. These items do not follow their ids: Année (3) stands before Client
    // (2). Both sections carry a code page, yet it is listed once.
    EXPECT_EQ(Read(set), (std::vector<std::string>{
                             "company (Company) text Acme",
                             "presentationFormat (Format) text On-screen Show",
                             "slides (Slide count) number 2",
                             "scaleCrop (Scale crop) flag 0",
                             "parts (Parts) parts [Fonts: Arial] [Slide Titles: Caf\u00E9 Costs]",
                             "codepage (Code page) number 1252",
                             "ann\u00E9e (Ann\u00E9e) number 1995",
                             "client (Client) text Globex",
                             "linked (Linked) text the value",
                             "unknownDoc17 (Unknown doc 17) text an id libgsf names but does not know",
                         }));

    // A UTF-16 dictionary pads each name to 4 bytes; without heading pairs
    // the parts are a list of their own.
    const Bytes wideNames =
        Concat({Long(2), Long(2), WideString(u"\u03A9meg"), Raw("\0\0"), Long(3), WideString(u"Yr")});
    // In the dictionary the four letters of the first name and their terminator take 10 bytes, so
    // two zeros follow to reach 12; without them the next id would be read two bytes off. The
    // document section here has no code page of its own.
    const Bytes unicode = PropertySetOf({
        {kDocument, {{13, 0x101E, Concat({Long(2), String("One"), String("Two")})}}},
        {kUser, {{0, 0, wideNames}, CodePage(1200), {2, 3, Long(7)}, {3, 3, Long(uint32_t(-7))}}},
    });
    // Without headings the parts arrive as one text, joined by commas, under the key documentParts
    // instead of parts.
    EXPECT_EQ(Read(unicode), (std::vector<std::string>{
                                 "codepage (Code page) number 1200",
                                 "yr (Yr) number -7",
                                 "documentParts (Document parts) text One, Two",
                                 "\u03A9meg (\u03A9meg) number 7",
                             }));
}

// A set whose header, sections or property bytes are not all there is left
// out whole.
TEST(DocumentPropertySets, DamagedSetsAreLeftOutWhole) {
    // The offsets used below follow from the layout of a set with one section. The header takes
    // bytes 0 to 27, with the section count at 24. The section's format is at 28 and its offset at
    // 44. The section starts at 48 with its size, then the property count at 52, and from 56 on an
    // id and an offset for each property, so 60 is the offset of the first one.
    const Bytes good = PropertySetOf({{kSummary, {CodePage(1252), {2, 30, String("Budget")}}}});
    // Returns a patched copy and leaves the sound set as it was, so each case has exactly one
    // damage. Numbers are stored low byte first: with(44, {0xFF, 0xFF}) replaces the low half of
    // the section's offset.
    auto with = [&good](size_t at, std::initializer_list<uint8_t> bytes) {
        Bytes b = good;
        std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        return b;
    };
    struct Case {
        const char* what;
        Bytes set;
    };
    // Two cases worked through: a section size of 12 ends the section before its first property,
    // which cannot start before byte 24 (8 bytes of size and count, then two list entries of 8). A
    // count of 0x0FFFFFFF would need a list of about 2 GB.
    const Case cases[] = {
        {"not a property set", Bytes(64, 0x5A)},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 27)},
        {"cut inside the section list", Bytes(good.begin(), good.begin() + 40)},
        {"cut inside the property list", Bytes(good.begin(), good.begin() + 60)},
        {"the byte order mark swapped", with(0, {0xFF, 0xFE})},
        {"version 2", with(2, {2})},
        {"written on system 3", with(6, {3})},
        {"no section", with(24, {0})},
        {"101 sections", with(24, {101})},
        {"the section past the end", with(44, {0xFF, 0xFF})},
        {"more properties than bytes", with(52, {0xFF, 0xFF, 0xFF, 0x0F})},
        {"a property past the end", with(60, {0xF0, 0xFF})},
        {"a property ending before it starts", with(48, {12})},
        {"a second section past the end",
         [] {
             // With two sections the second list entry starts at 28 + 20 = 48, and its offset lies
             // behind the 16 bytes of the format, at 64. The first section is sound, but the whole
             // set must still come out empty.
             Bytes two = PropertySetOf({{kSummary, {{2, 30, String("Budget")}}}, {kUser, {}}});
             two[64] = 0xF0;  // the second section's offset
             two[65] = 0xFF;
             return two;
         }()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(Read(c.set).empty());
    }
    // The same set without a patch gives its title and code page, so the empty results above come
    // from the damage and not from the way the set was built.
    EXPECT_EQ(Read(good).size(), 2u);
    EXPECT_TRUE(Read({}).empty());
    // A section without properties is no damage.
    EXPECT_TRUE(Read(PropertySetOf({{kSummary, {}}})).empty());
}

// A value that does not fit its room costs that property only.
TEST(DocumentPropertySets, DamagedPropertiesAreLeftOut) {
    // Only the title varies; a sound author is put behind it in the test's loop.
    struct Case {
        const char* what;
        test::RawProperty title;
    };
    // How each value misses its room: the string claims 40 bytes and has 3, the clipboard value
    // claims 2 where its format tag alone needs 4, and the vector claims 9 strings and holds one.
    const Case cases[] = {
        {"a string longer than its room", {2, 30, Concat({Long(40), Raw("abc")})}},
        {"a clipboard value shorter than its format", {2, 71, Long(2)}},
        {"a vector longer than its room", {2, 0x101E, Concat({Long(9), String("one")})}},
        {"a type no set holds", {2, 0x99, Long(0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The damaged property stands first, so the author is found only if the reader goes on
        // after dropping the title.
        const Bytes set = PropertySetOf({{kSummary, {c.title, {4, 30, String("Ann")}}}});
        EXPECT_EQ(Read(set), std::vector<std::string>{"author (Author) text Ann"});
    }
}

// A section of a format no reader knows is read as a user-defined one, and
// nothing of it reaches standard output.
TEST(DocumentPropertySets, ASectionOfAnotherFormat) {
    const Bytes names = Concat({Long(1), Long(2), String("Own")});
    const Bytes set = PropertySetOf({{Bytes(16, 0x11), {{0, 0, names}, {2, 30, String("value")}}}});
    // The capture must end before the lines are compared: a failure message printed in between
    // would itself land in the captured text. The lines are therefore kept in a variable.
    testing::internal::CaptureStdout();
    const std::vector<std::string> lines = Read(set);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // The name comes from the section's own dictionary, which shows that the section was read as a
    // user-defined one despite its format.
    EXPECT_EQ(lines, std::vector<std::string>{"own (Own) text value"});
}

// Both streams of a compound file, in that order; none of a bare stream.
TEST(DocumentPropertySets, TheStreamsOfACompoundFile) {
    const Bytes summary = PropertySetOf({{kSummary, {CodePage(1252), {2, 30, String("Budget")}}}});
    const Bytes document = PropertySetOf({{kDocument, {{15, 30, String("Acme")}}}});
    const test::PresentationPlan plan;
    const Bytes deck = test::BuildPresentation(plan);
    // The document summary is stored first on purpose of the check below: the sets have to come
    // back with the summary first, whatever the order in the file. The \005 in the names is an
    // octal escape of at most three digits, so the letter after it stays a letter.
    auto compound = host::Document::FromBytes(
        test::BuildCompoundFile(deck, nullptr,
                                {{"\005DocumentSummaryInformation", document}, {"\005SummaryInformation", summary}}),
        "deck.ppt");
    const std::vector<PropertySet> sets = host::ReadPropertySets(*compound);
    // An assertion, since the lines below index both sets.
    ASSERT_EQ(sets.size(), 2u);
    EXPECT_EQ(sets[0].key, "summaryInformation");
    EXPECT_EQ(Lines(sets[0]),
              (std::vector<std::string>{"title (Title) text Budget", "codepage (Code page) number 1252"}));
    EXPECT_EQ(sets[1].key, "documentSummaryInformation");
    EXPECT_EQ(Lines(sets[1]), std::vector<std::string>{"company (Company) text Acme"});

    // A damaged summary is left out; the other set stays.
    auto damaged = host::Document::FromBytes(
        test::BuildCompoundFile(
            deck, nullptr, {{"\005SummaryInformation", Bytes(64, 0x5A)}, {"\005DocumentSummaryInformation", document}}),
        "deck.ppt");
    const std::vector<PropertySet> left = host::ReadPropertySets(*damaged);
    // The summary stream is 64 bytes of filler without a valid header. It must leave no empty set
    // behind, so the document summary moves up to index 0.
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].key, "documentSummaryInformation");

    EXPECT_TRUE(host::ReadPropertySets(*host::Document::FromBytes(deck, "deck.stream")).empty());
}

TEST(DocumentPropertySets, DurationText) {
    // Minutes and seconds always have two digits, hours as many as they need. 43426 is 12 * 3600 +
    // 3 * 60 + 46. Hours are not carried over into days: 400 days and 61 seconds are 9600 hours,
    // one minute and one second.
    EXPECT_EQ(host::DurationText(0), "0:00:00");
    EXPECT_EQ(host::DurationText(43426), "12:03:46");
    EXPECT_EQ(host::DurationText(400 * 86400 + 61), "9600:01:01");
}

}  // namespace
}  // namespace ppt7

namespace ppt7 {
namespace {

using test::Dib;
using test::DibClip;
using test::MetafileClip;

// Two colours: 0 red, 1 blue.
const Bytes kRedBlue = {0, 0, 255, 0, 255, 0, 0, 0};

// The thumbnail's bitmap found in its metafile (or alone) and decoded to
// rows, top row first; what is not a bitmap this reader knows, or does not
// fit its bytes, is no thumbnail.
TEST(Thumbnail, TheBitmapOfTheClipboardDataDecoded) {
    // For a refused clip only found matters; its size and rgb are placeholders that the loop does
    // not reach. The rgb of the others has three bytes a pixel, red first, without the padding
    // that fills the stored rows to 4 bytes.
    struct Case {
        const char* name;
        Bytes clip;
        bool found;
        uint32_t width, height;
        Bytes rgb;
    };
    // 2 x 2 at 8 bits: rows of 4 bytes, the bottom row first.
    const Bytes bottomUp8 = Dib(2, 2, 8, kRedBlue, {1, 0, 0, 0, 0, 1, 0, 0});
    // Pixels worked through: in the 1-bit case 0xA0 starts with the bits 1, 0, 1, which gives
    // blue, red, blue. In the 4-bit case 0x01 has its left pixel in the high half: red, then blue.
    // The 24-bit rows store blue first, so 1, 2, 3 becomes 3, 2, 1, and the height -1 means that
    // the top row comes first. In the wide case 5000 bits are 625 bytes, padded to 628: the row is
    // complete, and the width alone is the reason to refuse.
    const Case cases[] = {
        {"a metafile's StretchDIBits, 8 bits", MetafileClip(bottomUp8), true, 2, 2,
         {255, 0, 0, 0, 0, 255, 0, 0, 255, 255, 0, 0}},
        {"a bitmap alone, 24 bits, top row first", DibClip(Dib(2, -1, 24, {}, {1, 2, 3, 4, 5, 6, 0, 0})), true, 2, 1,
         {3, 2, 1, 6, 5, 4}},
        {"1 bit", DibClip(Dib(3, 1, 1, kRedBlue, {0xA0, 0, 0, 0})), true, 3, 1,
         {0, 0, 255, 255, 0, 0, 0, 0, 255}},
        {"4 bits", DibClip(Dib(2, 1, 4, kRedBlue, {0x01, 0, 0, 0})), true, 2, 1, {255, 0, 0, 0, 0, 255}},
        {"rows cut short", DibClip(Dib(2, 2, 8, kRedBlue, {1, 0, 0, 0})), false, 0, 0, {}},
        {"a record longer than the metafile", MetafileClip(bottomUp8, 0x7FFFFFFF), false, 0, 0, {}},
        {"compressed rows", DibClip(Dib(2, 2, 8, kRedBlue, {1, 0, 0, 0, 0, 1, 0, 0}, 1)), false, 0, 0, {}},
        {"too wide", DibClip(Dib(5000, 1, 1, kRedBlue, Bytes(628, 0))), false, 0, 0, {}},
        {"no pixels", DibClip(Dib(0, 1, 24, {}, {})), false, 0, 0, {}},
        {"an enhanced metafile", Concat({Long(14), Bytes(64, 0)}), false, 0, 0, {}},
        {"nothing", {}, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<host::Thumbnail> t = host::ThumbnailFromClip(c.clip);
        ASSERT_EQ(t.has_value(), c.found);
        // A refused clip has no bitmap to look at; going on would read an empty optional.
        if (!t) continue;
        EXPECT_EQ(t->width, c.width);
        EXPECT_EQ(t->height, c.height);
        EXPECT_EQ(t->rgb, c.rgb);
        // A bitmap starts with the size of its header, 40, so these four bytes show that dib
        // begins at the bitmap itself and not at the metafile or clipboard tag around it.
        EXPECT_EQ(Long(40), Bytes(t->dib.begin(), t->dib.begin() + 4)) << "the bitmap's own bytes";
        // With false the size is still worked out but the pixels are not decoded, so rgb stays
        // empty.
        std::optional<host::Thumbnail> size = host::ThumbnailFromClip(c.clip, false);
        ASSERT_TRUE(size.has_value()) << "checked alike without its pixels";
        EXPECT_EQ(size->width, c.width);
        EXPECT_TRUE(size->rgb.empty());
    }
}

// Property 17 of a summary set (VT_CF, the Windows clipboard's tag -1)
// carries its bytes to the item, where ReadThumbnail finds them.
TEST(Thumbnail, ReadFromTheSummarysProperty17) {
    const Bytes set = test::ThumbnailPropertySet(MetafileClip(Dib(2, 2, 8, kRedBlue, {1, 0, 0, 0, 0, 1, 0, 0})));
    // The key matters here: ReadThumbnail picks the set by it, as the renamed set at the end
    // shows.
    std::vector<PropertySet> sets = {host::ReadPropertySet("summaryInformation", set)};
    std::optional<host::Thumbnail> t = host::ReadThumbnail(sets);
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(t->width, 2u);
    // 2 x 2 pixels of 3 bytes each.
    EXPECT_EQ(t->rgb.size(), 12u);
    sets[0].key = "documentSummaryInformation";
    EXPECT_FALSE(host::ReadThumbnail(sets).has_value()) << "only the summary's thumbnail is PowerPoint's";
}

}  // namespace
}  // namespace ppt7

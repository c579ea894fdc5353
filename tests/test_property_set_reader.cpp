// The Windows build's property-set reader against libgsf, the POSIX build's,
// here with iconv's code pages: the same properties of sets of every kind,
// of every cut of them and of every byte of them changed, so that both
// builds show the same properties of damaged sets too.
#include <gsf/gsf.h>
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "document_properties_set.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"

namespace ppt7 {
namespace {

namespace ps = host::property_set;
using test::Bytes;
using test::PropertyLong;
using test::RawSection;

// The code pages libgsf converts: "CPnnn" of iconv, and Mac Roman.
class IconvCodePages final : public ps::CodePages {
public:
    bool Available(int codePage) const override {
        // Opening a converter is the only test made here. iconv_open reports failure as -1 cast to
        // iconv_t, not as null, and a descriptor that did open has to be closed again.
        iconv_t c = Open(codePage);
        if (c == reinterpret_cast<iconv_t>(-1)) return false;
        iconv_close(c);
        return true;
    }
    // Gives no value both for a page iconv has no converter for and for bytes that are malformed
    // or end inside a character, so a partly converted string is never handed back.
    std::optional<std::string> ToUtf8(int codePage, std::string_view bytes) const override {
        iconv_t c = Open(codePage);
        if (c == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
        // A character takes at most four bytes in UTF-8, so four per input byte leaves room; the
        // unused tail is cut off after the conversion.
        std::string out(bytes.size() * 4 + 4, '\0');
        // iconv takes a pointer to non-const text but only moves the pointer along, so the view's
        // bytes stay as they are.
        char* in = const_cast<char*>(bytes.data());
        size_t inLeft = bytes.size(), outLeft = out.size();
        char* to = out.data();
        const size_t r = iconv(c, &in, &inLeft, &to, &outLeft);
        iconv_close(c);
        if (r == static_cast<size_t>(-1) || inLeft != 0) return std::nullopt;
        out.resize(out.size() - outLeft);
        return out;
    }

private:
    static iconv_t Open(int codePage) {
        if (codePage == 10000) return iconv_open("UTF-8", "MACINTOSH");
        // The number is spelled out as it stands: -535 asks for "CP-535", which fails to open like
        // any unknown name.
        return iconv_open("UTF-8", ("CP" + std::to_string(codePage)).c_str());
    }
};

// Puts type, text and number into one string, so values that look alike but differ in type still
// compare as different. Vector elements are described by the same function, each closed by a
// semicolon.
std::string Describe(const ps::Value& v) {
    std::string s = std::to_string(static_cast<int>(v.type)) + ":" + v.text + ":" + std::to_string(v.number);
    if (!v.data.empty()) {  // a clipboard's bytes (the thumbnail), by their size and a hash
        uint32_t hash = 2166136261u;
        // Xor before multiply makes the order of the bytes count, not just their values; the
        // unsigned product wraps at 2^32.
        for (uint8_t b : v.data) hash = (hash ^ b) * 16777619u;
        s += ":data " + std::to_string(v.data.size()) + "/" + std::to_string(hash);
    }
    if (!v.elements.empty()) {
        s += "[";
        for (const ps::Value& e : v.elements) s += Describe(e) + ";";
        s += "]";
    }
    return s;
}

// The properties as sorted lines, or "not a property set".
std::vector<std::string> Describe(const ps::Properties& properties) {
    // A refused set must not look like an accepted one without properties, which gives no lines at
    // all.
    if (!properties) return {"not a property set"};
    std::vector<std::string> lines;
    for (const ps::Property& p : *properties) lines.push_back(p.name + " = " + Describe(p.value));
    // The readers may list properties in different orders. Sorting removes that difference, and
    // the set_difference calls in Agree require sorted input.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// libgsf leaves the values it parsed of some damaged sets behind (of which
// the leak checker sees no more than glib's allocation).
ps::Properties ReadByLibgsf(const Bytes& bytes) {
#if defined(__SANITIZE_ADDRESS__)
    // Covers allocations until this function returns. Parse is called outside it, so its own leaks
    // are still reported.
    __lsan::ScopedDisabler libgsfLeaks;
#endif
    return ps::Read(bytes);
}

class PropertySetReader : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // libgsf's complaints about the damaged sets.
        g_log_set_default_handler([](const gchar*, GLogLevelFlags, const gchar*, gpointer) {}, nullptr);
        // Structured log messages go to the writer and not to the default handler, so both have to
        // be silenced.
        g_log_set_writer_func([](GLogLevelFlags, const GLogField*, gsize, gpointer) { return G_LOG_WRITER_HANDLED; },
                              nullptr, nullptr);
    }

    // Whether both readers agree on `bytes`; the first few disagreements
    // are reported.
    bool Agree(const Bytes& bytes, const std::string& what) {
        const auto byLibgsf = Describe(ReadByLibgsf(bytes));
        const auto byParser = Describe(ps::Parse(bytes, codePages_));
        if (byLibgsf == byParser) return true;
        // Every disagreement is counted but only five are printed, which is why callers also check
        // the count at the end.
        if (++differences_ <= 5) {
            std::vector<std::string> onlyLibgsf, onlyParser;
            std::set_difference(byLibgsf.begin(), byLibgsf.end(), byParser.begin(), byParser.end(),
                                std::back_inserter(onlyLibgsf));
            std::set_difference(byParser.begin(), byParser.end(), byLibgsf.begin(), byLibgsf.end(),
                                std::back_inserter(onlyParser));
            ADD_FAILURE() << what << "\nonly libgsf: " << testing::PrintToString(onlyLibgsf)
                          << "\nonly the reader: " << testing::PrintToString(onlyParser);
        }
        return false;
    }

    // Every cut of the set, and every byte of it set to a few values.
    void Sweep(const Bytes& set, const std::string& name) {
        differences_ = 0;
        // The undamaged set comes first: if the readers differ on it, the sweep stops before
        // thousands of variants repeat the same difference.
        ASSERT_TRUE(Agree(set, name));
        for (size_t n = 0; n < set.size(); ++n)
            Agree(Bytes(set.begin(), set.begin() + n), name + " cut at " + std::to_string(n));
        for (size_t at = 0; at < set.size(); ++at) {
            // A byte of 30 becomes 0, 255, 31, 158, 34 and 26. Steps of four move a length or
            // offset by one aligned word; results wrap within the byte. A set of 400 bytes is read
            // 1 + 400 + 2400 = 2801 times by each reader.
            for (uint8_t value : {uint8_t(0), uint8_t(0xFF), uint8_t(set[at] ^ 1), uint8_t(set[at] + 0x80),
                                  uint8_t(set[at] + 4), uint8_t(set[at] - 4)}) {
                Bytes changed = set;
                changed[at] = value;
                Agree(changed, name + " with byte " + std::to_string(at) + " set to " + std::to_string(value));
            }
        }
        EXPECT_EQ(differences_, 0) << name;
    }

    IconvCodePages codePages_;
    int differences_ = 0;
};

using test::Concat;
Bytes Short(int16_t v) { return test::PropertyShort(v); }
Bytes String(const std::string& bytes) { return test::PropertyString(bytes, false); }
Bytes Wide(const std::u16string& text) { return test::PropertyWideString(text); }

// Each entry is an id, a type word and the value's bytes. Id 1 sets the code page for the byte
// strings. In the clipboard value of id 17 the size 8 counts the format word and the four data
// bytes after it.
Bytes Summary() {
    return test::BuildRawPropertySet({{test::kSummaryFormat,
                                       {{1, 2, Short(1252)},
                                        {2, 30, String("Caf\xE9")},
                                        {3, 31, Wide(u"Wide")},
                                        {4, 3, PropertyLong(-5)},
                                        {5, 19, PropertyLong(7)},
                                        {6, 11, Short(1)},
                                        {9, 5, Bytes{0, 0, 0, 0, 0, 0, 0xF8, 0x3F}},
                                        {10, 64, test::PropertyFiletime(434265000000ull)},
                                        {12, 64, test::PropertyFiletime(126000000000000000ull)},
                                        {15, 20, Bytes(8, 0xFE)},
                                        {17, 71, Concat({PropertyLong(8), PropertyLong(-1), Bytes(4, 0xAB)})},
                                        {18, 12, Concat({PropertyLong(30), String("variant")})},
                                        {0x80000000u, 3, PropertyLong(1033)}}}});
}

Bytes DocumentSummary() {
    // Two variants form one pair: the heading "Slide Titles" and the number of parts under it, 2,
    // which matches the two strings in the parts below.
    const Bytes headings =
        Concat({PropertyLong(2), PropertyLong(30), String("Slide Titles"), PropertyLong(3), PropertyLong(2)});
    const Bytes parts = Concat({PropertyLong(2), String("One"), String("Tw\xF6")});
    // The dictionary, stored as id 0, names ids 2 and 3 of the user-defined section. It has no
    // name for 0x1000002, which is id 2 plus 0x1000000.
    const Bytes names =
        Concat({PropertyLong(2), PropertyLong(2), String("Client"), PropertyLong(3), String("Ye\xE4r")});
    return test::BuildRawPropertySet({
        {test::kDocumentSummaryFormat,
         {{1, 2, Short(1252)},
          {3, 30, String("Show")},
          {7, 3, PropertyLong(2)},
          {12, 0x100C, headings},
          {13, 0x101E, parts},
          {15, 30, String("Acme")}}},
        {test::kUserDefinedFormat,
         {{0, 0, names},
          {1, 2, Short(1252)},
          {2, 30, String("Globex")},
          {3, 3, PropertyLong(1995)},
          {0x1000002, 30, String("link")}}},
    });
}

Bytes UnicodeUserDefined() {
    // With code page 1200 the names are 16-bit text padded to four bytes; the two zero bytes fill
    // up the first name so that the next id is aligned.
    const Bytes names =
        Concat({PropertyLong(2), PropertyLong(2), Wide(u"\u03A9m"), Bytes(2, 0), PropertyLong(3), Wide(u"Yr")});
    // Each section has a code page of its own, 932 and then 1200. The length 6 of the byte string
    // in the second counts bytes: two 16-bit letters and a zero.
    return test::BuildRawPropertySet({
        {test::kDocumentSummaryFormat, {{1, 2, Short(932)}, {15, 30, String("\x93\xFA\x96\x7B")}}},
        {test::kUserDefinedFormat,
         {{0, 0, names},
          {1, 2, Short(1200)},
          {2, 30, Concat({PropertyLong(6), Bytes{0xA9, 0x03, 'a', 0, 0, 0}})},
          {3, 31, Wide(u"\u65E5")}}},
    });
}

TEST_F(PropertySetReader, EveryCutAndChangeOfASummary) { Sweep(Summary(), "summary"); }
TEST_F(PropertySetReader, EveryCutAndChangeOfADocumentSummary) { Sweep(DocumentSummary(), "document summary"); }
TEST_F(PropertySetReader, EveryCutAndChangeOfUnicodeSections) { Sweep(UnicodeUserDefined(), "unicode sections"); }

// The two sets PowerPoint wrote into the real sample.
Bytes StreamOf(const std::string& path, const char* name) {
    // Stays empty on any failure, including a short read, so the caller needs only one check.
    Bytes bytes;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), nullptr);
    if (input == nullptr) return bytes;
    if (GsfInfile* ole = gsf_infile_msole_new(input, nullptr)) {
        if (GsfInput* stream = gsf_infile_child_by_name(ole, name)) {
            bytes.resize(static_cast<size_t>(gsf_input_size(stream)));
            if (!bytes.empty() && gsf_input_read(stream, bytes.size(), bytes.data()) == nullptr) bytes.clear();
            g_object_unref(stream);
        }
        g_object_unref(ole);
    }
    g_object_unref(input);
    return bytes;
}

TEST_F(PropertySetReader, EveryCutAndChangeOfTheRealSamplesSets) {
    const std::string path = test::CorpusFile("PPT95.ppt");
    if (path.empty()) GTEST_SKIP() << "PPT95.ppt is absent";
    // The octal escape ends after three digits; a hex escape would swallow the D of the second
    // name. Messages use name + 1 to leave out the control byte.
    for (const char* name : {"\005SummaryInformation", "\005DocumentSummaryInformation"}) {
        const Bytes set = StreamOf(path, name);
        ASSERT_FALSE(set.empty()) << name + 1;
        // Guards against a sweep in which both readers agree merely because they find next to
        // nothing.
        ASSERT_GT(ps::Parse(set, codePages_)->size(), 3u) << name + 1;
        Sweep(set, name + 1);
    }
}

// Code pages: each read in its own, or as Windows-1252 when iconv has not
// got it.
TEST_F(PropertySetReader, CodePages) {
    const std::string text = "A\x80\x81\x93\xFA\xA4\xE5\xE9\x8E";
    for (int page : {1250, 1251, 1252,  1253,  1255, 1256, 437,  850, 874,   932,  936,
                     949,  950,  10000, 65001, -535, 1200, 1201, 0,   12345, 20127}) {
        // Growing prefixes end the string inside double-byte characters too: under 932, three
        // bytes end on the lead byte 0x81 and four complete its pair.
        for (size_t n = 1; n <= text.size(); ++n) {
            // The page is stored in 16 bits, so 65001 becomes 65001 - 65536 = -535 and those two
            // list entries build the same set.
            const Bytes set = test::BuildRawPropertySet(
                {{test::kSummaryFormat,
                  {{1, 2, Short(static_cast<int16_t>(page))}, {2, 30, String(text.substr(0, n))}}}});
            Agree(set, "code page " + std::to_string(page) + ", " + std::to_string(n) + " bytes");
        }
    }
    EXPECT_EQ(differences_, 0);
}

}  // namespace
}  // namespace ppt7

// Document properties: the text properties of a property set, read from
// hand-made streams (every entry case, double-byte text, streams that end
// too early) and from property sets that libgsf wrote, directly and through
// the first section of a compound file.
#include <gtest/gtest.h>
#ifndef _WIN32
#include <gsf/gsf.h>
#endif

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/read_buffer.h"
#include "section/properties.h"
#include "support/deck_builder.h"
#include "support/recording_host.h"
#include "trace/trace_format.h"

namespace ppt7 {
namespace {

// A packed field as a value (the checks bind their arguments to references).
template <typename T>
T Field(T value) {
    return value;
}

using test::Bytes;
using test::PutLE32;
using Lines = std::vector<std::string>;

struct Property {
    uint32_t id;
    std::string bytes;  // the string's bytes, without the zero byte
};

// A property set as the filter reads it: the first section at 48, one entry
// per property, each value a type word, a length word and the string with
// its zero byte. `count` may differ from the entries written; `cut` bytes
// are left off the end.
Bytes PropertyStream(const std::vector<Property>& properties, int64_t count = -1, size_t cut = 0) {
    Bytes b(48, 0);
    b[0] = 0xFE;
    b[1] = 0xFF;
    const uint32_t n = static_cast<uint32_t>(properties.size());
    uint32_t offset = 8 + 8 * n;  // from the section start
    PutLE32(b, 0);                // section size: not read
    PutLE32(b, count < 0 ? n : static_cast<uint32_t>(count));
    Bytes values;
    for (const Property& p : properties) {
        PutLE32(b, p.id);
        PutLE32(b, offset + static_cast<uint32_t>(values.size()));
        PutLE32(values, 30);  // VT_LPSTR
        PutLE32(values, static_cast<uint32_t>(p.bytes.size() + 1));
        values.insert(values.end(), p.bytes.begin(), p.bytes.end());
        values.push_back(0);
    }
    b.insert(b.end(), values.begin(), values.end());
    b.resize(b.size() - cut);
    return b;
}

// The offset of entry k of a PropertyStream (the tag id of its run).
uint32_t OffsetOf(const std::vector<Property>& properties, size_t k) {
    uint32_t offset = 8 + 8 * static_cast<uint32_t>(properties.size());
    for (size_t i = 0; i < k; ++i) offset += 8 + static_cast<uint32_t>(properties[i].bytes.size()) + 1;
    return offset;
}

// The lines of one property run with these character codes.
Lines PropertyRun(uint32_t tagId, uint32_t hostId, const std::vector<uint32_t>& codes) {
    Lines lines{trace::SoTagOpen(KX_TAG_PROPERTY, tagId, &hostId)};
    for (uint32_t c : codes) lines.push_back(trace::SoCharOut(c));
    lines.push_back(trace::SoCharOut(0));
    lines.push_back(trace::SoTagClose(KX_TAG_PROPERTY, 0xFFFFFFFFu));
    return lines;
}

std::vector<uint32_t> Codes(const std::string& s) {
    std::vector<uint32_t> codes;
    for (unsigned char c : s) codes.push_back(c);
    return codes;
}

Lines Joined(std::initializer_list<Lines> parts) {
    Lines all;
    for (const Lines& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// EmitDocumentProperties over a property stream in memory, recorded.
struct PropertyReader {
    test::RecordingHost host;
    ProcBlock* proc = static_cast<ProcBlock*>(host.proc());

    Lines Emit(const Bytes& stream, uint32_t charSet = KX_CHARSET_SINGLE) {
        auto file = test::MemoryFile(stream);
        ReadBuffer* reader = ReadBufferCreate(file->file());
        EXPECT_NE(reader, nullptr);
        proc->data.reader.propertyReader = reader->memHandle;
        proc->data.reader.charsetId = charSet;
        host.ClearRecord();
        EmitDocumentProperties(proc);
        proc->data.reader.propertyReader = 0;
        ReadBufferDestroy(reader);
        return host.lines;
    }
};

TEST(DocumentProperties, EveryPropertyIdAndItsHostId) {
    PropertyReader r;
    const std::vector<Property> title{{2, "Plan"}};
    EXPECT_EQ(r.Emit(PropertyStream(title)), PropertyRun(OffsetOf(title, 0), 6, {80, 108, 97, 110}));

    const std::vector<Property> all{
        {1, "codepage"}, {2, "title"},    {3, "subject"},        {4, "author"}, {5, "keywords"},
        {6, "comments"}, {7, "template"}, {8, "last"},           {9, "12"},     {10, "ten"},
        {18, "app"},     {0, "zero"},     {0x80000002u, "high"},
    };
    const std::pair<size_t, uint32_t> handedOn[] = {{1, 6}, {2, 5}, {3, 4}, {4, 2}, {5, 5}, {7, 3}, {8, 48}};
    Lines expected;
    for (auto [k, hostId] : handedOn) {
        const Lines run = PropertyRun(OffsetOf(all, k), hostId, Codes(all[k].bytes));
        expected.insert(expected.end(), run.begin(), run.end());
    }
    EXPECT_EQ(r.Emit(PropertyStream(all)), expected);

    EXPECT_TRUE(r.Emit(PropertyStream({})).empty());
    EXPECT_TRUE(r.Emit(PropertyStream({{2, "counted out"}}, 0)).empty());
    EXPECT_TRUE(r.Emit(PropertyStream({{7, "template"}, {11, "eleven"}})).empty());
    // An empty string is a run of the zero byte alone.
    const std::vector<Property> empty{{4, ""}};
    EXPECT_EQ(r.Emit(PropertyStream(empty)), PropertyRun(OffsetOf(empty, 0), 4, {}));
}

TEST(DocumentProperties, DoubleByteText) {
    PropertyReader r;
    // A, a Shift-JIS pair, B, then a lead byte right before the zero byte.
    const std::vector<Property> text{{2,
                                      "A\x82\xA0"
                                      "B\x81"}};
    const uint32_t offset = OffsetOf(text, 0);
    EXPECT_EQ(r.Emit(PropertyStream(text), KX_CHARSET_SHIFT_JIS), PropertyRun(offset, 6, {0x41, 0x82A0, 0x42}));
    // The single-byte set: every byte by itself.
    EXPECT_EQ(r.Emit(PropertyStream(text), KX_CHARSET_SINGLE), PropertyRun(offset, 6, {0x41, 0x82, 0xA0, 0x42, 0x81}));
    // A trail byte that is itself a lead byte is taken as the trail.
    const std::vector<Property> pairs{{3, "\x81\x81\x9F\x41"}};
    EXPECT_EQ(r.Emit(PropertyStream(pairs), KX_CHARSET_SHIFT_JIS),
              PropertyRun(OffsetOf(pairs, 0), 5, {0x8181, 0x9F41}));
    // Korean: 0xC9 is no lead byte there.
    const std::vector<Property> korean{{8, "\xC9\xC8\xA1"}};
    EXPECT_EQ(r.Emit(PropertyStream(korean), KX_CHARSET_KOREAN), PropertyRun(OffsetOf(korean, 0), 3, {0xC9, 0xC8A1}));
}

TEST(DocumentProperties, TheStreamEndingEarlyEndsTheStep) {
    PropertyReader r;
    const std::vector<Property> two{{2, "Title"}, {4, "Author"}};
    const Lines title = PropertyRun(OffsetOf(two, 0), 6, Codes("Title"));

    // The last string loses its zero byte and two letters: the run is closed
    // at the end of the stream.
    EXPECT_EQ(r.Emit(PropertyStream(two, -1, 3)), Joined({title, PropertyRun(OffsetOf(two, 1), 4, Codes("Auth"))}));

    // A count far beyond the entries the stream holds: the entries that are
    // there, then the end (without this the bytes past the end, read as
    // 0xFF, would make four billion entries).
    EXPECT_EQ(r.Emit(PropertyStream(two, 0xFFFFFFFF)),
              Joined({title, PropertyRun(OffsetOf(two, 1), 4, Codes("Author"))}));

    // A string whose offset lies past the end opens a run that is closed at
    // once, and nothing after it is read.
    Bytes far = PropertyStream({{2, "x"}, {3, "y"}});
    far[60] = 0xF0;  // entry 0's offset, low byte
    far[61] = 0xFF;
    EXPECT_EQ(r.Emit(far), PropertyRun(0xFFF0, 6, {}));

    // Too short for the count, or for the entries it announces.
    EXPECT_TRUE(r.Emit(Bytes(50, 0)).empty());
    Bytes header = PropertyStream({}, 3);
    header.insert(header.end(), {2, 0, 0, 0, 8});  // an entry cut inside its offset
    EXPECT_TRUE(r.Emit(header).empty());
}

// Runs as (host id, text), whatever order the writer gave the entries.
std::vector<std::pair<uint32_t, std::string>> RunsOf(const Lines& lines) {
    std::vector<std::pair<uint32_t, std::string>> runs;
    for (const std::string& line : lines) {
        const std::string open = "SoTagOpen 0xa0010004 ";
        if (line.rfind(open, 0) == 0) {
            const size_t at = line.find("property=");
            runs.emplace_back(static_cast<uint32_t>(std::stoul(line.substr(at + 9))), "");
        } else if (line.rfind("SoCharOut ", 0) == 0 && !runs.empty()) {
            const unsigned long code = std::stoul(line.substr(10));
            if (code != 0) runs.back().second += static_cast<char>(code);
        }
    }
    std::sort(runs.begin(), runs.end());
    return runs;
}

const test::PropertyPlan kPlan{"Quarterly plan", "Budget",    "Ann Author", "money, plans",
                               "Draft only",     "Blank.pot", "Bob Last",   "12"};
const std::vector<std::pair<uint32_t, std::string>> kHandedOn = {
    {2, "money, plans"}, {3, "Bob Last"},       {4, "Ann Author"}, {5, "Budget"},
    {5, "Draft only"},   {6, "Quarterly plan"}, {48, "12"},
};

TEST(DocumentProperties, PropertySetWrittenByLibgsf) {
    PropertyReader r;
    const Lines lines = r.Emit(test::BuildPropertySet(kPlan));
    EXPECT_EQ(RunsOf(lines), kHandedOn);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), trace::SoTagClose(KX_TAG_PROPERTY, 0xFFFFFFFFu)), 7);
}

// The first section of a compound file: the properties come right after the
// section kind, and the property stream is closed again.
TEST(DocumentProperties, FirstSectionOfACompoundFile) {
    test::PresentationPlan plan;
    const Bytes compound = test::BuildCompoundFile(test::BuildPresentation(plan), &kPlan);
    auto file = test::CompoundFile(compound);
    ASSERT_NE(file, nullptr);
    test::RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    host.ClearRecord();
    const uint64_t blocks = memtest::LiveBlocks();
    ASSERT_EQ(host.Section(), KX_OK);
    EXPECT_EQ(memtest::LiveBlocks(), blocks);

    ASSERT_FALSE(host.lines.empty());
    EXPECT_EQ(host.lines[0], "SoSectionKind 7 0 0");
    const auto palette = std::find(host.lines.begin(), host.lines.end(), "SoPaletteBegin");
    const Lines properties(host.lines.begin() + 1, palette);
    EXPECT_EQ(RunsOf(properties), kHandedOn);
    // Nothing else in between: per run its tag, its zero and its close, and 62 letters.
    EXPECT_EQ(properties.size(), 7u * 3u + 62u);

    test::TestFile* child = file->child(KX_PROPERTY_STREAM_NAME);
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(child->closed);
    ASSERT_EQ(file->openCalls.size(), 2u);  // the presentation stream, then the property set
    EXPECT_EQ(file->openCalls[1].name, KX_PROPERTY_STREAM_NAME);
    EXPECT_EQ(file->openCalls[1].kind, 11u);
    EXPECT_EQ(file->openCalls[1].flag, 1u);
    EXPECT_EQ(Field(static_cast<ProcBlock*>(host.proc())->data.reader.propertyReader), 0u);
}

TEST(DocumentProperties, SectionGoesOnWithoutThem) {
    struct Case {
        const char* name;
        bool withSet, failOpen;
        uint64_t failAllocation;  // 0: none
    };
    const Case cases[] = {
        {"no property set in the file", false, false, 0},
        {"the open of the property set fails", true, true, 0},
        {"no memory for its reader", true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::PropertyPlan props = kPlan;
        const Bytes compound = test::BuildCompoundFile(test::BuildPresentation({}), c.withSet ? &props : nullptr);
        auto file = test::CompoundFile(compound);
        ASSERT_NE(file, nullptr);
        test::RecordingHost host;
        ASSERT_EQ(host.Open(file->file()), KX_OK);
        host.ClearRecord();
        if (c.failOpen) file->failOpen = true;
        memtest::FailAllocation(c.failAllocation);
        EXPECT_EQ(host.Section(), KX_OK);
        memtest::FailAllocation(0);
        EXPECT_EQ(host.Count("SoTagOpen"), 0);
        EXPECT_EQ(host.Count("SoDrawingHeader"), 1);
        EXPECT_EQ(host.lines[1], "SoPaletteBegin");
        EXPECT_EQ(file->openChildren(), 1);  // only the presentation stream stays open
    }
}

#ifndef _WIN32
// The properties of the real sample, read by libgsf: every text property of
// the seven the filter hands on that the file holds, by host id.
std::vector<std::pair<uint32_t, std::string>> PropertiesByLibgsf(const std::string& path) {
    gsf_init();
    std::vector<std::pair<uint32_t, std::string>> runs;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), nullptr);
    if (!input) return runs;
    GsfInfile* ole = gsf_infile_msole_new(input, nullptr);
    g_object_unref(input);
    if (!ole) return runs;
    if (GsfInput* stream = gsf_infile_child_by_name(ole, KX_PROPERTY_STREAM_NAME)) {
        GsfDocMetaData* meta = gsf_doc_meta_data_new();
        if (GError* error = gsf_doc_meta_data_read_from_msole(meta, stream)) {
            g_error_free(error);
        } else {
            const std::pair<const char*, uint32_t> names[] = {
                {GSF_META_NAME_TITLE, 6},           {GSF_META_NAME_SUBJECT, 5},     {GSF_META_NAME_CREATOR, 4},
                {GSF_META_NAME_KEYWORDS, 2},        {GSF_META_NAME_DESCRIPTION, 5}, {GSF_META_NAME_LAST_SAVED_BY, 3},
                {GSF_META_NAME_REVISION_COUNT, 48},
            };
            for (auto [name, hostId] : names) {
                GsfDocProp* prop = gsf_doc_meta_data_lookup(meta, name);
                const GValue* value = prop ? gsf_doc_prop_get_val(prop) : nullptr;
                if (value && G_VALUE_HOLDS_STRING(value)) runs.emplace_back(hostId, g_value_get_string(value));
            }
        }
        g_object_unref(meta);
        g_object_unref(stream);
    }
    g_object_unref(ole);
    std::sort(runs.begin(), runs.end());
    return runs;
}

TEST(DocumentProperties, FirstSectionOfTheRealSample) {
    const std::string path = test::CorpusFile("PPT95.ppt");
    if (path.empty()) GTEST_SKIP() << "PPT95.ppt is absent";
    const auto expected = PropertiesByLibgsf(path);
    // Title, author, last author and revision at least.
    ASSERT_GE(expected.size(), 4u);

    auto file = test::CompoundFileAt(path);
    ASSERT_NE(file, nullptr);
    test::RecordingHost host;
    ASSERT_EQ(host.Open(file->file()), KX_OK);
    host.ClearRecord();
    ASSERT_EQ(host.Section(), KX_OK);
    const auto palette = std::find(host.lines.begin(), host.lines.end(), "SoPaletteBegin");
    ASSERT_NE(palette, host.lines.end());
    EXPECT_EQ(RunsOf(Lines(host.lines.begin(), palette)), expected);
}
#endif  // libgsf

}  // namespace
}  // namespace ppt7

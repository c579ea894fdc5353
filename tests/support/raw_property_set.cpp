// Property sets written byte by byte, as PowerPoint writes them, and the
// values of their common types (deck_builder.h): the same on every system.
#include "support/deck_builder.h"

namespace ppt7::test {

Bytes PropertyString(const std::string& text, bool padded) {
    Bytes b;
    // The length counts the terminator but not the padding: "ab" stores 3, then takes 7 bytes and
    // is padded to 8.
    PutLE32(b, static_cast<uint32_t>(text.size() + 1));
    b.insert(b.end(), text.begin(), text.end());
    b.push_back(0);
    while (padded && b.size() % 4 != 0) b.push_back(0);
    return b;
}

Bytes PropertyLong(int32_t v) {
    Bytes b;
    PutLE32(b, static_cast<uint32_t>(v));
    return b;
}

Bytes PropertyShort(int16_t v) {
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8)};
}

Bytes PropertyWideString(const std::u16string& text) {
    // The count is in UTF-16 code units, so a character outside the basic plane counts as two. No
    // padding is added here; BuildRawPropertySet pads the value.
    Bytes b = PropertyLong(static_cast<int32_t>(text.size() + 1));
    for (char16_t c : text + u'\0') PutLE16(b, c);
    return b;
}

Bytes Concat(std::initializer_list<Bytes> pieces) {
    Bytes all;
    for (const Bytes& p : pieces) all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes PropertyFiletime(uint64_t hundredNanoseconds) {
    Bytes b;
    // Low half first, so the two words together read as one little-endian 64-bit value.
    PutLE32(b, static_cast<uint32_t>(hundredNanoseconds));
    PutLE32(b, static_cast<uint32_t>(hundredNanoseconds >> 32));
    return b;
}

const Bytes kSummaryFormat = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                              0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
const Bytes kDocumentSummaryFormat = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                      0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
const Bytes kUserDefinedFormat = {0x05, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                  0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};

Bytes BuildRawPropertySet(PropertySetFormat format, const std::vector<RawProperty>& properties) {
    return BuildRawPropertySet(
        {{format == PropertySetFormat::Summary ? kSummaryFormat : kDocumentSummaryFormat, properties}});
}

Bytes BuildRawPropertySet(const std::vector<RawSection>& sections) {
    Bytes set;
    PutLE16(set, 0xFFFE);          // byte order
    PutLE16(set, 0);               // version
    PutLE32(set, 0x00020004);      // the system that wrote it: Windows 4.0
    set.insert(set.end(), 16, 0);  // class id
    PutLE32(set, static_cast<uint32_t>(sections.size()));
    // Each section: its size, the count, (id, offset) pairs, then the values.
    Bytes bodies;
    // Taken before the loop, while `set` holds only the 28 fixed bytes. Each section adds a
    // 16-byte format and a 4-byte offset, so the first body starts at 48 with one section and at
    // 68 with two. A format of another length would shift every body away from its offset.
    const size_t head = set.size() + 20 * sections.size();
    for (const RawSection& section : sections) {
        set.insert(set.end(), section.format.begin(), section.format.end());
        PutLE32(set, static_cast<uint32_t>(head + bodies.size()));
        Bytes values;
        std::vector<std::pair<uint32_t, uint32_t>> index;
        // Offsets count from the section's own start, past its size, its count and 8 bytes per
        // property. With two properties the first value is at 24; if that is a long (type word and
        // 4 bytes), the second is at 32.
        const uint32_t first = 8 + 8 * static_cast<uint32_t>(section.properties.size());
        for (const RawProperty& p : section.properties) {
            index.emplace_back(p.id, first + static_cast<uint32_t>(values.size()));
            // For id 0 `type` is ignored, so `value` must itself begin with the dictionary's entry
            // count.
            if (p.id != 0) PutLE32(values, p.type);
            values.insert(values.end(), p.value.begin(), p.value.end());
            while (values.size() % 4 != 0) values.push_back(0);
        }
        // The size covers the whole section: this word, the count, the index and the padded
        // values.
        PutLE32(bodies, first + static_cast<uint32_t>(values.size()));
        PutLE32(bodies, static_cast<uint32_t>(section.properties.size()));
        for (auto [pid, offset] : index) {
            PutLE32(bodies, pid);
            PutLE32(bodies, offset);
        }
        bodies.insert(bodies.end(), values.begin(), values.end());
    }
    set.insert(set.end(), bodies.begin(), bodies.end());
    return set;
}

}  // namespace ppt7::test

// Property sets written byte by byte, as PowerPoint writes them, and the
// values of their common types (deck_builder.h): the same on every system.
#include "support/deck_builder.h"

namespace ppt7::test {

Bytes PropertyString(const std::string& text, bool padded) {
    Bytes b;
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

Bytes PropertyFiletime(uint64_t hundredNanoseconds) {
    Bytes b;
    PutLE32(b, static_cast<uint32_t>(hundredNanoseconds));
    PutLE32(b, static_cast<uint32_t>(hundredNanoseconds >> 32));
    return b;
}

Bytes BuildRawPropertySet(PropertySetFormat format, const std::vector<RawProperty>& properties) {
    // The format identifiers as their 16 bytes.
    static const uint8_t kSummary[16] = {0xE0, 0x85, 0x9F, 0xF2, 0xF9, 0x4F, 0x68, 0x10,
                                         0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9};
    static const uint8_t kDocumentSummary[16] = {0x02, 0xD5, 0xCD, 0xD5, 0x9C, 0x2E, 0x1B, 0x10,
                                                 0x93, 0x97, 0x08, 0x00, 0x2B, 0x2C, 0xF9, 0xAE};
    const uint8_t* id = format == PropertySetFormat::Summary ? kSummary : kDocumentSummary;
    Bytes set;
    PutLE16(set, 0xFFFE);          // byte order
    PutLE16(set, 0);               // version
    PutLE32(set, 0x00020004);      // the system that wrote it: Windows 4.0
    set.insert(set.end(), 16, 0);  // class id
    PutLE32(set, 1);               // one section
    set.insert(set.end(), id, id + 16);
    PutLE32(set, 48);  // the section's offset
    // The section: its size, the count, (id, offset) pairs, then the values.
    Bytes values;
    std::vector<std::pair<uint32_t, uint32_t>> index;
    const uint32_t head = 8 + 8 * static_cast<uint32_t>(properties.size());
    for (const RawProperty& p : properties) {
        index.emplace_back(p.id, head + static_cast<uint32_t>(values.size()));
        PutLE32(values, p.type);
        values.insert(values.end(), p.value.begin(), p.value.end());
        while (values.size() % 4 != 0) values.push_back(0);
    }
    PutLE32(set, head + static_cast<uint32_t>(values.size()));
    PutLE32(set, static_cast<uint32_t>(properties.size()));
    for (auto [pid, offset] : index) {
        PutLE32(set, pid);
        PutLE32(set, offset);
    }
    set.insert(set.end(), values.begin(), values.end());
    return set;
}

}  // namespace ppt7::test

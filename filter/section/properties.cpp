// The document properties: the text properties of the "SummaryInformation"
// property set, each handed to the host as a run of characters framed by a
// property tag. The property set is little-endian whatever the byte order of
// the presentation stream.
#include "section/properties.h"

#include "core/charsets.h"
#include "core/host_calls.h"
#include "core/read_buffer.h"

namespace ppt7 {
namespace {

// The first section of the property set is taken to begin here.
constexpr uint32_t kSectionStart = 48;
// A value lies at the section start + its offset: a type word and a length
// word, then the string's bytes.
constexpr uint32_t kStringSkip = 8;

constexpr uint32_t kCloseId = 0xFFFFFFFFu;

// The host property id of a property id, or 0 for a property passed over.
uint32_t hostPropertyId(uint32_t id) {
    switch (id) {
        case 2: return KX_PROP_TITLE;
        case 3: return KX_PROP_SUBJECT;
        case 4: return KX_PROP_AUTHOR;
        case 5: return KX_PROP_KEYWORDS;
        case 6: return KX_PROP_SUBJECT;  // comments go with the subject's id
        case 8: return KX_PROP_LAST_AUTHOR;
        case 9: return KX_PROP_REVISION;
        default: return 0;
    }
}

// A little-endian 32-bit word; false when the stream ended inside it.
bool readWord(ReadBuffer* reader, uint32_t* value) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int16_t b = ReadByte(reader);
        if (b < 0) return false;
        v |= static_cast<uint32_t>(b) << (8 * i);
    }
    *value = v;
    return true;
}

// Ends the tagged run of a property.
void closeProperty(ProcBlock* proc) {
    SoCharOut(proc, 0);
    SoTagClose(proc, KX_TAG_PROPERTY, kCloseId);
}

// Sends the string at the reader's position up to its zero byte, joining a
// lead byte of the document's double-byte set with the byte after it.
// False when the stream ended before the zero byte (the run is closed all
// the same).
bool emitString(ReadBuffer* reader, ProcBlock* proc) {
    const uint32_t charSet = proc->data.reader.charsetId;
    int32_t pending = -1;
    for (;;) {
        const int16_t b = ReadByte(reader);
        if (b <= 0) {
            closeProperty(proc);  // a lead byte right before the end is dropped
            return b == 0;
        }
        const uint16_t byte = static_cast<uint16_t>(b);
        if (pending >= 0) {
            SoCharOut(proc, static_cast<uint32_t>(pending) * 256u + byte);
            pending = -1;
        } else if (IsLeadByte(charSet, byte)) {
            pending = byte;
        } else {
            SoCharOut(proc, byte);
        }
    }
}

}  // namespace

void EmitDocumentProperties(ProcBlock* proc) {
    auto* reader = static_cast<ReadBuffer*>(MemAddress(proc->data.reader.propertyReader));
    if (reader == nullptr) return;

    ReadBufferSeek(reader, kSectionStart, 0);
    Read32LE(reader);  // the section size
    const uint32_t count = Read32LE(reader);

    // The entries end with the count, or with the stream when it holds fewer.
    for (uint32_t k = 0; k < count; ++k) {
        uint32_t id = 0, offset = 0;
        if (!readWord(reader, &id) || !readWord(reader, &offset)) return;
        const uint32_t next = ReadBufferTell(reader);
        ReadBufferSeek(reader, kSectionStart + kStringSkip + offset, 0);

        const uint32_t hostId = hostPropertyId(id);
        if (hostId != 0) {
            SoTagOpen(proc, KX_TAG_PROPERTY, offset, &hostId);
            if (!emitString(reader, proc)) return;
        }
        ReadBufferSeek(reader, next, 0);
    }
}

}  // namespace ppt7

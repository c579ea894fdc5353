// The records of a Windows metafile, read with every size checked.
#include "metafile_records.h"

#include "byte_order.h"

namespace ppt7::render {

MetafileReader::MetafileReader(const uint8_t* data, size_t size) : data_(data), size_(size) {
    size_t at = 0;
    if (size >= 22 && LE32(data) == 0x9AC6CDD7u) {  // the placeable header
        header_.placeable = true;
        header_.left = static_cast<int16_t>(LE16(data + 6)), header_.top = static_cast<int16_t>(LE16(data + 8));
        header_.right = static_cast<int16_t>(LE16(data + 10)), header_.bottom = static_cast<int16_t>(LE16(data + 12));
        header_.inch = LE16(data + 14);
        at = 22;
    }
    // The metafile header: type, its own size in words (9), version,
    // size, objects, largest record, parameters.
    if (size < at + 18) return;
    size_t words = LE16(data + at + 2);
    if (words < 9) return;
    header_.objects = LE16(data + at + 10);
    first_ = at_ = at + 2 * words;
    ok_ = first_ <= size;
}

bool MetafileReader::Next(MetafileRecord* record) {
    if (!ok_ || at_ + 6 > size_) return false;
    uint64_t bytes = uint64_t{LE32(data_ + at_)} * 2;
    uint16_t function = LE16(data_ + at_ + 4);
    if (bytes < 6 || bytes > size_ - at_ || function == wmf::kEof) return false;
    record->function = function;
    record->params = data_ + at_ + 6;
    record->size = static_cast<size_t>(bytes - 6);
    at_ += static_cast<size_t>(bytes);
    return true;
}

}  // namespace ppt7::render

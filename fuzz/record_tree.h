// A presentation stream as a tree of records, for the seed generator: read
// in the stream's byte order (3 as the first byte: little-endian), changed,
// and written back with every container's length computed again.
//
// Containers are the records of kind 0xFFFF, except the types the filter
// passes over whole whatever their kind, which are kept as atoms. Bytes that
// do not make a whole record (a length past its container or past the data)
// are kept as they stand after the records before them.
#pragma once

#include <cstdint>
#include <vector>

#include "support/deck_builder.h"

namespace ppt7::fuzz {

using test::Bytes;
using test::Order;

struct Record {
    uint32_t type = 0, kind = 0, instance = 0;
    bool container = false;
    Bytes payload;                 // an atom's bytes
    std::vector<Record> children;  // a container's records
    Bytes rest;                    // bytes after the children that make no record
};

struct RecordTree {
    Order order = Order::Little;
    std::vector<Record> records;  // the records at the top of the stream
    Bytes rest;
};

RecordTree ParseRecords(const Bytes& stream);
Bytes WriteRecords(const RecordTree& tree);

// Calls `visit` on every record of the tree, parents before their children.
template <typename Visit>
void ForEachRecord(std::vector<Record>& records, Visit visit) {
    for (Record& r : records) {
        visit(r);
        ForEachRecord(r.children, visit);
    }
}

// The first container of this type and instance, in stream order (null when none).
Record* FindContainer(std::vector<Record>& records, uint32_t type, uint32_t instance);

}  // namespace ppt7::fuzz

// Presentation streams as trees of records (record_tree.h).
#include "record_tree.h"

namespace ppt7::fuzz {
namespace {

// Converts between flat bytes and nested records with two mirrored recursions. Parsing holds each
// record to the range of its parent and sets leftover bytes aside; writing emits the same parts in
// the same order but takes lengths from what the tree holds now, so an edit to a payload or child
// list needs no length bookkeeping.
constexpr uint32_t kContainerKind = 0xFFFF;
constexpr size_t kHeaderSize = 16;
constexpr int kMaxDepth = 256;  // real decks nest a dozen deep

// Types the filter passes over whole, containers or not.
bool PassedOverWhole(uint32_t type) {
    return type == 3035 || type == 3037 || type == 4017 || type == 4026 || (type >= 4006 && type <= 4012);
}

class Parser {
public:
    Parser(const Bytes& stream, Order order) : s_(stream), order_(order) {}

    // Records from `at` up to `end`; what makes no record goes to `rest`.
    void Parse(size_t at, size_t end, int depth, std::vector<Record>& out, Bytes& rest) {
        while (at + kHeaderSize <= end) {
            Record r;
            r.type = Word(at);
            r.kind = Word(at + 4);
            const uint64_t length = Word(at + 8);
            r.instance = Word(at + 12);
            const size_t body = at + kHeaderSize;
            // The loop test keeps `body` at or below `end`, so the subtraction cannot wrap. In a
            // 100-byte stream a first record of length 84 just fits; 85 stops the loop.
            if (length > end - body) break;
            // At the depth limit a container is kept as an atom, which bounds the recursion and
            // still preserves its bytes.
            r.container = r.kind == kContainerKind && !PassedOverWhole(r.type) && depth < kMaxDepth;
            if (r.container) {
                Parse(body, body + length, depth + 1, r.children, r.rest);
            } else {
                r.payload.assign(s_.begin() + static_cast<long>(body), s_.begin() + static_cast<long>(body + length));
            }
            out.push_back(std::move(r));
            at = body + length;
        }
        // `at` still points at the header that was refused, so that header is kept too.
        rest.assign(s_.begin() + static_cast<long>(at), s_.begin() + static_cast<long>(end));
    }

private:
    // Big-endian bytes 00 00 03 F2 give 0x3F2, or 1010. The caller must have checked that four
    // bytes are there.
    uint32_t Word(size_t at) const {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const uint32_t byte = s_[at + static_cast<size_t>(order_ == Order::Little ? i : 3 - i)];
            v |= byte << (8 * i);
        }
        return v;
    }

    const Bytes& s_;
    Order order_;
};

void Write(test::StreamWriter& w, const std::vector<Record>& records) {
    for (const Record& r : records) {
        if (r.container) {
            const uint32_t header = w.Tell();
            w.Header(r.type, r.kind, 0, r.instance);
            Write(w, r.children);
            w.Raw(r.rest);
            // The length is known only now and includes `rest`: 40 bytes of children and 5 left
            // over give 45.
            w.Patch32(header + 8, w.Tell() - header - static_cast<uint32_t>(kHeaderSize));
        } else {
            w.Header(r.type, r.kind, static_cast<uint32_t>(r.payload.size()), r.instance);
            w.Raw(r.payload);
        }
    }
}

}  // namespace

RecordTree ParseRecords(const Bytes& stream) {
    RecordTree tree;
    tree.order = !stream.empty() && stream[0] == 3 ? Order::Little : Order::Big;
    Parser(stream, tree.order).Parse(0, stream.size(), 0, tree.records, tree.rest);
    return tree;
}

Bytes WriteRecords(const RecordTree& tree) {
    test::StreamWriter w(tree.order);
    Write(w, tree.records);
    w.Raw(tree.rest);
    return w.bytes();
}

// The result points into the tree's own vectors, so growing the vector that holds it can leave it
// dangling.
Record* FindContainer(std::vector<Record>& records, uint32_t type, uint32_t instance) {
    Record* found = nullptr;
    ForEachRecord(records, [&](Record& r) {
        if (found == nullptr && r.container && r.type == type && r.instance == instance) found = &r;
    });
    return found;
}

}  // namespace ppt7::fuzz

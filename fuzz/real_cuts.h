// Cuts of a real presentation for the seed corpus, made when the seeds are
// written (never kept in the repository).
//
// A real deck is too large to fuzz whole at speed: its pictures alone are
// most of a megabyte. A cut is the deck's record tree with every picture
// record shortened to its first bytes and the slide list holding one of the
// deck's slides (or none): a whole presentation of a few kilobytes, with the
// real environment, masters and slide records.
#pragma once

#include <string>
#include <vector>

#include "support/deck_builder.h"

namespace ppt7::fuzz {

struct RealCut {
    std::string name;
    test::Bytes stream;
};

// The cuts of a presentation stream; none when its record tree is not whole
// (writing it back would not give the same bytes) or it has no slide list.
std::vector<RealCut> CutsOf(const test::Bytes& stream, const std::string& name);

// The presentation stream and the property set (empty when absent) of the
// compound file at `path`; false when it cannot be read.
bool ReadCompoundStreams(const std::string& path, test::Bytes& stream, test::Bytes& properties);

}  // namespace ppt7::fuzz

// The seed corpus of fuzz_metafile: metafiles built with the tests'
// metafile builder, each of a few records of one kind, and one of them all.
#pragma once

#include <filesystem>

namespace ppt7::fuzz {

int WriteMetafileSeeds(const std::filesystem::path& dir);

}  // namespace ppt7::fuzz

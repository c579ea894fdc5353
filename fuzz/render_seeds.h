// The seeds of fuzz_render beside the compound decks of the catalogue:
// decks built with the DeckBuilder that show a small picture of each kind
// the renderer draws (a metafile with a bitmap, a metafile of shapes and
// text, a DIB, PNG, JPEG, GIF, BMP and TIFF), one deck a picture, and one
// deck of them all.
#pragma once

#include <filesystem>

namespace ppt7::fuzz {

int WriteRenderSeeds(const std::filesystem::path& dir);

}  // namespace ppt7::fuzz

// The entry logic of the two fuzz targets, as plain functions: the libFuzzer
// targets call them for every input, and fuzz_replay calls them for every
// input kept in fuzz/regressions/ (an ordinary program of the main build, so
// that the inputs that once found a fault are read again by every test run).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "fuzz_host.h"

namespace ppt7::fuzz {

// Silences GLib's log (libgsf warns about every damaged compound file).
void QuietGlib();

// fuzz_stream: the input is a presentation stream, read from memory.
ReadEnd ReadStreamInput(const uint8_t* data, size_t size);

// fuzz_compound: the input is a compound file read through the libgsf file
// objects of the host toolkit; inputs libgsf does not take for a compound
// file are passed over (no value).
std::optional<ReadEnd> ReadCompoundInput(const uint8_t* data, size_t size);

}  // namespace ppt7::fuzz

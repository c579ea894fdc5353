// The inputs of fuzz/regressions/: each the smallest shape of an input that
// once found a fault, built with the DeckBuilder (never cut from a real
// deck). `make_seeds regressions DIR` writes them; they are kept in the
// repository, and fuzz_replay reads them in every test run. Inputs the
// fuzzer finds later are added there as it minimised them.
#pragma once

#include <string>
#include <vector>

#include "support/deck_builder.h"

namespace ppt7::fuzz {

struct RegressionInput {
    std::string name;  // the file's name under stream/ or compound/
    bool compound;
    test::Bytes bytes;
};

std::vector<RegressionInput> RegressionInputs();

}  // namespace ppt7::fuzz

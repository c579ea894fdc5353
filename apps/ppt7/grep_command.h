// ppt7 grep: which deck, which slide says something. The text of every slide
// (as `ppt7 text` writes it) searched line by line with a regular
// expression, files and the decks below directories read on several
// threads, the matches printed in the order of the files given.
#pragma once

#include <string>
#include <vector>

#include "commands.h"

namespace ppt7::cli {

struct GrepOptions {
    std::string pattern;
    std::vector<std::string> files;  // files and directories
    bool ignoreCase = false;         // -i
    bool listFiles = false;          // -l: the names of the files with a match
    bool count = false;              // -c: the number of matching lines of each file
    bool json = false;               // --json: JSON Lines
    int jobs = 0;                    // -j: files read at once (0: one per processor)
};

// Prints "path:slide:line" for each matching line (or what -l, -c and
// --json ask for). Returns 0 when a line matched, 1 when none did, 2 when
// something went wrong (a bad pattern, a file that could not be read or was
// damaged), as grep does.
int RunGrep(const CommonOptions& common, const GrepOptions& grep);

}  // namespace ppt7::cli

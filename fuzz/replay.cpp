// fuzz_replay DIR: reads every input kept under DIR through the entry logic
// of both fuzz targets (entries.h), in name order, and says which it reads.
//
// DIR/stream/ holds presentation streams and DIR/compound/ compound files;
// every input goes through both targets. A fault traps in the fuzz host or
// is reported by the sanitizers, so the run fails with the input named on
// the line above. The run also fails when DIR holds no input, when libgsf
// passes over an input of DIR/compound/ (it would test nothing there), and
// when an input whose name begins with "sound_" (a presentation without
// damage, whose old fault was to abort it) is not read to its end break
// without an abort by its own target.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "entries.h"

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<fs::path> InputsUnder(const fs::path& dir) {
    std::vector<fs::path> inputs;
    if (!fs::is_directory(dir)) return inputs;
    for (const fs::directory_entry& entry : fs::directory_iterator(dir))
        if (entry.is_regular_file()) inputs.push_back(entry.path());
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_replay DIR\n");
        return 2;
    }
    ppt7::fuzz::QuietGlib();
    const fs::path root = argv[1];
    int inputs = 0, failures = 0;
    for (const char* kind : {"stream", "compound"}) {
        const bool compound = std::string(kind) == "compound";
        for (const fs::path& path : InputsUnder(root / kind)) {
            const std::vector<uint8_t> bytes = ReadFile(path);
            std::printf("%s/%s (%zu bytes)\n", kind, path.filename().c_str(), bytes.size());
            std::fflush(stdout);
            const ppt7::fuzz::ReadEnd asStream = ppt7::fuzz::ReadStreamInput(bytes.data(), bytes.size());
            const std::optional<ppt7::fuzz::ReadEnd> asCompound =
                ppt7::fuzz::ReadCompoundInput(bytes.data(), bytes.size());
            if (compound && !asCompound) {
                std::fprintf(stderr, "fuzz_replay: libgsf does not take %s for a compound file\n", path.c_str());
                ++failures;
            }
            const ppt7::fuzz::ReadEnd own = compound ? asCompound.value_or(ppt7::fuzz::ReadEnd{}) : asStream;
            if (path.filename().string().rfind("sound_", 0) == 0 && (own.aborted || !own.endBreak)) {
                std::fprintf(stderr, "fuzz_replay: %s is not read to its end break without an abort\n", path.c_str());
                ++failures;
            }
            ++inputs;
        }
    }
    if (inputs == 0) {
        std::fprintf(stderr, "fuzz_replay: no input under %s/stream or %s/compound\n", root.c_str(), root.c_str());
        return 1;
    }
    std::printf("fuzz_replay: %d inputs read through both targets\n", inputs);
    return failures == 0 ? 0 : 1;
}

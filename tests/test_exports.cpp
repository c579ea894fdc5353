// The shared library: it exports exactly the twenty entry points and needs
// nothing but the C and C++ runtime libraries.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

// Inspects the built shared library from outside with nm and readelf, without loading it. Lines
// runs a command through the shell, and each test picks names out of the returned text and checks
// them against a fixed list. A tool that cannot run yields no usable lines, which fails both tests
// instead of letting them pass on nothing.
const std::string kLibrary = std::string(PPT7_BINARY_DIR) + "/lib/libppt7filter.so";

// The output of a command, line by line.
std::vector<std::string> Lines(const std::string& command) {
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // A pipe that cannot be opened looks like a command without output; the callers' own checks
    // turn that into a failure.
    if (pipe == nullptr) return lines;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(line);
    }
    pclose(pipe);
    return lines;
}

// A sanitizer build also needs the sanitizers' runtimes.
bool SanitizerRuntime(const std::string& name) {
#if defined(__SANITIZE_ADDRESS__)
    // rfind with position 0 matches only at the start of the name, so any version suffix after
    // ".so" is accepted.
    return name.rfind("libasan.so", 0) == 0 || name.rfind("libubsan.so", 0) == 0;
#else
    (void)name;
    return false;
#endif
}

bool LibraryBuilt() { return std::ifstream(kLibrary).good(); }

TEST(Exports, ExactlyTheTwentyEntryPoints) {
    ASSERT_TRUE(LibraryBuilt()) << kLibrary;
    std::set<std::string> defined;
    for (const std::string& line : Lines("nm -D --defined-only '" + kLibrary + "'")) {
        std::istringstream fields(line);
        std::string address, kind, name;
        // Each line reads address, kind, name. A line with fewer fields leaves name empty and is
        // skipped.
        fields >> address >> kind >> name;
        if (!name.empty()) defined.insert(name);
    }
    const std::set<std::string> expected = {
        "KxAllocProc",      "KxDoSpecial",        "KxFreeProc",      "KxGetData",     "KxGetInfo",
        "KxGetRtns",        "KxGetSectionData",   "KxLocalDown",     "KxLocalUp",     "KxSetData",
        "KxSetSectionData", "KxSetSoRtn",         "KxSetUser",       "KxStreamClose", "KxStreamOpen",
        "KxStreamRead",     "KxStreamReadRecord", "KxStreamSection", "KxStreamSeek",  "KxStreamTell"};
    // Comparing whole sets catches an extra export as well as a missing one, so a new entry point
    // must be added to the list too.
    EXPECT_EQ(defined, expected);
}

TEST(Exports, NeedsOnlyTheRuntimeLibraries) {
    ASSERT_TRUE(LibraryBuilt()) << kLibrary;
    const std::set<std::string> allowed = {
        "libc.so.6", "libm.so.6", "libstdc++.so.6", "libgcc_s.so.1", "ld-linux-x86-64.so.2", "ld-linux-aarch64.so.1"};
    int needed = 0;
    for (const std::string& line : Lines("readelf -d '" + kLibrary + "'")) {
        if (line.find("(NEEDED)") == std::string::npos) continue;
        const size_t open = line.find('['), close = line.find(']');
        ASSERT_NE(open, std::string::npos) << line;
        // The name stands between the brackets: for "[libm.so.6]" close is open + 10, which gives
        // a length of 9.
        const std::string name = line.substr(open + 1, close - open - 1);
        EXPECT_TRUE(allowed.count(name) == 1 || SanitizerRuntime(name)) << "needs " << name;
        ++needed;
    }
    // Without this count, output with no NEEDED line would pass, since the loop would have checked
    // nothing.
    EXPECT_GT(needed, 0) << "readelf gave no NEEDED entries";
}

}  // namespace

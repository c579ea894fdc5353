// The installed package: cmake --install puts the command, both libraries,
// the headers, the CMake package and the pkg-config file in place; the
// example host builds against it with find_package(ppt7) and reads the
// sample deck; the installed command finds its filter.
#include <filesystem>

#include "cli_support.h"
#include "support/recording_host.h"

namespace ppt7::clitest {
namespace {

namespace fs = std::filesystem;

// Holds one installation shared by the whole suite. SetUpTestSuite runs cmake --install from the
// build tree into a scratch prefix and finds the library directory there; the tests then reach the
// installed files through Prefix() and libdir_, and put what they build or write in scratch
// directories of their own, so that none changes what another sees.
class Installed : public testing::Test {
protected:
    // googletest calls this once, before the first test of the suite. A failed install returns at
    // the ASSERT, which leaves libdir_ empty.
    static void SetUpTestSuite() {
        prefix_ = new ScratchDir();
        Result r = RunProgram(PPT7_CMAKE_COMMAND, {"--install", PPT7_BINARY_DIR, "--prefix", prefix_->path()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        // The library directory is lib or lib64 by platform. It is told by the CMake package
        // inside it, since a bare lib directory may exist without being the one used.
        for (const char* dir : {"lib", "lib64"})
            if (fs::exists(prefix_->path() + "/" + dir + "/cmake/ppt7")) libdir_ = prefix_->path() + "/" + dir;
        // Other layouts put the libraries deeper, so the package file is searched for and three
        // levels are taken off its path: PREFIX/lib/x/cmake/ppt7/ppt7Config.cmake gives
        // cmake/ppt7, then cmake, then PREFIX/lib/x.
        if (libdir_.empty())
            for (const auto& entry : fs::recursive_directory_iterator(prefix_->path()))
                if (entry.path().filename() == "ppt7Config.cmake")
                    libdir_ = entry.path().parent_path().parent_path().parent_path().string();
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    static std::string Prefix() { return prefix_->path(); }
    // Static because googletest makes a new fixture object for each test; an ordinary member would
    // not outlive the first one. Owned by the suite, from SetUpTestSuite to TearDownTestSuite.
    static ScratchDir* prefix_;
    // The directory that holds cmake/ppt7, the libraries and pkgconfig; empty when no package was
    // found.
    static std::string libdir_;
};
ScratchDir* Installed::prefix_ = nullptr;
std::string Installed::libdir_;

TEST_F(Installed, EverythingIsInPlace) {
    // Stops here because with an empty libdir_ the paths below would start at the root, as in
    // /libppt7filter.so.
    ASSERT_FALSE(libdir_.empty()) << "no CMake package installed";
    for (const std::string& file : {Prefix() + "/bin/ppt7", libdir_ + "/libppt7filter.so", libdir_ + "/libppt7host.so",
                                    Prefix() + "/include/ppt7/filter.h", Prefix() + "/include/ppt7/routines.h",
                                    Prefix() + "/include/ppt7/host/reader.h", libdir_ + "/cmake/ppt7/ppt7Config.cmake",
                                    libdir_ + "/cmake/ppt7/ppt7ConfigVersion.cmake", libdir_ + "/pkgconfig/ppt7.pc",
                                    Prefix() + "/share/man/man1/ppt7.1"})
        EXPECT_TRUE(fs::exists(file)) << file;
}

TEST_F(Installed, TheCommandFindsItsFilter) {
    // The test gives PPT7_FILTER itself, so that a value left in the caller's environment does not
    // choose the filter.
    Result r = RunProgram(Prefix() + "/bin/ppt7", {"info", PPT7_SAMPLE_DECK}, "", {"PPT7_FILTER="});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Title:         A sample deck\n"), std::string::npos) << r.out;
}

TEST_F(Installed, PkgConfigNamesTheLibraryAndTheFilter) {
    // pkg-config searches PKG_CONFIG_PATH before its built-in directories, so the ppt7.pc read is
    // the one just installed and not one of the system.
    std::vector<std::string> env = {"PKG_CONFIG_PATH=" + libdir_ + "/pkgconfig"};
    Result libs = RunProgram("/usr/bin/pkg-config", {"--libs", "--cflags", "ppt7"}, "", env);
    ASSERT_EQ(libs.status, 0) << libs.err;
    EXPECT_NE(libs.out.find("-lppt7host"), std::string::npos) << libs.out;
    Result filter = RunProgram("/usr/bin/pkg-config", {"--variable=filter", "ppt7"}, "", env);
    ASSERT_EQ(filter.status, 0) << filter.err;
    // pkg-config ends the value with a line break, which has to go before the path is looked up as
    // a file name.
    std::string path = filter.out.substr(0, filter.out.find('\n'));
    EXPECT_TRUE(fs::exists(path)) << path;
}

TEST_F(Installed, ExampleHostBuildsAgainstThePackage) {
    ScratchDir build;
    // Passed to both the compiler and the linker below: a library built with a sanitizer needs
    // that sanitizer's runtime in the program that loads it.
    std::string flags = PPT7_SANITIZE_FLAGS;
    // CMAKE_PREFIX_PATH is what leads find_package(ppt7) to the scratch installation.
    Result configure =
        RunProgram(PPT7_CMAKE_COMMAND, {"-S", std::string(PPT7_SOURCE_DIR) + "/examples/host", "-B", build.path(), "-G",
                                        PPT7_CMAKE_GENERATOR, "-DCMAKE_PREFIX_PATH=" + Prefix(),
                                        "-DCMAKE_CXX_COMPILER=" + std::string(PPT7_CXX_COMPILER),
                                        "-DCMAKE_CXX_FLAGS=" + flags, "-DCMAKE_EXE_LINKER_FLAGS=" + flags});
    ASSERT_EQ(configure.status, 0) << configure.out << configure.err;
    Result compile = RunProgram(PPT7_CMAKE_COMMAND, {"--build", build.path()});
    ASSERT_EQ(compile.status, 0) << compile.out << compile.err;

    Result r = RunProgram(build / "slide_outline", {PPT7_SAMPLE_DECK}, "", {"PPT7_FILTER="});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("title: A sample deck\n"), std::string::npos) << r.out;
    // The counts and titles are those of the sample deck, so a change to that deck has to be
    // followed here.
    EXPECT_NE(r.out.find("slide 1: 2 shapes, 0 pictures, 2 text frames: A sample deck\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("slide 3: 4 shapes, 1 pictures, 1 text frames: Shapes and a picture\n"), std::string::npos)
        << r.out;
}

// Splits at each line break and leaves the break out. An empty line is kept, so "a\n\n" gives "a"
// and "", and line numbers in two outputs stay comparable.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = text.find('\n', from)) != std::string::npos; from = at + 1)
        lines.push_back(text.substr(from, at - from));
    return lines;
}

bool IsAscii(const std::string& line) {
    // The cast matters where char is signed: the byte 0xE2 would be -30 there, less than 0x80, and
    // pass for ASCII.
    for (char c : line)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// The plain-C host of examples/c_host, built as C against the installed
// public header alone and loading the installed filter with dlopen, prints
// what ppt7 text prints; its failures are told by the header's status words.
TEST_F(Installed, PlainCExampleHostReadsTheTextsAsTheCommandDoes) {
    ScratchDir build;
    std::string flags = PPT7_SANITIZE_FLAGS;
    Result configure = RunProgram(
        PPT7_CMAKE_COMMAND,
        {"-S", std::string(PPT7_SOURCE_DIR) + "/examples/c_host", "-B", build.path(), "-G", PPT7_CMAKE_GENERATOR,
         "-DCMAKE_PREFIX_PATH=" + Prefix(), "-DCMAKE_C_COMPILER=" + std::string(PPT7_C_COMPILER),
         "-DCMAKE_C_FLAGS=" + flags, "-DCMAKE_EXE_LINKER_FLAGS=" + flags, "-DPPT7_WERROR=ON"});
    ASSERT_EQ(configure.status, 0) << configure.out << configure.err;
    Result compile = RunProgram(PPT7_CMAKE_COMMAND, {"--build", build.path()});
    ASSERT_EQ(compile.status, 0) << compile.out << compile.err;
    const std::string host = build / "slide_text";
    const std::string filter = libdir_ + "/libppt7filter.so";

    // The built deck's first text is written in pieces because a hex escape takes in every hex
    // digit after it: in "\x93caf" the letters c, a and f would become part of the escape.
    ScratchDir decks;
    // Windows-1252 beyond ASCII (quotes, a euro sign, an e acute), two slides.
    for (const std::string& file :
         {std::string(PPT7_SAMPLE_DECK), decks.Write("quotes.ppt", CompoundDeck(TextDeck({"\x93"
                                                                                          "caf\xe9"
                                                                                          "\x94 \x80 5",
                                                                                          "second slide"})))}) {
        SCOPED_TRACE(file);
        // The command's own output is the expected text, so it must have succeeded before the two
        // are compared.
        Result expected = Ppt7({"text", file});
        ASSERT_EQ(expected.status, 0) << expected.err;
        Result r = RunProgram(host, {"--library", filter, file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.out, expected.out);
    }
    // The real sample: the same lines, but for the characters of symbol fonts
    // (Wingdings, Symbol), which ppt7 text turns into the signs they show
    // and the example leaves as their bytes.
    if (const std::string corpus = test::CorpusFile("PPT95.ppt"); !corpus.empty()) {
        Result expected = Ppt7({"text", corpus});
        Result r = RunProgram(host, {"--library", filter, corpus});
        EXPECT_EQ(r.status, 0) << r.err;
        std::vector<std::string> want = Lines(expected.out), got = Lines(r.out);
        // The loop below indexes both lists by the same number, so their lengths have to agree
        // first.
        ASSERT_EQ(got.size(), want.size());
        int compared = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            // Judged by the command's line, since that is the side where a symbol became a sign
            // outside ASCII. Accented text is passed over with it; the built deck above covers
            // that.
            if (!IsAscii(want[i])) continue;
            EXPECT_EQ(got[i], want[i]) << "line " << i + 1;
            ++compared;
        }
        // Keeps the loop from passing by skipping: a text with nearly all its lines outside ASCII
        // would otherwise compare almost nothing.
        EXPECT_GT(compared, 300);
    }

    // The status must match exactly; the message need only occur somewhere in standard error.
    struct Failure {
        std::vector<std::string> args;
        int status;
        std::string message;
    };
    const std::string damaged = decks.Write("damaged.ppt", std::string(64, '\xff'));
    // Status 1 is for a deck that cannot be read, damaged or absent; status 2 for a run that never
    // gets to a deck, for want of a filter or of arguments.
    for (const Failure& f : {Failure{{"--library", filter, damaged}, 1, "damaged data: the read was aborted"},
                             Failure{{"--library", filter, decks / "missing.ppt"}, 1, "missing.ppt"},
                             Failure{{"--library", decks / "none.so", PPT7_SAMPLE_DECK}, 2, "cannot load the filter"},
                             Failure{{}, 2, "usage: slide_text"}}) {
        Result r = RunProgram(host, f.args);
        EXPECT_EQ(r.status, f.status) << f.message;
        EXPECT_NE(r.err.find(f.message), std::string::npos) << r.err;
    }
}

}  // namespace
}  // namespace ppt7::clitest

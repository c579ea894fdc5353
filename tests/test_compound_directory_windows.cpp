// The compound layer of the Windows build refuses a damaged directory before
// ole32 walks it (ole32 follows sibling links without keeping count): links
// back into the tree, links out of the directory, a directory chain that
// loops or leaves the file; in memory and on disk alike. A sound file opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "files/compound_storage.h"
#include "support/deck_builder.h"

namespace ppt7::test {
namespace {

void PutU32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t U32(const Bytes& b, size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}

class CompoundDirectory : public testing::Test {
protected:
    void SetUp() override {
        PresentationPlan plan;
        const PropertyPlan properties{"Title", "", "Ann", "", "", "", "", ""};
        file = BuildCompoundFile(BuildPresentation(plan), &properties);
        directory = 512 * (static_cast<size_t>(U32(file, 0x30)) + 1);
        ASSERT_EQ(file[directory + 66], 5) << "the root entry comes first";
        child = U32(file, directory + 76);
        ASSERT_LT(Entry(child) + 128, file.size());
    }
    size_t Entry(uint32_t id) const { return directory + 128 * id; }

    // Opened from memory and from disk: the error, empty when it opened.
    std::string Open(const Bytes& bytes) {
        std::string memoryError, fileError;
        const bool inMemory = host::OpenCompoundStorage(bytes.data(), bytes.size(), &memoryError) != nullptr;
        const std::string path = testing::TempDir() + "compound_directory.ppt";
        FILE* out = std::fopen(path.c_str(), "wb");
        EXPECT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
        const bool onDisk = host::OpenCompoundStorageFile(path, &fileError) != nullptr;
        std::remove(path.c_str());
        EXPECT_EQ(inMemory, onDisk);
        EXPECT_EQ(memoryError, fileError);
        return inMemory ? "" : memoryError;
    }

    Bytes file;
    size_t directory = 0;
    uint32_t child = 0;
};

TEST_F(CompoundDirectory, DamagedDirectoriesAreRefused) {
    EXPECT_EQ(Open(file), "");
    struct Case {
        const char* what;
        size_t at;
        uint32_t value;
        const char* error;
    };
    const Case cases[] = {
        {"the root's child its own left sibling", Entry(child) + 68, child, "reaches an entry twice"},
        {"a sibling link back to the root", Entry(child) + 72, 0, "reaches an entry twice"},
        {"a link past the directory", Entry(child) + 68, 0xFFFFFF00u, "leaves the directory"},
        {"the directory chain leaving the file", 0x30, 0x00FFFFFFu, "directory chain leaves the file"},
        {"a sector size of 1024", 0x1E, 10, "sector size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes damaged = file;
        if (c.at == 0x1E) {
            damaged[c.at] = static_cast<uint8_t>(c.value);
        } else {
            PutU32(damaged, c.at, c.value);
        }
        const std::string error = Open(damaged);
        EXPECT_NE(error.find("a damaged compound file"), std::string::npos) << error;
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

// The directory's own sector chained to itself in the sector table.
TEST_F(CompoundDirectory, ADirectoryChainThatLoopsIsRefused) {
    const uint32_t first = U32(file, 0x30);
    const uint32_t table = U32(file, 0x4C);  // the first sector of the sector table
    Bytes damaged = file;
    PutU32(damaged, 512 * (static_cast<size_t>(table) + 1) + 4 * first, first);
    const std::string error = Open(damaged);
    EXPECT_NE(error.find("its directory chain loops"), std::string::npos) << error;
}

}  // namespace
}  // namespace ppt7::test

// The real sample presentation read from open to the end break: every slide
// a section, its whole text in order, no abort, nothing left allocated.
// Skipped when the sample is absent.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/memory.h"
#include "support/recording_host.h"

namespace ppt7::test {
namespace {

std::vector<std::string> Words(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// The characters of the text frames (not those of the document properties),
// with a break between paragraphs, from the recorded calls.
std::string FrameText(const RecordingHost& host) {
    std::string text;
    bool inFrame = false;
    for (const std::string& line : host.lines) {
        if (line.rfind("SoDrawObject 0x400 ", 0) == 0) inFrame = true;
        if (line.rfind("SoDrawObject 0x401 ", 0) == 0) inFrame = false;
        if (!inFrame) continue;
        if (line.rfind("SoCharOut ", 0) == 0) {
            unsigned long code = std::stoul(line.substr(10));
            if (code > 0xFF) text += static_cast<char>(code >> 8);
            text += static_cast<char>(code & 0xFF);
        } else if (line.rfind("SoBreakOut 1 ", 0) == 0 || line.rfind("SoSpecialCharOut ", 0) == 0) {
            text += '\n';
        }
    }
    return text;
}

// The slides of the slide list, counted by walking the stream's record tree.
int CountSlides(const ppt7::host::FileObject& stream) {
    auto word = [&](uint32_t at) {
        uint32_t v = 0;
        stream.ReadAt(at, &v, 4);  // the sample is little-endian, like this machine
        return v;
    };
    // The document container, then its first inner container, hold the lists.
    for (uint32_t pos = 32, end = 32 + word(24); pos + 16 <= end; pos += 16 + word(pos + 8)) {
        if (word(pos) == 2000 && word(pos + 12) == 10) {
            int slides = 0;
            for (uint32_t p = pos + 16; p < pos + 16 + word(pos + 8); p += 16 + word(p + 8))
                if (word(p) == 1006) ++slides;
            return slides;
        }
    }
    return -1;
}

TEST(CorpusRead, TheWholeSampleReadsToTheEndWithAllItsText) {
    const std::string path = CorpusFile("PPT95.ppt");
    if (path.empty()) GTEST_SKIP() << "the sample presentation is absent";
    const uint64_t blocksBefore = memtest::LiveBlocks();

    // The deck's text as the authoring program saved it, and its slide count.
    auto side = CompoundFileAt(path);
    ASSERT_NE(side, nullptr);
    ppt7::host::FileObject* textContent = side->OpenChild("Text_Content");
    ASSERT_NE(textContent, nullptr);
    std::string saved(textContent->size(), '\0');
    ASSERT_TRUE(textContent->ReadAt(0, saved.data(), textContent->size()));
    ppt7::host::FileObject* stream = side->OpenChild("PowerPoint Document");
    ASSERT_NE(stream, nullptr);
    const int slides = CountSlides(*stream);
    ASSERT_GT(slides, 1);

    auto file = CompoundFileAt(path);
    ASSERT_NE(file, nullptr);
    {
        RecordingHost host;
        ASSERT_EQ(host.ReadAll(file->file()), KX_OK);
        EXPECT_EQ(host.aborts, 0);
        EXPECT_TRUE(host.sawEnd());
        EXPECT_EQ(host.sectionBreaks + 1, slides) << "every slide is a section";
        EXPECT_EQ(host.Count("SoSectionKind"), slides);

        // Every word of the saved text, in the same order (the words that
        // master placeholders add between them aside).
        const std::vector<std::string> expected = Words(saved);
        const std::vector<std::string> emitted = Words(FrameText(host));
        ASSERT_GT(expected.size(), 100u);
        size_t at = 0;
        std::vector<std::string> missing;
        for (const std::string& w : expected) {
            size_t k = at;
            while (k < emitted.size() && emitted[k] != w) ++k;
            if (k == emitted.size()) {
                missing.push_back(w);
            } else {
                at = k + 1;
            }
        }
        std::ostringstream first;
        for (size_t i = 0; i < missing.size() && i < 10; ++i) first << " '" << missing[i] << "'";
        EXPECT_TRUE(missing.empty()) << missing.size() << " of " << expected.size()
                                     << " words missing or out of order, first:" << first.str();
        host.Close();
    }
    EXPECT_EQ(file->openChildren(), 0) << "the filter closes the streams it opened";
    EXPECT_EQ(memtest::LiveBlocks(), blocksBefore);
}

}  // namespace
}  // namespace ppt7::test

// Damaged decks: the damage of one slide costs that slide (salvage), a
// stream cut short is read as far as it goes, and what was read is written
// with a report of what was lost, through the toolkit and the command, on
// decks built in code and on the real sample.
#include <cstring>
#include <map>

#include "cli_support.h"
#include "files/host_files.h"
#include "ppt7/host/document.h"
#include "ppt7/host/error.h"
#include "ppt7/host/filter_library.h"
#include "ppt7/host/reader.h"
#include "ppt7/host/slide_assembler.h"
#include "support/recording_host.h"

namespace ppt7::clitest {
namespace {

using namespace ppt7::host;
using nlohmann::json;
using test::Bytes;

std::shared_ptr<const FilterLibrary> Filter() {
    static auto library = FilterLibrary::Load(PPT7_FILTER_SO);
    return library;
}

const std::vector<std::string> kTexts = {"one", "two", "three", "four", "five"};

// Slide number and text of each slide handed on.
class Texts : public SlideHandler {
public:
    void OnSlide(const Slide& slide) override {
        std::string text;
        for (const auto& object : slide.objects)
            if (const auto* frame = std::get_if<TextFrame>(&object))
                for (const Paragraph& paragraph : frame->paragraphs) text += paragraph.Text();
        slides[slide.number] = text;
    }
    std::map<int, std::string> slides;
};

// kTexts less the slides (from 1) in `lost`.
std::map<int, std::string> TextsWithout(const std::vector<int>& lost) {
    std::map<int, std::string> expected;
    for (size_t i = 0; i < kTexts.size(); ++i)
        if (std::find(lost.begin(), lost.end(), static_cast<int>(i) + 1) == lost.end())
            expected[static_cast<int>(i) + 1] = kTexts[i];
    return expected;
}

// Where the slide containers of a little-endian stream built by the deck
// builder begin: the children of the slide list.
std::vector<size_t> SlidePositions(const Bytes& stream) {
    auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, stream.data() + at, 4);
        return v;
    };
    std::vector<size_t> slides;
    // The document and its inner container are entered; the slide list is
    // the list container of instance 10 among the inner one's children.
    for (size_t at = 32; at + 16 <= stream.size(); at += 16 + word(at + 8)) {
        if (word(at) != 2000 || word(at + 12) != 10) continue;
        const size_t end = at + 16 + word(at + 8);
        for (size_t child = at + 16; child + 16 <= end; child += 16 + word(child + 8))
            if (word(child) == 1006) slides.push_back(child);
        break;
    }
    return slides;
}

struct ReadResult {
    std::map<int, std::string> slides;
    std::vector<Damage> damage;
    std::optional<Error> error;
};

ReadResult ReadWithSalvage(const Bytes& file, bool salvage) {
    auto document = Document::FromBytes(file, "deck");
    Texts texts;
    SlideAssembler assembler(texts);
    Reader reader(Filter(), assembler);
    if (salvage) reader.SetSalvage([&](uint32_t at, uint32_t n) { return document->ReadStream(at, n); });
    ReadResult result;
    try {
        reader.Open(document->file(), document->name());
        reader.ReadToEnd();
    } catch (const Error& e) {
        result.error = e;
    }
    result.slides = texts.slides;
    result.damage = reader.damage();
    return result;
}

// The slides around a damaged one are read whole, in either byte order and
// container, and the damaged one is listed with where reading stopped.
TEST(Salvage, OnlyTheDamagedSlidesAreLost) {
    struct Case {
        std::vector<int> damaged;  // slides, from 1
    } cases[] = {{{1}}, {{3}}, {{5}}, {{2, 4}}, {{1, 2}}};
    for (const Case& c : cases)
        for (test::Order order : {test::Order::Little, test::Order::Big})
            for (bool compound : {false, true}) {
                test::PresentationPlan plan = TextDeck(kTexts);
                plan.order = order;
                for (int slide : c.damaged) {
                    auto& body = plan.slides[static_cast<size_t>(slide - 1)].body;
                    body = [text = body](test::StreamWriter& w) {
                        text(w);
                        test::DamagedRecord(w);
                    };
                }
                Bytes stream = test::BuildPresentation(plan);
                std::string what = testing::PrintToString(c.damaged) + (compound ? " compound" : " stream") +
                                   (order == test::Order::Big ? " big-endian" : "");
                ReadResult r = ReadWithSalvage(compound ? test::BuildCompoundFile(stream) : stream, true);
                EXPECT_FALSE(r.error) << what << ": " << r.error->what();
                EXPECT_EQ(r.slides, TextsWithout(c.damaged)) << what;
                ASSERT_EQ(r.damage.size(), c.damaged.size()) << what;
                for (size_t i = 0; i < c.damaged.size(); ++i) {
                    EXPECT_EQ(r.damage[i].slide, c.damaged[i]) << what;
                    ASSERT_TRUE(r.damage[i].position) << what;
                    EXPECT_LT(*r.damage[i].position, stream.size()) << what;
                    EXPECT_EQ(r.damage[i].message.rfind("damaged data in slide " + std::to_string(c.damaged[i]), 0), 0u)
                        << r.damage[i].message;
                }
            }
}

// Without salvage reading stops at the damage, the slides before kept; with
// it, damage that no slide container bounds stops it too.
TEST(Salvage, StopsWhereNoSlideBoundsTheDamage) {
    Bytes stream = test::BuildWithDamagedSlide(TextDeck(kTexts), 2);
    ReadResult plain = ReadWithSalvage(stream, false);
    ASSERT_TRUE(plain.error);
    EXPECT_EQ(plain.error->kind(), ErrorKind::Damaged);
    EXPECT_EQ(plain.slides, (std::map<int, std::string>{{1, "one"}, {2, "two"}}));
    EXPECT_TRUE(plain.damage.empty());

    // The damaged slide's own header says it runs past the next slide's
    // start: its end is not a slide, so nothing after it can be trusted.
    std::vector<size_t> slides = SlidePositions(stream);
    ASSERT_EQ(slides.size(), 5u);
    uint32_t length = static_cast<uint32_t>(slides[3] - slides[2] - 16 + 8);
    std::memcpy(stream.data() + slides[2] + 8, &length, 4);
    ReadResult broken = ReadWithSalvage(stream, true);
    ASSERT_TRUE(broken.error);
    EXPECT_EQ(broken.error->kind(), ErrorKind::Damaged);
    EXPECT_EQ(broken.slides, (std::map<int, std::string>{{1, "one"}, {2, "two"}}));
}

// A damaged length that makes the walk of slide 2 run past its container
// (over slide 3 to slide 4, or over every later slide to the masters) costs
// slide 2, not the slides it ran over.
TEST(Salvage, ARecordThatRunsPastItsSlideCostsThatSlide) {
    Bytes stream = test::BuildPresentation(TextDeck(kTexts));
    std::vector<size_t> slides = SlidePositions(stream);
    ASSERT_EQ(slides.size(), 5u);
    auto word = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, stream.data() + at, 4);
        return v;
    };
    // The last child of slide 2 (its text container) ends where slide 3 begins.
    size_t last = slides[1] + 16;
    while (last + 16 + word(last + 8) < slides[2]) last += 16 + word(last + 8);
    ASSERT_EQ(last + 16 + word(last + 8), slides[2]);
    const size_t masterList = slides[4] + 16 + word(slides[4] + 8);
    for (size_t target : {slides[3], masterList}) {
        Bytes damaged = stream;
        uint32_t length = static_cast<uint32_t>(target - last - 16);
        std::memcpy(damaged.data() + last + 8, &length, 4);
        ReadResult plain = ReadWithSalvage(damaged, false);
        EXPECT_FALSE(plain.error) << "the filter alone does not see it";
        for (const auto& [number, text] : plain.slides) EXPECT_NE(text, "three") << "nor the slides it passed over";
        ReadResult r = ReadWithSalvage(damaged, true);
        EXPECT_FALSE(r.error) << r.error->what();
        EXPECT_EQ(r.slides, TextsWithout({2})) << target;
        ASSERT_EQ(r.damage.size(), 1u);
        EXPECT_EQ(r.damage[0].slide, 2);
        EXPECT_EQ(r.damage[0].message.rfind("damaged data in slide 2: its records run past the end of the slide", 0),
                  0u)
            << r.damage[0].message;
    }
}

// A reading state restored inside a slide reads on as before: the damaged
// slide is given up again, no other.
TEST(Salvage, RestoreInsideASlideReadsOnAsBefore) {
    auto document = Document::FromBytes(test::BuildWithDamagedSlide(TextDeck(kTexts), 2), "deck");
    Texts texts;
    SlideAssembler assembler(texts);
    Reader reader(Filter(), assembler);
    reader.SetSalvage([&](uint32_t at, uint32_t n) { return document->ReadStream(at, n); });
    reader.Open(document->file(), document->name());
    while (reader.Read() != Stop::Object) {}
    Reader::SavePoint point = reader.Save();
    reader.ReadToEnd();
    EXPECT_EQ(texts.slides, TextsWithout({3}));
    texts.slides.clear();
    reader.Restore(point);
    reader.ReadToEnd();
    // (Slide 1 began before the saved place: the assembler sees its end only.)
    EXPECT_EQ(texts.slides, TextsWithout({1, 3}));
    ASSERT_EQ(reader.damage().size(), 2u);
    EXPECT_EQ(reader.damage()[1].slide, 3);
}

// A stream cut inside its master list reads at its full length: every
// slide, nothing lost, and the cut told by the document.
TEST(Salvage, StreamCutInItsMasterListReadsEverySlide) {
    Bytes stream = test::BuildPresentation(test::WithLongMasterList(TextDeck(kTexts), 10000));
    stream.resize(stream.size() - 8192);
    for (bool compound : {false, true}) {
        Bytes file = compound ? test::BuildCompoundFile(stream) : stream;
        EXPECT_EQ(Document::FromBytes(file, "cut")->missingBytes(), 8192u);
        EXPECT_EQ(Document::FromBytes(file, "cut")->streamSize(), stream.size());
        ReadResult r = ReadWithSalvage(file, false);
        EXPECT_FALSE(r.error) << r.error->what();
        EXPECT_EQ(r.slides, TextsWithout({}));
    }
    // A whole stream misses nothing.
    EXPECT_EQ(Document::FromBytes(test::BuildPresentation(TextDeck(kTexts)), "whole")->missingBytes(), 0u);
}

// A file that fails while the filter reads it is a read error, not damaged
// data, and no slide is salvaged past it.
TEST(Salvage, AFileThatFailsIsAReadError) {
    // Slides longer than the filter's window over the file, so that each
    // slide needs reads (and a seek) of its own.
    std::vector<std::string> longTexts;
    for (const std::string& text : kTexts) longTexts.push_back(text + std::string(40000, 'x'));
    Bytes stream = test::BuildPresentation(TextDeck(longTexts));
    for (bool seek : {false, true}) {
        std::unique_ptr<FileObject> file = OpenMemory(stream, "deck");
        Texts texts;
        SlideAssembler assembler(texts);
        Reader reader(Filter(), assembler);
        reader.SetSalvage([&](uint32_t at, uint32_t n) {
            Bytes bytes(n);
            return file->ReadAt(at, bytes.data(), n) ? bytes : Bytes{};
        });
        reader.SetFileCheck([&] { return file->failure; });
        reader.Open(file->file(), "deck");
        while (texts.slides.size() < 2) reader.Read();
        (seek ? file->failSeek : file->failRead) = true;
        try {
            reader.ReadToEnd();
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.kind(), ErrorKind::ReadError) << e.what();
            EXPECT_EQ(std::string(e.what()).rfind(
                          seek ? "deck: read error: the seek to byte " : "deck: read error: the read at byte ", 0),
                      0u)
                << e.what();
        }
        EXPECT_TRUE(reader.damage().empty());
        EXPECT_EQ(texts.slides.size(), 2u);
    }
}

// ----- The command ---------------------------------------------------------

class Damaged : public testing::Test {
protected:
    void SetUp() override {
        file_ = dir_.Write("deck.ppt", test::BuildCompoundFile(test::BuildWithDamagedSlide(TextDeck(kTexts), 2)));
    }
    void ExpectOneReport(const Result& r) {
        EXPECT_EQ(r.status, 7) << r.err;
        EXPECT_EQ(r.err.rfind("ppt7: " + file_ + ": damaged data in slide 3: reading stopped at byte ", 0), 0u)
            << r.err;
        EXPECT_NE(r.err.find("; slide 3 is lost, the others are read\n"), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
    ScratchDir dir_;
    std::string file_;
};

TEST_F(Damaged, TextHasEveryOtherSlide) {
    Result r = Ppt7({"text", file_});
    EXPECT_EQ(r.out, "one\n\ftwo\n\ffour\n\ffive\n");
    ExpectOneReport(r);

    Result toFile = Ppt7({"text", "-o", dir_ / "out.txt", file_});
    ExpectOneReport(toFile);
    EXPECT_EQ(ReadFile(dir_ / "out.txt"), "one\n\ftwo\n\ffour\n\ffive\n");

    // Every subcommand that reads slides reports the loss the same way.
    ExpectOneReport(Ppt7({"pictures", file_, "-o", dir_ / "pictures"}));

    // Without salvage: what was read before the damage, written all the same.
    Result stop = Ppt7({"text", "--no-salvage", "-o", dir_ / "stop.txt", file_});
    EXPECT_EQ(stop.status, 7);
    EXPECT_EQ(ReadFile(dir_ / "stop.txt"), "one\n\ftwo\n");
}

// The drawn outputs too: the other slides drawn, the loss reported with
// status 7, and a page in place of the lost slide that says so (unless
// --no-placeholders), so that pages and files keep the slides' numbers;
// without salvage the slides before the damage are drawn.
TEST_F(Damaged, RenderAndHtmlDrawEveryOtherSlideAndMarkTheLostOne) {
    auto pdfText = [](const std::string& pdf, int page) {
        std::string n = std::to_string(page);
        return RunProgram("/usr/bin/pdftotext", {"-f", n, "-l", n, pdf, "-"}).out;
    };
    auto pages = [](const std::string& pdf) {
        Result info = RunProgram("/usr/bin/pdfinfo", {pdf});
        size_t at = info.out.find("Pages:");
        return at == std::string::npos ? -1 : std::atoi(info.out.c_str() + at + 6);
    };
    auto count = [](const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
        return n;
    };
    struct Case {
        std::vector<std::string> args;
        int pages;                        // PDF pages, or viewer sections, or PNG files
        std::vector<std::string> pngs;    // for --format png
        bool marked;                      // slide 3 stands there, said to be lost
    } cases[] = {
        {{"render"}, 5, {}, true},
        {{"render", "--no-placeholders"}, 4, {}, false},
        {{"render", "--format", "png"}, 5, {"deck-001.png", "deck-002.png", "deck-003.png", "deck-004.png", "deck-005.png"}, true},
        {{"render", "--format", "png", "--no-placeholders"}, 4, {"deck-001.png", "deck-002.png", "deck-004.png", "deck-005.png"}, false},
        {{"render", "--slides", "3-4"}, 2, {}, true},
        {{"html"}, 5, {}, true},
        {{"html", "--no-placeholders"}, 4, {}, false},
        {{"render", "--no-salvage"}, 2, {}, false},
        {{"html", "--no-salvage"}, 2, {}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::string out = dir_ / ("out" + std::to_string(++n));
        std::vector<std::string> args = c.args;
        args.insert(args.begin() + 1, file_);
        args.insert(args.end(), {"-o", out});
        std::string line;
        for (const std::string& a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Result r = Ppt7(args);
        EXPECT_EQ(r.status, 7) << r.err;
        if (c.args[0] == "html") {
            std::string html = ReadFile(out + "/index.html");
            EXPECT_EQ(count(html, "<section class=\"slide"), c.pages);
            EXPECT_EQ(count(html, "<section class=\"slide lost\" id=\"slide-3\""), c.marked ? 1 : 0);
            EXPECT_EQ(count(html, "<a href=\"#slide-3\" class=\"lost\">"), c.marked ? 1 : 0) << "marked in the list";
            EXPECT_EQ(count(html, "Slide 3 could not be read: damaged data at byte "), c.marked ? 1 : 0);
            EXPECT_EQ(count(html, "id=\"slide-4\""), c.pages == 2 ? 0 : 1) << "the numbers kept";
        } else if (!c.pngs.empty()) {
            EXPECT_EQ(dir_.List(out.substr(dir_.path().size() + 1)), c.pngs);
        } else {
            EXPECT_EQ(pages(out + "/deck.pdf"), c.pages);
            bool fromThree = c.args.size() > 1 && c.args[1] == "--slides";  // the lost slide is the first page
            std::string lost = pdfText(out + "/deck.pdf", fromThree ? 1 : 3);
            EXPECT_EQ(count(lost, "Slide 3 could not be read"), c.marked ? 1 : 0) << lost;
            if (c.marked) {
                EXPECT_NE(lost.find("damaged data at byte "), std::string::npos) << lost;
            }
        }
    }
}

TEST_F(Damaged, JsonAndInfoListTheLostSlides) {
    Result j = Ppt7({"json", file_});
    ExpectOneReport(j);
    json doc = ParseJson(j.out);
    std::vector<int> numbers;
    for (const json& slide : doc["slides"]) numbers.push_back(slide["number"]);
    EXPECT_EQ(numbers, (std::vector<int>{1, 2, 4, 5}));
    ASSERT_EQ(doc["lostSlides"].size(), 1u) << j.out;
    EXPECT_EQ(doc["lostSlides"][0]["slide"], 3);
    EXPECT_TRUE(doc["lostSlides"][0]["position"].is_number());
    EXPECT_EQ(doc["missingBytes"], 0);
    EXPECT_FALSE(doc.contains("error"));

    Result info = Ppt7({"info", "--json", file_});
    ExpectOneReport(info);
    json i = ParseJson(info.out);
    EXPECT_EQ(i["slides"], 4);
    EXPECT_EQ(i["lostSlides"][0]["slide"], 3);

    Result text = Ppt7({"info", file_});
    ExpectOneReport(text);
    EXPECT_NE(text.out.find("\nLost slide:    3 (damaged data in slide 3: reading stopped at byte "), std::string::npos)
        << text.out;
    EXPECT_NE(text.out.find("\nSlides:        4 read, 1 lost\n"), std::string::npos) << text.out;

    // A deck read whole says so.
    std::string good = dir_.Write("good.ppt", CompoundDeck(TextDeck(kTexts)));
    json whole = ParseJson(Ppt7({"json", good}).out);
    EXPECT_EQ(whole["lostSlides"], json::array());
}

TEST_F(Damaged, BatchWritesTheResultAndListsTheLostSlides) {
    std::string good = dir_.Write("good.ppt", CompoundDeck(TextDeck({"fine"})));
    Result r = Ppt7({"batch", "--out", dir_ / "out", file_, good});
    EXPECT_EQ(r.status, 10) << r.err;
    EXPECT_NE(r.err.find("2 files: 1 converted, 1 damaged, 0 failed"), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(dir_ / "out/deck.txt"), "one\n\ftwo\n\ffour\n\ffive\n");
    std::map<std::string, json> byFile;
    for (const std::string& line : {ReadFile(dir_ / "out/manifest.jsonl")}) {
        size_t start = 0;
        for (size_t end; (end = line.find('\n', start)) != std::string::npos; start = end + 1) {
            json entry = ParseJson(line.substr(start, end - start));
            byFile[entry["file"]] = entry;
        }
    }
    EXPECT_EQ(byFile[file_]["status"], "damaged");
    EXPECT_EQ(byFile[file_]["output"], dir_ / "out/deck.txt");
    EXPECT_EQ(byFile[file_]["lostSlides"], json::array({3}));
    EXPECT_EQ(byFile[file_]["slides"], 4);
    EXPECT_EQ(byFile[file_]["errorKind"], "damaged");
    EXPECT_EQ(byFile[good]["status"], "ok");
    EXPECT_EQ(byFile[good]["lostSlides"], json::array());

    // Drawn, and stopped at the damage: the slides before it drawn, the file damaged.
    Result drawn = Ppt7({"batch", "--to", "pdf", "--no-salvage", "--no-progress", "--out", dir_ / "pdf", file_});
    EXPECT_EQ(drawn.status, 10) << drawn.err;
    json entry = ParseJson(ReadFile(dir_ / "pdf/manifest.jsonl"));
    EXPECT_EQ(entry["status"], "damaged") << entry.dump();
    EXPECT_EQ(entry["errorKind"], "damaged") << entry.dump();
    Result pages = RunProgram("/usr/bin/pdfinfo", {dir_ / "pdf/deck.pdf"});
    EXPECT_NE(pages.out.find("Pages:           2\n"), std::string::npos) << pages.out;
}

TEST_F(Damaged, StreamCutEightKilobytesBeforeItsEnd) {
    Bytes stream = test::BuildPresentation(test::WithLongMasterList(TextDeck(kTexts), 10000));
    stream.resize(stream.size() - 8192);
    std::string cut = dir_.Write("cut.ppt", test::BuildCompoundFile(stream));
    Result r = Ppt7({"text", cut});
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.out, "one\n\ftwo\n\fthree\n\ffour\n\ffive\n");
    EXPECT_EQ(r.err, "ppt7: " + cut +
                         ": damaged data: the presentation stream is cut 8192 bytes before its end; read as far as it "
                         "goes\n");
    json doc = ParseJson(Ppt7({"json", cut}).out);
    EXPECT_EQ(doc["missingBytes"], 8192);
    EXPECT_EQ(doc["slides"].size(), 5u);
}

// libgsf's warnings and failed assertions on damaged compound files never
// reach standard error: there is the one line of ppt7, or nothing when the
// deck reads.
TEST_F(Damaged, LibraryMessagesNeverReachTheTerminal) {
    Bytes deck = CompoundDeck(TextDeck(kTexts));
    struct Case {
        const char* what;
        size_t offset;  // a word of the compound file's header
        uint32_t value;
        int status;
    } cases[] = {
        {"first directory sector beyond the file", 0x30, 0x7000, 5},
        {"first allocation table sector beyond the file", 0x4C, 0x7000, 5},
        {"a small-block table where none is said to be", 0x3C, 0x7000, 0},
    };
    for (const Case& c : cases) {
        Bytes bytes = deck;
        std::memcpy(bytes.data() + c.offset, &c.value, 4);
        std::string file = dir_.Write("broken.ppt", bytes);
        for (const char* command : {"text", "info", "json"}) {
            Result r = Ppt7({command, file});
            EXPECT_EQ(r.status, c.status) << c.what << ": " << r.err;
            if (c.status == 0) {
                EXPECT_EQ(r.err, "") << c.what;
            } else {
                EXPECT_EQ(r.err.rfind("ppt7: " + file + ": not a presentation: a damaged compound file", 0), 0u)
                    << c.what << ": " << r.err;
                EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.what << ": " << r.err;
            }
        }
    }
}

// ----- The real sample ------------------------------------------------------

// The presentation stream of the sample deck.
Bytes SampleStream() {
    std::string file = test::CorpusFile("PPT95.ppt");
    if (file.empty()) return {};
    std::unique_ptr<FileObject> root = OpenPath(file);
    FileObject* stream = root ? root->OpenChild(KX_STREAM_NAME) : nullptr;
    if (stream == nullptr) return {};
    Bytes bytes(stream->size());
    if (!stream->ReadAt(0, bytes.data(), stream->size())) return {};
    return bytes;
}

std::vector<std::string> Pages(const std::string& text) {
    std::vector<std::string> pages;
    size_t start = 0;
    for (size_t end; (end = text.find('\f', start)) != std::string::npos; start = end + 1)
        pages.push_back(text.substr(start, end - start));
    pages.push_back(text.substr(start));
    return pages;
}

// One damaged record in slide 18 of 42 costs slide 18; a stream cut 8 KB
// before its end costs nothing of the slides.
TEST(DamagedSample, OneSlideLostOrNothing) {
    Bytes stream = SampleStream();
    if (stream.empty()) GTEST_SKIP() << "the sample presentation is absent";
    ScratchDir dir;
    Result whole = Ppt7({"text", dir.Write("whole.ppt", stream)});
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::vector<std::string> pages = Pages(whole.out);
    ASSERT_EQ(pages.size(), 42u);

    std::vector<size_t> slides = SlidePositions(stream);
    ASSERT_EQ(slides.size(), 42u);
    // The fourth record of slide 18 (the slide's header and leading atoms
    // come first) says it is of no type the format has.
    Bytes damaged = stream;
    size_t record = slides[17] + 16;
    for (int i = 0; i < 3; ++i) {
        uint32_t length;
        std::memcpy(&length, damaged.data() + record + 8, 4);
        record += 16 + length;
    }
    const uint32_t bad = 0xFFFF0000u;
    std::memcpy(damaged.data() + record, &bad, 4);
    std::string file = dir.Write("slide18.ppt", damaged);
    Result r = Ppt7({"text", file});
    EXPECT_EQ(r.status, 7);
    EXPECT_EQ(r.err.rfind("ppt7: " + file + ": damaged data", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("slide 18 is lost"), std::string::npos) << r.err;
    std::vector<std::string> expected = pages;
    expected.erase(expected.begin() + 17);
    EXPECT_EQ(Pages(r.out), expected);

    Bytes cut(stream.begin(), stream.end() - 8192);
    Result c = Ppt7({"text", dir.Write("cut.ppt", cut)});
    EXPECT_EQ(c.status, 7) << c.err;
    EXPECT_NE(c.err.find("cut 8192 bytes before its end"), std::string::npos) << c.err;
    EXPECT_EQ(c.out, whole.out);
}

}  // namespace
}  // namespace ppt7::clitest

// Every property of a deck's two property sets in `ppt7 info` and the JSON,
// from sets written byte by byte as PowerPoint writes them; a bare
// presentation stream, which has none.
#include "cli_support.h"

namespace ppt7::clitest {
namespace {

using nlohmann::json;
using test::Bytes;
using test::RawProperty;

// A 16-bit value, low byte first, filled with zeros to the four bytes a property value takes: 1252
// is 0x04E4 and becomes E4 04 00 00. The boolean property (type 11) is written with it as well.
Bytes Short(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8), 0, 0}; }

// Puts the parts end to end with no count or padding between them, so the callers spell out each
// count, id and type themselves.
Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// 100 ns ticks since 1601 of a moment given as seconds since 1970.
uint64_t Filetime(uint64_t unixSeconds) { return (unixSeconds + 11644473600ull) * 10000000ull; }

// Each entry is a property id, a type and the value's bytes: type 2 is a 16-bit integer, 3 a
// 32-bit one, 30 a string, 64 a FILETIME. Editing time uses the FILETIME type for a length, not a
// date, so it is given in plain ticks without the offset Filetime adds: 434265000000 / 10000000 =
// 43426.5. The last save, 4071006245 seconds after 1970, lies beyond 2147483647, the end of a
// signed 32-bit time.
Bytes SummaryInformation() {
    using test::PropertyString;
    return test::BuildRawPropertySet(
        test::PropertySetFormat::Summary,
        {
            {1, 2, Short(1252)},
            {2, 30, PropertyString("Budget")},
            {3, 30, PropertyString("The subject")},
            {4, 30, PropertyString("Ann Author")},
            {5, 30, PropertyString("money, plans")},
            {6, 30, PropertyString("The comments")},
            {7, 30, PropertyString("Blue.pot")},
            {8, 30, PropertyString("Lee Last")},
            {9, 30, PropertyString("3")},
            {10, 64, test::PropertyFiletime(434265000000ull)},          // 43426.5 seconds of editing
            {11, 64, test::PropertyFiletime(0)},                        // never printed
            {12, 64, test::PropertyFiletime(Filetime(981173106))},      // 2001-02-03 04:05:06
            {13, 64, test::PropertyFiletime(Filetime(4071006245ull))},  // 2099-01-02 03:04:05
            {15, 3, test::PropertyLong(1294)},
            {18, 30, PropertyString("Microsoft PowerPoint 7.0")},
        });
}

// A vector type is the element type plus 0x1000: 0x100C holds variants, 0x101E strings. The 2 that
// opens the headings counts variants, not pairs: one of type 30 with the heading's name and one of
// type 3 with the number of parts under it. That number, the count that opens the parts and the
// strings themselves have to be changed together.
Bytes DocumentSummaryInformation() {
    using test::PropertyString;
    // Heading pairs: a vector of variants ("Slide Titles", 2); the parts: a
    // vector of two strings.
    Bytes headings = Concat({test::PropertyLong(2), test::PropertyLong(30), PropertyString("Slide Titles", false),
                             test::PropertyLong(3), test::PropertyLong(2)});
    // Strings inside a vector or a dictionary pass false to PropertyString, while those that are a
    // property's whole value leave the argument out.
    Bytes parts = Concat({test::PropertyLong(2), PropertyString("Budget", false), PropertyString("Costs", false)});
    return test::BuildRawPropertySet(test::PropertySetFormat::DocumentSummary,
                                     {
                                         {1, 2, Short(1252)},
                                         {3, 30, PropertyString("On-screen Show")},
                                         {6, 3, test::PropertyLong(17)},
                                         {7, 3, test::PropertyLong(2)},
                                         {8, 3, test::PropertyLong(1)},
                                         {9, 3, test::PropertyLong(1)},
                                         {11, 11, Short(0)},
                                         {12, 0x100C, headings},
                                         {13, 0x101E, parts},
                                         {14, 30, PropertyString("Mia Manager")},
                                         {15, 30, PropertyString("Acme")},
                                     });
}

class PropertySets : public testing::Test {
protected:
    void SetUp() override {
        // The stream names begin with the byte 5. It is written in octal because an octal escape
        // ends after three digits, while "\x05D" would take the D of "DocumentSummaryInformation"
        // as another hex digit.
        file_ = dir_.Write("props.ppt",
                           test::BuildCompoundFile(test::BuildPresentation(TextDeck({"Budget", "Costs"})), nullptr,
                                                   {{"\005SummaryInformation", SummaryInformation()},
                                                    {"\005DocumentSummaryInformation", DocumentSummaryInformation()}}));
    }
    ScratchDir dir_;
    std::string file_;
};

TEST_F(PropertySets, EveryPropertyInTheJson) {
    // The whole object is compared, so a key too many fails as well as one missing: the zero print
    // time must leave no entry. The half second of editing is dropped, 43426.5 becoming 43426, and
    // the heading's count of 2 decides that both strings land under "Slide Titles".
    const json expected = json::parse(R"({
      "summaryInformation": {
        "title": "Budget", "subject": "The subject", "author": "Ann Author", "keywords": "money, plans",
        "comments": "The comments", "template": "Blue.pot", "lastAuthor": "Lee Last", "revision": "3",
        "application": "Microsoft PowerPoint 7.0", "created": "2001-02-03T04:05:06Z",
        "lastSaved": "2099-01-02T03:04:05Z", "editingTime": 43426, "words": 1294, "codepage": 1252},
      "documentSummaryInformation": {
        "manager": "Mia Manager", "company": "Acme", "presentationFormat": "On-screen Show", "slides": 2,
        "notes": 1, "hiddenSlides": 1, "paragraphs": 17, "scaleCrop": false,
        "parts": {"Slide Titles": ["Budget", "Costs"]}, "codepage": 1252}})");
    // Both commands must give the same document; "info" needs "--json" between its name and the
    // file to print it.
    for (const char* command : {"json", "info"}) {
        std::vector<std::string> args = {command, file_};
        // Compared as a std::string, since == on two char pointers would compare addresses.
        if (std::string(command) == "info") args.insert(args.begin() + 1, "--json");
        Result r = Ppt7(args);
        ASSERT_EQ(r.status, 0) << r.err;
        json doc = ParseJson(r.out);
        EXPECT_EQ(doc["documentProperties"], expected) << command;
        // The filter's own properties stay as they are: subject and comments
        // under one host id, told apart by their order.
        EXPECT_EQ(doc["properties"], json::parse(R"({"title": "Budget", "subject": "The subject",
            "author": "Ann Author", "keywords": "money, plans", "comments": "The comments",
            "lastAuthor": "Lee Last", "revision": "3"})"))
            << command;
    }
}

TEST_F(PropertySets, EveryPropertyInTheInfo) {
    Result r = Ppt7({"info", file_});
    ASSERT_EQ(r.status, 0) << r.err;
    // The values start in column 15, counted from 0: "Title:" is 6 characters and 9 spaces,
    // "Hidden slides:" 14 and one. Editing time is shown as hours, minutes and seconds: 12 * 3600
    // + 3 * 60 + 46 = 43426.
    for (const char* line : {
             "Title:         Budget\n",
             "Subject:       The subject\n",
             "Comments:      The comments\n",
             "Template:      Blue.pot\n",
             "Application:   Microsoft PowerPoint 7.0\n",
             "Created:       2001-02-03 04:05:06 UTC\n",
             "Last saved:    2099-01-02 03:04:05 UTC\n",
             "Editing time:  12:03:46\n",
             "Words:         1294\n",
             "Company:       Acme\n",
             "Manager:       Mia Manager\n",
             "Slide count:   2\n",
             "Hidden slides: 1\n",
             "Parts:         Slide Titles 2\n",
         })
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    EXPECT_EQ(r.out.find("Last printed"), std::string::npos) << "a zero time is no time";
    // The code page 1252 is in both property sets, so a second line would come from the other set;
    // then find and rfind would stop at different places.
    EXPECT_EQ(r.out.find("Code page:     1252\n"), r.out.rfind("Code page:     1252\n")) << "shown once";
}

// A user-defined property whose name is not ASCII lines its value up with
// the others: labels are padded by characters.
TEST(PropertySetsInfo, AUtf8LabelKeepsTheColumn) {
    using test::PropertyString;
    // A dictionary of one entry: the count 1, then the id 2 and its name. The name is split into
    // two literals because "\xE9e" would read the e as a third hex digit.
    const Bytes dictionary = Concat({test::PropertyLong(1), test::PropertyLong(2),
                                     PropertyString("Ann\xE9"
                                                    "e",
                                                    false)});
    // One stream with two sections. In the user-defined one, property 0 is the dictionary, which
    // has no type of its own, hence the 0; the value 1995 has the id 2, by which the dictionary
    // gives it its name. Both sections state their code page, and 0xE9 is e with an acute accent
    // in 1252.
    const Bytes set = test::BuildRawPropertySet({
        {test::kDocumentSummaryFormat, {{1, 2, Short(1252)}, {15, 30, PropertyString("Acme")}}},
        {test::kUserDefinedFormat, {{0, 0, dictionary}, {1, 2, Short(1252)}, {2, 3, test::PropertyLong(1995)}}},
    });
    ScratchDir dir;
    std::string file =
        dir.Write("user.ppt", test::BuildCompoundFile(test::BuildPresentation(TextDeck({"One"})), nullptr,
                                                      {{"\005DocumentSummaryInformation", set}}));
    Result r = Ppt7({"info", file});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\nCompany:       Acme\n"), std::string::npos) << r.out;
    // The label has 6 characters but 7 bytes in UTF-8, where the accented letter takes two. Nine
    // spaces bring the value to column 15, as for "Company:" with its seven; padding by bytes
    // would give only eight.
    EXPECT_NE(r.out.find("\nAnn\u00E9e:         1995\n"), std::string::npos) << r.out;
}

// Property sets that are not property sets, or are cut short, are left out;
// the rest of the deck is read.
TEST(PropertySetsAbsent, DamagedSetsAreLeftOut) {
    // An intact set, from which the cut case takes its first 60 bytes. The standard header and one
    // section entry take 28 + 20 = 48 bytes, so a section that follows directly is cut soon after
    // it begins.
    Bytes summary = SummaryInformation();
    struct Case {
        const char* what;
        Bytes summary;
    } cases[] = {
        {"not a property set", Bytes(64, 0x5A)},
        {"empty", {}},
        {"cut in its section", Bytes(summary.begin(), summary.begin() + 60)},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        // The document summary stays intact in each case, so the test also shows that one bad set
        // does not take the other with it.
        std::string file = dir.Write(
            "damaged.ppt", test::BuildCompoundFile(test::BuildPresentation(TextDeck({"one"})), nullptr,
                                                   {{"\005SummaryInformation", c.summary},
                                                    {"\005DocumentSummaryInformation", DocumentSummaryInformation()}}));
        Result r = Ppt7({"info", "--json", file});
        ASSERT_EQ(r.status, 0) << c.what << r.err;
        json sets = ParseJson(r.out)["documentProperties"];
        EXPECT_FALSE(sets.contains("summaryInformation")) << c.what;
        // This also keeps the check above from passing for the wrong reason: were
        // "documentProperties" missing altogether, it would contain no summary either, but the
        // company would not be found.
        EXPECT_EQ(sets["documentSummaryInformation"]["company"], "Acme") << c.what;
    }
}

// A bare presentation stream has no property sets: the filter's properties
// are all there is.
TEST(PropertySetsAbsent, ABareStream) {
    ScratchDir dir;
    std::string file = dir.Write("bare.ppt", test::BuildPresentation(TextDeck({"one"})));
    Result r = Ppt7({"info", "--json", file});
    ASSERT_EQ(r.status, 0) << r.err;
    // The key is expected with an empty object; a null would not be equal to it.
    EXPECT_EQ(ParseJson(r.out)["documentProperties"], json::object());
    // The same kind of deck in a compound file, with only a title set, shows the title line that
    // the filter's own property leads to.
    test::PropertyPlan properties;
    properties.title = "Only the filter's";
    std::string compound = dir.Write("compound.ppt", CompoundDeck(TextDeck({"one"}), &properties));
    Result info = Ppt7({"info", compound});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_NE(info.out.find("Title:         Only the filter's\n"), std::string::npos) << info.out;
}

}  // namespace
}  // namespace ppt7::clitest

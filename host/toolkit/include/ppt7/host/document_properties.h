// The document properties a compound file carries in its two property sets,
// "\005SummaryInformation" and "\005DocumentSummaryInformation", read with
// libgsf's property-set reader: every property of each set, in a fixed
// order, with a name for programs ("created") and one for people
// ("Created").
//
// These are the properties as the file holds them, dates and durations
// included; the filter's own property output (the text properties it hands
// on with the first slide) is another thing and stays as it is.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace ppt7::host {

class Document;

struct PropertyItem {
    enum class Kind {
        Text,      // text
        Number,    // number
        Flag,      // number: 0 or 1
        Time,      // text: a moment, "YYYY-MM-DDTHH:MM:SSZ"
        Duration,  // number: seconds
        Bytes,     // number: the size of a block of data (a thumbnail)
        Parts,     // parts: headings with their items ("Slide Titles": ...)
    };
    std::string key;    // "title", "created", "editingTime", "slides", ...
    std::string label;  // "Title", "Created", "Editing time", "Slides", ...
    Kind kind = Kind::Text;
    std::string text;
    int64_t number = 0;
    std::vector<std::pair<std::string, std::vector<std::string>>> parts;
    // Bytes: the block itself (a thumbnail: its clipboard data after the
    // 32-bit format tag; thumbnail.h reads it).
    std::vector<uint8_t> data;
};

struct PropertySet {
    std::string key;  // "summaryInformation" or "documentSummaryInformation"
    std::vector<PropertyItem> items;
};

// The property sets the document holds, in that order; a set that is absent
// or cannot be read is left out. A bare presentation stream has none.
std::vector<PropertySet> ReadPropertySets(const Document& document);

// The same for the bytes of one property-set stream (empty items when they
// are not a property set).
PropertySet ReadPropertySet(const std::string& key, const std::vector<uint8_t>& bytes);

// "12:03:46" for 43426 seconds; days are counted in hours.
std::string DurationText(int64_t seconds);

}  // namespace ppt7::host

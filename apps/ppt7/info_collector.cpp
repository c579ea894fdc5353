// InfoCollector: counts over the slides, as text or JSON.
#include "info_collector.h"

#include <algorithm>

#include "ppt7/host/font_faces.h"
#include "ppt7/host/slide_title.h"
#include "ppt7/host/text_decoder.h"
#include "thumbnail_file.h"

namespace ppt7::cli {

void InfoCollector::OnSlide(const host::Slide& slide) {
    ++slides_;
    host::TitleSource source = host::TitleSource::Number;
    std::string title = slide.Title(&source);
    titles_.push_back(Title{slide.number, std::move(title), source});
    host::ForEachObject(slide, [&](const host::SlideObject& object) {
        if (const auto* shape = std::get_if<host::Shape>(&object)) {
            ++shapes_[shape->geometry];
            ++shapeCount_;
        } else if (const auto* picture = std::get_if<host::Picture>(&object)) {
            const auto& p = picture->source;
            if (pictures_.insert({p.streamName, p.dataPosition}).second) {
                ++pictureTypes_[picture->type];
                pictureBytes_ += p.dataLength;
            }
        } else if (const auto* frame = std::get_if<host::TextFrame>(&object)) {
            ++textFrames_;
            paragraphs_ += static_cast<int>(frame->paragraphs.size());
        }
    });
}

namespace {
std::string Counts(const std::map<std::string, int>& counts) {
    std::string text;
    for (const auto& [name, n] : counts) text += (text.empty() ? "" : ", ") + name + " " + std::to_string(n);
    return text;
}
// A property as a line's value: times in UTC, durations as hours, minutes
// and seconds, parts as their headings with the number of their items.
std::string ItemText(const host::PropertyItem& item) {
    using Kind = host::PropertyItem::Kind;
    switch (item.kind) {
        case Kind::Text: return item.text;
        case Kind::Number: return std::to_string(item.number);
        case Kind::Flag: return item.number != 0 ? "yes" : "no";
        case Kind::Time: {
            std::string t = item.text;  // YYYY-MM-DDTHH:MM:SSZ
            if (t.size() == 20) t = t.substr(0, 10) + " " + t.substr(11, 8) + " UTC";
            return t;
        }
        case Kind::Duration: return host::DurationText(item.number);
        case Kind::Bytes: {
            std::string text = std::to_string(item.number) + " bytes";
            if (std::optional<host::Thumbnail> thumbnail = ThumbnailOfItem(item))
                text = std::to_string(thumbnail->width) + " x " + std::to_string(thumbnail->height) +
                       " pixels, " + text + " (ppt7 pictures writes it as " + ThumbnailFileName() + ")";
            return text;
        }
        case Kind::Parts: {
            std::string text;
            for (const auto& [heading, items] : item.parts)
                text += (text.empty() ? "" : ", ") + heading + " " + std::to_string(items.size());
            return text;
        }
    }
    return {};
}

// Starts as an object, so an empty map is written as {} and not as null.
Json CountsJson(const std::map<std::string, int>& counts) {
    Json j = Json::object();
    for (const auto& [name, n] : counts) j[name] = n;
    return j;
}
}  // namespace

Json InfoCollector::ToJson(const std::string& file, bool compound, const ConversionStats& stats) const {
    Json fonts = cli::ToJson(stats.fonts);
    Json titles = Json::array();
    for (const Title& t : titles_)
        titles.push_back(Json{{"slide", t.slide}, {"title", t.text}, {"titleSource", host::TitleSourceName(t.source)}});
    return Json{
        {"file", file},
        {"container", compound ? "compound" : "stream"},
        {"laterFormatCopy", stats.laterFormatCopy},
        {"properties", cli::ToJson(properties_)},
        {"documentProperties", cli::ToJson(propertySets_)},
        {"slides", stats.slides},
        {"fonts", fonts},
        {"pictures", Json{{"count", pictures_.size()}, {"types", CountsJson(pictureTypes_)}, {"bytes", pictureBytes_}}},
        {"shapes", Json{{"count", shapeCount_}, {"kinds", CountsJson(shapes_)}}},
        {"textFrames", Json{{"count", textFrames_}, {"paragraphs", paragraphs_}, {"characters", stats.characters}}},
        {"titles", titles}};
}

std::string InfoCollector::ToText(const std::string& file, bool compound, const ConversionStats& stats,
                                  const std::vector<std::pair<std::string, std::string>>& more) const {
    // The lines, their values lined up in one column.
    std::vector<std::pair<std::string, std::string>> lines;
    auto line = [&lines](const std::string& label, const std::string& value) { lines.emplace_back(label, value); };
    line("File:", file);
    line("Container:", !compound              ? "presentation stream"
                       : stats.laterFormatCopy ? "compound file, with a PowerPoint 97 copy (PP97_DUALSTORAGE, not read)"
                                               : "compound file");
    // The property sets when the file has them (they hold what the filter
    // hands on, and more); else the filter's properties.
    std::set<std::string> shown;
    for (const auto& set : propertySets_)
        for (const auto& item : set.items) {
            std::string value = ItemText(item);
            if (shown.insert(item.label + "\n" + value).second) line(item.label + ":", value);
        }
    if (propertySets_.empty())
        for (const auto& p : properties_) {
            std::string label = p.name;
            if (!label.empty()) label[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(label[0])));
            if (label == "LastAuthor") label = "Last author";
            line(label + ":", p.text);
        }
    // A deck with lost slides says so beside the count: "4" alone would read as
    // the deck's length.
    std::string slides = std::to_string(stats.slides);
    if (!stats.lost.empty()) slides += " read, " + std::to_string(stats.lost.size()) + " lost";
    line("Slides:", slides);
    std::string fonts;
    for (const auto& f : stats.fonts) {
        // A font drawn with a face of other widths says which.
        std::string standIn = host::ChooseFace(f.name).standIn;
        fonts += (fonts.empty() ? "" : ", ") + f.name + " (" + host::TextDecoder::CharSetName(f.charSet) +
                 (standIn.empty() ? "" : "; drawn with " + standIn) + ")";
    }
    line("Fonts:", fonts.empty() ? "none" : fonts);
    std::string pictures = std::to_string(pictures_.size());
    if (!pictures_.empty()) pictures += " (" + Counts(pictureTypes_) + "), " + std::to_string(pictureBytes_) + " bytes";
    line("Pictures:", pictures);
    std::string shapes = std::to_string(shapeCount_);
    if (shapeCount_ > 0) shapes += " (" + Counts(shapes_) + ")";
    line("Shapes:", shapes);
    line("Text frames:", std::to_string(textFrames_) + " (" + std::to_string(paragraphs_) + " paragraphs, " +
                             std::to_string(stats.characters) + " characters)");
    // The slide titles, one a line under the label.
    for (size_t i = 0; i < titles_.size(); ++i)
        line(i == 0 ? "Titles:" : "", std::to_string(titles_[i].slide) + "  " + titles_[i].text);
    lines.insert(lines.end(), more.begin(), more.end());
    // Widths in characters, not bytes: a property's label may be UTF-8 ("Année:").
    auto width = [](const std::string& label) {
        size_t n = 0;
        for (unsigned char c : label) n += (c & 0xC0) != 0x80;
        return n;
    };
    // One column past the longest label the filter's and the summary's
    // properties have ("Hidden slides:"); a longer one gets a space.
    constexpr size_t kColumn = 15;
    std::string out;
    for (const auto& [label, value] : lines) {
        size_t w = width(label);
        out += label + std::string(w < kColumn ? kColumn - w : 1, ' ') + value + "\n";
    }
    return out;
}

}  // namespace ppt7::cli

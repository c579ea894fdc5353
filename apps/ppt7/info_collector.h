// What `ppt7 info` tells about a document: its properties (those the filter
// hands on, and every property of the file's property sets), slides, fonts,
// pictures (count, types, bytes), shapes by kind, text frames and the title
// of every slide.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

#include "conversion.h"
#include "json_model.h"

namespace ppt7::cli {

class InfoCollector final : public host::SlideHandler {
public:
    explicit InfoCollector(std::vector<host::PropertySet> propertySets = {}) : propertySets_(std::move(propertySets)) {}
    void OnProperties(const std::vector<host::DocumentProperty>& properties) override { properties_ = properties; }
    void OnSlide(const host::Slide& slide) override;

    Json ToJson(const std::string& file, bool compound, const ConversionStats& stats) const;
    // `more`: lines (label, value) after the counts, lined up with them.
    std::string ToText(const std::string& file, bool compound, const ConversionStats& stats,
                       const std::vector<std::pair<std::string, std::string>>& more = {}) const;

private:
    std::vector<host::PropertySet> propertySets_;
    std::vector<host::DocumentProperty> properties_;
    int slides_ = 0;
    std::set<std::pair<std::string, uint32_t>> pictures_;  // by stream and position
    std::map<std::string, int> pictureTypes_;
    uint64_t pictureBytes_ = 0;
    std::map<std::string, int> shapes_;
    int shapeCount_ = 0;
    int textFrames_ = 0;
    int paragraphs_ = 0;
    struct Title {
        int slide;
        std::string text;
        host::TitleSource source;
    };
    std::vector<Title> titles_;  // in the order of the slides
};

}  // namespace ppt7::cli

// The json command's output, written slide by slide as the filter reads:
// the head with the properties (the filter's and the property sets'), each slide on its own line, and the tail
// with the kept masters those slides show, the fonts and the slide count (or
// the error that ended the reading).
#pragma once

#include <string>

#include "json_model.h"
#include "output.h"
#include "ppt7/host/error.h"
#include "ppt7/host/slide_assembler.h"

namespace ppt7::cli {

class JsonWriter final : public host::SlideHandler {
public:
    // `propertySets`: the document's property sets, written in the head.
    JsonWriter(Output& out, std::string file, std::vector<host::PropertySet> propertySets = {})
        : out_(out), file_(std::move(file)), propertySets_(std::move(propertySets)) {}
    void OnProperties(const std::vector<host::DocumentProperty>& properties) override;
    void OnSlide(const host::Slide& slide) override;

    // `more`: members added to the tail (the damage a read went past).
    void Finish(const std::vector<host::FontUse>& fonts, int slideCount, const Json& more = Json::object());
    void FinishWithError(const host::Error& error, const std::vector<host::FontUse>& fonts,
                         const Json& more = Json::object());

private:
    void Head(const Json& properties);
    void Write(const Json& value);
    void Open(const Json& object);
    void WriteMore(const Json& more);
    void WriteMasters();

    Output& out_;
    std::string file_;
    std::vector<host::PropertySet> propertySets_;
    bool headWritten_ = false;
    int slidesWritten_ = 0;
    std::vector<std::shared_ptr<const host::KeptMaster>> masters_;  // shown by the slides written
};

// The same JSON text as everywhere in ppt7: compact, invalid UTF-8 replaced.
std::string Dump(const Json& value);

}  // namespace ppt7::cli

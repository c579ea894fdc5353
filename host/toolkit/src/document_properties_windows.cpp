// Document properties on Windows: not read yet. The property sets are read
// with libgsf's property-set reader (document_properties.cpp), which this
// build does not have; until a reader of its own exists, a document on
// Windows shows no property sets (ppt7 info and ppt7 json leave them out).
// The filter's own property output, the text properties it hands on with
// the first slide, is unaffected.
#include "ppt7/host/document_properties.h"

#include <cstdio>

#include "ppt7/host/document.h"

namespace ppt7::host {

std::string DurationText(int64_t seconds) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

PropertySet ReadPropertySet(const std::string& key, const std::vector<uint8_t>&) { return PropertySet{key, {}}; }

std::vector<PropertySet> ReadPropertySets(const Document&) { return {}; }

}  // namespace ppt7::host

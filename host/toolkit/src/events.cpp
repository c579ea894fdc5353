// Names of the document properties by host property id.
#include "ppt7/host/events.h"

namespace ppt7::host {

const char* PropertyName(uint32_t hostId) {
    switch (hostId) {
        case KX_PROP_TITLE: return "title";
        case KX_PROP_SUBJECT: return "subject";
        case KX_PROP_AUTHOR: return "author";
        case KX_PROP_KEYWORDS: return "keywords";
        case KX_PROP_LAST_AUTHOR: return "lastAuthor";
        case KX_PROP_REVISION: return "revision";
        default: return "property";
    }
}

}  // namespace ppt7::host

// Parsing and testing of slide lists.
#include "slide_selection.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <stdexcept>

namespace ppt7::cli {

namespace {

// Turns a slide list into inclusive ranges, then answers whether a slide is in them and which
// named slides a deck lacks. The ranges stay in the order given, unsorted and unmerged, and an end
// of -1 means open; an empty list of ranges selects every slide. Number checks each bound, quoting
// the whole list in its errors. Its limit of nine digits keeps values at 999999999 or less, so
// stoi cannot overflow.
int Number(const std::string& text, const std::string& whole) {
    if (text.empty() || text.size() > 9)
        throw std::invalid_argument("bad slide list \"" + whole + "\": expected numbers like 1-3,7");
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            throw std::invalid_argument("bad slide list \"" + whole + "\": \"" + text + "\" is not a slide number");
    int n = std::stoi(text);
    if (n < 1) throw std::invalid_argument("bad slide list \"" + whole + "\": slides are numbered from 1");
    return n;
}

}  // namespace

SlideSelection SlideSelection::Parse(const std::string& text) {
    SlideSelection selection;
    size_t start = 0;
    // Equality is let in so that an empty last part is seen: "1," leaves start at 2, the size, and
    // Number rejects the empty text.
    while (start <= text.size()) {
        size_t comma = text.find(',', start);
        std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        size_t dash = part.find('-');
        if (dash == std::string::npos) {
            int n = Number(part, text);
            selection.ranges_.emplace_back(n, n);
        } else {
            int first = Number(part.substr(0, dash), text);
            std::string rest = part.substr(dash + 1);
            // "5-" is open-ended, while "-3" has already failed on its empty first number.
            int last = rest.empty() ? -1 : Number(rest, text);
            if (last != -1 && last < first)
                throw std::invalid_argument("bad slide list \"" + text + "\": " + part + " runs backwards");
            selection.ranges_.emplace_back(first, last);
        }
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return selection;
}

std::string SlideSelection::Beyond(int count) const {
    std::string text;
    for (const auto& [first, last] : ranges_) {
        // "5-" names slide 5 and whatever follows: beyond only when 5 is.
        int from = std::max(first, count + 1);
        // With 10 slides, "8-12" starts from 11 and gives "11-12"; "3-7" ends before 11 and is
        // skipped.
        if (last != -1 && last < from) continue;
        if (last == -1 && first <= count) continue;
        std::string part = std::to_string(from);
        if (last == -1)
            part += "-";
        else if (last > from)
            part += "-" + std::to_string(last);
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

bool SlideSelection::Contains(int slide) const {
    // No ranges means that no selection was made, so every slide passes.
    if (ranges_.empty()) return true;
    for (const auto& [first, last] : ranges_)
        if (slide >= first && (last == -1 || slide <= last)) return true;
    return false;
}

}  // namespace ppt7::cli

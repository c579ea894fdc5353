// The --slides option: "1-3,7", "5-" (from 5 to the end), or all slides.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace ppt7::cli {

class SlideSelection {
public:
    SlideSelection() = default;  // every slide
    // Throws std::invalid_argument with a message for a malformed list.
    static SlideSelection Parse(const std::string& text);

    bool Contains(int slide) const;
    // The slides named that a deck of `count` slides has not, as a list
    // ("9", "43-50", "7, 12-"); empty when it has them all.
    std::string Beyond(int count) const;
    bool all() const { return ranges_.empty(); }
    // The one slide the list names ("5", "5-5"), or 0 when it names more or all.
    int single() const {
        int one = 0;
        for (const auto& [first, last] : ranges_) {
            if (first != last || (one != 0 && one != first)) return 0;
            one = first;
        }
        return one;
    }

private:
    std::vector<std::pair<int, int>> ranges_;  // inclusive; second -1: to the end
};

}  // namespace ppt7::cli

// A deck of one picture a slide, drawn to PNG.
#include "picture_deck.h"

#include <algorithm>
#include <cstdio>

namespace ppt7::clitest {

test::PresentationPlan PictureDeck(const std::vector<test::Bytes>& pictures, size_t perSlide) {
    test::PresentationPlan plan;
    plan.mainMaster.style.fillColour = 0xFE808080u;  // grey
    plan.pictures = pictures;
    // Rounds up, so a last slide may be partly filled: 5 pictures at 2 a slide give (5 + 1) / 2 =
    // 3 slides. `perSlide` must be at least 1; no pictures give no slides.
    plan.slides.resize((pictures.size() + perSlide - 1) / perSlide);
    for (size_t i = 0; i < plan.slides.size(); ++i) {
        plan.slides[i].identifier = 256 + static_cast<uint32_t>(i);
        uint32_t first = static_cast<uint32_t>(i * perSlide);
        // Stops the last slide at the end of the list: in that example slide index 2 gets first 4
        // and end min(5, 6) = 5.
        uint32_t end = static_cast<uint32_t>(std::min(pictures.size(), (i + 1) * perSlide));
        plan.slides[i].body = [first, end](test::StreamWriter& w) {
            for (uint32_t index = first; index < end; ++index) {
                test::ShapeFields shape;
                // The frame is the same for each picture, so those sharing a slide lie on top of
                // one another.
                shape.frame = {1200, 1200, 2400, 2400};
                shape.pictureFlag = 1;
                test::Shape(w, shape);
                test::Style(w, test::StyleFields{});
                test::Crop(w, 0, 0, 0, 0);
                test::PictureRef(w, index);
            }
        };
    }
    return plan;
}

Result RenderPictureDeck(const ScratchDir& dir, const std::vector<test::Bytes>& pictures,
                         const std::vector<std::string>& command, size_t perSlide) {
    std::string deck = dir.Write("deck.ppt", CompoundDeck(PictureDeck(pictures, perSlide)));
    std::vector<std::string> args = {"render", deck, "-o", dir / "out", "--format", "png"};
    if (command.empty()) return Ppt7(args);
    // Through another program (prlimit, say) that runs the command.
    std::vector<std::string> through(command.begin() + 1, command.end());
    // The wrapper's own options come first, then the ppt7 program, then its arguments. command[0]
    // must be a path, as RunProgram does not search for it.
    through.push_back(PPT7_CLI);
    through.insert(through.end(), args.begin(), args.end());
    return RunProgram(command[0], through);
}

std::string SlidePng(const ScratchDir& dir, size_t n) {
    char name[32];
    // Matches the names rendering gives for deck.ppt: n = 3 is out/deck-003.png.
    std::snprintf(name, sizeof name, "out/deck-%03zu.png", n);
    return dir / name;
}

}  // namespace ppt7::clitest

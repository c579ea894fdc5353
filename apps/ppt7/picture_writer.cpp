// PictureWriter: each picture of a deck as a file of its own.
#include "picture_writer.h"

#include <cstdio>
#include <filesystem>
#include <utility>
#include <variant>
#include <vector>

#include "commands.h"
#include "file_names.h"
#include "output.h"
#include "ppt7/host/picture_type.h"

namespace ppt7::cli {

// Names each picture at its first appearance in the slides handed over, then writes it at its
// first appearance on a selected slide. names_ and written_ carry this from call to call, keyed by
// data position, so slides must come in deck order and unselected ones must be passed too, or the
// names change.
void PictureWriter::OnSlide(const host::Slide& slide) {
    const bool selected = selected_(slide.number);
    int index = 0;
    host::ForEachObject(slide, [&](const host::SlideObject& object) {
        const auto* picture = std::get_if<host::Picture>(&object);
        if (picture == nullptr) return;
        const auto& p = picture->source;
        auto [named, first] = names_.try_emplace(p.dataPosition);
        if (first) {
            // Only pictures not seen before are counted: if slide 3 shows one from slide 1 and
            // then a new one, the new one is slide003-1.
            ++index;
            char name[32];
            std::snprintf(name, sizeof name, "slide%03d-%d", slide.number, index);
            named->second = name;
        }
        // The position is marked before the stream is checked, so a skipped picture is reported
        // once.
        if (!selected || !written_.insert(p.dataPosition).second) return;
        if (p.streamName != KX_STREAM_NAME) {
            Report(document_.name() + ": slide " + std::to_string(slide.number) + ": picture in stream \"" +
                   p.streamName + "\" skipped");
            return;
        }
        std::vector<uint8_t> bytes = document_.ReadStream(p.dataPosition, p.dataLength);
        host::PictureType type = host::SniffPicture(bytes.data(), bytes.size());
        size_t length = bytes.size();
        // Shown at the size of its frame (a fill has none).
        host::PictureSize size{p.frameWidth, p.frameHeight};
        const host::Rect& at = p.placement;
        // The unsigned subtraction gives the right span for negative edges too: left -100 and
        // right 500 give 600.
        if ((size.width == 0 || size.height == 0) && at.right > at.left && at.bottom > at.top)
            size = {static_cast<uint32_t>(at.right) - static_cast<uint32_t>(at.left),
                    static_cast<uint32_t>(at.bottom) - static_cast<uint32_t>(at.top)};
        bytes = host::PictureFileBytes(type, std::move(bytes), size);
        std::string path = NameOf(PathOf(directory_) / (named->second + "." + type.extension));
        WriteFileAtomically(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
        std::string sizes = std::to_string(bytes.size()) + " bytes";
        if (bytes.size() != length) sizes += " (" + std::to_string(length) + " in the presentation)";
        std::printf("%s\t%s\t%s\n", path.c_str(), type.name.c_str(), sizes.c_str());
    });
}

}  // namespace ppt7::cli

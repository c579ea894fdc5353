// The characters of the text: each character the filter sends added to the
// text the sink takes in place (or to the pending text event), and the
// short way of printable ASCII that the routine of reader_routines.cpp
// takes after such a character (ReaderImpl::fastText).
#include "reader_impl.h"

namespace ppt7::host {

// ----- ReaderImpl: the characters of the text -----------------------------

void ReaderImpl::CharOut(uint32_t code) {
    ++counts.bytes;
    if (inProperty) {
        if (code != 0) decoder.Append(property.text, code, KX_CHARSET_SINGLE);
        return;
    }
    if (picture && !pictureTagOpen) FlushPicture();
    if (!textTargetAsked) {
        textTarget = sink.TextTarget();
        textTargetAsked = true;
    }
    std::string& target = textTarget != nullptr ? *textTarget : pendingText;
    decoder.Append(target, code, textCharSet, textSymbols);
    // Printable ASCII takes the short way only outside symbol fonts.
    if (options.observer == nullptr && !picture && textSymbols == nullptr) fastText = &target;
}

void ReaderImpl::FlushText() {
    if (pendingText.empty()) return;
    TextEvent text{std::move(pendingText)};
    pendingText.clear();
    sink.OnEvent(Event(std::move(text)));
    Sent();
}

}  // namespace ppt7::host

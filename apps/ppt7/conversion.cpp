// One document through the filter, the reader and the assembler.
#include "conversion.h"

#include <ctime>

#include "ppt7/host/error.h"
#include "ppt7/host/picture_type.h"

namespace ppt7::cli {

namespace {

// The current local time through strftime. Text that does not fit the 64 bytes makes strftime
// return 0, so the result is then an empty string.
std::string Now(const char* format) {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[64];
    size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

// Passes on the selected slides, counting what it sees.
class Selecting final : public host::SlideHandler {
public:
    // Selection, handler and stats are kept by reference, so they must outlive this object.
    Selecting(const SlideSelection& selection, host::SlideHandler& inner, ConversionStats& stats, bool count)
        : selection_(selection), inner_(inner), stats_(stats), count_(count) {}
    void OnProperties(const std::vector<host::DocumentProperty>& properties) override {
        inner_.OnProperties(properties);
    }
    void OnSlide(const host::Slide& slide) override {
        // Losses found since the previous slide are told first, which keeps onLost in deck order
        // with the slides handed on.
        TellLost();
        // Counted before the selection is checked, because deckSlides() adds the lost slides to
        // this number: 9 read and 1 lost make a deck of 10, whatever was selected.
        ++stats_.slides;
        if (!selection_.Contains(slide.number)) return;
        if (count_) stats_.characters += CountCharacters(slide);
        inner_.OnSlide(slide);
    }

    // The slides lost since the last call, to onLost.
    void TellLost() {
        if (reader_ == nullptr || !onLost_) return;
        const std::vector<host::Damage>& lost = reader_->damage();
        // told_ is an index into the reader's growing damage list and moves past unselected slides
        // too, so no loss is told twice.
        for (; told_ < lost.size(); ++told_)
            if (selection_.Contains(lost[told_].slide)) onLost_(lost[told_]);
    }
    // Set after construction because the reader is built on the assembler, which is itself built
    // on this object. Until then TellLost does nothing.
    void Watch(const host::Reader* reader, std::function<void(const host::Damage&)> onLost) {
        reader_ = reader;
        onLost_ = std::move(onLost);
    }

private:
    const host::Reader* reader_ = nullptr;
    std::function<void(const host::Damage&)> onLost_;
    size_t told_ = 0;
    const SlideSelection& selection_;
    host::SlideHandler& inner_;
    ConversionStats& stats_;
    bool count_;
};

}  // namespace

uint64_t CountCharacters(const host::Slide& slide) {
    uint64_t n = 0;
    host::ForEachObject(slide, [&n](const host::SlideObject& object) {
        if (const auto* frame = std::get_if<host::TextFrame>(&object))
            for (const auto& paragraph : frame->paragraphs)
                for (const auto& run : paragraph.runs) {
                    // Characters are the bytes that do not continue a UTF-8 sequence.
                    uint64_t continuing = 0;
                    // Continuation bytes have 10 as their top bits: "é" is C3 A9, two bytes of
                    // which one continues, so it counts as 1.
                    for (unsigned char c : run.text) continuing += (c & 0xC0) == 0x80;
                    n += run.text.size() - continuing;
                }
    });
    return n;
}

host::AssemblerOptions AssemblerOptionsFor(const ConversionOptions& options, const host::Document& document) {
    host::AssemblerOptions a;
    // With Placeholders, both texts keep the defaults of AssemblerOptions.
    if (options.fields == FieldMode::Now) {
        a.dateText = Now("%Y-%m-%d");
        a.timeText = Now("%H:%M");
    }
    // The callback holds the document by reference, so the options must not be used after the
    // document is gone.
    a.sniff = [&document](const host::PictureEvent& p) {
        if (p.streamName != KX_STREAM_NAME) return std::string("unknown");
        // At most the first 600 bytes are read to tell the type; a picture of 200 bytes is read
        // whole.
        std::vector<uint8_t> head = document.ReadStream(p.dataPosition, std::min<uint32_t>(p.dataLength, 600));
        return host::SniffPicture(head.data(), head.size()).name;
    };
    return a;
}

// Slides go from the reader through the assembler and Selecting to `handler`. The counts in
// `stats` are added to, not reset, so each document needs a fresh one.
void Convert(const ConversionOptions& options, host::Document& document, host::SlideHandler& handler,
             ConversionStats& stats) {
    Selecting selecting(options.slides, handler, stats, options.countCharacters);
    host::SlideAssembler assembler(selecting, AssemblerOptionsFor(options, document));
    host::Reader reader(options.library, assembler);
    selecting.Watch(&reader, options.onLost);
    reader.SetPositionFallback([&document] { return document.streamPosition(); });
    reader.SetTextOnly(options.textOnly);
    reader.SetAmplificationLimit(options.limit);
    reader.SetMasterObjects(options.masterObjects);
    // The options are copied, changed in one member and set again, so the others keep their
    // values.
    host::ReaderOptions settings = reader.options();
    settings.streamBytes = [&document](uint32_t offset, uint32_t length) { return document.ReadStream(offset, length); };
    reader.SetOptions(std::move(settings));
    reader.SetFileCheck([&document] { return document.fileFailure(); });
    if (options.salvage)
        reader.SetSalvage(
            [&document](uint32_t offset, uint32_t length) { return document.ReadStream(offset, length); });
    if (options.deadline) reader.SetDeadline(*options.deadline);
    // Filled in before Open, so that the caller has them even when opening fails.
    stats.missingBytes = document.missingBytes();
    stats.laterFormatCopy = document.laterFormatCopy();
    if (stats.missingBytes != 0) reader.SetDataEnd(document.streamSize());
    // Run on success and on failure alike, since callers report from `stats` after an error too.
    // TellLost is needed here for losses after the last slide read, which no OnSlide follows.
    auto finish = [&] {
        selecting.TellLost();
        stats.fonts = assembler.fonts();
        stats.lost = reader.damage();
    };
    try {
        try {
            reader.Open(document.file(), document.name(), document.streamSize());
        } catch (const host::Error& e) {
            // Only damage in a stream known to be cut gets the message below; other errors pass
            // unchanged.
            if (e.kind() != host::ErrorKind::Damaged || stats.missingBytes == 0) throw;
            throw host::Error(host::ErrorKind::Damaged, document.name(),
                              "damaged data: the presentation stream is cut " + std::to_string(stats.missingBytes) +
                                  " bytes before its end, where its index is: nothing of it can be read",
                              document.streamSize());
        }
        // DamageMessages mentions the cut only when this is set, so a failed Open does not report
        // it twice.
        stats.opened = true;
        reader.ReadToEnd();
    } catch (...) {
        finish();
        throw;
    }
    finish();
    // Reached only when nothing was thrown; ReportAfterRead relies on it before it compares the
    // selection with the size of the deck.
    stats.complete = true;
}

}  // namespace ppt7::cli

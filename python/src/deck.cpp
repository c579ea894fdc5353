// Deck: a presentation read into memory, written out by the command's writers.
#include "deck.h"


#include <algorithm>
#include <cstdio>
#include <set>
#include <variant>

#include "commands.h"
#include "exit_status.h"
#include "info_collector.h"
#include "json_writer.h"
#include "output.h"
#include "ppt7/host/picture_type.h"
#include "text_writer.h"

namespace ppt7::python {

namespace {

// An Output that keeps what is written.
class StringOutput final : public cli::Output {
public:
    void Write(std::string_view text) override { text_ += text; }
    // Handed out by mutable reference so that a caller done writing can move the string out
    // instead of copying it.
    std::string& text() { return text_; }

private:
    std::string text_;
};

}  // namespace

// Keeps the properties and every slide as the assembler hands them on.
struct Deck::Recorder final : host::SlideHandler {
    // Holds the deck by reference, so it must not outlive it; in Read both are locals and the
    // recorder goes first.
    explicit Recorder(Deck& deck) : deck_(deck) {}
    void OnProperties(const std::vector<host::DocumentProperty>& properties) override {
        deck_.propertiesSeen_ = true;
        deck_.properties_ = properties;
    }
    // Slides are kept in order of arrival, and the index taken by SlideText, SlideJson and
    // MasterJson is a position in this vector, not slide.number.
    void OnSlide(const host::Slide& slide) override { deck_.slides_.push_back(slide); }
    Deck& deck_;
};

std::unique_ptr<Deck> Deck::Read(std::unique_ptr<host::Document> document, const cli::ConversionOptions& options) {
    std::unique_ptr<Deck> deck(new Deck(std::move(document)));
    // Read before the conversion and outside the try: the sets are there even when the conversion
    // stops early, and an error here leaves Read without a deck.
    deck->propertySets_ = host::ReadPropertySets(*deck->document_);
    Recorder recorder(*deck);
    cli::ConversionStats& stats = deck->stats_;
    try {
        cli::Convert(options, *deck->document_, recorder, stats);
    } catch (const host::Error& e) {
        // An error that does not keep what was read goes on to the caller and the half-filled deck
        // is destroyed. For the others the slides recorded so far stay, and error_ and stopped_
        // are set together, so stopped_ implies that error_ has a value.
        if (!cli::KeepsWhatWasRead(e)) throw;
        deck->error_ = e;
        deck->stopped_ = true;
    }
    // Slides lost, or the end cut off: damaged too, as the command's status says.
    if (!deck->error_ && stats.damaged()) {
        // Reached only when no error stopped the reading, so the stopping error is not overwritten
        // and stopped_ stays false. The position is that of the first lost slide, or empty when
        // none is listed; front() on the messages needs at least one whenever damaged() is true.
        std::optional<uint32_t> position;
        if (!stats.lost.empty()) position = stats.lost.front().position;
        deck->error_ =
            host::Error(host::ErrorKind::Damaged, deck->name(), cli::DamageMessages(stats).front(), position);
    }
    return deck;
}

std::string Deck::Text(bool withMaster) const {
    StringOutput out;
    cli::TextWriter writer(out, withMaster);
    for (const host::Slide& slide : slides_) writer.OnSlide(slide);
    return std::move(out.text());
}

std::string Deck::Json() const {
    StringOutput out;
    cli::JsonWriter writer(out, name(), propertySets_);
    // The flag tells properties that never arrived from a list that arrived empty.
    if (propertiesSeen_) writer.OnProperties(properties_);
    for (const host::Slide& slide : slides_) writer.OnSlide(slide);
    // Tests stopped_ rather than error_, because a deck read past its damage also has an error_
    // but still ends as a finished document with its slide count.
    if (stopped_)
        writer.FinishWithError(*error_, stats_.fonts, cli::DamageJson(stats_));
    else
        writer.Finish(stats_.fonts, stats_.slides, cli::DamageJson(stats_));
    return std::move(out.text());
}

std::string Deck::InfoJson() const {
    // As `ppt7 info`: nothing to tell of a deck the filter could not open.
    if (stopped_ && !stats_.opened) throw *error_;
    cli::InfoCollector info(propertySets_);
    if (propertiesSeen_) info.OnProperties(properties_);
    for (const host::Slide& slide : slides_) info.OnSlide(slide);
    cli::Json j = info.ToJson(name(), compound(), stats_);
    j.update(cli::DamageJson(stats_));
    if (stopped_) j["error"] = cli::StopJson(*error_);
    return cli::Dump(j) + "\n";
}

std::string Deck::SlideText(size_t i, bool withMaster) const {
    StringOutput out;
    cli::TextWriter writer(out, withMaster);
    // at() throws std::out_of_range for an index past the last slide.
    writer.OnSlide(slides_.at(i));
    return std::move(out.text());
}

std::string Deck::SlideJson(size_t i) const { return cli::Dump(cli::ToJson(slides_.at(i))); }

std::string Deck::MasterJson(size_t i) const {
    const host::Slide& slide = slides_.at(i);
    // The word null is itself valid JSON, so the result parses whether or not the slide has a
    // master.
    return slide.master ? cli::Dump(cli::ToJson(*slide.master)) : std::string("null");
}

std::vector<std::pair<std::string, std::vector<uint8_t>>> Deck::Render(const cli::RenderLibrary& library,
                                                                       const render::RenderSettings& settings,
                                                                       const std::vector<int>& numbers,
                                                                       std::vector<std::string>& warnings) const {
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // Pictures in another stream give empty bytes. The lock is held for the one read only, so
    // drawing does not keep other threads from the document.
    auto pictures = [this](const host::PictureEvent& p) {
        if (p.streamName != KX_STREAM_NAME) return std::vector<uint8_t>{};
        std::lock_guard<std::mutex> guard(documentLock_);
        return document_->ReadStream(p.dataPosition, p.dataLength);
    };
    auto sink = [&files](const std::string& name, const std::vector<uint8_t>& bytes) {
        files.emplace_back(name, bytes);
        return true;
    };
    auto warn = [&warnings](const std::string& message) { warnings.push_back(message); };
    std::unique_ptr<render::DeckRenderer> renderer = library.Create(settings, pictures, sink, warn);
    renderer->SetProperties(properties_);
    // Numbers are matched against slide.number and the deck's order is kept: {5, 2, 2} draws slide
    // 2 once and then slide 5, if the deck holds them in that order. A number that no slide has is
    // passed over silently.
    for (const host::Slide& slide : slides_)
        if (numbers.empty() || std::find(numbers.begin(), numbers.end(), slide.number) != numbers.end())
            renderer->AddSlide(slide);
    renderer->Finish();
    return files;
}

void Deck::WritePptx(const cli::PptxLibrary& library, const std::string& path) const {
    std::unique_ptr<pptx::PackageWriter> writer = library.Create(path, [this](const host::PictureEvent& p) {
        if (p.streamName != KX_STREAM_NAME) return std::vector<uint8_t>{};
        std::lock_guard<std::mutex> guard(documentLock_);
        return document_->ReadStream(p.dataPosition, p.dataLength);
    });
    writer->SetPropertySets(propertySets_);
    // Passed on without asking propertiesSeen_, so the writer gets an empty list when none
    // arrived.
    writer->OnProperties(properties_);
    for (const host::Slide& slide : slides_) writer->OnSlide(slide);
    std::string why;
    if (!writer->Finish(&why)) throw host::Error(host::ErrorKind::Output, path, "cannot be written: " + why);
}

std::vector<PictureEntry> Deck::Pictures() const {
    // As `ppt7 pictures`: each picture once, numbered within its slide,
    // those outside the presentation stream counted but not listed.
    std::vector<PictureEntry> pictures;
    // Shared by all slides: a picture met again on a later slide is neither listed nor numbered
    // there.
    std::set<uint32_t> seen;
    for (const host::Slide& slide : slides_) {
        int index = 0;
        host::ForEachObject(slide, [&](const host::SlideObject& object) {
            const auto* picture = std::get_if<host::Picture>(&object);
            if (picture == nullptr) return;
            const host::PictureEvent& p = picture->source;
            if (!seen.insert(p.dataPosition).second) return;
            // Counted before the stream is checked, so names can have gaps: if the second of three
            // new pictures on slide 3 lies elsewhere, the numbers used are 1 and 3.
            ++index;
            if (p.streamName != KX_STREAM_NAME) return;
            std::vector<uint8_t> head;
            {
                std::lock_guard<std::mutex> guard(documentLock_);
                // At most the first 600 bytes are read, since only the type is needed here;
                // PictureFile reads the whole picture.
                head = document_->ReadStream(p.dataPosition, std::min<uint32_t>(p.dataLength, 600));
            }
            host::PictureType type = host::SniffPicture(head.data(), head.size());
            char name[64];
            std::snprintf(name, sizeof name, "slide%03d-%d.%s", slide.number, index, type.extension.c_str());
            // Shown at the size of its frame (a fill has none), as `ppt7 pictures` writes it.
            host::PictureSize size{p.frameWidth, p.frameHeight};
            const host::Rect& at = p.placement;
            // The placement stands in only when a frame side is zero and the rectangle has a
            // positive extent; otherwise the size stays as it was. Subtracting as uint32_t avoids
            // signed overflow for far-apart edges: left -100 and right 500 still give 600, modulo
            // 2^32.
            if ((size.width == 0 || size.height == 0) && at.right > at.left && at.bottom > at.top)
                size = {static_cast<uint32_t>(at.right) - static_cast<uint32_t>(at.left),
                        static_cast<uint32_t>(at.bottom) - static_cast<uint32_t>(at.top)};
            pictures.push_back(PictureEntry{name, type.name, slide.number, p.dataPosition, p.dataLength, size});
        });
    }
    return pictures;
}

std::vector<uint8_t> Deck::PictureFile(const PictureEntry& picture) const {
    std::vector<uint8_t> bytes;
    {
        // Position and length are used as given, so the entry should come from Pictures() of this
        // same deck.
        std::lock_guard<std::mutex> guard(documentLock_);
        bytes = document_->ReadStream(picture.position, picture.length);
    }
    // The type must be found before the bytes are moved away in the next statement.
    host::PictureType type = host::SniffPicture(bytes.data(), bytes.size());
    return host::PictureFileBytes(type, std::move(bytes), picture.size);
}

}  // namespace ppt7::python

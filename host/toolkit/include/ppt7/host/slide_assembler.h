// SlideAssembler: an EventSink that gathers the events of each slide into a
// Slide and hands it on when the slide is complete. Only one slide is held at
// a time, so a deck of any length is read in constant memory.
//
// A slide the filter could not finish (damaged data) is never handed on.
//
// Each object gets its role (ObjectRole): text frames their placeholder kind
// from their frame flags at once; every object, at the next stop of the
// reading (the Reader's ReadingState), whether it came from the master, and
// the master's date, slide-number and footer placeholders their kind.
//
// When the Reader keeps masters (MasterObjects::Kept), the first slide that
// shows a master in a given state hands its master's objects to a KeptMaster
// (Slide::master), which every later slide in that state shares; a
// slide-number field is each slide's own (Slide::masterFields).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ppt7/host/events.h"
#include "ppt7/host/slide_model.h"

namespace ppt7::host {

class SlideHandler {
public:
    virtual ~SlideHandler() = default;
    // Once, before the first slide: the document properties.
    virtual void OnProperties(const std::vector<DocumentProperty>&) {}
    virtual void OnSlide(const Slide& slide) = 0;
};

struct AssemblerOptions {
    // What a generated date and time field become in the text.
    std::string dateText = "<date>";
    std::string timeText = "<time>";
    // Names the type of a picture from its bytes (empty: "unknown").
    std::function<std::string(const PictureEvent&)> sniff;
};

class SlideAssembler : public EventSink {
public:
    SlideAssembler(SlideHandler& handler, AssemblerOptions options = {});
    void OnEvent(const Event& event) override;
    // The text of the current run, which characters join in place.
    std::string* TextTarget() override;

    // Fonts in the order of their first use, with their character sets.
    const std::vector<FontUse>& fonts() const { return fonts_; }
    const std::vector<DocumentProperty>& properties() const { return properties_; }
    int slidesDone() const { return slidesDone_; }

private:
    struct Visitor;
    void EndObject();
    void EndSlide();
    void PropertiesDone();
    Paragraph& CurrentParagraph();
    // Changes the format of the current paragraph (a new shared copy when
    // the change makes a difference).
    template <typename Change>
    void ChangeParagraph(Change&& change);
    void AddText(const std::string& text);
    void AddField(RunField field, const std::string& text);
    // The run that text joins now (begun when the format changed), or
    // nullptr outside a text frame.
    std::string* RunText();

    SlideHandler& handler_;
    AssemblerOptions options_;
    std::vector<FontUse> fonts_;
    std::vector<DocumentProperty> properties_;
    bool propertiesSent_ = false;
    int slidesDone_ = 0;

    bool inSlide_ = false;
    std::string discarded_;  // characters outside a text frame
    Slide slide_;
    // The object being drawn.
    Pen pen_;
    LineEnds lineEnds_;  // the next outline's, until the object ends
    Brush brush_;
    std::vector<Transform> transform_;
    uint32_t rop_ = 13, backgroundMode_ = 1;
    std::optional<Shape> shape_;
    std::vector<Picture> pictures_;
    std::optional<TextFrame> frame_;
    std::optional<Transform> pendingTurn_;
    bool inPath_ = false;
    // Text state inside a frame.
    RunFormat format_;
    std::shared_ptr<const RunFormat> sharedFormat_;  // the last run format shared
    bool paragraphOpen_ = false;
    std::optional<Bullet> pendingBullet_;
    bool inTabs_ = false;
    std::optional<Colour> pendingBackground_;
    std::optional<PatternEvent> pendingPattern_;
    std::optional<GradientEvent> pendingGradient_;
    // What the reading state at the last stop said, and the objects of the
    // slide that no stop has described yet (from this index on).
    bool masterPhaseBefore_ = false;
    uint8_t placeholderBefore_ = 0;
    size_t undescribed_ = 0;
    void Describe(const ReadingState& state);

    // Kept masters (MasterShown): those read so far by id, and the one whose
    // objects the current slide is reading.
    std::vector<std::shared_ptr<const KeptMaster>> masters_;
    int collecting_ = 0;
    void ShowMaster(const MasterShown& shown);
    // The master phase has ended: its objects leave the slide for a KeptMaster.
    void KeepMaster();
    uint32_t masterRef_ = 0;  // the master the slide shows, by the last reading state
};

}  // namespace ppt7::host

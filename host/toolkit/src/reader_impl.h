// The inside of a Reader: the filter instance, the state of the reading and
// the handlers of the output routines, which turn each call into events.
#pragma once

#include <array>
#include <cstring>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ppt7/host/reader.h"
#include "ppt7/host/text_decoder.h"

namespace ppt7::host {

// A 32-bit value of a KxGetData copy, in the host's byte order.
inline uint32_t SavedWord(const uint8_t* data, size_t offset) {
    uint32_t v;
    std::memcpy(&v, data + offset, sizeof v);
    return v;
}

struct ReaderImpl {
    ReaderImpl(std::shared_ptr<const FilterLibrary> library, EventSink& sink, ReaderOptions options);

    // Installs the output routines and the user words on the instance.
    void InstallRoutines();
    // The KX_OPEN_* bits the Reader's options ask for.
    uint32_t OpenOptions() const { return options.lineEnds && !options.textOnly ? KX_OPEN_LINE_ENDS : 0u; }

    void Emit(Event event);
    // After every event handed to the sink: the text target is asked anew.
    void Sent();
    void RethrowFailure();
    void FlushText();
    void FlushPicture();
    [[noreturn]] void ThrowDamaged(const std::string& what);
    // Where reading stopped: the filter's position, the fallback's, no
    // further than the end of the data.
    std::optional<uint32_t> StoppedAt();
    std::optional<uint32_t> AskPosition();
    // The ReadingState of the stop the filter has just returned at.
    void SendReadingState();
    // The state of every later stop of the section, once the reading is past
    // the master phase and the slide's body start (cleared at every section
    // start and restore).
    std::optional<ReadingState> slidePhaseState;

    // Output routine handlers, one per host routine.
    void CharOut(uint32_t code);
    void SpecialCharOut(uint32_t code);
    void TabStop(const TabStopInfo* stop);
    int16_t BreakOut(uint32_t code);
    void SectionKind();
    void Abort();
    void PaletteBegin();
    void PaletteEntry(uint32_t r, uint32_t g, uint32_t b);
    void PaletteEnd();
    void FontName(const char* name);
    void DrawingHeaderOut(const DrawingHeader* header);
    void DrawObject(uint32_t code, uint16_t size, const void* data);
    void DrawAttr(uint32_t code, uint16_t size, const void* data);
    void LineEnds(const LineEndsInfo* ends);
    void GraphicObject(const GraphicDescriptor* descriptor);
    void TagOpen(uint32_t kind, uint32_t id, const void* data);
    void TagClose(uint32_t kind, uint32_t id);
    void Bullet(const BulletInfo* bullet);
    void GraphicPlacementOut(uint32_t tag, const GraphicPlacement* placement);
    void TextColour(uint32_t colour);
    void CharSet(uint32_t charSet);
    void PatternBitmapOut(const PatternBitmap* bitmap, uint32_t* id);
    void GradientFill(const GradientInfo* gradient, uint32_t* id);
    void TextAttr(uint32_t code, uint32_t a, uint32_t b, uint32_t c);

    std::shared_ptr<const FilterLibrary> library;
    EventSink& sink;
    ReaderOptions options;  // the Reader's settings, carried from one Open to the next
    // What a handler threw while the filter was calling; rethrown once the
    // entry point has returned.
    std::exception_ptr failure;
    // Throws Error(ReadError) when the file failed.
    void CheckFile(const std::optional<uint32_t>& at);
    // Throws Error(Stopped) once the deadline has passed.
    void CheckDeadline();
    TextDecoder decoder;

    KxProc* proc = nullptr;
    HostFile* file = nullptr;
    std::string name;
    FilterInfo info{};
    bool open = false;
    uint64_t inputBytes = 0;
    ReadCounts counts;                   // bytes: all but the characters of the short way, added by FlushFast
    std::vector<uint32_t> mastersDrawn;  // MasterObjects::Once: the masters drawn so far
    // At an object break: throws Error(Amplified) when the output passed the limit.
    void CheckAmplification();
    // At the section start: passes over the master phase when the master's objects are not wanted.
    void PassOverMaster();

    // MasterObjects::Kept (reader_masters.cpp). A master read to be kept:
    // the saved state at the section start that read it and at its phase's
    // end, under the key of what its output depends on.
    using SaveBytes = std::array<uint8_t, KX_SAVE_DATA_SIZE>;
    struct KeptState {
        int id = 0;
        SaveBytes before{}, after{};
        bool readsTabs = false;  // it draws text frames: the tab stops left open are part of its state
    };
    std::map<std::string, std::vector<KeptState>> keptMasters;
    int nextMasterId = 1;
    // The master being read now: its key and the state at the section
    // start, and at the last stop inside its phase.
    struct PendingMaster {
        std::string key;
        SaveBytes before{};
        std::optional<SaveBytes> last;
        bool sectionStart = true;  // the next stop noted is the section start's own
    };
    std::optional<PendingMaster> pendingMaster;
    // The key of the master phase that `data` (a section start's state)
    // begins.
    std::string MasterKey(const uint8_t* data) const;
    // Passes over a master read before in this state (true), or notes it as
    // the one to keep; sends MasterShown either way.
    bool KeepMaster(uint8_t* data);
    // At every stop: the end of the phase of the master being kept.
    void NoteMasterStop(const uint8_t* data, bool atBodyStart);
    // The reading state where the current slide began (with salvage): a
    // KxGetData copy, kept in place.
    std::array<uint8_t, KX_SAVE_DATA_SIZE> slideStart{};
    bool slideStartKept = false;
    // Where the current slide's container ends (the next one begins), when
    // its header says so.
    std::optional<uint64_t> slideEnd;
    bool littleEndian = true;  // the stream's byte order
    // A section or end break not handed to the sink yet.
    std::optional<Stop> heldBreak;
    void KeepSlideStart(bool atOpen);
    // Whether the filter's walk of the current slide went past the slide's
    // container: a section break elsewhere than at its end, or the end of
    // the slides where another slide follows.
    bool RanPastSlide(Stop held);
    std::vector<Damage> damage;
    bool muted = false;  // events are not handed to the sink (moving past a damaged slide)

    // State of the reading.
    int sectionIndex = 0;
    bool atSectionStart = true;  // the next step is KxStreamSection
    bool ended = false;
    bool aborted = false;
    std::optional<Stop> lastBreak;
    Palette palette;
    Palette paletteBuilding;
    uint32_t nextPatternId = 1;
    uint32_t nextGradientId = 1;
    uint32_t textCharSet = KX_CHARSET_SINGLE;
    const SymbolFont* textSymbols = nullptr;  // the text's font, when a symbol font
    const SymbolFont* fontSymbols = nullptr;  // the font named last, when a symbol font

    // Spans being gathered.
    std::string pendingText;
    // Where the sink takes characters in place (EventSink::TextTarget), once
    // asked since the last event; nullptr: into pendingText.
    std::string* textTarget = nullptr;
    bool textTargetAsked = false;
    // Where the next printable ASCII characters may go without the general
    // path: set by a character that went into the text with no observer and
    // no picture waiting. Such characters wait in fastBuffer and are added to
    // that text (FlushFast) by the next other call, the next event, or when
    // the filter returns; then fastText is cleared.
    static constexpr uint32_t kFastBuffer = 256;
    std::string* fastText = nullptr;
    uint32_t fastLength = 0;
    char fastBuffer[kFastBuffer];
    void FlushFast() {
        if (fastLength != 0) fastText->append(fastBuffer, fastLength);
        counts.bytes += fastLength;
        fastLength = 0;
        fastText = nullptr;
    }
    std::string fontName;
    bool inProperty = false;
    PropertyEvent property;
    int subjectsSeen = 0;
    bool inBullet = false;
    BulletEvent bullet;
    std::optional<PictureEvent> picture;  // from its tag to its placement
    bool pictureTagOpen = false;
};

}  // namespace ppt7::host

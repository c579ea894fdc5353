// Reader: one document read through the filter, as typed events.
//
// A Reader owns one filter instance (KxAllocProc), installs every output
// routine, opens the document's HostFile, starts each section and reads it
// call by call: with the default pacing the filter returns after every
// object, so a host can stop, save the reading state and restore it later.
// Every output call becomes an Event for the EventSink (events.h).
//
// Readers share nothing but the FilterLibrary: several documents may be read
// at once, each by its own Reader, on different threads. One Reader is used
// by one thread at a time.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ppt7/host/events.h"
#include "ppt7/host/filter_library.h"

namespace ppt7::host {

// Sees every output call before the Reader decodes it (for traces).
class CallObserver {
public:
    virtual ~CallObserver() = default;
    // `routine` is the host routine number (SO_*); `args` the 32-bit
    // arguments before the user words, pointers as they are.
    virtual void OnCall(int routine, const uintptr_t* args, int count) = 0;
};

struct ReaderImpl;

// Where a read stopped.
enum class Stop { Object, Section, End };

// What a read has made so far: every object the filter drew (an object
// break), master objects once for every slide that shows them; and the
// bytes it wrote to the host: one a character, and the data of every
// drawing item and attribute.
struct ReadCounts {
    uint64_t objects = 0;
    uint64_t bytes = 0;
    // The output the amplification limit measures: the bytes, and 64 for
    // every object (about the least an object takes in a file).
    uint64_t output() const { return bytes + 64 * objects; }
};

// How much output a read may make of its input, the way XML parsers bound
// entity expansion: the read stops with Error(Amplified) once its output
// (ReadCounts::output) exceeds both `threshold` and `factor` times the
// input's size. Real decks make less output than their size (a ratio of
// 0.02 to 1); a master of many objects shown by many slides makes hundreds
// of times its size. factor 0: no limit.
struct AmplificationLimit {
    uint64_t factor = 50;
    uint64_t threshold = uint64_t{32} << 20;  // 32 MiB: below it nothing is limited
};

// Whether the objects of a slide's master are drawn on the slides that
// show them.
enum class MasterObjects {
    Every,  // on every slide that shows them (the default)
    Once,   // on the first slide that shows each master only
    None,   // never
    // On every slide that shows them, read once: the first slide that shows
    // a master in a given state (what its objects' output depends on: the
    // slide's flags, palette and scheme, header and footer settings and
    // texts) reads its objects, every later one passes over them and is
    // sent a MasterShown event naming them instead (SlideAssembler keeps
    // them as a KeptMaster). The slide's own objects come as with Every.
    // At most kMostKeptMasters are kept; a master in a state met after them
    // is read on every slide that shows it, as with Every.
    Kept,
};
constexpr int kMostKeptMasters = 64;
// Damaged data that a salvaging Reader read past: the slide it gave up.
struct Damage {
    int slide = 0;                     // the slide given up, from 1
    std::optional<uint32_t> position;  // where the filter stopped, in the presentation stream
    std::string message;               // what happened, without the file name
};

// Reads `length` bytes of the presentation stream at `offset` (fewer at its
// end).
using StreamBytes = std::function<std::vector<uint8_t>(uint32_t offset, uint32_t length)>;

// The settings of a Reader, each as its setter below says. They outlast
// Open: every document the Reader opens is read with them.
struct ReaderOptions {
    bool stopAtObjects = true;                                      // SetStopAtObjects
    bool textOnly = false;                                          // SetTextOnly
    CallObserver* observer = nullptr;                               // SetCallObserver
    std::function<std::optional<uint32_t>()> positionFallback;      // SetPositionFallback
    std::optional<uint32_t> dataEnd;                                // SetDataEnd
    std::function<std::string()> fileCheck;                         // SetFileCheck
    std::optional<std::chrono::steady_clock::time_point> deadline;  // SetDeadline
    StreamBytes salvage;                                            // SetSalvage: on when set
    AmplificationLimit limit;                                       // SetAmplificationLimit
    MasterObjects masterObjects = MasterObjects::Every;             // SetMasterObjects
    bool lineEnds = true;                                           // SetLineEnds
    // The bytes of the presentation stream, for the stored date and footer
    // texts a kept master's state holds (without it, their places stand for
    // them).
    StreamBytes streamBytes;
};

class Reader {
public:
    Reader(std::shared_ptr<const FilterLibrary> library, EventSink& sink, ReaderOptions options = {});
    ~Reader();  // closes the document and frees the instance
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Pacing: stop at every object (the default) or only at section and end
    // breaks. (The filter stops at every object either way, and the Reader
    // sends a ReadingState at each of its stops.)
    void SetStopAtObjects(bool stop);
    // All settings at once (the setters below change one each).
    void SetOptions(ReaderOptions options);
    const ReaderOptions& options() const;
    // Plain text only: installs just the routines the text of the slides
    // needs (characters, special characters, breaks, font names and
    // character sets, tags, abort, and drawing items for the text frames);
    // the filter passes over every other call. The events are those of a full read less the ones
    // that carry no text: of the drawing items only TextFrameBegin, and no
    // drawing or text attributes, fonts, bullets, palettes or pictures (the
    // Reader's own ReadingState events come in both).
    // Takes effect at the next Open.
    void SetTextOnly(bool textOnly);
    void SetCallObserver(CallObserver* observer);
    // Line ends (on by default): the filter is asked for them
    // (KX_OPEN_LINE_ENDS) and a LineEndsEvent comes before the outline of
    // every shape that has one. Off, the filter's calls are the historic
    // ones, call for call. Plain text never asks. Takes effect at the next
    // Open.
    void SetLineEnds(bool lineEnds);
    // The amplification limit (the default: AmplificationLimit{}).
    void SetAmplificationLimit(AmplificationLimit limit);
    // A slide whose master's objects are not drawn is read as the filter
    // reads a slide that hides them: the master phase is passed over
    // through the saved reading state at the section start, and the slide's
    // own objects follow, their colours by the slide's own scheme. Commands
    // that want no master objects (or each master once) pay nothing for the
    // others. Takes effect at the next section.
    void SetMasterObjects(MasterObjects which);
    // Where reading stopped when the filter cannot say: the furthest byte
    // of the presentation stream the filter has read, as the file saw it.
    void SetPositionFallback(std::function<std::optional<uint32_t>()> fallback);
    // Where the data of the presentation stream ends, when the stream is
    // read past it (Document::missingBytes): a stop beyond is told as a
    // stop there.
    void SetDataEnd(uint32_t end);
    // Asked when the filter stops on what looks like damaged data: a file
    // that failed a read or a seek (its words, as FileObject::failure) makes
    // it a read error, Error(ReadError), and no slide is salvaged past it.
    void SetFileCheck(std::function<std::string()> failure);
    // A time limit: reading past this moment throws Error(Stopped), at the
    // next break the filter reports (object or paragraph) or read call.
    void SetDeadline(std::chrono::steady_clock::time_point deadline);

    // Salvage: damaged data in a slide costs that slide, not the rest of the
    // deck. The Reader keeps the reading state at the start of every slide;
    // when the filter meets damaged data, the slide is given up (its events
    // end with an AbortEvent and no SectionBreak), a fresh filter instance
    // is opened on the same file, restored to the state saved where the
    // damaged slide began, and moved past that slide's container, whose end
    // the 16-byte record header at its start gives (read with `bytes`);
    // reading goes on with the next slide. Each slide given up is listed in
    // damage(). Reading stops with Error(Damaged) as without salvage when
    // the damage is not inside a slide (the index read at open, a slide
    // header that is itself damaged) or after kMostSlidesGivenUp slides.
    // Off unless set; takes effect at the next Open.
    void SetSalvage(StreamBytes bytes);
    static constexpr int kMostSlidesGivenUp = 1000;
    const std::vector<Damage>& damage() const;

    // KxStreamOpen on `file` (which must outlive the Reader or Close).
    // `name` is the file name for messages; `inputBytes` the size of the
    // presentation stream, which the amplification limit measures against
    // (0 when unknown: then the threshold alone limits). Throws Error.
    void Open(HostFile* file, const std::string& name, uint64_t inputBytes = 0);
    // KxStreamSection: begins the next section (with salvage, a damaged
    // one may be given up instead: then the next is still to begin).
    void BeginSection();
    // One KxStreamRead call (after BeginSection when a section is to
    // begin); returns what stopped it (Section too when salvage gave the
    // slide up). Throws Error(Damaged).
    Stop Read();
    // Sections and reads until the end break.
    void ReadToEnd();
    // KxStreamClose and KxFreeProc (also done by the destructor).
    void Close();

    // The reading state at the last stop, and its restoration.
    struct SavePoint {
        std::vector<uint8_t> data;
        int sectionIndex = 0;
        bool atSectionStart = false;
        Palette palette;
    };
    SavePoint Save();
    void Restore(const SavePoint& point);

    // What the read has made since Open.
    const ReadCounts& counts() const;

    // Sections begun so far (the index of the current one + 1).
    int sections() const;
    bool ended() const;
    const FilterInfo& info() const;

private:
    // Damaged data in the current slide: salvaged (the Stop after it) or
    // thrown.
    Stop GiveUpSlide(const std::string& what);
    // A fresh filter instance on the document, KxStreamOpen'ed; false when
    // the open fails.
    bool StartInstance();
    std::unique_ptr<ReaderImpl> impl_;
};

}  // namespace ppt7::host

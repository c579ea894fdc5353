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

class Reader {
public:
    Reader(std::shared_ptr<const FilterLibrary> library, EventSink& sink);
    ~Reader();  // closes the document and frees the instance
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    // Pacing: stop at every object (the default) or only at section and end
    // breaks. (The filter stops at every object either way, and the Reader
    // sends a ReadingState at each of its stops.)
    void SetStopAtObjects(bool stop);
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
    // Where reading stopped when the filter cannot say: the furthest byte
    // of the presentation stream the filter has read, as the file saw it.
    void SetPositionFallback(std::function<std::optional<uint32_t>()> fallback);

    // KxStreamOpen on `file` (which must outlive the Reader or Close).
    // `name` is the file name for messages. Throws Error.
    void Open(HostFile* file, const std::string& name);
    // KxStreamSection: begins the next section.
    void BeginSection();
    // One KxStreamRead call; returns what stopped it. Throws Error(Damaged).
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

    // Sections begun so far (the index of the current one + 1).
    int sections() const;
    bool ended() const;
    const FilterInfo& info() const;

private:
    std::unique_ptr<ReaderImpl> impl_;
};

}  // namespace ppt7::host

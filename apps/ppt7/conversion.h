// Reading one document for a command: the Document, a Reader and a
// SlideAssembler wired together, with the command's slide selection and
// field texts, and the counts a manifest reports.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ppt7/host/document.h"
#include "ppt7/host/filter_library.h"
#include "ppt7/host/reader.h"
#include "ppt7/host/slide_assembler.h"
#include "slide_selection.h"

namespace ppt7::cli {

enum class FieldMode { Now, Placeholders };

struct ConversionOptions {
    std::shared_ptr<const host::FilterLibrary> library;
    SlideSelection slides;
    FieldMode fields = FieldMode::Now;
    // Only the text of the slides is wanted (plain text output): the reader
    // installs only the routines the text needs.
    bool textOnly = false;
    host::AmplificationLimit limit;
    // Each master's objects read once and shared by the slides that show it.
    host::MasterObjects masterObjects = host::MasterObjects::Kept;
    // Damaged data costs the slide it is in, not the rest (Reader::SetSalvage).
    bool salvage = true;
    // Told of each selected slide lost to damage, in its place among the
    // slides handed on (before the slide after it), so that a drawing can
    // keep a page for it.
    std::function<void(const host::Damage&)> onLost;
    // The characters of the selected slides are counted (ConversionStats::characters: info and the batch's
    // manifest); text, which prints them, does not pay for the count.
    bool countCharacters = true;
    // Reading stops with Error(Stopped) past this moment.
    std::optional<std::chrono::steady_clock::time_point> deadline;
};

struct ConversionStats {
    int slides = 0;                    // slides read (selected or not)
    uint64_t characters = 0;           // characters of text in the selected slides (when counted)
    std::vector<host::FontUse> fonts;  // fonts used, in the order of first use
    std::vector<host::Damage> lost;    // slides given up for damaged data
    uint32_t missingBytes = 0;         // cut off the end of the presentation stream
    bool laterFormatCopy = false;      // the file holds a PowerPoint 97 copy too (Document::laterFormatCopy)
    bool opened = false;               // the filter opened it (its index read)
    bool complete = false;             // read to the end (else stopped by an error)

    bool damaged() const { return !lost.empty() || missingBytes != 0; }
    // The slides of the deck: read and lost, when it was read to the end.
    int deckSlides() const { return slides + static_cast<int>(lost.size()); }
};

// The assembler options of a conversion: field texts, picture sniffing.
host::AssemblerOptions AssemblerOptionsFor(const ConversionOptions& options, const host::Document& document);

// Reads the whole document, handing every selected slide to `handler`.
// Throws host::Error; `stats` then holds what was read before. Damaged data
// that salvage read past is not thrown: it is in stats.lost.
void Convert(const ConversionOptions& options, host::Document& document, host::SlideHandler& handler,
             ConversionStats& stats);

// Characters (code points) of the text of a slide.
uint64_t CountCharacters(const host::Slide& slide);

}  // namespace ppt7::cli

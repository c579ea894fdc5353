// Reader: drives the filter over one document and turns its output calls
// into typed events. Here its life cycle (open, sections, reads, salvage,
// save and restore, close) and the state helpers of ReaderImpl; the handlers
// of the calls are in reader_handlers.cpp, the characters of the text in
// reader_text.cpp.
#include "ppt7/host/reader.h"

#include <algorithm>
#include <cstring>

#include "ppt7/host/error.h"
#include "reader_impl.h"

namespace ppt7::host {

// ----- Reader ----------------------------------------------------------

Reader::Reader(std::shared_ptr<const FilterLibrary> library, EventSink& sink, ReaderOptions options)
    : impl_(std::make_unique<ReaderImpl>(std::move(library), sink, std::move(options))) {}

// Close ends the filter instance, which ReaderImpl holds only as a plain pointer; after an
// explicit Close it finds none and does nothing.
Reader::~Reader() { Close(); }

// Replaces every setting at once, including the salvage, limit or deadline given earlier through a
// setter of its own.
void Reader::SetOptions(ReaderOptions options) { impl_->options = std::move(options); }
const ReaderOptions& Reader::options() const { return impl_->options; }
void Reader::SetStopAtObjects(bool stop) { impl_->options.stopAtObjects = stop; }
void Reader::SetTextOnly(bool textOnly) { impl_->options.textOnly = textOnly; }
void Reader::SetLineEnds(bool lineEnds) { impl_->options.lineEnds = lineEnds; }
void Reader::SetCallObserver(CallObserver* observer) { impl_->options.observer = observer; }
void Reader::SetAmplificationLimit(AmplificationLimit limit) { impl_->options.limit = limit; }
void Reader::SetMasterObjects(MasterObjects which) { impl_->options.masterObjects = which; }
const ReadCounts& Reader::counts() const { return impl_->counts; }
void Reader::SetPositionFallback(std::function<std::optional<uint32_t>()> fallback) {
    impl_->options.positionFallback = std::move(fallback);
}
void Reader::SetDataEnd(uint32_t end) { impl_->options.dataEnd = end; }
void Reader::SetFileCheck(std::function<std::string()> failure) { impl_->options.fileCheck = std::move(failure); }
void Reader::SetDeadline(std::chrono::steady_clock::time_point deadline) { impl_->options.deadline = deadline; }
// Counts the slides begun. sectionIndex starts at 0 and moves on at the section break, while the
// next slide is not yet begun: inside the first slide this is 0 + 1, and at the break after it 1 +
// 0, so the number stays 1 until BeginSection.
int Reader::sections() const { return impl_->sectionIndex + (impl_->atSectionStart ? 0 : 1); }
bool Reader::ended() const { return impl_->ended; }
const FilterInfo& Reader::info() const { return impl_->info; }

// Takes effect from the next section start, because KeepSlideStart keeps a state to return to only
// while salvage is set. To cover the first slide it has to be set before Open.
void Reader::SetSalvage(StreamBytes bytes) { impl_->options.salvage = std::move(bytes); }
const std::vector<Damage>& Reader::damage() const { return impl_->damage; }

void Reader::Open(HostFile* file, const std::string& name, uint64_t inputBytes) {
    // The old instance must be ended before its ReaderImpl is replaced below, since the new one
    // knows nothing of it.
    Close();
    // A fresh state for the new document; the settings stay.
    impl_ = std::make_unique<ReaderImpl>(impl_->library, impl_->sink, std::move(impl_->options));
    impl_->inputBytes = inputBytes;
    // Bound only after the exchange above; a reference to the former state would dangle.
    ReaderImpl& r = *impl_;
    r.name = name;
    r.file = file;
    r.proc = r.library->allocProc()();
    if (r.proc == nullptr) throw Error(ErrorKind::Memory, name, "out of memory for the filter instance");
    r.InstallRoutines();
    int16_t status = r.library->streamOpen()(file, r.OpenOptions(), 0, &r.info, r.proc);
    // Set before the status is looked at, so that Close also calls streamClose when the open
    // failed or one of the checks below throws.
    r.open = true;
    r.RethrowFailure();
    if (status == KX_ERR_NO_STREAM)
        throw Error(ErrorKind::NoPresentationStream, name,
                    "no presentation stream: the compound file has no readable \"PowerPoint Document\"");
    if (status == KX_ERR_MEMORY) throw Error(ErrorKind::Memory, name, "out of memory while opening");
    // The file is asked before the data is blamed: when the file itself failed, CheckFile throws a
    // read error and the messages below are not reached.
    if (status == KX_ERR_SEEK || r.aborted || status != KX_OK) r.CheckFile(std::nullopt);
    if (status == KX_ERR_SEEK) throw Error(ErrorKind::ReadError, name, "read error: the file cannot be moved");
    if (r.aborted || status != KX_OK) r.ThrowDamaged("damaged data while indexing the presentation");
    r.atSectionStart = true;
    // Needs the filter standing where the open left it. `true` because atoms may still lie between
    // that place and the first slide's container.
    r.KeepSlideStart(true);
}

// Does nothing unless the reader stands at a section start, so a caller may begin the slide itself
// or leave it to Read.
void Reader::BeginSection() {
    ReaderImpl& r = *impl_;
    if (!r.open || r.ended || !r.atSectionStart) return;
    int16_t status = r.library->streamSection()(r.file, r.proc);
    r.RethrowFailure();
    r.FlushFast();
    r.FlushText();
    if (r.aborted || status != KX_OK) {
        // Either throws or returns with the damaged slide passed over; the reader then stands at
        // the start of the next slide or is ended, and Read checks for both.
        GiveUpSlide("damaged data at the start of slide " + std::to_string(r.sectionIndex + 1));
        return;
    }
    r.atSectionStart = false;
    r.slidePhaseState.reset();
    // Must come before the reading state is sent, as it can take the filter out of the master
    // phase.
    r.PassOverMaster();
    r.SendReadingState();
}

// Reads on to the next stop and returns it. A slide that is given up under salvage also comes back
// as Stop::Section or Stop::End, so only damage() tells it from one read whole.
Stop Reader::Read() {
    ReaderImpl& r = *impl_;
    if (!r.open) throw Error(ErrorKind::FileUnreadable, r.name, "the document is not open");
    if (r.ended) return Stop::End;
    if (r.atSectionStart) {
        BeginSection();
        if (r.ended) return Stop::End;  // the last slide was given up
        if (r.atSectionStart) return Stop::Section;
    }
    // The filter stops after every object, so that the reading state tells
    // each object's origin; without stops at objects, reading goes on here.
    do {
        r.CheckDeadline();
        // Emptied before each call, so that a filter that returns without giving a break is
        // noticed below instead of passing for the previous break.
        r.lastBreak.reset();
        int16_t status = r.library->streamRead()(r.file, r.proc);
        r.RethrowFailure();
        r.FlushFast();
        r.FlushText();
        // A picture whose tag is still open is not complete; it stays held over the next round.
        if (r.picture && !r.pictureTagOpen) r.FlushPicture();
        if (r.aborted || status != KX_OK)
            return GiveUpSlide("damaged data in slide " + std::to_string(r.sectionIndex + 1));
        if (!r.lastBreak)
            return GiveUpSlide("the filter stopped without a break in slide " + std::to_string(r.sectionIndex + 1));
        if (r.heldBreak) {
            // With salvage the slide is handed on once its records are seen
            // to have ended where its container does.
            const Stop held = *r.heldBreak;
            r.heldBreak.reset();
            if (r.RanPastSlide(held)) {
                r.Emit(AbortEvent{});
                return GiveUpSlide("damaged data in slide " + std::to_string(r.sectionIndex + 1) +
                                   ": its records run past the end of the slide");
            }
            if (held == Stop::Section)
                r.Emit(SectionBreak{});
            else
                r.Emit(EndBreak{});
        }
        r.SendReadingState();
    } while (*r.lastBreak == Stop::Object && !r.options.stopAtObjects);
    switch (*r.lastBreak) {
        // The index moves on before the next slide is begun, and its start is kept while the
        // filter still stands at the break.
        case Stop::Section:
            ++r.sectionIndex;
            r.atSectionStart = true;
            r.KeepSlideStart(false);
            break;
        case Stop::End: r.ended = true; break;
        case Stop::Object: break;
    }
    return *r.lastBreak;
}

// Section and object stops are passed over; reading finishes with the end of the slides or with an
// exception from Read.
void Reader::ReadToEnd() {
    while (!impl_->ended) Read();
}

namespace {

// A record header of the presentation stream, in the stream's byte order.
struct RecordHead {
    // The first three 32-bit words of a 16-byte header. The length counts the bytes after the
    // header, so the next record lies at position + 16 + length.
    uint32_t type = 0, kind = 0, length = 0;
    bool Is(uint32_t t) const { return type == t && kind == 0xFFFF; }  // a container of type t
};

constexpr uint32_t kSlideContainer = 1006, kListContainer = 2000, kMainMaster = 1016;

std::optional<RecordHead> HeadAt(const StreamBytes& bytes, bool little, uint64_t position) {
    // Positions are summed in 64 bits and refused here when the header would not fit below 2^32. A
    // record at 100 with length 0xFFFFFFFF puts the next at 4294967411, which cut to 32 bits would
    // wrongly read a header at 115.
    if (position > 0xFFFFFFFFull - 16) return std::nullopt;
    std::vector<uint8_t> b = bytes(static_cast<uint32_t>(position), 16);
    if (b.size() < 16) return std::nullopt;
    // The bytes EE 03 00 00 give 1006 in little-endian order, as 00 00 03 EE do in big-endian. The
    // top byte is widened to unsigned first, so that shifting it by 24 does not reach the sign bit
    // of an int.
    auto word = [&](int i) {
        const uint8_t* p = b.data() + 4 * i;
        return little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                      : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    };
    return RecordHead{word(0), word(1), word(2)};
}

}  // namespace

// Passes over a damaged slide when salvage can find the next one, and throws Damaged when it
// cannot. The damage is recorded only once the way on is certain, so a throw adds nothing to the
// list.
Stop Reader::GiveUpSlide(const std::string& what) {
    ReaderImpl& r = *impl_;
    // Asked first, while the instance that met the damage still exists; StartInstance below frees
    // it.
    std::optional<uint32_t> at = r.StoppedAt();
    r.CheckFile(at);
    const std::string message = what + (at ? ": reading stopped at byte " + std::to_string(*at) : "");
    const int slide = r.sectionIndex + 1;
    auto stop = [&]() -> Stop { throw Error(ErrorKind::Damaged, r.name, message, at); };
    if (!r.options.salvage || !r.slideStartKept || static_cast<int>(r.damage.size()) >= kMostSlidesGivenUp)
        return stop();

    // The damaged slide's container ends where the next slide begins.
    if (!r.slideEnd) return stop();
    const uint64_t nextAt = *r.slideEnd;
    std::optional<RecordHead> next = HeadAt(r.options.salvage, r.littleEndian, nextAt);
    if (!next) return stop();
    // With no further slide container, only a record known to follow the slide list counts as its
    // end. Anything else means the slide's length cannot be relied on either, and reading stops.
    if (!next->Is(kSlideContainer)) {
        // The damaged slide was the last when the slide list ends there.
        if (!next->Is(kListContainer) && !next->Is(kMainMaster)) return stop();
        r.damage.push_back(Damage{slide, at, message});
        r.ended = true;
        return Stop::End;
    }

    // A fresh instance, restored to the state before the damaged slide with
    // the reading position at the next one: its first read meets that
    // slide's header and gives the section break, heard by no one.
    if (!StartInstance()) return stop();
    // Fits in 32 bits, because HeadAt gives no header for a position above 0xFFFFFFEF.
    const auto nextPosition = static_cast<uint32_t>(nextAt);
    std::array<uint8_t, KX_SAVE_DATA_SIZE> point = r.slideStart;
    std::memcpy(point.data() + KX_SAVE_READ_POS_OFFSET, &nextPosition, sizeof nextPosition);
    r.library->setData()(point.data(), r.proc);
    if (r.library->streamSeek()(r.file, r.proc) != KX_OK) return stop();
    r.lastBreak.reset();
    // Emit drops events while this is set, so the sink does not hear the section break of a read
    // that serves only to place the filter.
    r.muted = true;
    int16_t status = r.library->streamRead()(r.file, r.proc);
    r.muted = false;
    // The break of the muted read must not remain, or the next Read would take it for the end of
    // its own slide.
    r.heldBreak.reset();
    r.RethrowFailure();
    if (r.aborted || status != KX_OK || r.lastBreak != Stop::Section) return stop();

    r.damage.push_back(Damage{slide, at, message});
    r.pendingMaster.reset();
    r.slidePhaseState.reset();
    // `slide` counts from 1 and the index from 0, so the damaged slide's number is the next one's
    // index: when the third slide (index 2) is given up, reading goes on at index 3.
    r.sectionIndex = slide;
    r.atSectionStart = true;
    // What was gathered from the damaged slide is dropped, not sent. This comes before Sent, which
    // calls FlushFast.
    r.fastLength = 0;
    r.pendingText.clear();
    r.Sent();
    r.picture.reset();
    r.pictureTagOpen = r.inBullet = r.inProperty = false;
    r.KeepSlideStart(false);
    return Stop::Section;
}

// Replaces the filter instance by a new one on the same file. False means it could not be
// allocated or opened; the caller must then give up, while Close still releases whatever was made.
bool Reader::StartInstance() {
    ReaderImpl& r = *impl_;
    if (r.open) r.library->streamClose()(r.file, r.proc);
    if (r.proc != nullptr) r.library->freeProc()(r.proc);
    r.open = false;
    r.aborted = false;
    r.proc = r.library->allocProc()();
    if (r.proc == nullptr) return false;
    r.InstallRoutines();
    // A local, so that info() keeps what the first open reported.
    FilterInfo info{};
    int16_t status = r.library->streamOpen()(r.file, r.OpenOptions(), 0, &info, r.proc);
    r.open = true;
    r.RethrowFailure();
    return status == KX_OK && !r.aborted;
}

// A null proc marks that there is nothing to close, so repeated calls are harmless. The section
// count, damage and counts stay readable afterwards.
void Reader::Close() {
    ReaderImpl& r = *impl_;
    if (r.proc == nullptr) return;
    if (r.open) r.library->streamClose()(r.file, r.proc);
    r.library->freeProc()(r.proc);
    r.proc = nullptr;
    r.open = false;
}

// Without an open document the point stays empty, and Restore ignores it by its size.
Reader::SavePoint Reader::Save() {
    ReaderImpl& r = *impl_;
    SavePoint point;
    if (!r.open) return point;
    // Brings the reading position up to date in the instance's data, which getData then copies;
    // KeepSlideStart and RanPastSlide use the same order.
    r.library->streamTell()(r.file, r.proc);
    point.data.resize(KX_SAVE_DATA_SIZE);
    r.library->getData()(point.data.data(), r.proc);
    point.sectionIndex = r.sectionIndex;
    point.atSectionStart = r.atSectionStart;
    point.palette = r.palette;
    return point;
}

void Reader::Restore(const SavePoint& point) {
    ReaderImpl& r = *impl_;
    if (!r.open || point.data.size() != KX_SAVE_DATA_SIZE) return;
    // The data alone does not move the file; streamSeek then takes it to the position the data
    // holds.
    r.library->setData()(point.data.data(), r.proc);
    if (r.library->streamSeek()(r.file, r.proc) != KX_OK) {
        r.CheckFile(std::nullopt);
        throw Error(ErrorKind::ReadError, r.name, "read error: the file cannot be moved back to a saved place");
    }
    r.sectionIndex = point.sectionIndex;
    r.atSectionStart = point.atSectionStart;
    r.pendingMaster.reset();  // a master being kept is read again from its start
    r.slidePhaseState.reset();
    r.palette = point.palette;
    // Cleared so that reading can go on from the point even after the end was reached or the
    // filter aborted.
    r.ended = false;
    r.aborted = false;
    r.fastLength = 0;  // characters read after the saved place
    r.pendingText.clear();
    r.Sent();
    r.picture.reset();
    r.pictureTagOpen = r.inBullet = r.inProperty = false;
    // Salvage knows the slide again from its start on; inside a slide it
    // waits for the next one.
    r.heldBreak.reset();
    r.slideStartKept = false;
    r.slideEnd.reset();
    // Index 0 means the point was taken before the first slide, where leading atoms still have to
    // be passed as in Open.
    if (point.atSectionStart) r.KeepSlideStart(point.sectionIndex == 0);
}

// ----- ReaderImpl: state and helpers -------------------------------------

ReaderImpl::ReaderImpl(std::shared_ptr<const FilterLibrary> lib, EventSink& s, ReaderOptions o)
    : library(std::move(lib)), sink(s), options(std::move(o)) {}

// Text and a finished picture that are still held came earlier in the document, so they go to the
// sink ahead of this event.
void ReaderImpl::Emit(Event event) {
    if (muted) return;
    FlushText();
    if (picture && !pictureTagOpen) FlushPicture();
    sink.OnEvent(event);
    Sent();
}

void ReaderImpl::Sent() {
    FlushFast();
    textTarget = nullptr;
    textTargetAsked = false;
}

// Keeps what GiveUpSlide and RanPastSlide need: the filter's state at the slide's start and the
// place where its container ends. slideEnd stays empty when no slide container is found; the slide
// then cannot be passed over, nor its end checked.
void ReaderImpl::KeepSlideStart(bool atOpen) {
    if (!options.salvage) return;
    library->streamTell()(file, proc);
    library->getData()(slideStart.data(), proc);
    slideStartKept = true;
    // The slide's container begins where the filter stopped at the section
    // break before it; the first one after the atoms that lead the slide
    // list.
    slideEnd.reset();
    std::vector<uint8_t> first = options.salvage(0, 1);
    if (first.empty()) return;
    // A first byte of 3 is taken as the low byte of the first record's type, hence little-endian;
    // any other value selects big-endian.
    littleEndian = first[0] == 3;
    uint32_t savedAt;
    std::memcpy(&savedAt, slideStart.data() + KX_SAVE_READ_POS_OFFSET, sizeof savedAt);
    uint64_t slideAt = savedAt;
    std::optional<RecordHead> head = HeadAt(options.salvage, littleEndian, slideAt);
    // Steps over records that are not containers, 16 at most, so damaged lengths cannot keep it
    // going. From 5000, an atom of length 24 leads to 5040; a slide container there of length 1200
    // puts slideEnd at 6256.
    for (int passed = 0; atOpen && head && head->kind != 0xFFFF && passed < 16; ++passed) {
        slideAt += 16ull + head->length;
        head = HeadAt(options.salvage, littleEndian, slideAt);
    }
    if (head && head->Is(kSlideContainer)) slideEnd = slideAt + 16 + head->length;
}

bool ReaderImpl::RanPastSlide(Stop held) {
    if (!slideEnd) return false;
    // At a section break the filter must stand exactly at the container's end; stopping short of
    // it counts as damage just as running past does.
    if (held == Stop::Section) {
        library->streamTell()(file, proc);
        uint8_t data[KX_SAVE_DATA_SIZE];
        library->getData()(data, proc);
        uint32_t at;
        std::memcpy(&at, data + KX_SAVE_READ_POS_OFFSET, sizeof at);
        return at != *slideEnd;
    }
    // The end of the slides where another slide follows.
    std::optional<RecordHead> next = HeadAt(options.salvage, littleEndian, *slideEnd);
    return next && next->Is(kSlideContainer);
}

void ReaderImpl::CheckDeadline() {
    if (options.deadline && std::chrono::steady_clock::now() >= *options.deadline)
        throw Error(ErrorKind::Stopped, name, "stopped: reading took longer than its time limit");
}

void ReaderImpl::RethrowFailure() {
    if (!failure) return;
    // Emptied before the throw, so the same exception does not come up again at the next check.
    std::exception_ptr f = failure;
    failure = nullptr;
    std::rethrow_exception(f);
}

void ReaderImpl::FlushPicture() {
    if (!picture) return;
    // Taken out before the sink is called, so that neither Sent nor an exception from the sink
    // finds it still held.
    PictureEvent p = std::move(*picture);
    picture.reset();
    sink.OnEvent(Event(std::move(p)));
    Sent();
}

std::optional<uint32_t> ReaderImpl::StoppedAt() {
    std::optional<uint32_t> at = AskPosition();
    // A position past the end of the data is reported as the end: with dataEnd 4000, a stop at
    // 4096 is given as 4000.
    if (at && options.dataEnd && *at > *options.dataEnd) at = options.dataEnd;
    return at;
}

std::optional<uint32_t> ReaderImpl::AskPosition() {
    // Ask the filter (KxStreamTell), with an impossible position planted
    // first: when it has no reader left to tell, the plant stays.
    if (proc != nullptr) {
        constexpr uint32_t kUnknown = 0xFFFFFFFFu;
        uint8_t data[KX_SAVE_DATA_SIZE];
        library->getData()(data, proc);
        std::memcpy(data + KX_SAVE_READ_POS_OFFSET, &kUnknown, sizeof kUnknown);
        library->setData()(data, proc);
        uint32_t position = kUnknown;
        if (library->streamTell()(file, proc) == KX_OK) {
            library->getData()(data, proc);
            std::memcpy(&position, data + KX_SAVE_READ_POS_OFFSET, sizeof position);
        }
        // An unchanged plant means the filter could not tell, and the fallback is asked. The plant
        // then remains in the instance, which StoppedAt's callers are giving up anyway.
        if (position != kUnknown) return position;
    }
    if (options.positionFallback) return options.positionFallback();
    return std::nullopt;
}

void ReaderImpl::CheckFile(const std::optional<uint32_t>& at) {
    if (!options.fileCheck) return;
    std::string failed = options.fileCheck();
    if (!failed.empty()) throw Error(ErrorKind::ReadError, name, "read error: " + failed, at);
}

// Does not return: it throws a read error when the file check reports one, and Damaged otherwise.
void ReaderImpl::ThrowDamaged(const std::string& what) {
    std::optional<uint32_t> at = StoppedAt();
    CheckFile(at);
    std::string message = what;
    if (at) message += ": reading stopped at byte " + std::to_string(*at);
    throw Error(ErrorKind::Damaged, name, message, at);
}

void ReaderImpl::CheckAmplification() {
    if (options.limit.factor == 0) return;
    uint64_t output = counts.output();
    // Small outputs pass whatever their ratio. Dividing instead of multiplying the input keeps the
    // sum from overflowing, and the remainder is dropped: with factor 100 and 20000 bytes of
    // input, 2000099 bytes of output pass and 2000100 stop the reading.
    if (output <= options.limit.threshold || output / options.limit.factor <= inputBytes) return;
    throw Error(ErrorKind::Amplified, name,
                "amplification limit: reading stopped in slide " + std::to_string(sectionIndex + 1) + " after " +
                    std::to_string(counts.objects) + " objects drawn and " + std::to_string(counts.bytes) +
                    " bytes written from " + std::to_string(inputBytes) + " bytes of input, more than " +
                    std::to_string(options.limit.factor) +
                    " times the input (a master's objects drawn on many slides?)");
}

// The saved state at the section start says where the master phase would
// begin; passing over it leaves the state the filter itself makes for a
// slide that hides its master's objects: not in the master phase, the reader
// at the slide's own records.
void ReaderImpl::PassOverMaster() {
    if (options.masterObjects == MasterObjects::Every) return;
    uint8_t data[KX_SAVE_DATA_SIZE];
    library->getData()(data, proc);
    uint32_t masterPhase, masterRef, bodyStart;
    std::memcpy(&masterPhase, data + KX_SAVE_MASTER_PHASE_OFFSET, 4);
    std::memcpy(&masterRef, data + KX_SAVE_MASTER_REF_OFFSET, 4);
    std::memcpy(&bodyStart, data + KX_SAVE_BODY_START_OFFSET, 4);
    if (masterPhase != 1) return;
    if (options.masterObjects == MasterObjects::Kept) {
        // On false the changed data is not put back, and the filter goes on into the master as it
        // stood.
        if (!KeepMaster(data)) return;
        library->setData()(data, proc);
        if (library->streamSeek()(file, proc) != KX_OK)
            throw Error(ErrorKind::FileUnreadable, name, "the file cannot be moved to the slide's own records");
        return;
    }
    if (options.masterObjects == MasterObjects::Once) {
        // For slides with masters 7, 7 and 9 the first and third return here with the master phase
        // intact, while the second falls through and has it passed over.
        bool drawn = std::find(mastersDrawn.begin(), mastersDrawn.end(), masterRef) != mastersDrawn.end();
        if (!drawn) {
            mastersDrawn.push_back(masterRef);
            return;
        }
    }
    const uint32_t zero = 0;
    // Phase and position have to change together, followed by the seek; otherwise the filter would
    // read the master's records as the slide's own.
    std::memcpy(data + KX_SAVE_MASTER_PHASE_OFFSET, &zero, 4);
    std::memcpy(data + KX_SAVE_READ_POS_OFFSET, &bodyStart, 4);
    library->setData()(data, proc);
    if (library->streamSeek()(file, proc) != KX_OK)
        throw Error(ErrorKind::FileUnreadable, name, "the file cannot be moved to the slide's own records");
}

}  // namespace ppt7::host

// Reader: drives the filter over one document and turns its output calls
// into typed events.
#include "ppt7/host/reader.h"

#include <algorithm>
#include <cstring>

#include "ppt7/host/error.h"
#include "reader_impl.h"

namespace ppt7::host {

namespace {

// Copies a structure out of the filter's (packed, possibly unaligned) data.
template <typename T>
T Copy(const void* data) {
    T value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

int32_t I32(const void* data, size_t index) {
    int32_t v;
    std::memcpy(&v, static_cast<const uint8_t*>(data) + 4 * index, 4);
    return v;
}

Rect RectAt(const void* data, size_t first = 0) {
    return Rect{I32(data, first), I32(data, first + 1), I32(data, first + 2), I32(data, first + 3)};
}

Transform ToTransform(const TransformEntry& e) {
    Transform t;
    t.flags = e.flags;
    t.origin = Point{e.originX, e.originY};
    t.offset = Point{e.offsetX, e.offsetY};
    t.xScaleNum = e.xScaleNum;
    t.xScaleDen = e.xScaleDen;
    t.yScaleNum = e.yScaleNum;
    t.yScaleDen = e.yScaleDen;
    t.angle = e.angle;
    return t;
}

RawDrawEvent Raw(bool item, uint32_t code, uint16_t size, const void* data) {
    RawDrawEvent raw;
    raw.item = item;
    raw.code = code;
    if (data != nullptr && size > 0) {
        const auto* bytes = static_cast<const uint8_t*>(data);
        raw.data.assign(bytes, bytes + size);
    }
    return raw;
}

}  // namespace

// ----- Reader ----------------------------------------------------------

Reader::Reader(std::shared_ptr<const FilterLibrary> library, EventSink& sink)
    : impl_(std::make_unique<ReaderImpl>(std::move(library), sink)) {}

Reader::~Reader() { Close(); }

void Reader::SetStopAtObjects(bool stop) { impl_->stopAtObjects = stop; }
void Reader::SetTextOnly(bool textOnly) { impl_->textOnly = textOnly; }
void Reader::SetCallObserver(CallObserver* observer) { impl_->observer = observer; }
void Reader::SetAmplificationLimit(AmplificationLimit limit) { impl_->limit = limit; }
void Reader::SetMasterObjects(MasterObjects which) { impl_->masterObjects = which; }
const ReadCounts& Reader::counts() const { return impl_->counts; }
void Reader::SetPositionFallback(std::function<std::optional<uint32_t>()> fallback) {
    impl_->fallback = std::move(fallback);
}
void Reader::SetDataEnd(uint32_t end) { impl_->dataEnd = end; }
void Reader::SetFileCheck(std::function<std::string()> failure) { impl_->fileCheck = std::move(failure); }
void Reader::SetDeadline(std::chrono::steady_clock::time_point deadline) { impl_->deadline = deadline; }
int Reader::sections() const { return impl_->sectionIndex + (impl_->atSectionStart ? 0 : 1); }
bool Reader::ended() const { return impl_->ended; }
const FilterInfo& Reader::info() const { return impl_->info; }

void Reader::SetSalvage(StreamBytes bytes) { impl_->salvageBytes = std::move(bytes); }
const std::vector<Damage>& Reader::damage() const { return impl_->damage; }

void Reader::Open(HostFile* file, const std::string& name, uint64_t inputBytes) {
    Close();
    // A fresh state for the new document; the settings stay.
    auto fresh = std::make_unique<ReaderImpl>(impl_->library, impl_->sink);
    fresh->observer = impl_->observer;
    fresh->fallback = std::move(impl_->fallback);
    fresh->stopAtObjects = impl_->stopAtObjects;
    fresh->textOnly = impl_->textOnly;
    fresh->limit = impl_->limit;
    fresh->masterObjects = impl_->masterObjects;
    fresh->inputBytes = inputBytes;
    fresh->salvageBytes = std::move(impl_->salvageBytes);
    fresh->dataEnd = impl_->dataEnd;
    fresh->fileCheck = std::move(impl_->fileCheck);
    fresh->deadline = impl_->deadline;
    impl_ = std::move(fresh);
    ReaderImpl& r = *impl_;
    r.name = name;
    r.file = file;
    r.proc = r.library->allocProc()();
    if (r.proc == nullptr) throw Error(ErrorKind::Memory, name, "out of memory for the filter instance");
    r.InstallRoutines();
    int16_t status = r.library->streamOpen()(file, 0, 0, &r.info, r.proc);
    r.open = true;
    r.RethrowFailure();
    if (status == KX_ERR_NO_STREAM)
        throw Error(ErrorKind::NoPresentationStream, name,
                    "no presentation stream: the compound file has no readable \"PowerPoint Document\"");
    if (status == KX_ERR_MEMORY) throw Error(ErrorKind::Memory, name, "out of memory while opening");
    if (status == KX_ERR_SEEK || r.aborted || status != KX_OK) r.CheckFile(std::nullopt);
    if (status == KX_ERR_SEEK) throw Error(ErrorKind::ReadError, name, "read error: the file cannot be moved");
    if (r.aborted || status != KX_OK) r.ThrowDamaged("damaged data while indexing the presentation");
    r.atSectionStart = true;
    r.KeepSlideStart(true);
}

void Reader::BeginSection() {
    ReaderImpl& r = *impl_;
    if (!r.open || r.ended || !r.atSectionStart) return;
    int16_t status = r.library->streamSection()(r.file, r.proc);
    r.RethrowFailure();
    r.FlushFast();
    r.FlushText();
    if (r.aborted || status != KX_OK) {
        GiveUpSlide("damaged data at the start of slide " + std::to_string(r.sectionIndex + 1));
        return;
    }
    r.atSectionStart = false;
    r.PassOverMaster();
    r.SendReadingState();
}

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
        r.lastBreak.reset();
        int16_t status = r.library->streamRead()(r.file, r.proc);
        r.RethrowFailure();
        r.FlushFast();
        r.FlushText();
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
    } while (*r.lastBreak == Stop::Object && !r.stopAtObjects);
    switch (*r.lastBreak) {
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

void Reader::ReadToEnd() {
    while (!impl_->ended) Read();
}

namespace {

// A record header of the presentation stream, in the stream's byte order.
struct RecordHead {
    uint32_t type = 0, kind = 0, length = 0;
    bool Is(uint32_t t) const { return type == t && kind == 0xFFFF; }  // a container of type t
};

constexpr uint32_t kSlideContainer = 1006, kListContainer = 2000, kMainMaster = 1016;

std::optional<RecordHead> HeadAt(const StreamBytes& bytes, bool little, uint64_t position) {
    if (position > 0xFFFFFFFFull - 16) return std::nullopt;
    std::vector<uint8_t> b = bytes(static_cast<uint32_t>(position), 16);
    if (b.size() < 16) return std::nullopt;
    auto word = [&](int i) {
        const uint8_t* p = b.data() + 4 * i;
        return little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                      : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
    };
    return RecordHead{word(0), word(1), word(2)};
}

}  // namespace

Stop Reader::GiveUpSlide(const std::string& what) {
    ReaderImpl& r = *impl_;
    std::optional<uint32_t> at = r.StoppedAt();
    r.CheckFile(at);
    const std::string message = what + (at ? ": reading stopped at byte " + std::to_string(*at) : "");
    const int slide = r.sectionIndex + 1;
    auto stop = [&]() -> Stop { throw Error(ErrorKind::Damaged, r.name, message, at); };
    if (!r.salvageBytes || !r.slideStartKept || static_cast<int>(r.damage.size()) >= kMostSlidesGivenUp)
        return stop();

    // The damaged slide's container ends where the next slide begins.
    if (!r.slideEnd) return stop();
    const uint64_t nextAt = *r.slideEnd;
    std::optional<RecordHead> next = HeadAt(r.salvageBytes, r.littleEndian, nextAt);
    if (!next) return stop();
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
    const auto nextPosition = static_cast<uint32_t>(nextAt);
    std::array<uint8_t, KX_SAVE_DATA_SIZE> point = r.slideStart;
    std::memcpy(point.data() + KX_SAVE_READ_POS_OFFSET, &nextPosition, sizeof nextPosition);
    r.library->setData()(point.data(), r.proc);
    if (r.library->streamSeek()(r.file, r.proc) != KX_OK) return stop();
    r.lastBreak.reset();
    r.muted = true;
    int16_t status = r.library->streamRead()(r.file, r.proc);
    r.muted = false;
    r.heldBreak.reset();
    r.RethrowFailure();
    if (r.aborted || status != KX_OK || r.lastBreak != Stop::Section) return stop();

    r.damage.push_back(Damage{slide, at, message});
    r.sectionIndex = slide;
    r.atSectionStart = true;
    r.fastLength = 0;
    r.pendingText.clear();
    r.Sent();
    r.picture.reset();
    r.pictureTagOpen = r.inBullet = r.inProperty = false;
    r.KeepSlideStart(false);
    return Stop::Section;
}

bool Reader::StartInstance() {
    ReaderImpl& r = *impl_;
    if (r.open) r.library->streamClose()(r.file, r.proc);
    if (r.proc != nullptr) r.library->freeProc()(r.proc);
    r.open = false;
    r.aborted = false;
    r.proc = r.library->allocProc()();
    if (r.proc == nullptr) return false;
    r.InstallRoutines();
    FilterInfo info{};
    int16_t status = r.library->streamOpen()(r.file, 0, 0, &info, r.proc);
    r.open = true;
    r.RethrowFailure();
    return status == KX_OK && !r.aborted;
}

void Reader::Close() {
    ReaderImpl& r = *impl_;
    if (r.proc == nullptr) return;
    if (r.open) r.library->streamClose()(r.file, r.proc);
    r.library->freeProc()(r.proc);
    r.proc = nullptr;
    r.open = false;
}

Reader::SavePoint Reader::Save() {
    ReaderImpl& r = *impl_;
    SavePoint point;
    if (!r.open) return point;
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
    r.library->setData()(point.data.data(), r.proc);
    if (r.library->streamSeek()(r.file, r.proc) != KX_OK) {
        r.CheckFile(std::nullopt);
        throw Error(ErrorKind::ReadError, r.name, "read error: the file cannot be moved back to a saved place");
    }
    r.sectionIndex = point.sectionIndex;
    r.atSectionStart = point.atSectionStart;
    r.palette = point.palette;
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
    if (point.atSectionStart) r.KeepSlideStart(point.sectionIndex == 0);
}

// ----- ReaderImpl: state and helpers -------------------------------------

ReaderImpl::ReaderImpl(std::shared_ptr<const FilterLibrary> lib, EventSink& s) : library(std::move(lib)), sink(s) {}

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

void ReaderImpl::KeepSlideStart(bool atOpen) {
    if (!salvageBytes) return;
    library->streamTell()(file, proc);
    library->getData()(slideStart.data(), proc);
    slideStartKept = true;
    // The slide's container begins where the filter stopped at the section
    // break before it; the first one after the atoms that lead the slide
    // list.
    slideEnd.reset();
    std::vector<uint8_t> first = salvageBytes(0, 1);
    if (first.empty()) return;
    littleEndian = first[0] == 3;
    uint32_t savedAt;
    std::memcpy(&savedAt, slideStart.data() + KX_SAVE_READ_POS_OFFSET, sizeof savedAt);
    uint64_t slideAt = savedAt;
    std::optional<RecordHead> head = HeadAt(salvageBytes, littleEndian, slideAt);
    for (int passed = 0; atOpen && head && head->kind != 0xFFFF && passed < 16; ++passed) {
        slideAt += 16ull + head->length;
        head = HeadAt(salvageBytes, littleEndian, slideAt);
    }
    if (head && head->Is(kSlideContainer)) slideEnd = slideAt + 16 + head->length;
}

bool ReaderImpl::RanPastSlide(Stop held) {
    if (!slideEnd) return false;
    if (held == Stop::Section) {
        library->streamTell()(file, proc);
        uint8_t data[KX_SAVE_DATA_SIZE];
        library->getData()(data, proc);
        uint32_t at;
        std::memcpy(&at, data + KX_SAVE_READ_POS_OFFSET, sizeof at);
        return at != *slideEnd;
    }
    // The end of the slides where another slide follows.
    std::optional<RecordHead> next = HeadAt(salvageBytes, littleEndian, *slideEnd);
    return next && next->Is(kSlideContainer);
}

void ReaderImpl::CheckDeadline() {
    if (deadline && std::chrono::steady_clock::now() >= *deadline)
        throw Error(ErrorKind::Stopped, name, "stopped: reading took longer than its time limit");
}

void ReaderImpl::RethrowFailure() {
    if (!failure) return;
    std::exception_ptr f = failure;
    failure = nullptr;
    std::rethrow_exception(f);
}

void ReaderImpl::FlushText() {
    if (pendingText.empty()) return;
    TextEvent text{std::move(pendingText)};
    pendingText.clear();
    sink.OnEvent(Event(std::move(text)));
    Sent();
}

void ReaderImpl::FlushPicture() {
    if (!picture) return;
    PictureEvent p = std::move(*picture);
    picture.reset();
    sink.OnEvent(Event(std::move(p)));
    Sent();
}

std::optional<uint32_t> ReaderImpl::StoppedAt() {
    std::optional<uint32_t> at = AskPosition();
    if (at && dataEnd && *at > *dataEnd) at = dataEnd;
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
        if (position != kUnknown) return position;
    }
    if (fallback) return fallback();
    return std::nullopt;
}

void ReaderImpl::CheckFile(const std::optional<uint32_t>& at) {
    if (!fileCheck) return;
    std::string failed = fileCheck();
    if (!failed.empty()) throw Error(ErrorKind::ReadError, name, "read error: " + failed, at);
}

void ReaderImpl::ThrowDamaged(const std::string& what) {
    std::optional<uint32_t> at = StoppedAt();
    CheckFile(at);
    std::string message = what;
    if (at) message += ": reading stopped at byte " + std::to_string(*at);
    throw Error(ErrorKind::Damaged, name, message, at);
}

void ReaderImpl::CheckAmplification() {
    if (limit.factor == 0) return;
    uint64_t output = counts.output();
    if (output <= limit.threshold || output / limit.factor <= inputBytes) return;
    throw Error(ErrorKind::Amplified, name,
                "amplification limit: reading stopped in slide " + std::to_string(sectionIndex + 1) + " after " +
                    std::to_string(counts.objects) + " objects drawn and " + std::to_string(counts.bytes) +
                    " bytes written from " + std::to_string(inputBytes) + " bytes of input, more than " +
                    std::to_string(limit.factor) + " times the input (a master's objects drawn on many slides?)");
}

// The saved state at the section start says where the master phase would
// begin; passing over it leaves the state the filter itself makes for a
// slide that hides its master's objects: not in the master phase, the reader
// at the slide's own records.
void ReaderImpl::PassOverMaster() {
    if (masterObjects == MasterObjects::Every) return;
    uint8_t data[KX_SAVE_DATA_SIZE];
    library->getData()(data, proc);
    uint32_t masterPhase, masterRef, bodyStart;
    std::memcpy(&masterPhase, data + KX_SAVE_MASTER_PHASE_OFFSET, 4);
    std::memcpy(&masterRef, data + KX_SAVE_MASTER_REF_OFFSET, 4);
    std::memcpy(&bodyStart, data + KX_SAVE_BODY_START_OFFSET, 4);
    if (masterPhase != 1) return;
    if (masterObjects == MasterObjects::Once) {
        bool drawn = std::find(mastersDrawn.begin(), mastersDrawn.end(), masterRef) != mastersDrawn.end();
        if (!drawn) {
            mastersDrawn.push_back(masterRef);
            return;
        }
    }
    const uint32_t zero = 0;
    std::memcpy(data + KX_SAVE_MASTER_PHASE_OFFSET, &zero, 4);
    std::memcpy(data + KX_SAVE_READ_POS_OFFSET, &bodyStart, 4);
    library->setData()(data, proc);
    if (library->streamSeek()(file, proc) != KX_OK)
        throw Error(ErrorKind::FileUnreadable, name, "the file cannot be moved to the slide's own records");
}

// ----- ReaderImpl: the output routines -----------------------------------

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
    if (observer == nullptr && !picture && textSymbols == nullptr) fastText = &target;
}

void ReaderImpl::SpecialCharOut(uint32_t code) { Emit(SpecialCharEvent{code}); }

void ReaderImpl::TabStop(const TabStopInfo* stop) {
    auto s = Copy<TabStopInfo>(stop);
    Emit(TabStopEvent{s.kind, s.character, s.position});
}

int16_t ReaderImpl::BreakOut(uint32_t code) {
    CheckDeadline();
    // With salvage, a section or end break waits for Read to see where the
    // slide's records ended (RanPastSlide).
    if (salvageBytes && !muted && (code == KX_BREAK_SECTION || code == KX_BREAK_END)) {
        FlushText();
        if (picture && !pictureTagOpen) FlushPicture();
        heldBreak = lastBreak = code == KX_BREAK_SECTION ? Stop::Section : Stop::End;
        return 1;
    }
    switch (code) {
        case KX_BREAK_PARAGRAPH: Emit(ParagraphBreak{}); return 0;
        case KX_BREAK_OBJECT:
            ++counts.objects;
            CheckAmplification();
            Emit(ObjectBreak{});
            lastBreak = Stop::Object;
            return 1;
        case KX_BREAK_SECTION:
            Emit(SectionBreak{});
            lastBreak = Stop::Section;
            return 1;
        case KX_BREAK_END:
            Emit(EndBreak{});
            lastBreak = Stop::End;
            return 1;
        default: return 0;
    }
}

void ReaderImpl::SectionKind() {
    palette.clear();
    Emit(SectionBegin{sectionIndex});
}

void ReaderImpl::Abort() {
    aborted = true;
    Emit(AbortEvent{});
}

void ReaderImpl::PaletteBegin() { paletteBuilding.clear(); }

void ReaderImpl::PaletteEntry(uint32_t r, uint32_t g, uint32_t b) {
    paletteBuilding.push_back(Rgb{static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
}

void ReaderImpl::PaletteEnd() {
    palette = paletteBuilding;
    Emit(PaletteEvent{palette});
}

void ReaderImpl::FontName(const char* fontNameIn) {
    // Plain text needs of a font only whether it is a symbol font (whose
    // names are ASCII); the name itself goes into the events of a full read.
    if (!inBullet && fontNameIn != nullptr) fontSymbols = FindSymbolFont(fontNameIn);
    if (textOnly && !inBullet) return;
    std::string text;
    for (const char* p = fontNameIn; p != nullptr && *p != '\0'; ++p)
        decoder.Append(text, static_cast<uint8_t>(*p), KX_CHARSET_SINGLE);
    if (inBullet)
        bullet.font.name = std::move(text);
    else
        fontName = std::move(text);
}

void ReaderImpl::CharSet(uint32_t charSet) {
    if (inBullet) {
        bullet.font.charSet = charSet;
        return;
    }
    textCharSet = charSet;
    textSymbols = TextDecoder::IsDoubleByteSet(charSet) ? nullptr : fontSymbols;
    if (!textOnly) Emit(FontEvent{fontName, charSet});
}

void ReaderImpl::DrawingHeaderOut(const DrawingHeader* header) {
    auto h = Copy<DrawingHeader>(header);
    DrawingHeaderEvent e;
    e.frame = Rect{h.left, h.top, h.right, h.bottom};
    e.background = ResolveColour(h.background, palette);
    e.brushStyle = h.brushStyle;
    e.brushColour = ResolveColour(h.brushColour, palette);
    e.brushExtra = h.brushExtra;
    Emit(std::move(e));
}

void ReaderImpl::DrawObject(uint32_t code, uint16_t size, const void* data) {
    counts.bytes += size;
    if (textOnly && code != KX_ITEM_TEXT_FRAME_BEGIN) return;  // the frames are what plain text needs
    auto need = [&](size_t bytes) { return data != nullptr && size >= bytes; };
    switch (code) {
        case KX_ITEM_START: Emit(StartEvent{}); return;
        case KX_ITEM_RECTANGLE:
        case KX_ITEM_ELLIPSE:
            if (need(16)) return Emit(RectItem{code, RectAt(data)});
            break;
        case KX_ITEM_ROUND_RECT:
            if (need(24)) return Emit(RoundRectItem{RectAt(data), I32(data, 4), I32(data, 5)});
            break;
        case KX_ITEM_LINE:
            if (need(16)) return Emit(LineItem{Point{I32(data, 0), I32(data, 1)}, Point{I32(data, 2), I32(data, 3)}});
            break;
        case KX_ITEM_ARC:
        case KX_ITEM_ARC_NEGATIVE:
            if (need(24)) return Emit(ArcItem{RectAt(data), I32(data, 4), I32(data, 5), code == KX_ITEM_ARC_NEGATIVE});
            break;
        case KX_ITEM_POINTS_BEGIN:
            if (need(8)) {
                auto h = Copy<PointListHeader>(data);
                return Emit(PointsBegin{h.kind, h.count});
            }
            break;
        case KX_ITEM_POINTS: {
            PointsItem points;
            size_t n = data != nullptr ? size / 8 : 0;
            points.points.reserve(n);
            for (size_t i = 0; i < n; ++i) points.points.push_back(Point{I32(data, 2 * i), I32(data, 2 * i + 1)});
            return Emit(std::move(points));
        }
        case KX_ITEM_POINTS_END: return Emit(PointsEnd{});
        case KX_ITEM_PATH_BEGIN:
            if (need(24)) {
                PathBegin path{RectAt(data, 1), std::nullopt};
                if (size >= 64 && static_cast<uint32_t>(I32(data, 5)) == 1)
                    path.transform = ToTransform(Copy<TransformEntry>(static_cast<const uint8_t*>(data) + 24));
                return Emit(std::move(path));
            }
            break;
        case KX_ITEM_PATH_END: return Emit(PathEnd{});
        case KX_ITEM_PATH_DRAW:
            if (need(4)) return Emit(PathDraw{static_cast<uint32_t>(I32(data, 0))});
            break;
        case KX_ITEM_TURNED_FRAME_BEGIN:
            if (need(64))
                return Emit(TurnedFrameBegin{
                    RectAt(data, 1), ToTransform(Copy<TransformEntry>(static_cast<const uint8_t*>(data) + 24))});
            break;
        case KX_ITEM_TURNED_FRAME_END: return Emit(TurnedFrameEnd{});
        case KX_ITEM_TEXT_FRAME_BEGIN:
            if (need(sizeof(TextFrameInfo))) {
                auto frame = Copy<TextFrameInfo>(data);
                textCharSet = KX_CHARSET_SINGLE;
                return Emit(TextFrameBegin{Rect{frame.left, frame.top, frame.right, frame.bottom}, frame.flags});
            }
            break;
        case KX_ITEM_TEXT_FRAME_END: return Emit(TextFrameEnd{});
        case KX_ITEM_TEXT_BEGIN: return Emit(TextBegin{});
        case KX_ITEM_TEXT_END: return Emit(TextEnd{});
        default: break;
    }
    Emit(Raw(true, code, size, data));
}

void ReaderImpl::DrawAttr(uint32_t code, uint16_t size, const void* data) {
    counts.bytes += size;
    auto need = [&](size_t bytes) { return data != nullptr && size >= bytes; };
    switch (code) {
        case KX_ATTR_PEN:
            if (need(sizeof(PenInfo))) {
                auto pen = Copy<PenInfo>(data);
                return Emit(PenEvent{pen.style, pen.width, ResolveColour(pen.colour, palette)});
            }
            break;
        case KX_ATTR_BRUSH:
            if (need(sizeof(BrushInfo))) {
                auto brush = Copy<BrushInfo>(data);
                Colour colour = (brush.style == 0 || brush.style == 3 || brush.style == 6)
                                    ? ResolveColour(brush.colour, palette)
                                    : Colour{brush.colour, std::nullopt, -1};
                return Emit(BrushEvent{brush.style, colour, brush.extra});
            }
            break;
        case KX_ATTR_ROP:
        case KX_ATTR_BK_MODE:
            if (need(4)) return Emit(ModeEvent{code, static_cast<uint32_t>(I32(data, 0))});
            break;
        case KX_ATTR_TEXT_COLOUR:
        case KX_ATTR_BK_COLOUR:
            if (need(4))
                return Emit(ColourAttrEvent{code, ResolveColour(static_cast<uint32_t>(I32(data, 0)), palette)});
            break;
        case KX_ATTR_TRANSFORM:
            if (need(4)) {
                TransformEvent t;
                uint32_t count = static_cast<uint32_t>(I32(data, 0));
                size_t room = (size - 4u) / sizeof(TransformEntry);
                if (count > room) count = static_cast<uint32_t>(room);
                for (uint32_t i = 0; i < count; ++i)
                    t.entries.push_back(ToTransform(
                        Copy<TransformEntry>(static_cast<const uint8_t*>(data) + 4 + i * sizeof(TransformEntry))));
                return Emit(std::move(t));
            }
            break;
        case KX_ATTR_PICTURE_FILL:
            if (pictureTagOpen) return;  // part of the picture fill's description
            break;
        default: break;
    }
    Emit(Raw(false, code, size, data));
}

void ReaderImpl::GraphicObject(const GraphicDescriptor* descriptor) {
    auto d = Copy<GraphicDescriptor>(descriptor);
    if (!picture) picture = PictureEvent{};
    PictureEvent& p = *picture;
    p.fill = d.kind == 5009;
    d.streamName[sizeof d.streamName - 1] = '\0';
    p.streamName = d.streamName;
    p.dataPosition = d.dataPosition;
    p.dataLength = d.dataLength;
    p.frameWidth = d.frameWidth;
    p.frameHeight = d.frameHeight;
    p.cropLeft = d.leftCrop;
    p.cropTop = d.topCrop;
    p.cropRight = d.rightCrop;
    p.cropBottom = d.bottomCrop;
    p.visibleWidth = d.visibleWidth;
    p.visibleHeight = d.visibleHeight;
    if (!pictureTagOpen && p.fill) FlushPicture();
}

void ReaderImpl::TagOpen(uint32_t kind, uint32_t id, const void* data) {
    FlushText();
    switch (kind) {
        case KX_TAG_PROPERTY:
            inProperty = true;
            property = PropertyEvent{};
            if (data != nullptr) property.hostId = Copy<uint32_t>(data);
            return;
        case KX_TAG_PICTURE_SHAPE:
        case KX_TAG_PICTURE_FILL:
            FlushPicture();
            picture = PictureEvent{};
            picture->fill = kind == KX_TAG_PICTURE_FILL;
            picture->tag = id;
            pictureTagOpen = true;
            return;
        case KX_TAG_BULLET:
            inBullet = true;
            bullet = BulletEvent{};
            bullet.tag = id;
            return;
        default: return;
    }
}

void ReaderImpl::TagClose(uint32_t kind, uint32_t) {
    switch (kind) {
        case KX_TAG_PROPERTY:
            if (!inProperty) return;
            inProperty = false;
            property.name = PropertyName(property.hostId);
            if (property.hostId == KX_PROP_SUBJECT && subjectsSeen++ > 0) property.name = "comments";
            Emit(std::move(property));
            property = PropertyEvent{};
            return;
        case KX_TAG_PICTURE_SHAPE:
        case KX_TAG_PICTURE_FILL:
            pictureTagOpen = false;
            if (picture && picture->fill) FlushPicture();
            return;
        case KX_TAG_BULLET: inBullet = false; return;
        default: return;
    }
}

void ReaderImpl::Bullet(const BulletInfo* bulletInfo) {
    auto b = Copy<BulletInfo>(bulletInfo);
    BulletEvent e = std::move(bullet);
    bullet = BulletEvent{};
    e.code = b.bulletChar;
    e.indentDelta = b.indentDelta;
    e.tag = b.tagId;
    uint32_t charSet = e.font.charSet ? e.font.charSet : KX_CHARSET_SINGLE;
    const SymbolFont* symbols = TextDecoder::IsDoubleByteSet(charSet) ? nullptr : FindSymbolFont(e.font.name);
    if (b.bulletChar != 0) decoder.Append(e.utf8, b.bulletChar, charSet, symbols);
    Emit(std::move(e));
}

void ReaderImpl::GraphicPlacementOut(uint32_t tag, const GraphicPlacement* placementIn) {
    auto g = Copy<GraphicPlacement>(placementIn);
    if (!picture) {
        picture = PictureEvent{};
        picture->tag = tag;
    }
    picture->placement = Rect{g.left, g.top, g.left + g.width, g.top + g.height};
    pictureTagOpen = false;
    FlushPicture();
}

void ReaderImpl::TextColour(uint32_t colour) {
    if (inBullet) {
        bullet.colour = ResolveColour(colour, palette);
        return;
    }
    Emit(TextColourEvent{ResolveColour(colour, palette)});
}

void ReaderImpl::PatternBitmapOut(const PatternBitmap* bitmap, uint32_t* id) {
    auto b = Copy<PatternBitmap>(bitmap);
    PatternEvent e;
    e.id = nextPatternId++;
    for (int i = 0; i < 8; ++i) e.rows[i] = static_cast<uint8_t>(b.rows[i] & 0xFF);
    if (id != nullptr) *id = e.id;
    Emit(e);
}

void ReaderImpl::GradientFill(const GradientInfo* gradient, uint32_t* id) {
    auto g = Copy<GradientInfo>(gradient);
    GradientEvent e{nextGradientId++, g.shape, g.horizontalFocus, g.verticalFocus, g.angle};
    if (id != nullptr) *id = e.id;
    Emit(e);
}

void ReaderImpl::TextAttr(uint32_t code, uint32_t a, uint32_t b, uint32_t c) {
    if (inBullet) {
        if (code == KX_TEXT_SIZE) bullet.sizeEighths = a & 0xFFFF;
        return;
    }
    switch (code) {
        case KX_TEXT_TABS_BEGIN: return Emit(TabStopsBegin{});
        case KX_TEXT_TABS_END: return Emit(TabStopsEnd{});
        default: return Emit(TextAttrEvent{code, a, b, c});
    }
}

}  // namespace ppt7::host

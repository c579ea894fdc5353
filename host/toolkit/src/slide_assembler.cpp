// SlideAssembler: events of one slide gathered into a Slide.
#include "ppt7/host/slide_assembler.h"

#include <algorithm>
#include <iterator>

#include "ppt7/host/text_decoder.h"

namespace ppt7::host {

// Builds one Slide at a time from the reader's event stream and hands each finished one to the
// SlideHandler. OnEvent dispatches by event type: pens, brushes, patterns and transforms wait as
// pending state, outline items and text fill the open shape or frame, and EndObject moves what is
// open into the slide's object list. Reading states then mark which of those objects came from the
// master, and KeepMaster lifts them out into a shared KeptMaster that ShowMaster attaches to later
// slides. Order matters throughout: attributes must precede the item they apply to, and a
// section's begin must precede its master notice. EndSlide delivers the slide and starts an empty
// one.
SlideAssembler::SlideAssembler(SlideHandler& handler, AssemblerOptions options)
    : handler_(handler), options_(std::move(options)) {}

namespace {
// Joins several lambdas into one callable for std::visit. Where both a lambda for the exact event
// type and the generic one fit, overload resolution prefers the exact one, so the generic one
// catches just the events not listed.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
// Lets the template arguments be deduced from the lambdas in the braces.
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

// Names a list by its kind alone; a kind that is neither open nor Bezier counts as a polygon.
const char* PointListGeometry(uint32_t kind) {
    switch (kind) {
        case KX_POINTS_OPEN: return "polyline";
        case KX_POINTS_BEZIER: return "bezier";
        default: return "polygon";
    }
}

// The geometry of a path once drawn: one straight list is a polygon when
// closed and a polyline when drawn open; lists of one kind keep that kind's
// name; anything else stays a path.
std::string PathGeometry(const Shape& s) {
    const auto& lists = s.pointLists;
    // This return also guards the reads of lists[0] below.
    if (lists.empty()) return "path";
    for (const PointList& list : lists)
        if (list.kind != lists[0].kind) return "path";
    // Several straight lists stay a path, while two Bezier lists still give "bezier" and two open
    // ones "polyline". A single straight list drawn open is a "polyline", so closed must be up to
    // date before this is called.
    if (lists[0].kind == KX_POINTS_POLYGON) {
        if (lists.size() > 1) return "path";
        return s.closed ? "polygon" : "polyline";
    }
    return PointListGeometry(lists[0].kind);
}
}  // namespace

namespace {

// The placeholder a text frame is by the text kind its frame flags carry.
const char* FramePlaceholder(uint32_t flags) {
    // The bits are tested in order and the first hit wins: flags 0x300 give "title", not "body".
    if (flags & 0x100) return "title";  // title, centred title
    if (flags & 0x200) return "body";   // body, centred body (subtitle), half and quarter body
    if (flags & 0x400) return "notes";
    return "";  // other text
}

// Returns null, not an empty string, for a kind it does not know, so that the caller can leave the
// role the frame's own flags gave.
const char* MasterPlaceholder(uint8_t kind) {
    switch (kind) {
        case 6: return "date";
        case 7: return "slide-number";
        case 8: return "footer";
        default: return nullptr;
    }
}

// Each alternative of SlideObject has a role member, so one generic visitor serves them all. The
// reference points into the object and lasts only as long as that object stays where it is in the
// list.
ObjectRole& RoleOf(SlideObject& object) {
    return std::visit([](auto& o) -> ObjectRole& { return o.role; }, object);
}

}  // namespace

// The objects sent since the last stop came from the master when the master
// phase ran before them and either still runs or has just ended with them
// (the reader back at the slide's own records, which nothing has read yet).
void SlideAssembler::Describe(const ReadingState& state) {
    // Uses the phase as it was at the previous stop. If the phase ran then, is over now and the
    // reader is already past the body start, the new objects are not marked as the master's.
    bool fromMaster = masterPhaseBefore_ && (state.masterPhase || state.atBodyStart);
    const char* master = state.masterRef == state.mainMasterId     ? "main"
                         : state.masterRef == state.secondMasterId ? "title"
                                                                   : "other";
    // A master placeholder's kind stands from its container to its text.
    uint8_t kind = state.placeholderKind != 0 ? state.placeholderKind : placeholderBefore_;
    // Only objects added since the last stop are looked at; earlier ones keep their roles. A shape
    // or frame still open is not in the list yet, so the break that closes it has to come before
    // the reading state meant to describe it.
    for (size_t i = undescribed_; i < slide_.objects.size(); ++i) {
        ObjectRole& role = RoleOf(slide_.objects[i]);
        if (!fromMaster) continue;
        role.master = master;
        const char* placeholder = MasterPlaceholder(kind);
        // The kind applies to text frames alone; a picture or shape drawn in the same stretch gets
        // the master's name but no placeholder.
        if (placeholder != nullptr && std::holds_alternative<TextFrame>(slide_.objects[i]))
            role.placeholder = placeholder;
    }
    undescribed_ = slide_.objects.size();
    // Has to be worked out before the next line overwrites the previous phase.
    const bool phaseEnded = masterPhaseBefore_ && !state.masterPhase;
    masterPhaseBefore_ = state.masterPhase;
    placeholderBefore_ = state.placeholderKind;
    // Stored for KeepMaster, which can also run from EndSlide, where no reading state is at hand.
    masterRef_ = state.masterRef;
    // The roles set above are what KeepMaster searches by, so it must follow the loop.
    if (phaseEnded && collecting_ != 0) KeepMaster();
}

namespace {

// A slide-number field's text for the slide numbered `number`: the digits
// the filter writes (none from slide 10,001 on, nor in a double-byte font),
// in the run that held the first slide's.
TextFrame NumberedField(TextFrame frame, uint32_t number) {
    // The frame came in by value, so the kept master's own text stays as it was. Every run with
    // text is emptied and the last of them receives the new digits: for slide 12 it becomes "12",
    // for slide 10,001 it stays empty.
    Run* digits = nullptr;
    for (Paragraph& p : frame.paragraphs)
        for (Run& run : p.runs)
            if (!run.text.empty()) {
                run.text.clear();
                digits = &run;
            }
    if (digits != nullptr && number <= 10000 && !TextDecoder::IsDoubleByteSet(digits->format->charSet))
        digits->text = std::to_string(number);
    return frame;
}

}  // namespace

// Moves the master's objects out of the slide into a KeptMaster filed under the id being
// collected. It relies on the roles Describe has set and on the master's objects standing next to
// each other.
void SlideAssembler::KeepMaster() {
    const int id = collecting_;
    // Cleared before anything else, so that EndSlide does not keep the same master again after
    // Describe has done so.
    collecting_ = 0;
    auto& objects = slide_.objects;
    auto first = std::find_if(objects.begin(), objects.end(), [](SlideObject& o) { return RoleOf(o).fromMaster(); });
    // No object of the master's was drawn: the id gets no entry, and ShowMaster passes over it
    // later.
    if (first == objects.end()) return;
    // The stretch ends at the first object that is not the master's; whatever follows stays with
    // the slide.
    auto end = std::find_if(first, objects.end(), [](SlideObject& o) { return !RoleOf(o).fromMaster(); });
    auto master = std::make_shared<KeptMaster>();
    master->id = id;
    master->masterRef = masterRef_;
    master->objects.assign(std::make_move_iterator(first), std::make_move_iterator(end));
    // The index must be taken before the erase, which invalidates the iterators. With two
    // background pictures ahead of the master it is 2, the place where the master's objects belong
    // in the drawing order.
    slide_.masterAt = static_cast<size_t>(first - objects.begin());
    objects.erase(first, end);
    // The list has shrunk, so the old count would make Describe skip the slide's own next objects.
    undescribed_ = objects.size();
    slide_.masterFields.clear();
    // Slide numbers differ from slide to slide, so their frames are listed by index in the master
    // and copied into the slide. The entries of masterFields stand in the same order as
    // master->fields; this slide's copies hold the text just as it was read.
    for (size_t i = 0; i < master->objects.size(); ++i) {
        const auto* frame = std::get_if<TextFrame>(&master->objects[i]);
        if (frame == nullptr || frame->role.placeholder != "slide-number") continue;
        master->fields.push_back(i);
        slide_.masterFields.push_back(*frame);
    }
    slide_.master = master;
    // Ids start at 1 and id n lies in slot n - 1. Growing the list leaves null slots for ids in
    // between that were not kept.
    if (masters_.size() < static_cast<size_t>(id)) masters_.resize(static_cast<size_t>(id));
    masters_[static_cast<size_t>(id) - 1] = std::move(master);
}

// A master not yet kept only has its id noted, and KeepMaster files its objects when the phase
// ends. A kept one is attached by pointer, without copying its objects.
void SlideAssembler::ShowMaster(const MasterShown& shown) {
    if (!shown.kept) {
        collecting_ = shown.id;
        return;
    }
    if (shown.id < 1 || static_cast<size_t>(shown.id) > masters_.size()) return;  // it drew nothing
    const auto& master = masters_[static_cast<size_t>(shown.id) - 1];
    // A null slot is an id whose master had no objects to keep.
    if (!master) return;
    slide_.master = master;
    // The master's objects belong after those the slide has so far, just as KeepMaster records it
    // for the first slide.
    slide_.masterAt = slide_.objects.size();
    slide_.masterFields.clear();
    for (size_t i : master->fields)
        slide_.masterFields.emplace_back(NumberedField(std::get<TextFrame>(master->objects[i]), shown.number));
}

// Opens a paragraph only when something needs one, so a break at the very end of a frame adds no
// empty paragraph. The caller must have made sure that a frame is open.
Paragraph& SlideAssembler::CurrentParagraph() {
    auto& paragraphs = frame_->paragraphs;
    if (!paragraphOpen_) {
        Paragraph next;
        // A paragraph run may cover several paragraphs: the format of the
        // last one goes on, shared.
        if (!paragraphs.empty()) next.format = paragraphs.back().format;
        paragraphs.push_back(std::move(next));
        paragraphOpen_ = true;
    }
    return paragraphs.back();
}

template <typename Change>
void SlideAssembler::ChangeParagraph(Change&& change) {
    // Formats are shared between paragraphs, so a change is made on a copy; editing in place would
    // alter the earlier paragraphs too. When the change has no effect, the shared format stays.
    Paragraph& p = CurrentParagraph();
    ParagraphFormat format = *p.format;
    change(format);
    if (!(format == *p.format)) p.format = std::make_shared<const ParagraphFormat>(std::move(format));
}

// Finds the run that the next characters join, or null outside a text frame. A new run starts when
// the paragraph has none, when the last one is a field or when the format differs. The pointer
// holds only until another run or paragraph is added.
std::string* SlideAssembler::RunText() {
    if (!frame_) return nullptr;
    Paragraph& p = CurrentParagraph();
    if (p.runs.empty() || p.runs.back().field != RunField::None || !(*p.runs.back().format == format_)) {
        // One format object serves successive runs of equal format. Only the latest is remembered,
        // so going from plain to bold and back makes a third object.
        if (!sharedFormat_ || !(*sharedFormat_ == format_)) sharedFormat_ = std::make_shared<const RunFormat>(format_);
        p.runs.push_back(Run{"", sharedFormat_});
    }
    return &p.runs.back().text;
}

// Text outside a frame is dropped.
void SlideAssembler::AddText(const std::string& text) {
    if (std::string* run = RunText()) *run += text;
}

void SlideAssembler::AddField(RunField field, const std::string& text) {
    if (!frame_) return;
    // A run of its own, which the text after it does not join.
    Paragraph& p = CurrentParagraph();
    if (!sharedFormat_ || !(*sharedFormat_ == format_)) sharedFormat_ = std::make_shared<const RunFormat>(format_);
    p.runs.push_back(Run{text, sharedFormat_, field});
}

// Gives the reader a string to write characters into directly, sparing an event for each piece of
// text. It never returns null, since null would make the reader gather the text itself; outside a
// frame the characters go to a scratch string that is emptied at each request.
std::string* SlideAssembler::TextTarget() {
    if (std::string* run = RunText()) return run;
    discarded_.clear();
    return &discarded_;
}

// Both the drawing header and the end of a slide call this, and the first call wins. Either way
// the handler has the properties before its first slide, even when the list is empty.
void SlideAssembler::PropertiesDone() {
    if (propertiesSent_) return;
    propertiesSent_ = true;
    handler_.OnProperties(properties_);
}

// Closes the object being built. Pictures go in first, then the shape, then the text frame, so
// text lies after its shape in the list. Pending pattern, gradient, background colour, transform
// and line ends are dropped so that they cannot reach the next object, while pen, brush and the
// drawing modes carry on.
void SlideAssembler::EndObject() {
    for (Picture& p : pictures_) slide_.objects.emplace_back(std::move(p));
    pictures_.clear();
    if (shape_) slide_.objects.emplace_back(std::move(*shape_));
    // A moved-from optional still holds a value; without the reset an emptied shape would be added
    // again at the next break.
    shape_.reset();
    if (frame_) slide_.objects.emplace_back(std::move(*frame_));
    frame_.reset();
    pendingTurn_.reset();
    pendingBackground_.reset();
    pendingPattern_.reset();
    pendingGradient_.reset();
    transform_.clear();
    lineEnds_ = LineEnds{};
    inPath_ = false;
    paragraphOpen_ = false;
}

void SlideAssembler::EndSlide() {
    // Objects still open must be in the list before a master is kept or the slide is delivered.
    EndObject();
    // A master phase that ended on its way to the slide's end, with no stop
    // between (the slide has nothing of its own that drew).
    if (collecting_ != 0) KeepMaster();
    // Stands before the check below, so a document that ends without a slide still reports its
    // properties.
    PropertiesDone();
    // A section break followed by the end break runs this twice; the second time there is no slide
    // to deliver.
    if (!inSlide_) return;
    inSlide_ = false;
    ++slidesDone_;
    // The handler has to take what it needs during this call, because the slide is replaced right
    // after it.
    handler_.OnSlide(slide_);
    slide_ = Slide{};
    undescribed_ = 0;
}

void SlideAssembler::OnEvent(const Event& event) {
    // The shape being drawn, begun at its first outline item.
    auto shape = [this](const char* geometry) -> Shape& {
        // The shape copies pen, brush, transform and modes at its first item. An attribute that
        // arrives later leaves it alone and counts from the next shape on.
        if (!shape_) {
            shape_ = Shape{};
            shape_->pen = pen_;
            shape_->lineEnds = lineEnds_;
            shape_->brush = brush_;
            shape_->transform = transform_;
            shape_->rop = rop_;
            shape_->backgroundMode = backgroundMode_;
        }
        // The first item names the geometry; further items of the same object add their data
        // without renaming it.
        if (shape_->geometry == "none") shape_->geometry = geometry;
        return *shape_;
    };
    auto addFont = [this](const FontUse& font) {
        for (const FontUse& f : fonts_)
            if (f == font) return;
        fonts_.push_back(font);
    };

    std::visit(Overloaded{
                   [&](const SectionBegin& e) {
                       // Anything left open goes into the old slide, which the next line throws
                       // away, so it cannot turn up in the new one.
                       EndObject();
                       slide_ = Slide{};
                       undescribed_ = 0;
                       masterPhaseBefore_ = false;
                       placeholderBefore_ = 0;
                       slide_.number = e.index + 1;
                       inSlide_ = true;
                       // Forgets an id still being collected, so the MasterShown event has to come
                       // after this one.
                       collecting_ = 0;
                       sharedFormat_.reset();  // its colours were resolved against another palette
                   },
                   [&](const PropertyEvent& e) {
                       properties_.push_back(DocumentProperty{e.name, e.hostId, e.text});
                   },
                   [&](const PaletteEvent& e) { slide_.palette = e.entries; },
                   [&](const PatternEvent& e) { pendingPattern_ = e; },
                   [&](const GradientEvent& e) { pendingGradient_ = e; },
                   [&](const DrawingHeaderEvent& e) {
                       slide_.frame = e.frame;
                       slide_.background = e.background;
                       Brush b;
                       b.style = e.brushStyle;
                       b.colour = e.brushColour;
                       // Styles 3, 6 and 8 use the extra value as the id of a pattern, of a
                       // gradient or as a picture tag. A pending pattern or gradient is taken only
                       // if its id matches, so one meant for another brush is not attached.
                       if (b.style == 3 && pendingPattern_ && pendingPattern_->id == e.brushExtra)
                           b.pattern = pendingPattern_;
                       if (b.style == 6 && pendingGradient_ && pendingGradient_->id == e.brushExtra)
                           b.gradient = pendingGradient_;
                       if (b.style == 8) b.pictureTag = e.brushExtra;
                       slide_.backgroundBrush = b;
                       // The background has had its chance at them; the first object must bring
                       // its own.
                       pendingPattern_.reset();
                       pendingGradient_.reset();
                       PropertiesDone();
                       // What the background drew (a picture shape) belongs to the background.
                       for (Picture& p : pictures_) slide_.objects.emplace_back(std::move(p));
                       // Their contents have been moved out; EndObject would otherwise add the
                       // emptied pictures a second time.
                       pictures_.clear();
                   },
                   [&](const PenEvent& e) {
                       pen_ = Pen{e.style, e.width, e.colour};
                   },
                   [&](const BrushEvent& e) {
                       Brush b;
                       b.style = e.style;
                       b.colour = e.colour;
                       // Background colour, pattern and gradient must have come before the brush
                       // that uses them. They are not cleared here, so a second brush of the same
                       // object can use them too.
                       b.background = pendingBackground_;
                       if (e.style == 3 && pendingPattern_ && pendingPattern_->id == e.extra)
                           b.pattern = pendingPattern_;
                       if (e.style == 6 && pendingGradient_ && pendingGradient_->id == e.extra)
                           b.gradient = pendingGradient_;
                       if (e.style == 8) b.pictureTag = e.extra;
                       brush_ = b;
                   },
                   [&](const TransformEvent& e) {
                       // A reset is passed over: the last real transform stands until EndObject,
                       // so a shape whose first item comes after the reset still gets it.
                       if (!e.reset()) transform_ = e.entries;
                   },
                   [&](const LineEndsEvent& e) {
                       lineEnds_ = LineEnds{e.start, e.end};
                   },
                   [&](const ModeEvent& e) {
                       if (e.code == KX_ATTR_ROP) rop_ = e.value;
                       if (e.code == KX_ATTR_BK_MODE) backgroundMode_ = e.value;
                   },
                   [&](const ColourAttrEvent& e) {
                       if (e.code == KX_ATTR_BK_COLOUR) pendingBackground_ = e.colour;
                   },
                   [&](const RectItem& e) {
                       Shape& s = shape(e.code == KX_ITEM_ELLIPSE ? "ellipse" : "rectangle");
                       s.rect = e.rect;
                   },
                   [&](const RoundRectItem& e) {
                       Shape& s = shape("rounded-rectangle");
                       s.rect = e.rect;
                       s.cornerWidth = e.cornerWidth;
                       s.cornerHeight = e.cornerHeight;
                   },
                   [&](const LineItem& e) { shape("line").lines.push_back(e); },
                   [&](const ArcItem& e) {
                       Shape& s = shape("arc");
                       s.rect = e.rect;
                       s.arcStart = e.start;
                       s.arcEnd = e.end;
                       s.arcNegative = e.negative;
                   },
                   [&](const PointsBegin& e) {
                       Shape& s = shape(PointListGeometry(e.kind));
                       // A list outside a path is a form's outline: a straight one closes.
                       if (!s.inPath && s.pointLists.empty()) s.closed = e.kind == KX_POINTS_POLYGON;
                       // Starts an empty list that the point items after it fill.
                       s.pointLists.push_back(PointList{e.kind, {}});
                   },
                   [&](const PointsItem& e) {
                       Shape& s = shape("polygon");
                       // Points without a list begun before them go into a polygon list made here.
                       if (s.pointLists.empty()) s.pointLists.push_back(PointList{KX_POINTS_POLYGON, {}});
                       auto& points = s.pointLists.back().points;
                       // A long list may arrive in several portions, each added to the end of the
                       // latest list.
                       points.insert(points.end(), e.points.begin(), e.points.end());
                   },
                   [&](const PathBegin& e) {
                       Shape& s = shape("path");
                       s.rect = e.rect;
                       s.pathTransform = e.transform;
                       // This mark on the shape outlasts PathEnd, which is why a draw that comes
                       // after it still finds a path to close.
                       s.inPath = true;
                       inPath_ = true;
                   },
                   [&](const PathEnd&) { inPath_ = false; },
                   [&](const PathDraw& e) {
                       // Mode 3 draws the path closed; an open one comes as mode 2, then mode 1.
                       if (!shape_ || !shape_->inPath) return;
                       // Set before the geometry, which depends on it. One straight list drawn
                       // with mode 3 becomes a "polygon"; drawn with mode 2 and then 1 it is a
                       // "polyline" both times.
                       shape_->closed = e.mode == 3;
                       shape_->geometry = PathGeometry(*shape_);
                   },
                   [&](const TurnedFrameBegin& e) { pendingTurn_ = e.transform; },
                   [&](const PictureEvent& e) {
                       // Without a sniff function in the options the format is "unknown". The
                       // picture waits outside the slide until the drawing header or EndObject
                       // places it.
                       pictures_.push_back(Picture{e, options_.sniff ? options_.sniff(e) : std::string("unknown"), {}});
                   },
                   [&](const TextFrameBegin& e) {
                       frame_ = TextFrame{};
                       frame_->rect = e.rect;
                       frame_->flags = e.flags;
                       frame_->role.placeholder = FramePlaceholder(e.flags);
                       frame_->turn = pendingTurn_;
                       // A turn applies to one frame only; left standing, it would turn the next
                       // one as well.
                       pendingTurn_.reset();
                       // Character attributes start afresh with each frame, so those sent before
                       // the frame began have no effect on its text.
                       format_ = RunFormat{};
                       paragraphOpen_ = false;
                   },
                   [&](const TabStopsBegin&) {
                       // A new set of tab stops replaces the frame's earlier one rather than
                       // adding to it.
                       if (frame_) frame_->tabs.clear();
                   },
                   [&](const TabStopEvent& e) {
                       if (frame_) frame_->tabs.push_back(e);
                   },
                   [&](const TextAttrEvent& e) {
                       if (!frame_) return;
                       switch (e.code) {
                           case KX_TEXT_ALIGN:
                               // The new paragraph has inherited the previous one's format, bullet
                               // included. Since the bullet is dropped here, a BulletEvent must
                               // follow the alignment to take effect.
                               ChangeParagraph([&](ParagraphFormat& p) {
                                   p.alignment = e.a;
                                   p.bullet.reset();  // a new paragraph run: its bullet, if any, follows
                               });
                               break;
                           case KX_TEXT_INDENT:
                               ChangeParagraph([&](ParagraphFormat& p) {
                                   p.indentFirst = e.a;
                                   p.indentSecond = e.c;
                               });
                               break;
                           case KX_TEXT_LINE_SPACING:
                               ChangeParagraph([&](ParagraphFormat& p) {
                                   // The value travels as an unsigned word but is signed:
                                   // 0xFFFFFFF8 is stored as -8. The same holds for the space
                                   // before and after.
                                   p.lineSpacing = Spacing{e.a == 4, static_cast<int32_t>(e.b)};
                               });
                               break;
                           case KX_TEXT_SPACE_BEFORE:
                               ChangeParagraph([&](ParagraphFormat& p) {
                                   p.spaceBefore = Spacing{e.a == 2, static_cast<int32_t>(e.b)};
                               });
                               break;
                           case KX_TEXT_SPACE_AFTER:
                               ChangeParagraph([&](ParagraphFormat& p) {
                                   p.spaceAfter = Spacing{e.a == 2, static_cast<int32_t>(e.b)};
                               });
                               break;
                           // Only the low 16 bits are the size: 0x000100A0 gives 160.
                           case KX_TEXT_SIZE: format_.sizeEighths = e.a & 0xFFFF; break;
                           case KX_TEXT_SWITCH: {
                               // A switch changes just the format in force. The next character
                               // compares it with the last run's, so turning bold on and off with
                               // no text between makes no new run.
                               bool on = e.b != 0;
                               switch (e.a) {
                                   case 2: format_.bold = on; break;
                                   case 3: format_.italic = on; break;
                                   case 4: format_.underline = on; break;
                                   case 8: format_.shadow = on; break;
                                   case 10: format_.subscript = on; break;
                                   case 11: format_.superscript = on; break;
                                   default: break;
                               }
                               break;
                           }
                           default: break;
                       }
                   },
                   [&](const FontEvent& e) {
                       format_.font = e.name;
                       format_.charSet = e.charSet;
                       addFont(FontUse{e.name, e.charSet});
                   },
                   [&](const TextColourEvent& e) { format_.colour = e.colour; },
                   [&](const BulletEvent& e) {
                       // The bullet's font is listed even when no frame is open to take the
                       // bullet.
                       if (!e.font.name.empty()) addFont(FontUse{e.font.name, e.font.charSet});
                       if (!frame_) return;
                       Bullet bullet{e.utf8, e.code, e.font.name, e.colour, e.sizeEighths, e.indentDelta};
                       ChangeParagraph([&](ParagraphFormat& p) { p.bullet = std::move(bullet); });
                   },
                   [&](const TextEvent& e) { AddText(e.utf8); },
                   [&](const SpecialCharEvent& e) {
                       // Tabs and line breaks are plain text and join the current run; date and
                       // time become field runs showing the text given in the options.
                       switch (e.code) {
                           case KX_SPECIAL_TAB: AddText("\t"); break;
                           case KX_SPECIAL_LINE_BREAK: AddText("\n"); break;
                           case KX_SPECIAL_DATE: AddField(RunField::Date, options_.dateText); break;
                           case KX_SPECIAL_TIME: AddField(RunField::Time, options_.timeText); break;
                           default: break;
                       }
                   },
                   [&](const ParagraphBreak&) {
                       if (!frame_) return;
                       // An empty paragraph when nothing was written since the last
                       // break: it keeps the format in force, which gives its line
                       // its height (shared, as the runs' formats are).
                       if (CurrentParagraph().runs.empty()) {
                           if (!sharedFormat_ || !(*sharedFormat_ == format_))
                               sharedFormat_ = std::make_shared<const RunFormat>(format_);
                           ChangeParagraph([&](ParagraphFormat& p) { p.emptyLine = sharedFormat_; });
                       }
                       // The next paragraph is made when something asks for it: text, an attribute
                       // or another break. Two breaks after "A" thus give two paragraphs, the
                       // second one empty.
                       paragraphOpen_ = false;
                   },
                   [&](const ObjectBreak&) { EndObject(); },
                   [&](const SectionBreak&) { EndSlide(); },
                   [&](const EndBreak&) { EndSlide(); },
                   [&](const ReadingState& e) { Describe(e); },
                   [&](const MasterShown& e) { ShowMaster(e); },
                   [&](const AbortEvent&) {
                       // EndSlide then finds no slide to deliver, though it still sends the
                       // properties if they have not gone out.
                       inSlide_ = false;  // a slide the filter could not finish is dropped
                       // A master read only in part must not be kept for later slides.
                       collecting_ = 0;
                       EndObject();
                   },
                   [&](const auto&) {},
               },
               event);
}

}  // namespace ppt7::host

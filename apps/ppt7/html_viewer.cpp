// html: a viewer of one presentation that opens from the disk (file://)
// with no server and no network: index.html (its style and script inside
// it) and a picture of every slide in slides/. Each slide's text is real
// HTML beside its picture, in reading order (frames top to bottom, then
// left to right), so it can be selected and found with the browser's find;
// the properties head the page, thumbnails run down its side, the keyboard
// moves between slides (arrows, Page Up and Down, Home, End), and printing
// gives a page a slide with its text.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "exit_status.h"
#include "file_names.h"
#include "output.h"
#include "ppt7/render/slide_title.h"
#include "render_command.h"

namespace ppt7::cli {

namespace {

// Text for the page's body, where a line break is a <br>; `plain` for the
// places that hold text only (the <title>, an attribute), where it is a
// space, as is every other control character.
std::string Escape(const std::string& text, bool plain = false) {
    // Working byte by byte is enough for UTF-8: the bytes of a longer character are all 0x80 or
    // above, so none is taken for markup. The double quote is escaped too, which lets the result
    // stand inside a double-quoted attribute.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\n': out += plain ? " " : "<br>"; break;
            // The condition groups as (plain && control) ? ' ' : c. Without the cast, a platform
            // with signed char would see the bytes of "é" as negative, so below 0x20, and plain
            // text would lose them to spaces.
            default: out += plain && static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
        }
    }
    return out;
}

std::string Plain(const std::string& text) { return Escape(text, true); }

// The two strings differ: title is raw text, to be escaped where it is written, while textHtml is
// finished markup, to be written as it stands. Escaping textHtml again would show its tags on the
// page.
struct ViewedSlide {
    int number = 0;
    std::string title;
    std::string textHtml;
    bool lost = false;  // lost to damage: its page says so
};

// Gathers the text of each slide as HTML while the renderer draws it.
class TextCollector final : public host::SlideHandler {
public:
    void OnProperties(const std::vector<host::DocumentProperty>& properties) override { properties_ = properties; }
    void OnSlide(const host::Slide& slide) override {
        ViewedSlide viewed{slide.number, render::SlideTitle(slide), ""};
        // Pointers into the slide, good for this call only; what outlives it is the markup built
        // from them.
        std::vector<const host::TextFrame*> frames;
        host::ForEachObject(slide, [&frames](const host::SlideObject& object) {
            if (const auto* frame = std::get_if<host::TextFrame>(&object)) frames.push_back(frame);
        });
        // Tops are compared exactly, so a frame one unit higher comes first wherever it stands
        // sideways. Frames at (top 100, left 500), (100, 50) and (40, 900) come out as (40, 900),
        // (100, 50), (100, 500). The stable sort keeps frames with the same corner in the order
        // they were visited.
        std::stable_sort(frames.begin(), frames.end(), [](const host::TextFrame* a, const host::TextFrame* b) {
            return a->rect.top != b->rect.top ? a->rect.top < b->rect.top : a->rect.left < b->rect.left;
        });
        for (const host::TextFrame* frame : frames) {
            // Tested before the div is opened, so a frame without text leaves no empty box.
            if (render::FrameText(*frame).empty()) continue;
            bool title = frame->role.placeholder == "title";
            viewed.textHtml += title ? "<div class=\"frame title\">" : "<div class=\"frame\">";
            for (const host::Paragraph& p : frame->paragraphs) {
                std::string text;
                for (const host::Run& run : p.runs) {
                    // Escaped before the tags go round it, or the tags would be escaped as well. A
                    // run with all three formats nests as <u><i><b>text</b></i></u>, each closed
                    // within its own run, so neighbouring runs can't overlap.
                    std::string piece = Escape(run.text);
                    if (run.format->bold) piece = "<b>" + piece + "</b>";
                    if (run.format->italic) piece = "<i>" + piece + "</i>";
                    if (run.format->underline) piece = "<u>" + piece + "</u>";
                    text += piece;
                }
                // A paragraph without text is dropped whole, its bullet included.
                if (text.empty()) continue;
                // Values other than 2 and 3 get no style and keep the browser's own alignment.
                const char* align = p.format->alignment == 2   ? " style=\"text-align:right\""
                                    : p.format->alignment == 3 ? " style=\"text-align:center\""
                                                               : "";
                std::string bullet;
                // The bullet has its own span, hidden from screen readers, so they read the
                // paragraph's words alone.
                if (p.format->bullet && !p.format->bullet->text.empty())
                    bullet =
                        "<span class=\"bullet\" aria-hidden=\"true\">" + Escape(p.format->bullet->text) + "</span>";
                // Whole steps of 288, held to the levels the style sheet knows: 287 gives 0, 288
                // gives 1, 600 gives 2, and 1152 or more gives 4. Negative indents end at 0. A
                // higher top level needs a matching .level rule in kStyle.
                int level = std::clamp(static_cast<int>(p.format->indentSecond) / 288, 0, 4);
                viewed.textHtml +=
                    "<p class=\"level" + std::to_string(level) + "\"" + align + ">" + bullet + text + "</p>";
            }
            viewed.textHtml += "</div>";
        }
        // Slides are kept in the order of the calls, shared with OnLost; nothing sorts them by
        // number later.
        slides_.push_back(std::move(viewed));
    }
    // A slide lost to damage, in its place.
    void OnLost(const host::Damage& damage) {
        // The whole message is escaped once, reason included, since it goes into textHtml, which
        // is written without further escaping.
        std::string said = "Slide " + std::to_string(damage.slide) + " could not be read";
        slides_.push_back(ViewedSlide{damage.slide, "Could not be read",
                                      "<p class=\"lost\">" + Escape(said + ": " + LostSlideReason(damage)) + "</p>", true});
    }
    const std::vector<host::DocumentProperty>& properties() const { return properties_; }
    const std::vector<ViewedSlide>& slides() const { return slides_; }

private:
    std::vector<host::DocumentProperty> properties_;
    std::vector<ViewedSlide> slides_;
};

// Goes into the page unescaped, so it must not contain a closing style tag. On screen a slide
// shows only while it has the class "current", which the script sets. The !important marks are
// needed: ".frame p" is more specific than ".level1" and would reset its margin, and in print
// ".slide.current" would otherwise stay a grid.
constexpr const char* kStyle = R"(
:root { --ink: #1d1d1f; --paper: #f4f4f2; --line: #c8c8c4; --mark: #0b57d0; }
* { box-sizing: border-box; }
body { margin: 0; font: 15px/1.45 "DejaVu Sans", "Liberation Sans", Arial, sans-serif; color: var(--ink);
       background: var(--paper); display: grid; grid-template-columns: 13rem 1fr; grid-template-rows: auto 1fr;
       height: 100vh; }
header { grid-column: 1 / 3; padding: .6rem 1rem; border-bottom: 1px solid var(--line); background: #fff; }
header h1 { margin: 0; font-size: 1.2rem; }
header dl { margin: .3rem 0 0; display: flex; flex-wrap: wrap; gap: .2rem 1.4rem; font-size: .85rem; }
header dt { font-weight: bold; } header dd { margin: 0 0 0 .3rem; }
header dl div { display: flex; }
nav { overflow-y: auto; padding: .5rem; border-right: 1px solid var(--line); }
nav a { display: block; margin-bottom: .6rem; color: inherit; text-decoration: none; font-size: .8rem; }
nav img { width: 100%; border: 2px solid transparent; background: #fff; display: block; }
nav a.current img { border-color: var(--mark); }
nav a.lost { color: #a0341c; font-style: italic; }
nav a.lost img { border-style: dashed; border-color: #a0341c; }
nav a.lost.current img { border-style: solid; }
p.lost { color: #a0341c; }
main { overflow: auto; padding: 1rem; }
.slide { display: none; grid-template-columns: minmax(0, 3fr) minmax(14rem, 2fr); gap: 1.2rem; align-items: start; }
.slide.current { display: grid; }
.slide img { width: 100%; height: auto; background: #fff; box-shadow: 0 1px 4px rgba(0,0,0,.25); }
.text { background: #fff; padding: .6rem 1rem; border: 1px solid var(--line); }
.text h2 { font-size: .8rem; color: #666; margin: 0 0 .4rem; font-weight: normal; }
.frame { margin-bottom: .8rem; }
.frame.title p { font-size: 1.25rem; font-weight: bold; }
.frame p { margin: .25rem 0; }
.level1 { margin-left: 1.2rem !important; } .level2 { margin-left: 2.4rem !important; }
.level3 { margin-left: 3.6rem !important; } .level4 { margin-left: 4.8rem !important; }
.bullet { display: inline-block; width: 1.2em; }
.controls { margin-bottom: .6rem; display: flex; gap: .5rem; align-items: center; }
.controls button { font: inherit; padding: .2rem .8rem; }
@media print {
  body { display: block; height: auto; background: #fff; }
  nav, .controls { display: none; }
  main { overflow: visible; padding: 0; }
  .slide { display: block !important; break-after: page; page-break-after: always; }
  .slide img { box-shadow: none; border: 1px solid #999; }
  .text { border: none; padding: .5rem 0; }
}
)";

// Pairs slides and thumbnails by position, so both lists must be written in the same order. show()
// clamps its index, so moving past either end stays on the last or first slide, and with no slides
// it returns before touching anything. The address's fragment is replaced rather than added to the
// history; on loading, it picks the slide with that id, or the first if none has it.
constexpr const char* kScript = R"(
(function () {
  var slides = Array.prototype.slice.call(document.querySelectorAll('.slide'));
  var thumbs = Array.prototype.slice.call(document.querySelectorAll('nav a'));
  var counter = document.getElementById('counter');
  var current = 0;
  function show(i) {
    if (slides.length === 0) return;
    current = Math.max(0, Math.min(slides.length - 1, i));
    slides.forEach(function (s, k) { s.classList.toggle('current', k === current); });
    thumbs.forEach(function (t, k) { t.classList.toggle('current', k === current); });
    thumbs[current].scrollIntoView({block: 'nearest'});
    document.body.dataset.slide = slides[current].dataset.number;
    counter.textContent = (current + 1) + ' / ' + slides.length;
    if (history.replaceState) history.replaceState(null, '', '#' + slides[current].id);
  }
  document.addEventListener('keydown', function (e) {
    if (e.altKey || e.ctrlKey || e.metaKey) return;
    var k = e.key;
    if (k === 'ArrowRight' || k === 'ArrowDown' || k === 'PageDown' || k === ' ') show(current + 1);
    else if (k === 'ArrowLeft' || k === 'ArrowUp' || k === 'PageUp') show(current - 1);
    else if (k === 'Home') show(0);
    else if (k === 'End') show(slides.length - 1);
    else return;
    e.preventDefault();
  });
  thumbs.forEach(function (t, k) { t.addEventListener('click', function (e) { e.preventDefault(); show(k); }); });
  document.getElementById('previous').addEventListener('click', function () { show(current - 1); });
  document.getElementById('next').addEventListener('click', function () { show(current + 1); });
  var start = slides.findIndex(function (s) { return '#' + s.id === location.hash; });
  show(start < 0 ? 0 : start);
})();
)";

}  // namespace

// Draws first and writes index.html last, since the page is made from what the collector gathered
// and the counts in stats. An error that is thrown on from the drawing therefore leaves no new
// index.html.
void WriteViewer(const ConversionOptions& options, const RenderLibrary& library, host::Document& document,
                 const std::string& directory, ConversionStats& stats,
                 const std::function<void(const std::string&)>& warn, bool placeholders) {
    // Declared ahead of the request, which holds a pointer to it and a callback with a reference
    // to it; it has to live until RenderDocument returns.
    TextCollector collector;
    RenderRequest request;
    request.settings.format = render::Format::Png;
    request.settings.width = 1280;
    request.settings.name = "slide";
    // Never through a symbolic link where the pictures' folder goes.
    MakeOutputDirectory(directory);
    request.directory = MakeOutputSubdirectory(directory, "slides");
    request.observer = &collector;
    request.placeholders = placeholders;
    request.onLost = [&collector](const host::Damage& d) { collector.OnLost(d); };
    // A read that stopped still gets its viewer, of the slides read.
    std::optional<host::Error> stopped;
    try {
        RenderDocument(options, library, document, request, stats, warn);
    } catch (const host::Error& e) {
        // Goes on only when the document had been opened and the error is of the kind that keeps
        // what was read; anything else leaves here with its own type intact.
        if (!KeepsWhatWasRead(e) || !stats.opened) throw;
        stopped = e;
    }

    // The last part of the path only: "decks/plan.ppt" shows as "plan.ppt". It also serves as the
    // heading when no title property has text.
    std::string name = NameOf(PathOf(document.name()).filename());
    std::string title = name;
    // With several non-empty titles the last one wins, as the loop doesn't stop at the first.
    for (const host::DocumentProperty& p : collector.properties())
        if (p.name == "title" && !p.text.empty()) title = p.text;

    // The same title is written in two ways: "A", a line break and "B" become "A B" in the title
    // element, where a tag would show as text, and "A<br>B" in the heading.
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
        "<meta name=\"generator\" content=\"ppt7 html\">\n<title>" +
        Plain(title) + "</title>\n<style>" + kStyle + "</style>\n</head>\n<body>\n<header>\n<h1>" + Escape(title) +
        "</h1>\n<dl>";
    html += "<div><dt>File</dt><dd>" + Escape(name) + "</dd></div>";
    for (const host::DocumentProperty& p : collector.properties())
        if (!p.text.empty()) html += "<div><dt>" + Escape(p.name) + "</dt><dd>" + Escape(p.text) + "</dd></div>";
    // Five slides read give "5"; four read and one lost give "4 read, 1 lost".
    std::string count = std::to_string(stats.slides);
    if (!stats.lost.empty()) count += " read, " + std::to_string(stats.lost.size()) + " lost";
    html += "<div><dt>slides</dt><dd>" + count + "</dd></div></dl>\n</header>\n<nav>\n";
    // The settings the renderer was given, so that the picture names worked out below come from
    // the same values. Changing one without the other would break the links.
    render::RenderSettings files = request.settings;
    for (const ViewedSlide& s : collector.slides()) {
        std::string picture = "slides/" + render::SlideFileName(files, s.number);
        // The link's target is the id of the slide's section below, built from the slide's number
        // and not its place in the list, so it holds even where numbers are skipped.
        html += "<a href=\"#slide-" + std::to_string(s.number) + "\"" + (s.lost ? " class=\"lost\"" : "") +
                "><img src=\"" + picture +
                "\" alt=\"\" loading=\"lazy\">" + std::to_string(s.number) + ". " + Escape(s.title) + "</a>\n";
    }
    // The script looks these three up by their ids, so the ids must stay the same in both.
    html +=
        "</nav>\n<main>\n<div class=\"controls\"><button id=\"previous\" type=\"button\">&larr;</button>"
        "<span id=\"counter\"></span><button id=\"next\" type=\"button\">&rarr;</button></div>\n";
    // The same list in the same order as the thumbnails, as the script requires. The alt text
    // takes the plain form, because a <br> has no meaning inside an attribute.
    for (const ViewedSlide& s : collector.slides()) {
        std::string number = std::to_string(s.number);
        std::string picture = "slides/" + render::SlideFileName(files, s.number);
        html += "<section class=\"slide" + std::string(s.lost ? " lost" : "") + "\" id=\"slide-" + number + "\" data-number=\"" + number + "\">\n<img src=\"" +
                picture + "\" alt=\"Slide " + number + ": " + Plain(s.title) + "\">\n<div class=\"text\"><h2>Slide " +
                number + "</h2>" + s.textHtml + "</div>\n</section>\n";
    }
    // The script comes after everything it looks up, since it runs as soon as the browser reaches
    // it.
    html += "</main>\n<script>" + std::string(kScript) + "</script>\n</body>\n</html>\n";
    WriteFileAtomically(NameOf(PathOf(directory) / "index.html"), html);
    // Thrown only now that the page is written, so the caller still learns that the read stopped
    // early.
    if (stopped) throw *stopped;
}

}  // namespace ppt7::cli

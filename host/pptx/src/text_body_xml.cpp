// Text frames as p:txBody.
#include "text_body_xml.h"

#include <algorithm>
#include <cmath>

#include "drawing_xml.h"
#include "ppt7/host/symbol_fonts.h"
#include "ppt7/host/text_decoder.h"

namespace ppt7::pptx {

namespace {

constexpr uint32_t kDefaultSizeEighths = 18 * 8;

// Hundredths of a point from eighths of a point, within DrawingML's range.
int64_t Hundredths(uint32_t eighths, int64_t low, int64_t high) {
    return Clamp(std::llround(eighths * 12.5), low, high);
}

// Line spacing and the space around a paragraph: in 240ths of a line
// (a:spcPct) or in deck units (a:spcPts, hundredths of a point).
void WriteSpacing(XmlPart& xml, const char* name, const host::Spacing& spacing) {
    xml.Open(name);
    if (spacing.relative)
        xml.Empty("a:spcPct", "val", Clamp(std::llround(spacing.value * 100000.0 / 240), 0, 13200000));
    else
        xml.Empty("a:spcPts", "val", Clamp(std::llround(spacing.value * 12.5), 0, 158400));
    xml.Close();
}

void WriteTypeface(XmlPart& xml, const char* name, const std::string& font) {
    if (!font.empty()) xml.Empty(name, "typeface", font);
}

void WriteRunProperties(XmlPart& xml, const char* element, const host::RunFormat& f) {
    xml.Open(element);
    xml.Attr("lang", "en-US");
    uint32_t eighths = f.sizeEighths != 0 ? f.sizeEighths : kDefaultSizeEighths;
    xml.Attr("sz", Hundredths(eighths, 100, 400000));
    if (f.bold) xml.Attr("b", "1");
    if (f.italic) xml.Attr("i", "1");
    if (f.underline) xml.Attr("u", "sng");
    if (f.superscript) xml.Attr("baseline", "30000");
    if (f.subscript) xml.Attr("baseline", "-25000");
    xml.Attr("dirty", "0");
    if (f.colour.rgb) {
        xml.Open("a:solidFill");
        WriteColour(xml, *f.colour.rgb);
        xml.Close();
    }
    if (f.shadow) {
        // Grey, below and to the right by a twentieth of the size (half a
        // point at least), as PowerPoint 95 shadows text.
        xml.Open("a:effectLst");
        xml.Open("a:outerShdw");
        xml.Attr("dist", Emu(std::max(4.0, eighths / 20.0)));
        xml.Attr("dir", "2700000");
        xml.Attr("algn", "tl");
        xml.Attr("rotWithShape", "0");
        WriteColour(xml, host::Rgb{128, 128, 128});
        xml.Close();
        xml.Close();
    }
    WriteTypeface(xml, "a:latin", f.font);
    if (host::TextDecoder::IsDoubleByteSet(f.charSet)) WriteTypeface(xml, "a:ea", f.font);
    if (host::FindSymbolFont(f.font) != nullptr) WriteTypeface(xml, "a:sym", f.font);
    xml.Close();
}

void WriteParagraphProperties(XmlPart& xml, const host::ParagraphFormat& para, const host::TextFrame& frame,
                              bool hasText) {
    xml.Open("a:pPr");
    // The ruler's first indent is the text's left edge, the second where
    // the paragraph (or its bullet) begins.
    xml.Attr("marL", Clamp(Emu(para.indentFirst), 0, 51206400));
    xml.Attr("indent", Clamp(Emu(double(para.indentSecond) - para.indentFirst), -51206400, 51206400));
    static const char* const kAlign[] = {"l", "l", "r", "ctr", "just"};
    xml.Attr("algn", kAlign[para.alignment <= 4 ? para.alignment : 1]);
    WriteSpacing(xml, "a:lnSpc", para.lineSpacing);
    WriteSpacing(xml, "a:spcBef", para.spaceBefore);
    WriteSpacing(xml, "a:spcAft", para.spaceAfter);
    if (para.bullet && !para.bullet->text.empty() && hasText) {
        const host::Bullet& b = *para.bullet;
        if (b.colour.rgb) {
            xml.Open("a:buClr");
            WriteColour(xml, *b.colour.rgb);
            xml.Close();
        }
        if (b.sizeEighths != 0) xml.Empty("a:buSzPts", "val", Hundredths(b.sizeEighths, 100, 400000));
        if (!b.font.empty()) xml.Empty("a:buFont", "typeface", b.font);
        xml.Empty("a:buChar", "char", b.text);
    } else {
        xml.Empty("a:buNone");
    }
    bool tabs = false;
    size_t count = 0;
    for (const host::TabStopEvent& tab : frame.tabs) {
        if (tab.position <= 0 || count == 32) continue;  // DrawingML takes 32
        if (!tabs) xml.Open("a:tabLst"), tabs = true;
        xml.Open("a:tab");
        xml.Attr("pos", Clamp(Emu(tab.position), -2147483648LL, 2147483647LL));
        xml.Attr("algn", tab.kind == 2 ? "ctr" : tab.kind == 3 ? "r" : tab.kind == 4 ? "dec" : "l");
        xml.Close();
        ++count;
    }
    if (tabs) xml.Close();
    xml.Close();
}

// The GUIDs of the fields (any GUID names a field; one per kind).
const char* FieldId(const std::string& field) {
    return field == "slidenum"     ? "{6E0F6F4B-3C58-4B7B-9C3A-7A1D2E5F0C01}"
           : field == "datetime10" ? "{6E0F6F4B-3C58-4B7B-9C3A-7A1D2E5F0C03}"
                                   : "{6E0F6F4B-3C58-4B7B-9C3A-7A1D2E5F0C02}";
}

// A field as a:fld, its text as it stood.
void WriteField(XmlPart& xml, const std::string& field, const host::RunFormat& format, std::string_view text) {
    xml.Open("a:fld");
    xml.Attr("id", FieldId(field));
    xml.Attr("type", field);
    WriteRunProperties(xml, "a:rPr", format);
    xml.Open("a:t");
    xml.Text(text);
    xml.Close();
    xml.Close();
}

}  // namespace

void WriteTextBody(XmlPart& xml, const host::TextFrame& frame, const std::string& field) {
    xml.Open("p:txBody");
    xml.Open("a:bodyPr");
    // The text lies on the frame's edges: no insets.
    xml.Attr("wrap", frame.flags & kFrameNoWrap ? "none" : "square");
    for (const char* inset : {"lIns", "tIns", "rIns", "bIns"}) xml.Attr(inset, "0");
    xml.Attr("anchor", frame.flags & kFrameAnchorBottom   ? "b"
                       : frame.flags & kFrameAnchorMiddle ? "ctr"
                                                          : "t");
    xml.Attr("rtlCol", "0");
    xml.Empty("a:noAutofit");
    xml.Close();
    xml.Empty("a:lstStyle");
    std::shared_ptr<const host::RunFormat> last = host::Run::DefaultRunFormat();
    bool fieldDone = false;
    for (const host::Paragraph& paragraph : frame.paragraphs) {
        xml.Open("a:p");
        bool hasText = std::any_of(paragraph.runs.begin(), paragraph.runs.end(),
                                   [](const host::Run& r) { return !r.text.empty(); });
        WriteParagraphProperties(xml, *paragraph.format, frame, hasText);
        if (!field.empty() && !fieldDone && hasText) {
            // The placeholder's text is the field's text as it stood.
            fieldDone = true;
            WriteField(xml, field, *paragraph.runs.front().format, paragraph.Text());
            last = paragraph.runs.back().format;
        } else {
            for (const host::Run& run : paragraph.runs) {
                last = run.format;
                // The date and time fields of the text: the date as M/D/YYYY, the time as H:MM.
                if (run.field != host::RunField::None) {
                    if (!run.text.empty())
                        WriteField(xml, run.field == host::RunField::Date ? "datetime1" : "datetime10", *run.format,
                                   run.text);
                    continue;
                }
                size_t at = 0;
                while (at <= run.text.size()) {
                    size_t end = run.text.find('\n', at);
                    if (end == std::string::npos) end = run.text.size();
                    if (end > at) {
                        xml.Open("a:r");
                        WriteRunProperties(xml, "a:rPr", *run.format);
                        xml.Open("a:t");
                        xml.Text(std::string_view(run.text).substr(at, end - at));
                        xml.Close();
                        xml.Close();
                    }
                    if (end == run.text.size()) break;
                    xml.Open("a:br");
                    WriteRunProperties(xml, "a:rPr", *run.format);
                    xml.Close();
                    at = end + 1;
                }
            }
        }
        // An empty paragraph's line is as high as the format at its break.
        const auto& emptyLine = paragraph.format->emptyLine;
        WriteRunProperties(xml, "a:endParaRPr", paragraph.runs.empty() && emptyLine ? *emptyLine : *last);
        xml.Close();
    }
    if (frame.paragraphs.empty()) xml.Empty("a:p");  // a body has a paragraph at least
    xml.Close();
}

}  // namespace ppt7::pptx

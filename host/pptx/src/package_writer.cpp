// PackageWriter: the slides of a deck written into a package as they come,
// the masters, themes, layouts, presentation and properties at the end.
#include "ppt7/pptx/package_writer.h"

#include <map>
#include <optional>
#include <stdexcept>
#include <variant>

#include "drawing_xml.h"
#include "package_parts.h"
#include "part_context.h"
#include "pattern_tile.h"
#include "ppt7/host/metafile_bitmap.h"
#include "ppt7/host/picture_type.h"
#include "ppt7/host/thumbnail.h"
#include "zip_package.h"

namespace ppt7::pptx {

namespace {

// Writes a deck into a ZIP package while its slides arrive, and adds what the slides share at the
// end. Ppt7CreatePackageWriter opens the package; each OnSlide then writes one slide part and
// notes which master it shows, and Finish writes masters, layouts, themes, presentation,
// properties and content types. Pictures and pattern tiles are registered once and shared by name
// through the maps in Writer. Relationship ids, part numbers and content types pile up in Writer
// along the way, so the parts that list them must come last. The first failure is kept in
// `failure`, and it stops all later work.
constexpr const char* kTypeBase = "application/vnd.openxmlformats-officedocument.";
const std::string kSlideType = std::string(kTypeBase) + "presentationml.slide+xml";

// The file extension pictures of a type are written with, "" for types no
// editor reads.
std::string MediaExtension(const std::string& type) {
    static const std::map<std::string, std::string> kExtensions = {
        {"wmf", "wmf"}, {"emf", "emf"}, {"pict", "pct"}, {"jpeg", "jpg"}, {"png", "png"},
        {"dib", "bmp"}, {"bmp", "bmp"}, {"gif", "gif"},  {"tiff", "tif"}};
    auto found = kExtensions.find(type);
    return found != kExtensions.end() ? found->second : "";
}

const host::ObjectRole& RoleOf(const host::SlideObject& object) {
    // Works only while each kind of slide object has a `role` member. The result refers into
    // `object` and must not outlive it.
    return std::visit([](const auto& o) -> const host::ObjectRole& { return o.role; }, object);
}

void OpenRoot(XmlPart& xml, const char* name) {
    xml.Open(name);
    xml.Attr("xmlns:a", kNsA);
    xml.Attr("xmlns:r", kNsR);
    xml.Attr("xmlns:p", kNsP);
}

std::string RelsName(const std::string& part) {
    size_t slash = part.rfind('/');
    // "ppt/slides/slide1.xml" becomes "ppt/slides/_rels/slide1.xml.rels", the place where a
    // package looks for a part's relationships.
    return part.substr(0, slash + 1) + "_rels/" + part.substr(slash + 1) + ".rels";
}

// Every failure inside the library becomes the writer's failure: nothing
// may be thrown through the library's C entry point.
template <typename Work>
bool Guard(std::string& failure, Work&& work) {
    // An earlier failure keeps the work from running at all, so later steps can't build on a
    // half-written package and the first message is not overwritten.
    if (!failure.empty()) return false;
    try {
        work();
        return true;
    } catch (const std::bad_alloc&) {
        failure = "out of memory";
    } catch (const std::exception& e) {
        failure = e.what();
    }
    return false;
}

}  // namespace

namespace {

struct Writer final : PackageWriter, MediaStore {
    // A master as the slides show it: its objects once, drawn over the
    // background of the first slide that shows it.
    struct Master {
        std::string key;  // "kept 3" for a kept master, else the role's master ("main", "title")
        host::Slide source;
        bool drawn = false;  // source holds the master's objects
    };

    std::string path;
    // Reads a picture's bytes on demand. Loaders given to the ZIP hold copies of it, so it must
    // still work when Finish runs.
    PictureBytes pictures;
    std::string failure;  // the first thing that went wrong
    std::unique_ptr<ZipPackage> zip;
    ContentTypes types;
    DocumentInfo info;
    // Hands out the r:ids of slides and masters alike, from one run.
    PartRels presentationRels;
    std::vector<std::string> masterRels, slideRels;
    std::vector<Master> masters;
    // The frame of the first slide, which sets the size of the whole presentation.
    std::optional<host::Rect> frame;
    std::map<std::pair<std::string, uint32_t>, MediaPicture> pictureParts;  // by stream and position
    std::map<uint32_t, std::string> pictureTypes;                          // sniffed, by position
    std::map<uint32_t, host::PictureEvent> fills;                          // by tag
    std::map<std::string, std::string> tiles;
    // Numbers pictures and the PNGs made from metafiles together, so image1.wmf and its image2.png
    // can't clash with a later picture. Tiles are counted apart, under another name.
    int mediaCount = 0;

    // Finds a master by its key or adds an empty one. The index plus 1 is the number in the names
    // of the master, layout and theme parts, so entries must not be moved or removed. Adding one
    // can move the vector's storage, so take references to entries only after the call.
    size_t MasterIndex(const std::string& key) {
        for (size_t i = 0; i < masters.size(); ++i)
            if (masters[i].key == key) return i;
        masters.push_back({key, host::Slide{}, false});
        if (frame) masters.back().source.frame = *frame;
        return masters.size() - 1;
    }

    MediaPicture Picture(const host::PictureEvent& picture, const std::string& type) override {
        auto key = std::make_pair(picture.streamName, picture.dataPosition);
        auto found = pictureParts.find(key);
        if (found != pictureParts.end()) return found->second;
        std::string sniffed = type;
        // A caller that doesn't know the type passes "", and the type noted by WriteSlide for the
        // same position is used. If none is known, the picture gets no file.
        if (sniffed.empty()) {
            auto known = pictureTypes.find(picture.dataPosition);
            if (known != pictureTypes.end()) sniffed = known->second;
        }
        std::string extension = MediaExtension(sniffed);
        MediaPicture media;
        if (!extension.empty()) {
            media.name = "ppt/media/image" + std::to_string(++mediaCount) + "." + extension;
            types.defaults[extension] = MediaContentType(extension);
            // The loader runs long after this call has returned, so it holds its own copies of the
            // event and the reader.
            host::PictureEvent event = picture;
            PictureBytes read = pictures;
            // Read from the deck only while the package is written.
            zip->AddLoaded(media.name, [read, event]() {
                std::vector<uint8_t> bytes = read(event);
                host::PictureType kind = host::SniffPicture(bytes.data(), bytes.size());
                host::PictureSize size{event.frameWidth, event.frameHeight};
                const host::Rect& at = event.placement;
                // A picture without a stored size takes that of its placement: a frame of 0 by 0
                // placed from (10, 10) to (210, 110) becomes 200 by 100. The edges are compared
                // first because the size is unsigned and a negative width would wrap.
                if ((size.width == 0 || size.height == 0) && at.right > at.left && at.bottom > at.top)
                    size = {static_cast<uint32_t>(host::Width(at)), static_cast<uint32_t>(host::Height(at))};
                return host::PictureFileBytes(kind, std::move(bytes), size);
            });
            if (extension == "wmf") media = BesideMetafile(std::move(media), event);
        }
        // What is kept is the final answer, so a metafile replaced by a PNG is looked into only
        // once. A picture of a type without an extension is kept too, with no name.
        pictureParts[key] = media;
        return media;
    }

    // A metafile that holds only a bitmap: the bitmap as a PNG the blip
    // names, the metafile kept beside it. The metafile is read here to be
    // looked at, and again (with the PNG made) only as the ZIP is written.
    MediaPicture BesideMetafile(MediaPicture metafile, const host::PictureEvent& event) {
        std::vector<uint8_t> bytes = pictures(event);
        std::optional<host::MetafileBitmap> bitmap = host::OnlyBitmap(bytes.data(), bytes.size());
        if (!bitmap) return metafile;
        MediaPicture png{"ppt/media/image" + std::to_string(++mediaCount) + ".png", metafile.name, bitmap->left,
                         bitmap->top, bitmap->right, bitmap->bottom};
        types.defaults["png"] = MediaContentType("png");
        PictureBytes read = pictures;
        zip->AddLoaded(png.name, [read, event]() {
            std::vector<uint8_t> again = read(event);
            std::optional<host::MetafileBitmap> found = host::OnlyBitmap(again.data(), again.size());
            std::vector<uint8_t> rgba = found ? host::BitmapPixels(*found) : std::vector<uint8_t>{};
            // The bitmap was there on the first reading, so finding none now means the source gave
            // other bytes. Throwing stops a PNG without pixels from being stored under a name that
            // slides already use.
            if (rgba.empty()) throw std::runtime_error("a picture changed while the package was written");
            std::string file = PngBytes(found->width, found->height, true, rgba);
            return std::vector<uint8_t>(file.begin(), file.end());
        });
        return png;
    }

    std::string PatternTile(const host::PatternEvent& bits, const host::Rgb& fore,
                            const std::optional<host::Rgb>& back) override {
        // The finished PNG itself is the key, so patterns that look the same share one file
        // however their bits and colours were given. The next number is the count of tiles plus 1.
        std::string png = PatternTilePng(bits, fore, back);
        auto found = tiles.find(png);
        if (found != tiles.end()) return found->second;
        std::string name = "ppt/media/pattern" + std::to_string(tiles.size() + 1) + ".png";
        types.defaults["png"] = MediaContentType("png");
        zip->Add(name, png);
        tiles[png] = name;
        return name;
    }

    // Yields nullptr for a tag that no slide has brought yet. The pointer leads into the map and
    // stays valid as further fills are added, since map entries don't move.
    const host::PictureEvent* FillPicture(uint32_t tag) const override {
        auto found = fills.find(tag);
        return found != fills.end() ? &found->second : nullptr;
    }

    void AddPart(const std::string& name, const std::string& type, std::string xml, bool spill = false) {
        // Overrides name a part with a leading slash, while the ZIP entry has none. Parts handed
        // straight to the ZIP, such as relationships and PNGs, get their type from the defaults by
        // extension instead.
        types.overrides["/" + name] = type;
        if (spill)
            zip->Spill(name, xml);
        else
            zip->Add(name, std::move(xml));
    }

    void WriteSlide(const host::Slide& slide) {
        // This pass has to come before any object is written: writing a fill looks its picture up
        // by tag and a picture's type by position, wherever in the list that picture stands.
        for (const host::SlideObject& object : slide.objects)
            if (const auto* p = std::get_if<host::Picture>(&object)) {
                pictureTypes.emplace(p->source.dataPosition, p->type);
                if (p->source.fill) fills[p->source.tag] = p->source;
            }
        if (!frame) frame = slide.frame;
        // The master's objects: kept once and named by the slide, or drawn
        // with each slide (marked as the master's).
        std::string key;
        const std::vector<host::SlideObject>* masterObjects = &slide.objects;
        if (slide.master) {
            key = "kept " + std::to_string(slide.master->id);
            masterObjects = &slide.master->objects;
        } else {
            // Without a kept master, the first object marked as a master's decides which master
            // the slide shows.
            for (const host::SlideObject& object : slide.objects)
                if (RoleOf(object).fromMaster()) {
                    key = RoleOf(object).master;
                    break;
                }
        }
        bool showsMaster = !key.empty();
        // Each slide needs a layout, and so a master, even when it shows none. It then borrows the
        // first, or creates "main" when there is none yet.
        size_t index = showsMaster ? MasterIndex(key) : masters.empty() ? MasterIndex("main") : 0;
        Master& master = masters[index];
        if (showsMaster && !master.drawn) {
            host::Slide& kept = master.source;
            kept.number = slide.number, kept.frame = slide.frame, kept.background = slide.background;
            kept.backgroundBrush = slide.backgroundBrush, kept.palette = slide.palette;
            // A kept master gives all its objects. Otherwise they are picked out of the slide's
            // own list by role, leaving out the slide's objects and those of another master.
            for (const host::SlideObject& object : *masterObjects)
                if (slide.master || RoleOf(object).master == key) kept.objects.push_back(object);
            master.drawn = true;
        } else if (!master.drawn && master.source.palette.empty()) {
            // A master that is only borrowed takes the slide's background and colours but stays
            // undrawn, so the first slide that really shows it still fills it in.
            master.source.frame = slide.frame, master.source.background = slide.background;
            master.source.backgroundBrush = slide.backgroundBrush, master.source.palette = slide.palette;
        }
        // The master's placeholders this slide shows, with its own texts.
        std::vector<host::SlideObject> placeholders;
        // With a kept master only these texts are passed on as placeholders. Without one the
        // slide's whole list is passed below, and WriteObjects does the choosing.
        if (slide.master)
            host::ForEachObject(slide, [&](const host::SlideObject& object) {
                const host::ObjectRole& role = RoleOf(object);
                if (role.fromMaster() && std::holds_alternative<host::TextFrame>(object) &&
                    (role.placeholder == "date" || role.placeholder == "slide-number" || role.placeholder == "footer"))
                    placeholders.push_back(object);
            });

        int number = static_cast<int>(slideRels.size()) + 1;
        std::string name = "ppt/slides/slide" + std::to_string(number) + ".xml";
        PartRels rels;
        // The layout doesn't exist yet; WriteMaster writes it under this same number at the end.
        rels.Add("slideLayout", "../slideLayouts/slideLayout" + std::to_string(index + 1) + ".xml");
        XmlPart xml;
        OpenRoot(xml, "p:sld");
        // Hides the objects of the borrowed master. As an attribute of the root, it must be
        // written before cSld is opened.
        if (!showsMaster) xml.Attr("showMasterSp", "0");
        xml.Open("p:cSld");
        PartContext part{xml, rels, *this, slide};
        WriteBackground(part);
        OpenShapeTree(xml);
        // The master's placeholders come first, as the master's objects are drawn first.
        WriteObjects(part, slide.master ? placeholders : slide.objects, ObjectSet::MasterPlaceholders);
        WriteObjects(part, slide.objects, ObjectSet::Own);
        CloseWithMasterColours(xml);
        AddPart(name, kSlideType, xml.Finish(), true);
        // Comes after the objects, because writing them can add picture relationships to `rels`.
        zip->Spill(RelsName(name), rels.Xml());
        slideRels.push_back(presentationRels.Add("slide", "slides/slide" + std::to_string(number) + ".xml"));
    }

    void WriteMaster(size_t index) {
        Master& master = masters[index];
        std::string n = std::to_string(index + 1);
        std::string name = "ppt/slideMasters/slideMaster" + n + ".xml";
        const host::Slide& source = master.source;
        PartRels rels;
        std::string layoutRel = rels.Add("slideLayout", "../slideLayouts/slideLayout" + n + ".xml");
        rels.Add("theme", "../theme/theme" + n + ".xml");
        XmlPart xml;
        OpenRoot(xml, "p:sldMaster");
        xml.Open("p:cSld");
        PartContext part{xml, rels, *this, source};
        WriteBackground(part);
        OpenShapeTree(xml);
        WriteObjects(part, source.objects, ObjectSet::Master);
        xml.Close();
        xml.Close();
        WriteColourMap(xml);
        xml.Open("p:sldLayoutIdLst");
        xml.Open("p:sldLayoutId");
        // The odd partner of the master's id in PresentationXml: index 0 gives 2147483649 and
        // index 1 gives 2147483651. Change both places together, or ids may clash.
        xml.Attr("id", 2147483648LL + 2 * static_cast<int64_t>(index) + 1);
        xml.Attr("r:id", layoutRel);
        xml.Close();
        xml.Close();
        xml.Close();
        AddPart(name, std::string(kTypeBase) + "presentationml.slideMaster+xml", xml.Finish());
        zip->Add(RelsName(name), rels.Xml());

        // The key of a kept master, such as "kept 3", doesn't say which role it has, so the role
        // is read from its first object. A kept master without objects ends up with the plain
        // title "Master".
        std::string role = source.objects.empty() ? master.key
                           : std::visit([](const auto& o) { return o.role.master; }, source.objects.front());
        std::string title = role == "title" ? "Title Master" : role == "main" ? "Slide Master" : "Master";
        std::string layout = "ppt/slideLayouts/slideLayout" + n + ".xml";
        AddPart(layout, std::string(kTypeBase) + "presentationml.slideLayout+xml", LayoutXml(title));
        PartRels layoutRels;
        layoutRels.Add("slideMaster", "../slideMasters/slideMaster" + n + ".xml");
        zip->Add(RelsName(layout), layoutRels.Xml());
        AddPart("ppt/theme/theme" + n + ".xml", std::string(kTypeBase) + "theme+xml",
                ThemeXml(title, source.palette));
        // PresentationXml works out a master's id from its position in this list, so masters have
        // to be written in index order.
        masterRels.push_back(presentationRels.Add("slideMaster", "slideMasters/slideMaster" + n + ".xml"));
    }

    void SetPropertySets(const std::vector<host::PropertySet>& sets) override { info.sets = sets; }
    void OnProperties(const std::vector<host::DocumentProperty>& properties) override {
        info.properties = properties;
    }
    void OnSlide(const host::Slide& slide) override;
    bool Finish(std::string* why) override;

    void WritePackage() {
        // A deck without slides still gets one master, with its layout and theme.
        if (masters.empty()) MasterIndex("main");
        for (size_t i = 0; i < masters.size(); ++i) WriteMaster(i);
        // Follows the masters because it lists the ids they have just been given; its
        // relationships are written only once nothing more will be added to them.
        AddPart("ppt/presentation.xml", std::string(kTypeBase) + "presentationml.presentation.main+xml",
                PresentationXml(masterRels, slideRels, frame.value_or(host::Rect{})));
        zip->Add("ppt/_rels/presentation.xml.rels", presentationRels.Xml());
        info.slides = static_cast<int>(slideRels.size());
        AddPart("docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml",
                CorePropertiesXml(info));
        AddPart("docProps/app.xml", std::string(kTypeBase) + "extended-properties+xml", AppPropertiesXml(info));
        PartRels root;
        // PowerPoint's own picture of the first slide, as the package's thumbnail.
        if (std::optional<host::Thumbnail> thumbnail = host::ReadThumbnail(info.sets)) {
            // The thumbnail has three bytes a pixel and no alpha, unlike the RGBA pixels of the
            // bitmaps taken from metafiles.
            zip->Add("docProps/thumbnail.png", PngBytes(thumbnail->width, thumbnail->height, false, thumbnail->rgb));
            types.defaults["png"] = MediaContentType("png");
            root.Add("http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail",
                     "docProps/thumbnail.png");
        }
        root.Add("officeDocument", "ppt/presentation.xml");
        root.Add("http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties",
                 "docProps/core.xml");
        root.Add("extended-properties", "docProps/app.xml");
        zip->Add("_rels/.rels", root.Xml());
        types.defaults["rels"] = "application/vnd.openxmlformats-package.relationships+xml";
        types.defaults["xml"] = "application/xml";
        // Comes after all other parts, since adding them is what fills the two lists of types.
        // Only then is the ZIP closed.
        zip->Add("[Content_Types].xml", types.Xml());
        zip->Close();
    }
};

// Returns nothing to the caller: a failure is kept, further slides are skipped, and Finish reports
// it.
void Writer::OnSlide(const host::Slide& slide) {
    Guard(failure, [&] { WriteSlide(slide); });
}

bool Writer::Finish(std::string* why) {
    // If a slide failed earlier, Guard skips the package and `why` receives that first message.
    if (Guard(failure, [&] { WritePackage(); })) return true;
    zip.reset();  // the package discarded: nothing is left at the path
    if (why != nullptr) *why = failure;
    return false;
}

}  // namespace

}  // namespace ppt7::pptx

// Creates the writer and opens its package at `path`. On success the caller owns the object
// returned; on failure the result is nullptr and `why`, which may be null, receives the reason.
extern "C" __attribute__((visibility("default"))) ppt7::pptx::PackageWriter* Ppt7CreatePackageWriter(
    const std::string& path, ppt7::pptx::PictureBytes pictures, std::string* why) {
    using ppt7::pptx::Writer;
    std::string failure;
    auto writer = std::make_unique<Writer>();
    writer->path = path;
    writer->pictures = std::move(pictures);
    // A failure here goes into a local string, since the half-made writer is destroyed on return
    // and its own would go with it.
    if (!ppt7::pptx::Guard(failure, [&] { writer->zip = std::make_unique<ppt7::pptx::ZipPackage>(path); })) {
        if (why != nullptr) *why = failure;
        return nullptr;
    }
    return writer.release();
}

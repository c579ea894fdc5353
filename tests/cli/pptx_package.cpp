// The package reader of the pptx tests.
#include "pptx_package.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>
#include <zip.h>

#include <filesystem>
#include <mutex>

namespace ppt7::clitest {

namespace {

// Owns one parsed tree for a scope. Nodes taken from it die with it, so its users copy text out
// into strings before it goes. `doc` is null when the text does not parse, and each user tests
// that before asking for the root.
struct Doc {
    xmlDocPtr doc = nullptr;
    explicit Doc(const std::string& xml)
        : doc(xmlReadMemory(xml.data(), static_cast<int>(xml.size()), "part.xml", nullptr, XML_PARSE_NONET)) {}
    // xmlFreeDoc accepts null, so a failed parse needs no test here.
    ~Doc() { xmlFreeDoc(doc); }
};

// Joins the prefix as the part writes it, not the namespace it stands for, so "p:sldId" is found
// only where the part binds that very prefix. An element in a default namespace gives its bare
// local name.
std::string Name(xmlNodePtr node) {
    std::string name = reinterpret_cast<const char*>(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        name = std::string(reinterpret_cast<const char*>(node->ns->prefix)) + ":" + name;
    return name;
}

// An absent attribute and an empty one both give "". "r:id" is never a local name, so xmlGetProp
// misses it and the loop over the properties finds it by its prefix.
std::string Attribute(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) {
        // A prefixed name: look for the local name with that prefix.
        std::string wanted = name;
        for (xmlAttrPtr a = node->properties; a != nullptr; a = a->next) {
            std::string n = reinterpret_cast<const char*>(a->name);
            if (a->ns != nullptr && a->ns->prefix != nullptr)
                n = std::string(reinterpret_cast<const char*>(a->ns->prefix)) + ":" + n;
            if (n == wanted) {
                value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(a));
                break;
            }
        }
        if (value == nullptr) return "";
    }
    // Either way of finding it gives a copy allocated by libxml2, which must be released once the
    // text is in `out`.
    std::string out = reinterpret_cast<const char*>(value);
    xmlFree(value);
    return out;
}

// Gathers the text of the node and its descendants, with entities resolved.
std::string Content(xmlNodePtr node) {
    xmlChar* value = xmlNodeGetContent(node);
    std::string out = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Visits an element before its children, then goes on to its next siblings, so the order is that
// of the document. A visitor that returns false skips the children of that element but not its
// siblings. A null start does nothing.
template <typename Visit>
void Walk(xmlNodePtr node, Visit&& visit) {
    for (; node != nullptr; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (visit(node)) Walk(node->children, visit);
    }
}

// Runs "Hi", a break and a run "there" give "Hi\nthere\n". An empty paragraph still adds its "\n",
// so paragraphs stay countable.
void ParagraphText(xmlNodePtr p, std::string& out) {
    for (xmlNodePtr c = p->children; c != nullptr; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        std::string n = Name(c);
        if (n == "a:r" || n == "a:fld") {
            for (xmlNodePtr t = c->children; t != nullptr; t = t->next)
                if (t->type == XML_ELEMENT_NODE && Name(t) == "a:t") out += Content(t);
        } else if (n == "a:br") {
            out += '\n';
        }
    }
    out += '\n';
}

}  // namespace

// Loads the parts first and works out the slide order from them afterwards. `opened` tells only
// that the archive could be read: an entry that fails sets `error` and the loop goes on, so
// `error` holds the last such failure and a caller must look at both.
Package ReadPackage(const std::string& path) {
    Package package;
    int code = 0;
    // ZIP_CHECKCONS makes the opening fail when the archive's headers disagree with each other.
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr) {
        package.error = "zip_open failed with code " + std::to_string(code);
        return package;
    }
    zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        std::string name = st.name;
        package.names.push_back(name);
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
        if (file == nullptr) {
            package.error = "cannot open " + name;
            continue;
        }
        // The buffer has the uncompressed size, so one read should fill it. A failed read returns
        // -1 and is caught by the same comparison; the part is stored even then, its unread bytes
        // zero.
        std::string bytes(static_cast<size_t>(st.size), '\0');
        zip_int64_t n = zip_fread(file, bytes.data(), st.size);
        zip_fclose(file);
        if (n != static_cast<zip_int64_t>(st.size)) package.error = "short read of " + name;
        package.parts[name] = std::move(bytes);
    }
    zip_close(archive);
    package.opened = true;
    // The order of the slides is that of the p:sldId elements, not of the file names. An r:id of
    // "rId2" whose target is "slides/slide1.xml" becomes "ppt/slides/slide1.xml".
    auto presentation = package.parts.find("ppt/presentation.xml");
    auto rels = package.parts.find("ppt/_rels/presentation.xml.rels");
    if (presentation != package.parts.end() && rels != package.parts.end()) {
        std::map<std::string, std::string> targets;
        for (const Relationship& r : Relationships(rels->second)) targets[r.id] = r.target;
        Doc doc(presentation->second);
        if (doc.doc != nullptr)
            Walk(xmlDocGetRootElement(doc.doc), [&](xmlNodePtr node) {
                // An id without a relationship gets an empty target, which resolves to "ppt/", so
                // the list still has an entry for each p:sldId.
                if (Name(node) == "p:sldId")
                    package.slides.push_back(ResolveTarget("ppt/presentation.xml", targets[Attribute(node, "r:id")]));
                return true;
            });
    }
    return package;
}

std::string SchemaDirectory() {
    std::filesystem::path dir = std::filesystem::path(PPT7_SOURCE_DIR) / ".." / "shared" / "ooxml";
    std::error_code ec;
    // A directory without pml.xsd counts as absent, and the error code keeps a failed look-up from
    // throwing.
    return std::filesystem::exists(dir / "pml.xsd", ec) ? dir.lexically_normal().string() : "";
}

// Text comes back for a schema that does not compile, XML that does not parse and a part that does
// not validate, so only "" means valid.
std::string SchemaErrors(const std::string& schemaFile, const std::string& xml) {
    // Each schema compiled once (pml.xsd takes a while), freed at exit.
    struct Compiled {
        std::map<std::string, xmlSchemaPtr> byFile;
        ~Compiled() {
            for (auto& [file, compiled] : byFile) xmlSchemaFree(compiled);
        }
    };
    // Held until the return, so the cache and the validation itself are used by one thread at a
    // time.
    static std::mutex lock;
    static Compiled schemas;
    std::lock_guard<std::mutex> hold(lock);
    // A new name enters the map as null. A failed compilation leaves it null, so the next call
    // tries again.
    xmlSchemaPtr& schema = schemas.byFile[schemaFile];
    if (schema == nullptr) {
        std::string path = SchemaDirectory() + "/" + schemaFile;
        xmlSchemaParserCtxtPtr parser = xmlSchemaNewParserCtxt(path.c_str());
        schema = xmlSchemaParse(parser);
        xmlSchemaFreeParserCtxt(parser);
        if (schema == nullptr) return "the schema " + schemaFile + " does not compile";
    }
    Doc doc(xml);
    if (doc.doc == nullptr) return "not well-formed XML";
    std::string errors;
    xmlSchemaValidCtxtPtr context = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(
        context,
        [](void* into, xmlErrorPtr error) {
            auto* text = static_cast<std::string*>(into);
            // The limit is tested before a message is added, so the last one is kept whole and may
            // pass 2000 characters.
            if (text->size() < 2000) *text += "line " + std::to_string(error->line) + ": " + error->message;
        },
        &errors);
    int result = xmlSchemaValidateDoc(context, doc.doc);
    xmlSchemaFreeValidCtxt(context);
    // Without this a failure that sent no message would read as success.
    if (result != 0 && errors.empty()) errors = "does not validate";
    return errors;
}

std::string SchemaFor(const std::string& name) {
    // Searching back from position 0 can match only there, which makes it a test of the beginning.
    auto in = [&](const char* folder) { return name.rfind(folder, 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".xml"; };
    if (name == "[Content_Types].xml") return "opc-contentTypes.xsd";
    if (name.size() > 5 && name.substr(name.size() - 5) == ".rels") return "opc-relationships.xsd";
    if (name == "ppt/presentation.xml" || in("ppt/slides/slide") || in("ppt/slideMasters/") || in("ppt/slideLayouts/"))
        return "pml.xsd";
    if (in("ppt/theme/")) return "dml-main.xsd";
    if (name == "docProps/app.xml") return "shared-documentPropertiesExtended.xsd";
    return "";
}

// `why` may be null, and is written only on failure.
bool WellFormed(const std::string& xml, std::string* why) {
    Doc doc(xml);
    if (doc.doc == nullptr && why != nullptr) *why = "not well-formed";
    return doc.doc != nullptr;
}

std::vector<Relationship> Relationships(const std::string& relsXml) {
    std::vector<Relationship> out;
    Doc doc(relsXml);
    if (doc.doc == nullptr) return out;
    Walk(xmlDocGetRootElement(doc.doc), [&](xmlNodePtr node) {
        // Compares the local name, so a prefix on the element makes no difference.
        if (std::string(reinterpret_cast<const char*>(node->name)) == "Relationship")
            out.push_back({Attribute(node, "Id"), Attribute(node, "Type"), Attribute(node, "Target")});
        return true;
    });
    return out;
}

// A leading slash counts from the package root, and part names carry none. Otherwise the target
// counts from the source's folder: "../media/a.png" from "ppt/slides/slide1.xml" gives
// "ppt/media/a.png".
std::string ResolveTarget(const std::string& sourcePart, const std::string& target) {
    if (!target.empty() && target[0] == '/') return target.substr(1);
    std::filesystem::path base = std::filesystem::path(sourcePart).parent_path();
    return (base / target).lexically_normal().generic_string();
}

std::string PartText(const std::string& xml, bool drawnOnly) {
    std::string out;
    Doc doc(xml);
    if (doc.doc == nullptr) return out;
    Walk(xmlDocGetRootElement(doc.doc), [&](xmlNodePtr node) {
        std::string n = Name(node);
        if (n == "p:sp" && drawnOnly) {
            bool placeholder = false;
            // Looks for p:ph in the shape's properties and stays out of its text. Finding one
            // drops the whole shape, whatever the type of the placeholder.
            Walk(node->children, [&](xmlNodePtr c) {
                if (Name(c) == "p:ph") placeholder = true;
                return Name(c) != "p:txBody";
            });
            if (placeholder) return false;
        }
        if (n == "p:txBody") {
            for (xmlNodePtr p = node->children; p != nullptr; p = p->next)
                if (p->type == XML_ELEMENT_NODE && Name(p) == "a:p") ParagraphText(p, out);
            // The paragraphs have been read just above, so the walk need not go down again.
            return false;
        }
        return true;
    });
    return out;
}

// An element without the attribute adds "", so the lists for "x" and "y" of the same element pair
// up by index.
std::vector<std::string> AttributeValues(const std::string& xml, const std::string& element,
                                         const std::string& attribute) {
    std::vector<std::string> out;
    Doc doc(xml);
    if (doc.doc == nullptr) return out;
    Walk(xmlDocGetRootElement(doc.doc), [&](xmlNodePtr node) {
        if (Name(node) == element) out.push_back(Attribute(node, attribute.c_str()));
        return true;
    });
    return out;
}

}  // namespace ppt7::clitest

// Reading back what `ppt7 pptx` writes, for its tests: the parts of a
// package (libzip), each XML part parsed (libxml2) and checked against the
// Office Open XML schemas, and the text of each slide as DrawingML holds it.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ppt7::clitest {

struct Package {
    bool opened = false;
    std::string error;
    std::vector<std::string> names;             // in the order of the ZIP's directory
    std::map<std::string, std::string> parts;   // by name
    // The slide parts in the order of the presentation's slide list.
    std::vector<std::string> slides;
};
Package ReadPackage(const std::string& path);

// The schemas beside the source tree (../shared/ooxml), "" when absent.
std::string SchemaDirectory();

// Validates an XML part against a schema file of that directory ("pml.xsd");
// the messages of the failures, "" when it validates.
std::string SchemaErrors(const std::string& schemaFile, const std::string& xml);

// The schema a part of the package is checked against ("pml.xsd"), or ""
// for parts that are not XML or have none here (docProps/core.xml).
std::string SchemaFor(const std::string& name);

// Whether the part is well-formed XML.
bool WellFormed(const std::string& xml, std::string* why);

// The relationships of a .rels part: id, type and target.
struct Relationship {
    std::string id, type, target;
};
std::vector<Relationship> Relationships(const std::string& relsXml);

// The name a relationship's target names, from the part that holds it.
std::string ResolveTarget(const std::string& sourcePart, const std::string& target);

// The text of the text bodies of a slide, master or layout part: each
// paragraph's runs, fields and breaks ("\n"), a line a paragraph, in the
// order of the shape tree; master placeholders (dt, sldNum, ftr, title and
// body) left out when `drawnOnly`.
std::string PartText(const std::string& xml, bool drawnOnly = false);

// The values of an attribute on every element of that name ("a:off" "x").
std::vector<std::string> AttributeValues(const std::string& xml, const std::string& element,
                                         const std::string& attribute);

}  // namespace ppt7::clitest

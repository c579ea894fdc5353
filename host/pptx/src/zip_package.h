// ZipPackage: the ZIP file of a package, written with libzip. Parts are
// added by name and written when the package is closed: small ones from
// memory, large ones from a spill file they were appended to as they were
// made, pictures from a loader called only while the ZIP is written.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct zip;
struct zip_source;

namespace ppt7::pptx {

class ZipPackage {
public:
    // Opens `path` for a new package (libzip writes beside it and renames
    // it into place at Close). Throws std::runtime_error.
    explicit ZipPackage(const std::string& path);
    ~ZipPackage();  // discards the package when Close was not reached
    ZipPackage(const ZipPackage&) = delete;
    ZipPackage& operator=(const ZipPackage&) = delete;

    // Each name once (a second part of the same name is refused).
    void Add(const std::string& name, std::string bytes);
    // Appended to the spill file now, read back from it at Close.
    void Spill(const std::string& name, const std::string& bytes);
    // `load` is called while the ZIP is written, once.
    using Loader = std::function<std::vector<uint8_t>()>;
    void AddLoaded(const std::string& name, Loader load);
    bool Has(const std::string& name) const { return names_.count(name) != 0; }
    // Writes the ZIP. Throws std::runtime_error.
    void Close();

private:
    void AddSource(const std::string& name, ::zip_source* source);
    zip* archive_ = nullptr;
    std::set<std::string> names_;
    int spillFd_ = -1;
    uint64_t spilled_ = 0;
};

}  // namespace ppt7::pptx

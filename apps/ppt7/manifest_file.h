// ManifestFile: the batch's manifest, a line for each file as it finishes,
// written under a temporary name and renamed at the end, and kept when the
// disk fills up: room for the lines the batch expects is taken before any
// result is written, and a line that finds no room is kept in memory and
// written at the end, when the partial results are gone.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ppt7::cli {

class ManifestFile {
public:
    // Creates the temporary file beside `path` with `reserve` bytes taken.
    // Throws host::Error(Output).
    ManifestFile(std::string path, uint64_t reserve);
    ~ManifestFile();  // removes the temporary file unless committed
    ManifestFile(const ManifestFile&) = delete;
    ManifestFile& operator=(const ManifestFile&) = delete;

    // Appends a line (newline included); one that cannot be written now is kept.
    void Write(std::string_view line);
    // Writes the lines kept, cuts the file to what it holds and renames it
    // to its name. Throws host::Error(Output).
    void Commit();
    const std::string& path() const { return path_; }

private:
    bool Append(std::string_view line);

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    uint64_t size_ = 0, reserved_ = 0;
    std::vector<std::string> kept_;
    bool committed_ = false;
};

}  // namespace ppt7::cli

// Where a command writes: standard output, or a file (or a directory of
// files) that appears only when it is complete (written under a temporary
// name, renamed at the end, and removed when the command fails).
#pragma once

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace ppt7::cli {

class Output {
public:
    virtual ~Output() = default;
    virtual void Write(std::string_view text) = 0;
    // Makes the output final (renames a file into place).
    virtual void Commit() {}
};

class StdoutOutput final : public Output {
public:
    void Write(std::string_view text) override;
    void Commit() override;
};

// Throws host::Error(Output) when the file cannot be created or written.
class AtomicFile final : public Output {
public:
    explicit AtomicFile(std::string path);
    ~AtomicFile() override;  // removes the temporary file unless committed
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::string_view text) override;
    void Commit() override;
    const std::string& path() const { return path_; }

private:
    std::string path_;
    std::string temporary_;
    std::FILE* file_ = nullptr;
    bool committed_ = false;
};

// A directory written under a temporary name beside `path` (".NAME.partial-
// XXXXXX", private until committed) and renamed to `path` when whole; a
// directory already at `path` is replaced (the old one removed), a symbolic
// link or a file there is left alone and refuses the commit. Throws
// host::Error(Output). POSIX only (drawn outputs are).
class PartialDirectory {
public:
    explicit PartialDirectory(std::string path);
    ~PartialDirectory();  // removes the temporary directory unless committed
    PartialDirectory(const PartialDirectory&) = delete;
    PartialDirectory& operator=(const PartialDirectory&) = delete;

    const std::string& temporary() const { return temporary_; }
    void Commit();

private:
    std::string path_;
    std::string temporary_;
    bool committed_ = false;
};

// The prefix of the temporary names of AtomicFile and PartialDirectory for
// `path` (".NAME.partial-", NAME cut to 200 bytes).
std::string PartialPrefix(const std::filesystem::path& path);

// Writes `bytes` to `path` through an AtomicFile.
void WriteFileAtomically(const std::string& path, std::string_view bytes);

// Creates a directory (and its parents) for output; throws host::Error(Output).
void MakeOutputDirectory(const std::string& path);
// Creates `relative` (a path of directories) inside the output directory
// `top`, refusing any part of it that is a symbolic link or not a
// directory; returns its path. Throws host::Error(Output).
std::string MakeOutputSubdirectory(const std::string& top, const std::filesystem::path& relative);
// The same check without making anything: throws when a part of `relative`
// that exists is a symbolic link or not a directory.
void CheckOutputSubdirectory(const std::string& top, const std::filesystem::path& relative);

}  // namespace ppt7::cli

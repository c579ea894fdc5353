// Outputs: standard output and files that appear only when complete.
#include "output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "file_names.h"
#include "ppt7/host/error.h"

namespace ppt7::cli {

using host::Error;
using host::ErrorKind;

namespace {

// Writes under a temporary name in the target's own directory, so that the final rename need not
// cross file systems. A constructor creates the temporary, Commit gives it its mode and renames
// it, and only then sets committed_; until that point the destructor removes it, so an exception
// on the way leaves the target name alone. Temporaries start private, hence this helper: umask can
// only be read by setting it, so it is set and put back, and 0666 under a mask of 022 gives 0644.
// The directory functions at the end check a path one part at a time.
mode_t UsualMode(mode_t mode) {
    mode_t mask = umask(0);
    umask(mask);
    return mode & ~mask;
}

}  // namespace

void StdoutOutput::Write(std::string_view text) {
#ifdef _WIN32
    // The bytes as they are: no "\r" before each "\n", as on other systems.
    static const bool binary = _setmode(_fileno(stdout), _O_BINARY) != -1;
    (void)binary;
#endif
    // A short count is a failure. Text that fits in the stdio buffer may be accepted here and fail
    // only at the flush in Commit.
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        throw Error(ErrorKind::Output, "standard output", std::string("cannot write: ") + std::strerror(errno));
}

void StdoutOutput::Commit() {
    if (std::fflush(stdout) != 0)
        throw Error(ErrorKind::Output, "standard output", std::string("cannot write: ") + std::strerror(errno));
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    std::filesystem::path p = PathOf(path_);
    // A bare name such as "out.txt" has no parent path, so the temporary goes in ".".
    std::string dir = p.has_parent_path() ? NameOf(p.parent_path()) : std::string(".");
    // The temporary name is no longer than a name may be (255 bytes), however
    // long the final one is.
    std::string pattern = dir + "/" + PartialPrefix(p) + "XXXXXX";
    std::string buffer = pattern;
    // mkstemp replaces the six X in place, so it needs a writable buffer; temporary_ is set only
    // once the file exists.
    int fd = mkstemp(buffer.data());
    if (fd < 0) throw Error(ErrorKind::Output, path_, std::string("cannot create: ") + std::strerror(errno));
    temporary_ = buffer;
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        // errno is saved first because close and remove may change it. The cleanup is done by hand
        // because a destructor does not run for an object whose constructor throws.
        int err = errno;
        close(fd);
        std::remove(temporary_.c_str());
        throw Error(ErrorKind::Output, path_, std::string("cannot create: ") + std::strerror(err));
    }
}

AtomicFile::~AtomicFile() {
    if (file_ != nullptr) std::fclose(file_);
    if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

void AtomicFile::Write(std::string_view text) {
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), file_) != text.size())
        throw Error(ErrorKind::Output, path_, std::string("cannot write: ") + std::strerror(errno));
}

void AtomicFile::Commit() {
    if (committed_) return;
    std::FILE* f = file_;
    // Cleared before fclose, since the stream is gone even when fclose fails and the destructor
    // would otherwise close it again. The last buffered bytes are written by fclose, so a full
    // disk may show only here.
    file_ = nullptr;
    if (std::fclose(f) != 0)
        throw Error(ErrorKind::Output, path_, std::string("cannot write: ") + std::strerror(errno));
    // The temporary file is private (mode 0600); the result gets the usual mode.
    chmod(temporary_.c_str(), UsualMode(0666));
    // Replaces a file of that name (on Windows too, where rename() would not).
    std::error_code ec;
    std::filesystem::rename(PathOf(temporary_), PathOf(path_), ec);
    if (ec) throw Error(ErrorKind::Output, path_, "cannot write: " + ec.message());
    committed_ = true;
}

std::string PartialPrefix(const std::filesystem::path& path) {
    // With the six characters added by mkstemp the longest name is 1 + 200 + 9 + 6 = 216 bytes.
    return "." + NameOf(path.filename()).substr(0, 200) + ".partial-";
}

PartialDirectory::PartialDirectory(std::string path) : path_(std::move(path)) {
#ifdef _WIN32
    throw Error(ErrorKind::Output, path_, "cannot create: not available on Windows");
#else
    std::filesystem::path p = PathOf(path_);
    std::string dir = p.has_parent_path() ? NameOf(p.parent_path()) : std::string(".");
    std::string buffer = dir + "/" + PartialPrefix(p) + "XXXXXX";
    if (mkdtemp(buffer.data()) == nullptr)
        throw Error(ErrorKind::Output, path_,
                    std::string("cannot create the output directory: ") + std::strerror(errno));
    temporary_ = buffer;
#endif
}

PartialDirectory::~PartialDirectory() {
    std::error_code ec;
    // The error code overload keeps a failed removal from throwing out of the destructor.
    if (!committed_ && !temporary_.empty()) std::filesystem::remove_all(PathOf(temporary_), ec);
}

void PartialDirectory::Commit() {
#ifndef _WIN32
    if (committed_) return;
    namespace fs = std::filesystem;
    // mkdtemp makes the directory with mode 0700; under a mask of 022 this turns it into 0755.
    chmod(temporary_.c_str(), UsualMode(0777));
    std::error_code ec;
    // symlink_status does not follow a link, so a link to a directory is seen as a link and
    // refused below, not replaced.
    const fs::file_status there = fs::symlink_status(PathOf(path_), ec);
    if (there.type() == fs::file_type::not_found) {
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0)
            throw Error(ErrorKind::Output, path_, std::string("cannot write: ") + std::strerror(errno));
    } else if (there.type() == fs::file_type::directory) {
        // The new one in, then the old one (under the temporary name) out.
#ifdef RENAME_EXCHANGE
        if (renameat2(AT_FDCWD, temporary_.c_str(), AT_FDCWD, path_.c_str(), RENAME_EXCHANGE) != 0)
#endif
        {
            // Reached when the exchange is not available or fails. A rename cannot replace a
            // directory that has entries, so the old one is moved aside first.
            std::string old = temporary_ + "-old";
            if (std::rename(path_.c_str(), old.c_str()) != 0 || std::rename(temporary_.c_str(), path_.c_str()) != 0)
                throw Error(ErrorKind::Output, path_, std::string("cannot write: ") + std::strerror(errno));
            fs::remove_all(PathOf(old), ec);
        }
        // After an exchange temporary_ names the old directory, which goes here; after the two
        // renames nothing has that name and this does nothing. A failed removal is ignored, as the
        // new directory is already in place.
        fs::remove_all(PathOf(temporary_), ec);
    } else {
        throw Error(ErrorKind::Output, path_,
                    there.type() == fs::file_type::symlink
                        ? "a symbolic link in the output directory: nothing is written through it"
                        : "cannot write: not a directory");
    }
    committed_ = true;
#endif
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    // When Write or Commit throws, the destructor of the local file removes the temporary.
    AtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

void MakeOutputDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(PathOf(path), ec);
    // create_directories gives no error for a directory that already exists, so the result is
    // judged by what is at the path now.
    if (ec || !std::filesystem::is_directory(PathOf(path), ec))
        throw Error(
            ErrorKind::Output, path,
            "cannot create the output directory" + (ec ? ": " + ec.message() : std::string(": not a directory")));
}

namespace {

// Walks `relative` below `top`, making the missing parts when `make`.
std::string WalkOutputSubdirectory(const std::string& top, const std::filesystem::path& relative, bool make) {
    std::filesystem::path at = PathOf(top);
    for (const auto& part : relative) {
        // For "a/b" below "out" this checks "out/a", then "out/a/b"; `top` itself is not checked,
        // so it may be a link.
        at /= part;
        std::error_code ec;
        auto status = std::filesystem::symlink_status(at, ec);
        if (status.type() == std::filesystem::file_type::not_found) {
            if (!make) return NameOf(at);  // nothing below it exists either
            // A false return without an error means that the directory appeared in the meantime.
            // The status is read again so that the check below judges what is really there.
            if (!std::filesystem::create_directory(at, ec) && ec)
                throw Error(ErrorKind::Output, NameOf(at), "cannot create the output directory: " + ec.message());
            status = std::filesystem::symlink_status(at, ec);
        }
        if (status.type() != std::filesystem::file_type::directory)
            throw Error(ErrorKind::Output, NameOf(at),
                        status.type() == std::filesystem::file_type::symlink
                            ? "a symbolic link in the output directory: nothing is written through it"
                            : "cannot create the output directory: not a directory");
    }
    return NameOf(at);
}

}  // namespace

std::string MakeOutputSubdirectory(const std::string& top, const std::filesystem::path& relative) {
    return WalkOutputSubdirectory(top, relative, true);
}

void CheckOutputSubdirectory(const std::string& top, const std::filesystem::path& relative) {
    WalkOutputSubdirectory(top, relative, false);
}

}  // namespace ppt7::cli

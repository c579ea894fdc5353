// Outputs: standard output and files that appear only when complete.
#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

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

// Sends command output either to standard output or to a file built under a hidden temporary name,
// which Commit renames over the target. Callers may write many times and then commit; an
// AtomicFile destroyed without a successful Commit removes its temporary file, so an earlier
// target stays as it was. Failed writes and renames become host::Error of kind Output. The two
// directory functions prepare the places such files go to, and the second one checks every level
// below its top directory.
void StdoutOutput::Write(std::string_view text) {
#ifdef _WIN32
    // The bytes as they are: no "\r" before each "\n", as on other systems.
    static const bool binary = _setmode(_fileno(stdout), _O_BINARY) != -1;
    (void)binary;
#endif
    if (!text.empty() && std::fwrite(text.data(), 1, text.size(), stdout) != text.size())
        throw Error(ErrorKind::Output, "standard output", std::string("cannot write: ") + std::strerror(errno));
}

void StdoutOutput::Commit() {
    // Buffered bytes may reach the system only here, so a full disk can show up at this point
    // rather than in Write.
    if (std::fflush(stdout) != 0)
        throw Error(ErrorKind::Output, "standard output", std::string("cannot write: ") + std::strerror(errno));
}

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    std::filesystem::path p = PathOf(path_);
    // The temporary file shares the target's directory because a rename cannot cross file systems;
    // a bare "deck.txt" uses ".".
    std::string dir = p.has_parent_path() ? NameOf(p.parent_path()) : std::string(".");
    // The temporary name is no longer than a name may be (255 bytes), however
    // long the final one is.
    std::string pattern = dir + "/." + NameOf(p.filename()).substr(0, 200) + ".partial-XXXXXX";
    // mkstemp overwrites the six X's in place, so it needs a writable copy. A 250-byte final name
    // gives 216 bytes here: the dot, 200 of the name and 15 of suffix.
    std::string buffer = pattern;
    int fd = mkstemp(buffer.data());
    if (fd < 0) throw Error(ErrorKind::Output, path_, std::string("cannot create: ") + std::strerror(errno));
    temporary_ = buffer;
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        // close and remove may change errno, so it is saved first. A constructor that throws gets
        // no destructor call, hence the cleanup here.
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
    // fclose gives up the stream even when it fails, so the member is cleared first and the
    // destructor cannot close it twice.
    std::FILE* f = file_;
    file_ = nullptr;
    if (std::fclose(f) != 0)
        throw Error(ErrorKind::Output, path_, std::string("cannot write: ") + std::strerror(errno));
    // The temporary file is private (mode 0600); the result gets the usual mode.
    mode_t mask = umask(0);
    // The mask can only be read by setting it, so it is put back at once; 022 gives mode 0644.
    umask(mask);
    chmod(temporary_.c_str(), 0666 & ~mask);
    // Replaces a file of that name (on Windows too, where rename() would not).
    std::error_code ec;
    std::filesystem::rename(PathOf(temporary_), PathOf(path_), ec);
    if (ec) throw Error(ErrorKind::Output, path_, "cannot write: " + ec.message());
    committed_ = true;
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    AtomicFile file(path);
    file.Write(bytes);
    file.Commit();
}

void MakeOutputDirectory(const std::string& path) {
    std::error_code ec;
    std::filesystem::create_directories(PathOf(path), ec);
    if (ec || !std::filesystem::is_directory(PathOf(path), ec))
        throw Error(
            ErrorKind::Output, path,
            "cannot create the output directory" + (ec ? ": " + ec.message() : std::string(": not a directory")));
}

std::string MakeOutputSubdirectory(const std::string& top, const std::filesystem::path& relative) {
    std::filesystem::path at = PathOf(top);
    for (const auto& part : relative) {
        at /= part;
        std::error_code ec;
        auto status = std::filesystem::symlink_status(at, ec);
        if (status.type() == std::filesystem::file_type::not_found) {
            // False without an error means the directory appeared in the meantime; its type is
            // then read again.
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

}  // namespace ppt7::cli

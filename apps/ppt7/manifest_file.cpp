// ManifestFile: a temporary file with its room taken up front (fallocate),
// lines appended with pwrite, the lines without room kept for the end.
#include "manifest_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef _WIN32
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "file_names.h"
#include "output.h"
#include "ppt7/host/error.h"

namespace ppt7::cli {

using host::Error;
using host::ErrorKind;

namespace {

// Takes room for `length` bytes at `offset` (where the system can).
bool Reserve(int fd, uint64_t offset, uint64_t length) {
#ifdef _WIN32
    (void)fd, (void)offset, (void)length;
    return false;
#else
    return posix_fallocate(fd, static_cast<off_t>(offset), static_cast<off_t>(length)) == 0;
#endif
}

// Writes at `offset`; the bytes written, or -1.
long long WriteAt(int fd, const char* data, size_t size, uint64_t offset) {
#ifdef _WIN32
    if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
    return _write(fd, data, static_cast<unsigned>(std::min<size_t>(size, 1u << 30)));
#else
    return pwrite(fd, data, size, static_cast<off_t>(offset));
#endif
}

}  // namespace

ManifestFile::ManifestFile(std::string path, uint64_t reserve) : path_(std::move(path)) {
    std::filesystem::path p = PathOf(path_);
    std::string dir = p.has_parent_path() ? NameOf(p.parent_path()) : std::string(".");
    std::string buffer = dir + "/" + PartialPrefix(p) + "XXXXXX";
    fd_ = mkstemp(buffer.data());
    if (fd_ < 0) throw Error(ErrorKind::Output, path_, std::string("cannot create: ") + std::strerror(errno));
    temporary_ = buffer;
    if (reserve > 0 && Reserve(fd_, 0, reserve)) reserved_ = reserve;
}

ManifestFile::~ManifestFile() {
    if (fd_ >= 0) close(fd_);
    if (!committed_ && !temporary_.empty()) std::remove(temporary_.c_str());
}

bool ManifestFile::Append(std::string_view line) {
    if (size_ + line.size() > reserved_) {
        // More room, in steps of 64 KB at least (none is needed where the system cannot take it).
        const uint64_t more = std::max<uint64_t>(line.size(), 65536);
        if (Reserve(fd_, reserved_, size_ + more - reserved_)) reserved_ = size_ + more;
    }
    uint64_t at = size_;
    while (!line.empty()) {
        long long n = WriteAt(fd_, line.data(), line.size(), at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;  // size_ stays: the part written is written again later
        at += static_cast<uint64_t>(n);
        line.remove_prefix(static_cast<size_t>(n));
    }
    size_ = at;
    return true;
}

void ManifestFile::Write(std::string_view line) {
    if (!kept_.empty() || !Append(line)) kept_.emplace_back(line);
}

void ManifestFile::Commit() {
    if (committed_) return;
    std::vector<std::string> kept = std::move(kept_);
    kept_.clear();
    for (const std::string& line : kept)
        if (!Append(line)) throw Error(ErrorKind::Output, path_, std::string("cannot write: ") + std::strerror(errno));
    if (ftruncate(fd_, static_cast<off_t>(size_)) != 0)
        throw Error(ErrorKind::Output, path_, std::string("cannot write: ") + std::strerror(errno));
#ifndef _WIN32
    // The temporary file is private (mode 0600); the manifest gets the usual mode.
    mode_t mask = umask(0);
    umask(mask);
    fchmod(fd_, 0666 & ~mask);
#endif
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) throw Error(ErrorKind::Output, path_, std::string("cannot write: ") + std::strerror(errno));
    std::error_code ec;
    std::filesystem::rename(PathOf(temporary_), PathOf(path_), ec);
    if (ec) throw Error(ErrorKind::Output, path_, "cannot write: " + ec.message());
    committed_ = true;
}

}  // namespace ppt7::cli

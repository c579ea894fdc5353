// Document: opening a presentation file and telling what it is.
#include "ppt7/host/document.h"

#include <sys/stat.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "core/host_files.h"
#include "ppt7/host/error.h"

namespace ppt7::host {

struct Document::Impl {
    std::unique_ptr<FileObject> root;
    FileObject* stream = nullptr;  // the presentation stream (the root itself when plain)
};

namespace {

uint32_t Word(const uint8_t* p, bool little) {
    return little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                  : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

// A presentation stream begins with a container header whose type the
// filter knows, in the byte order its first byte selects. (Its length is not
// checked: a truncated stream is damaged, not something else.)
bool LooksLikePresentation(const FileObject& stream) {
    uint8_t header[16];
    if (stream.size() < 16 || !stream.ReadAt(0, header, sizeof header)) return false;
    bool little = header[0] == 3;
    uint32_t type = Word(header, little), kind = Word(header + 4, little);
    return type <= 6000 && kind == 0xFFFF;
}

std::unique_ptr<Document::Impl> Check(std::unique_ptr<FileObject> root, const std::string& name) {
    auto impl = std::make_unique<Document::Impl>();
    if (root->compound()) {
        FileObject* stream = root->OpenChild(KX_STREAM_NAME);
        if (stream == nullptr)
            throw Error(ErrorKind::NoPresentationStream, name,
                        "no presentation stream: the compound file has no \"PowerPoint Document\" stream");
        if (!LooksLikePresentation(*stream))
            throw Error(ErrorKind::NoPresentationStream, name,
                        "no presentation stream: \"PowerPoint Document\" is not a PowerPoint 7 presentation "
                        "(another PowerPoint version?)");
        // The filter opens its own copy; this one serves the picture bytes.
        impl->stream = stream;
    } else {
        if (!LooksLikePresentation(*root))
            throw Error(ErrorKind::NotPresentation, name,
                        "not a presentation: neither a compound file nor a PowerPoint 7 presentation stream");
        impl->stream = root.get();
    }
    impl->root = std::move(root);
    return impl;
}

}  // namespace

Document::Document(std::unique_ptr<Impl> impl, std::string name, bool compound)
    : impl_(std::move(impl)), name_(std::move(name)), compound_(compound) {}

Document::~Document() = default;

std::unique_ptr<Document> Document::Open(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        int err = errno;
        if (err == ENOENT || err == ENOTDIR) throw Error(ErrorKind::FileMissing, path, "no such file");
        throw Error(ErrorKind::FileUnreadable, path, std::string("cannot read the file: ") + std::strerror(err));
    }
    if (S_ISDIR(st.st_mode)) throw Error(ErrorKind::FileUnreadable, path, "cannot read the file: it is a directory");
    if (!S_ISREG(st.st_mode)) throw Error(ErrorKind::FileUnreadable, path, "cannot read the file: not a regular file");
    if (st.st_size > 0xFFFFFFFFll)
        throw Error(ErrorKind::NotPresentation, path, "not a presentation: larger than 4 GiB");

    std::string why;
    std::unique_ptr<FileObject> root = OpenPath(path, &why);
    if (!root) {
        // Readable bytes that libgsf refuses are a broken compound file.
        std::unique_ptr<FileObject> plain = OpenPlainFile(path, nullptr);
        if (!plain) throw Error(ErrorKind::FileUnreadable, path, "cannot read the file: " + why);
        throw Error(ErrorKind::NotPresentation, path, "not a presentation: a damaged compound file (" + why + ")");
    }
    bool compound = root->compound();
    return std::unique_ptr<Document>(new Document(Check(std::move(root), path), path, compound));
}

std::unique_ptr<Document> Document::FromBytes(std::vector<uint8_t> bytes, const std::string& name) {
    std::unique_ptr<FileObject> root;
    if (HasCompoundSignature(bytes.data(), bytes.size())) {
        std::string why;
        root = OpenCompound(std::move(bytes), &why);
        if (!root)
            throw Error(ErrorKind::NotPresentation, name, "not a presentation: a damaged compound file (" + why + ")");
    } else {
        root = OpenMemory(std::move(bytes), name);
    }
    bool compound = root->compound();
    return std::unique_ptr<Document>(new Document(Check(std::move(root), name), name, compound));
}

HostFile* Document::file() { return impl_->root->file(); }

uint32_t Document::streamSize() const { return impl_->stream->size(); }

std::vector<uint8_t> Document::ReadStream(uint32_t offset, uint32_t length) const {
    uint32_t size = impl_->stream->size();
    if (offset >= size) return {};
    if (length > size - offset) length = size - offset;
    std::vector<uint8_t> bytes(length);
    if (length != 0 && !impl_->stream->ReadAt(offset, bytes.data(), length)) return {};
    return bytes;
}

std::vector<uint8_t> Document::ReadRootStream(const std::string& name, size_t limit) const {
    if (!impl_->root->compound()) return {};
    const FileObject* stream = impl_->root->child(name);
    if (stream == nullptr) stream = impl_->root->OpenChild(name);
    if (stream == nullptr || stream->size() > limit) return {};
    std::vector<uint8_t> bytes(stream->size());
    if (!bytes.empty() && !stream->ReadAt(0, bytes.data(), stream->size())) return {};
    return bytes;
}

std::optional<uint32_t> Document::streamPosition() const {
    const FileObject* read = impl_->root->compound() ? impl_->root->child(KX_STREAM_NAME) : impl_->root.get();
    if (read == nullptr) return std::nullopt;
    // A seek past the end is as far as reading got: the end of the data.
    return std::min(read->position(), read->size());
}

}  // namespace ppt7::host

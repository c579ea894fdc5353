// Document: opening a presentation file and telling what it is.
#include "ppt7/host/document.h"

#include <sys/stat.h>
#include <unistd.h>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "files/host_files.h"
#include "ppt7/host/error.h"

namespace ppt7::host {

struct Document::Impl {
    std::unique_ptr<FileObject> root;
    FileObject* stream = nullptr;  // the presentation stream (the root itself when plain)
    uint32_t realSize = 0;         // its bytes in the file
    uint32_t missing = 0;          // bytes cut off its end, read as zeros
    std::vector<std::string> warnings;
    bool laterCopy = false;  // a PP97_DUALSTORAGE storage beside the PowerPoint 7 stream
};

namespace {

uint32_t Word(const uint8_t* p, bool little) {
    return little ? (p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24))
                  : ((static_cast<uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3]);
}

// The first record header of a stream, in the byte order its first byte
// selects.
struct Head {
    uint32_t type = 0, kind = 0, length = 0;
};
std::optional<Head> HeadOf(const std::vector<uint8_t>& bytes) {
    if (bytes.size() < 16) return std::nullopt;
    bool little = bytes[0] == 3;
    return Head{Word(bytes.data(), little), Word(bytes.data() + 4, little), Word(bytes.data() + 8, little)};
}
std::optional<Head> FirstHead(const FileObject& stream) {
    std::vector<uint8_t> header(16);
    if (stream.size() < 16 || !stream.ReadAt(0, header.data(), 16)) return std::nullopt;
    return HeadOf(header);
}

// A presentation stream begins with a container header whose type the
// filter knows. (Its length is not checked: a truncated stream is damaged,
// not something else.)
bool LooksLikePresentation(const std::optional<Head>& head) {
    return head && head->type <= 6000 && head->kind == 0xFFFF;
}

// The outer container says how long the stream is. A stream cut short by at
// most this much reads at its full length, zeros past the cut, so that the
// filter finds the end of the containers that were cut (the master list
// often) and reads every slide that is there.
constexpr uint64_t kMostMissing = 1u << 20;

uint32_t PadCutStream(FileObject& stream, const Head& head) {
    uint64_t declared = 16ull + head.length;
    if (declared <= stream.size() || declared - stream.size() > kMostMissing) return 0;
    uint32_t missing = static_cast<uint32_t>(declared - stream.size());
    stream.PadTo(static_cast<uint32_t>(declared));
    return missing;
}

// What a compound file holds when it is not a PowerPoint 7 presentation, by
// the streams at its root that other programs' files are known by; empty
// when none of them is there.
std::string WhatItHolds(const FileObject& root, bool hasPresentationStream) {
    auto has = [&root](const char* stream) { return root.CountChildren(stream) > 0; };
    if (has("EncryptedPackage") || has("EncryptionInfo"))
        return "an encrypted document (a password-protected Office file of 2007 or later)";
    // PowerPoint 97 and later keep a "Current User" stream beside theirs
    // (PowerPoint 95 writes one too, but its stream is ours).
    if (hasPresentationStream && has("EncryptedSummary")) return "an encrypted PowerPoint 97-2003 presentation";
    if (hasPresentationStream)
        return has("Current User") ? "a PowerPoint 97-2003 presentation, a later format than PowerPoint 7" : "";
    if (has("WordDocument")) return "a Word document";
    if (has("Workbook") || has("Book")) return "an Excel workbook";
    return "";
}

[[noreturn]] void NotOurs(const FileObject& root, const std::string& name, bool hasPresentationStream) {
    std::string what = WhatItHolds(root, hasPresentationStream);
    if (!what.empty())
        throw Error(ErrorKind::NoPresentationStream, name,
                    "not a PowerPoint 7 presentation: the compound file holds " + what);
    throw Error(ErrorKind::NoPresentationStream, name,
                hasPresentationStream ? "no presentation stream: \"PowerPoint Document\" is not a PowerPoint 7 "
                                        "presentation"
                                      : "no presentation stream: the compound file has no \"PowerPoint Document\" "
                                        "stream");
}

std::unique_ptr<Document::Impl> Check(std::unique_ptr<FileObject> root, const std::string& name) {
    auto impl = std::make_unique<Document::Impl>();
    FileObject* stream = root.get();
    if (root->compound()) {
        // A damaged directory may name several streams "PowerPoint
        // Document" (another stream's name damaged so): the first that is a
        // PowerPoint 7 presentation is read, with a warning.
        const int named = root->CountChildren(KX_STREAM_NAME);
        if (named == 0) NotOurs(*root, name, false);
        size_t which = 0;
        if (named > 1) {
            // (libgsf walks a stream's whole sector chain when it opens it:
            // the heads are looked at only when there is a choice.)
            std::vector<std::vector<uint8_t>> heads = root->ChildHeads(KX_STREAM_NAME, 16);
            while (which < heads.size() && !LooksLikePresentation(HeadOf(heads[which]))) ++which;
            if (which == heads.size()) which = 0;  // none is: the first says so below
            std::string read = which == 0 ? std::string("the first is read")
                                          : "the number " + std::to_string(which + 1) +
                                                " is read, the first that is a PowerPoint 7 presentation";
            impl->warnings.push_back("the compound file has " + std::to_string(named) +
                                     " streams named \"PowerPoint Document\": " + read);
        }
        stream = root->OpenChild(KX_STREAM_NAME, static_cast<int>(which));
        if (stream == nullptr)
            throw Error(ErrorKind::NoPresentationStream, name,
                        "no presentation stream: the compound file has no \"PowerPoint Document\" stream");
        if (!LooksLikePresentation(FirstHead(*stream))) NotOurs(*root, name, true);
        // A deck saved for PowerPoint 95 and 97 at once keeps the later
        // format's copy in this storage; the PowerPoint 7 stream is read.
        impl->laterCopy = root->CountChildren("PP97_DUALSTORAGE") > 0;
        // The filter opens its own copy, which shares this one's bytes; this
        // one serves the picture bytes.
    } else if (!LooksLikePresentation(FirstHead(*root))) {
        throw Error(ErrorKind::NotPresentation, name,
                    "not a presentation: neither a compound file nor a PowerPoint 7 presentation stream");
    }
    impl->realSize = stream->size();
    impl->missing = PadCutStream(*stream, *FirstHead(*stream));
    impl->stream = stream;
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

std::unique_ptr<Document> Document::FromStandardInput() {
    const std::string name = "standard input";
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];
#ifdef _WIN32
    _setmode(STDIN_FILENO, _O_BINARY);  // the bytes as they are, no "\r\n" turned into "\n"
#endif
    for (;;) {
        ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Error(ErrorKind::FileUnreadable, name, std::string("cannot read: ") + std::strerror(errno));
        if (got == 0) break;
        if (static_cast<uint64_t>(bytes.size()) + static_cast<uint64_t>(got) > 0xFFFFFFFFull)
            throw Error(ErrorKind::NotPresentation, name, "not a presentation: larger than 4 GiB");
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    return FromBytes(std::move(bytes), name);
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

uint32_t Document::streamSize() const { return impl_->realSize; }
uint32_t Document::missingBytes() const { return impl_->missing; }

std::vector<uint8_t> Document::ReadStream(uint32_t offset, uint32_t length) const {
    uint32_t size = impl_->realSize;
    if (offset >= size) return {};
    if (length > size - offset) length = size - offset;
    std::vector<uint8_t> bytes(length);
    if (length != 0 && !impl_->stream->ReadAt(offset, bytes.data(), length)) return {};
    return bytes;
}

const std::vector<std::string>& Document::warnings() const { return impl_->warnings; }

bool Document::laterFormatCopy() const { return impl_->laterCopy; }

std::string Document::fileFailure() const {
    const FileObject& root = *impl_->root;
    if (!root.failure.empty()) return root.failure;
    for (const auto& child : root.children())
        if (!child->failure.empty()) return child->failure;
    return "";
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
    return std::min(read->position(), impl_->realSize);
}

}  // namespace ppt7::host

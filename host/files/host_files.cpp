// File objects over memory, stdio files and compound files (through
// compound_storage.h): the seven HostFile operations, the byte sources
// behind them and the factories.
#include "host_files.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

#include "byte_source.h"
#include "compound_storage.h"

namespace ppt7::host {

// ----- Byte sources ---------------------------------------------------------

namespace {

constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// A null error pointer means the caller wants no text, so the factories can pass theirs on
// unchecked.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Owns its bytes in one of two forms, a vector or a bare block, and reads both through data_ and
// size_.
class MemorySource final : public ByteSource {
public:
    explicit MemorySource(std::vector<uint8_t> bytes)
        : vector_(std::move(bytes)), data_(vector_.data()), size_(vector_.size()) {}
    // Bytes in a block of its own (not cleared before they were read in).
    MemorySource(std::unique_ptr<uint8_t[]> block, size_t size)
        : block_(std::move(block)), data_(block_.get()), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        // The check subtracts instead of adding, so a huge offset cannot wrap around: with size 10
        // and offset 8, a count of 3 is refused because only 2 bytes are left.
        if (offset > size_ || count > size_ - offset) return false;
        // An empty source may have a null data_, which memcpy must not be given even for zero
        // bytes.
        if (count) std::memcpy(buffer, data_ + offset, count);
        return true;
    }
    const uint8_t* data() const { return data_; }

private:
    std::vector<uint8_t> vector_;
    std::unique_ptr<uint8_t[]> block_;
    // Points into vector_ or block_ and is set from them after they have taken their bytes, so it
    // must stay declared below both.
    const uint8_t* data_;
    size_t size_;
};

// A stream cut short, read at its full length: past the bytes that are
// there, zeros.
class PaddedSource final : public ByteSource {
public:
    PaddedSource(std::shared_ptr<ByteSource> inner, uint64_t size) : inner_(std::move(inner)), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        // Ranges are checked against the padded length, so a read running past the real bytes
        // passes as long as it ends within size_.
        if (offset > size_ || count > size_ - offset) return false;
        const uint64_t real = inner_->Size();
        auto* out = static_cast<uint8_t*>(buffer);
        // With 100 real bytes padded to 160, a read of 50 at 80 takes 20 from the inner source and
        // 30 zeros; a read at 120 takes none and leaves the inner source alone.
        size_t there = offset >= real ? 0 : static_cast<size_t>(std::min<uint64_t>(count, real - offset));
        if (there != 0 && !inner_->ReadAt(offset, out, there)) return false;
        std::memset(out + there, 0, count - there);
        return true;
    }
    std::string Why() const override { return inner_->Why(); }

private:
    std::shared_ptr<ByteSource> inner_;
    uint64_t size_;
};

// Takes over the open FILE and closes it on destruction. The size is the one measured at opening
// and is not taken again.
class StdioSource final : public ByteSource {
public:
    StdioSource(std::FILE* f, uint64_t size) : file_(f), size_(size) {}
    ~StdioSource() override { std::fclose(file_); }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset > size_ || count > size_ - offset) return false;
        // at_ mirrors where the stream stands, so reads that follow one another need no seek.
        if (offset != at_) {
            // off_t may be narrower than 64 bits; an offset it cannot hold would turn into a
            // different position in the cast.
            if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
            if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
            at_ = offset;
        }
        size_t got = std::fread(buffer, 1, count, file_);
        // A short read advances the stream too, so at_ moves by what arrived and not by what was
        // asked.
        at_ += got;
        if (got != count) {
            // The text begins with a colon because Ops::Read appends it directly to its own
            // "failed" message. ferror separates a device error from a plain end of file.
            why_ = std::ferror(file_) ? std::string(": ") + std::strerror(errno) : ": the file is shorter than it was";
            // Clears the end-of-file and error marks so that they do not carry over into later
            // reads.
            std::clearerr(file_);
        }
        return got == count;
    }
    std::string Why() const override { return why_; }

private:
    std::FILE* file_;
    uint64_t size_;
    uint64_t at_ = 0;
    std::string why_;
};

// Until the StdioSource exists nothing else owns the FILE, so each failure path after fopen closes
// it by hand.
std::unique_ptr<StdioSource> OpenStdio(const std::string& path, std::string* error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        SetError(error, "cannot open " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    if (fseeko(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        SetError(error, "cannot seek in " + path);
        return nullptr;
    }
    off_t end = ftello(f);
    // The rewind matters beyond measuring: StdioSource starts with at_ at 0 and would skip the
    // seek before a first read at byte 0.
    if (end < 0 || fseeko(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        SetError(error, "cannot measure " + path);
        return nullptr;
    }
    return std::make_unique<StdioSource>(f, static_cast<uint64_t>(end));
}

}  // namespace

// The root storage of a compound file.
struct FileObject::Storage {
    std::unique_ptr<CompoundStorage> compound;
};

// ----- The seven operations -------------------------------------------------

struct FileObject::Ops {
    // Dereferences without a check, so the HostFile must be one that file() gave out and whose
    // object still lives.
    static FileObject& Of(HostFile* file) { return *FromHostFile(file); }

    // Calls after a close are counted but still carried out; Close itself does not come here, so
    // closing twice adds nothing.
    static void Note(FileObject& f) {
        if (f.closed) ++f.callsAfterClose;
    }

    // Keeps the first failure only, since later ones often follow from it. Returning -1 lets an
    // operation record and fail in one statement.
    static int32_t Failed(FileObject& f, std::string what) {
        if (f.failure.empty()) f.failure = std::move(what);
        return -1;
    }

    static int32_t Close(HostFile* file) {
        FileObject& f = Of(file);
        ++f.calls.close;
        f.closed = true;
        return 0;
    }

    // Reaching the end is no failure: at position 90 of 100, a read of 30 succeeds with 10 bytes,
    // and the next succeeds with 0.
    static int32_t Read(HostFile* file, void* buffer, uint32_t count, uint32_t* got) {
        FileObject& f = Of(file);
        ++f.calls.read;
        Note(f);
        // Set before any check that can fail, so a caller that ignores the result still sees 0
        // bytes.
        if (got) *got = 0;
        if (!got || (count && !buffer)) return -1;
        if (f.failRead) return Failed(f, "the read at byte " + std::to_string(f.position_) + " failed");
        uint32_t n = f.position_ >= f.size_ ? 0 : std::min(count, f.size_ - f.position_);
        if (n && !f.source_->ReadAt(f.position_, buffer, n))
            return Failed(f, "the read at byte " + std::to_string(f.position_) + " failed" + f.source_->Why());
        // Reached only after a full read, so a failed one leaves the position where it was and can
        // be repeated.
        f.position_ += n;
        *got = n;
        return 0;
    }

    static int32_t Seek(HostFile* file, uint32_t origin, uint32_t position) {
        FileObject& f = Of(file);
        ++f.calls.seek;
        Note(f);
        // Positions count from the start only; any other origin is refused without touching the
        // position or recording a failure.
        if (origin != 0) return -1;
        if (f.failSeek) return Failed(f, "the seek to byte " + std::to_string(position) + " failed");
        f.position_ = position;  // past the end is allowed; reads there give 0 bytes
        return 0;
    }

    static int32_t Tell(HostFile* file, uint32_t* position) {
        FileObject& f = Of(file);
        ++f.calls.tell;
        Note(f);
        if (!position) return -1;
        *position = f.position_;
        return 0;
    }

    // The answer is the return value alone: 0 for a compound file, 1 for any other, -1 for an
    // unknown item. Nothing is written through the last parameter.
    static int32_t GetInfo(HostFile* file, uint32_t item, void* /*out*/) {
        FileObject& f = Of(file);
        ++f.calls.getInfo;
        Note(f);
        if (item == KX_FILE_INFO_COMPOUND) return f.compound() ? 0 : 1;
        return -1;
    }

    static int32_t Open(HostFile** out, uint32_t kind, KxOpenRequest* request, uint32_t flag) {
        // Without a parent there is no object to count the call on, so these refusals leave no
        // trace.
        if (!out || !request || !request->parent) return -1;
        *out = nullptr;
        FileObject& f = Of(request->parent);
        ++f.calls.open;
        Note(f);
        // The length is bounded by the field, so a name that fills it without a terminating zero
        // is still read correctly.
        std::string name(request->name, strnlen(request->name, sizeof request->name));
        OpenCall call{name, kind, flag, false};
        FileObject* child = nullptr;
        bool refused =
            f.failOpen || std::find(f.failOpenNames.begin(), f.failOpenNames.end(), name) != f.failOpenNames.end();
        if (!refused) child = f.OpenChild(name);
        call.succeeded = child != nullptr;
        // Refused and failed opens are logged as well, with succeeded left false.
        f.openCalls.push_back(std::move(call));
        if (!child) return -1;
        *out = child->file();
        return 0;
    }
};

// ----- FileObject -----------------------------------------------------------

FileObject::FileObject(std::string name, std::shared_ptr<ByteSource> source, std::unique_ptr<Storage> storage)
    : name_(std::move(name)), source_(std::move(source)), storage_(std::move(storage)) {
    // The entries follow HostFile's member order, and the third operation is left null.
    slot_.ops = HostFile{&Ops::Close, &Ops::Read, nullptr, &Ops::Seek, &Ops::Tell, &Ops::GetInfo, &Ops::Open};
    // The slot holds this object's own address, which is one reason the class cannot be copied.
    slot_.owner = this;
    uint64_t s = source_->Size();
    // A source of 5 GB shows as 4294967295 bytes; the rest is out of reach of 32-bit positions.
    size_ = static_cast<uint32_t>(std::min<uint64_t>(s, std::numeric_limits<uint32_t>::max()));
}

FileObject::~FileObject() {
    children_.clear();  // the children's streams go before the storage they came from
}

FileObject* FileObject::FromHostFile(HostFile* file) { return file ? reinterpret_cast<Slot*>(file)->owner : nullptr; }

// Searches from the newest child backwards, so the latest of several with one name wins, closed or
// not.
FileObject* FileObject::child(const std::string& name) const {
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->name() == name) return it->get();
    return nullptr;
}

int FileObject::openChildren() const {
    return static_cast<int>(
        std::count_if(children_.begin(), children_.end(), [](const auto& c) { return !c->closed; }));
}

int FileObject::CountChildren(const std::string& name) const {
    return storage_ ? storage_->compound->CountStreams(name) : 0;
}

std::vector<std::vector<uint8_t>> FileObject::ChildHeads(const std::string& name, uint32_t count) const {
    std::vector<std::vector<uint8_t>> heads;
    if (!storage_) return heads;
    for (int which = 0;; ++which) {
        // These streams are opened for the peek only: they do not join children_, and child() will
        // not find them.
        std::shared_ptr<ByteSource> stream = storage_->compound->OpenStream(name, which);
        if (stream == nullptr) break;
        std::vector<uint8_t> head(static_cast<size_t>(std::min<uint64_t>(stream->Size(), count)));
        // An unreadable stream still adds an empty entry, so that index i in the result matches
        // `which` = i in OpenChild.
        if (!head.empty() && !stream->ReadAt(0, head.data(), head.size())) head.clear();
        heads.push_back(std::move(head));
    }
    return heads;
}

// The returned pointer belongs to this object and stays valid as children_ grows, because the
// vector holds pointers and not the objects.
FileObject* FileObject::OpenChild(const std::string& name, int which) {
    if (!storage_) return nullptr;
    // A stream opened before is opened again over the same source: libgsf
    // walks a stream's whole sector chain when it opens it, and Windows
    // opens a stream of a storage only once at a time.
    if (FileObject* earlier = child(name); earlier != nullptr && which == 0) {
        // The new child starts at position 0 and takes its size from the shared source, padding
        // included. Its null storage means it cannot open children itself.
        children_.push_back(std::make_unique<FileObject>(name, earlier->source_, nullptr));
        return children_.back().get();
    }
    std::shared_ptr<ByteSource> stream = storage_->compound->OpenStream(name, which);
    if (!stream) return nullptr;
    children_.push_back(std::make_unique<FileObject>(name, std::move(stream), nullptr));
    return children_.back().get();
}

void FileObject::PadTo(uint32_t length) {
    if (length <= size_) return;
    // Wraps the present source instead of changing it, so objects already open over the old one
    // keep their length. A request no longer than size_ does nothing.
    source_ = std::make_shared<PaddedSource>(source_, length);
    size_ = length;
}

// Unlike the read operation, a range past the end fails instead of being cut short, and failRead
// and failure play no part.
bool FileObject::ReadAt(uint32_t offset, void* buffer, uint32_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    return source_->ReadAt(offset, buffer, count);
}

// ----- Factories ------------------------------------------------------------

bool HasCompoundSignature(const uint8_t* bytes, size_t count) {
    return count >= sizeof kCompoundSignature && std::memcmp(bytes, kCompoundSignature, sizeof kCompoundSignature) == 0;
}

std::unique_ptr<FileObject> OpenMemory(std::vector<uint8_t> bytes, std::string name) {
    return std::make_unique<FileObject>(std::move(name), std::make_unique<MemorySource>(std::move(bytes)), nullptr);
}

std::unique_ptr<FileObject> OpenPlainFile(const std::string& path, std::string* error) {
    auto source = OpenStdio(path, error);
    if (!source) return nullptr;
    return std::make_unique<FileObject>(path, std::move(source), nullptr);
}

namespace {

// A compound file over bytes held in memory, named `name`.
std::unique_ptr<FileObject> CompoundOverMemory(std::unique_ptr<MemorySource> source, std::string name,
                                               std::string* error) {
    // Checked first, so that bytes without the signature get this plain message and never reach
    // the storage code.
    if (!HasCompoundSignature(source->data(), source->Size())) {
        SetError(error, "not a compound file");
        return nullptr;
    }
    // The storage reads the source's bytes in place; the source outlives the
    // storage because the file object destroys its storage first.
    auto storage = std::make_unique<FileObject::Storage>();
    storage->compound = OpenCompoundStorage(source->data(), static_cast<size_t>(source->Size()), error);
    if (!storage->compound) return nullptr;
    // Moving the source passes on ownership only; the bytes stay at the address the storage was
    // given.
    return std::make_unique<FileObject>(std::move(name), std::move(source), std::move(storage));
}

}  // namespace

std::unique_ptr<FileObject> OpenCompound(std::vector<uint8_t> bytes, std::string* error) {
    return CompoundOverMemory(std::make_unique<MemorySource>(std::move(bytes)), "memory", error);
}

std::unique_ptr<FileObject> OpenCompoundFile(const std::string& path, std::string* error, uint64_t wholeLimit) {
    auto source = OpenStdio(path, error);
    if (!source) return nullptr;
    // A file of exactly wholeLimit bytes still goes into memory.
    if (source->Size() <= wholeLimit) {
        auto size = static_cast<size_t>(source->Size());
        // Plain new leaves the block uninitialised, which saves clearing up to wholeLimit bytes
        // that the read overwrites at once.
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
        if (!source->ReadAt(0, bytes.get(), size)) {
            SetError(error, "cannot read " + path);
            return nullptr;
        }
        return CompoundOverMemory(std::make_unique<MemorySource>(std::move(bytes), size), path, error);
    }
    // Above the limit the storage is opened from the path, while the stdio source stays with the
    // object to serve its raw bytes.
    auto storage = std::make_unique<FileObject::Storage>();
    storage->compound = OpenCompoundStorageFile(path, error);
    if (!storage->compound) return nullptr;
    return std::make_unique<FileObject>(path, std::move(source), std::move(storage));
}

std::unique_ptr<FileObject> OpenPath(const std::string& path, std::string* error) {
    auto plain = OpenPlainFile(path, error);
    if (!plain) return nullptr;
    uint8_t head[sizeof kCompoundSignature] = {};
    // FileObject::ReadAt leaves position and call counts alone, so the plain object can be
    // returned as if untouched. Files under 8 bytes are plain. Once the signature matches, a
    // compound file that fails to open gives null and not the plain file.
    if (plain->size() >= sizeof head && plain->ReadAt(0, head, sizeof head) && HasCompoundSignature(head, sizeof head))
        return OpenCompoundFile(path, error);
    return plain;
}

}  // namespace ppt7::host

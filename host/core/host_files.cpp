// File objects over memory, stdio files and compound files (libgsf): the
// seven HostFile operations, the byte sources behind them and the factories.
#include "host_files.h"

#include <gsf/gsf.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>

namespace ppt7::host {

// ----- Byte sources ---------------------------------------------------------

// Random access to the bytes of one stream.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // The size stays fixed from construction on in each source here. FileObject reads it once, in
    // its constructor, so a source that grew or shrank later would disagree with the file over it.
    virtual uint64_t Size() const = 0;
    // Reads exactly `count` bytes at `offset` (inside the size).
    virtual bool ReadAt(uint64_t offset, void* buffer, size_t count) = 0;
    // Why the last read failed, as words to follow "the read failed".
    virtual std::string Why() const { return ""; }
};

namespace {

// OpenPath chooses between a plain and a compound file by these eight bytes, and
// CompoundOverMemory refuses bytes without them before libgsf is asked.
constexpr uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

// GLib's log messages of this thread, newest last (a few kept).
thread_local std::vector<std::string> libraryMessages;

// The oldest message is dropped before the new one is added, so the list holds at most eight: a
// ninth message pushes out the first. A null domain gives no prefix and a null message an empty
// text.
void KeepMessage(const char* domain, const char* message) {
    if (libraryMessages.size() >= 8) libraryMessages.erase(libraryMessages.begin());
    std::string text = domain != nullptr ? std::string(domain) + ": " : std::string();
    libraryMessages.push_back(text + (message != nullptr ? message : ""));
}

// Set once, by KeepLogMessages. While it is null, KeepLogMessage has nowhere to pass foreign
// messages and keeps them instead.
GLogFunc previousHandler = nullptr;
gpointer previousData = nullptr;

// The messages of libgsf and of the GLib it calls are kept; those of other
// domains (the host program's own) go where they went before.
void KeepLogMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    // Only the beginning of the domain is compared, so "GLib-GObject" counts as GLib. A null
    // domain counts as foreign.
    const bool ours =
        domain != nullptr && (std::strncmp(domain, "libgsf", 6) == 0 || std::strncmp(domain, "GLib", 4) == 0);
    if (!ours && previousHandler != nullptr) return previousHandler(domain, level, message, previousData);
    KeepMessage(domain, message);
}

// The writer for structured log messages. Unlike KeepLogMessage it does not look at the domain:
// whatever reaches it is kept and reported to GLib as handled.
GLogWriterOutput KeepStructuredMessage(GLogLevelFlags, const GLogField* fields, gsize count, gpointer) {
    const char* domain = nullptr;
    const char* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
        // In a GLogField a negative length marks a nul-terminated string. Fields with an explicit
        // length are passed over, because they need not end in a nul and are read here as C
        // strings.
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
            domain = static_cast<const char*>(fields[i].value);
        if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
            message = static_cast<const char*>(fields[i].value);
    }
    KeepMessage(domain, message);
    return G_LOG_WRITER_HANDLED;
}

// The handler must be installed only once: a second call would get KeepLogMessage back as the
// previous handler, and a foreign message would then be passed to itself without end.
void KeepLogMessages() {
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = g_log_set_default_handler(&KeepLogMessage, nullptr); });
}

// Has to run before any other libgsf call. The log handler goes in first, so that messages from
// gsf_init are kept too. Threads arriving together wait until the first has finished both steps.
void EnsureGsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        KeepLogMessages();
        gsf_init();
    });
}

// A null `error` means that the caller does not want the words.
void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

// Takes over `err` and frees it, so the text is copied out first. The fallback serves both for a
// null error and for one without a message.
std::string TakeError(GError* err, const char* fallback) {
    std::string text = err && err->message ? err->message : fallback;
    if (err) g_error_free(err);
    return text;
}

class MemorySource final : public ByteSource {
public:
    // Moving the vector first and then taking its address is sound only because vector_ is
    // declared before data_ and size_: members are initialised in the order of their declaration.
    explicit MemorySource(std::vector<uint8_t> bytes)
        : vector_(std::move(bytes)), data_(vector_.data()), size_(vector_.size()) {}
    // Bytes in a block of its own (not cleared before they were read in).
    MemorySource(std::unique_ptr<uint8_t[]> block, size_t size)
        : block_(std::move(block)), data_(block_.get()), size_(size) {}
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        // The sum offset + count is never formed, since it could wrap. With 10 bytes, offset 8 and
        // count 3 fail because 3 > 10 - 8, while offset 10 with count 0 passes.
        if (offset > size_ || count > size_ - offset) return false;
        // An empty vector may have a null data pointer, which memcpy must not be given even for 0
        // bytes.
        if (count) std::memcpy(buffer, data_ + offset, count);
        return true;
    }
    const uint8_t* data() const { return data_; }

private:
    // One of vector_ and block_ owns the bytes, depending on the constructor; data_ points into
    // that one and is what the methods use.
    std::vector<uint8_t> vector_;
    std::unique_ptr<uint8_t[]> block_;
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
        if (offset > size_ || count > size_ - offset) return false;
        const uint64_t real = inner_->Size();
        auto* out = static_cast<uint8_t*>(buffer);
        // Splits the request at the real end. With 10 real bytes padded to 20, a read of 6 at
        // offset 8 takes 2 bytes from the inner source and 4 zeros. The test for offset >= real
        // keeps real - offset from wrapping.
        size_t there = offset >= real ? 0 : static_cast<size_t>(std::min<uint64_t>(count, real - offset));
        // Only bytes past the real end become zeros. A failure inside the real part stays a
        // failure, and Why() passes on the inner source's reason.
        if (there != 0 && !inner_->ReadAt(offset, out, there)) return false;
        std::memset(out + there, 0, count - there);
        return true;
    }
    std::string Why() const override { return inner_->Why(); }

private:
    std::shared_ptr<ByteSource> inner_;
    uint64_t size_;
};

class StdioSource final : public ByteSource {
public:
    // Takes over the open file and closes it in the destructor. The file must stand at byte 0,
    // because at_ starts there and the first read at offset 0 does no seek.
    StdioSource(std::FILE* f, uint64_t size) : file_(f), size_(size) {}
    ~StdioSource() override { std::fclose(file_); }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset > size_ || count > size_ - offset) return false;
        // Reads that follow one another need no seek; at_ tracks where the file stands so that
        // only a jump pays for one.
        if (offset != at_) {
            if (offset > static_cast<uint64_t>(std::numeric_limits<off_t>::max())) return false;
            if (fseeko(file_, static_cast<off_t>(offset), SEEK_SET) != 0) return false;
            at_ = offset;
        }
        size_t got = std::fread(buffer, 1, count, file_);
        at_ += got;
        if (got != count) {
            // ferror separates a reading error from a file that ended before the size measured at
            // opening. The text starts with a colon because it is appended to "the read failed".
            why_ = std::ferror(file_) ? std::string(": ") + std::strerror(errno) : ": the file is shorter than it was";
            // Clears the error and end marks, so that this failure does not colour the verdict on
            // a later read.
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

// A stream of a compound file, read through libgsf. A read through libgsf
// costs about a thousand instructions whatever its size, and the filter
// comes back to the same few places (the masters, the environment) for
// every slide, so the stream is read in pieces of kPiece bytes and the last
// kPieces pieces used are kept. A request that a piece cannot serve, because
// libgsf refuses the whole piece (a damaged sector chain further on), is read
// on its own.
class GsfSource final : public ByteSource {
public:
    // The kept pieces of one stream take at most 8 * 8192 = 65536 bytes.
    static constexpr uint64_t kPiece = 8192;
    static constexpr int kPieces = 8;

    // Takes over the caller's reference to `input`, which the destructor gives back. A negative
    // size from libgsf becomes 0, so that the range check in ReadAt refuses every read of one byte
    // or more.
    explicit GsfSource(GsfInput* input) : input_(input) {
        gsf_off_t s = gsf_input_size(input_);
        size_ = s < 0 ? 0 : static_cast<uint64_t>(s);
    }
    ~GsfSource() override { g_object_unref(input_); }
    std::string Why() const override { return ": the compound file's sectors there cannot be read"; }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset > size_ || count > size_ - offset) return false;
        auto* out = static_cast<uint8_t*>(buffer);
        const uint64_t start = offset;
        const size_t total = count;
        // Serves the request piece by piece. A read of 500 bytes at offset 8000 takes 192 bytes
        // from the end of piece 0 and 308 from the start of piece 1. The range check above keeps
        // the offset inside the stream, so each turn copies at least one byte.
        while (count != 0) {
            const Piece* piece = Find(offset / kPiece);
            // Starts over with the whole original request, not the rest of it; bytes already
            // copied from earlier pieces are simply written again.
            if (piece == nullptr) return ReadDirect(start, static_cast<uint8_t*>(buffer), total);
            size_t at = static_cast<size_t>(offset % kPiece);
            size_t n = std::min(count, piece->bytes.size() - at);
            std::memcpy(out, piece->bytes.data() + at, n);
            out += n;
            offset += n;
            count -= n;
        }
        return true;
    }

private:
    struct Piece {
        uint64_t index = 0;
        uint64_t lastUse = 0;  // 0: empty
        std::vector<uint8_t> bytes;
    };

    // The piece with this index, loaded if need be in place of the one used
    // longest ago; null when libgsf cannot read it.
    const Piece* Find(uint64_t index) {
        // Empty pieces have lastUse 0, lower than any used one, so they are filled before a loaded
        // piece is given up. The pointer returned holds only until the next call, which may load
        // other bytes into that piece.
        Piece* oldest = &pieces_[0];
        for (Piece& p : pieces_) {
            if (p.lastUse != 0 && p.index == index) {
                p.lastUse = ++uses_;
                return &p;
            }
            if (p.lastUse < oldest->lastUse) oldest = &p;
        }
        const uint64_t from = index * kPiece;
        // The last piece is shorter: in a stream of 10000 bytes, piece 1 holds 10000 - 8192 =
        // 1808. The index must lie inside the stream, or size_ - from would wrap.
        oldest->bytes.resize(static_cast<size_t>(std::min(kPiece, size_ - from)));
        if (!ReadDirect(from, oldest->bytes.data(), oldest->bytes.size())) {
            // The old bytes may be partly overwritten by now, so the piece must not be found again
            // under its former index.
            oldest->lastUse = 0;
            return nullptr;
        }
        oldest->index = index;
        oldest->lastUse = ++uses_;
        return oldest;
    }
    bool ReadDirect(uint64_t offset, uint8_t* out, size_t count) {
        if (count == 0) return true;
        // gsf_input_seek returns true when it fails.
        if (gsf_input_seek(input_, static_cast<gsf_off_t>(offset), G_SEEK_SET)) return false;
        return gsf_input_read(input_, count, out) != nullptr;
    }

    GsfInput* input_;
    uint64_t size_ = 0;
    Piece pieces_[kPieces];
    // Counts up before each use, so a loaded piece never gets the 0 that marks an empty one.
    uint64_t uses_ = 0;
};

// Measures the file by seeking to its end, then goes back to the start, where StdioSource expects
// it. Until that source exists, each failing path has to close the file itself.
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
    GsfInfile* infile = nullptr;
    ~Storage() {
        if (infile) g_object_unref(infile);
    }
};

// ----- The seven operations -------------------------------------------------

struct FileObject::Ops {
    // Dereferences without a check: `file` must be the handle of a living FileObject.
    static FileObject& Of(HostFile* file) { return *FromHostFile(file); }

    // A call after Close is counted but still carried out.
    static void Note(FileObject& f) {
        if (f.closed) ++f.callsAfterClose;
    }

    // Keeps the first failure only, so that later ones, often its consequences, do not hide it.
    static int32_t Failed(FileObject& f, std::string what) {
        if (f.failure.empty()) f.failure = std::move(what);
        return -1;
    }

    // Only marks the file as closed. The object and its source live on with their owner, and
    // openChildren() counts by this mark.
    static int32_t Close(HostFile* file) {
        FileObject& f = Of(file);
        ++f.calls.close;
        f.closed = true;
        return 0;
    }

    static int32_t Read(HostFile* file, void* buffer, uint32_t count, uint32_t* got) {
        FileObject& f = Of(file);
        ++f.calls.read;
        Note(f);
        // Set before any check that can fail, so a failed read reports 0 bytes.
        if (got) *got = 0;
        if (!got || (count && !buffer)) return -1;
        if (f.failRead) return Failed(f, "the read at byte " + std::to_string(f.position_) + " failed");
        // Reading at the end is no error but a shorter count: with size 100 and position 90, a
        // request for 20 gives 10. A position past the end gives 0; subtracting there would wrap.
        uint32_t n = f.position_ >= f.size_ ? 0 : std::min(count, f.size_ - f.position_);
        if (n && !f.source_->ReadAt(f.position_, buffer, n))
            return Failed(f, "the read at byte " + std::to_string(f.position_) + " failed" + f.source_->Why());
        // Moved only after success, so a failed read leaves the position where it was.
        f.position_ += n;
        *got = n;
        return 0;
    }

    static int32_t Seek(HostFile* file, uint32_t origin, uint32_t position) {
        FileObject& f = Of(file);
        ++f.calls.seek;
        Note(f);
        // Only origin 0, counting from the start of the file, is supported. Other origins are
        // refused without being recorded as a failure.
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

    static int32_t GetInfo(HostFile* file, uint32_t item, void* /*out*/) {
        FileObject& f = Of(file);
        ++f.calls.getInfo;
        Note(f);
        // The answer is the return value: 0 for a compound file, 1 for another, -1 for an unknown
        // item. Nothing is written through the last parameter.
        if (item == KX_FILE_INFO_COMPOUND) return f.compound() ? 0 : 1;
        return -1;
    }

    static int32_t Open(HostFile** out, uint32_t kind, KxOpenRequest* request, uint32_t flag) {
        if (!out || !request || !request->parent) return -1;
        *out = nullptr;
        FileObject& f = Of(request->parent);
        ++f.calls.open;
        Note(f);
        // strnlen stops at the end of the array, so a name that fills it without a closing nul is
        // read correctly.
        std::string name(request->name, strnlen(request->name, sizeof request->name));
        // Noted as not succeeded at first and corrected after the attempt, so that refused and
        // failed opens also appear in openCalls.
        OpenCall call{name, kind, flag, false};
        FileObject* child = nullptr;
        bool refused = f.failOpen ||
                       std::find(f.failOpenNames.begin(), f.failOpenNames.end(), name) != f.failOpenNames.end();
        if (!refused) child = f.OpenChild(name);
        call.succeeded = child != nullptr;
        f.openCalls.push_back(std::move(call));
        if (!child) return -1;
        *out = child->file();
        return 0;
    }
};

// ----- FileObject -----------------------------------------------------------

FileObject::FileObject(std::string name, std::shared_ptr<ByteSource> source, std::unique_ptr<Storage> storage)
    : name_(std::move(name)), source_(std::move(source)), storage_(std::move(storage)) {
    // The host sees only the HostFile table; the owner beside it leads FromHostFile back to this
    // object.
    slot_.ops = HostFile{&Ops::Close, &Ops::Read, nullptr, &Ops::Seek, &Ops::Tell, &Ops::GetInfo, &Ops::Open};
    slot_.owner = this;
    uint64_t s = source_->Size();
    // Positions in the host interface have 32 bits, so a larger source is cut to 4294967295 bytes
    // and the rest cannot be reached.
    size_ = static_cast<uint32_t>(std::min<uint64_t>(s, std::numeric_limits<uint32_t>::max()));
}

FileObject::~FileObject() {
    children_.clear();  // the children's gsf streams go before the storage they came from
}

FileObject* FileObject::FromHostFile(HostFile* file) {
    // The cast holds only while the HostFile is the first member of Slot.
    return file ? reinterpret_cast<Slot*>(file)->owner : nullptr;
}

FileObject* FileObject::child(const std::string& name) const {
    // Searches from the newest, since opening the same name again adds another child with that
    // name.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it)
        if ((*it)->name() == name) return it->get();
    return nullptr;
}

int FileObject::openChildren() const {
    return static_cast<int>(std::count_if(children_.begin(), children_.end(),
                                          [](const auto& c) { return !c->closed; }));
}

namespace {

// The `which`-th child of the storage named `name` (a new reference), or null.
GsfInput* ChildNamed(GsfInfile* storage, const std::string& name, int which) {
    const int count = gsf_infile_num_children(storage);
    for (int i = 0; i < count; ++i) {
        const char* childName = gsf_infile_name_by_index(storage, i);
        // `which` counts down only on a matching name, as the tests before it must hold first. For
        // children A, B, A and which 1, the first A lowers it to 0 and the second is returned.
        if (childName != nullptr && name == childName && which-- == 0) return gsf_infile_child_by_index(storage, i);
    }
    return nullptr;
}

}  // namespace

int FileObject::CountChildren(const std::string& name) const {
    if (!storage_ || !storage_->infile) return 0;
    int named = 0;
    const int count = gsf_infile_num_children(storage_->infile);
    for (int i = 0; i < count; ++i) {
        const char* childName = gsf_infile_name_by_index(storage_->infile, i);
        named += childName != nullptr && name == childName;
    }
    return named;
}

// Gives one entry per child of that name, in the storage's order. A stream that is empty or cannot
// be read gives an empty head instead of being left out, so the positions still match `which` in
// OpenChild.
std::vector<std::vector<uint8_t>> FileObject::ChildHeads(const std::string& name, uint32_t count) const {
    std::vector<std::vector<uint8_t>> heads;
    if (!storage_ || !storage_->infile) return heads;
    for (int which = 0;; ++which) {
        GsfInput* input = ChildNamed(storage_->infile, name, which);
        if (input == nullptr) break;
        gsf_off_t size = gsf_input_size(input);
        std::vector<uint8_t> head(static_cast<size_t>(std::clamp<gsf_off_t>(size, 0, count)));
        if (!head.empty() && gsf_input_read(input, head.size(), head.data()) == nullptr) head.clear();
        heads.push_back(std::move(head));
        g_object_unref(input);
    }
    return heads;
}

FileObject* FileObject::OpenChild(const std::string& name, int which) {
    if (!storage_ || !storage_->infile) return nullptr;
    // A stream opened before is opened again over the same source: libgsf
    // walks a stream's whole sector chain when it opens it.
    if (FileObject* earlier = child(name); earlier != nullptr && which == 0) {
        // The new object has a position and counters of its own but shares the source, with the
        // pieces already read and any padding that PadTo gave the earlier one.
        children_.push_back(std::make_unique<FileObject>(name, earlier->source_, nullptr));
        return children_.back().get();
    }
    GsfInput* input = ChildNamed(storage_->infile, name, which);
    if (!input) return nullptr;
    // A storage (directory) inside the file is not a stream.
    if (GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0) {
        // Being a GsfInfile does not settle it, because libgsf uses that type for streams of
        // compound files too; those report a negative number of children. No GsfSource takes over
        // this reference, so it is dropped here.
        g_object_unref(input);
        return nullptr;
    }
    // GsfSource takes over the reference from ChildNamed. The children are held by pointer, so
    // those handed out earlier stay valid when the list grows.
    children_.push_back(std::make_unique<FileObject>(name, std::make_shared<GsfSource>(input), nullptr));
    return children_.back().get();
}

// Only lengthens. A file of 100 bytes padded to 512 gives zeros from byte 100 to 511. Files opened
// earlier over the same source keep their length.
void FileObject::PadTo(uint32_t length) {
    if (length <= size_) return;
    source_ = std::make_shared<PaddedSource>(source_, length);
    size_ = length;
}

// Goes past the host operations: neither the position nor the call counts change, and failRead has
// no effect.
bool FileObject::ReadAt(uint32_t offset, void* buffer, uint32_t count) const {
    if (offset > size_ || count > size_ - offset) return false;
    return source_->ReadAt(offset, buffer, count);
}

// ----- GLib's messages ------------------------------------------------------

void KeepLibraryMessages() {
    // GLib allows its writer function to be set only once in a process.
    static std::once_flag once;
    std::call_once(once, [] { g_log_set_writer_func(&KeepStructuredMessage, nullptr, nullptr); });
    KeepLogMessages();
}

// Hands over the calling thread's messages and leaves its list empty; those logged on other
// threads stay with them.
std::vector<std::string> TakeLibraryMessages() { return std::exchange(libraryMessages, {}); }

// ----- Factories ------------------------------------------------------------

bool HasCompoundSignature(const uint8_t* bytes, size_t count) {
    // The length is tested first, so that memcmp does not read past a shorter input.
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

// Opens the root storage of a compound file over `input` (taking it).
std::unique_ptr<FileObject::Storage> OpenStorage(GsfInput* input, std::string* error) {
    // `input` is used up whether this succeeds or fails; callers must not release it again.
    GError* err = nullptr;
    GsfInfile* infile = gsf_infile_msole_new(input, &err);
    g_object_unref(input);  // the infile keeps its own reference
    if (!infile) {
        SetError(error, TakeError(err, "not a compound file"));
        return nullptr;
    }
    if (err) g_error_free(err);
    auto storage = std::make_unique<FileObject::Storage>();
    storage->infile = infile;
    return storage;
}

}  // namespace

namespace {

// A compound file over bytes held in memory, named `name`.
std::unique_ptr<FileObject> CompoundOverMemory(std::unique_ptr<MemorySource> source, std::string name,
                                               std::string* error) {
    if (!HasCompoundSignature(source->data(), source->Size())) {
        SetError(error, "not a compound file");
        return nullptr;
    }
    // The memory input reads the source's bytes in place; the source outlives
    // the storage because the file object destroys its storage first.
    GsfInput* input = gsf_input_memory_new(source->data(), static_cast<gsf_off_t>(source->Size()), FALSE);
    if (!input) {
        SetError(error, "cannot read the bytes");
        return nullptr;
    }
    auto storage = OpenStorage(input, error);
    if (!storage) return nullptr;
    return std::make_unique<FileObject>(std::move(name), std::move(source), std::move(storage));
}

}  // namespace

std::unique_ptr<FileObject> OpenCompound(std::vector<uint8_t> bytes, std::string* error) {
    EnsureGsf();
    return CompoundOverMemory(std::make_unique<MemorySource>(std::move(bytes)), "memory", error);
}

std::unique_ptr<FileObject> OpenCompoundFile(const std::string& path, std::string* error, uint64_t wholeLimit) {
    EnsureGsf();
    auto source = OpenStdio(path, error);
    if (!source) return nullptr;
    // A file of up to wholeLimit bytes is read into memory at once, and the stdio file closes on
    // return. An empty file also comes this way and is refused for its missing signature.
    if (source->Size() <= wholeLimit) {
        auto size = static_cast<size_t>(source->Size());
        std::unique_ptr<uint8_t[]> bytes(new uint8_t[size]);
        if (!source->ReadAt(0, bytes.get(), size)) {
            SetError(error, "cannot read " + path);
            return nullptr;
        }
        return CompoundOverMemory(std::make_unique<MemorySource>(std::move(bytes), size), path, error);
    }
    GError* err = nullptr;
    // For a larger file libgsf opens the path a second time. Its handle serves the streams inside,
    // while `source` serves reads of the compound file's own bytes.
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &err);
    if (!input) {
        SetError(error, TakeError(err, "cannot open the file"));
        return nullptr;
    }
    if (err) g_error_free(err);
    auto storage = OpenStorage(input, error);
    if (!storage) return nullptr;
    return std::make_unique<FileObject>(path, std::move(source), std::move(storage));
}

std::unique_ptr<FileObject> OpenPath(const std::string& path, std::string* error) {
    auto plain = OpenPlainFile(path, error);
    if (!plain) return nullptr;
    uint8_t head[sizeof kCompoundSignature] = {};
    // A file shorter than the signature stays a plain file. Once the signature matches there is no
    // way back: if the compound file cannot be opened, the result is null with its error, not the
    // plain file.
    if (plain->size() >= sizeof head && plain->ReadAt(0, head, sizeof head) &&
        HasCompoundSignature(head, sizeof head))
        return OpenCompoundFile(path, error);
    return plain;
}

}  // namespace ppt7::host

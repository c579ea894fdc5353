// Compound files through libgsf (POSIX systems): the root storage and its
// streams, each stream read in pieces that are kept for the next reads; and
// GLib's log messages kept rather than printed (host_files.h).
#include <gsf/gsf.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

#include "compound_storage.h"
#include "host_files.h"

namespace ppt7::host {

namespace {

// GLib's log messages of this thread, newest last (a few kept).
thread_local std::vector<std::string> libraryMessages;

void KeepMessage(const char* domain, const char* message) {
    if (libraryMessages.size() >= 8) libraryMessages.erase(libraryMessages.begin());
    std::string text = domain != nullptr ? std::string(domain) + ": " : std::string();
    libraryMessages.push_back(text + (message != nullptr ? message : ""));
}

GLogFunc previousHandler = nullptr;
gpointer previousData = nullptr;

// The messages of libgsf and of the GLib it calls are kept; those of other
// domains (the host program's own) go where they went before.
void KeepLogMessage(const gchar* domain, GLogLevelFlags level, const gchar* message, gpointer) {
    const bool ours =
        domain != nullptr && (std::strncmp(domain, "libgsf", 6) == 0 || std::strncmp(domain, "GLib", 4) == 0);
    if (!ours && previousHandler != nullptr) return previousHandler(domain, level, message, previousData);
    KeepMessage(domain, message);
}

GLogWriterOutput KeepStructuredMessage(GLogLevelFlags, const GLogField* fields, gsize count, gpointer) {
    const char* domain = nullptr;
    const char* message = nullptr;
    for (gsize i = 0; i < count; ++i) {
        if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0 && fields[i].length < 0)
            domain = static_cast<const char*>(fields[i].value);
        if (std::strcmp(fields[i].key, "MESSAGE") == 0 && fields[i].length < 0)
            message = static_cast<const char*>(fields[i].value);
    }
    KeepMessage(domain, message);
    return G_LOG_WRITER_HANDLED;
}

void KeepLogMessages() {
    static std::once_flag once;
    std::call_once(once, [] { previousHandler = g_log_set_default_handler(&KeepLogMessage, nullptr); });
}

void EnsureGsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        KeepLogMessages();
        gsf_init();
    });
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string TakeError(GError* err, const char* fallback) {
    std::string text = err && err->message ? err->message : fallback;
    if (err) g_error_free(err);
    return text;
}

// A stream of a compound file, read through libgsf. A read through libgsf
// costs about a thousand instructions whatever its size, and the filter
// comes back to the same few places (the masters, the environment) for
// every slide, so the stream is read in pieces of kPiece bytes and the last
// kPieces pieces used are kept. A request that a piece cannot serve, because
// libgsf refuses the whole piece (a damaged sector chain further on), is read
// on its own.
class GsfSource final : public ByteSource {
public:
    static constexpr uint64_t kPiece = 8192;
    static constexpr int kPieces = 8;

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
        while (count != 0) {
            const Piece* piece = Find(offset / kPiece);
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
        Piece* oldest = &pieces_[0];
        for (Piece& p : pieces_) {
            if (p.lastUse != 0 && p.index == index) {
                p.lastUse = ++uses_;
                return &p;
            }
            if (p.lastUse < oldest->lastUse) oldest = &p;
        }
        const uint64_t from = index * kPiece;
        oldest->bytes.resize(static_cast<size_t>(std::min(kPiece, size_ - from)));
        if (!ReadDirect(from, oldest->bytes.data(), oldest->bytes.size())) {
            oldest->lastUse = 0;
            return nullptr;
        }
        oldest->index = index;
        oldest->lastUse = ++uses_;
        return oldest;
    }
    bool ReadDirect(uint64_t offset, uint8_t* out, size_t count) {
        if (count == 0) return true;
        if (gsf_input_seek(input_, static_cast<gsf_off_t>(offset), G_SEEK_SET)) return false;
        return gsf_input_read(input_, count, out) != nullptr;
    }

    GsfInput* input_;
    uint64_t size_ = 0;
    Piece pieces_[kPieces];
    uint64_t uses_ = 0;
};

class GsfStorage final : public CompoundStorage {
public:
    explicit GsfStorage(GsfInfile* infile) : infile_(infile) {}
    ~GsfStorage() override { g_object_unref(infile_); }

    std::shared_ptr<ByteSource> OpenStream(const std::string& name, int which) override {
        GsfInput* input = ChildNamed(name, which);
        if (!input) return nullptr;
        // A storage (directory) inside the file is not a stream.
        if (GSF_IS_INFILE(input) && gsf_infile_num_children(GSF_INFILE(input)) >= 0) {
            g_object_unref(input);
            return nullptr;
        }
        return std::make_shared<GsfSource>(input);
    }

    int CountStreams(const std::string& name) override {
        int named = 0;
        const int count = gsf_infile_num_children(infile_);
        for (int i = 0; i < count; ++i) {
            const char* childName = gsf_infile_name_by_index(infile_, i);
            named += childName != nullptr && name == childName;
        }
        return named;
    }

private:
    // The `which`-th child named `name` (a new reference), or null.
    GsfInput* ChildNamed(const std::string& name, int which) {
        const int count = gsf_infile_num_children(infile_);
        for (int i = 0; i < count; ++i) {
            const char* childName = gsf_infile_name_by_index(infile_, i);
            if (childName != nullptr && name == childName && which-- == 0) return gsf_infile_child_by_index(infile_, i);
        }
        return nullptr;
    }

    GsfInfile* infile_;
};

// Opens the root storage of a compound file over `input` (taking it).
std::unique_ptr<CompoundStorage> OpenStorage(GsfInput* input, std::string* error) {
    GError* err = nullptr;
    GsfInfile* infile = gsf_infile_msole_new(input, &err);
    g_object_unref(input);  // the infile keeps its own reference
    if (!infile) {
        SetError(error, TakeError(err, "not a compound file"));
        return nullptr;
    }
    if (err) g_error_free(err);
    return std::make_unique<GsfStorage>(infile);
}

}  // namespace

void KeepLibraryMessages() {
    static std::once_flag once;
    std::call_once(once, [] { g_log_set_writer_func(&KeepStructuredMessage, nullptr, nullptr); });
    KeepLogMessages();
}

std::vector<std::string> TakeLibraryMessages() { return std::exchange(libraryMessages, {}); }

std::unique_ptr<CompoundStorage> OpenCompoundStorage(const uint8_t* data, size_t size, std::string* error) {
    EnsureGsf();
    // The memory input reads the bytes in place.
    GsfInput* input = gsf_input_memory_new(data, static_cast<gsf_off_t>(size), FALSE);
    if (!input) {
        SetError(error, "cannot read the bytes");
        return nullptr;
    }
    return OpenStorage(input, error);
}

std::unique_ptr<CompoundStorage> OpenCompoundStorageFile(const std::string& path, std::string* error) {
    EnsureGsf();
    GError* err = nullptr;
    GsfInput* input = gsf_input_stdio_new(path.c_str(), &err);
    if (!input) {
        SetError(error, TakeError(err, "cannot open the file"));
        return nullptr;
    }
    if (err) g_error_free(err);
    return OpenStorage(input, error);
}

}  // namespace ppt7::host

// ZipPackage over libzip.
#include "zip_package.h"

#include <zip.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace ppt7::pptx {

namespace {

// The text belongs to `error`, so it is copied into a string here, before a caller ends the error
// with zip_error_fini.
std::string ZipMessage(zip_error_t* error) {
    const char* text = zip_error_strerror(error);
    return text != nullptr ? text : "unknown error";
}

// A part read from the loader when libzip opens it, released when it closes.
struct LoadedPart {
    // `bytes` holds data only between open and close, so parts waiting in the archive cost no more
    // than their loader. `at` is the read position in it, and `error` keeps the last failure until
    // libzip asks for it.
    ZipPackage::Loader load;
    std::vector<uint8_t> bytes;
    size_t at = 0;
    zip_error_t error{};
};

// libzip drives a part through this one function, with `state` as its LoadedPart. A failing
// command records its reason in part->error and returns -1; libzip then fetches the reason with
// ZIP_SOURCE_ERROR.
zip_int64_t LoadedCallback(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* part = static_cast<LoadedPart*>(state);
    switch (command) {
        case ZIP_SOURCE_OPEN:
            // Nothing may be thrown through libzip.
            try {
                part->bytes = part->load();
            } catch (...) {
                zip_error_set(&part->error, ZIP_ER_READ, 0);
                return -1;
            }
            part->at = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // `at` never passes the end of `bytes`, so the subtraction cannot wrap. With 10 bytes
            // loaded and reads of 8, the results are 8, 2 and then 0, which tells libzip that the
            // data has ended.
            size_t n = std::min<size_t>(length, part->bytes.size() - part->at);
            if (n != 0) std::memcpy(data, part->bytes.data() + part->at, n);
            part->at += n;
            return static_cast<zip_int64_t>(n);
        }
        case ZIP_SOURCE_CLOSE:
            // Swapping with an empty vector gives the memory back at once; clear() would keep the
            // capacity until the part is freed.
            std::vector<uint8_t>().swap(part->bytes);
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            // No field is marked valid, so libzip learns no size in advance and reads until a read
            // returns 0.
            zip_stat_init(st);
            return sizeof(*st);
        }
        case ZIP_SOURCE_ERROR: return zip_error_to_data(&part->error, data, length);
        case ZIP_SOURCE_FREE:
            zip_error_fini(&part->error);
            // libzip owns the LoadedPart once the source exists, and this is where it ends; `part`
            // must not be touched afterwards.
            delete part;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // Seeking is not listed, so libzip may only read the part from front to back. The -1
            // ends the argument list.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default: zip_error_set(&part->error, ZIP_ER_OPNOTSUPP, 0); return -1;
    }
}

}  // namespace

ZipPackage::ZipPackage(const std::string& path) {
    int code = 0;
    archive_ = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (archive_ == nullptr) {
        // With no archive to ask, the message has to be built from the bare code that zip_open
        // left.
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string message = ZipMessage(&error);
        zip_error_fini(&error);
        throw std::runtime_error(message);
    }
}

ZipPackage::~ZipPackage() {
    // After Close archive_ is null, so only a package that was not closed is discarded. The spill
    // file's descriptor goes last, as sources still in the archive may refer to it.
    if (archive_ != nullptr) zip_discard(archive_);
    if (spillFd_ >= 0) ::close(spillFd_);
}

// Takes over `source` whatever happens: the archive owns it after a successful zip_file_add, and
// the failing paths free it. A null source is the caller's failed creation, whose reason is read
// from the archive.
void ZipPackage::AddSource(const std::string& name, zip_source_t* source) {
    if (source == nullptr) throw std::runtime_error(ZipMessage(zip_get_error(archive_)));
    if (!names_.insert(name).second) {
        // Freeing the source also frees what stands behind it: the buffer from Add, or the
        // LoadedPart through ZIP_SOURCE_FREE.
        zip_source_free(source);
        throw std::logic_error("the package has a part " + name + " already");
    }
    zip_int64_t index = zip_file_add(archive_, name.c_str(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(source);
        throw std::runtime_error(ZipMessage(zip_get_error(archive_)));
    }
    // Deflate at a low level: XML packs well at any level, and the
    // pictures (most of a deck's bytes) hardly pack at all; those already
    // deflated (PNG, JPEG, GIF) are stored as they are.
    auto endsWith = [&](const char* tail) {
        size_t n = std::strlen(tail);
        // The length test comes first because size() - n would wrap for a name shorter than the
        // tail. Case counts: "a.PNG" is deflated.
        return name.size() >= n && name.compare(name.size() - n, n, tail) == 0;
    };
    bool packed = endsWith(".png") || endsWith(".jpg") || endsWith(".gif");
    zip_set_file_compression(archive_, static_cast<zip_uint64_t>(index), packed ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                             packed ? 0 : 3);
}

void ZipPackage::Add(const std::string& name, std::string bytes) {
    size_t size = bytes.size();
    // The copy comes from malloc because libzip releases it with free (the last argument of
    // zip_source_buffer is 1). One byte is asked for when the part is empty, since malloc(0) may
    // return null and would look like a failure.
    char* copy = static_cast<char*>(std::malloc(size == 0 ? 1 : size));
    if (copy == nullptr) throw std::bad_alloc();
    std::memcpy(copy, bytes.data(), size);
    zip_source_t* source = zip_source_buffer(archive_, copy, size, 1);
    if (source == nullptr) std::free(copy);
    AddSource(name, source);
}

void ZipPackage::Spill(const std::string& name, const std::string& bytes) {
    if (bytes.empty()) return Add(name, bytes);  // a range of length 0 is the whole file to libzip
    if (spillFd_ < 0) {
        const char* dir = std::getenv("TMPDIR");
        std::string pattern = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/ppt7-pptx-XXXXXX";
        // mkstemp writes the chosen name over the X's, so it needs a writable array that ends in a
        // null.
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        spillFd_ = ::mkstemp(buffer.data());
        if (spillFd_ < 0) throw std::runtime_error(std::string("no spill file: ") + std::strerror(errno));
        // Unlinked at once: the file goes when its descriptor is closed, whatever ends the process.
        ::unlink(buffer.data());
    }
    size_t done = 0;
    // write may take fewer bytes than offered, so the loop goes on from `done`; an interrupted
    // call is simply repeated.
    while (done < bytes.size()) {
        ssize_t n = ::write(spillFd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error(std::string("the spill file cannot be written: ") + std::strerror(errno));
        done += static_cast<size_t>(n);
    }
    // Read back only while the ZIP is written (a file source of libzip's
    // own would hold the file open, with its buffer, from now on).
    int fd = spillFd_;
    // The part's place in the spill file: after a first part of 100 bytes, a second of 50 has `at`
    // 100 and `length` 50.
    uint64_t at = spilled_, length = bytes.size();
    // The values are captured by copy because the loader runs later, during Close; the descriptor
    // must still be open then. What it throws is caught in LoadedCallback and becomes a read
    // error.
    AddLoaded(name, [fd, at, length]() {
        std::vector<uint8_t> back(static_cast<size_t>(length));
        size_t read = 0;
        while (read < back.size()) {
            ssize_t n = ::pread(fd, back.data() + read, back.size() - read, static_cast<off_t>(at + read));
            if (n < 0 && errno == EINTR) continue;
            // 0 means the file ended before the part did; going on would loop for ever.
            if (n <= 0) throw std::runtime_error("the spill file cannot be read");
            read += static_cast<size_t>(n);
        }
        return back;
    });
    spilled_ += bytes.size();
}

void ZipPackage::AddLoaded(const std::string& name, Loader load) {
    auto* part = new LoadedPart{std::move(load), {}, 0, {}};
    zip_error_init(&part->error);
    zip_source_t* source = zip_source_function(archive_, LoadedCallback, part);
    if (source == nullptr) {
        // Without a source libzip never took the part, so it is deleted here; AddSource then
        // throws for the null.
        zip_error_fini(&part->error);
        delete part;
    }
    AddSource(name, source);
}

void ZipPackage::Close() {
    if (zip_close(archive_) != 0) {
        std::string message = ZipMessage(zip_get_error(archive_));
        // A failed zip_close leaves the archive open, so it is discarded here, and the null keeps
        // the destructor from doing it again.
        zip_discard(archive_);
        archive_ = nullptr;
        throw std::runtime_error(message);
    }
    archive_ = nullptr;
}

}  // namespace ppt7::pptx

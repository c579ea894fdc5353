// Compound files through Windows structured storage (ole32): the root
// storage opened with StgOpenStorageEx (a file) or StgOpenStorageOnILockBytes
// (bytes in memory), its streams with IStorage::OpenStream, read with
// IStream::Seek and IStream::Read; the directory checked first, so that a
// damaged one cannot send ole32 round its trees for ever.
#include <windows.h>

#include <objbase.h>

#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "compound_storage.h"
#include "host_files.h"

namespace ppt7::host {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::wstring Wide(const std::string& utf8) {
    if (utf8.empty()) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), n);
    return out;
}

// One reference to a COM object, released at the end.
template <typename T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p_) p_->Release();
    }
    T* get() const { return p_; }
    T** out() { return &p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

class StreamSource final : public ByteSource {
public:
    explicit StreamSource(IStream* stream) : stream_(stream) {
        STATSTG stat{};
        if (SUCCEEDED(stream_->Stat(&stat, STATFLAG_NONAME))) size_ = stat.cbSize.QuadPart;
    }
    uint64_t Size() const override { return size_; }
    bool ReadAt(uint64_t offset, void* buffer, size_t count) override {
        if (offset > size_ || count > size_ - offset) return false;
        if (count == 0) return true;
        LARGE_INTEGER to;
        to.QuadPart = static_cast<LONGLONG>(offset);
        if (FAILED(stream_->Seek(to, STREAM_SEEK_SET, nullptr))) return false;
        auto* out = static_cast<unsigned char*>(buffer);
        while (count > 0) {
            const ULONG want = count > 0x40000000u ? 0x40000000u : static_cast<ULONG>(count);
            ULONG got = 0;
            if (FAILED(stream_->Read(out, want, &got)) || got == 0) return false;
            out += got;
            count -= got;
        }
        return true;
    }

private:
    Ref<IStream> stream_;
    uint64_t size_ = 0;
};

class WindowsStorage final : public CompoundStorage {
public:
    WindowsStorage(IStorage* storage, ILockBytes* bytes) : storage_(storage), bytes_(bytes) {}

    // A storage has one entry of a name that ole32 opens: a second one, which
    // only a damaged directory holds, is not reached.
    std::shared_ptr<ByteSource> OpenStream(const std::string& name, int which) override {
        if (which != 0) return nullptr;
        IStream* stream = nullptr;
        // Streams of a storage open exclusively; a storage is not a stream.
        if (FAILED(storage_->OpenStream(Wide(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream)))
            return nullptr;
        return std::make_shared<StreamSource>(stream);
    }

    int CountStreams(const std::string& name) override {
        IEnumSTATSTG* entries = nullptr;
        if (FAILED(storage_->EnumElements(0, nullptr, 0, &entries))) return 0;
        const std::wstring wide = Wide(name);
        int named = 0;
        STATSTG entry{};
        while (entries->Next(1, &entry, nullptr) == S_OK) {
            if (entry.pwcsName != nullptr) {
                named += wide == entry.pwcsName;
                CoTaskMemFree(entry.pwcsName);
            }
        }
        entries->Release();
        return named;
    }

private:
    Ref<IStorage> storage_;
    Ref<ILockBytes> bytes_;  // the bytes in memory under the storage, or null
};

// The read-only, shared mode of the root storage.
constexpr DWORD kRootMode = STGM_READ | STGM_SHARE_DENY_WRITE | STGM_DIRECT;

// Bytes in memory as an ILockBytes: a copy in a movable block of global
// memory, which the lock bytes own.
ILockBytes* LockBytesOver(const uint8_t* data, size_t size) {
    HGLOBAL global = GlobalAlloc(GMEM_MOVEABLE, size != 0 ? size : 1);
    if (global == nullptr) return nullptr;
    if (void* at = GlobalLock(global)) {
        if (size != 0) std::memcpy(at, data, size);
        GlobalUnlock(global);
    }
    ILockBytes* bytes = nullptr;
    if (FAILED(CreateILockBytesOnHGlobal(global, TRUE, &bytes))) {
        GlobalFree(global);
        return nullptr;
    }
    ULARGE_INTEGER exact;
    exact.QuadPart = size;
    bytes->SetSize(exact);  // the block may be larger than the bytes
    return bytes;
}

// The directory of a compound file, checked before ole32 sees the file:
// ole32 walks the trees of sibling links without keeping count (Wine's
// findElement loops for ever on a link back into the tree), so a directory
// whose links leave it, or reach an entry twice, is refused here. Also
// checked: the chains of the sector tables and of the directory itself,
// which must stay inside the file and end.
class DirectoryCheck {
public:
    // Reads `count` bytes at `offset` of the file; false past its end.
    using Reader = std::function<bool(uint64_t offset, void* buffer, size_t count)>;

    DirectoryCheck(Reader read, uint64_t size) : read_(std::move(read)), size_(size) {}

    // Empty when the directory is sound, else what is wrong with it.
    std::string Problem() {
        uint8_t header[512];
        if (!read_(0, header, sizeof header)) return "its header is cut short";
        const uint16_t shift = U16(header + 0x1E);
        if (shift != 9 && shift != 12) return "its sector size is not 512 or 4096 bytes";
        sector_ = 1u << shift;
        sectors_ = size_ / sector_;  // sectors after the header at most
        // The sectors of the sector table: 109 in the header, the rest in a
        // chain of sectors of their own.
        for (size_t i = 0; i < 109; ++i) tables_.push_back(U32(header + 0x4C + 4 * i));
        uint32_t next = U32(header + 0x44);
        std::vector<uint8_t> buffer(sector_);
        for (uint64_t hops = 0; next < kMaxSector; ++hops) {
            if (hops > sectors_ || !Sector(next, buffer.data())) return "its sector table chain is damaged";
            for (size_t i = 0; i + 1 < sector_ / 4; ++i) tables_.push_back(U32(&buffer[4 * i]));
            next = U32(&buffer[sector_ - 4]);
        }
        // The directory's sectors, by their chain.
        std::vector<uint8_t> directory;
        std::vector<bool> seen;
        for (uint32_t at = U32(header + 0x30); at != kEndOfChain;) {
            if (at >= kMaxSector || at >= sectors_) return "its directory chain leaves the file";
            if (seen.size() <= at) seen.resize(at + 1);
            if (seen[at]) return "its directory chain loops";
            seen[at] = true;
            const size_t end = directory.size();
            directory.resize(end + sector_);
            if (!Sector(at, &directory[end])) return "its directory is cut short";
            if (!Next(at, at)) return "its sector table is damaged";
        }
        return Tree(directory);
    }

private:
    static constexpr uint32_t kMaxSector = 0xFFFFFFFA;
    static constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
    static constexpr uint32_t kNoEntry = 0xFFFFFFFF;

    static uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
    static uint32_t U32(const uint8_t* p) {
        return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
    }

    bool Sector(uint32_t n, uint8_t* buffer) const {
        return n < sectors_ && read_((static_cast<uint64_t>(n) + 1) * sector_, buffer, sector_);
    }

    // The sector after `at` in its chain.
    bool Next(uint32_t at, uint32_t& next) const {
        const size_t perSector = sector_ / 4;
        const size_t index = at / perSector;
        if (index >= tables_.size() || tables_[index] >= kMaxSector) return false;
        uint8_t entry[4];
        if (tables_[index] >= sectors_ ||
            !read_((static_cast<uint64_t>(tables_[index]) + 1) * sector_ + 4 * (at % perSector), entry, 4))
            return false;
        next = U32(entry);
        return true;
    }

    // Every entry reached from the root once at most, every link inside the
    // directory.
    static std::string Tree(const std::vector<uint8_t>& directory) {
        const size_t count = directory.size() / 128;
        if (count == 0 || directory[66] != 5) return "it has no root entry";
        std::vector<bool> reached(count, false);
        reached[0] = true;
        std::vector<uint32_t> pending = {U32(&directory[76])};
        while (!pending.empty()) {
            const uint32_t id = pending.back();
            pending.pop_back();
            if (id == kNoEntry) continue;
            if (id >= count) return "a link of its directory leaves the directory";
            if (reached[id]) return "its directory reaches an entry twice";
            reached[id] = true;
            const uint8_t* entry = &directory[128 * static_cast<size_t>(id)];
            pending.push_back(U32(entry + 68));                      // left sibling
            pending.push_back(U32(entry + 72));                      // right sibling
            if (entry[66] == 1) pending.push_back(U32(entry + 76));  // a storage's children
        }
        return "";
    }

    Reader read_;
    uint64_t size_;
    size_t sector_ = 512;
    uint64_t sectors_ = 0;
    std::vector<uint32_t> tables_;
};

}  // namespace

// ole32 reports through its results only: there are no library messages.
void KeepLibraryMessages() {}
std::vector<std::string> TakeLibraryMessages() { return {}; }

std::unique_ptr<CompoundStorage> OpenCompoundStorage(const uint8_t* data, size_t size, std::string* error) {
    DirectoryCheck check(
        [data, size](uint64_t offset, void* buffer, size_t count) {
            if (offset > size || count > size - offset) return false;
            std::memcpy(buffer, data + offset, count);
            return true;
        },
        size);
    if (std::string problem = check.Problem(); !problem.empty()) {
        SetError(error, "a damaged compound file: " + problem);
        return nullptr;
    }
    Ref<ILockBytes> bytes(LockBytesOver(data, size));
    if (!bytes) {
        SetError(error, "cannot read the bytes");
        return nullptr;
    }
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorageOnILockBytes(bytes.get(), nullptr, kRootMode, nullptr, 0, &storage))) {
        SetError(error, "not a compound file");
        return nullptr;
    }
    bytes->AddRef();
    return std::make_unique<WindowsStorage>(storage, bytes.get());
}

std::unique_ptr<CompoundStorage> OpenCompoundStorageFile(const std::string& path, std::string* error) {
    HANDLE file = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        SetError(error, "cannot open the file");
        return nullptr;
    }
    LARGE_INTEGER size{};
    std::string problem = "cannot measure the file";
    if (GetFileSizeEx(file, &size)) {
        DirectoryCheck check(
            [file](uint64_t offset, void* buffer, size_t count) {
                OVERLAPPED at{};
                at.Offset = static_cast<DWORD>(offset);
                at.OffsetHigh = static_cast<DWORD>(offset >> 32);
                DWORD got = 0;
                return ReadFile(file, buffer, static_cast<DWORD>(count), &got, &at) && got == count;
            },
            static_cast<uint64_t>(size.QuadPart));
        problem = check.Problem();
        if (!problem.empty()) problem = "a damaged compound file: " + problem;
    }
    CloseHandle(file);
    if (!problem.empty()) {
        SetError(error, problem);
        return nullptr;
    }
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorageEx(Wide(path).c_str(), kRootMode, STGFMT_STORAGE, 0, nullptr, nullptr, IID_IStorage,
                                reinterpret_cast<void**>(&storage)))) {
        SetError(error, "not a compound file");
        return nullptr;
    }
    return std::make_unique<WindowsStorage>(storage, nullptr);
}

}  // namespace ppt7::host

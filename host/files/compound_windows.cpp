// Compound files through Windows structured storage (ole32): the root
// storage opened with StgOpenStorageEx (a file) or StgOpenStorageOnILockBytes
// (bytes in memory), its streams with IStorage::OpenStream, read with
// IStream::Seek and IStream::Read.
#include <windows.h>

#include <objbase.h>

#include <cstring>
#include <string>
#include <utility>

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

}  // namespace

// ole32 reports through its results only: there are no library messages.
void KeepLibraryMessages() {}
std::vector<std::string> TakeLibraryMessages() { return {}; }

std::unique_ptr<CompoundStorage> OpenCompoundStorage(const uint8_t* data, size_t size, std::string* error) {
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
    IStorage* storage = nullptr;
    if (FAILED(StgOpenStorageEx(Wide(path).c_str(), kRootMode, STGFMT_STORAGE, 0, nullptr, nullptr, IID_IStorage,
                                reinterpret_cast<void**>(&storage)))) {
        SetError(error, "not a compound file");
        return nullptr;
    }
    return std::make_unique<WindowsStorage>(storage, nullptr);
}

}  // namespace ppt7::host

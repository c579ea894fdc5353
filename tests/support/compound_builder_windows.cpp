// Compound files for the tests on Windows, written with ole32's structured
// storage into memory: the presentation stream and, when asked for, the
// summary property set through IPropertySetStorage.
#include <windows.h>

#include <objbase.h>

#include <stdexcept>
#include <string>

#include "ppt7/filter.h"
#include "support/deck_builder.h"

namespace ppt7::test {

namespace {

// Builds compound files and property sets through COM storage kept in global memory. MemoryStorage
// owns the lock bytes and the storage on top of them, and once it is constructed its destructor
// releases both when a builder returns or throws. Put and PutProperties add streams, and then
// either Take commits and copies the whole file or Stream reads one stream back. Failed calls
// become exceptions through Check, which the methods call after releasing their local interfaces
// so that a throw leaks none.
void Check(HRESULT result, const char* what) {
    if (FAILED(result)) throw std::runtime_error(std::string("ole32 could not ") + what);
}

std::wstring Wide(const std::string& text) {
    std::wstring out;
    // The loop variable is unsigned so that a byte from 0x80 up is not sign-extended: 0xE9 becomes
    // 0x00E9, not 0xFFE9.
    for (unsigned char c : text) out.push_back(static_cast<wchar_t>(c));  // the names are ASCII
    return out;
}

// A new compound file in memory, with the lock bytes under it.
struct MemoryStorage {
    ILockBytes* bytes = nullptr;
    IStorage* root = nullptr;

    MemoryStorage() {
        // TRUE frees the memory block with the last release of the lock bytes, so Take must copy
        // it while they are held.
        Check(CreateILockBytesOnHGlobal(nullptr, TRUE, &bytes), "make lock bytes");
        Check(StgCreateDocfileOnILockBytes(bytes, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, &root),
              "make a compound file");
    }
    ~MemoryStorage() {
        // The storage goes first, as it writes through the lock bytes.
        if (root) root->Release();
        if (bytes) bytes->Release();
    }

    void Put(const std::string& name, const Bytes& data) {
        IStream* stream = nullptr;
        Check(root->CreateStream(Wide(name).c_str(), STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0, &stream),
              "add a stream");
        ULONG written = 0;
        HRESULT r = data.empty() ? S_OK : stream->Write(data.data(), static_cast<ULONG>(data.size()), &written);
        stream->Release();
        Check(r, "write a stream");
    }

    void PutProperties(const PropertyPlan& p) {
        IPropertySetStorage* sets = nullptr;
        Check(root->QueryInterface(IID_IPropertySetStorage, reinterpret_cast<void**>(&sets)), "reach property sets");
        IPropertyStorage* props = nullptr;
        // The ANSI flag stores strings in the set's code page, which fits the VT_LPSTR values
        // written below.
        HRESULT r = sets->Create(FMTID_SummaryInformation, nullptr, PROPSETFLAG_ANSI,
                                 STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, &props);
        sets->Release();
        Check(r, "add the property set");
        // The code page first, as libgsf writes it (and an empty set is still written).
        PROPSPEC codePageSpec{};
        codePageSpec.ulKind = PRSPEC_PROPID;
        codePageSpec.propid = PID_CODEPAGE;
        PROPVARIANT codePage{};
        codePage.vt = VT_I2;
        codePage.iVal = 1252;
        r = props->WriteMultiple(1, &codePageSpec, &codePage, PID_FIRST_USABLE);
        const std::pair<PROPID, const std::string*> values[] = {
            {PIDSI_TITLE, &p.title},           {PIDSI_SUBJECT, &p.subject},   {PIDSI_AUTHOR, &p.author},
            {PIDSI_KEYWORDS, &p.keywords},     {PIDSI_COMMENTS, &p.comments}, {PIDSI_TEMPLATE, &p.template_},
            {PIDSI_LASTAUTHOR, &p.lastAuthor}, {PIDSI_REVNUMBER, &p.revision}};
        for (const auto& [id, text] : values) {
            // The first failure ends the loop but is reported after props is released.
            if (FAILED(r)) break;
            if (text->empty()) continue;
            PROPSPEC which{};
            which.ulKind = PRSPEC_PROPID;
            which.propid = id;
            PROPVARIANT value{};
            value.vt = VT_LPSTR;
            // The cast serves the non-const field; WriteMultiple just reads the text.
            value.pszVal = const_cast<char*>(text->c_str());
            r = props->WriteMultiple(1, &which, &value, PID_FIRST_USABLE);
        }
        if (SUCCEEDED(r)) r = props->Commit(STGC_DEFAULT);
        props->Release();
        Check(r, "write a property");
    }

    Bytes Stream(const std::string& name) {
        IStream* stream = nullptr;
        // Exclusive sharing means a stream still open elsewhere fails here, so PutProperties has
        // to have released its set first.
        Check(root->OpenStream(Wide(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &stream),
              "open a stream");
        STATSTG stat{};
        stream->Stat(&stat, STATFLAG_NONAME);
        Bytes out(static_cast<size_t>(stat.cbSize.QuadPart));
        ULONG got = 0;
        HRESULT r = out.empty() ? S_OK : stream->Read(out.data(), static_cast<ULONG>(out.size()), &got);
        stream->Release();
        Check(r, "read a stream");
        out.resize(got);
        return out;
    }

    // The whole file's bytes.
    Bytes Take() {
        Check(root->Commit(STGC_DEFAULT), "commit the compound file");
        STATSTG stat{};
        // The size comes from the lock bytes, since the memory block itself may be larger than the
        // file.
        Check(bytes->Stat(&stat, STATFLAG_NONAME), "measure the compound file");
        HGLOBAL global = nullptr;
        Check(GetHGlobalFromILockBytes(bytes, &global), "reach the compound file's memory");
        const auto* at = static_cast<const uint8_t*>(GlobalLock(global));
        Bytes out(at, at + stat.cbSize.QuadPart);
        GlobalUnlock(global);
        return out;
    }
};

}  // namespace

Bytes BuildCompoundFile(const Bytes& stream, const PropertyPlan* properties,
                        const std::vector<std::pair<std::string, Bytes>>& streams) {
    MemoryStorage storage;
    storage.Put(KX_STREAM_NAME, stream);
    if (properties) storage.PutProperties(*properties);
    for (const auto& [name, bytes] : streams) storage.Put(name, bytes);
    return storage.Take();
}

Bytes BuildPropertySet(const PropertyPlan& properties) {
    MemoryStorage storage;
    storage.PutProperties(properties);
    // ole32 picks the stream name from FMTID_SummaryInformation, and the constant has to equal it
    // for this to open.
    return storage.Stream(KX_PROPERTY_STREAM_NAME);
}

}  // namespace ppt7::test

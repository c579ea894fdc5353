// The property-set reader of the Windows build: the reader of
// document_properties_parser.cpp over the code pages of Windows,
// converted with MultiByteToWideChar.
//
// (ole32's own property-set reader, IPropertySetStorage, is no help here:
// Wine's hands strings of the set's code page on converted to the ANSI code
// page, losing every one that code page cannot hold, leaves clipboard
// values out and refuses a set with the user-defined section; and neither
// says which code page a set names, nor reads a set the way the POSIX build
// does where it is damaged.)
#include <windows.h>

#include <algorithm>
#include <iterator>

#include "document_properties_set.h"

namespace ppt7::host::property_set {

namespace {

// The code pages the POSIX build converts (GNU iconv's "CPnnn", and the Mac
// Roman of 10000): a set in another is read as Windows-1252 there, so it is
// here too.
constexpr int kConverted[] = {
    37,   38,   273,  274,  275,  278,   280,   281,   282,   284,  285,  290,  297,  367,  420,  423,  424,
    437,  500,  737,  770,  771,  772,   773,   774,   775,   803,  813,  819,  850,  851,  852,  855,  856,
    857,  858,  860,  861,  862,  863,   864,   865,   866,   868,  869,  870,  871,  874,  875,  880,  891,
    901,  902,  903,  904,  905,  912,   915,   916,   918,   920,  921,  922,  930,  932,  933,  935,  936,
    937,  939,  949,  950,  1004, 1008,  1025,  1026,  1046,  1047, 1070, 1079, 1081, 1084, 1089, 1097, 1112,
    1122, 1123, 1124, 1125, 1129, 1130,  1132,  1133,  1137,  1140, 1141, 1142, 1143, 1144, 1145, 1146, 1147,
    1148, 1149, 1153, 1154, 1155, 1156,  1157,  1158,  1160,  1161, 1162, 1163, 1164, 1166, 1167, 1250, 1251,
    1252, 1253, 1254, 1255, 1256, 1257,  1258,  1282,  1361,  1364, 1371, 1388, 1390, 1399, 4517, 4899, 4909,
    4971, 5347, 9030, 9066, 9448, 10000, 10007, 12712, 16804,
};

class WindowsCodePages final : public CodePages {
public:
    bool Available(int codePage) const override {
        return std::find(std::begin(kConverted), std::end(kConverted), codePage) != std::end(kConverted) &&
               IsValidCodePage(static_cast<UINT>(codePage));
    }

    std::optional<std::string> ToUtf8(int codePage, std::string_view bytes) const override {
        if (bytes.empty()) return std::string();
        const UINT page = static_cast<UINT>(codePage);
        const int length = static_cast<int>(bytes.size());
        int n = MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
        if (n <= 0) return std::nullopt;
        std::wstring wide(static_cast<size_t>(n), L'\0');
        MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), length, wide.data(), n);
        // Bytes iconv holds to be no text of the code page, as it says on
        // POSIX systems, though Windows gives them characters: those a
        // single-byte code page leaves unassigned (0x81 in Windows-1252) and
        // 0x80 of Shift-JIS, which Windows turns into the control character
        // of the same number. (The user-defined areas of the Chinese and
        // Korean sets, which Windows puts in the private use area and iconv
        // refuses, are left as Windows reads them.)
        CPINFO info{};
        if (!GetCPInfo(page, &info)) return std::nullopt;
        if (info.MaxCharSize == 1) {
            for (size_t i = 0; i < bytes.size(); ++i)
                if (static_cast<unsigned char>(bytes[i]) >= 0x80 && wide[i] >= 0x80 && wide[i] < 0xA0)
                    return std::nullopt;
        } else {
            for (wchar_t c : wide)
                if (c >= 0x80 && c < 0xA0) return std::nullopt;
        }
        int u = WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
        if (u <= 0) return std::nullopt;
        std::string out(static_cast<size_t>(u), '\0');
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), n, out.data(), u, nullptr, nullptr);
        return out;
    }
};

}  // namespace

Properties Read(const std::vector<uint8_t>& bytes) {
    static const WindowsCodePages codePages;
    return Parse(bytes, codePages);
}

}  // namespace ppt7::host::property_set

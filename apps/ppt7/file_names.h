// File names: inside the command every name is a UTF-8 string; PathOf and
// NameOf turn one into a std::filesystem::path and back (on Windows with one
// kind of separator). On POSIX the bytes
// pass through as they are. On Windows the standard library reads a narrow
// string as one character a byte, so the names go through char8_t, where it
// reads UTF-8.
#pragma once

#include <filesystem>
#include <string>

namespace ppt7::cli {

inline std::filesystem::path PathOf(const std::string& name) {
#ifdef _WIN32
    return std::filesystem::path(std::u8string(name.begin(), name.end()));
#else
    return std::filesystem::path(name);
#endif
}

inline std::string NameOf(const std::filesystem::path& path) {
#ifdef _WIN32
    // A name put together from one typed with slashes ("C:/out") and the
    // library's backslash ("C:/out" + a backslash + "slide001-1.wmf") is
    // written with one kind of separator: the kind it has first.
    const std::u8string name = path.u8string();
    std::string text(name.begin(), name.end());
    const size_t first = text.find_first_of("/\\");
    if (first != std::string::npos) {
        const char kind = text[first];
        for (char& c : text)
            if (c == '/' || c == '\\') c = kind;
    }
    return text;
#else
    return path.string();
#endif
}

}  // namespace ppt7::cli

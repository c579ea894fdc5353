# The Windows build (presets win32 and win64, cross-built with mingw-w64):
# programs run under Wine through scripts/wine-run.sh, with the Wine prefix
# in the build directory; googletest is built from Debian's sources.
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
endif()
# 64-bit file positions in stdio (fseeko, ftello, off_t); localtime_r.
add_compile_definitions(_FILE_OFFSET_BITS=64 _POSIX_THREAD_SAFE_FUNCTIONS=200112L WIN32_LEAN_AND_MEAN NOMINMAX)
# The renderer is POSIX-only (cairo, pango); of the benchmarks only
# bench_library_rate is built (bench/CMakeLists.txt).
set(PPT7_BUILD_RENDER OFF CACHE BOOL "Build the renderer (POSIX only)" FORCE)

# Release programs and DLLs without their symbol tables.
string(APPEND CMAKE_EXE_LINKER_FLAGS_RELEASE " -s")
string(APPEND CMAKE_SHARED_LINKER_FLAGS_RELEASE " -s")

# CLI11 and nlohmann-json are header-only: the build machine's headers, seen
# through a directory of their own (not all of /usr/include).
set(PPT7_HEADER_ONLY ${CMAKE_BINARY_DIR}/header-only)
foreach(dir CLI nlohmann)
  if(EXISTS /usr/include/${dir} AND NOT EXISTS ${PPT7_HEADER_ONLY}/${dir})
    file(MAKE_DIRECTORY ${PPT7_HEADER_ONLY})
    file(CREATE_LINK /usr/include/${dir} ${PPT7_HEADER_ONLY}/${dir} SYMBOLIC)
  endif()
endforeach()
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE ${PPT7_HEADER_ONLY})
if(EXISTS ${PPT7_HEADER_ONLY}/CLI)
  add_library(CLI11::CLI11 INTERFACE IMPORTED)
  target_include_directories(CLI11::CLI11 SYSTEM INTERFACE ${PPT7_HEADER_ONLY})
endif()

if(PPT7_BUILD_TESTS AND NOT TARGET GTest::gtest)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# mingw-w64's GCC 12 sees reads of 0 bytes where std::vector copies ranges
# it cannot prove non-empty (a false positive, as -Wrestrict above).
list(APPEND PPT7_WARNINGS -Wno-stringop-overread)

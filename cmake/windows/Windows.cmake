# The Windows build (presets win32 and win64, cross-built with mingw-w64):
# programs run under Wine through scripts/wine-run.sh, with the Wine prefix
# in the build directory; googletest is built from Debian's sources.
if(CMAKE_CROSSCOMPILING)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_SOURCE_DIR}/scripts/wine-run.sh ${CMAKE_BINARY_DIR}/wine)
endif()
# The renderer draws with cairo and pango, which this build does not have.
set(PPT7_BUILD_RENDER OFF CACHE BOOL "Build the renderer (POSIX only)" FORCE)
set(PPT7_BUILD_BENCH OFF CACHE BOOL "Build the benchmarks" FORCE)
set(PPT7_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(PPT7_BUILD_HOST OFF CACHE BOOL "" FORCE)

# Cross build for 64-bit Windows with Debian's mingw-w64 (-posix compilers).
set(PPT7_MINGW_TRIPLE x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

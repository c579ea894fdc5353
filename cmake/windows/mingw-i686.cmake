# Cross build for 32-bit Windows with Debian's mingw-w64 (the -posix
# compilers, whose C++ runtime has std::thread and std::mutex).
set(PPT7_MINGW_TRIPLE i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)

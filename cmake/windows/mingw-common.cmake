# What the two mingw-w64 tool chain files share; PPT7_MINGW_TRIPLE names the
# target. Programs and the filter DLL link the C and C++ runtimes and
# winpthread statically, so that they need nothing but the system's own DLLs.
set(CMAKE_SYSTEM_NAME Windows)
string(REGEX MATCH "^[^-]+" CMAKE_SYSTEM_PROCESSOR ${PPT7_MINGW_TRIPLE})
set(CMAKE_C_COMPILER ${PPT7_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PPT7_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${PPT7_MINGW_TRIPLE}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${PPT7_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

# The sources of ppt7_hostcore (the file objects of files/ and the trace
# format of trace/), for the main build (host/CMakeLists.txt) and the fuzz
# build (fuzz/CMakeLists.txt). Compound files are read through Windows
# structured storage on Windows and through libgsf elsewhere
# (files/compound_storage.h).
set(PPT7_HOSTCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/files/host_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trace/trace_format.cpp)
if(WIN32)
  list(APPEND PPT7_HOSTCORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/compound_windows.cpp)
else()
  list(APPEND PPT7_HOSTCORE_SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/compound_gsf.cpp)
endif()

# The sources of ppt7_hostcore (file objects, trace format), for the main
# build (host/CMakeLists.txt) and the fuzz build (fuzz/CMakeLists.txt).
set(PPT7_HOSTCORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/host_files.cpp
  ${CMAKE_CURRENT_LIST_DIR}/trace_format.cpp)
